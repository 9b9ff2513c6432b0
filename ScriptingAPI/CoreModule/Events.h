#pragma once
// The events of the scripting API (namespace ZelkoEngine.Events): an event keeps persistent
// listeners (serialized target, method name, argument mode and stored argument, turned into
// calls by reflection after loading) and runtime listeners; an invocation calls the persistent
// ones in stored order, then the runtime ones in the order added, skipping listeners whose
// target engine object was destroyed. Generic classes of one argument have a C++ instantiation
// per value type and one, over SharedGenericArgument, that every reference type shares. An event
// is used on one thread at a time and takes no lock.
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedReflection.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include <type_traits>

namespace ZelkoEngine
{
    namespace Serialization
    {
        // A field is also read from data that stored it under this former name; registered
        // fields carry one attribute record per former name, its data the name as a C string.
        struct FormerlySerializedAsAttribute : System::Attribute
        {
            ManagedString* m_oldName;
            void Ctor(ManagedString* oldName) { m_oldName = oldName; }
            ManagedString* get_oldName() { return m_oldName; }
            ZELKO_MANAGED_CLASS();
        };
    }

    namespace Events
    {
        // What a persistent listener's method takes and which call is made for it.
        enum ListenerArgumentMode : int32_t
        {
            kEventArguments = 0,
            kNoArgument = 1,
            kObjectArgument = 2,
            kIntArgument = 3,
            kFloatArgument = 4,
            kStringArgument = 5,
            kBoolArgument = 6
        };

        using System::SharedGenericArgument;
        typedef SharedGenericArgument* Shared; // the argument of the shared instantiation

        template<class T0> constexpr bool kIsShared = std::is_same_v<T0, Shared>;

        // The open definitions of the generic families.
        struct EventCallbackDefinition : ManagedObject { ZELKO_MANAGED_CLASS(); };
        struct TypedCallDefinition : ManagedObject { ZELKO_MANAGED_CLASS(); };
        struct StoredArgumentCallDefinition : ManagedObject { ZELKO_MANAGED_CLASS(); };
        struct ZelkoEventDefinition : ManagedObject { ZELKO_MANAGED_CLASS(); };

        struct EventCallback : System::MulticastDelegate
        {
            void Invoke() { System::InvokeManagedDelegate<void>(this); }
            ZELKO_MANAGED_CLASS();
        };

        template<class T0>
        struct EventCallback1 : System::MulticastDelegate
        {
            void Invoke(T0 argument) { System::InvokeManagedDelegate<void>(this, argument); }
            ZELKO_MANAGED_CLASS();
        };

        struct CallBase : ManagedObject
        {
            void Ctor() {}
            // ArgumentNullException for a null target, then for a null method.
            void CtorTargetMethod(ManagedObject* target, System::Reflection::MethodInfo* method);
            // False for a delegate whose target is a destroyed engine object; a null delegate
            // raises NullReferenceException.
            // What a call keeps of the callback it checked last (events are invoked on one thread
            // at a time). A delegate never changes once built, so its target, the function of a
            // single instance delegate (null for a static or combined one, which go through the
            // delegate) and whether the target is an engine object hold until the callback field
            // holds another delegate; the listener loop then reads them from the call alone.
            struct CallbackFacts
            {
                ManagedObject* target;
                void* function;
                bool engineTarget;
            };
            // The facts of a callback; a null callback raises NullReferenceException.
            static CallbackFacts Examine(System::Delegate* callback);
            // Refreshes the call's m_Checked* fields when the callback is not the one checked
            // last. False when the target is a destroyed engine object (the listener is skipped).
            template<class Call>
            static bool CanInvokeRemembered(Call& call, System::Delegate* callback)
            {
                // Hint measured by bench/ScriptingApiBenchmarks.cpp (EventInvoke).
                if (callback != call.m_CheckedCallback) [[unlikely]]
                {
                    const CallbackFacts facts = Examine(callback);
                    call.m_CheckedCallback = callback;
                    call.m_CheckedTarget = facts.target;
                    call.m_CheckedFunction = facts.function;
                    call.m_EngineTarget = facts.engineTarget;
                }
                return !call.m_EngineTarget || static_cast<ZelkoEngine::Object*>(call.m_CheckedTarget)->m_CachedPtr != nullptr;
            }
            static bool IsEngineObject(ManagedObject* target)
            {
                for (const ManagedClass* klass = target != nullptr ? target->klass : nullptr; klass != nullptr; klass = klass->parent)
                    if (klass == &ZelkoEngine::Object::s_ManagedClass)
                        return true;
                return false;
            }
            static bool CanInvoke(System::Delegate* callback)
            {
                if (callback == nullptr) [[unlikely]]
                    RaiseManagedNullReference();
                ManagedObject* target = callback->m_Target;
                if (target == nullptr)
                    return true;
                // Walked here rather than through the runtime: this runs for every listener call.
                for (const ManagedClass* klass = target->klass; klass != nullptr; klass = klass->parent)
                    if (klass == &ZelkoEngine::Object::s_ManagedClass)
                        return static_cast<ZelkoEngine::Object*>(target)->m_CachedPtr != nullptr;
                return true;
            }
            // Returns when the value is null or of the class; otherwise ArgumentException.
            static void CheckArgumentType(ManagedObject* value, ManagedClass* expected);
            // The virtual Invoke(object[]) and Matches(target, method) through the class record.
            static void InvokeWithArguments(CallBase* call, ManagedArray* arguments);
            static bool CallMatches(CallBase* call, ManagedObject* target, System::Reflection::MethodInfo* method);
            ZELKO_MANAGED_CLASS();
        };

        // A call of a method without arguments.
        struct TypedCall : CallBase
        {
            EventCallback* m_Callback;
            // Kept of m_CheckedCallback, the callback checked last (see CallbackFacts).
            System::Delegate* m_CheckedCallback;
            ManagedObject* m_CheckedTarget;
            void* m_CheckedFunction;
            bool m_EngineTarget;

            void Ctor(ManagedObject* target, System::Reflection::MethodInfo* method);
            void AddCallback(EventCallback* callback);
            void RemoveCallback(EventCallback* callback);
            void InvokeArray(ManagedArray* arguments); // ignores the arguments
            void Invoke();
            bool Matches(ManagedObject* target, System::Reflection::MethodInfo* method);
            ZELKO_MANAGED_CLASS();
        };

        // The delegate class over the generic argument of the call (or event) object.
        ManagedClass* GenericFamilyClass(ManagedClass* definition, const ManagedObject* self);
        [[noreturn]] void RaiseWrongArgumentCount(int32_t expected);
        [[noreturn]] void RaiseInvalidCast(const ManagedClass* from, const ManagedClass* to);
        bool MatchesCallback(System::Delegate* callback, ManagedObject* target, System::Reflection::MethodInfo* method);

        template<class T0>
        struct TypedCall1 : CallBase
        {
            EventCallback1<T0>* m_Callback;
            // Kept of m_CheckedCallback, the callback checked last (see CallbackFacts).
            System::Delegate* m_CheckedCallback;
            ManagedObject* m_CheckedTarget;
            void* m_CheckedFunction;
            bool m_EngineTarget;

            static ManagedClass* CallbackClass(const ManagedObject* self)
            {
                if constexpr (kIsShared<T0>)
                    return GenericFamilyClass(&EventCallbackDefinition::s_ManagedClass, self);
                else
                    return &EventCallback1<T0>::s_ManagedClass;
            }
            static ManagedClass* ArgumentClass(const ManagedObject* self)
            {
                if constexpr (kIsShared<T0>)
                    return GetManagedGenericArgumentClass(self);
                else
                    return ManagedClassOf<T0>::Get();
            }

            void Ctor(ManagedObject* target, System::Reflection::MethodInfo* method)
            {
                CtorTargetMethod(target, method);
                auto* callback = System::CreateManagedDelegate(CallbackClass(this), target, method->GetMethod());
                if (callback->klass != CallbackClass(this))
                    RaiseInvalidCast(callback->klass, CallbackClass(this));
                AddCallback(static_cast<EventCallback1<T0>*>(static_cast<System::Delegate*>(callback)));
            }
            void CtorFromCallback(EventCallback1<T0>* callback)
            {
                CallBase::Ctor();
                AddCallback(callback);
            }
            void AddCallback(EventCallback1<T0>* callback)
            {
                System::CombineIntoManagedDelegateField(&m_Callback, callback, CallbackClass(this));
            }
            void RemoveCallback(EventCallback1<T0>* callback)
            {
                System::RemoveFromManagedDelegateField(&m_Callback, callback, CallbackClass(this));
            }
            void InvokeArray(ManagedArray* arguments)
            {
                if (arguments == nullptr)
                    RaiseManagedNullReference();
                if (arguments->length != 1)
                    RaiseWrongArgumentCount(1);
                ManagedObject* argument = arguments->At<ManagedObject*>(0);
                CheckArgumentType(argument, ArgumentClass(this));
                if (!CanInvoke(m_Callback))
                    return;
                m_Callback->Invoke(Convert(argument));
            }
            // The element as the parameter: a reference by a class test, a value by unboxing.
            T0 Convert(ManagedObject* argument)
            {
                ManagedClass* expected = ArgumentClass(this);
                if constexpr (kIsShared<T0> || kIsManagedReference<T0>)
                {
                    if (argument != nullptr && !ManagedClassIsSubclassOf(argument->klass, expected))
                        RaiseInvalidCast(argument->klass, expected);
                    return static_cast<T0>(argument);
                }
                else
                {
                    if (argument == nullptr)
                        RaiseManagedNullReference();
                    if (argument->klass != expected)
                        RaiseInvalidCast(argument->klass, expected);
                    return *static_cast<T0*>(UnboxManagedObject(argument));
                }
            }
            void InvokeTyped(T0 argument)
            {
                EventCallback1<T0>* callback = m_Callback;
                if (!CanInvokeRemembered(*this, callback))
                    return;
                // Hint measured by bench/ScriptingApiBenchmarks.cpp (EventInvoke).
                if (m_CheckedFunction != nullptr) [[likely]]
                    reinterpret_cast<void (*)(void*, T0)>(m_CheckedFunction)(m_CheckedTarget, argument);
                else
                    callback->Invoke(argument);
            }
            bool Matches(ManagedObject* target, System::Reflection::MethodInfo* method)
            {
                return MatchesCallback(m_Callback, target, method);
            }
            ZELKO_MANAGED_CLASS();
        };

        // A call whose method always receives the argument stored at construction.
        template<class T0>
        struct StoredArgumentCall : TypedCall1<T0>
        {
            T0 m_StoredArgument;

            void Ctor(ZelkoEngine::Object* target, System::Reflection::MethodInfo* method, T0 argument)
            {
                TypedCall1<T0>::Ctor(target, method);
                m_StoredArgument = argument;
            }
            void InvokeArray(ManagedArray*) { TypedCall1<T0>::InvokeTyped(m_StoredArgument); }
            void InvokeTyped(T0) { TypedCall1<T0>::InvokeTyped(m_StoredArgument); }
            ZELKO_MANAGED_CLASS();
        };

        struct CallBaseList : ManagedList<CallBase*>
        {
            ZELKO_MANAGED_CLASS();
        };

        // The persistent calls, the runtime calls and their order (persistent first), rebuilt
        // on the next PrepareCalls after a change.
        struct CallList : ManagedObject
        {
            CallBaseList* m_SavedCalls;
            CallBaseList* m_ScriptCalls;
            CallBaseList* m_CallOrder;
            bool m_Rebuild;

            void Ctor();
            void AddPersistentCall(CallBase* call);
            void AddRuntimeCall(CallBase* call);
            void RemoveRuntimeCalls(ManagedObject* target, System::Reflection::MethodInfo* method);
            void ClearPersistentCalls();
            CallBaseList* PrepareCalls() { return m_Rebuild ? RebuildCallOrder() : m_CallOrder; }
            CallBaseList* RebuildCallOrder();
            ZELKO_MANAGED_CLASS();
        };

        struct CallArguments : ManagedObject
        {
            ZelkoEngine::Object* m_ObjectValue;
            ManagedString* m_ObjectValueType;
            int32_t m_IntValue;
            float m_FloatValue;
            ManagedString* m_StringValue;
            bool m_BoolValue;

            void Ctor() {}
            ZelkoEngine::Object* get_objectArgument() { return m_ObjectValue; }
            ManagedString* get_objectArgumentAssemblyTypeName() { return m_ObjectValueType; }
            int32_t get_intArgument() { return m_IntValue; }
            float get_floatArgument() { return m_FloatValue; }
            ManagedString* get_stringArgument() { return m_StringValue; }
            bool get_boolArgument() { return m_BoolValue; }
            void OnBeforeSerialize() { TidyAssemblyTypeName(); }
            void OnAfterDeserialize() { TidyAssemblyTypeName(); }
            void TidyAssemblyTypeName();
            // The class the object argument must have: ZelkoEngine.Object unless the type name
            // resolves.
            ManagedClass* ObjectArgumentClass();
            ZELKO_MANAGED_CLASS();
        };

        struct ZelkoEventBase;

        struct PersistentListener : ManagedObject
        {
            ZelkoEngine::Object* m_TargetObject;
            ManagedString* m_Method;
            ListenerArgumentMode m_ArgumentMode;
            CallArguments* m_StoredArguments;
            int32_t m_State;

            void Ctor();
            ZelkoEngine::Object* get_target() { return m_TargetObject; }
            ManagedString* get_methodName() { return m_Method; }
            ListenerArgumentMode get_mode() { return m_ArgumentMode; }
            CallArguments* get_arguments() { return m_StoredArguments; }
            bool IsValid();
            CallBase* MakeRuntimeCall(ZelkoEventBase* event);
            static CallBase* MakeObjectArgumentCall(ZelkoEngine::Object* target, System::Reflection::MethodInfo* method,
                                                    CallArguments* arguments);
            ZELKO_MANAGED_CLASS();
        };

        struct PersistentListenerList : ManagedList<PersistentListener*>
        {
            ZELKO_MANAGED_CLASS();
        };

        struct PersistentListenerGroup : ManagedObject
        {
            PersistentListenerList* m_ListenerList;

            void Ctor();
            void AddToCallList(CallList* invokableList, ZelkoEventBase* event);
            ZELKO_MANAGED_CLASS();
        };

        struct ZelkoEventBase : ManagedObject
        {
            CallList* m_CallList;
            PersistentListenerGroup* m_SavedListeners;
            ManagedString* m_EventTypeName;
            bool m_PersistentCallsDirty;

            void Ctor();
            ManagedString* ToString();
            void OnBeforeSerialize() {}
            void OnAfterDeserialize();
            void MarkPersistentCallsDirty();
            void RebuildPersistentCallsIfNeeded();
            void AddRuntimeCall(CallBase* call) { m_CallList->AddRuntimeCall(call); }
            void RemoveRuntimeCalls(ManagedObject* target, System::Reflection::MethodInfo* method)
            {
                m_CallList->RemoveRuntimeCalls(target, method);
            }
            CallBaseList* PrepareCalls()
            {
                // Hint measured by bench/ScriptingApiBenchmarks.cpp (EventInvoke).
                if (m_PersistentCallsDirty) [[unlikely]]
                    RebuildPersistentCallsIfNeeded();
                return m_CallList->PrepareCalls();
            }
            System::Reflection::MethodInfo* ResolveListenerMethod(PersistentListener* listener);
            System::Reflection::MethodInfo* ResolveMethod(ManagedString* name, ManagedObject* target, ListenerArgumentMode mode,
                                                          System::Type* argumentType);
            static System::Reflection::MethodInfo* FindValidMethod(ManagedObject* target, ManagedString* name, ManagedArray* argumentTypes);
            // The abstract FindTargetMethod(name, target) and MakeCall(target, method) through the
            // class record.
            System::Reflection::MethodInfo* CallFindTargetMethod(ManagedString* name, ManagedObject* target);
            CallBase* CallMakeCall(ManagedObject* target, System::Reflection::MethodInfo* method);
            ZELKO_MANAGED_CLASS();
        };

        // An event whose listeners take no argument.
        struct ZelkoEvent : ZelkoEventBase
        {
            void Ctor() { ZelkoEventBase::Ctor(); }
            void AddRuntimeCallback(EventCallback* callback);
            void RemoveRuntimeCallback(EventCallback* callback);
            // The argument-less calls directly, others (stored-argument calls) with no arguments.
            void Invoke();
            System::Reflection::MethodInfo* FindTargetMethod(ManagedString* name, ManagedObject* target);
            CallBase* MakeCall(ManagedObject* target, System::Reflection::MethodInfo* method);
            ZELKO_MANAGED_CLASS();
        };

        // Support of ZelkoEvent<T0>, not templated.
        ManagedArray* TypeArrayOf(ManagedClass* klass);
        CallBase* NewCall(ManagedClass* klass);

        template<class T0>
        struct ZelkoEvent1 : ZelkoEventBase
        {
            ManagedArray* m_ArgumentArray;

            static ManagedClass* TypedCallClass(const ManagedObject* self)
            {
                if constexpr (kIsShared<T0>)
                    return GenericFamilyClass(&TypedCallDefinition::s_ManagedClass, self);
                else
                    return &TypedCall1<T0>::s_ManagedClass;
            }
            static ManagedClass* StoredCallClass(const ManagedObject* self)
            {
                if constexpr (kIsShared<T0>)
                    return GenericFamilyClass(&StoredArgumentCallDefinition::s_ManagedClass, self);
                else
                    return &StoredArgumentCall<T0>::s_ManagedClass;
            }

            void Ctor()
            {
                m_ArgumentArray = nullptr;
                ZelkoEventBase::Ctor();
            }
            void AddRuntimeCallback(EventCallback1<T0>* callback) { AddRuntimeCall(MakeCallFor(this, callback)); }
            void RemoveRuntimeCallback(EventCallback1<T0>* callback)
            {
                if (callback == nullptr)
                    RaiseManagedNullReference();
                RemoveRuntimeCalls(callback->m_Target, GetManagedMethodInfo(callback->GetMethod()));
            }
            System::Reflection::MethodInfo* FindTargetMethod(ManagedString* name, ManagedObject* target)
            {
                return FindValidMethod(target, name, TypeArrayOf(TypedCall1<T0>::ArgumentClass(this)));
            }
            // A new typed call of the event's argument from a callback.
            static CallBase* MakeCallFor(const ManagedObject* self, EventCallback1<T0>* callback)
            {
                auto* call = static_cast<TypedCall1<T0>*>(NewCall(TypedCallClass(self)));
                call->CtorFromCallback(callback);
                return call;
            }
            CallBase* MakeCall(ManagedObject* target, System::Reflection::MethodInfo* method)
            {
                auto* call = static_cast<TypedCall1<T0>*>(NewCall(TypedCallClass(this)));
                call->Ctor(target, method);
                return call;
            }
            // The typed calls, the common kind, in the loop itself; the others out of line, so
            // the loop keeps its state in registers across the listener calls and stays small
            // enough to inline at its callers. The list's items and size are read anew for each
            // listener: a listener may invoke the event again, which rebuilds the call order in
            // place after a change.
            void Invoke(T0 argument)
            {
                CallBaseList* calls = PrepareCalls();
                ManagedClass* typed = TypedCallClass(this);
                for (int32_t i = 0; i < calls->m_Size; ++i)
                {
                    CallBase* call = calls->m_Items->template At<CallBase*>(i);
                    // Hint measured by bench/ScriptingApiBenchmarks.cpp (EventInvoke).
                    if (call->klass == typed) [[likely]]
                        static_cast<TypedCall1<T0>*>(call)->InvokeTyped(argument);
                    else
                        InvokeOther(call, argument);
                }
            }
            // Hint measured by bench/ScriptingApiBenchmarks.cpp (EventInvoke).
            [[gnu::noinline]] void InvokeOther(CallBase* call, T0 argument)
            {
                const ManagedClass* klass = call->klass;
                ManagedClass* typed = TypedCallClass(this);
                if (ManagedClassHasParent(klass, typed))
                {
                    // The stored-argument call is the one subclass; it overrides the typed Invoke.
                    if (ManagedClassHasParent(klass, StoredCallClass(this)))
                        static_cast<StoredArgumentCall<T0>*>(call)->InvokeTyped(argument);
                    else
                        static_cast<TypedCall1<T0>*>(call)->InvokeTyped(argument);
                }
                else if (ManagedClassHasParent(klass, &TypedCall::s_ManagedClass))
                    static_cast<TypedCall*>(call)->Invoke();
                else
                {
                    if (m_ArgumentArray == nullptr)
                        m_ArgumentArray = NewManagedArray(&ManagedCore::g_Object, 1);
                    if constexpr (kIsShared<T0> || kIsManagedReference<T0>)
                        m_ArgumentArray->At<ManagedObject*>(0) = argument;
                    else
                        m_ArgumentArray->At<ManagedObject*>(0) = BoxManagedValue(ManagedClassOf<T0>::Get(), &argument);
                    CallBase::InvokeWithArguments(call, m_ArgumentArray);
                }
            }
            ZELKO_MANAGED_CLASS();
        };

        // The instances registered with the runtime, one set per argument type.
#define ZELKO_DECLARE_EVENT_FAMILY(T)                                                                                 \
    template<> ManagedClass EventCallback1<T>::s_ManagedClass;                                                       \
    template<> ManagedClass TypedCall1<T>::s_ManagedClass;                                                           \
    template<> ManagedClass StoredArgumentCall<T>::s_ManagedClass;                                                   \
    template<> ManagedClass ZelkoEvent1<T>::s_ManagedClass;
        ZELKO_DECLARE_EVENT_FAMILY(int32_t)
        ZELKO_DECLARE_EVENT_FAMILY(float)
        ZELKO_DECLARE_EVENT_FAMILY(bool)
        ZELKO_DECLARE_EVENT_FAMILY(Shared)
#undef ZELKO_DECLARE_EVENT_FAMILY
    }
}

ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::Events::ListenerArgumentMode);
