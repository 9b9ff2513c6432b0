/*
 * Implements script events: listeners, saved with an event or added at run time, become call
 * objects that the event runs in order. A saved PersistentListener is resolved by method name and
 * argument mode into a CallBase, and a script callback is wrapped in a TypedCall; both land in the
 * event's CallList, saved calls first. Changes to saved data set m_PersistentCallsDirty, and
 * changes to the call lists set m_Rebuild, so the work of resolving and merging can wait until it
 * is needed. Overridable steps are looked up through the managed class data, not through C++
 * virtual functions, so the registrations at the end must match the names and parameter counts
 * used in the lookups.
 */
#include "ScriptingAPI/CoreModule/Events.h"
#include <algorithm>
#include <vector>
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

#include <cstring>
#include <string>

// Assembly name given to the registrations of the engine's own classes below.
#define CORE_MODULE "ZelkoEngine.CoreModule.dll"
// Used for the two List`1 registrations: the list type belongs to the base library even though its
// element classes are declared here.
#define CORLIB "mscorlib.dll"

namespace ZelkoEngine
{
    namespace Events
    {
        namespace
        {
            using System::Reflection::MethodInfo;

            const char kCoreModuleSuffix[] = ", ZelkoEngine.CoreModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
            // Tidying of stored type names: cut the version details, and name the core module for
            // classes stored with the engine's old single-assembly name.
            const char* const kCutMarkers[] = {", Version=", ", Culture=", ", PublicKeyToken="};
            // A comma separates the type name from the assembly name, so its first position is
            // where the bare type name ends.
            const char kAssemblyMarker[] = ",";
            // Compared with the end of the name only, after the version details are cut. A name
            // ending in ", ZelkoEngine.CoreModule" does not match, so tidying a name twice changes
            // nothing more.
            const char kOldAssemblySuffix[] = ", ZelkoEngine";
            // Short form without version details, the same shape that the cut leaves behind for
            // other assemblies.
            const char kCoreModuleTail[] = ", ZelkoEngine.CoreModule";

            // The length comes from strlen, so the text must be zero-terminated and ends at its
            // first zero byte.
            ManagedString* MessageText(const char* utf8) { return NewManagedString(utf8, std::strlen(utf8)); }

            // Marked noreturn, so code after a null check that calls this may use the pointer
            // without another branch. The name passed is that of the offending parameter.
            [[noreturn]] void RaiseArgumentNull(const char* name)
            {
                RaiseManagedException(CreateManagedException(&System::ArgumentNullException::s_ManagedClass, name));
            }

            // Asks the managed type rather than comparing with known classes, so primitives beyond
            // the ones used by the argument modes are recognised too. FindValidMethod uses it to
            // compare requested and declared parameters.
            bool IsPrimitive(ManagedClass* klass)
            {
                return System::TypeOperations::get_IsPrimitive(GetManagedType(klass));
            }

            // Maps the four modes with a fixed argument class. The object mode is left out because
            // its class depends on the stored type name, and the other modes have no fixed class;
            // they give null. TypeArrayOf turns a null into an empty parameter list, so a new
            // fixed-type mode missing here would be looked up as a method without parameters.
            ManagedClass* ListenerArgumentClass(ListenerArgumentMode mode)
            {
                switch (mode)
                {
                case kIntArgument: return &ManagedCore::g_Int32;
                case kFloatArgument: return &ManagedCore::g_Single;
                case kStringArgument: return &ManagedCore::g_String;
                case kBoolArgument: return &ManagedCore::g_Boolean;
                default: return nullptr;
                }
            }

            // Works for value types whose StoredArgumentCall<T> has a class of its own, here
            // int32_t, float and bool. Reference types share one C++ instantiation and need the
            // class passed explicitly, as the string case in MakeRuntimeCall does.
            template<class T> CallBase* NewStoredCall(ZelkoEngine::Object* target, MethodInfo* method, T value)
            {
                // Allocation and construction are separate steps: NewCall yields the object and
                // Ctor must follow before the call is handed out.
                auto* call = static_cast<StoredArgumentCall<T>*>(NewCall(&StoredArgumentCall<T>::s_ManagedClass));
                call->Ctor(target, method, value);
                return call;
            }
        }

        // Finds the sibling class with the same type argument as self. With the EventCallback`1
        // definition and a self whose argument is String, the result is the EventCallback`1 class
        // over String. A combination that the runtime can't supply raises NotSupportedException
        // naming the definition, so callers never receive null.
        ManagedClass* GenericFamilyClass(ManagedClass* definition, const ManagedObject* self)
        {
            ManagedClass* klass = MakeManagedGenericClass(definition, GetManagedGenericArgumentClass(self));
            if (klass == nullptr)
                RaiseManagedExceptionByName("System", "NotSupportedException", definition->name);
            return klass;
        }

        // The message carries only the expected count: for 1 it ends in "Expected size is 1".
        void RaiseWrongArgumentCount(int32_t expected)
        {
            std::string message = "Passed argument 'args' is invalid size. Expected size is " + std::to_string(expected);
            RaiseManagedException(CreateManagedException(&System::ArgumentException::s_ManagedClass, message.c_str()));
        }

        // Both classes are dereferenced for their names, so neither may be null.
        void RaiseInvalidCast(const ManagedClass* from, const ManagedClass* to)
        {
            std::string message = "Specified cast is not valid: " + GetManagedReflectionFullName(from) + " to " +
                                  GetManagedReflectionFullName(to);
            RaiseManagedException(CreateManagedException(&System::InvalidCastException::s_ManagedClass, message.c_str()));
        }

        // Two callbacks count as the same listener when target object and underlying method agree;
        // the delegate objects themselves may differ. A null callback raises, whereas a null
        // method simply doesn't match.
        bool MatchesCallback(System::Delegate* callback, ManagedObject* target, MethodInfo* method)
        {
            if (callback == nullptr)
                RaiseManagedNullReference();
            // Compares the m_Method inside the MethodInfo, not the MethodInfo pointer, so two
            // reflection objects for one method still match. The null test must come before that
            // access.
            return callback->m_Target == target && method != nullptr && callback->m_Method == method->m_Method;
        }

        // Builds the parameter list for a method lookup: one entry for a class, or an empty array
        // for null, which means "takes no parameters". The result is never null.
        ManagedArray* TypeArrayOf(ManagedClass* klass)
        {
            ManagedArray* types = NewManagedArray(&System::Type::s_ManagedClass, klass != nullptr ? 1 : 0);
            if (types == nullptr)
                RaiseManagedExceptionByName("System", "OutOfMemoryException", "types");
            if (klass != nullptr)
                types->At<System::Type*>(0) = GetManagedType(klass);
            return types;
        }

        // Allocates a call of the given class without running a constructor. The caller must
        // finish it with Ctor or AddCallback, and klass must derive from CallBase because the cast
        // is unchecked.
        CallBase* NewCall(ManagedClass* klass)
        {
            auto* call = static_cast<CallBase*>(AllocateManagedObject(klass));
            if (call == nullptr)
                RaiseManagedExceptionByName("System", "OutOfMemoryException", "call");
            return call;
        }

        // ---- calls -----------------------------------------------------------------------------

        void CallBase::CtorTargetMethod(ManagedObject* target, MethodInfo* method)
        {
            if (target == nullptr)
                RaiseArgumentNull("target");
            if (method == nullptr)
                RaiseArgumentNull("method");
        }

        // Collects what is needed to call a delegate without going through the delegate itself.
        // The caller can then keep these facts instead of reading the delegate on each invocation.
        CallBase::CallbackFacts CallBase::Examine(System::Delegate* callback)
        {
            if (callback == nullptr)
                RaiseManagedNullReference();
            ManagedObject* target = callback->m_Target;
            // A direct call is possible only for a delegate with a single entry and a target,
            // since the target is passed as the first argument. With an invocation list, several
            // functions have to run; without a target, there is no object to pass. Both cases give
            // a null function, and the call then has to go through the delegate.
            void* function = callback->m_InvocationList == nullptr && target != nullptr ? callback->m_Function : nullptr;
            return CallbackFacts{target, function, IsEngineObject(target)};
        }

        // Checks one boxed argument before it is unpacked. Null passes for whatever class is
        // expected; a value of an unrelated class raises ArgumentException with both type names.
        void CallBase::CheckArgumentType(ManagedObject* value, ManagedClass* expected)
        {
            if (value == nullptr || ManagedClassIsSubclassOf(value->klass, expected))
                return;
            // Fills the placeholders of the message by position: {0} is the type that was passed,
            // {1} the type that was expected.
            ManagedArray* arguments = NewManagedArray(&ManagedCore::g_Object, 2);
            arguments->At<ManagedObject*>(0) = GetManagedType(value->klass);
            arguments->At<ManagedObject*>(1) = GetManagedType(expected);
            ManagedString* message = System::StringOperations::Format(MessageText("Passed argument 'args[0]' is of the wrong type. Type:{0} Expected:{1}"), arguments);
            RaiseManagedException(CreateManagedException(&System::ArgumentException::s_ManagedClass, ManagedStringToUtf8(message).c_str()));
        }

        // Runs a call whose concrete class is unknown here. The most derived override is found in
        // the managed class data, so classes that aren't known to this C++ code can take part.
        void CallBase::InvokeWithArguments(CallBase* call, ManagedArray* arguments)
        {
            // The parameter count is part of the lookup: 1 selects the form taking an argument
            // array, while TypedCall also registers an Invoke without parameters.
            const ManagedMethod* method = FindManagedVirtualOverride(call, &CallBase::s_ManagedClass, "Invoke", 1);
            // Managed instance functions take the object as their first parameter, hence the extra
            // void* in the signature. The cast must agree with the registered signature of Invoke.
            reinterpret_cast<void (*)(void*, ManagedArray*)>(method->function)(call, arguments);
        }

        // Same dispatch as InvokeWithArguments, for the two-parameter Matches. CallList relies on
        // it to compare calls of differing classes.
        bool CallBase::CallMatches(CallBase* call, ManagedObject* target, MethodInfo* method)
        {
            const ManagedMethod* matches = FindManagedVirtualOverride(call, &CallBase::s_ManagedClass, "Matches", 2);
            return reinterpret_cast<bool (*)(void*, ManagedObject*, MethodInfo*)>(matches->function)(call, target, method);
        }

        // Binds the call to a method on a target by building a new EventCallback for the pair.
        void TypedCall::Ctor(ManagedObject* target, MethodInfo* method)
        {
            // Must run first, because the next step dereferences method to reach the underlying
            // ManagedMethod.
            CtorTargetMethod(target, method);
            System::MulticastDelegate* callback = System::CreateManagedDelegate(&EventCallback::s_ManagedClass, target, method->GetMethod());
            // Going through AddCallback keeps a single path by which m_Callback gains entries.
            AddCallback(static_cast<EventCallback*>(static_cast<System::Delegate*>(callback)));
        }

        // Combines rather than replaces, so a second callback is added behind the first and both
        // run in one Invoke. The class is passed along so that the combined delegate is an
        // EventCallback.
        void TypedCall::AddCallback(EventCallback* callback)
        {
            System::CombineIntoManagedDelegateField(&m_Callback, callback, &EventCallback::s_ManagedClass);
        }

        // Counterpart of AddCallback. The field can end up null once its last entry is gone,
        // following the usual rules for removing from a delegate.
        void TypedCall::RemoveCallback(EventCallback* callback)
        {
            System::RemoveFromManagedDelegateField(&m_Callback, callback, &EventCallback::s_ManagedClass);
        }

        // Array form reached through managed dispatch. This kind of call takes no arguments, so
        // the array is ignored whatever its length, and null is fine as well.
        void TypedCall::InvokeArray(ManagedArray*) { Invoke(); }

        // Runs the callback by the short route when the remembered facts allow it, and through the
        // delegate otherwise.
        void TypedCall::Invoke()
        {
            // Works on a local copy, so the check and the fallback below use the same delegate
            // even if the field changes meanwhile.
            EventCallback* callback = m_Callback;
            // Has to come before the members m_CheckedFunction and m_CheckedTarget are read, since
            // it is given this call together with the callback they must belong to. A false result
            // skips the listener silently instead of raising.
            if (!CanInvokeRemembered(*this, callback))
                return;
            // Hint measured by bench/ScriptingApiBenchmarks.cpp (EventInvoke).
            if (m_CheckedFunction != nullptr) [[likely]]
                reinterpret_cast<void (*)(void*)>(m_CheckedFunction)(m_CheckedTarget);
            else
                callback->Invoke();
        }

        // Raises if the call holds no callback, because MatchesCallback does not accept null.
        bool TypedCall::Matches(ManagedObject* target, MethodInfo* method) { return MatchesCallback(m_Callback, target, method); }

        // ---- call list -------------------------------------------------------------------------

        void CallList::Ctor()
        {
            m_SavedCalls = static_cast<CallBaseList*>(AllocateManagedObject(&CallBaseList::s_ManagedClass));
            m_ScriptCalls = static_cast<CallBaseList*>(AllocateManagedObject(&CallBaseList::s_ManagedClass));
            m_CallOrder = static_cast<CallBaseList*>(AllocateManagedObject(&CallBaseList::s_ManagedClass));
            if (m_SavedCalls == nullptr || m_ScriptCalls == nullptr || m_CallOrder == nullptr)
                RaiseManagedExceptionByName("System", "OutOfMemoryException", "call list");
            // The merged list starts out of date, so the first use builds it.
            m_Rebuild = true;
        }

        // Each method that changes one of the two source lists sets m_Rebuild; without it the
        // merged list would go on showing the old calls.
        void CallList::AddPersistentCall(CallBase* call)
        {
            ManagedListAdd(m_SavedCalls, call);
            m_Rebuild = true;
        }

        // No check for duplicates: adding the same callback twice makes two calls, and it then
        // runs twice.
        void CallList::AddRuntimeCall(CallBase* call)
        {
            ManagedListAdd(m_ScriptCalls, call);
            m_Rebuild = true;
        }

        // Removes every script call that matches the target and method, not just the first. With
        // calls A, B, C where A and C match, removed holds A and C, and only B stays. Calls from
        // saved listeners are left alone.
        void CallList::RemoveRuntimeCalls(ManagedObject* target, MethodInfo* method)
        {
            // Gathered first in a managed list, so the calls stay visible to the collector.
            auto* removed = static_cast<CallBaseList*>(AllocateManagedObject(&CallBaseList::s_ManagedClass));
            // Matching runs managed code through CallMatches, so it is done in a pass of its own,
            // before the list is altered.
            for (int32_t i = 0; i < m_ScriptCalls->m_Size; ++i)
            {
                CallBase* call = ManagedListGet(m_ScriptCalls, i);
                if (CallBase::CallMatches(call, target, method))
                    ManagedListAdd(removed, call);
            }
            // The second pass compares pointers only, so no managed override runs while the list
            // is being compacted. Its cost is the number of script calls times the number of
            // removed ones.
            ManagedListRemoveAll(m_ScriptCalls, [removed](CallBase* call) {
                for (int32_t i = 0; i < removed->m_Size; ++i)
                    if (removed->m_Items->At<CallBase*>(i) == call)
                        return true;
                return false;
            });
            // Set even when nothing matched; the price is one unneeded rebuild.
            m_Rebuild = true;
        }

        // Empties only the saved half. The merged list still refers to the old calls until the
        // next rebuild, which is why the flag must be set here.
        void CallList::ClearPersistentCalls()
        {
            ManagedListClear(m_SavedCalls);
            m_Rebuild = true;
        }

        // Merges both sources into m_CallOrder and returns that list. Two saved calls and one
        // script call give saved 0, saved 1, script 0. The result is the shared list, not a copy:
        // a later rebuild refills the same object, so callers should not keep it as a snapshot.
        CallBaseList* CallList::RebuildCallOrder()
        {
            // Without clearing first, each rebuild would append all calls again and listeners
            // would run more than once.
            ManagedListClear(m_CallOrder);
            // Bounded by m_Size, not by the length of m_Items, since a list's backing array can
            // have spare slots beyond its size.
            for (int32_t i = 0; i < m_SavedCalls->m_Size; ++i)
                ManagedListAdd(m_CallOrder, m_SavedCalls->m_Items->At<CallBase*>(i));
            for (int32_t i = 0; i < m_ScriptCalls->m_Size; ++i)
                ManagedListAdd(m_CallOrder, m_ScriptCalls->m_Items->At<CallBase*>(i));
            // Reset only after both loops are done, so the flag says "current" just when the list
            // really is complete.
            m_Rebuild = false;
            return m_CallOrder;
        }

        // ---- persistent listeners ----------------------------------------------------------------

        void CallArguments::TidyAssemblyTypeName()
        {
            if (System::StringOperations::IsNullOrEmpty(m_ObjectValueType))
                return;
            std::string name = ManagedStringToUtf8(m_ObjectValueType);
            // npos is the largest size_t and also what find returns for a missing marker, so
            // std::min yields the earliest marker present, in whatever order the markers appear,
            // and npos stays if there is none.
            size_t cut = std::string::npos;
            for (const char* marker : kCutMarkers)
                cut = std::min(cut, name.find(marker));
            if (cut != std::string::npos)
                name.erase(cut);
            // The size test in the condition below is needed because size() - suffix would wrap
            // around for a name shorter than the suffix.
            const size_t suffix = std::strlen(kOldAssemblySuffix);
            if (name.find(kAssemblyMarker) != std::string::npos && name.size() >= suffix &&
                name.compare(name.size() - suffix, suffix, kOldAssemblySuffix) == 0)
                name = name.substr(0, name.find(kAssemblyMarker)) + kCoreModuleTail;
            // Written back even if nothing was cut, so the field then refers to a new string with
            // equal text.
            m_ObjectValueType = NewManagedString(name.data(), name.size());
        }

        // Turns the stored type name into a class and never returns null: an empty name or one
        // that can't be resolved falls back to ZelkoEngine::Object, the most general class an
        // object argument can have.
        ManagedClass* CallArguments::ObjectArgumentClass()
        {
            if (System::StringOperations::IsNullOrEmpty(m_ObjectValueType))
                return &ZelkoEngine::Object::s_ManagedClass;
            std::string name = ManagedStringToUtf8(m_ObjectValueType);
            ManagedClass* found = nullptr;
            // A bare name has no assembly part, so it is tried in the core module first.
            // "ZelkoEngine.Texture" is looked up with kCoreModuleSuffix appended.
            if (name.find(',') == std::string::npos)
                found = FindManagedClassByAssemblyQualifiedName((name + kCoreModuleSuffix).c_str());
            // Reached by names that carry their own assembly and by bare names the core module
            // doesn't contain; both are tried exactly as stored.
            if (found == nullptr)
                found = FindManagedClassByAssemblyQualifiedName(name.c_str());
            return found != nullptr ? found : &ZelkoEngine::Object::s_ManagedClass;
        }

        // A new listener starts in the mode that passes on the event's own arguments.
        // m_StoredArguments is created right away because ResolveListenerMethod raises if it is
        // missing, even in modes that don't use a stored value.
        void PersistentListener::Ctor()
        {
            m_ArgumentMode = kEventArguments;
            m_StoredArguments = static_cast<CallArguments*>(AllocateManagedObject(&CallArguments::s_ManagedClass));
            if (m_StoredArguments == nullptr)
                RaiseManagedExceptionByName("System", "OutOfMemoryException", "arguments");
            // Any state other than 0 lets MakeRuntimeCall build a call, so a new listener starts
            // out active.
            m_State = 2;
        }

        // A listener needs both a target and a method name. The target is tested with the engine's
        // own operator instead of a pointer comparison, so the engine decides what counts as null.
        bool PersistentListener::IsValid()
        {
            return ZelkoEngine::Object::op_Inequality(m_TargetObject, nullptr) && !System::StringOperations::IsNullOrEmpty(m_Method);
        }

        // Builds the call object for one saved listener, choosing its class by argument mode. Null
        // means that there is nothing to call: the state is 0, there is no event, no method fits,
        // or the mode is unknown. Check IsValid first, because the method lookup raises on a null
        // target or name instead of returning null.
        CallBase* PersistentListener::MakeRuntimeCall(ZelkoEventBase* event)
        {
            if (m_State == 0 || event == nullptr)
                return nullptr;
            // Resolved before the switch, so each mode works with a method whose parameters were
            // already looked up for that mode.
            MethodInfo* method = event->ResolveListenerMethod(this);
            if (method == nullptr)
                return nullptr;
            switch (m_ArgumentMode)
            {
            // Only the event knows its own argument types, so it makes the call through its
            // MakeCall override. In the other modes the listener supplies the argument, or there
            // is none.
            case kEventArguments:
                return event->CallMakeCall(m_TargetObject, method);
            case kNoArgument:
            {
                auto* call = static_cast<TypedCall*>(NewCall(&TypedCall::s_ManagedClass));
                call->Ctor(m_TargetObject, method);
                return call;
            }
            // The argument class is known only at run time, from the stored type name, so this
            // case needs construction by reflection.
            case kObjectArgument:
                return MakeObjectArgumentCall(m_TargetObject, method, m_StoredArguments);
            case kIntArgument:
                return NewStoredCall<int32_t>(m_TargetObject, method, m_StoredArguments->m_IntValue);
            case kFloatArgument:
                return NewStoredCall<float>(m_TargetObject, method, m_StoredArguments->m_FloatValue);
            case kStringArgument:
            {
                // Reference types share the StoredArgumentCall<Shared> code, whose own registered
                // class has a placeholder as its type argument. Building the class over String and
                // allocating with it gives the object its true managed type.
                ManagedClass* klass = MakeManagedGenericClass(&StoredArgumentCallDefinition::s_ManagedClass, &ManagedCore::g_String);
                auto* call = static_cast<StoredArgumentCall<Shared>*>(NewCall(klass));
                // The cast changes only the static type: Shared stands for any reference in the
                // common code.
                call->Ctor(m_TargetObject, method, reinterpret_cast<Shared>(m_StoredArguments->m_StringValue));
                return call;
            }
            case kBoolArgument:
                return NewStoredCall<bool>(m_TargetObject, method, m_StoredArguments->m_BoolValue);
            default:
                return nullptr;
            }
        }

        // Makes a StoredArgumentCall`1 over the class named in the listener's data and constructs
        // it by reflection. Returns null when the generic class or its constructor can't be found,
        // which drops the listener without an error.
        CallBase* PersistentListener::MakeObjectArgumentCall(ZelkoEngine::Object* target, MethodInfo* method, CallArguments* arguments)
        {
            ManagedClass* argumentClass = arguments->ObjectArgumentClass();
            ManagedClass* callClass = MakeManagedGenericClass(&StoredArgumentCallDefinition::s_ManagedClass, argumentClass);
            if (callClass == nullptr)
                return nullptr;
            // These three types must follow the constructor's parameters in number and order:
            // target, method, stored argument. The third is the resolved class, since the
            // constructor is declared on the concrete generic class.
            ManagedArray* parameterTypes = NewManagedArray(&System::Type::s_ManagedClass, 3);
            parameterTypes->At<System::Type*>(0) = GetManagedType(&ZelkoEngine::Object::s_ManagedClass);
            parameterTypes->At<System::Type*>(1) = GetManagedType(&MethodInfo::s_ManagedClass);
            parameterTypes->At<System::Type*>(2) = GetManagedType(argumentClass);
            System::Reflection::ConstructorInfo* constructor = System::TypeOperations::GetConstructor(GetManagedType(callClass), parameterTypes);
            if (constructor == nullptr)
                return nullptr;
            ZelkoEngine::Object* value = arguments->m_ObjectValue;
            // The saved object may no longer fit the stored type name. If the name gives a texture
            // class but the object is of an unrelated class, null is passed instead, so the method
            // never receives a wrong type. A value that the engine's conversion treats as false
            // skips the check and is passed unchanged.
            if (ZelkoEngine::Object::op_Implicit(value) && !ManagedClassIsSubclassOf(value->klass, argumentClass))
                value = nullptr;
            // Same order as parameterTypes above; the two arrays have to be changed together.
            ManagedArray* values = NewManagedArray(&ManagedCore::g_Object, 3);
            values->At<ManagedObject*>(0) = target;
            values->At<ManagedObject*>(1) = method;
            values->At<ManagedObject*>(2) = value;
            ManagedObject* call = constructor->Invoke(values);
            // Invoke returns a plain object, so its class is checked before the unchecked
            // static_cast.
            return call != nullptr && ManagedClassHasParent(call->klass, &CallBase::s_ManagedClass) ? static_cast<CallBase*>(call) : nullptr;
        }

        // Starts with an empty list, so a new event has no saved listeners. AddToCallList still
        // accepts a null list.
        void PersistentListenerGroup::Ctor()
        {
            m_ListenerList = static_cast<PersistentListenerList*>(AllocateManagedObject(&PersistentListenerList::s_ManagedClass));
            if (m_ListenerList == nullptr)
                RaiseManagedExceptionByName("System", "OutOfMemoryException", "listeners");
        }

        // Appends one call per usable listener, in saved order. It never clears invokableList, so
        // running it twice without ClearPersistentCalls in between would double the calls.
        void PersistentListenerGroup::AddToCallList(CallList* invokableList, ZelkoEventBase* event)
        {
            if (m_ListenerList == nullptr)
                return;
            for (int32_t i = 0; i < m_ListenerList->m_Size; ++i)
            {
                PersistentListener* listener = ManagedListGet(m_ListenerList, i);
                // Incomplete entries are passed over, so one without a target or method name
                // doesn't stop the listeners after it. The test also protects the lookup in
                // MakeRuntimeCall, which raises on null.
                if (listener == nullptr || !listener->IsValid())
                    continue;
                // Null covers inactive listeners and methods that can't be found; they are left
                // out so the call list holds no null entries from here.
                if (CallBase* call = listener->MakeRuntimeCall(event))
                    invokableList->AddPersistentCall(call);
            }
        }

        // ---- events ----------------------------------------------------------------------------

        void ZelkoEventBase::Ctor()
        {
            m_PersistentCallsDirty = true;
            m_CallList = static_cast<CallList*>(AllocateManagedObject(&CallList::s_ManagedClass));
            m_SavedListeners = static_cast<PersistentListenerGroup*>(AllocateManagedObject(&PersistentListenerGroup::s_ManagedClass));
            if (m_CallList == nullptr || m_SavedListeners == nullptr)
                RaiseManagedExceptionByName("System", "OutOfMemoryException", "event");
            // Allocation doesn't run constructors, so both are called by hand. Until then the call
            // list lacks the inner lists that its other methods use without a check.
            m_CallList->Ctor();
            m_SavedListeners->Ctor();
            // klass is the object's actual class, so an event derived in script stores its own
            // name, not that of the base.
            m_EventTypeName = System::TypeOperations::get_AssemblyQualifiedName(GetManagedType(klass));
        }

        // Puts the full name of the event's actual class after the base text, separated by a
        // space.
        ManagedString* ZelkoEventBase::ToString()
        {
            return System::StringOperations::Concat3(ManagedObject::ToString(), MessageText(" "),
                                                     System::TypeOperations::get_FullName(GetManagedType(klass)));
        }

        // Loading may have replaced the saved listeners, so calls built from the old ones are
        // dropped and will be made anew. The type name is written again as well, since the loaded
        // text may differ from the present class.
        void ZelkoEventBase::OnAfterDeserialize()
        {
            MarkPersistentCallsDirty();
            m_EventTypeName = System::TypeOperations::get_AssemblyQualifiedName(GetManagedType(klass));
        }

        // Clearing and flagging belong together. The rebuild only appends: with two saved
        // listeners, setting the flag alone would leave four calls, and clearing alone would leave
        // none. Script calls are kept.
        void ZelkoEventBase::MarkPersistentCallsDirty()
        {
            m_CallList->ClearPersistentCalls();
            m_PersistentCallsDirty = true;
        }

        // Turns saved listeners into calls at most once per change. It relies on
        // MarkPersistentCallsDirty, or a new event, having left the saved half of the call list
        // empty.
        void ZelkoEventBase::RebuildPersistentCallsIfNeeded()
        {
            if (!m_PersistentCallsDirty)
                return;
            // An event without a listener group has nothing to add, but the flag is still reset
            // below so that the test isn't repeated on each use.
            if (m_SavedListeners != nullptr)
                m_SavedListeners->AddToCallList(m_CallList, this);
            m_PersistentCallsDirty = false;
        }

        // Unpacks a listener into the plain values ResolveMethod takes. The argument class is
        // worked out for each mode, though only kObjectArgument uses it, so m_StoredArguments must
        // exist in all of them.
        MethodInfo* ZelkoEventBase::ResolveListenerMethod(PersistentListener* listener)
        {
            if (listener->m_StoredArguments == nullptr)
                RaiseManagedNullReference();
            return ResolveMethod(listener->m_Method, listener->m_TargetObject, listener->m_ArgumentMode,
                                 GetManagedType(listener->m_StoredArguments->ObjectArgumentClass()));
        }

        // Chooses the parameter list for the lookup from the mode. kIntArgument, for example,
        // searches for a method taking one Int32. An unknown mode gives null, and the listener
        // then produces no call.
        MethodInfo* ZelkoEventBase::ResolveMethod(ManagedString* name, ManagedObject* target, ListenerArgumentMode mode,
                                                  System::Type* argumentType)
        {
            switch (mode)
            {
            // The event's own parameter types apply here, so the search goes to the override in
            // the concrete event class.
            case kEventArguments:
                return CallFindTargetMethod(name, target);
            case kNoArgument:
                return FindValidMethod(target, name, TypeArrayOf(nullptr));
            case kObjectArgument:
                // Without a type, the most general engine object class is assumed, the same
                // fallback that ObjectArgumentClass uses.
                return FindValidMethod(target, name,
                                       TypeArrayOf(argumentType != nullptr ? argumentType->m_Class : &ZelkoEngine::Object::s_ManagedClass));
            case kIntArgument:
            case kFloatArgument:
            case kStringArgument:
            case kBoolArgument:
                // All four modes have an entry in ListenerArgumentClass, so the array always holds
                // one type; a null there would search for a method without parameters.
                return FindValidMethod(target, name, TypeArrayOf(ListenerArgumentClass(mode)));
            default:
                return nullptr;
            }
        }

        // Searches the target's class and then its parents for an instance method with this name
        // and these parameters. The nearest class with an acceptable method wins. Returns null if
        // there is none, but raises if the target or the name is null.
        MethodInfo* ZelkoEventBase::FindValidMethod(ManagedObject* target, ManagedString* name, ManagedArray* argumentTypes)
        {
            if (target == nullptr || name == nullptr)
                RaiseManagedNullReference();
            std::string methodName = ManagedStringToUtf8(name);
            std::vector<ManagedClass*> types;
            // A null array is treated like an empty one, as a method without parameters.
            for (int32_t i = 0; argumentTypes != nullptr && i < argumentTypes->length; ++i)
                types.push_back(argumentTypes->At<System::Type*>(i)->m_Class);
            // This local klass hides the event's own member of the same name: the walk concerns
            // the target's class. It stops before the root object class, so methods declared there
            // can't be chosen as listeners.
            for (ManagedClass* klass = target->klass; klass != nullptr && klass != &ManagedCore::g_Object; klass = klass->parent)
            {
                const ManagedMethod* method = FindManagedInstanceMethod(klass, methodName.c_str(), types.data(), int(types.size()));
                // No match on this level only means that the parents are still to be searched.
                if (method == nullptr)
                    continue;
                bool agree = true;
                // Rejects a method whose parameter is primitive where the request isn't, or the
                // reverse. A value type and a reference are passed differently, so for a requested
                // Int32 a parameter of class Object gives true against false, and the search moves
                // on to the parent class.
                for (size_t i = 0; agree && i < types.size(); ++i)
                    agree = IsPrimitive(types[i]) == IsPrimitive(method->parameterTypes[i]->klass);
                if (agree)
                    return GetManagedMethodInfo(method);
            }
            return nullptr;
        }

        // Calls the FindTargetMethod override of the concrete event class through the managed
        // class data. The base registers it as abstract, so each event class that can be created
        // must supply one with two parameters.
        MethodInfo* ZelkoEventBase::CallFindTargetMethod(ManagedString* name, ManagedObject* target)
        {
            const ManagedMethod* method = FindManagedVirtualOverride(this, &ZelkoEventBase::s_ManagedClass, "FindTargetMethod", 2);
            return reinterpret_cast<MethodInfo* (*)(void*, ManagedString*, ManagedObject*)>(method->function)(this, name, target);
        }

        // Same dispatch for MakeCall. The generic events also register a private one-parameter
        // "MakeCall", so the count of 2 matters for picking the right one.
        CallBase* ZelkoEventBase::CallMakeCall(ManagedObject* target, MethodInfo* method)
        {
            const ManagedMethod* make = FindManagedVirtualOverride(this, &ZelkoEventBase::s_ManagedClass, "MakeCall", 2);
            return reinterpret_cast<CallBase* (*)(void*, ManagedObject*, MethodInfo*)>(make->function)(this, target, method);
        }

        // Wraps the script's delegate in a call of its own, so it can later be removed separately
        // from others.
        void ZelkoEvent::AddRuntimeCallback(EventCallback* callback)
        {
            // TypedCall's constructor is not run: it demands a target and builds a new delegate,
            // while the callback here already exists and may belong to a static method, which has
            // no target.
            auto* call = static_cast<TypedCall*>(NewCall(&TypedCall::s_ManagedClass));
            call->AddCallback(callback);
            AddRuntimeCall(call);
        }

        // Finds the calls by target and method, so a newly created delegate for the same pair
        // removes the earlier one. If that pair was added several times, all of its calls go.
        void ZelkoEvent::RemoveRuntimeCallback(EventCallback* callback)
        {
            if (callback == nullptr)
                RaiseManagedNullReference();
            RemoveRuntimeCalls(callback->m_Target, GetManagedMethodInfo(callback->GetMethod()));
        }

        // Runs all listeners in the order of the prepared list, on the caller's thread and one
        // after the other.
        void ZelkoEvent::Invoke()
        {
            // Must come first: the calls may be out of date after a listener was added or removed
            // or the event was loaded.
            CallBaseList* calls = PrepareCalls();
            // Created at most once per Invoke and only if needed, so an event with nothing but
            // plain calls allocates no array.
            ManagedArray* none = nullptr;
            // Size and items are read anew on each pass, so a change made to this same list by a
            // listener affects the rest of the loop.
            for (int32_t i = 0; i < calls->m_Size; ++i)
            {
                CallBase* call = calls->m_Items->At<CallBase*>(i);
                // Plain calls are invoked natively, without a method lookup. Calls with a stored
                // argument derive from the generic TypedCall`1 instead, so they take the array
                // route below.
                if (ManagedClassHasParent(call->klass, &TypedCall::s_ManagedClass))
                    static_cast<TypedCall*>(call)->Invoke();
                else
                {
                    if (none == nullptr)
                        none = NewManagedArray(&ManagedCore::g_Object, 0);
                    // The array is empty because this event has no arguments to pass.
                    CallBase::InvokeWithArguments(call, none);
                }
            }
        }

        // An event without arguments can only feed a method without parameters, so an overload
        // that takes some is not considered.
        MethodInfo* ZelkoEvent::FindTargetMethod(ManagedString* name, ManagedObject* target)
        {
            return FindValidMethod(target, name, TypeArrayOf(nullptr));
        }

        // Reached from MakeRuntimeCall in the kEventArguments mode. Unlike AddRuntimeCallback it
        // starts from a target and method, so the full constructor runs and raises if either is
        // null.
        CallBase* ZelkoEvent::MakeCall(ManagedObject* target, MethodInfo* method)
        {
            auto* call = static_cast<TypedCall*>(NewCall(&TypedCall::s_ManagedClass));
            call->Ctor(target, method);
            return call;
        }
    }
}

// ---- registration ----------------------------------------------------------------------------------

using namespace ZelkoEngine::Events;
using System::Reflection::MethodInfo;

// Namespace string for the event classes. The registrations that follow tie C++ members to managed
// names, and these strings are what lookups go by: "Invoke", "Matches", "FindTargetMethod" and
// "MakeCall" are searched for by name above. Where the C++ name differs, as with InvokeArray,
// ZELKO_METHOD_NAMED supplies the managed one. Renaming a method or changing its parameter count
// therefore means changing both places.
#define EVENTS_NS "ZelkoEngine.Events"

// Attribute that records the earlier name of a serialized field. The fields below carry it so that
// data saved under an old name can be matched to the present field: m_Method, for instance, was
// "methodName", and m_State lists two former names. When renaming a serialized field, keep the
// existing entries and add the name being replaced. Fields marked kManagedFieldNotSerialized, such
// as the remembered callback facts and m_CallList, hold state that is rebuilt at run time and need
// no such entry.
ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::Serialization::FormerlySerializedAsAttribute, CORE_MODULE, "ZelkoEngine.Serialization",
                          "FormerlySerializedAsAttribute", System::Attribute)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_oldName, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_oldName, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_ENUM(ListenerArgumentMode, CORE_MODULE, EVENTS_NS, "ListenerArgumentMode")
    ZELKO_ENUM_VALUE("EventArguments", kEventArguments)
    ZELKO_ENUM_VALUE("NoArgument", kNoArgument)
    ZELKO_ENUM_VALUE("ObjectArgument", kObjectArgument)
    ZELKO_ENUM_VALUE("IntArgument", kIntArgument)
    ZELKO_ENUM_VALUE("FloatArgument", kFloatArgument)
    ZELKO_ENUM_VALUE("StringArgument", kStringArgument)
    ZELKO_ENUM_VALUE("BoolArgument", kBoolArgument)
ZELKO_END_MANAGED_CLASS()

#define DEFINITION(T, NAME)                                                                                           \
    ZELKO_BEGIN_MANAGED_CLASS(T, CORE_MODULE, EVENTS_NS, NAME, ManagedObject)                                         \
        ZELKO_GENERIC_DEFINITION()                                                                                    \
    ZELKO_END_MANAGED_CLASS()
DEFINITION(EventCallbackDefinition, "EventCallback`1")
DEFINITION(TypedCallDefinition, "TypedCall`1")
DEFINITION(StoredArgumentCallDefinition, "StoredArgumentCall`1")
DEFINITION(ZelkoEventDefinition, "ZelkoEvent`1")
#undef DEFINITION

ZELKO_BEGIN_MANAGED_CLASS(EventCallback, CORE_MODULE, EVENTS_NS, "EventCallback", System::MulticastDelegate)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_VIRTUAL_METHOD(Invoke, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(CallBase, CORE_MODULE, EVENTS_NS, "CallBase", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrAbstract)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodFamily | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(&Self::CtorTargetMethod, ".ctor", kManagedMethodFamily | kManagedMethodSpecialName)
    ZELKO_ABSTRACT_METHOD(Invoke, void(ManagedArray*), kManagedMethodPublic)
    ZELKO_ABSTRACT_METHOD(Matches, bool(ManagedObject*, MethodInfo*), kManagedMethodPublic)
    ZELKO_METHOD(CanInvoke, kManagedMethodFamily)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(TypedCall, CORE_MODULE, EVENTS_NS, "TypedCall", CallBase)
    ZELKO_FIELD(m_Callback, kManagedFieldPrivate)
    ZELKO_FIELD(m_CheckedCallback, kManagedFieldPrivate | kManagedFieldNotSerialized)
    ZELKO_FIELD(m_CheckedTarget, kManagedFieldPrivate | kManagedFieldNotSerialized)
    ZELKO_FIELD(m_CheckedFunction, kManagedFieldPrivate | kManagedFieldNotSerialized)
    ZELKO_FIELD(m_EngineTarget, kManagedFieldPrivate | kManagedFieldNotSerialized)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(AddCallback, kManagedMethodPrivate)
    ZELKO_METHOD(RemoveCallback, kManagedMethodPrivate)
    ZELKO_METHOD_NAMED(&Self::InvokeArray, "Invoke", kManagedMethodPublic | kManagedMethodVirtual)
    ZELKO_METHOD_NAMED(&Self::Invoke, "Invoke", kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Matches, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

// The four families over one argument type; T is the C++ argument, CLASS its managed class.
#define ZELKO_EVENT_FAMILY(T, CLASS, TAG)                                                                             \
    typedef EventCallback1<T> EventCallback_##TAG;                                                                    \
    typedef TypedCall1<T> TypedCall_##TAG;                                                                            \
    typedef StoredArgumentCall<T> StoredArgumentCall_##TAG;                                                           \
    typedef ZelkoEvent1<T> ZelkoEvent_##TAG;                                                                          \
    ZELKO_BEGIN_MANAGED_TEMPLATE_CLASS(EventCallback_##TAG, CORE_MODULE, EVENTS_NS, "EventCallback`1", System::MulticastDelegate) \
        ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)                                        \
        ZELKO_GENERIC_INSTANCE_OF(EventCallbackDefinition, (CLASS))                                                  \
        ZELKO_VIRTUAL_METHOD(Invoke, kManagedMethodPublic)                                                            \
    ZELKO_END_MANAGED_CLASS()                                                                                         \
    ZELKO_BEGIN_MANAGED_TEMPLATE_CLASS(TypedCall_##TAG, CORE_MODULE, EVENTS_NS, "TypedCall`1", CallBase)        \
        ZELKO_GENERIC_INSTANCE_OF(TypedCallDefinition, (CLASS))                                                      \
        ZELKO_FIELD(m_Callback, kManagedFieldPrivate)                                                                 \
        ZELKO_FIELD(m_CheckedCallback, kManagedFieldPrivate | kManagedFieldNotSerialized)                             \
        ZELKO_FIELD(m_CheckedTarget, kManagedFieldPrivate | kManagedFieldNotSerialized)                               \
        ZELKO_FIELD(m_CheckedFunction, kManagedFieldPrivate | kManagedFieldNotSerialized)                             \
        ZELKO_FIELD(m_EngineTarget, kManagedFieldPrivate | kManagedFieldNotSerialized)                                \
        ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)                   \
        ZELKO_METHOD_NAMED(&Self::CtorFromCallback, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)       \
        ZELKO_METHOD(AddCallback, kManagedMethodFamily)                                                               \
        ZELKO_METHOD(RemoveCallback, kManagedMethodFamily)                                                            \
        ZELKO_METHOD_NAMED(&Self::InvokeArray, "Invoke", kManagedMethodPublic | kManagedMethodVirtual)               \
        ZELKO_METHOD_NAMED(&Self::InvokeTyped, "Invoke", kManagedMethodPublic | kManagedMethodVirtual)               \
        ZELKO_VIRTUAL_METHOD(Matches, kManagedMethodPublic)                                                           \
    ZELKO_END_MANAGED_CLASS()                                                                                         \
    ZELKO_BEGIN_MANAGED_TEMPLATE_CLASS(StoredArgumentCall_##TAG, CORE_MODULE, EVENTS_NS, "StoredArgumentCall`1", TypedCall_##TAG) \
        ZELKO_GENERIC_INSTANCE_OF(StoredArgumentCallDefinition, (CLASS))                                             \
        ZELKO_FIELD(m_StoredArgument, kManagedFieldPrivate | kManagedFieldInitOnly)                                   \
        ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)                   \
        ZELKO_METHOD_NAMED(&Self::InvokeArray, "Invoke", kManagedMethodPublic | kManagedMethodVirtual)               \
        ZELKO_METHOD_NAMED(&Self::InvokeTyped, "Invoke", kManagedMethodPublic | kManagedMethodVirtual)               \
    ZELKO_END_MANAGED_CLASS()                                                                                         \
    ZELKO_BEGIN_MANAGED_TEMPLATE_CLASS(ZelkoEvent_##TAG, CORE_MODULE, EVENTS_NS, "ZelkoEvent`1", ZelkoEventBase)    \
        ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)                                \
        ZELKO_GENERIC_INSTANCE_OF(ZelkoEventDefinition, (CLASS))                                                     \
        ZELKO_FIELD(m_ArgumentArray, kManagedFieldPrivate | kManagedFieldNotSerialized)                               \
        ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)                   \
        ZELKO_METHOD(AddRuntimeCallback, kManagedMethodPublic)                                                        \
        ZELKO_METHOD(RemoveRuntimeCallback, kManagedMethodPublic)                                                     \
        ZELKO_VIRTUAL_METHOD(FindTargetMethod, kManagedMethodFamily)                                                  \
        ZELKO_VIRTUAL_METHOD(MakeCall, kManagedMethodFamily)                                                          \
        ZELKO_METHOD_NAMED(&Self::MakeCallFor, "MakeCall", kManagedMethodPrivate)                                 \
        ZELKO_METHOD(Invoke, kManagedMethodPublic)                                                                    \
    ZELKO_END_MANAGED_CLASS()

ZELKO_EVENT_FAMILY(int32_t, &ManagedCore::g_Int32, Int32)
ZELKO_EVENT_FAMILY(float, &ManagedCore::g_Single, Single)
ZELKO_EVENT_FAMILY(bool, &ManagedCore::g_Boolean, Boolean)
ZELKO_EVENT_FAMILY(Shared, &System::SharedGenericArgument::s_ManagedClass, Shared)

ZELKO_BEGIN_MANAGED_CLASS(CallBaseList, CORLIB, "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&CallBase::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(CallList, CORE_MODULE, EVENTS_NS, "CallList", ManagedObject)
    ZELKO_FIELD(m_SavedCalls, kManagedFieldPrivate | kManagedFieldInitOnly)
    ZELKO_FIELD(m_ScriptCalls, kManagedFieldPrivate | kManagedFieldInitOnly)
    ZELKO_FIELD(m_CallOrder, kManagedFieldPrivate | kManagedFieldInitOnly)
    ZELKO_FIELD(m_Rebuild, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(AddPersistentCall, kManagedMethodPublic)
    ZELKO_METHOD(AddRuntimeCall, kManagedMethodPublic)
    ZELKO_METHOD(RemoveRuntimeCalls, kManagedMethodPublic)
    ZELKO_METHOD(ClearPersistentCalls, kManagedMethodPublic)
    ZELKO_METHOD(PrepareCalls, kManagedMethodPublic)
    ZELKO_METHOD(RebuildCallOrder, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(CallArguments, CORE_MODULE, EVENTS_NS, "CallArguments", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSerializable)
    ZELKO_INTERFACE(ZelkoEngine::ISerializationCallbackReceiver)
    ZELKO_FIELD(m_ObjectValue, kManagedFieldPrivate)
    ZELKO_FIELD_ATTRIBUTE(ZelkoEngine::SerializeField)
    ZELKO_FIELD_ATTRIBUTE_DATA(ZelkoEngine::Serialization::FormerlySerializedAsAttribute, "objectArgument")
    ZELKO_FIELD(m_ObjectValueType, kManagedFieldPrivate)
    ZELKO_FIELD_ATTRIBUTE(ZelkoEngine::SerializeField)
    ZELKO_FIELD_ATTRIBUTE_DATA(ZelkoEngine::Serialization::FormerlySerializedAsAttribute, "objectArgumentAssemblyTypeName")
    ZELKO_FIELD(m_IntValue, kManagedFieldPrivate)
    ZELKO_FIELD_ATTRIBUTE(ZelkoEngine::SerializeField)
    ZELKO_FIELD_ATTRIBUTE_DATA(ZelkoEngine::Serialization::FormerlySerializedAsAttribute, "intArgument")
    ZELKO_FIELD(m_FloatValue, kManagedFieldPrivate)
    ZELKO_FIELD_ATTRIBUTE(ZelkoEngine::SerializeField)
    ZELKO_FIELD_ATTRIBUTE_DATA(ZelkoEngine::Serialization::FormerlySerializedAsAttribute, "floatArgument")
    ZELKO_FIELD(m_StringValue, kManagedFieldPrivate)
    ZELKO_FIELD_ATTRIBUTE(ZelkoEngine::SerializeField)
    ZELKO_FIELD_ATTRIBUTE_DATA(ZelkoEngine::Serialization::FormerlySerializedAsAttribute, "stringArgument")
    ZELKO_FIELD(m_BoolValue, kManagedFieldPrivate)
    ZELKO_FIELD_ATTRIBUTE(ZelkoEngine::SerializeField)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_objectArgument, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_objectArgumentAssemblyTypeName, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_intArgument, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_floatArgument, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_stringArgument, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_boolArgument, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(OnBeforeSerialize, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(OnAfterDeserialize, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PersistentListener, CORE_MODULE, EVENTS_NS, "PersistentListener", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_TargetObject, kManagedFieldPrivate)
    ZELKO_FIELD_ATTRIBUTE(ZelkoEngine::SerializeField)
    ZELKO_FIELD_ATTRIBUTE_DATA(ZelkoEngine::Serialization::FormerlySerializedAsAttribute, "instance")
    ZELKO_FIELD(m_Method, kManagedFieldPrivate)
    ZELKO_FIELD_ATTRIBUTE(ZelkoEngine::SerializeField)
    ZELKO_FIELD_ATTRIBUTE_DATA(ZelkoEngine::Serialization::FormerlySerializedAsAttribute, "methodName")
    ZELKO_FIELD(m_ArgumentMode, kManagedFieldPrivate)
    ZELKO_FIELD_ATTRIBUTE(ZelkoEngine::SerializeField)
    ZELKO_FIELD_ATTRIBUTE_DATA(ZelkoEngine::Serialization::FormerlySerializedAsAttribute, "mode")
    ZELKO_FIELD(m_StoredArguments, kManagedFieldPrivate)
    ZELKO_FIELD_ATTRIBUTE(ZelkoEngine::SerializeField)
    ZELKO_FIELD_ATTRIBUTE_DATA(ZelkoEngine::Serialization::FormerlySerializedAsAttribute, "arguments")
    ZELKO_FIELD(m_State, kManagedFieldPrivate)
    ZELKO_FIELD_ATTRIBUTE(ZelkoEngine::SerializeField)
    ZELKO_FIELD_ATTRIBUTE_DATA(ZelkoEngine::Serialization::FormerlySerializedAsAttribute, "m_Enabled")
    ZELKO_FIELD_ATTRIBUTE_DATA(ZelkoEngine::Serialization::FormerlySerializedAsAttribute, "enabled")
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_target, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_methodName, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_mode, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_arguments, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(IsValid, kManagedMethodPublic)
    ZELKO_METHOD(MakeRuntimeCall, kManagedMethodPublic)
    ZELKO_METHOD(MakeObjectArgumentCall, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PersistentListenerList, CORLIB, "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&PersistentListener::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PersistentListenerGroup, CORE_MODULE, EVENTS_NS, "PersistentListenerGroup", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_ListenerList, kManagedFieldPrivate)
    ZELKO_FIELD_ATTRIBUTE(ZelkoEngine::SerializeField)
    ZELKO_FIELD_ATTRIBUTE_DATA(ZelkoEngine::Serialization::FormerlySerializedAsAttribute, "m_Listeners")
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(AddToCallList, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEventBase, CORE_MODULE, EVENTS_NS, "ZelkoEventBase", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract | kManagedTypeAttrSerializable)
    ZELKO_INTERFACE(ZelkoEngine::ISerializationCallbackReceiver)
    ZELKO_FIELD(m_CallList, kManagedFieldPrivate | kManagedFieldNotSerialized)
    ZELKO_FIELD(m_SavedListeners, kManagedFieldPrivate)
    ZELKO_FIELD_ATTRIBUTE(ZelkoEngine::SerializeField)
    ZELKO_FIELD_ATTRIBUTE_DATA(ZelkoEngine::Serialization::FormerlySerializedAsAttribute, "m_PersistentListeners")
    ZELKO_FIELD(m_EventTypeName, kManagedFieldPrivate)
    ZELKO_FIELD_ATTRIBUTE(ZelkoEngine::SerializeField)
    ZELKO_FIELD(m_PersistentCallsDirty, kManagedFieldPrivate | kManagedFieldNotSerialized)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodFamily | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(ToString, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(OnBeforeSerialize, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(OnAfterDeserialize, kManagedMethodPublic)
    ZELKO_ABSTRACT_METHOD(FindTargetMethod, MethodInfo*(ManagedString*, ManagedObject*), kManagedMethodFamily)
    ZELKO_ABSTRACT_METHOD(MakeCall, CallBase*(ManagedObject*, MethodInfo*), kManagedMethodFamily)
    ZELKO_METHOD(MarkPersistentCallsDirty, kManagedMethodFamily)
    ZELKO_METHOD(RebuildPersistentCallsIfNeeded, kManagedMethodPrivate)
    ZELKO_METHOD(AddRuntimeCall, kManagedMethodFamily)
    ZELKO_METHOD(RemoveRuntimeCalls, kManagedMethodFamily)
    ZELKO_METHOD(PrepareCalls, kManagedMethodFamily)
    ZELKO_METHOD(ResolveListenerMethod, kManagedMethodFamily)
    ZELKO_METHOD(ResolveMethod, kManagedMethodFamily)
    ZELKO_METHOD(FindValidMethod, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEvent, CORE_MODULE, EVENTS_NS, "ZelkoEvent", ZelkoEventBase)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(AddRuntimeCallback, kManagedMethodPublic)
    ZELKO_METHOD(RemoveRuntimeCallback, kManagedMethodPublic)
    ZELKO_METHOD(Invoke, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(FindTargetMethod, kManagedMethodFamily)
    ZELKO_VIRTUAL_METHOD(MakeCall, kManagedMethodFamily)
ZELKO_END_MANAGED_CLASS()
