#pragma once
// ProgressGate adopts replacement text slots from the session state into the saved text slots: it
// polls each frame until the session state has some, then saves them when any of the five differs
// from the saved ones, and stops. Main thread. Main thread.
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
#include "Game/Services/SessionState.h"

struct SceneRegistry;
struct ProgressFacade;

struct ProgressGate : ZelkoEngine::MonoBehaviour
{
    SceneRegistry* registry;
    ProgressFacade* progress;
    SessionState* sessionState;
    TextSlotsRecord* savedSlots;
    TextSlotsRecord* pendingSlots;
    bool synced;

    void Start();
    void Update();
    void Sync();
    ZELKO_MANAGED_CLASS();
};
