/*
 * Keeps a single integer that other scripts set and poll; the component does not react to a change
 * itself, and the value is not saved here.
 */
#pragma once
// MenuState holds the menu mode (1 while a popup screen is open). Main thread.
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

struct MenuState : ZelkoEngine::MonoBehaviour
{
    int32_t m_Mode;

    // Start puts the mode back to 0, so a value set before the engine starts this component does
    // not last.
    void Start() { m_Mode = 0; }
    void Update() {}
    // Stores the number as given, without a range check.
    void SetMode(int32_t mode) { m_Mode = mode; }
    int32_t GetMode() { return m_Mode; }
    ZELKO_MANAGED_CLASS();
};
