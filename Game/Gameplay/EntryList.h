#pragma once
// The player's saved profile entries in a scene. NamedEntryList keeps the working copy (from the
// progress facade), adds and removes entries by name with a popup for each, and saves the list
// back once it has changed. SlotSpawnerCleaner shows each entry as a prop in a random free slot
// of the slot pool with a label beside it, in the order of the entries, and adopts the session
// state's pending entries once they arrive. SlotSpawner shows one random entry at its own place.
// Entry fields: Text1 the name (the key), Text2 the shown text, Value1 style and kind, Value2
// the prop prefab (0 A, otherwise B), Value3 and Value4 the label's numbers. Main thread.
#include "Game/Gameplay/GameRoutine.h"

struct HintPopup;
struct ProfileRecord;
struct ProfileRecordList;
struct ProgressFacade;
struct SceneRegistry;
struct SessionState;
struct SlotPool;
struct SlotSpawnerCleaner;

// The label's reference to the entry it shows.
struct EntryLabel : ZelkoEngine::MonoBehaviour
{
    ProfileRecord* entry;
    ZELKO_MANAGED_CLASS();
};

// One shown entry: its prop, its label and the slot they stand in.
struct SlotContent : ManagedObject
{
    ZelkoEngine::GameObject* prop;
    ZelkoEngine::GameObject* label;
    int32_t slot;

    static SlotContent* New(ZelkoEngine::GameObject* prop, ZelkoEngine::GameObject* label, int32_t slot);
    ZELKO_MANAGED_CLASS();
};

struct SlotContentList : ManagedList<SlotContent*>
{
    static SlotContentList* New();
    ZELKO_MANAGED_CLASS();
};

struct NamedEntryList : ZelkoEngine::MonoBehaviour
{
    SceneRegistry* registry;
    ProgressFacade* progress;
    SessionState* sessionState;
    SlotSpawnerCleaner* cleaner;
    HintPopup* addedPopup;
    HintPopup* removedPopup;
    ProfileRecordList* entries;
    bool initialised;
    bool changed;

    void Start() { Init(); }
    void Update() {}
    void Init();
    // Saves the entries through the progress facade once any change was made (and on every
    // later call: changed stays set).
    void Save();
    void NotifyChanged();
    ProfileRecordList* GetEntries();
    void SetEntries(ProfileRecordList* list);
    bool Contains(ManagedString* name);
    void Add(ProfileRecord* entry);
    // Removes the first entry of the same name and its display; an absent name removes nothing.
    void Remove(ProfileRecord* entry);
    int32_t IndexOfName(ProfileRecord* entry);
    int32_t Count();
    ZELKO_MANAGED_CLASS();
};

struct SlotSpawnerCleaner : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* propPrefabA;
    ZelkoEngine::GameObject* propPrefabB;
    ZelkoEngine::GameObject* labelPrefab;
    SceneRegistry* registry;
    ProgressFacade* progress;
    SessionState* sessionState;
    NamedEntryList* entryList;
    SlotPool* slotPool;
    bool synced;
    ZelkoEngine::GameObject* propParent;
    ZelkoEngine::GameObject* labelParent;
    SlotContentList* contents;

    void Start();
    void Update();
    void ShowAll();
    void ShowEntry(ProfileRecord* entry);
    void RemoveAt(int32_t index);
    // Slot -1: any free slot of the pool.
    SlotContent* SpawnEntry(ProfileRecord* entry, int32_t slot);
    void Sync();
    // True while every pending entry shows like the current one; rebuilds each display whose
    // prop or kind differs, in its slot.
    bool SameAs(ProfileRecordList* pending);
    ZELKO_MANAGED_CLASS();
};

struct SlotSpawner : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* propPrefabA;
    ZelkoEngine::GameObject* propPrefabB;
    ManagedArrayOf<ZelkoEngine::GameObject*>* labelPrefabs;
    SceneRegistry* registry;
    ProgressFacade* progress;
    ProfileRecordList* entries;

    void Start();
    void Update() {}
    void Show(ProfileRecord* entry);
    ZELKO_MANAGED_CLASS();
};
