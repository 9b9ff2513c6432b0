#pragma once
// SlotSpawnerCleaner shows each entry as a prop in a random free slot of the slot pool with a label
// beside it, in the order of the entries, and adopts the session state's pending entries once they
// arrive. Main thread.
#include "Game/Gameplay/EntryList/NamedEntryList.h"
#include "Game/Gameplay/EntryList/SlotContent.h"
#include "Game/Gameplay/EntryList/SlotContentList.h"

struct ProfileRecord;
struct ProfileRecordList;
struct ProgressFacade;
struct SceneRegistry;
struct SessionState;
struct SlotPool;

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
