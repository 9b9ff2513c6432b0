/*
 * Keeps one option flags record in memory, loaded on Start or by the first call that needs it.
 * Queries read that record, and setting a flag changes it in place before the whole record is
 * saved.
 */
#include "Game/Services/OnceFlags.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/ProgressFacadeHelpers.h"
#include "Game/Services/SaveManager.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

using namespace ProgressFacadeHelpers;

void OnceFlags::Start()
{
    if (!m_Loaded)
        Reload();
}

void OnceFlags::Reload()
{
    m_Flags = SaveManager::LoadOptionFlags();
    // Set after the load returns, so a load that raises is tried again by the next call.
    m_Loaded = true;
}

bool OnceFlags::IsSet(int32_t index)
{
    if (!m_Loaded)
        Reload();
    return FlagAt(m_Flags->Flags, index);
}

void OnceFlags::Set(int32_t index)
{
    if (!m_Loaded)
        Reload();
    // A reference into the record's own array, so the assignment below changes the very object
    // that is then saved.
    bool& flag = FlagAt(m_Flags->Flags, index);
    if (flag)
        return;
    flag = true;
    SaveManager::SaveOptionFlags(m_Flags);
}

ZELKO_BEGIN_MANAGED_CLASS(OnceFlags, GAME_ASSEMBLY, "", "OnceFlags", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(m_Flags, kManagedFieldPrivate)
    ZELKO_FIELD(m_Loaded, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Reload, kManagedMethodPublic)
    ZELKO_METHOD(IsSet, kManagedMethodPublic)
    ZELKO_METHOD(Set, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
