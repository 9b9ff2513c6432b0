/*
 * Registers ThemeEntry with the managed runtime as a plain managed object, not a component, so
 * that its fields are known there by name. It holds no behaviour; the values are read by the code
 * that looks entries up.
 */
#include "Game/Gameplay/ThemeEntry.h"
#include "Game/Gameplay/GameTables.h"
#include "Game/Gameplay/ThemeAssets.h"
#include "Game/Gameplay/ThemeCatalog.h"
#include "Game/Gameplay/ThemeEntryList.h"
#include "Game/Gameplay/ThemeList.h"
#include "Game/Gameplay/WorldThemeItem.h"
#include "Game/Gameplay/WorldThemeItemList.h"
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

// The type is marked public and serializable, and its thirteen fields are public. Id is the key an
// entry is searched by, and the eleven fields from Tint onwards, leaving out Extra, are what the
// theme copy macro takes. Materials come before textures here and the variants run 2, 1, 0; the
// macro copies by name, so this order does not affect it.
ZELKO_BEGIN_MANAGED_CLASS(ThemeEntry, GAME_ASSEMBLY, "", "ThemeEntry", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(Id, kManagedFieldPublic)
    ZELKO_FIELD(Tint, kManagedFieldPublic)
    ZELKO_FIELD(Extra, kManagedFieldPublic)
    ZELKO_FIELD(Material1, kManagedFieldPublic)
    ZELKO_FIELD(Material2, kManagedFieldPublic)
    ZELKO_FIELD(VariantMaterial2, kManagedFieldPublic)
    ZELKO_FIELD(VariantMaterial1, kManagedFieldPublic)
    ZELKO_FIELD(VariantMaterial0, kManagedFieldPublic)
    ZELKO_FIELD(Material3, kManagedFieldPublic)
    ZELKO_FIELD(Texture1, kManagedFieldPublic)
    ZELKO_FIELD(Texture2, kManagedFieldPublic)
    ZELKO_FIELD(Texture3, kManagedFieldPublic)
    ZELKO_FIELD(Texture4, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
