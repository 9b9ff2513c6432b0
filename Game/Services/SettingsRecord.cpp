/*
 * Registers the settings record with the managed runtime as a plain data class: seven public
 * fields and no methods.
 */
#include "Game/Services/SettingsRecord.h"
#include "Game/Names/GameAssembly.h"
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
#include "Game/Services/TextSlotsRecord.h"
#include "Game/Services/UnlockFlagsRecord.h"
#include "Game/Services/WorldRecord.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

// The base is ManagedObject, not MonoBehaviour, so a record is not a component of a scene object.
// No constructor is registered, so a record from NewRecord has SoundOn false and TextSize 0 until
// code fills them in.
ZELKO_BEGIN_MANAGED_CLASS(SettingsRecord, GAME_ASSEMBLY, "", "SettingsRecord", ManagedObject)
    ZELKO_FIELD(PopupText, kManagedFieldPublic)
    ZELKO_FIELD(ThemeIndex, kManagedFieldPublic)
    ZELKO_FIELD(PrefabVariant, kManagedFieldPublic)
    ZELKO_FIELD(SoundOn, kManagedFieldPublic)
    ZELKO_FIELD(TextSize, kManagedFieldPublic)
    ZELKO_FIELD(Language, kManagedFieldPublic)
    ZELKO_FIELD(ExtraText, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
