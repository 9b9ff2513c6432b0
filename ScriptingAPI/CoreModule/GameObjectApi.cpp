// The script side of game objects, components, behaviours and scriptable objects: thin wrappers
// over the engine's internal calls, plus the typed lookups that convert their results to the
// class the caller asked for. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedReflection.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

#include <string>

// Assembly name given to each class registration at the end of the file, so these classes are all
// found under the same module.
#define CORE_MODULE "ZelkoEngine.CoreModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        // One pointer type stands for every managed argument and result, so the call signatures
        // carry no class. The wrappers put the class back with static_cast, which checks nothing
        // at run time.
        typedef ManagedObject* Ptr;

        // Each handle ties a C++ signature to an engine function named by its managed signature.
        // That text leaves out the receiver, so an instance method has one more leading Ptr than
        // the parentheses show: here the game object, then the type. Keep the two in step when
        // changing either.
        ManagedInternalCall<Ptr(Ptr, Ptr)> s_GetComponent("ZelkoEngine.GameObject::GetComponent(System.Type)");
        ManagedInternalCall<Ptr(Ptr, Ptr, int32_t)> s_GetComponentInChildren(
            "ZelkoEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)");
        // The four int32_t values are the managed Booleans, in the order
        // useSearchTypeAsArrayReturnType, recursive, includeInactive, reverse. They share one
        // type, so the compiler cannot notice two of them swapped.
        ManagedInternalCall<Ptr(Ptr, Ptr, int32_t, int32_t, int32_t, int32_t, Ptr)> s_GetComponentsInternal(
            "ZelkoEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,"
            "System.Boolean,System.Object)");
        ManagedInternalCall<Ptr(Ptr, Ptr)> s_AddComponent("ZelkoEngine.GameObject::Internal_AddComponentWithType(System.Type)");
        ManagedInternalCall<Ptr(Ptr)> s_GameObjectTransform("ZelkoEngine.GameObject::get_transform()");
        // A managed Boolean argument crosses as int32_t, which is why the wrappers turn true into
        // 1 and false into 0 before the call.
        ManagedInternalCall<void(Ptr, int32_t)> s_SetActiveProperty("ZelkoEngine.GameObject::set_active(System.Boolean)");
        ManagedInternalCall<void(Ptr, int32_t)> s_SetActive("ZelkoEngine.GameObject::SetActive(System.Boolean)");
        ManagedInternalCall<bool(Ptr)> s_ActiveInHierarchy("ZelkoEngine.GameObject::get_activeInHierarchy()");
        ManagedInternalCall<Ptr(Ptr)> s_GetTag("ZelkoEngine.GameObject::get_tag()");
        ManagedInternalCall<void(Ptr, Ptr)> s_SetTag("ZelkoEngine.GameObject::set_tag(System.String)");
        // The tag and name lookups are static on the managed side: their single Ptr is the string,
        // not a receiver.
        ManagedInternalCall<Ptr(Ptr)> s_FindWithTag("ZelkoEngine.GameObject::FindGameObjectWithTag(System.String)");
        ManagedInternalCall<Ptr(Ptr)> s_FindAllWithTag("ZelkoEngine.GameObject::FindGameObjectsWithTag(System.String)");
        ManagedInternalCall<void(Ptr, Ptr, Ptr, int32_t)> s_GameObjectSendMessage(
            "ZelkoEngine.GameObject::SendMessage(System.String,System.Object,ZelkoEngine.SendMessageOptions)");
        // Static as well, but the wrapper to be bound is the first listed argument. The object
        // must therefore be allocated before this call, and nothing is returned.
        ManagedInternalCall<void(Ptr, Ptr)> s_CreateGameObject(
            "ZelkoEngine.GameObject::Internal_CreateGameObject(ZelkoEngine.GameObject,System.String)");
        ManagedInternalCall<Ptr(Ptr)> s_Find("ZelkoEngine.GameObject::Find(System.String)");

        ManagedInternalCall<Ptr(Ptr)> s_ComponentTransform("ZelkoEngine.Component::get_transform()");
        ManagedInternalCall<Ptr(Ptr)> s_ComponentGameObject("ZelkoEngine.Component::get_gameObject()");
        // Returns void: the result comes back through the third argument, which the managed
        // signature declares as a plain System.IntPtr.
        ManagedInternalCall<void(Ptr, Ptr, Ptr*)> s_ComponentFastPath(
            "ZelkoEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)");
        ManagedInternalCall<void(Ptr, Ptr, Ptr, int32_t)> s_ComponentSendMessage(
            "ZelkoEngine.Component::SendMessage(System.String,System.Object,ZelkoEngine.SendMessageOptions)");

        ManagedInternalCall<bool(Ptr)> s_GetEnabled("ZelkoEngine.Behaviour::get_enabled()");
        ManagedInternalCall<void(Ptr, int32_t)> s_SetEnabled("ZelkoEngine.Behaviour::set_enabled(System.Boolean)");

        ManagedInternalCall<void(Ptr)> s_CreateScriptableObject("ZelkoEngine.ScriptableObject::CreateScriptableObject(ZelkoEngine.ScriptableObject)");
        ManagedInternalCall<Ptr(Ptr)> s_CreateScriptableObjectFromType(
            "ZelkoEngine.ScriptableObject::CreateScriptableObjectInstanceFromType(System.Type)");

        // Turns a failed type test into the managed InvalidCastException, with the actual class
        // first and the wanted one second: "Specified cast is not valid: A to B". It does not
        // return, so code after a call to it can rely on the test having passed.
        [[noreturn]] void RaiseInvalidCast(const ManagedClass* from, const ManagedClass* to)
        {
            const std::string message = "Specified cast is not valid: " + GetManagedReflectionFullName(from) + " to " +
                                        GetManagedReflectionFullName(to);
            RaiseManagedException(CreateManagedException(&System::InvalidCastException::s_ManagedClass, message.c_str()));
        }

        // Shared first step of the Component members that are answered by the game object. A
        // component whose get_gameObject gives null raises the managed null reference here, before
        // a GameObject method runs on a null receiver.
        GameObject* OwnerOrRaise(Component* component)
        {
            GameObject* owner = component->get_gameObject();
            if (owner == nullptr)
                RaiseManagedNullReference();
            return owner;
        }
    }

    // ---- typed results ------------------------------------------------------------------------

    ManagedObject* TypedLookup::Convert(ManagedObject* object, ManagedClass* klass)
    {
        // Null passes through unchanged, because "nothing found" is a valid lookup result and not
        // a bad cast. The null test must also come first, since the class test reads
        // object->klass. Only a real object of an unrelated class raises.
        if (object != nullptr && !ManagedClassHasParent(object->klass, klass))
            RaiseInvalidCast(object->klass, klass);
        return object;
    }

    ManagedObject* TypedLookup::ConvertOrNull(ManagedObject* object, ManagedClass* klass)
    {
        // The same test as Convert, but a mismatch gives null instead of an exception. The caller
        // cannot tell "nothing found" from "found, but of another class".
        return object != nullptr && ManagedClassHasParent(object->klass, klass) ? object : nullptr;
    }

    ManagedArray* TypedLookup::ConvertArray(ManagedObject* array, ManagedClass* elementClass)
    {
        // A null array is handed back as null, so callers must be ready for null as well as for an
        // empty array.
        if (array == nullptr)
            return nullptr;
        // The check looks at the array's declared element class and not at the elements. An array
        // declared as Component[] that holds only Transforms is refused when Transform is asked
        // for, even if it is empty, while a Transform[] is accepted as Component[].
        const ManagedClass* element = array->klass->elementClass;
        // A null element class means the object is not an array at all. It must be caught before
        // the parent test, which would otherwise be given null. The error names the wanted array
        // class, not just its element.
        if (element == nullptr || !ManagedClassHasParent(element, elementClass))
            RaiseInvalidCast(array->klass, GetManagedArrayClass(elementClass));
        // The same array comes back, not a copy, so writes through the result are seen by every
        // other holder of it.
        return static_cast<ManagedArray*>(array);
    }


    // ---- game object --------------------------------------------------------------------------

    void GameObject::Ctor(ManagedString* name) { s_CreateGameObject(this, name); }
    // Without a name the engine receives a null string, not an empty one.
    void GameObject::Ctor() { s_CreateGameObject(this, nullptr); }

    GameObject* GameObject::New(ManagedString* name)
    {
        // Allocation only gives the managed wrapper. The engine object is requested by Ctor below,
        // so the wrapper must not be handed out between the two steps.
        GameObject* gameObject = static_cast<GameObject*>(AllocateManagedObject(&s_ManagedClass));
        // Checked before Ctor, which would otherwise pass a null wrapper to the engine. Callers of
        // New therefore never have to test its result for null.
        if (gameObject == nullptr)
            RaiseManagedExceptionByName("System", "OutOfMemoryException", "GameObject");
        gameObject->Ctor(name);
        return gameObject;
    }

    // The cast keeps a null result null, so callers must test what the lookup returns.
    GameObject* GameObject::Find(ManagedString* name) { return static_cast<GameObject*>(s_Find(name)); }
    GameObject* GameObject::FindGameObjectWithTag(ManagedString* tag) { return static_cast<GameObject*>(s_FindWithTag(tag)); }
    // A second name for FindGameObjectWithTag; it goes through that method, so the two cannot
    // drift apart.
    GameObject* GameObject::FindWithTag(ManagedString* tag) { return FindGameObjectWithTag(tag); }

    ManagedArrayOf<GameObject*>* GameObject::FindGameObjectsWithTag(ManagedString* tag)
    {
        // The element type is taken on trust from the engine call, without the ConvertArray check
        // that GetComponents makes.
        return static_cast<ManagedArrayOf<GameObject*>*>(s_FindAllWithTag(tag));
    }

    Transform* GameObject::get_transform() { return static_cast<Transform*>(s_GameObjectTransform(this)); }
    ManagedString* GameObject::get_tag() { return static_cast<ManagedString*>(s_GetTag(this)); }
    void GameObject::set_tag(ManagedString* value) { s_SetTag(this, value); }
    // The property setter and the SetActive method below are bound to separate engine entries, so
    // changing one does not change the other.
    void GameObject::set_active(bool value) { s_SetActiveProperty(this, value ? 1 : 0); }
    void GameObject::SetActive(bool value) { s_SetActive(this, value ? 1 : 0); }
    bool GameObject::get_activeInHierarchy() { return s_ActiveInHierarchy(this); }
    // The static result is Component* whatever type was asked for. A caller that needs the
    // concrete class has to narrow it, for instance with TypedLookup::Convert.
    Component* GameObject::GetComponent(System::Type* type) { return static_cast<Component*>(s_GetComponent(this, type)); }

    // A static class member with external linkage, unlike the handles above, which the unnamed
    // namespace keeps private to this file. The found object is written through the last argument,
    // as the call itself returns nothing.
    ManagedInternalCall<void(ManagedObject*, ManagedObject*, ManagedObject**)> GameObject::s_GetComponentFastPathCall(
        "ZelkoEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)");

    Component* GameObject::GetComponentInChildren(System::Type* type, bool includeInactive)
    {
        return static_cast<Component*>(s_GetComponentInChildren(this, type, includeInactive ? 1 : 0));
    }

    ManagedArray* GameObject::GetComponentsInternal(System::Type* type, bool useSearchTypeAsArrayReturnType, bool recursive,
                                                    bool includeInactive, bool reverse, ManagedObject* resultList)
    {
        // The bools widen to int32_t 0 or 1 by themselves, so their order here must match the
        // handle's. The cast is unchecked; GetComponents adds the check on top.
        return static_cast<ManagedArray*>(s_GetComponentsInternal(this, type, useSearchTypeAsArrayReturnType, recursive,
                                                                  includeInactive, reverse, resultList));
    }

    ManagedArrayOf<Component*>* GameObject::GetComponents(System::Type* type)
    {
        // In order, the flags are: search type not used for the array type, not recursive,
        // inactive included, not reversed, and no result list to fill. ConvertArray then makes
        // sure the element class descends from Component, which is what makes the outer cast
        // valid, and lets a null array through.
        return static_cast<ManagedArrayOf<Component*>*>(
            TypedLookup::ConvertArray(GetComponentsInternal(type, false, false, true, false, nullptr), &Component::s_ManagedClass));
    }

    // Script-facing entry; the engine call sits in the internal method, which is registered
    // separately as private.
    Component* GameObject::AddComponent(System::Type* componentType) { return Internal_AddComponentWithType(componentType); }

    Component* GameObject::Internal_AddComponentWithType(System::Type* componentType)
    {
        return static_cast<Component*>(s_AddComponent(this, componentType));
    }

    void GameObject::SendMessage(ManagedString* methodName, ManagedObject* value, SendMessageOptions options)
    {
        // The options enum crosses as its underlying number, so its values must agree with the
        // managed SendMessageOptions.
        s_GameObjectSendMessage(this, methodName, value, static_cast<int32_t>(options));
    }

    void GameObject::SendMessage(ManagedString* methodName, ManagedObject* value)
    {
        // The shorter overloads settle on RequireReceiver; pass the options explicitly for any
        // other behaviour.
        SendMessage(methodName, value, SendMessageOptions::RequireReceiver);
    }

    // With no value given, null is sent as the argument.
    void GameObject::SendMessage(ManagedString* methodName) { SendMessage(methodName, nullptr, SendMessageOptions::RequireReceiver); }

    // ---- component ----------------------------------------------------------------------------

    Transform* Component::get_transform() { return static_cast<Transform*>(s_ComponentTransform(this)); }
    GameObject* Component::get_gameObject() { return static_cast<GameObject*>(s_ComponentGameObject(this)); }
    // The search runs on the owning game object, so it can find sibling components and not only
    // this one. A missing owner raises instead of returning null.
    Component* Component::GetComponent(System::Type* type) { return OwnerOrRaise(this)->GetComponent(type); }

    void Component::GetComponentFastPath(System::Type* type, void* resultAddress)
    {
        // resultAddress must point to writable storage for one object pointer that stays valid for
        // the whole call. The void* hides this from the compiler, so passing the address of
        // anything else goes unnoticed.
        s_ComponentFastPath(this, type, static_cast<Ptr*>(resultAddress));
    }

    Component* Component::GetComponentInChildren(System::Type* type, bool includeInactive)
    {
        // Same route as GetComponent: the owner is resolved first, then its search runs with the
        // arguments unchanged.
        return OwnerOrRaise(this)->GetComponentInChildren(type, includeInactive);
    }

    // Inherits the rules of GameObject::GetComponents: the result may be null, and a wrong element
    // class raises.
    ManagedArrayOf<Component*>* Component::GetComponents(System::Type* type) { return OwnerOrRaise(this)->GetComponents(type); }
    // The tag belongs to the game object, so all components on one object report the same tag.
    ManagedString* Component::get_tag() { return OwnerOrRaise(this)->get_tag(); }

    void Component::SendMessage(ManagedString* methodName, ManagedObject* value, SendMessageOptions options)
    {
        // Unlike the lookups above, this has its own engine entry and passes the component itself
        // as receiver, so no owner is resolved here.
        s_ComponentSendMessage(this, methodName, value, static_cast<int32_t>(options));
    }

    void Component::SendMessage(ManagedString* methodName) { SendMessage(methodName, nullptr, SendMessageOptions::RequireReceiver); }

    // ---- behaviour and scriptable object ------------------------------------------------------

    bool Behaviour::get_enabled() { return s_GetEnabled(this); }
    // Converted to 1 or 0 for the call, while the getter's handle returns bool directly.
    void Behaviour::set_enabled(bool value) { s_SetEnabled(this, value ? 1 : 0); }

    // The constructor passes itself as an explicit argument, because the engine entry is static
    // and binds an already allocated wrapper.
    void ScriptableObject::Ctor() { CreateScriptableObject(this); }
    void ScriptableObject::CreateScriptableObject(ScriptableObject* self) { s_CreateScriptableObject(self); }
    // The opposite direction to Ctor: the caller supplies only a type, and the instance comes back
    // from the engine.
    ScriptableObject* ScriptableObject::CreateInstance(System::Type* type) { return CreateScriptableObjectInstanceFromType(type); }

    ScriptableObject* ScriptableObject::CreateScriptableObjectInstanceFromType(System::Type* type)
    {
        // The cast is unchecked, so the result is only as good as the type passed in.
        return static_cast<ScriptableObject*>(s_CreateScriptableObjectFromType(type));
    }
}

using namespace ZelkoEngine;

// These tables publish the methods to the managed runtime by name, with the base class as the last
// argument of the opening macro. Overloaded methods need the static_cast to pick one overload, and
// the named form supplies the managed name, such as ".ctor" for Ctor. Property accessors and
// constructors carry the special-name flag, and the helpers behind the public methods are marked
// private. A new or changed overload must be changed here too, or its cast no longer matches.
ZELKO_BEGIN_MANAGED_CLASS(Component, CORE_MODULE, "ZelkoEngine", "Component", ZelkoEngine::Object)
    ZELKO_METHOD(get_transform, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_gameObject, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<Component* (Self::*)(System::Type*)>(&Self::GetComponent), "GetComponent", kManagedMethodPublic)
    ZELKO_METHOD(GetComponentFastPath, kManagedMethodPrivate)
    ZELKO_METHOD_NAMED(static_cast<Component* (Self::*)(System::Type*, bool)>(&Self::GetComponentInChildren),
                       "GetComponentInChildren", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<ManagedArrayOf<Component*>* (Self::*)(System::Type*)>(&Self::GetComponents), "GetComponents",
                       kManagedMethodPublic)
    ZELKO_METHOD(get_tag, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(ManagedString*, ManagedObject*, SendMessageOptions)>(&Self::SendMessage),
                       "SendMessage", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(ManagedString*)>(&Self::SendMessage), "SendMessage", kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Behaviour, CORE_MODULE, "ZelkoEngine", "Behaviour", Component)
    ZELKO_METHOD(get_enabled, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_enabled, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ScriptableObject, CORE_MODULE, "ZelkoEngine", "ScriptableObject", ZelkoEngine::Object)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(CreateScriptableObject, kManagedMethodPrivate)
    ZELKO_METHOD_NAMED(static_cast<ScriptableObject* (*)(System::Type*)>(&Self::CreateInstance), "CreateInstance", kManagedMethodPublic)
    ZELKO_METHOD(CreateScriptableObjectInstanceFromType, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(GameObject, CORE_MODULE, "ZelkoEngine", "GameObject", ZelkoEngine::Object)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(ManagedString*)>(&Self::Ctor), ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)()>(&Self::Ctor), ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Find, kManagedMethodPublic)
    ZELKO_METHOD(FindGameObjectWithTag, kManagedMethodPublic)
    ZELKO_METHOD(FindWithTag, kManagedMethodPublic)
    ZELKO_METHOD(FindGameObjectsWithTag, kManagedMethodPublic)
    ZELKO_METHOD(get_transform, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_tag, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_tag, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_active, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(SetActive, kManagedMethodPublic)
    ZELKO_METHOD(get_activeInHierarchy, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<Component* (Self::*)(System::Type*)>(&Self::GetComponent), "GetComponent", kManagedMethodPublic)
    ZELKO_METHOD(GetComponentFastPath, kManagedMethodPrivate)
    ZELKO_METHOD_NAMED(static_cast<Component* (Self::*)(System::Type*, bool)>(&Self::GetComponentInChildren),
                       "GetComponentInChildren", kManagedMethodPublic)
    ZELKO_METHOD(GetComponentsInternal, kManagedMethodPrivate)
    ZELKO_METHOD_NAMED(static_cast<ManagedArrayOf<Component*>* (Self::*)(System::Type*)>(&Self::GetComponents), "GetComponents",
                       kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<Component* (Self::*)(System::Type*)>(&Self::AddComponent), "AddComponent", kManagedMethodPublic)
    ZELKO_METHOD(Internal_AddComponentWithType, kManagedMethodPrivate)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(ManagedString*, ManagedObject*, SendMessageOptions)>(&Self::SendMessage),
                       "SendMessage", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(ManagedString*, ManagedObject*)>(&Self::SendMessage), "SendMessage",
                       kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(ManagedString*)>(&Self::SendMessage), "SendMessage", kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
