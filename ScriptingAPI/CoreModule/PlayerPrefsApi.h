#pragma once
// The scripts' persistent key-value store of strings, kept by the shell's preferences store;
// keys that differ only in "@" and "_" name one entry. Values written are read back at once and
// reach the store file on Save or DeleteAll. Main thread.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

namespace ZelkoEngine
{
    // Raised when the store refuses a value; the key keeps its previous value.
    struct PrefsWriteException : System::Exception
    {
        void Ctor(ManagedString* message) { m_Message = message; }
        ZELKO_MANAGED_CLASS();
    };

    struct PlayerPrefs : ManagedObject
    {
        static void SetString(ManagedString* key, ManagedString* value);
        static ManagedString* GetString(ManagedString* key, ManagedString* defaultValue);
        static void DeleteKey(ManagedString* key);
        static void DeleteAll();
        static void Save();
        static bool TrySetSetString(ManagedString* key, ManagedString* value);
        ZELKO_MANAGED_CLASS();
    };
}
