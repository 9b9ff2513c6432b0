#pragma once
// The engine work behind the object, game-object and component internal calls that needs
// scripting knowledge: component queries by managed type, adding components and creating game
// objects from scripts, messages to script behaviours by method name, destruction and finding of
// objects, and the native records that managed wrappers own. Main thread only.
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class GameObject;
class Gradient;

// A search of components by managed System.Type, filled by the internal calls.
struct ComponentQuery
{
    GameObject* gameObject = nullptr;
    ScriptingObjectPtr systemType = nullptr;
    // A managed List<T> to fill instead of returning an array, or null.
    ScriptingObjectPtr resultList = nullptr;
    // Search the parents or the children, not only the game object itself.
    bool recursive = false;
    bool singleResult = false;
    bool includeInactive = false;
    // 1 parents, 0 children.
    int32_t direction = 0;
    // A result array takes the requested class as element class, else the managed Component.
    bool typedResult = false;
};

// The match (single result), a new managed array of the matches, or null after filling the
// result list. A failure leaves a managed exception in *exception and answers null.
ScriptingObjectPtr GetComponentsImplementation(const ComponentQuery& query, ScriptingExceptionPtr* exception);
// The same, raising the exception into the managed caller.
ScriptingObjectPtr GetComponentsImplementationRaising(const ComponentQuery& query);
// The first component of an engine type directly, else the general single search. The bindings
// first try the engine type the script manager attached to the class (the common case) inline.
ScriptingObjectPtr GetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr systemType);

// The wrapper of the component added under the component rules, or null; refusals are logged
// with the game object as context.
ScriptingObjectPtr AddComponentFromScripting(GameObject& gameObject, ScriptingObjectPtr systemType);
// An active game object with a Transform, named "New Game Object" for a null name.
GameObject* CreateGameObjectFromScripting(const char* name);
// Calls the named method of every script behaviour of an active game object with the value (null
// for none); whether some method was called.
bool SendMessageFromScripting(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value);
// Disables the object's behaviours at once when the delay is not positive, then schedules the
// destruction when the destroy rules allow it. An ID that resolves to nothing does nothing.
void DestroyObjectFromScripting(InstanceID id, float delay);

enum FindObjectsMode
{
    kFindLoadedObjects = 0,
    // Scene objects only: no persistent objects, no inactive game objects or their components.
    kFindSceneObjects = 1,
    // Objects hidden from the find functions (hide flag 4) included.
    kFindIncludingHidden = 2
};
// A managed array of the requested class with every loaded object of the type, in instance-ID
// order; null (logged) for a type that is none or no engine object type.
ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr systemType, int mode);

// The native gradient that a managed Gradient owns.
Gradient* CreateGradientFromScripting();
void DestroyGradientFromScripting(Gradient* gradient);
