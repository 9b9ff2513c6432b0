#pragma once
// The game's saved records: plain data without behaviour, each stored by the save manager as one
// JSON object text under its own key. A new record has every number 0, every flag false and every
// reference null until the save manager fills it. Main thread.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

struct SettingsRecord : ManagedObject
{
    ManagedString* PopupText;
    int32_t ThemeIndex;
    int32_t PrefabVariant; // 0 or 1
    bool SoundOn;
    float TextSize;
    int32_t Language; // 0 English, 1 German
    ManagedString* ExtraText;
    ZELKO_MANAGED_CLASS();
};

struct CountersRecord : ManagedObject
{
    int32_t LevelsFinished;
    int32_t LevelsWon;
    int32_t LevelsLost;
    int32_t LevelsLeft;
    int32_t GoalsScored;
    int32_t Credits;
    int32_t TaggedTotal;
    float LevelPlayTime; // seconds
    float StagePlayTime;
    ZELKO_MANAGED_CLASS();
};

// One flag per NamedFlagId member.
struct NamedFlagsRecord : ManagedObject
{
    ManagedArrayOf<bool>* Flags;
    ZELKO_MANAGED_CLASS();
};

// Stored enciphered, the three item arrays with it (records stored without them load with none
// owned: one entry per world for the first two, one per NamedFlagId member for the third).
// Rewards lives in memory only.
struct ProgressFlagsRecord : ManagedObject
{
    int32_t Balance;
    int32_t Rewards;
    int32_t StockA;
    int32_t StockB;
    ManagedArrayOf<bool>* WorldItemsA;
    ManagedArrayOf<bool>* WorldItemsB;
    ManagedArrayOf<bool>* NamedItems;
    ManagedArrayOf<bool>* Flags; // 5
    ZELKO_MANAGED_CLASS();
};

// One flag per achievement or unlock id.
struct UnlockFlagsRecord : ManagedObject
{
    ManagedArrayOf<bool>* Flags; // 36
    ZELKO_MANAGED_CLASS();
};

// One flag per OnceFlagId member.
struct OptionFlagsRecord : ManagedObject
{
    ManagedArrayOf<bool>* Flags;
    ZELKO_MANAGED_CLASS();
};

struct EntryRecord : ManagedObject
{
    int32_t Id; // the world number
    bool Locked;
    ZELKO_MANAGED_CLASS();
};

struct EntryListRecord : ManagedObject
{
    ManagedArrayOf<EntryRecord*>* Entries; // one per world
    ZELKO_MANAGED_CLASS();
};

struct ProfileRecord : ManagedObject
{
    ManagedString* Text1;
    ManagedString* Text2;
    int32_t Value1;
    int32_t Value2;
    int32_t Value3;
    int32_t Value4;
    ZELKO_MANAGED_CLASS();
};

// With nothing stored the list has no array (null), not an empty one.
struct ProfileListRecord : ManagedObject
{
    ManagedArrayOf<ProfileRecord*>* Profiles;
    ZELKO_MANAGED_CLASS();
};

struct TextSlotsRecord : ManagedObject
{
    ManagedString* Slot1;
    ManagedString* Slot2;
    ManagedString* Slot3;
    ManagedString* Slot4;
    ManagedString* Slot5;
    ZELKO_MANAGED_CLASS();
};

// The kept result of one regular level.
struct LevelRecord : ManagedObject
{
    int32_t Level; // 1 to 10 within the world
    int32_t PlayerGoals;
    int32_t OpponentGoals;
    int32_t Points;
    int32_t TargetPoints;
    int32_t Spare; // stored and read back, never set by the game
    bool IsDefault; // false once made from a level result
    ZELKO_MANAGED_CLASS();
};

// The collectible items of one stage.
struct LevelItemsRecord : ManagedObject
{
    int32_t Stage; // 1 or 2
    ManagedArrayOf<bool>* Collected; // 10
    ZELKO_MANAGED_CLASS();
};

// Stored once per world.
struct WorldRecord : ManagedObject
{
    int32_t Id; // 1 to 7
    ManagedArrayOf<LevelRecord*>* Levels; // 10
    ManagedArrayOf<LevelItemsRecord*>* Stages; // 2
    ZELKO_MANAGED_CLASS();
};

// A title and a description that the hint builder hands out; never saved.
struct HintNotice : ManagedObject
{
    ManagedString* Title;
    ManagedString* Description;
    ZELKO_MANAGED_CLASS();
};

// A new record of the class with every field zero.
template<class Record> Record* NewRecord();
