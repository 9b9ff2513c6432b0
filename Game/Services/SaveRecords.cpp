#include "Game/Services/SaveRecords.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

template<class Record> Record* NewRecord()
{
    return static_cast<Record*>(AllocateManagedObject(&Record::s_ManagedClass));
}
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
template HintNotice* NewRecord<HintNotice>();

ZELKO_BEGIN_MANAGED_CLASS(SettingsRecord, GAME_ASSEMBLY, "", "SettingsRecord", ManagedObject)
    ZELKO_FIELD(PopupText, kManagedFieldPublic)
    ZELKO_FIELD(ThemeIndex, kManagedFieldPublic)
    ZELKO_FIELD(PrefabVariant, kManagedFieldPublic)
    ZELKO_FIELD(SoundOn, kManagedFieldPublic)
    ZELKO_FIELD(TextSize, kManagedFieldPublic)
    ZELKO_FIELD(Language, kManagedFieldPublic)
    ZELKO_FIELD(ExtraText, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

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

ZELKO_BEGIN_MANAGED_CLASS(NamedFlagsRecord, GAME_ASSEMBLY, "", "NamedFlagsRecord", ManagedObject)
    ZELKO_FIELD(Flags, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ProgressFlagsRecord, GAME_ASSEMBLY, "", "ProgressFlagsRecord", ManagedObject)
    ZELKO_FIELD(Balance, kManagedFieldPublic)
    ZELKO_FIELD(Rewards, kManagedFieldPublic)
    ZELKO_FIELD(StockA, kManagedFieldPublic)
    ZELKO_FIELD(StockB, kManagedFieldPublic)
    ZELKO_FIELD(WorldItemsA, kManagedFieldPublic)
    ZELKO_FIELD(WorldItemsB, kManagedFieldPublic)
    ZELKO_FIELD(NamedItems, kManagedFieldPublic)
    ZELKO_FIELD(Flags, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(UnlockFlagsRecord, GAME_ASSEMBLY, "", "UnlockFlagsRecord", ManagedObject)
    ZELKO_FIELD(Flags, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(OptionFlagsRecord, GAME_ASSEMBLY, "", "OptionFlagsRecord", ManagedObject)
    ZELKO_FIELD(Flags, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(EntryRecord, GAME_ASSEMBLY, "", "EntryRecord", ManagedObject)
    ZELKO_FIELD(Id, kManagedFieldPublic)
    ZELKO_FIELD(Locked, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(EntryListRecord, GAME_ASSEMBLY, "", "EntryListRecord", ManagedObject)
    ZELKO_FIELD(Entries, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ProfileRecord, GAME_ASSEMBLY, "", "ProfileRecord", ManagedObject)
    ZELKO_FIELD(Text1, kManagedFieldPublic)
    ZELKO_FIELD(Text2, kManagedFieldPublic)
    ZELKO_FIELD(Value1, kManagedFieldPublic)
    ZELKO_FIELD(Value2, kManagedFieldPublic)
    ZELKO_FIELD(Value3, kManagedFieldPublic)
    ZELKO_FIELD(Value4, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ProfileListRecord, GAME_ASSEMBLY, "", "ProfileListRecord", ManagedObject)
    ZELKO_FIELD(Profiles, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(TextSlotsRecord, GAME_ASSEMBLY, "", "TextSlotsRecord", ManagedObject)
    ZELKO_FIELD(Slot1, kManagedFieldPublic)
    ZELKO_FIELD(Slot2, kManagedFieldPublic)
    ZELKO_FIELD(Slot3, kManagedFieldPublic)
    ZELKO_FIELD(Slot4, kManagedFieldPublic)
    ZELKO_FIELD(Slot5, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(LevelRecord, GAME_ASSEMBLY, "", "LevelRecord", ManagedObject)
    ZELKO_FIELD(Level, kManagedFieldPublic)
    ZELKO_FIELD(PlayerGoals, kManagedFieldPublic)
    ZELKO_FIELD(OpponentGoals, kManagedFieldPublic)
    ZELKO_FIELD(Points, kManagedFieldPublic)
    ZELKO_FIELD(TargetPoints, kManagedFieldPublic)
    ZELKO_FIELD(Spare, kManagedFieldPublic)
    ZELKO_FIELD(IsDefault, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(LevelItemsRecord, GAME_ASSEMBLY, "", "LevelItemsRecord", ManagedObject)
    ZELKO_FIELD(Stage, kManagedFieldPublic)
    ZELKO_FIELD(Collected, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(WorldRecord, GAME_ASSEMBLY, "", "WorldRecord", ManagedObject)
    ZELKO_FIELD(Id, kManagedFieldPublic)
    ZELKO_FIELD(Levels, kManagedFieldPublic)
    ZELKO_FIELD(Stages, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(HintNotice, GAME_ASSEMBLY, "", "HintNotice", ManagedObject)
    ZELKO_FIELD(Title, kManagedFieldPublic)
    ZELKO_FIELD(Description, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
