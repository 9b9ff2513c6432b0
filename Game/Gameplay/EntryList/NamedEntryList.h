#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
// NamedEntryList keeps the working copy (from the progress facade), adds and removes entries by
// name with a popup for each, and saves the list back once it has changed. Main thread.

struct HintPopup;
struct ProfileRecord;
struct ProfileRecordList;
struct ProgressFacade;
struct SceneRegistry;
struct SessionState;
struct SlotSpawnerCleaner;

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
