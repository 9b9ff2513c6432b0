/*
 * Carries out component queries, adding, messaging, destruction and object finding for managed
 * callers, and hands engine objects back as managed wrappers. A component query resolves the
 * System.Type to a class, picks one of three match tests and walks the game object, its parents or
 * its children into a temporary list. That list then becomes a single wrapper, a new array or the
 * contents of the caller's list. Creating, adding and destroying go through the GetGameObjectHooks
 * table, so without the matching hook nothing is created, added or destroyed.
 */
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// The managed List<T> layout: items array at 16, size at 24.
constexpr size_t kListItemsOffset = 16;
constexpr size_t kListSizeOffset = 24;
// Tested as a bit, so other flags don't matter: hide flags 5 (4 + 1) count as hidden, 3 (2 + 1) do
// not.
constexpr uint32_t kHideFromFindHideFlag = 4;

// How a component is compared with the requested class. GetComponentsImplementation tries the
// engine type first, then the interface; a script class is what remains.
enum QueryKind
{
    kQueryEngineType,
    kQueryScriptClass,
    kQueryInterface
};

// Null means that no engine type is attached to the class, or that there is no class or no script
// manager yet; callers then fall back to comparing managed classes.
const RTTI* EngineTypeForClass(ScriptingClassPtr klass)
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr && klass != nullptr ? manager->GetEngineTypeForClass(klass) : nullptr;
}

// Compares the exact type, not the inheritance chain. A true answer is what permits the
// static_cast to MonoBehaviour in the callers.
bool IsScriptBehaviour(const Zelko::Component& component)
{
    return component.GetType() == MonoBehaviour::GetTypeStatic();
}

// One search: what it looks for and what it found so far.
struct ComponentSearch
{
    QueryKind kind;
    const RTTI* engineType;
    ScriptingClassPtr klass;
    bool single;
    // Unowned pointers in the order they were visited, held in temporary memory for the length of
    // one query.
    dynamic_array<Zelko::Component*> matches{kMemTempAlloc};

    // Can only become true for a single search. With single unset it stays false, so the walks run
    // to their end.
    bool Done() const { return single && !matches.empty(); }

    bool Matches(Zelko::Component& component) const
    {
        switch (kind)
        {
            case kQueryEngineType:
                return component.IsDerivedFrom(*engineType);
            case kQueryScriptClass:
            {
                if (!IsScriptBehaviour(component))
                    return false;
                // A script component may have no class, for which no match is possible; the null
                // test has to come before the parent test.
                ScriptingClassPtr own = static_cast<MonoBehaviour&>(component).GetClass();
                return own != nullptr && ScriptingClassHasParent(own, klass);
            }
            case kQueryInterface:
            {
                // Scripts answer with their own class, other components with the managed class
                // mapped to their engine type. So a built-in component can match an interface too,
                // if its managed class implements it.
                ScriptingClassPtr own = nullptr;
                if (IsScriptBehaviour(component))
                    own = static_cast<MonoBehaviour&>(component).GetClass();
                else if (MonoManager* manager = GetMonoManager())
                    own = manager->GetClassForEngineType(component.GetType());
                return own != nullptr && ScriptingClassIsSubclassOf(own, klass);
            }
        }
        return false;
    }

    // Appends in container order. A single search stops at its first match, so matches never holds
    // more than one entry then.
    void Examine(GameObject& gameObject)
    {
        for (const ComponentPair& pair : gameObject.GetComponentContainer())
            if (pair.component != nullptr && Matches(*pair.component))
            {
                matches.push_back(pair.component);
                if (single)
                    return;
            }
    }

    // Depth first, each child before its own children: with children A and B, and A1 below A, the
    // order is A, A1, B. The start object itself is not examined here; the caller does that first.
    void ExamineChildren(GameObject& gameObject, bool includeInactive)
    {
        Transform* transform = gameObject.GetTransformPtr();
        if (transform == nullptr)
            return;
        // Done() in the condition ends the loops of all recursion levels once a single search has
        // its match.
        for (int i = 0; i < transform->GetChildrenCount() && !Done(); ++i)
        {
            GameObject* child = transform->GetChild(i).GetGameObjectPtr();
            // The child's own active flag is enough, because the walk only gets here through
            // children that passed the same test. Skipping a child also skips everything below it.
            if (child == nullptr || !(includeInactive || child->IsSelfActive()))
                continue;
            Examine(*child);
            if (!Done())
                ExamineChildren(*child, includeInactive);
        }
    }
};

// Null for a root object or one without a Transform, which ends the upward walk.
GameObject* ParentGameObject(GameObject& gameObject)
{
    Transform* transform = gameObject.GetTransformPtr();
    Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    return parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
}

ScriptingClassPtr ResultElementClass(const ComponentQuery& query, ScriptingClassPtr klass)
{
    return query.typedResult ? klass : GetCoreScriptingClasses().component;
}

// The array has one slot per component, and a component for which no wrapper can be made leaves a
// null in its slot. A failed allocation skips the loop and returns null.
ScriptingArrayPtr NewWrapperArray(ScriptingClassPtr elementClass, const dynamic_array<Zelko::Component*>& components)
{
    ScriptingArrayPtr array = NewScriptingArray(elementClass, sizeof(void*), int32_t(components.size()));
    for (size_t i = 0; array != nullptr && i < components.size(); ++i)
        SetScriptingArrayObjectElement(array, int32_t(i), GetOrCreateScriptingWrapper(components[i]));
    return array;
}

// Only a List<T> of a reference type may be written through its raw layout.
bool IsReferenceList(ScriptingObjectPtr list)
{
    ScriptingClassPtr listClass = GetScriptingObjectClass(list);
    if (!IsScriptingClassGenericList(listClass))
        return false;
    // The raw read at this offset only makes sense once the class is known to be a generic list,
    // so the class test above must stay first.
    ScriptingObjectPtr items = *reinterpret_cast<ScriptingArrayPtr*>(reinterpret_cast<char*>(list) + kListItemsOffset);
    if (items == nullptr)
        return true;
    // The element type comes from the list's current items array: a List<int> holds an int array,
    // whose value-type elements must not be overwritten with object references.
    ScriptingTypePtr elementType = GetScriptingArrayElementType(GetScriptingObjectClass(items));
    ScriptingClassPtr elementClass = elementType != nullptr ? GetScriptingClassFromType(elementType) : nullptr;
    return elementClass != nullptr && !IsScriptingClassValueType(elementClass);
}

// Requires a list that IsReferenceList accepted, since it writes through the raw layout.
void FillResultList(ScriptingObjectPtr list, ScriptingClassPtr elementClass, const dynamic_array<Zelko::Component*>& components)
{
    char* base = reinterpret_cast<char*>(list);
    // A reference to the list's own field, so assigning to it below swaps the array inside the
    // managed list.
    ScriptingArrayPtr& items = *reinterpret_cast<ScriptingArrayPtr*>(base + kListItemsOffset);
    const int32_t count = int32_t(components.size());
    // The capacity decides: with room for 4, 3 matches are written in place and the size becomes
    // 3, while 6 matches replace the array with a new one of exactly 6.
    if (GetScriptingArrayLength(items) < count)
        items = NewWrapperArray(elementClass, components);
    else
        for (int32_t i = 0; i < count; ++i)
            SetScriptingArrayObjectElement(items, i, GetOrCreateScriptingWrapper(components[i]));
    *reinterpret_cast<int32_t*>(base + kListSizeOffset) = count;
    if (ScriptingFieldPtr version = FindScriptingFieldByName(GetScriptingObjectClass(list), "m_Version"))
        ++*reinterpret_cast<int32_t*>(base + GetScriptingFieldOffset(version));
}

void DisableBehaviours(GameObject& gameObject)
{
    for (const ComponentPair& pair : gameObject.GetComponentContainer())
        if (Behaviour* behaviour = dynamic_pptr_cast<Behaviour>(pair.component))
            behaviour->SetEnabled(false);
}

// Hidden objects are dropped in each mode but kFindIncludingHidden. Only kFindSceneObjects goes on
// to the persistence and activity tests.
bool PassesFindFilter(Object& object, int mode)
{
    if (mode != kFindIncludingHidden && (object.GetHideFlags() & kHideFromFindHideFlag) != 0)
        return false;
    if (mode != kFindSceneObjects)
        return true;
    if (object.IsPersistent())
        return false;
    if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(&object))
        return gameObject->IsActive();
    if (Zelko::Component* component = dynamic_pptr_cast<Zelko::Component>(&object))
    {
        // A ScriptableObject is a MonoBehaviour here and so also a component, but it has no game
        // object. It must be accepted before the game object test below, which would drop it.
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&object);
        if (behaviour != nullptr && behaviour->GetScriptKind() == kScriptScriptableObject)
            return true;
        return component->GetGameObjectPtr() != nullptr && component->GetGameObject().IsActive();
    }
    return true;
}
}

// The type is checked before the game object: a missing type yields an exception, a null game
// object just null. A single search ignores resultList and so skips the list check.
ScriptingObjectPtr GetComponentsImplementation(const ComponentQuery& query, ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    ScriptingClassPtr klass = query.systemType != nullptr ? GetScriptingClassFromSystemType(query.systemType) : nullptr;
    if (klass == nullptr)
    {
        *exception = CreateArgumentException("Type cannot be null.");
        return nullptr;
    }
    if (query.gameObject == nullptr)
        return nullptr;
    // Refused before the search starts, because FillResultList writes object references into the
    // list without further checks.
    if (query.resultList != nullptr && !query.singleResult && !IsReferenceList(query.resultList))
    {
        *exception = CreateArgumentException("The result list must be a List<T> of a reference type.");
        return nullptr;
    }

    // Starts as a script class search; the kind changes below if the class has an engine type or
    // is an interface.
    ComponentSearch search{kQueryScriptClass, nullptr, klass, query.singleResult};
    if ((search.engineType = EngineTypeForClass(klass)) != nullptr)
        search.kind = kQueryEngineType;
    else if (IsScriptingClassInterface(klass))
        search.kind = kQueryInterface;

    GameObject& start = *query.gameObject;
    if (!query.recursive)
        search.Examine(start);
    else if (query.direction == 1)
    {
        // The start object is included and filtered like its ancestors. An inactive object is only
        // passed over; the walk still goes on to its parent.
        for (GameObject* current = &start; current != nullptr && !search.Done(); current = ParentGameObject(*current))
            if (query.includeInactive || current->IsActive())
                search.Examine(*current);
    }
    else
    {
        // Downwards, the start object is examined even when it is inactive; includeInactive
        // applies to the children only.
        search.Examine(start);
        if (!search.Done())
            search.ExamineChildren(start, query.includeInactive);
    }

    if (query.singleResult)
        return search.matches.empty() ? nullptr : GetOrCreateScriptingWrapper(search.matches[0]);
    ScriptingClassPtr elementClass = ResultElementClass(query, klass);
    if (query.resultList == nullptr)
        return NewWrapperArray(elementClass, search.matches);
    FillResultList(query.resultList, elementClass, search.matches);
    return nullptr;
}

// The query reports failure through its out parameter, and the raise happens here, after it has
// returned.
ScriptingObjectPtr GetComponentsImplementationRaising(const ComponentQuery& query)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = GetComponentsImplementation(query, &exception);
    if (exception != nullptr)
        RaiseScriptingException(exception);
    return result;
}

// A class with an engine type skips the query altogether. A null type has no engine type, so it
// falls through to the query, which raises the "Type cannot be null." exception.
ScriptingObjectPtr GetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr systemType)
{
    ScriptingClassPtr klass = systemType != nullptr ? GetScriptingClassFromSystemType(systemType) : nullptr;
    if (const RTTI* type = EngineTypeForClass(klass))
        return GetOrCreateScriptingWrapper(gameObject.FindComponentOfType(*type));
    ComponentQuery query;
    // recursive keeps its default of false, so just this game object is examined, active or not.
    query.gameObject = &gameObject;
    query.systemType = systemType;
    query.singleResult = true;
    query.includeInactive = true;
    query.typedResult = true;
    return GetComponentsImplementationRaising(query);
}

// Takes one of two routes: a script class is added as the engine type MonoBehaviour with the class
// passed along, any other class is looked up as an engine type by its name.
ScriptingObjectPtr AddComponentFromScripting(GameObject& gameObject, ScriptingObjectPtr systemType)
{
    const InstanceID context = gameObject.GetInstanceID();
    ScriptingClassPtr klass = systemType != nullptr ? GetScriptingClassFromSystemType(systemType) : nullptr;
    if (klass == nullptr)
    {
        WarningStringObject("AddComponent asking for invalid type", context);
        return nullptr;
    }
    ScriptingClassPtr monoBehaviour = GetCoreScriptingClasses().monoBehaviour;
    // Refused before the routes split, as the name lookup could otherwise find MonoBehaviour as an
    // ordinary engine type.
    ZELKO_FAIL_IF_OBJECT(klass == monoBehaviour, nullptr, context,
                         "AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour and add it instead.");

    core::string error(kMemTempAlloc);
    Zelko::Component* added = nullptr;
    if (monoBehaviour != nullptr && ScriptingClassHasParent(klass, monoBehaviour))
    {
        // Makes sure the class has a MonoScript before the component is added; a class without one
        // gets it created at run time.
        if (FindMonoScriptForClass(klass) == nullptr)
            CreateRuntimeMonoScript(klass);
        if (GetGameObjectHooks().addComponentWithRequirements != nullptr)
            added = GetGameObjectHooks().addComponentWithRequirements(gameObject, MonoBehaviour::GetTypeStatic(), klass, &error);
    }
    else
    {
        const char* name = GetScriptingClassName(klass);
        const RTTI* type = FindTypeByName(name);
        if (type == nullptr)
        {
            WarningStringObject(Format("AddComponent asking for \"%s\" which is not a Zelko engine type.", name).c_str(), context);
            return nullptr;
        }
        if (GetGameObjectHooks().addComponentWithRequirements != nullptr)
            added = GetGameObjectHooks().addComponentWithRequirements(gameObject, type, nullptr, &error);
    }
    if (added != nullptr)
        return GetOrCreateScriptingWrapper(added);
    // Reached only when nothing was added. The hook's reason is logged if it gave one; without a
    // hook the text stays empty and null is returned silently.
    if (!error.empty())
        LogStringObject(error.c_str(), context);
    return nullptr;
}

GameObject* CreateGameObjectFromScripting(const char* name)
{
    // The default name is filled in here, so the hook receives a non-null name.
    GameObject* (*create)(const char*) = GetGameObjectHooks().createGameObjectWithTransform;
    return create != nullptr ? create(name != nullptr ? name : "New Game Object") : nullptr;
}

bool SendMessageFromScripting(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value)
{
    if (!gameObject.IsActive())
        return false;
    // Only a warning: the message is still delivered.
    if ((GetDisallowedCallFlags() & kDisallowSendMessage) != 0)
        WarningStringObject("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.", gameObject.GetInstanceID());

    // Taken before any script runs, because a receiver may destroy the game object and its ID
    // could then no longer be read from it.
    const InstanceID id = gameObject.GetInstanceID();
    bool called = false;
    // By index: a receiver may add or remove components.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Zelko::Component* component = gameObject.GetComponentContainer()[i].component;
        if (component == nullptr || !IsScriptBehaviour(*component))
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*component);
        // A script component without a managed instance has nothing to call the method on.
        if (behaviour.GetInstance() == nullptr)
            continue;
        // Looked up per behaviour, as each may have another class. A class without the method is
        // skipped without a message.
        ScriptingMethodPtr method = FindScriptMethodCached(behaviour.GetClass(), methodName);
        if (method == nullptr)
            continue;
        behaviour.CallMethodOrStartCoroutine(method, value);
        called = true;
        // Must follow each call directly: if the ID no longer leads to this object, even the loop
        // condition would read freed memory. The answer is true because a method was just called.
        if (Object::FindObjectInMemory(id) != &gameObject)
            return true;
    }
    return called;
}

void DestroyObjectFromScripting(InstanceID id, float delay)
{
    Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
    if (object == nullptr)
        return;
    // With a positive delay the behaviours stay enabled while the object waits for its
    // destruction.
    if (delay <= 0.0f)
    {
        if (Behaviour* behaviour = dynamic_pptr_cast<Behaviour>(object))
            behaviour->SetEnabled(false);
        else if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
        {
            // Covers the game object's own behaviours and those of its direct children, not deeper
            // levels.
            DisableBehaviours(*gameObject);
            if (Transform* transform = gameObject->GetTransformPtr())
                for (int i = 0; i < transform->GetChildrenCount(); ++i)
                    if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                        DisableBehaviours(*child);
        }
        // Disabling ran script code, which may have destroyed the object already.
        if (Object::FindObjectInMemory(id) != object)
            return;
    }
    bool (*allowed)(Object*) = GetGameObjectHooks().checkDestroyAllowed;
    if (allowed != nullptr && allowed(object))
        DestroyObjectDelayed(object, delay);
}

// The engine lookup is coarser than the request: a script class resolves to MonoBehaviour, so the
// engine returns all script objects and the managed class test below picks the right ones.
ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr systemType, int mode)
{
    ScriptingClassPtr klass = systemType != nullptr ? GetScriptingClassFromSystemType(systemType) : nullptr;
    ZELKO_FAIL_IF(klass == nullptr, nullptr, "FindAllObjectsOfType: Invalid Type");
    const RTTI* type = GetEngineTypeForScriptClass(klass);
    ZELKO_FAIL_IF(type == nullptr, nullptr, "FindAllObjectsOfType: The type has to be derived from ZelkoEngine.Object. Type is %s.",
                  GetScriptingClassName(klass));
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(type, objects, true);
    dynamic_array<ScriptingObjectPtr> kept(kMemTempAlloc);
    for (Object* object : objects)
    {
        // Filtering comes before wrapping, so no wrapper is created for an object that is dropped
        // anyway.
        if (object == nullptr || !PassesFindFilter(*object, mode))
            continue;
        ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(object);
        if (wrapper != nullptr && ScriptingClassIsSubclassOf(GetScriptingObjectClass(wrapper), klass))
            kept.push_back(wrapper);
    }
    // Sized from the kept wrappers, not from the objects found: 10 found and 3 kept give an array
    // of 3 without empty slots.
    ScriptingArrayPtr array = NewScriptingArray(klass, sizeof(void*), int32_t(kept.size()));
    for (size_t i = 0; array != nullptr && i < kept.size(); ++i)
        SetScriptingArrayObjectElement(array, int32_t(i), kept[i]);
    return array;
}

// The caller owns the result and must release it through DestroyGradientFromScripting, which uses
// the same memory label.
Gradient* CreateGradientFromScripting()
{
    return ZELKO_NEW(Gradient, kMemAnimation)();
}

void DestroyGradientFromScripting(Gradient* gradient)
{
    if (gradient != nullptr)
        ZELKO_DELETE(gradient, kMemAnimation);
}
