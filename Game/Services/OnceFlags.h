#pragma once
// OnceFlags keeps the option flags that are set once and stay set. Main thread.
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
