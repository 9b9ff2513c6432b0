// Internal calls of the managed MonoBehaviour and Coroutine: coroutines started and stopped by
// method name, enumerator or handle, delayed calls by method name, the GUI-layout flag and the
// script class name. Every MonoBehaviour call checks its behaviour first and raises an empty
// NullReferenceException for a null or destroyed one; names are converted only after that.
// Main thread (coroutine records are released there by the handle's finalizer).
#include "Runtime/Scripting/ScriptingObjectSelf.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
// Turns the managed self into a native reference for the calls below. Since it raises instead of
// returning a null, its callers use the result without a test of their own.
MonoBehaviour& SelfBehaviour(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<MonoBehaviour>(self);
}

// The services take a null text for a null managed string.
class MethodNameArgument
{
public:
    // The flag is needed because m_Text is a string object and cannot itself be null: without it,
    // a null name and an empty name would look the same to c_str().
    explicit MethodNameArgument(ScriptingStringPtr name) : m_IsNull(name == nullptr), m_Text(ScriptingStringToUtf8(name)) {}
    // The pointer is good only while this object lives. The calls below build the argument as a
    // temporary inside the service call, so it lasts until that call returns; keeping the pointer
    // in a variable for a later statement would leave it dangling.
    const char* c_str() const { return m_IsNull ? nullptr : m_Text.c_str(); }

private:
    bool m_IsNull;
    core::string m_Text;
};

void MonoBehaviour_StopCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    // The separate statement fixes the order: a dead behaviour raises before the name is
    // converted. The other calls that take a method name follow the same pattern.
    MonoBehaviour& behaviour = SelfBehaviour(self);
    behaviour.StopCoroutineByName(MethodNameArgument(methodName).c_str());
}

void MonoBehaviour_StopAllCoroutines(ScriptingObjectPtr self)
{
    SelfBehaviour(self).StopAllCoroutines();
}

bool MonoBehaviour_get_useGUILayout(ScriptingObjectPtr self)
{
    return SelfBehaviour(self).GetUseGUILayout();
}

// Managed bools arrive as 32-bit integers.
void MonoBehaviour_set_useGUILayout(ScriptingObjectPtr self, int32_t value)
{
    SelfBehaviour(self).SetUseGUILayout(value != 0);
}

// Has its own entry point and passes no name at all. It is not the same path as CancelInvoke with
// a null name, which reaches the service as a null pointer.
void MonoBehaviour_Internal_CancelInvokeAll(ScriptingObjectPtr self)
{
    SelfBehaviour(self).CancelInvokeAll();
}

bool MonoBehaviour_Internal_IsInvokingAll(ScriptingObjectPtr self)
{
    return SelfBehaviour(self).IsInvokingAll();
}

void MonoBehaviour_InvokeDelayed(ScriptingObjectPtr self, ScriptingStringPtr methodName, float time, float repeatRate)
{
    MonoBehaviour& behaviour = SelfBehaviour(self);
    behaviour.InvokeDelayed(MethodNameArgument(methodName).c_str(), time, repeatRate);
}

void MonoBehaviour_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    MonoBehaviour& behaviour = SelfBehaviour(self);
    behaviour.CancelInvoke(MethodNameArgument(methodName).c_str());
}

bool MonoBehaviour_IsInvoking(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    MonoBehaviour& behaviour = SelfBehaviour(self);
    return behaviour.IsInvoking(MethodNameArgument(methodName).c_str());
}

// Takes any engine object, not just a behaviour, so it reads the wrapper's native pointer as a
// plain Object and does not go through SelfBehaviour, which would presume the answer.
bool MonoBehaviour_IsObjectMonoBehaviour(ScriptingObjectPtr object)
{
    Object* native = static_cast<Object*>(GetCachedPtrFromScriptingWrapper(object));
    // A null or destroyed object has no type to ask about, so it raises and does not answer false.
    if (native == nullptr)
        RaiseEmptyNullReferenceException();
    return MonoBehaviour::IsObjectMonoBehaviour(native);
}

ScriptingObjectPtr MonoBehaviour_StartCoroutineManaged(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value)
{
    MonoBehaviour& behaviour = SelfBehaviour(self);
    Coroutine* coroutine = behaviour.StartCoroutineByName(MethodNameArgument(methodName).c_str(), value);
    // The managed object made here carries the native record: StopCoroutineManaged reads the
    // record back out of it, and ReleaseCoroutine receives the record when the handle is
    // finalized.
    return Coroutine::WrapInManagedObject(coroutine);
}

ScriptingObjectPtr MonoBehaviour_StartCoroutineManaged2(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    // The service already returns a managed object here, so there is no wrapping step as in the
    // by-name form.
    return SelfBehaviour(self).StartCoroutineFromEnumerator(enumerator);
}

void MonoBehaviour_StopCoroutineManaged(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    MonoBehaviour& behaviour = SelfBehaviour(self);
    // A null routine is ignored, but only after the behaviour was checked, so a dead behaviour
    // still raises. Unboxing gives the address of the object's data, and the record pointer is
    // read from its very start: the managed Coroutine must keep that pointer as its first field.
    if (routine != nullptr)
        behaviour.StopCoroutineObject(*static_cast<Coroutine**>(UnboxScriptingObject(routine)));
}

void MonoBehaviour_StopCoroutineFromEnumeratorManaged(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    SelfBehaviour(self).StopCoroutineByEnumerator(enumerator);
}

ScriptingStringPtr MonoBehaviour_GetScriptClassName(ScriptingObjectPtr self)
{
    // The name is held in a local so that the text pointer and the length below come from the same
    // string, and both stay valid while the managed string is made.
    const core::string name = SelfBehaviour(self).ScriptClassName();
    return CreateScriptingStringWithLength(name.c_str(), name.size());
}

// Receives the record itself, not a managed object, so there is no component check and no
// behaviour is involved.
void Coroutine_ReleaseCoroutine(void* record)
{
    Coroutine::CleanupCoroutineGC(static_cast<Coroutine*>(record));
}
}

// The string is the key the managed method is bound by: namespace, class and method, spelled as in
// the managed declaration. It holds no parameter types, so a change to a function's parameters
// above must be matched by hand on the managed side.
void Register_MonoBehaviour_StopCoroutine()
{
    RegisterInternalCall("ZelkoEngine.MonoBehaviour::StopCoroutine", &MonoBehaviour_StopCoroutine);
}

void Register_MonoBehaviour_StopAllCoroutines()
{
    RegisterInternalCall("ZelkoEngine.MonoBehaviour::StopAllCoroutines", &MonoBehaviour_StopAllCoroutines);
}

void Register_MonoBehaviour_get_useGUILayout()
{
    RegisterInternalCall("ZelkoEngine.MonoBehaviour::get_useGUILayout", &MonoBehaviour_get_useGUILayout);
}

void Register_MonoBehaviour_set_useGUILayout()
{
    RegisterInternalCall("ZelkoEngine.MonoBehaviour::set_useGUILayout", &MonoBehaviour_set_useGUILayout);
}

void Register_MonoBehaviour_Internal_CancelInvokeAll()
{
    RegisterInternalCall("ZelkoEngine.MonoBehaviour::Internal_CancelInvokeAll", &MonoBehaviour_Internal_CancelInvokeAll);
}

void Register_MonoBehaviour_Internal_IsInvokingAll()
{
    RegisterInternalCall("ZelkoEngine.MonoBehaviour::Internal_IsInvokingAll", &MonoBehaviour_Internal_IsInvokingAll);
}

void Register_MonoBehaviour_InvokeDelayed()
{
    RegisterInternalCall("ZelkoEngine.MonoBehaviour::InvokeDelayed", &MonoBehaviour_InvokeDelayed);
}

void Register_MonoBehaviour_CancelInvoke()
{
    RegisterInternalCall("ZelkoEngine.MonoBehaviour::CancelInvoke", &MonoBehaviour_CancelInvoke);
}

void Register_MonoBehaviour_IsInvoking()
{
    RegisterInternalCall("ZelkoEngine.MonoBehaviour::IsInvoking", &MonoBehaviour_IsInvoking);
}

void Register_MonoBehaviour_IsObjectMonoBehaviour()
{
    RegisterInternalCall("ZelkoEngine.MonoBehaviour::IsObjectMonoBehaviour", &MonoBehaviour_IsObjectMonoBehaviour);
}

void Register_MonoBehaviour_StartCoroutineManaged()
{
    RegisterInternalCall("ZelkoEngine.MonoBehaviour::StartCoroutineManaged", &MonoBehaviour_StartCoroutineManaged);
}

// As the key has no parameter types, the enumerator form cannot share the name of the by-name form
// and needs one of its own.
void Register_MonoBehaviour_StartCoroutineManaged2()
{
    RegisterInternalCall("ZelkoEngine.MonoBehaviour::StartCoroutineManaged2", &MonoBehaviour_StartCoroutineManaged2);
}

void Register_MonoBehaviour_StopCoroutineManaged()
{
    RegisterInternalCall("ZelkoEngine.MonoBehaviour::StopCoroutineManaged", &MonoBehaviour_StopCoroutineManaged);
}

void Register_MonoBehaviour_StopCoroutineFromEnumeratorManaged()
{
    RegisterInternalCall("ZelkoEngine.MonoBehaviour::StopCoroutineFromEnumeratorManaged",
                         &MonoBehaviour_StopCoroutineFromEnumeratorManaged);
}

void Register_MonoBehaviour_GetScriptClassName()
{
    RegisterInternalCall("ZelkoEngine.MonoBehaviour::GetScriptClassName", &MonoBehaviour_GetScriptClassName);
}

// Bound under the Coroutine class, while the other calls here belong to MonoBehaviour.
void Register_Coroutine_ReleaseCoroutine()
{
    RegisterInternalCall("ZelkoEngine.Coroutine::ReleaseCoroutine", &Coroutine_ReleaseCoroutine);
}
