/*
 * Passes the scripts' preference calls straight to the engine's store through internal calls and
 * keeps no state here. Writing has two layers: TrySetSetString reports a refusal as false, and
 * SetString turns that into a PrefsWriteException.
 */
#include "ScriptingAPI/CoreModule/PlayerPrefsApi.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"

#define CORE_MODULE "ZelkoEngine.CoreModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        typedef ManagedObject* Ptr;
        // The signature text has to name the managed method exactly, including the doubled Set in
        // TrySetSetString.
        ManagedInternalCall<bool(Ptr, Ptr)> s_TrySetString("ZelkoEngine.PlayerPrefs::TrySetSetString(System.String,System.String)");
        ManagedInternalCall<Ptr(Ptr, Ptr)> s_GetString("ZelkoEngine.PlayerPrefs::GetString(System.String,System.String)");
        ManagedInternalCall<void(Ptr)> s_DeleteKey("ZelkoEngine.PlayerPrefs::DeleteKey(System.String)");
        ManagedInternalCall<void()> s_DeleteAll("ZelkoEngine.PlayerPrefs::DeleteAll()");
        ManagedInternalCall<void()> s_Save("ZelkoEngine.PlayerPrefs::Save()");
    }

    // Returns nothing, so the exception is how a script learns that the value was not stored.
    void PlayerPrefs::SetString(ManagedString* key, ManagedString* value)
    {
        if (!TrySetSetString(key, value))
            RaiseManagedException(CreateManagedException(&PrefsWriteException::s_ManagedClass,
                                                         "Could not store preference value"));
    }

    // The default goes along to the engine, which chooses between it and a stored value; nothing
    // is decided here.
    ManagedString* PlayerPrefs::GetString(ManagedString* key, ManagedString* defaultValue)
    {
        return static_cast<ManagedString*>(s_GetString(key, defaultValue));
    }

    void PlayerPrefs::DeleteKey(ManagedString* key) { s_DeleteKey(key); }
    void PlayerPrefs::DeleteAll() { s_DeleteAll(); }
    void PlayerPrefs::Save() { s_Save(); }
    // Registered as private: scripts are meant to go through SetString, which does not let a
    // refusal pass unnoticed.
    bool PlayerPrefs::TrySetSetString(ManagedString* key, ManagedString* value) { return s_TrySetString(key, value); }
}

using namespace ZelkoEngine;

// A class of its own lets scripts catch a refused write apart from other exceptions.
ZELKO_BEGIN_MANAGED_CLASS(PrefsWriteException, CORE_MODULE, "ZelkoEngine", "PrefsWriteException", System::Exception)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PlayerPrefs, CORE_MODULE, "ZelkoEngine", "PlayerPrefs", ManagedObject)
    ZELKO_METHOD(SetString, kManagedMethodPublic)
    ZELKO_METHOD(GetString, kManagedMethodPublic)
    ZELKO_METHOD(DeleteKey, kManagedMethodPublic)
    ZELKO_METHOD(DeleteAll, kManagedMethodPublic)
    ZELKO_METHOD(Save, kManagedMethodPublic)
    ZELKO_METHOD(TrySetSetString, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
