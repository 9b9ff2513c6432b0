/*
 * Runs one managed method for a native caller. It checks the method and target, swaps a method
 * without an invoker for the target's override, makes sure the class's static initialiser has run,
 * and then hands over to the method's invoker. These steps sit inside one try block, so a raise
 * from the checks, the initialiser or the method itself comes out as a stored object and a null
 * result.
 */
#include "Platform/ManagedRuntime/ManagedInvoke.h"
#include "Platform/ManagedRuntime/ManagedClass.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

ManagedObject* InvokeManagedMethod(const ManagedMethod* method, void* target, void** arguments,
                                   ManagedObject** exception, void* rawResult)
{
    ManagedObject* ignored = nullptr;
    // Without a slot from the caller the exception object is dropped, and the caller sees just the
    // null.
    if (exception == nullptr)
        exception = &ignored;
    *exception = nullptr;
    try
    {
        if (method == nullptr)
            RaiseManagedExceptionByName("System", "ArgumentNullException", "method");
        if (!method->IsStatic() && target == nullptr)
            RaiseManagedNullReference();
        // A virtual method that has its own invoker runs as given; overrides are not looked up for
        // it.
        if (method->invoker == nullptr)
        {
            // Abstract methods run their override on the target.
            if (!method->declaringClass->isValueType && target != nullptr)
                method = GetManagedVirtualMethod(static_cast<ManagedObject*>(target), method);
            if (method->invoker == nullptr)
                RaiseManagedExceptionByName("System", "MissingMethodException", method->name);
        }
        // Hint measured by bench/ScriptingInvocationBenchmarks.cpp (ScriptingInvocation).
        if (method->declaringClass->staticInitState.load(std::memory_order_acquire) != 2) [[unlikely]]
            EnsureManagedClassInitialized(method->declaringClass);
        // A 16-byte struct still goes to rawResult; a 24-byte one comes back boxed.
        const ManagedClass* returnClass = method->returnType != nullptr ? method->returnType->klass : nullptr;
        if (rawResult != nullptr && returnClass != nullptr && returnClass->elementSize > kManagedRawResultCapacity)
            rawResult = nullptr; // too wide for the caller's buffer: boxed instead
        return method->invoker(method, target, arguments, rawResult);
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        *exception = thrown.GetException();
        return nullptr;
    }
}
