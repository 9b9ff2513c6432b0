/*
 * Keeps the two-way link between an engine object and its managed wrapper: the object's scripting
 * holder refers to the wrapper, and the wrapper stores the object's address at a fixed offset.
 * GetOrCreateScriptingWrapper reuses a live wrapper or finds a managed class for a new one, which
 * ConnectScriptingWrapperToObject links on both sides under the registry lock. Script objects go
 * through a MonoBehaviour that is given a class and then supplies its instance. When an object
 * lets go of its wrapper, a hook clears the stored address.
 */
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/RunBeforeMain.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <cstring>

namespace
{
// Takes no lock itself. Null covers both a holder that is empty and one whose wrapper no longer
// resolves; HasTarget tells the two apart.
ScriptingObjectPtr LiveWrapperLocked(Object* object)
{
    return object->GetScriptingHolder().Resolve();
}
}

bool HasLiveScriptingWrapper(Object* object)
{
    return object != nullptr && LiveWrapperLocked(object) != nullptr;
}

// The first wrapper wins: if the object already has a live one, the argument stays unconnected and
// the existing one is returned. Callers must go on with the result, not with what they passed in.
ScriptingObjectPtr ConnectScriptingWrapperToObject(ScriptingObjectPtr wrapper, Object* object)
{
    LockObjectRegistry();
    // Looked up inside the lock, so two threads that each bring a wrapper can't both connect
    // theirs.
    ScriptingObjectPtr existing = LiveWrapperLocked(object);
    if (existing == nullptr)
    {
        SetCachedPtrOnScriptingWrapper(wrapper, object);
        object->SetCachedScriptingObject(wrapper);
        existing = wrapper;
    }
    UnlockObjectRegistry();
    return existing;
}

ScriptingObjectPtr InstantiateScriptingWrapper(ScriptingClassPtr klass, Object* object)
{
    ScriptingObjectPtr wrapper = NewScriptingObject(klass);
    return wrapper != nullptr ? ConnectScriptingWrapperToObject(wrapper, object) : nullptr;
}

// The constructor runs after the wrapper is connected, so its code can already reach the engine
// object.
ScriptingObjectPtr InstantiateScriptingWrapperWithConstructor(ScriptingClassPtr klass, Object* object,
                                                              ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr wrapper = InstantiateScriptingWrapper(klass, object);
    if (wrapper != nullptr)
        RunScriptingDefaultConstructor(wrapper, exception);
    return wrapper;
}

ScriptingObjectPtr GetOrCreateScriptingWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr live = LiveWrapperLocked(object))
        return live;
    // The holder still has a target that no longer resolves; it is released before a new wrapper
    // takes its place.
    if (object->GetScriptingHolder().HasTarget())
        object->GetScriptingHolder().Release();
    // A script component gets its instance from the assignment of its script class, so no wrapper
    // is made for it here.
    if (object->IsManagedScriptComponent())
        return nullptr;
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
        return nullptr;
    // Takes the nearest base type that has a managed class. The walk stops before Object, so a
    // type without any mapped class gives null instead of a bare Object wrapper.
    for (const RTTI* type = object->GetType(); type != nullptr && type != Object::GetTypeStatic(); type = type->base)
        if (ScriptingClassPtr klass = manager->GetClassForEngineType(type))
            return InstantiateScriptingWrapper(klass, object);
    return nullptr;
}

// Answers 0 for a wrapper without an engine object, the same ID that InstanceIDToScriptingWrapper
// turns back into null.
InstanceID GetInstanceIDFromScriptingWrapper(ScriptingObjectPtr wrapper)
{
    Object* object = static_cast<Object*>(GetCachedPtrFromScriptingWrapper(wrapper));
    return object != nullptr ? object->GetInstanceID() : 0;
}

ScriptingObjectPtr InstanceIDToScriptingWrapper(InstanceID id)
{
    return id != 0 ? GetOrCreateScriptingWrapper(Object::IDToPointer(id)) : nullptr;
}

// The record must begin with a ScriptingGCHandle, because its address is used as that of the
// handle.
ScriptingObjectPtr GetOrCreateTrackedReferenceWrapper(void* record, ScriptingClassPtr klass)
{
    if (record == nullptr)
        return nullptr;
    ScriptingGCHandle& handle = *static_cast<ScriptingGCHandle*>(record);
    if (ScriptingObjectPtr live = handle.Resolve())
        return live;
    if (handle.HasTarget())
        handle.Release();
    ScriptingObjectPtr wrapper = NewScriptingObject(klass);
    if (wrapper == nullptr)
        return nullptr;
    // A strong handle: the wrapper stays alive until the handle in the record is released.
    handle.AcquireStrong(wrapper);
    SetCachedPtrOnScriptingWrapper(wrapper, record);
    return wrapper;
}

// Walks up the managed parents until a class name matches a suitable engine type. A script class
// Foo finds no type of its own name, moves to MonoBehaviour and returns that type. Classes outside
// the managed Object hierarchy give null.
const RTTI* GetEngineTypeForScriptClass(ScriptingClassPtr klass)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (core.object == nullptr)
        return nullptr;
    const bool isScript = (core.monoBehaviour != nullptr && (klass == core.monoBehaviour || ScriptingClassIsSubclassOf(klass, core.monoBehaviour))) ||
                          (core.scriptableObject != nullptr && (klass == core.scriptableObject || ScriptingClassIsSubclassOf(klass, core.scriptableObject)));
    for (ScriptingClassPtr c = klass; c != nullptr && (c == core.object || ScriptingClassIsSubclassOf(c, core.object));
         c = GetScriptingClassParent(c))
    {
        const char* name = GetScriptingClassName(c);
        // ScriptableObject instances are MonoBehaviour objects on the engine side, so that name is
        // looked up instead.
        if (c == core.scriptableObject)
            name = "MonoBehaviour";
        const RTTI* type = FindTypeByName(name);
        // Guards against name clashes: a script class named like a built-in component finds that
        // type, but the type doesn't derive from MonoBehaviour, so the walk goes on to the parent.
        if (type != nullptr && RTTI::IsDerivedFrom(*type, *MonoBehaviour::GetTypeStatic()) == isScript)
            return type;
    }
    return nullptr;
}

ScriptingObjectPtr CreateScriptableObjectWithType(ScriptingObjectPtr systemType, bool reset)
{
    ScriptingClassPtr klass = systemType != nullptr ? GetScriptingClassFromSystemType(systemType) : nullptr;
    if (klass == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = CreateObject<MonoBehaviour>();
    if (behaviour == nullptr)
        return nullptr;
    behaviour->SetScriptClass(klass);
    // Read before the reset below, after which the behaviour may no longer exist.
    ScriptingObjectPtr instance = behaviour->GetInstance();
    if (instance == nullptr)
    {
        // A class that yields no script instance (logged by the script assignment) would leave an
        // engine object that nothing can reach.
        if (GetGameObjectHooks().destroyObjectImmediately != nullptr)
            GetGameObjectHooks().destroyObjectImmediately(behaviour, false);
        return nullptr;
    }
    if (reset)
        behaviour->ResetNewInstance(true);
    // Awake may have destroyed the object; the wrapper then answers as null to managed code.
    return instance;
}

void CreateScriptableObjectFromConstructor(ScriptingObjectPtr wrapper)
{
    // A wrapper that already has an engine object must not be given a second one.
    if (wrapper == nullptr || GetCachedPtrFromScriptingWrapper(wrapper) != nullptr)
        return;
    ScriptingClassPtr klass = GetScriptingObjectClass(wrapper);
    const char* namespaze = GetScriptingClassNamespace(klass);
    // Avoids a leading dot in the warning: class Item in namespace Game is named Game.Item,
    // without a namespace just Item.
    const bool hasNamespace = namespaze != nullptr && namespaze[0] != 0;
    WarningString(Format("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                         hasNamespace ? namespaze : "", hasNamespace ? "." : "", GetScriptingClassName(klass),
                         GetScriptingClassName(klass)).c_str());
    MonoBehaviour* behaviour = CreateObject<MonoBehaviour>();
    // Passing the wrapper along ties the behaviour to the instance that already exists.
    behaviour->SetScriptClass(klass, wrapper);
    behaviour->ResetNewInstance(true);
}

// Writes the wrapper's side only; the object's holder is left alone. A null nativeObject detaches
// the wrapper.
void SetCachedPtrOnScriptingWrapper(ScriptingObjectPtr wrapper, void* nativeObject)
{
    if (wrapper != nullptr)
        *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + kScriptingWrapperCachedPtrOffset) = nativeObject;
}

namespace
{
// An object that lets go of its wrapper cuts the wrapper off through this call, installed before main.
const RunBeforeMain s_WrapperHooksInstaller([] {
    GetObjectSystemHooks().clearWrapperObject = [](ScriptingObjectPtr wrapper) { SetCachedPtrOnScriptingWrapper(wrapper, nullptr); };
});
}
