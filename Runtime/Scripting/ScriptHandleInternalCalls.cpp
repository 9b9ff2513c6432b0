// Internal calls through which the finalizers of managed coroutine and async-operation handles
// release their native records (queued to the main thread by the callers).
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
void Coroutine_ReleaseCoroutine(void* record)
{
    Coroutine::CleanupCoroutineGC(static_cast<Coroutine*>(record));
}

// The managed handle is gone: its handle record and its reference go with it.
void AsyncOperation_InternalDestroy(void* operation)
{
    if (operation == nullptr)
        return;
    AsyncOperation* native = static_cast<AsyncOperation*>(operation);
    native->ReleaseScriptingObject();
    native->Release();
}
}

void Register_AsyncOperation_InternalDestroy()
{
    RegisterInternalCall("ZelkoEngine.AsyncOperation::InternalDestroy", &AsyncOperation_InternalDestroy);
}

void Register_Coroutine_ReleaseCoroutine()
{
    RegisterInternalCall("ZelkoEngine.Coroutine::ReleaseCoroutine", &Coroutine_ReleaseCoroutine);
}
