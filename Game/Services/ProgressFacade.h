#pragma once
// The scene's caches of the saved records. ProgressFacade loads each record through the save
// manager on first use, hands out the same object afterwards (callers change it in place) and
// stores it only through its set operations; every settings read applies the master volume.
// OnceFlags keeps the option flags that are set once and stay set; MenuState holds the menu mode
// (1 while a popup screen is open). Load failures pass through and leave the cache as it was;
// a world outside 1 to 7 or a flag index outside its array raises IndexOutOfRangeException.
// One of each per scene. Main thread.
#include "Game/Services/SaveRecords.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// List<ProfileRecord>, the form in which the named entry list takes and gives its profiles.
struct ProfileRecordList : ManagedList<ProfileRecord*>
{
    static ProfileRecordList* New();
    ZELKO_MANAGED_CLASS();
};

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

struct OnceFlags : ZelkoEngine::MonoBehaviour
{
    OptionFlagsRecord* m_Flags;
    bool m_Loaded;

    void Start();
    void Update() {}
    // Loads again, as after all saved data was deleted.
    void Reload();
    bool IsSet(int32_t index);
    // Stores only when the flag was not set yet.
    void Set(int32_t index);
    ZELKO_MANAGED_CLASS();
};

struct MenuState : ZelkoEngine::MonoBehaviour
{
    int32_t m_Mode;

    void Start() { m_Mode = 0; }
    void Update() {}
    void SetMode(int32_t mode) { m_Mode = mode; }
    int32_t GetMode() { return m_Mode; }
    ZELKO_MANAGED_CLASS();
};
