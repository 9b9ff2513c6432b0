#pragma once
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class GameObject;
class Object;
class Transform;
struct MessageData;
struct MessageDefinition;
struct RTTI;
namespace Zelko { class Component; }

// The rules every addition, removal and immediate destruction of a component or game object
// passes, and small services over game objects. Refusals of additions and removals come back as
// text in the caller's error string (appended or replaced, never logged here); destruction logs
// its refusals itself. Main thread only.

// One component of an addition: its engine class and, for a script behaviour, its script class.
struct ComponentToAdd
{
    const RTTI* type;
    ScriptingClassPtr klass;
};
typedef dynamic_array<ComponentToAdd> ComponentAddList;

// What the rules need of script components (script assets, their classes and the managed
// attributes on them). Installed by the script side when it starts; while none is installed no
// script class is known and the script checks find nothing.
struct ScriptComponentServices
{
    // The first script asset whose class is the class, or null.
    Object* (*findScriptForClass)(ScriptingClassPtr klass);
    // The script asset named "Namespace.Class" or "Class", or null.
    Object* (*findScriptByClassName)(const char* name);
    ScriptingClassPtr (*getScriptClass)(Object* script);
    // The script's kind: 0 behaviour, -1 no cache, -4 abstract, -6 generic, other values not a behaviour.
    int (*getScriptKind)(Object* script);
    const char* (*getScriptName)(Object* script);
    const char* (*getScriptClassName)(Object* script);
    const char* (*getClassName)(ScriptingClassPtr klass);
    const char* (*getClassNamespace)(ScriptingClassPtr klass);
    // The script class of a component that is a script behaviour, else null.
    ScriptingClassPtr (*getBehaviourClass)(const Zelko::Component& behaviour);
    // The nearest class in the chain declared to allow one instance per game object, or null.
    ScriptingClassPtr (*getParentTypeDisallowingMultipleInclusion)(ScriptingClassPtr klass);
    // The classes the class and its bases declare as required components.
    void (*getRequiredComponents)(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out);
    // The managed class the script manager keeps for an engine class, or null.
    ScriptingClassPtr (*getEngineTypeClass)(const RTTI& type);
    // Gives a new behaviour its script (when there is one) or else its class.
    void (*assignScript)(Zelko::Component& behaviour, Object* script, ScriptingClassPtr klass);
    // "Namespace.Class" of a behaviour's script.
    core::string (*getScriptFullClassName)(const Zelko::Component& behaviour);
    // True while a script behaviour runs its own destruction.
    bool (*isBehaviourDestroying)(const Zelko::Component& behaviour);
    // True when the class is the parent or derives from it.
    bool (*isClassOrSubclass)(ScriptingClassPtr klass, ScriptingClassPtr parent);
};
// Null uninstalls. The services must outlive their installation.
void SetScriptComponentServices(const ScriptComponentServices* services);
const ScriptComponentServices* GetScriptComponentServices();

// ---- Adding ----
bool CanAddComponent(GameObject& gameObject, const RTTI* type);
Zelko::Component* FindConflictingComponent(GameObject& gameObject, const RTTI& type);
bool CheckAddComponent(GameObject& gameObject, const RTTI* type, ScriptingClassPtr klass, ComponentAddList& toAdd,
                       ComponentAddList& pending, core::string* error);
bool CheckRequiredComponentIsConcrete(GameObject& gameObject, const RTTI& type, core::string* error);
bool CanAddScript(Object* script, core::string* error);
// Adds the component after everything it requires; the last component added, or null.
Zelko::Component* AddComponentWithRequirements(GameObject& gameObject, const RTTI* type, ScriptingClassPtr klass,
                                               core::string* error);
// An engine class name (with or without "ZelkoEngine.") or a script class name.
Zelko::Component* AddComponentByName(GameObject& gameObject, const char* name, core::string* error);
// Each name in turn; a refusal is logged and the next name is still tried. Null-terminated.
void AddComponentsByName(GameObject& gameObject, const char* firstName, ...) __attribute__((sentinel));
GameObject* CreateGameObjectWithComponents(const char* name, const char* firstName, ...) __attribute__((sentinel));
GameObject* CreateGameObject(const char* name, bool activate, const char* firstName, ...) __attribute__((sentinel));
// One component without the rules (a second transform replaces the first unless both are
// exactly Transform).
Zelko::Component* AddComponentUnchecked(GameObject& gameObject, const RTTI* type, ScriptingClassPtr klass,
                                        Object* script, core::string* error);
Zelko::Component* ProduceComponent(const RTTI* type, core::string* error);
Transform* AddTransformFirst(GameObject& gameObject, const RTTI* type);

// ---- Removing and destroying ----
bool CanRemoveComponent(Zelko::Component& component, core::string* error);
bool CheckRemoveComponent(Zelko::Component& component, const RTTI* ignored, core::string* error);
bool CheckDestroyAllowed(Object* object);
void DestroyObjectImmediately(Object* object, bool skipDependencyCheck = false);
// Deactivates, prepares and detaches the hierarchy, then hands it to the batch deleter.
void DestroyGameObjectHierarchy(GameObject& gameObject);

// ---- Queries ----
// The tag number of a name, or -1 with a managed exception in *exception.
int TagFromString(const core::string& name, ScriptingExceptionPtr* exception);
// The same, logging the refusal with the context's instance ID instead.
int TagFromStringOrLog(const core::string& name, const Object* context);
GameObject* FindGameObjectWithTag(int tag);
void FindGameObjectsWithTag(int tag, dynamic_array<GameObject*>& out);
void SendMessageToAllGameObjects(const MessageDefinition& message, MessageData& data);
Zelko::Component* FindComponentInParents(GameObject& gameObject, const RTTI& type);
void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, const RTTI& type,
                             dynamic_array<Zelko::Component*>& out);
Zelko::Component* FindComponentOfTypeOrScript(GameObject& gameObject, const RTTI& type, Object* script);
void ResetAndAwake(Object& object);
core::string GetObjectDescription(Object* object);
core::string GetHierarchyPath(Object* object);
core::string DescribeHierarchyPath(Object* object);
// "Scene hierarchy path " and the object's path in double quotes; empty without a path.
inline core::string GetSceneHierarchyPathText(Object* object) { return DescribeHierarchyPath(object); }
Transform* GetTransformOf(Object* object);
