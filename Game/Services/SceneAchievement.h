/*
 * Declares a scene behaviour whose work is all in Start; its per-frame Update is empty, so the
 * references it stores are not refreshed later in the scene.
 */
#pragma once
// At start hands the session state the saved record of the current scene's world. Main thread.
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

// Forward declarations are enough while the struct holds only pointers to these classes; the
// source that calls them includes their definitions.
struct SceneRegistry;
struct ProgressFacade;
struct SessionState;

struct SceneAchievement : ZelkoEngine::MonoBehaviour
{
    // Start fills these in the order of declaration, since the other two are looked up through
    // registry.
    SceneRegistry* registry;
    ProgressFacade* progress;
    SessionState* sessionState;

    void Start();
    void Update() {}
    ZELKO_MANAGED_CLASS();
};
