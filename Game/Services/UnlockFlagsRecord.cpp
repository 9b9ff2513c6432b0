/*
 * Registers the unlock flags record with the managed runtime as plain data, with one public field
 * and no methods.
 */
#include "Game/Services/UnlockFlagsRecord.h"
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
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/TextSlotsRecord.h"
#include "Game/Services/WorldRecord.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

// A member added to the struct must also be listed here, or the runtime's description of the class
// will not include it.
ZELKO_BEGIN_MANAGED_CLASS(UnlockFlagsRecord, GAME_ASSEMBLY, "", "UnlockFlagsRecord", ManagedObject)
    ZELKO_FIELD(Flags, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
