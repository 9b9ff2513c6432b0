/*
 * Instantiates NewRecord explicitly for each record type listed, so its code is emitted in this
 * translation unit and callers that see only the template's declaration can link. The record
 * headers are included so that each type is complete where it is instantiated.
 */
#include "Game/Services/SaveRecords.h"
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
#include "Game/Services/SaveRecordsHelpers.h"
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/TextSlotsRecord.h"
#include "Game/Services/UnlockFlagsRecord.h"
#include "Game/Services/WorldRecord.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

// A type may have only one such explicit instantiation definition in the whole program, so a
// repeat elsewhere breaks the one-definition rule.
template SettingsRecord* NewRecord<SettingsRecord>();

template CountersRecord* NewRecord<CountersRecord>();

template NamedFlagsRecord* NewRecord<NamedFlagsRecord>();

template ProgressFlagsRecord* NewRecord<ProgressFlagsRecord>();

template UnlockFlagsRecord* NewRecord<UnlockFlagsRecord>();

template OptionFlagsRecord* NewRecord<OptionFlagsRecord>();

template EntryRecord* NewRecord<EntryRecord>();

template EntryListRecord* NewRecord<EntryListRecord>();

template ProfileRecord* NewRecord<ProfileRecord>();

template ProfileListRecord* NewRecord<ProfileListRecord>();

template TextSlotsRecord* NewRecord<TextSlotsRecord>();

template LevelRecord* NewRecord<LevelRecord>();

template LevelItemsRecord* NewRecord<LevelItemsRecord>();

template WorldRecord* NewRecord<WorldRecord>();

// SaveManager declares no load or save for HintNotice, yet it is created through the same template
// as the stored records.
template HintNotice* NewRecord<HintNotice>();
