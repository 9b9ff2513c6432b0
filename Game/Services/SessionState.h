#pragma once
// The connection point for results that arrive from outside a scene's own logic. In this program
// nothing delivers any: the notification handlers do nothing, the pending fields stay null (their
// pollers keep waiting, one check a frame) and no request ever starts. One per scene, on the object
// SceneRegistry::GetSessionStateObject finds. Main thread. ProgressGate adopts replacement text
// slots from the session state into the saved text slots: it polls each frame until the session
// state has some, then saves them when any of the five differs from the saved ones, and stops.
// Without a progress or session-state object its start and its updates raise
// NullReferenceException. Main thread.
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
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SessionState : ZelkoEngine::MonoBehaviour
{
    ManagedString* text;
    ManagedObject* pendingResult;
    int32_t requestStatus; // 1 while a request is in progress
    TextSlotsRecord* pendingTextSlots;
    System::Collections::Generic::ObjectList* pendingEntries;
    ManagedObject* pendingItem; // a PendingItemRecord when there is one
    ProgressFlagsRecord* pendingGrant;

    void Ctor();
    void Start() {}
    void Update() {}

    void OnProbe() {}
    void OnSettingsSaved(SettingsRecord*) {}
    void OnCounters(CountersRecord*) {}
    void OnProgressFlags(ProgressFlagsRecord*) {}
    void OnUnlockFlags(UnlockFlagsRecord*) {}
    void OnWorld(WorldRecord*) {}
    void OnItemRequested(int32_t) {}
    void OnGrantRequested(int32_t) {}

    ManagedObject* GetPendingResult() { return pendingResult; }
    int32_t GetRequestStatus() { return requestStatus; }
    // Nothing here can start a request.
    bool TryStartRequest() { return false; }
    // Nothing here grants a named entry: every request is refused.
    bool RequestEntry(ManagedString*) { return false; }
    System::Collections::Generic::ObjectList* GetPendingEntries() { return pendingEntries; }
    TextSlotsRecord* GetPendingTextSlots() { return pendingTextSlots; }
    ManagedObject* GetPendingItem() { return pendingItem; }
    ProgressFlagsRecord* GetPendingGrant() { return pendingGrant; }

    // The sum of the values under the keys "0" up to the count - 1, each converted to a 32-bit
    // integer; raises KeyNotFoundException for a missing key and the conversion's error for a
    // value that is no number.
    static int32_t SumIndexedValues(System::Collections::Generic::StringObjectDictionary* values);
    ZELKO_MANAGED_CLASS();
};
