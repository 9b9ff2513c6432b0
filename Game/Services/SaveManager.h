#pragma once
// Moves the saved records between memory and the preferences store: one JSON object text per
// record under its own key (the progress flags enciphered), defaults for records never stored,
// growth of flag arrays stored by an earlier version, and the small rules over level results,
// world unlocks and scene names. Every static operation reads or writes the store again (caching
// is the facade's); every save flushes the store. A stored text that does not read (no JSON
// object, a required member missing, a value that does not convert, progress flags that do not
// decipher) is logged once with its key and treated as absent: the record's defaults, created
// and stored for the records created when absent, so one damaged record never stops the game.
// Stored numbers beyond a field's range are clamped to it. The cipher's pass phrase and
// vector are settings of the game's data (boot options), never built in. The behaviour part pops
// its object in at start. Main thread.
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
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SaveManager : ZelkoEngine::MonoBehaviour
{
    static constexpr int32_t WorldCount = 7;
    static constexpr int32_t LevelsPerWorld = 10;
    static constexpr int32_t StagesPerWorld = 2;
    static constexpr int32_t ItemsPerStage = 10;
    static constexpr int32_t WorldBonus = 10;
    static constexpr int32_t UnlockFlagCount = 36;
    static constexpr int32_t ProgressFlagCount = 5;
    // The boot options of the game's data that hold the progress cipher's pass phrase and its
    // 16-character initialisation vector.
    static constexpr char kPassPhraseOption[] = "progress-cipher-pass-phrase";
    static constexpr char kVectorOption[] = "progress-cipher-vector";

    ZelkoEngine::Vector3 RememberedScale;

    static void SaveSettings(SettingsRecord* record);
    static SettingsRecord* LoadSettings();
    static void SaveCounters(CountersRecord* record);
    static CountersRecord* LoadCounters();
    static void SaveNamedFlags(NamedFlagsRecord* record);
    static NamedFlagsRecord* LoadNamedFlags();
    static void CreateNamedFlags();
    static void ExtendNamedFlags();
    static void SaveProgressFlags(ProgressFlagsRecord* record);
    static ProgressFlagsRecord* LoadProgressFlags();
    static void CreateProgressFlags();
    static void SaveUnlockFlags(UnlockFlagsRecord* record);
    static UnlockFlagsRecord* LoadUnlockFlags();
    static void CreateUnlockFlags();
    static void ExtendUnlockFlags();
    static void SaveOptionFlags(OptionFlagsRecord* record);
    static OptionFlagsRecord* LoadOptionFlags();
    static void CreateOptionFlags();
    static void ExtendOptionFlags();
    static void SaveWorld(WorldRecord* record);
    static WorldRecord* LoadWorld(int32_t world);
    static void CreateWorld(int32_t world);
    static void SaveEntries(EntryListRecord* record);
    static EntryListRecord* LoadEntries();
    static void CreateEntries();
    static void SaveProfiles(ProfileListRecord* record);
    static ProfileListRecord* LoadProfiles();
    static void SaveTextSlots(TextSlotsRecord* record);
    static TextSlotsRecord* LoadTextSlots();

    static void DeleteKey(ManagedString* key);
    static void DeleteAll();

    // Unlocks the entry of world w (2 to 7) and stores the list; nothing for other numbers.
    static void UnlockWorld(int32_t world);
    static bool IsWin(LevelRecord* result);
    static int32_t Stars(int32_t points, int32_t playerGoals, int32_t opponentGoals);
    // The stars of a level's points against the two sides' scores (the target is not used).
    static int32_t RateLevel(int32_t points, int32_t /*target*/, int32_t scoreA, int32_t scoreB) { return Stars(points, scoreA, scoreB); }
    // The result to keep of the kept one and the new one; null when neither is a win.
    static LevelRecord* BetterResult(LevelRecord* kept, LevelRecord* result);
    static int32_t CountCollected(LevelItemsRecord* stage);

    static bool IsNotLevelScene(ManagedString* sceneName);
    // Raise when the name has too few parts or the part is no decimal integer.
    static int32_t WorldOfScene(ManagedString* sceneName);
    static int32_t LevelOfActiveScene();
    // A saved count plus an amount, held at the ends of the 32-bit range instead of wrapping.
    static int32_t SaturatedAdd(int32_t count, int32_t added);
    // The OnceFlagId index that records world w's completion bonus.
    static int32_t WorldBonusFlag(int32_t world);

    // A stored value as a 32-bit integer, by the rules the records' numbers are read with (null
    // is 0, a text is parsed, a fraction rounds to even); raises on a value that is no number.
    static int32_t ValueToInt32(ManagedObject* value);

    // The storage key of world w's record.
    static ManagedString* WorldKey(int32_t world);

    void Start();
    void Update() {}
    ZELKO_MANAGED_CLASS();
};
