#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

// The engine's preferences over the platform's standard user defaults (the shell's preferences
// store). Every key is escaped first: each "@" becomes "_", so keys differing only there address
// one entry. Main thread only.

core::string EscapePlayerPrefsKey(const core::string& key);
// Stores the value as a string. False, with a logged error, when the store cannot keep it.
bool PlayerPrefsSetString(const core::string& key, const core::string& value);
// The stored text when the key holds a string; the default when it is absent or holds a number.
core::string PlayerPrefsGetString(const core::string& key, const core::string& defaultValue);
// The stored integer, cut to 32 bits as the platform's integer read does; the default when the
// key is absent or holds a string or a floating-point number.
int32_t PlayerPrefsGetInt(const core::string& key, int32_t defaultValue);
void PlayerPrefsDeleteKey(const core::string& key);
void PlayerPrefsDeleteAllKeys();
// Writes the store to its file. False, with a logged error, when that failed.
bool SyncPlayerPrefs();
