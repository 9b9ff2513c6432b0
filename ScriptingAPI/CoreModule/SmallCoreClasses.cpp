/*
 * Implements and registers a set of small core-module classes that mostly pass their work on to
 * engine calls bound by name. The atlas requests take the longest path: RequestAtlas gives the
 * script handlers a tag and a delegate, a handler that runs the delegate reaches Register and with
 * it the engine, and PostRegisteredAtlas tells a second event about an atlas. Two event fields and
 * one cached delegate are the static state those methods share. Notification holders release their
 * native handle from a finalizer, the helper does it directly. The tables at the end give the
 * runtime the names, flags and initializers.
 */
#include "ScriptingAPI/CoreModule/SmallCoreClasses.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/HandleOwningClass.h"

// One spelling for all registrations below, so no class can land in another module through a typo.
#define CORE_MODULE "ZelkoEngine.CoreModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        typedef ManagedObject* Ptr;

        // The text names a managed method with its parameter types, the template argument is the
        // same signature in C++, and the compiler cannot compare the two. An instance method takes
        // its object as an added first argument: get_text() lists no parameters, yet the call is
        // Ptr(Ptr).
        ManagedInternalCall<Ptr(Ptr)> s_GetText("ZelkoEngine.TextAsset::get_text()");
        ManagedInternalCall<void(Ptr)> s_RegisterAtlas("ZelkoEngine.U2D.SpriteAtlasManager::Register(ZelkoEngine.U2D.SpriteAtlas)");
        // System.IntPtr is a raw native pointer, hence void* here and not the managed Ptr.
        ManagedInternalCall<void(void*)> s_DestroyLocal("ZelkoEngine.iOS.NotificationHelper::DestroyLocal(System.IntPtr)");
        ManagedInternalCall<void(void*)> s_DestroyRemote("ZelkoEngine.iOS.NotificationHelper::DestroyRemote(System.IntPtr)");
    }

    // The call is typed to return the base object, so this cast is unchecked and relies on the
    // bound method giving a string.
    ManagedString* TextAsset::get_text() { return static_cast<ManagedString*>(s_GetText(this)); }

    // Compares the records, not the wrappers: two wrappers that both hold 0x10 are equal. With x
    // holding 0x10 and y null the result is false; once x's m_Ptr is zero it is true.
    bool TrackedReference::op_Equality(TrackedReference* x, TrackedReference* y)
    {
        // Both null has to be tested first, or the next test would read m_Ptr through a null x.
        // The last line reads both arguments and needs all three tests before it.
        if (x == nullptr && y == nullptr)
            return true;
        if (y == nullptr)
            return x->m_Ptr == nullptr;
        if (x == nullptr)
            return y->m_Ptr == nullptr;
        return x->m_Ptr == y->m_Ptr;
    }

    // An object of an unrelated class is turned into null instead of raising, and op_Equality then
    // looks at this object's m_Ptr alone. GetHashCode uses m_Ptr as well, and must go on doing so,
    // since equal references have to hash alike.
    bool TrackedReference::Equals(ManagedObject* other)
    {
        TrackedReference* tracked = other != nullptr && ManagedClassHasParent(other->klass, &TrackedReference::s_ManagedClass)
                                        ? static_cast<TrackedReference*>(other)
                                        : nullptr;
        return op_Equality(tracked, this);
    }

    namespace U2D
    {
        // A null event field means no handler; the methods that invoke an event test for it first.
        SpriteAtlasManager::AtlasRequestHandler* SpriteAtlasManager::onAtlasRequest = nullptr;
        SpriteAtlasRegisterCallback* SpriteAtlasManager::onAtlasRegistered = nullptr;
        SpriteAtlasRegisterCallback* SpriteAtlasManager::s_RegisterDelegate = nullptr;

        // Runs through the registration below, which names it as the static initializer.
        // s_RegisterDelegate is left out, as it starts null and RequestAtlas fills it on demand.
        void SpriteAtlasManager::StaticInitialize()
        {
            onAtlasRequest = nullptr;
            onAtlasRegistered = nullptr;
        }

        // True says that the handlers were called, not that an atlas was found: a handler may
        // ignore the delegate it is given.
        bool SpriteAtlasManager::RequestAtlas(ManagedString* tag)
        {
            // Comes before the null test because the initializer writes the field being tested.
            EnsureManagedClassInitialized(&SpriteAtlasManager::s_ManagedClass);
            if (onAtlasRequest == nullptr)
                return false;
            // Register is static, hence the null target. It is looked up by its name as text, so a
            // rename there must be made here too; the compiler does not see the link. One delegate
            // can serve all requests because it carries nothing of a single request, such as the
            // tag.
            if (s_RegisterDelegate == nullptr)
                s_RegisterDelegate = static_cast<SpriteAtlasRegisterCallback*>(System::CreateManagedDelegateByName(
                    &SpriteAtlasRegisterCallback::s_ManagedClass, nullptr, &SpriteAtlasManager::s_ManagedClass, "Register"));
            // The handlers run before this returns, so an atlas given to the delegate inside a
            // handler has reached Register by the time the caller sees true.
            onAtlasRequest->Invoke(tag, s_RegisterDelegate);
            return true;
        }

        // Notifies listeners and registers nothing itself; without listeners the call has no
        // effect.
        void SpriteAtlasManager::PostRegisteredAtlas(SpriteAtlas* atlas)
        {
            EnsureManagedClassInitialized(&SpriteAtlasManager::s_ManagedClass);
            if (onAtlasRegistered != nullptr)
                onAtlasRegistered->Invoke(atlas);
        }

        // Where the delegate handed out by RequestAtlas lands. The atlas goes on to the engine
        // unchecked, null included.
        void SpriteAtlasManager::Register(SpriteAtlas* atlas) { s_RegisterAtlas(atlas); }

        // The combined chain comes back as the result and has to be stored. Reading and storing
        // are separate steps without a lock, so this relies on main-thread use.
        void SpriteAtlasManager::add_atlasRequested(AtlasRequestHandler* handler)
        {
            onAtlasRequest = static_cast<AtlasRequestHandler*>(System::CombineManagedDelegates(onAtlasRequest, handler));
        }

        // RequestAtlas goes by a null field, so it returns false again once a removal has left
        // null here.
        void SpriteAtlasManager::remove_atlasRequested(AtlasRequestHandler* handler)
        {
            onAtlasRequest = static_cast<AtlasRequestHandler*>(System::RemoveManagedDelegate(onAtlasRequest, handler));
        }

        // These handlers share their type with the delegate used for registering, but the roles
        // differ: they are told about an atlas, while that delegate submits one.
        void SpriteAtlasManager::add_atlasRegistered(SpriteAtlasRegisterCallback* handler)
        {
            onAtlasRegistered = static_cast<SpriteAtlasRegisterCallback*>(System::CombineManagedDelegates(onAtlasRegistered, handler));
        }

        void SpriteAtlasManager::remove_atlasRegistered(SpriteAtlasRegisterCallback* handler)
        {
            onAtlasRegistered = static_cast<SpriteAtlasRegisterCallback*>(System::RemoveManagedDelegate(onAtlasRegistered, handler));
        }
    }

    namespace iOS
    {
        // The platform notification object belongs to the main thread.
        void LocalNotification::Finalize()
        {
            FinalizeNativeHandle<s_DestroyLocal>(this, &LocalNotification::s_ManagedClass, notificationWrapper, kReleaseOnMainThread);
        }

        void RemoteNotification::Finalize()
        {
            // Both destroy calls have the same C++ type, so the compiler would accept the local
            // one here; keep each class paired with its own.
            FinalizeNativeHandle<s_DestroyRemote>(this, &RemoteNotification::s_ManagedClass, notificationWrapper, kReleaseOnMainThread);
        }

        // Destroys at once on the calling thread, with no hand-over as in the finalizers. The
        // holder is not known here, so its notificationWrapper keeps its value.
        void NotificationHelper::DestroyLocal(void* target) { s_DestroyLocal(target); }
        void NotificationHelper::DestroyRemote(void* target) { s_DestroyRemote(target); }
    }
}

namespace ZelkoEngineInternal
{
    System::Delegate* DelegateReflection::CreateDelegate(System::Reflection::MethodInfo* method, System::Type* delegateType,
                                                         ManagedObject* target)
    {
        // Both are tested before either is dereferenced. When both are null the exception names
        // "method"; a null delegateType is reported as "type", not under its C++ name.
        if (method == nullptr || delegateType == nullptr)
            RaiseManagedException(CreateManagedException(&System::ArgumentNullException::s_ManagedClass,
                                                         method == nullptr ? "method" : "type"));
        // target is passed on without a check, as a delegate over a static method has none.
        return System::CreateManagedDelegate(delegateType->m_Class, target, method->GetMethod());
    }

    // The way back from CreateDelegate: takes the method record out of the delegate and returns
    // its reflection object.
    System::Reflection::MethodInfo* DelegateReflection::GetMethodInfo(System::Delegate* d)
    {
        if (d == nullptr)
            RaiseManagedNullReference();
        return GetManagedMethodInfo(d->GetMethod());
    }

    // Stores the rule as text, so that ToString can return the same field whichever constructor
    // ran.
    void TypeRuleAttribute::CtorFromRule(TypeRules rule)
    {
        std::u16string text;
        // The box carries the enum's class, not that of a plain int32, so the formatter knows
        // which enum the number belongs to.
        AppendManagedValueText(text, BoxManagedValue(&ManagedEnumClassStorage<TypeRules>::s_Class, &rule), u"");
        m_Rule = NewManagedStringFromView(text);
    }
}

// ---- registration ----------------------------------------------------------------------------------

using namespace ZelkoEngine;

// Managed code sees the names and flags given in these tables, which may differ from C++:
// onAtlasRequest is registered as "atlasRequested". Register must stay listed, as RequestAtlas
// finds it by name. Both TypeRuleAttribute constructors are called ".ctor" and differ by parameter
// type alone.
ZELKO_BEGIN_MANAGED_CLASS(TextAsset, CORE_MODULE, "ZelkoEngine", "TextAsset", ZelkoEngine::Object)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_METHOD(get_text, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(ToString, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(TrackedReference, CORE_MODULE, "ZelkoEngine", "TrackedReference", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_Ptr, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodFamily | kManagedMethodSpecialName)
    ZELKO_METHOD(op_Equality, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(op_Inequality, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(Equals, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(GetHashCode, kManagedMethodPublic)
    ZELKO_METHOD(op_Implicit, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(U2D::SpriteAtlas, CORE_MODULE, "ZelkoEngine.U2D", "SpriteAtlas", ZelkoEngine::Object)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(U2D::SpriteAtlasRegisterCallback, CORE_MODULE, "ZelkoEngine.U2D", "SpriteAtlasRegisterCallback",
                          System::MulticastDelegate)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed)
    ZELKO_VIRTUAL_METHOD(Invoke, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(U2D::SpriteAtlasManager, CORE_MODULE, "ZelkoEngine.U2D", "SpriteAtlasManager", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed | kManagedTypeAttrAbstract)
    ZELKO_STATIC_FIELD(U2D::SpriteAtlasManager::onAtlasRequest, "atlasRequested", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(U2D::SpriteAtlasManager::onAtlasRegistered, "atlasRegistered", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(U2D::SpriteAtlasManager::s_RegisterDelegate, "s_RegisterDelegate", kManagedFieldPrivate)
    ZELKO_STATIC_INITIALIZER(&U2D::SpriteAtlasManager::StaticInitialize)
    ZELKO_METHOD(RequestAtlas, kManagedMethodPrivate)
    ZELKO_METHOD(PostRegisteredAtlas, kManagedMethodPrivate)
    ZELKO_METHOD(Register, kManagedMethodPrivate)
    ZELKO_METHOD(add_atlasRequested, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(remove_atlasRequested, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(add_atlasRegistered, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(remove_atlasRegistered, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(U2D::SpriteAtlasManager::AtlasRequestHandler, U2D::SpriteAtlasManager, "AtlasRequestHandler",
                                 System::MulticastDelegate)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed)
    ZELKO_VIRTUAL_METHOD(Invoke, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(iOS::LocalNotification, CORE_MODULE, "ZelkoEngine.iOS", "LocalNotification", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(notificationWrapper, kManagedFieldPrivate)
    ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(iOS::RemoteNotification, CORE_MODULE, "ZelkoEngine.iOS", "RemoteNotification", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(notificationWrapper, kManagedFieldPrivate)
    ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(iOS::NotificationHelper, CORE_MODULE, "ZelkoEngine.iOS", "NotificationHelper", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed | kManagedTypeAttrAbstract)
    ZELKO_METHOD(DestroyLocal, kManagedMethodPrivate)
    ZELKO_METHOD(DestroyRemote, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngineInternal::ObjectStack, CORE_MODULE, "ZelkoEngineInternal", "ObjectStack",
                          System::Collections::Stack)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngineInternal::DelegateReflection, CORE_MODULE, "ZelkoEngineInternal", "DelegateReflection",
                          ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed | kManagedTypeAttrAbstract)
    ZELKO_METHOD(CreateDelegate, kManagedMethodPublic)
    ZELKO_METHOD(GetMethodInfo, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_ENUM(ZelkoEngineInternal::TypeRules, CORE_MODULE, "ZelkoEngineInternal", "TypeRules")
    ZELKO_ENUM_VALUE("None", ZelkoEngineInternal::kTypeRulesNone)
    ZELKO_ENUM_VALUE("Sealed", ZelkoEngineInternal::kTypeRulesSealed)
    ZELKO_ENUM_VALUE("NotDerived", ZelkoEngineInternal::kTypeRulesNotDerived)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngineInternal::TypeRuleAttribute, CORE_MODULE, "ZelkoEngineInternal", "TypeRuleAttribute",
                          System::Attribute)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed)
    ZELKO_FIELD(m_Rule, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::CtorFromRule, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(&Self::CtorFromText, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(ToString, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
