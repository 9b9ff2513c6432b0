// Internal calls of the managed PlayerPrefs class over the platform's preferences. All static,
// main thread only. Keys pass through the platform's key rule ("@" stored as "_"). Without the
// platform's services table nothing is stored and every read gives its default.
#include "Runtime/Interfaces/IPlatformServices.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Utilities/PlayerPrefs.h"

namespace
{
// False, with the store's logged error, when the value could not be kept; the managed side then
// raises its own exception instead of believing the value stored.
bool PlayerPrefs_TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value)
{
    IPlatformServices* platform = GetIPlatformServices();
    return platform != nullptr && platform->PlayerPrefsSetString(ScriptingStringToUtf8(key), ScriptingStringToUtf8(value));
}

ScriptingStringPtr PlayerPrefs_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue)
{
    IPlatformServices* platform = GetIPlatformServices();
    const core::string fallback = ScriptingStringToUtf8(defaultValue);
    const core::string value = platform != nullptr ? platform->PlayerPrefsGetString(ScriptingStringToUtf8(key), fallback) : fallback;
    return CreateScriptingStringWithLength(value.c_str(), value.size());
}

void PlayerPrefs_DeleteKey(ScriptingStringPtr key)
{
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->PlayerPrefsDeleteKey(ScriptingStringToUtf8(key));
}

void PlayerPrefs_DeleteAll()
{
    IPlatformServices* platform = GetIPlatformServices();
    PlayerPrefsDeleteAllCallbacks().Invoke(0);
    if (platform != nullptr)
        platform->PlayerPrefsDeleteAllKeys();
    PlayerPrefsDeleteAllCallbacks().Invoke(1);
    if (platform != nullptr)
        platform->SyncPlayerPrefs();
}

void PlayerPrefs_Save()
{
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->SyncPlayerPrefs();
}
}

void Register_PlayerPrefs_TrySetSetString()
{
    RegisterInternalCall("ZelkoEngine.PlayerPrefs::TrySetSetString", &PlayerPrefs_TrySetSetString);
}

void Register_PlayerPrefs_GetString()
{
    RegisterInternalCall("ZelkoEngine.PlayerPrefs::GetString", &PlayerPrefs_GetString);
}

void Register_PlayerPrefs_DeleteKey()
{
    RegisterInternalCall("ZelkoEngine.PlayerPrefs::DeleteKey", &PlayerPrefs_DeleteKey);
}

void Register_PlayerPrefs_DeleteAll()
{
    RegisterInternalCall("ZelkoEngine.PlayerPrefs::DeleteAll", &PlayerPrefs_DeleteAll);
}

void Register_PlayerPrefs_Save()
{
    RegisterInternalCall("ZelkoEngine.PlayerPrefs::Save", &PlayerPrefs_Save);
}
