#pragma once
// ProgressFacade loads each record through the save manager on first use, hands out the same object
// afterwards (callers change it in place) and stores it only through its set operations; every
// settings read applies the master volume. Main thread.
#include "Game/Services/CountersRecord.h"
#include "Game/Services/EntryListRecord.h"
#include "Game/Services/EntryRecord.h"
#include "Game/Services/HintNotice.h"
#include "Game/Services/LevelItemsRecord.h"
#include "Game/Services/LevelRecord.h"
#include "Game/Services/NamedFlagsRecord.h"
#include "Game/Services/OptionFlagsRecord.h"
#include "Game/Services/ProfileListRecord.h"
#include "Game/Services/ProfileRecord.h"
#include "Game/Services/ProgressFlagsRecord.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/TextSlotsRecord.h"
#include "Game/Services/UnlockFlagsRecord.h"
#include "Game/Services/WorldRecord.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Services/ProfileRecordList.h"

struct ProgressFacade : ZelkoEngine::MonoBehaviour
{
    SettingsRecord* m_Settings;
    NamedFlagsRecord* m_NamedFlags;
    ProgressFlagsRecord* m_ProgressFlags;
    UnlockFlagsRecord* m_UnlockFlags;
    CountersRecord* m_Counters;
    ManagedArrayOf<WorldRecord*>* m_Worlds; // slot w - 1 for world w
    EntryListRecord* m_Entries;
    ProfileListRecord* m_Profiles;
    TextSlotsRecord* m_TextSlots;

    void Start() {}
    void Update() {}

    SettingsRecord* ReloadSettings();
    SettingsRecord* GetSettings();
    void SetSettings(SettingsRecord* record);
    NamedFlagsRecord* ReloadNamedFlags();
    NamedFlagsRecord* GetNamedFlags();
    void SetNamedFlags(NamedFlagsRecord* record);
    ProgressFlagsRecord* ReloadProgressFlags();
    ProgressFlagsRecord* GetProgressFlags();
    void SetProgressFlags(ProgressFlagsRecord* record);
    UnlockFlagsRecord* ReloadUnlockFlags();
    UnlockFlagsRecord* GetUnlockFlags();
    void SetUnlockFlags(UnlockFlagsRecord* record);
    CountersRecord* ReloadCounters();
    CountersRecord* GetCounters();
    void SetCounters(CountersRecord* record);
    WorldRecord* ReloadWorld(int32_t world);
    WorldRecord* GetWorld(int32_t world);
    void SetWorld(WorldRecord* record);
    EntryListRecord* GetEntries();
    ProfileListRecord* ReloadProfiles();
    // A new list of the cached profiles (empty when none are stored).
    ProfileRecordList* GetProfiles();
    void SetProfiles(ProfileRecordList* profiles);
    TextSlotsRecord* ReloadTextSlots();
    TextSlotsRecord* GetTextSlots();
    void SetTextSlots(TextSlotsRecord* record);

    // The listener's master volume: 1 with the cached settings' sound on, else 0.
    void ApplyVolume();
    bool IsUnlocked(int32_t index);
    // Stores only when the flag was not set yet.
    void Unlock(int32_t index);
    // Stores once, when at least one of the flags was not set yet.
    void UnlockMany(ManagedArrayOf<int32_t>* indices);
    int32_t CountUnlocked();
    // Whether every stage item of every world is collected.
    bool CountCompleted();
    ZELKO_MANAGED_CLASS();
};
