/*
 * Gathers the includes that the theme sources share and supplies a macro that copies one theme
 * entry into a group of variables with a common name prefix. The using directive reaches every
 * source that includes this header, so the names of ScriptSupport are visible there without
 * qualification. The macro holds no state of its own: it writes to whatever prefixed names are in
 * scope where it is expanded.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Gameplay/GameTables.h"
#include "Game/Gameplay/ThemeEntry.h"
#include "Game/Gameplay/ThemeList.h"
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

// PREFIX is pasted onto each target name, so selected fills selectedColor, selectedTexture1 and so
// on; all eleven targets must exist in the expanding scope. ENTRY is evaluated once, into entry_,
// and passes through Needed before the first assignment. Tint lands in the target called Color,
// while the other names match; Id and Extra are not copied. The do/while wrapper makes the
// expansion one statement, closed by the caller's semicolon.
#define ZELKO_COPY_THEME_SET(PREFIX, ENTRY)                                                                          \
    do                                                                                                               \
    {                                                                                                                \
        ThemeEntry* entry_ = Needed(ENTRY);                                                                          \
        PREFIX##Color = entry_->Tint;                                                                                \
        PREFIX##Texture1 = entry_->Texture1;                                                                         \
        PREFIX##Texture2 = entry_->Texture2;                                                                         \
        PREFIX##Texture3 = entry_->Texture3;                                                                         \
        PREFIX##Texture4 = entry_->Texture4;                                                                         \
        PREFIX##Material1 = entry_->Material1;                                                                       \
        PREFIX##Material2 = entry_->Material2;                                                                       \
        PREFIX##VariantMaterial2 = entry_->VariantMaterial2;                                                         \
        PREFIX##VariantMaterial1 = entry_->VariantMaterial1;                                                         \
        PREFIX##VariantMaterial0 = entry_->VariantMaterial0;                                                         \
        PREFIX##Material3 = entry_->Material3;                                                                       \
    } while (false)
