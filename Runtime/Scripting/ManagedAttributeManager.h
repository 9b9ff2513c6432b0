#pragma once
// The engine's door to the managed attributes of script classes (one instance per allowed
// multiple inclusion, required components, default execution order), asked through the core
// module's AttributeHelperEngine. It holds no state; while it exists the component rules see
// script classes through it. Created at engine initialization and destroyed at clean-up, main
// thread only.
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/DynamicArray.h"

class ManagedAttributeManager
{
public:
    // The nearest class of the chain declared to allow one instance per game object, or null.
    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) const;
    // The managed array of System.Type the class and its bases declare as required, or null.
    ScriptingArrayPtr GetRequiredComponents(ScriptingClassPtr klass) const;
    // 0 when the method is missing or raised.
    int32_t GetDefaultExecutionOrderFor(ScriptingClassPtr klass) const;
};

// Creating also installs the script side of the component rules; destroying uninstalls it.
// Creating twice keeps the first manager.
void CreateManagedAttributeManager();
void DestroyManagedAttributeManager();
// Null outside the two calls above.
ManagedAttributeManager* GetManagedAttributeManager();
