/*
 * Registers the managed list type that holds WorldThemeItem references, so that native code and
 * the managed runtime share one description of it; the list behaviour itself comes from
 * ManagedList.
 */
#include "Game/Gameplay/WorldThemeItemList.h"
#include "Game/Gameplay/GameTables.h"
#include "Game/Gameplay/ThemeAssets.h"
#include "Game/Gameplay/ThemeCatalog.h"
#include "Game/Gameplay/ThemeEntry.h"
#include "Game/Gameplay/ThemeEntryList.h"
#include "Game/Gameplay/ThemeList.h"
#include "Game/Gameplay/WorldThemeItem.h"
#include "Game/Gameplay/WorldThemeTable.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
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
#include "Game/Services/ScriptSupport.h"

using namespace ScriptSupport;

// The class is registered under the library's own generic name, where the suffix 1 is the number
// of type parameters. That name does not tell the element type, so the element class is passed
// separately to the list members below and has to match the pointer type in the ManagedList base.
ZELKO_BEGIN_MANAGED_CLASS(WorldThemeItemList, "mscorlib.dll", "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&WorldThemeItem::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()
