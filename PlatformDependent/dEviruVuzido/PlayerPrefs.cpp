/*
 * Forwards the engine's preference calls to the shell's standard preferences store and keeps no
 * values itself. Reads, writes and single deletes must all escape the key the same way, or a
 * stored value could not be found again.
 */
#include "PlatformDependent/dEviruVuzido/PlayerPrefs.h"
#include "Platform/Shell/PreferencesStore.h"

core::string EscapePlayerPrefsKey(const core::string& key)
{
    // Works on a copy: "a@b" becomes "a_b", and "a_b" stays as it is.
    core::string escaped(key);
    for (char& c : escaped)
        if (c == '@')
            c = '_';
    return escaped;
}

bool PlayerPrefsSetString(const core::string& key, const core::string& value)
{
    return GetStandardPreferences().SetString(EscapePlayerPrefsKey(key), value);
}

core::string PlayerPrefsGetString(const core::string& key, const core::string& defaultValue)
{
    core::string value;
    if (GetStandardPreferences().GetString(EscapePlayerPrefsKey(key), value))
        return value;
    return defaultValue;
}

int32_t PlayerPrefsGetInt(const core::string& key, int32_t defaultValue)
{
    int64_t value = 0;
    // The cast keeps the low 32 bits: a stored 4294967301 reads as 5.
    if (GetStandardPreferences().GetInteger(EscapePlayerPrefsKey(key), value))
        return static_cast<int32_t>(value);
    return defaultValue;
}

void PlayerPrefsDeleteKey(const core::string& key)
{
    GetStandardPreferences().DeleteKey(EscapePlayerPrefsKey(key));
}

void PlayerPrefsDeleteAllKeys()
{
    GetStandardPreferences().DeleteAllKeys();
}

bool SyncPlayerPrefs()
{
    return GetStandardPreferences().Synchronize();
}
