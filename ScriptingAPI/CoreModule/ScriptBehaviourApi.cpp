// The script side of behaviours' delayed calls and coroutines: argument checks in front of the
// engine's script component, which keeps every pending call and running coroutine. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"

#define CORE_MODULE "ZelkoEngine.CoreModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        // Shorthand for the signatures below, where behaviours, strings, enumerators and coroutine
        // handles all cross as plain object pointers. The wrappers cast results back to their real
        // type.
        typedef ManagedObject* Ptr;

        // This call names the behaviour among its managed parameters, so the C++ signature and the
        // string list the same arguments.
        ManagedInternalCall<bool(Ptr)> s_IsInvokingAll("ZelkoEngine.MonoBehaviour::Internal_IsInvokingAll(ZelkoEngine.MonoBehaviour)");
        ManagedInternalCall<void(Ptr)> s_CancelInvokeAll("ZelkoEngine.MonoBehaviour::Internal_CancelInvokeAll(ZelkoEngine.MonoBehaviour)");
        ManagedInternalCall<void(Ptr, Ptr, float, float)> s_InvokeDelayed(
            "ZelkoEngine.MonoBehaviour::InvokeDelayed(ZelkoEngine.MonoBehaviour,System.String,System.Single,System.Single)");
        ManagedInternalCall<void(Ptr, Ptr)> s_CancelInvoke("ZelkoEngine.MonoBehaviour::CancelInvoke(ZelkoEngine.MonoBehaviour,System.String)");
        ManagedInternalCall<bool(Ptr, Ptr)> s_IsInvoking("ZelkoEngine.MonoBehaviour::IsInvoking(ZelkoEngine.MonoBehaviour,System.String)");
        ManagedInternalCall<bool(Ptr)> s_IsObjectMonoBehaviour("ZelkoEngine.MonoBehaviour::IsObjectMonoBehaviour(ZelkoEngine.Object)");
        // An instance call: the string lists only the declared parameters, while the C++ type adds
        // the behaviour in front. StartCoroutineManaged therefore shows two parameters here but
        // takes three pointers.
        ManagedInternalCall<Ptr(Ptr, Ptr, Ptr)> s_StartCoroutineByName(
            "ZelkoEngine.MonoBehaviour::StartCoroutineManaged(System.String,System.Object)");
        ManagedInternalCall<Ptr(Ptr, Ptr)> s_StartCoroutine("ZelkoEngine.MonoBehaviour::StartCoroutineManaged2(System.Collections.IEnumerator)");
        ManagedInternalCall<void(Ptr, Ptr)> s_StopCoroutineByHandle("ZelkoEngine.MonoBehaviour::StopCoroutineManaged(ZelkoEngine.Coroutine)");
        ManagedInternalCall<void(Ptr, Ptr)> s_StopCoroutineByEnumerator(
            "ZelkoEngine.MonoBehaviour::StopCoroutineFromEnumeratorManaged(System.Collections.IEnumerator)");
        ManagedInternalCall<void(Ptr, Ptr)> s_StopCoroutineByName("ZelkoEngine.MonoBehaviour::StopCoroutine(System.String)");
        ManagedInternalCall<void(Ptr)> s_StopAllCoroutines("ZelkoEngine.MonoBehaviour::StopAllCoroutines()");
        ManagedInternalCall<bool(Ptr)> s_GetUseGUILayout("ZelkoEngine.MonoBehaviour::get_useGUILayout()");
        // The managed boolean is passed as int32_t, which is why the setter below sends 1 or 0.
        ManagedInternalCall<void(Ptr, int32_t)> s_SetUseGUILayout("ZelkoEngine.MonoBehaviour::set_useGUILayout(System.Boolean)");
        ManagedInternalCall<Ptr(Ptr)> s_GetScriptClassName("ZelkoEngine.MonoBehaviour::GetScriptClassName()");

        const char kNoMethodName[] = "methodName is null or empty";
        const char kNoRoutine[] = "routine is null";
        const char kNotABehaviour[] = "Coroutines can only be started or stopped on a MonoBehaviour";
        const char kRateTooSmall[] = "Invoke repeat rate has to be larger than 0.00001F";

        // Being noreturn, it lets callers go on without a return or an else after a failed check.
        // The exception class is found by namespace and name.
        [[noreturn]] void RaiseNullReference(const char* message)
        {
            RaiseManagedExceptionByName("System", "NullReferenceException", message);
        }

        // The engine decides whether the object counts as a behaviour; a negative answer becomes
        // an ArgumentException. The coroutine starts, and the stops by enumerator or handle, pass
        // through here before their own internal call.
        void RequireBehaviour(MonoBehaviour* self)
        {
            if (!MonoBehaviour::IsObjectMonoBehaviour(self))
                RaiseManagedException(CreateManagedException(&System::ArgumentException::s_ManagedClass, kNotABehaviour));
        }

        // Takes a plain object so that enumerators and Coroutine handles share one check. The null
        // test comes first, so a null routine raises NullReferenceException even when the
        // behaviour itself would also be refused.
        void RequireRoutine(MonoBehaviour* self, ManagedObject* routine)
        {
            if (routine == nullptr)
                RaiseNullReference(kNoRoutine);
            RequireBehaviour(self);
        }
    }

    bool MonoBehaviour::IsInvoking() { return Internal_IsInvokingAll(this); }
    // The two-argument call selects the static overload, which does the internal call.
    // CancelInvoke by name works the same way.
    bool MonoBehaviour::IsInvoking(ManagedString* methodName) { return IsInvoking(this, methodName); }
    void MonoBehaviour::CancelInvoke() { Internal_CancelInvokeAll(this); }
    void MonoBehaviour::CancelInvoke(ManagedString* methodName) { CancelInvoke(this, methodName); }
    // Passes a repeat rate of 0, the same engine call that InvokeRepeated makes when its rate is
    // 0.
    void MonoBehaviour::Invoke(ManagedString* methodName, float time) { InvokeDelayed(this, methodName, time, 0.0f); }

    // A NaN rate fails both comparisons and is passed on.
    void MonoBehaviour::InvokeRepeated(ManagedString* methodName, float time, float repeatRate)
    {
        // Refuses rates up to and including 0.00001, negative ones too, but lets exactly 0
        // through. So 0.5 and 0 are passed on, while 0.000005 and -1 raise before the engine
        // records anything.
        if (repeatRate <= 1e-05f && repeatRate != 0.0f)
            RaiseManagedException(ZelkoException::Create(kRateTooSmall));
        InvokeDelayed(this, methodName, time, repeatRate);
    }

    // Delegates with a null argument, so the name and behaviour checks are made in the longer
    // overload.
    Coroutine* MonoBehaviour::StartCoroutine(ManagedString* methodName) { return StartCoroutine(methodName, nullptr); }

    Coroutine* MonoBehaviour::StartCoroutine(ManagedString* methodName, ManagedObject* value)
    {
        // Null and empty names raise the same exception, and do so before the behaviour is
        // checked. The value isn't checked, since null is what the shorter overload passes.
        if (methodName == nullptr || methodName->length == 0)
            RaiseNullReference(kNoMethodName);
        RequireBehaviour(this);
        return static_cast<Coroutine*>(s_StartCoroutineByName(this, methodName, value));
    }

    Coroutine* MonoBehaviour::StartCoroutine(System::Collections::IEnumerator* routine)
    {
        // Both checks must finish before the internal call, because the raised exception is what
        // keeps a null routine from reaching the engine.
        RequireRoutine(this, routine);
        return static_cast<Coroutine*>(s_StartCoroutine(this, routine));
    }

    // Another name for StartCoroutine with the same checks and result; a change to that overload
    // changes this one as well.
    Coroutine* MonoBehaviour::StartCoroutine_Auto(System::Collections::IEnumerator* routine) { return StartCoroutine(routine); }

    // Stops by the enumerator that was given to StartCoroutine, while the next overload stops by
    // the handle it returned. Each has its own internal call, but a null argument fails alike in
    // both.
    void MonoBehaviour::StopCoroutine(System::Collections::IEnumerator* routine)
    {
        RequireRoutine(this, routine);
        s_StopCoroutineByEnumerator(this, routine);
    }

    void MonoBehaviour::StopCoroutine(Coroutine* routine)
    {
        RequireRoutine(this, routine);
        s_StopCoroutineByHandle(this, routine);
    }

    // The name goes to the engine as given: null and empty strings are not filtered here, and
    // RequireBehaviour isn't called.
    void MonoBehaviour::StopCoroutine(ManagedString* methodName) { s_StopCoroutineByName(this, methodName); }
    void MonoBehaviour::StopAllCoroutines() { s_StopAllCoroutines(this); }
    bool MonoBehaviour::get_useGUILayout() { return s_GetUseGUILayout(this); }
    void MonoBehaviour::set_useGUILayout(bool value) { s_SetUseGUILayout(this, value ? 1 : 0); }
    // Logs through Debug and uses nothing of any particular behaviour.
    void MonoBehaviour::print(ManagedObject* message) { Debug::Log(message); }
    ManagedString* MonoBehaviour::GetScriptClassName() { return static_cast<ManagedString*>(s_GetScriptClassName(this)); }

    // From here on come the static ends of the calls. They take the behaviour as an argument and
    // make the internal call, both for the instance methods above and for managed code that calls
    // them through the private entries in the class table.
    bool MonoBehaviour::Internal_IsInvokingAll(MonoBehaviour* self) { return s_IsInvokingAll(self); }
    void MonoBehaviour::Internal_CancelInvokeAll(MonoBehaviour* self) { s_CancelInvokeAll(self); }

    void MonoBehaviour::InvokeDelayed(MonoBehaviour* self, ManagedString* methodName, float time, float repeatRate)
    {
        // The rate is not checked at this level. The lower limit is enforced in InvokeRepeated, so
        // a native caller that comes straight here bypasses it.
        s_InvokeDelayed(self, methodName, time, repeatRate);
    }

    void MonoBehaviour::CancelInvoke(MonoBehaviour* self, ManagedString* methodName) { s_CancelInvoke(self, methodName); }
    bool MonoBehaviour::IsInvoking(MonoBehaviour* self, ManagedString* methodName) { return s_IsInvoking(self, methodName); }
    // Takes any Object, not just a MonoBehaviour, because the answer is what RequireBehaviour uses
    // to accept or refuse it.
    bool MonoBehaviour::IsObjectMonoBehaviour(Object* object) { return s_IsObjectMonoBehaviour(object); }
}

using namespace ZelkoEngine;

namespace
{
    // Shortens the casts that pick the enumerator overloads of StartCoroutine and StopCoroutine in
    // the table below.
    typedef System::Collections::IEnumerator* Routine;
}

// Overloaded methods need a cast to name one version, and each version needs its own entry.
// CancelInvoke and IsInvoking appear both as public instance methods (Self::*) and as private
// static ones that take the behaviour first; they share a managed name and differ in their
// parameters. Adding an overload in C++ alone does not register it here.
ZELKO_BEGIN_MANAGED_CLASS(MonoBehaviour, CORE_MODULE, "ZelkoEngine", "MonoBehaviour", Behaviour)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<bool (Self::*)()>(&Self::IsInvoking), "IsInvoking", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<bool (Self::*)(ManagedString*)>(&Self::IsInvoking), "IsInvoking", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)()>(&Self::CancelInvoke), "CancelInvoke", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(ManagedString*)>(&Self::CancelInvoke), "CancelInvoke", kManagedMethodPublic)
    ZELKO_METHOD(Invoke, kManagedMethodPublic)
    ZELKO_METHOD(InvokeRepeated, kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<Coroutine* (Self::*)(ManagedString*)>(&Self::StartCoroutine), "StartCoroutine", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<Coroutine* (Self::*)(ManagedString*, ManagedObject*)>(&Self::StartCoroutine), "StartCoroutine",
                       kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<Coroutine* (Self::*)(Routine)>(&Self::StartCoroutine), "StartCoroutine", kManagedMethodPublic)
    ZELKO_METHOD(StartCoroutine_Auto, kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(Routine)>(&Self::StopCoroutine), "StopCoroutine", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(Coroutine*)>(&Self::StopCoroutine), "StopCoroutine", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(ManagedString*)>(&Self::StopCoroutine), "StopCoroutine", kManagedMethodPublic)
    ZELKO_METHOD(StopAllCoroutines, kManagedMethodPublic)
    ZELKO_METHOD(get_useGUILayout, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_useGUILayout, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(print, kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<ManagedString* (Self::*)()>(&Self::GetScriptClassName), "GetScriptClassName", kManagedMethodPrivate)
    ZELKO_METHOD(Internal_IsInvokingAll, kManagedMethodPrivate)
    ZELKO_METHOD(Internal_CancelInvokeAll, kManagedMethodPrivate)
    ZELKO_METHOD(InvokeDelayed, kManagedMethodPrivate)
    ZELKO_METHOD_NAMED(static_cast<void (*)(MonoBehaviour*, ManagedString*)>(&Self::CancelInvoke), "CancelInvoke", kManagedMethodPrivate)
    ZELKO_METHOD_NAMED(static_cast<bool (*)(MonoBehaviour*, ManagedString*)>(&Self::IsInvoking), "IsInvoking", kManagedMethodPrivate)
    ZELKO_METHOD(IsObjectMonoBehaviour, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
