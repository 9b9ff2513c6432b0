// Internal call of the managed PropertyNameUtils class: the 32-bit id of a property name, the
// CRC-32 of its UTF-8 bytes (the same value the animation bindings give the name). Any thread.
#include "Runtime/Export/BindingValues.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Utilities/CRC32.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

namespace
{
void PropertyNameUtils_PropertyNameFromString_Injected(ScriptingStringPtr name, ZelkoEngine::PropertyName* result)
{
    ZelkoEngine::PropertyName& id = CheckBindingResult(result);
    if (name == nullptr)
    {
        id.id = 0;
        return;
    }
    const core::string utf8 = ScriptingStringToUtf8(name);
    id.id = static_cast<int32_t>(ComputeCRC32(utf8.c_str(), utf8.size()));
}
}

void Register_PropertyNameUtils_PropertyNameFromString_Injected()
{
    RegisterInternalCall("ZelkoEngine.PropertyNameUtils::PropertyNameFromString_Injected",
                         &PropertyNameUtils_PropertyNameFromString_Injected);
}
