/*
 * Describes the counters record to the managed runtime as a class of public fields derived
 * directly from ManagedObject, with no methods listed.
 */
#include "Game/Services/CountersRecord.h"
#include "Game/Names/GameAssembly.h"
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
#include "Platform/ManagedRuntime/ManagedHeap.h"

// The entries follow the order of the struct's declaration, whole-number counters first and the
// two float play times last. A counter added to the struct needs a matching entry here to be
// described as well. The table sets no start values.
ZELKO_BEGIN_MANAGED_CLASS(CountersRecord, GAME_ASSEMBLY, "", "CountersRecord", ManagedObject)
    ZELKO_FIELD(LevelsFinished, kManagedFieldPublic)
    ZELKO_FIELD(LevelsWon, kManagedFieldPublic)
    ZELKO_FIELD(LevelsLost, kManagedFieldPublic)
    ZELKO_FIELD(LevelsLeft, kManagedFieldPublic)
    ZELKO_FIELD(GoalsScored, kManagedFieldPublic)
    ZELKO_FIELD(Credits, kManagedFieldPublic)
    ZELKO_FIELD(TaggedTotal, kManagedFieldPublic)
    ZELKO_FIELD(LevelPlayTime, kManagedFieldPublic)
    ZELKO_FIELD(StagePlayTime, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
