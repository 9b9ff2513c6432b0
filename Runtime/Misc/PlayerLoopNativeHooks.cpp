/*
 * Keeps the numbered hook functions in one zeroed array; calling an empty slot or a number outside
 * it does nothing.
 */
#include "Runtime/Misc/PlayerLoopNativeHooks.h"

namespace
{
PlayerLoopFunction s_NativeHooks[kPlayerLoopNativeHookCount] = {};
}

PlayerLoopFunction* GetPlayerLoopNativeHooks()
{
    return s_NativeHooks;
}

void InvokePlayerLoopNativeHook(int hook)
{
    if (hook >= 0 && hook < kPlayerLoopNativeHookCount && s_NativeHooks[hook] != nullptr)
        s_NativeHooks[hook]();
}
