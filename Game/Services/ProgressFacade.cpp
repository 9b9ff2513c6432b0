/*
 * Stands between the game's scripts and the save manager, keeping loaded records in fields.
 * Getters load when the field is null, the reload methods load regardless and replace the field,
 * and setters cache the given object before saving it. Most getters hand out the cached object
 * itself, so an edit is visible to later callers at once but is not stored until a setter or an
 * unlock method saves it. Worlds are cached one by one under ids that start at 1, and profiles are
 * handed out as a fresh list.
 */
#include "Game/Services/ProgressFacade.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacadeHelpers.h"
#include "Game/Services/SaveManager.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

using namespace ProgressFacadeHelpers;

// Replaces the cached object, so a record that a caller took earlier is no longer the one later
// getters return. The volume is not touched here.
SettingsRecord* ProgressFacade::ReloadSettings()
{
    m_Settings = SaveManager::LoadSettings();
    return m_Settings;
}

SettingsRecord* ProgressFacade::GetSettings()
{
    if (m_Settings == nullptr)
        ReloadSettings();
    // Runs on every call, not just after a load, so reading the settings also brings the
    // listener's volume in line with the sound switch.
    ApplyVolume();
    return m_Settings;
}

// Caches and saves without applying the volume; a changed sound switch is heard after the next
// GetSettings or ApplyVolume.
void ProgressFacade::SetSettings(SettingsRecord* record)
{
    m_Settings = record;
    SaveManager::SaveSettings(record);
}

NamedFlagsRecord* ProgressFacade::ReloadNamedFlags()
{
    m_NamedFlags = SaveManager::LoadNamedFlags();
    return m_NamedFlags;
}

NamedFlagsRecord* ProgressFacade::GetNamedFlags()
{
    // Null stands for not loaded yet, so once a record is cached this no longer goes to the save
    // manager.
    return m_NamedFlags != nullptr ? m_NamedFlags : ReloadNamedFlags();
}

void ProgressFacade::SetNamedFlags(NamedFlagsRecord* record)
{
    m_NamedFlags = record;
    SaveManager::SaveNamedFlags(record);
}

ProgressFlagsRecord* ProgressFacade::ReloadProgressFlags()
{
    m_ProgressFlags = SaveManager::LoadProgressFlags();
    return m_ProgressFlags;
}

ProgressFlagsRecord* ProgressFacade::GetProgressFlags()
{
    return m_ProgressFlags != nullptr ? m_ProgressFlags : ReloadProgressFlags();
}

void ProgressFacade::SetProgressFlags(ProgressFlagsRecord* record)
{
    m_ProgressFlags = record;
    SaveManager::SaveProgressFlags(record);
}

UnlockFlagsRecord* ProgressFacade::ReloadUnlockFlags()
{
    m_UnlockFlags = SaveManager::LoadUnlockFlags();
    return m_UnlockFlags;
}

UnlockFlagsRecord* ProgressFacade::GetUnlockFlags()
{
    return m_UnlockFlags != nullptr ? m_UnlockFlags : ReloadUnlockFlags();
}

void ProgressFacade::SetUnlockFlags(UnlockFlagsRecord* record)
{
    m_UnlockFlags = record;
    SaveManager::SaveUnlockFlags(record);
}

CountersRecord* ProgressFacade::ReloadCounters()
{
    m_Counters = SaveManager::LoadCounters();
    return m_Counters;
}

CountersRecord* ProgressFacade::GetCounters()
{
    return m_Counters != nullptr ? m_Counters : ReloadCounters();
}

void ProgressFacade::SetCounters(CountersRecord* record)
{
    m_Counters = record;
    SaveManager::SaveCounters(record);
}

WorldRecord* ProgressFacade::ReloadWorld(int32_t world)
{
    // Created before the range check because the check reads the array's length.
    if (m_Worlds == nullptr)
        m_Worlds = static_cast<ManagedArrayOf<WorldRecord*>*>(NewManagedArray(&WorldRecord::s_ManagedClass, SaveManager::WorldCount));
    // World numbers start at 1, so 0 is refused and world 1 goes to slot 0. The check comes before
    // the load, so a bad number neither reaches the save manager nor touches the cache.
    if (world < 1 || world > m_Worlds->length)
        RaiseIndex();
    WorldRecord* record = SaveManager::LoadWorld(world);
    m_Worlds->At<WorldRecord*>(world - 1) = record;
    return record;
}

WorldRecord* ProgressFacade::GetWorld(int32_t world)
{
    // The order of the tests matters: each one makes the next legal to evaluate. A number out of
    // range is passed on to ReloadWorld, which raises the index error for both methods.
    if (m_Worlds == nullptr || world < 1 || world > m_Worlds->length || m_Worlds->At<WorldRecord*>(world - 1) == nullptr)
        return ReloadWorld(world);
    return m_Worlds->At<WorldRecord*>(world - 1);
}

void ProgressFacade::SetWorld(WorldRecord* record)
{
    if (record == nullptr)
        RaiseManagedNullReference();
    // The first access to any world may be a write, so the array has to be created here too.
    if (m_Worlds == nullptr)
        m_Worlds = static_cast<ManagedArrayOf<WorldRecord*>*>(NewManagedArray(&WorldRecord::s_ManagedClass, SaveManager::WorldCount));
    // The record's own id picks its slot. A bad id is refused before the cache or the saved data
    // changes.
    if (record->Id < 1 || record->Id > m_Worlds->length)
        RaiseIndex();
    m_Worlds->At<WorldRecord*>(record->Id - 1) = record;
    SaveManager::SaveWorld(record);
}

EntryListRecord* ProgressFacade::GetEntries()
{
    // Entries have no reload or setter in this class, so the first record loaded stays in use for
    // as long as the component lives.
    if (m_Entries == nullptr)
        m_Entries = SaveManager::LoadEntries();
    return m_Entries;
}

ProfileListRecord* ProgressFacade::ReloadProfiles()
{
    m_Profiles = SaveManager::LoadProfiles();
    return m_Profiles;
}

ProfileRecordList* ProgressFacade::GetProfiles()
{
    if (m_Profiles == nullptr)
        ReloadProfiles();
    // A new list on each call, so adding or removing items leaves the cached array alone. The
    // profile objects in it are shared, though, and an edit to one shows in the cache. SetProfiles
    // is what stores either kind of change.
    ProfileRecordList* list = ProfileRecordList::New();
    // With nothing stored the array is null, and the caller gets an empty list instead of null.
    if (ManagedArray* profiles = m_Profiles->Profiles)
        for (int32_t i = 0; i < profiles->length; ++i)
            ManagedListAdd<ProfileRecord*>(list, profiles->At<ProfileRecord*>(i));
    return list;
}

void ProgressFacade::SetProfiles(ProfileRecordList* profiles)
{
    if (profiles == nullptr)
        RaiseManagedNullReference();
    ProfileListRecord* record = NewRecord<ProfileListRecord>();
    // Sized by the list's item count, so the array has no spare slots. An empty list becomes an
    // array of length 0, not the null of a store that was never written.
    record->Profiles = static_cast<ManagedArrayOf<ProfileRecord*>*>(NewManagedArray(&ProfileRecord::s_ManagedClass, profiles->m_Size));
    for (int32_t i = 0; i < profiles->m_Size; ++i)
        record->Profiles->At<ProfileRecord*>(i) = ManagedListGet<ProfileRecord*>(profiles, i);
    m_Profiles = record;
    SaveManager::SaveProfiles(record);
}

TextSlotsRecord* ProgressFacade::ReloadTextSlots()
{
    m_TextSlots = SaveManager::LoadTextSlots();
    return m_TextSlots;
}

TextSlotsRecord* ProgressFacade::GetTextSlots()
{
    return m_TextSlots != nullptr ? m_TextSlots : ReloadTextSlots();
}

void ProgressFacade::SetTextSlots(TextSlotsRecord* record)
{
    m_TextSlots = record;
    SaveManager::SaveTextSlots(record);
}

void ProgressFacade::ApplyVolume()
{
    if (m_Settings == nullptr)
        RaiseManagedNullReference();
    // The listener's volume is global to the game's audio, so this switches all sound fully on or
    // off, with no level in between.
    ZelkoEngine::AudioListener::set_volume(m_Settings->SoundOn ? 1.0f : 0.0f);
}

bool ProgressFacade::IsUnlocked(int32_t index)
{
    return FlagAt(GetUnlockFlags()->Flags, index);
}

void ProgressFacade::Unlock(int32_t index)
{
    // A reference into the cached record's array. GetUnlockFlags has filled m_UnlockFlags by this
    // point, so the save below writes the same record that the flag belongs to.
    bool& flag = FlagAt(GetUnlockFlags()->Flags, index);
    // An unlock that was already made costs no save.
    if (flag)
        return;
    flag = true;
    SaveManager::SaveUnlockFlags(m_UnlockFlags);
}

// Sets a batch of flags with at most one save. With flag 3 set and flag 5 clear, the indices 3 and
// 5 leave changed false after the first and true after the second, and the record is written once.
// A repeated index does no harm.
void ProgressFacade::UnlockMany(ManagedArrayOf<int32_t>* indices)
{
    if (indices == nullptr)
        RaiseManagedNullReference();
    UnlockFlagsRecord* record = GetUnlockFlags();
    bool changed = false;
    for (int32_t i = 0; i < indices->length; ++i)
    {
        bool& flag = FlagAt(record->Flags, indices->At<int32_t>(i));
        // Has to read the flag before the next line sets it, or no change would ever be noticed.
        changed = changed || !flag;
        flag = true;
    }
    if (changed)
        SaveManager::SaveUnlockFlags(record);
}

int32_t ProgressFacade::CountUnlocked()
{
    ManagedArray* flags = GetUnlockFlags()->Flags;
    int32_t count = 0;
    // A record without an array counts as nothing unlocked.
    for (int32_t i = 0; flags != nullptr && i < flags->length; ++i)
        count += flags->At<bool>(i) ? 1 : 0;
    return count;
}

// Despite the count inside, the answer is a yes or no: whether the collected items over all worlds
// add up to the full number. Worlds not cached yet are loaded on the way.
bool ProgressFacade::CountCompleted()
{
    int32_t sum = 0;
    for (int32_t world = 1; world <= SaveManager::WorldCount; ++world)
    {
        WorldRecord* record = GetWorld(world);
        bool missing = false;
        for (int32_t s = 0; record->Stages != nullptr && s < record->Stages->length; ++s)
        {
            LevelItemsRecord* stage = record->Stages->At<LevelItemsRecord*>(s);
            // A stage without an item array adds nothing to the sum and does not mark the world as
            // missing an item.
            for (int32_t i = 0; stage->Collected != nullptr && i < stage->Collected->length; ++i)
            {
                const bool collected = stage->Collected->At<bool>(i);
                sum += collected ? 1 : 0;
                missing = missing || !collected;
            }
        }
        // One uncollected item already settles the answer, so the remaining worlds need not be
        // loaded. The test stands after the stage loop, so the current world is still counted to
        // its end.
        if (missing)
            break;
    }
    // Comparing with the full product also catches absent or short arrays, which pass the missing
    // test but leave the sum too low.
    return sum == SaveManager::WorldCount * SaveManager::StagesPerWorld * SaveManager::ItemsPerStage;
}

ZELKO_BEGIN_MANAGED_CLASS(ProgressFacade, GAME_ASSEMBLY, "", "ProgressFacade", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(m_Settings, kManagedFieldPrivate)
    ZELKO_FIELD(m_NamedFlags, kManagedFieldPrivate)
    ZELKO_FIELD(m_ProgressFlags, kManagedFieldPrivate)
    ZELKO_FIELD(m_UnlockFlags, kManagedFieldPrivate)
    ZELKO_FIELD(m_Counters, kManagedFieldPrivate)
    ZELKO_FIELD(m_Worlds, kManagedFieldPrivate)
    ZELKO_FIELD(m_Entries, kManagedFieldPrivate)
    ZELKO_FIELD(m_Profiles, kManagedFieldPrivate)
    ZELKO_FIELD(m_TextSlots, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(ReloadSettings, kManagedMethodPublic)
    ZELKO_METHOD(GetSettings, kManagedMethodPublic)
    ZELKO_METHOD(SetSettings, kManagedMethodPublic)
    ZELKO_METHOD(ReloadNamedFlags, kManagedMethodPublic)
    ZELKO_METHOD(GetNamedFlags, kManagedMethodPublic)
    ZELKO_METHOD(SetNamedFlags, kManagedMethodPublic)
    ZELKO_METHOD(ReloadProgressFlags, kManagedMethodPublic)
    ZELKO_METHOD(GetProgressFlags, kManagedMethodPublic)
    ZELKO_METHOD(SetProgressFlags, kManagedMethodPublic)
    ZELKO_METHOD(ReloadUnlockFlags, kManagedMethodPublic)
    ZELKO_METHOD(GetUnlockFlags, kManagedMethodPublic)
    ZELKO_METHOD(SetUnlockFlags, kManagedMethodPublic)
    ZELKO_METHOD(ReloadCounters, kManagedMethodPublic)
    ZELKO_METHOD(GetCounters, kManagedMethodPublic)
    ZELKO_METHOD(SetCounters, kManagedMethodPublic)
    ZELKO_METHOD(ReloadWorld, kManagedMethodPublic)
    ZELKO_METHOD(GetWorld, kManagedMethodPublic)
    ZELKO_METHOD(SetWorld, kManagedMethodPublic)
    ZELKO_METHOD(GetEntries, kManagedMethodPublic)
    ZELKO_METHOD(ReloadProfiles, kManagedMethodPublic)
    ZELKO_METHOD(GetProfiles, kManagedMethodPublic)
    ZELKO_METHOD(SetProfiles, kManagedMethodPublic)
    ZELKO_METHOD(ReloadTextSlots, kManagedMethodPublic)
    ZELKO_METHOD(GetTextSlots, kManagedMethodPublic)
    ZELKO_METHOD(SetTextSlots, kManagedMethodPublic)
    ZELKO_METHOD(ApplyVolume, kManagedMethodPublic)
    ZELKO_METHOD(IsUnlocked, kManagedMethodPublic)
    ZELKO_METHOD(Unlock, kManagedMethodPublic)
    ZELKO_METHOD(UnlockMany, kManagedMethodPublic)
    ZELKO_METHOD(CountUnlocked, kManagedMethodPublic)
    ZELKO_METHOD(CountCompleted, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
