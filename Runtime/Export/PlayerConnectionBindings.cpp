// Internal calls of the managed player connection, which is inert in this player (it keeps no
// connection to a development host), and the native end of the managed unhandled-exception
// handler, which records the exception for the crash report and ends the process.
#include <cstdlib>
#include "Runtime/Interfaces/IPlatformServices.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Threading/Thread.h"

namespace
{
bool PlayerConnectionInternal_IsConnected()
{
    return false;
}
void PlayerConnectionInternal_DisconnectAll() {}
void PlayerConnectionInternal_Initialize() {}
void PlayerConnectionInternal_PollInternal() {}
void PlayerConnectionInternal_RegisterInternal(ScriptingStringPtr) {}
void PlayerConnectionInternal_SendMessage(ScriptingStringPtr, ScriptingArrayPtr, int32_t) {}
void PlayerConnectionInternal_UnregisterInternal(ScriptingStringPtr) {}

// Only the main thread's unhandled exceptions end the player; a worker's are left to its thread.
void UnhandledExceptionHandler_NativeUnhandledExceptionHandler(ScriptingStringPtr first, ScriptingStringPtr second,
                                                               ScriptingStringPtr third)
{
    if (!IsMainThread())
        return;
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->AbortWithManagedException(first, second, third);
    abort();
}
}

#define ZELKO_PLAYER_CONNECTION_CALL(METHOD)                                                                          \
    void Register_PlayerConnectionInternal_##METHOD()                                                                \
    {                                                                                                                \
        RegisterInternalCall("ZelkoEngine.PlayerConnectionInternal::" #METHOD, &PlayerConnectionInternal_##METHOD);  \
    }
ZELKO_PLAYER_CONNECTION_CALL(IsConnected)
ZELKO_PLAYER_CONNECTION_CALL(DisconnectAll)
ZELKO_PLAYER_CONNECTION_CALL(Initialize)
ZELKO_PLAYER_CONNECTION_CALL(PollInternal)
ZELKO_PLAYER_CONNECTION_CALL(RegisterInternal)
ZELKO_PLAYER_CONNECTION_CALL(SendMessage)
ZELKO_PLAYER_CONNECTION_CALL(UnregisterInternal)
#undef ZELKO_PLAYER_CONNECTION_CALL

void Register_UnhandledExceptionHandler_NativeUnhandledExceptionHandler()
{
    RegisterInternalCall("ZelkoEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler",
                         &UnhandledExceptionHandler_NativeUnhandledExceptionHandler);
}
