#pragma once
// Small classes of the core module: text assets, tracked references (pointer identity of an
// engine-side record), the sprite-atlas request hooks, the notification holders' release on
// finalization, and the internal object stack, delegate reflection and type-rule attribute.
// Main thread, except the notification finalizers (finalizer thread, release queued).
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedReflection.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct TextAsset : Object
    {
        ManagedString* get_text();
        ManagedString* ToString() { return get_text(); }
        ZELKO_MANAGED_CLASS();
    };

    // Equal when the native pointers are; a record that is gone (pointer zero) equals null.
    // Never raises.
    struct TrackedReference : ManagedObject
    {
        void* m_Ptr;

        void Ctor() {}
        static bool op_Equality(TrackedReference* x, TrackedReference* y);
        static bool op_Inequality(TrackedReference* x, TrackedReference* y) { return !op_Equality(x, y); }
        bool Equals(ManagedObject* other);
        int32_t GetHashCode() { return int32_t(uint32_t(reinterpret_cast<uintptr_t>(m_Ptr))); }
        static bool op_Implicit(TrackedReference* exists) { return exists != nullptr && exists->m_Ptr != nullptr; }
        ZELKO_MANAGED_CLASS();
    };

    namespace U2D
    {
        struct SpriteAtlas : Object
        {
            ZELKO_MANAGED_CLASS();
        };

        struct SpriteAtlasRegisterCallback : System::MulticastDelegate
        {
            void Invoke(SpriteAtlas* atlas) { System::InvokeManagedDelegate<void>(this, atlas); }
            ZELKO_MANAGED_CLASS();
        };

        struct SpriteAtlasManager : ManagedObject
        {
            struct AtlasRequestHandler : System::MulticastDelegate
            {
                void Invoke(ManagedString* tag, SpriteAtlasRegisterCallback* action)
                {
                    System::InvokeManagedDelegate<void>(this, tag, action);
                }
                ZELKO_MANAGED_CLASS();
            };

            static AtlasRequestHandler* onAtlasRequest;
            static SpriteAtlasRegisterCallback* onAtlasRegistered;
            static SpriteAtlasRegisterCallback* s_RegisterDelegate; // bound to Register, made once

            // False (and no delegate made) when no script handles requests.
            static bool RequestAtlas(ManagedString* tag);
            static void PostRegisteredAtlas(SpriteAtlas* atlas);
            static void Register(SpriteAtlas* atlas);
            static void add_atlasRequested(AtlasRequestHandler* handler);
            static void remove_atlasRequested(AtlasRequestHandler* handler);
            static void add_atlasRegistered(SpriteAtlasRegisterCallback* handler);
            static void remove_atlasRegistered(SpriteAtlasRegisterCallback* handler);
            static void StaticInitialize();
            ZELKO_MANAGED_CLASS();
        };
    }

    namespace iOS
    {
        struct LocalNotification : ManagedObject
        {
            void* notificationWrapper;
            void Finalize();
            ZELKO_MANAGED_CLASS();
        };
        struct RemoteNotification : ManagedObject
        {
            void* notificationWrapper;
            void Finalize();
            ZELKO_MANAGED_CLASS();
        };
        struct NotificationHelper : ManagedObject
        {
            static void DestroyLocal(void* target);
            static void DestroyRemote(void* target);
            ZELKO_MANAGED_CLASS();
        };
    }
}

namespace ZelkoEngineInternal
{
    // The stacks of the immediate-mode GUI.
    struct ObjectStack : System::Collections::Stack
    {
        void Ctor() { Stack::Ctor(); }
        ZELKO_MANAGED_CLASS();
    };

    struct DelegateReflection : ManagedObject
    {
        // A delegate of the type over target and method; ArgumentException unless the method's
        // signature matches the delegate type's.
        static System::Delegate* CreateDelegate(System::Reflection::MethodInfo* method, System::Type* delegateType,
                                                ManagedObject* target);
        static System::Reflection::MethodInfo* GetMethodInfo(System::Delegate* d);
        ZELKO_MANAGED_CLASS();
    };

    enum TypeRules : int32_t
    {
        kTypeRulesNone = 0,
        kTypeRulesSealed = 1,
        kTypeRulesNotDerived = 2
    };

    struct TypeRuleAttribute : System::Attribute
    {
        ManagedString* m_Rule;

        void CtorFromRule(TypeRules rule);
        void CtorFromText(ManagedString* rule) { m_Rule = rule; }
        ManagedString* ToString() { return m_Rule; }
        ZELKO_MANAGED_CLASS();
    };
}

ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngineInternal::TypeRules);
