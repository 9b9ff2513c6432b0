/*
 * Binds the managed name ZelkoEngine.Coroutine::ReleaseCoroutine to a native function that passes
 * the untyped record to CleanupCoroutineGC as a Coroutine.
 */
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
void Coroutine_ReleaseCoroutine(void* record)
{
    Coroutine::CleanupCoroutineGC(static_cast<Coroutine*>(record));
}
}

void RegisterAllInternalCalls()
{
    RegisterInternalCall("ZelkoEngine.Coroutine::ReleaseCoroutine", &Coroutine_ReleaseCoroutine);
}
