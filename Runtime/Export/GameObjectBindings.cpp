// Internal calls of the managed GameObject class (component queries and additions, activation,
// tags, messages, creation and finding by path) and of the Component and Behaviour classes that
// live on game objects. Instance calls check their self first. Main thread only.
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingObjectSelf.h"
#include "Runtime/Scripting/ScriptingSystemTypeEngineData.h"
#include "Runtime/Transform/Transform.h"

namespace
{
ScriptingObjectPtr GameObject_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    ComponentQuery query;
    query.gameObject = &GetScriptingObjectSelf<GameObject>(self);
    query.systemType = type;
    query.singleResult = true;
    query.includeInactive = true;
    query.typedResult = true;
    return GetComponentsImplementationRaising(query);
}

// The range on a type object is a copy of its class's engine type's.
[[maybe_unused]] bool IsEngineRangeOf(ScriptingEngineRange range, const RTTI* type)
{
    return type != nullptr && range.first == type->typeIndex && range.span == type->subtreeCount;
}

// The fast path writes its result through the out pointer the managed caller passes; a destroyed
// self (or a component without game object) writes null there before raising. Inlined into both
// bindings: it is the whole of the typed GetComponent<T>.
// Hint measured by bench/CoreApiBenchmarks.cpp (TypedGetComponent).
inline __attribute__((always_inline)) void WriteComponentFastPath(ScriptingObjectPtr self, GameObject* gameObject, ScriptingObjectPtr type, ScriptingObjectPtr* result)
{
    if (self == nullptr)
        RaiseEmptyNullReferenceException();
    if (result == nullptr)
        RaiseArgumentNullException("result");
    if (gameObject == nullptr)
    {
        *result = nullptr;
        RaiseEmptyNullReferenceException();
    }
    // An engine class carries its engine type (attached by the script manager), whose range of
    // type indices sits on the type object: the engine's typed query at once. Script classes and
    // unmapped ones take the general search.
    // The engine's query (the first component of the type or one derived from it) is walked here
    // instead of called: this is the whole cost of a typed lookup, and one call level less and the
    // range read off the type object shorten the chain of loads it waits on.
    const ScriptingEngineRange range = GetScriptingSystemTypeEngineRange(type);
    // Hint measured by bench/CoreApiBenchmarks.cpp (TypedGetComponent).
    if (range.span != 0) [[likely]]
    {
        AssertMsg(IsEngineRangeOf(range, static_cast<const RTTI*>(GetScriptingSystemTypeEngineDataInline(type))),
                  "The type object's range of type indices is out of step with its class's engine type");
        const uint32_t first = range.first, span = range.span;
        Zelko::Component* found = nullptr;
        for (const ComponentPair& pair : gameObject->GetComponentContainer())
            if (pair.typeIndex - first < span)
            {
                found = pair.component;
                break;
            }
        *result = GetOrCreateScriptingWrapper(found);
    }
    else
        *result = GetComponentFastPath(*gameObject, type);
}

void GameObject_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr* result)
{
    WriteComponentFastPath(self, GetScriptingObjectArgument<GameObject>(self), type, result);
}

ScriptingObjectPtr GameObject_GetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type, int32_t includeInactive)
{
    ComponentQuery query;
    query.gameObject = &GetScriptingObjectSelf<GameObject>(self);
    query.systemType = type;
    query.recursive = true;
    query.singleResult = true;
    query.includeInactive = includeInactive != 0;
    query.typedResult = true;
    return GetComponentsImplementationRaising(query);
}

ScriptingArrayPtr GameObject_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, int32_t useSearchTypeAsArrayReturnType,
                                                   int32_t recursive, int32_t includeInactive, int32_t reverse,
                                                   ScriptingObjectPtr resultList)
{
    ComponentQuery query;
    query.gameObject = &GetScriptingObjectSelf<GameObject>(self);
    query.systemType = type;
    query.resultList = resultList;
    query.recursive = recursive != 0;
    query.includeInactive = includeInactive != 0;
    query.direction = reverse != 0 ? 1 : 0;
    query.typedResult = useSearchTypeAsArrayReturnType != 0;
    return GetComponentsImplementationRaising(query);
}

ScriptingObjectPtr GameObject_Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr componentType)
{
    return AddComponentFromScripting(GetScriptingObjectSelf<GameObject>(self), componentType);
}

// The transform is the first component once the object is consistent; a game object without
// components has none.
ScriptingObjectPtr TransformWrapperOf(GameObject& gameObject)
{
    return gameObject.GetComponentCount() > 0 ? GetOrCreateScriptingWrapper(gameObject.GetComponentContainer()[0].component) : nullptr;
}

ScriptingObjectPtr GameObject_get_transform(ScriptingObjectPtr self)
{
    return TransformWrapperOf(GetScriptingObjectSelf<GameObject>(self));
}

void GameObject_set_active(ScriptingObjectPtr self, int32_t value)
{
    GetScriptingObjectSelf<GameObject>(self).SetSelfActive(value != 0);
}

void GameObject_SetActive(ScriptingObjectPtr self, int32_t value)
{
    GameObject_set_active(self, value);
}

bool GameObject_get_activeInHierarchy(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<GameObject>(self).IsActive();
}

ScriptingStringPtr GameObject_get_tag(ScriptingObjectPtr self)
{
    const core::string& name = GetTagManager().GetTagName(GetScriptingObjectSelf<GameObject>(self).GetTag());
    if (name.empty())
        RaiseZelkoException("GameObject has undefined tag!");
    return CreateScriptingStringWithLength(name.c_str(), name.size());
}

void GameObject_set_tag(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    GameObject& gameObject = GetScriptingObjectSelf<GameObject>(self);
    const int tag = TagFromStringOrLog(ScriptingStringToUtf8(value), &gameObject);
    if (tag != -1)
        gameObject.SetTag(uint16_t(tag));
}

// The tag's number; raises for an empty or undefined tag once the name is released.
int TagOrRaise(ScriptingStringPtr tag)
{
    ScriptingExceptionPtr exception = nullptr;
    const int number = TagFromString(ScriptingStringToUtf8(tag), &exception);
    if (exception != nullptr)
        RaiseScriptingException(exception);
    return number;
}

ScriptingObjectPtr GameObject_FindGameObjectWithTag(ScriptingStringPtr tag)
{
    return GetOrCreateScriptingWrapper(FindGameObjectWithTag(TagOrRaise(tag)));
}

ScriptingArrayPtr GameObject_FindGameObjectsWithTag(ScriptingStringPtr tag)
{
    const int number = TagOrRaise(tag);
    dynamic_array<GameObject*> found(kMemTempAlloc);
    FindGameObjectsWithTag(number, found);
    ScriptingArrayPtr array = NewScriptingArray(GetCoreScriptingClasses().gameObject, sizeof(void*), int32_t(found.size()));
    for (size_t i = 0; array != nullptr && i < found.size(); ++i)
        SetScriptingArrayObjectElement(array, int32_t(i), GetOrCreateScriptingWrapper(found[i]));
    return array;
}

// The options have no effect: a message without receiver is not reported.
void GameObject_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value, int32_t)
{
    GameObject& gameObject = GetScriptingObjectSelf<GameObject>(self);
    SendMessageFromScripting(gameObject, ScriptingStringToUtf8(methodName).c_str(), value);
}

void GameObject_Internal_CreateGameObject(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    const core::string utf8 = ScriptingStringToUtf8(name);
    GameObject* gameObject = CreateGameObjectFromScripting(name != nullptr ? utf8.c_str() : nullptr);
    if (self != nullptr)
        ConnectScriptingWrapperToObject(self, gameObject);
}

ScriptingObjectPtr GameObject_Find(ScriptingStringPtr name)
{
    Transform* found = FindGameObjectByPath(ScriptingStringToUtf8(name).c_str());
    return found != nullptr ? GetOrCreateScriptingWrapper(found->GetGameObjectPtr()) : nullptr;
}

ScriptingObjectPtr Component_get_transform(ScriptingObjectPtr self)
{
    Zelko::Component& component = GetScriptingObjectSelf<Zelko::Component>(self);
    if (component.GetGameObjectPtr() == nullptr)
        RaiseZelkoException("The component is not attached to any game object!");
    return TransformWrapperOf(component.GetGameObject());
}

ScriptingObjectPtr Component_get_gameObject(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(GetScriptingObjectSelf<Zelko::Component>(self).GetGameObjectPtr());
}

void Component_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr* result)
{
    Zelko::Component* component = GetScriptingObjectArgument<Zelko::Component>(self);
    WriteComponentFastPath(self, component != nullptr ? component->GetGameObjectPtr() : nullptr, type, result);
}

void Component_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value, int32_t options)
{
    Zelko::Component& component = GetScriptingObjectSelf<Zelko::Component>(self);
    if (component.GetGameObjectPtr() == nullptr)
        RaiseEmptyNullReferenceException();
    GameObject_SendMessage(GetOrCreateScriptingWrapper(component.GetGameObjectPtr()), methodName, value, options);
}

bool Behaviour_get_enabled(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<Zelko::Component>(self).GetEnabled();
}

void Behaviour_set_enabled(ScriptingObjectPtr self, int32_t value)
{
    GetScriptingObjectSelf<Zelko::Component>(self).SetEnabled(value != 0);
}
}

void Register_GameObject_GetComponent()
{
    RegisterInternalCall("ZelkoEngine.GameObject::GetComponent", &GameObject_GetComponent);
}

void Register_GameObject_GetComponentFastPath()
{
    RegisterInternalCall("ZelkoEngine.GameObject::GetComponentFastPath", &GameObject_GetComponentFastPath);
}

void Register_GameObject_GetComponentInChildren()
{
    RegisterInternalCall("ZelkoEngine.GameObject::GetComponentInChildren", &GameObject_GetComponentInChildren);
}

void Register_GameObject_GetComponentsInternal()
{
    RegisterInternalCall("ZelkoEngine.GameObject::GetComponentsInternal", &GameObject_GetComponentsInternal);
}

void Register_GameObject_Internal_AddComponentWithType()
{
    RegisterInternalCall("ZelkoEngine.GameObject::Internal_AddComponentWithType", &GameObject_Internal_AddComponentWithType);
}

void Register_GameObject_get_transform()
{
    RegisterInternalCall("ZelkoEngine.GameObject::get_transform", &GameObject_get_transform);
}

void Register_GameObject_set_active()
{
    RegisterInternalCall("ZelkoEngine.GameObject::set_active", &GameObject_set_active);
}

void Register_GameObject_SetActive()
{
    RegisterInternalCall("ZelkoEngine.GameObject::SetActive", &GameObject_SetActive);
}

void Register_GameObject_get_activeInHierarchy()
{
    RegisterInternalCall("ZelkoEngine.GameObject::get_activeInHierarchy", &GameObject_get_activeInHierarchy);
}

void Register_GameObject_get_tag()
{
    RegisterInternalCall("ZelkoEngine.GameObject::get_tag", &GameObject_get_tag);
}

void Register_GameObject_set_tag()
{
    RegisterInternalCall("ZelkoEngine.GameObject::set_tag", &GameObject_set_tag);
}

void Register_GameObject_FindGameObjectWithTag()
{
    RegisterInternalCall("ZelkoEngine.GameObject::FindGameObjectWithTag", &GameObject_FindGameObjectWithTag);
}

void Register_GameObject_FindGameObjectsWithTag()
{
    RegisterInternalCall("ZelkoEngine.GameObject::FindGameObjectsWithTag", &GameObject_FindGameObjectsWithTag);
}

void Register_GameObject_SendMessage()
{
    RegisterInternalCall("ZelkoEngine.GameObject::SendMessage", &GameObject_SendMessage);
}

void Register_GameObject_Internal_CreateGameObject()
{
    RegisterInternalCall("ZelkoEngine.GameObject::Internal_CreateGameObject", &GameObject_Internal_CreateGameObject);
}

void Register_GameObject_Find()
{
    RegisterInternalCall("ZelkoEngine.GameObject::Find", &GameObject_Find);
}

void Register_Component_get_transform()
{
    RegisterInternalCall("ZelkoEngine.Component::get_transform", &Component_get_transform);
}

void Register_Component_get_gameObject()
{
    RegisterInternalCall("ZelkoEngine.Component::get_gameObject", &Component_get_gameObject);
}

void Register_Component_GetComponentFastPath()
{
    RegisterInternalCall("ZelkoEngine.Component::GetComponentFastPath", &Component_GetComponentFastPath);
}

void Register_Component_SendMessage()
{
    RegisterInternalCall("ZelkoEngine.Component::SendMessage", &Component_SendMessage);
}

void Register_Behaviour_get_enabled()
{
    RegisterInternalCall("ZelkoEngine.Behaviour::get_enabled", &Behaviour_get_enabled);
}

void Register_Behaviour_set_enabled()
{
    RegisterInternalCall("ZelkoEngine.Behaviour::set_enabled", &Behaviour_set_enabled);
}
