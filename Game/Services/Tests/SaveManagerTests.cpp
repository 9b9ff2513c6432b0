// The save manager over a real preferences file: the exact stored text of every record's
// defaults, the read rules (required, optional, rounding, null, out of range), the enciphered
// progress flags, the flag extensions, the result rules and the scene-name rules.
#include <climits>
#include <cstdio>
#include <map>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/ThemeList.h"
#include "Game/Gameplay/Tables/SaveCipher.h"
#include "Game/Services/LevelItemsRecord.h"
#include "Game/Services/LevelRecord.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Game/Services/WorldRecord.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenSupport.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

using namespace ServicesTestSupport;
namespace Key = GameNames::SaveKey;

namespace
{
// Pins the rendering size to 1334 by 750 for each test, because the default text size depends on
// the screen and the expected texts hold it as a literal 24. ScreenManager is a shared singleton,
// so the size found at the start is put back afterwards, or later tests would run on this one.
class SaveManagerTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the size changes and torn down after it is restored,
        // so both changes happen while the base environment is in place.
        ServicesTest::SetUp();
        // Has to be read before SetRenderingSize below, or TearDown would restore the test's own
        // size.
        m_Width = ScreenManager::Instance().GetWidth();
        m_Height = ScreenManager::Instance().GetHeight();
        ScreenManager::Instance().SetRenderingSize(1334, 750);
    }
    void TearDown() override
    {
        ScreenManager::Instance().SetRenderingSize(m_Width, m_Height);
        ServicesTest::TearDown();
    }
    int m_Width = 0;
    int m_Height = 0;
};

// Builds the JSON text of a flag object whose keys are the prefix and a two-digit index, with the
// first trueUpTo flags true. Flags("item", 3, 1) gives
// {"item00":true,"item01":false,"item02":false}, and a count of 0 gives {}. No spaces are written,
// since callers compare the result with stored text character by character.
std::string Flags(const char* prefix, int count, int trueUpTo = 0)
{
    std::string text = "{";
    for (int i = 0; i < count; ++i)
    {
        // snprintf would cut a longer piece short without a sign. The longest prefix used here,
        // progressFlag, needs 23 characters with its comma, quotes, index and value.
        char key[64];
        std::snprintf(key, sizeof(key), "%s\"%s%02d\":%s", i > 0 ? "," : "", prefix, i, i < trueUpTo ? "true" : "false");
        text += key;
    }
    return text + "}";
}

// The default settings as the settings reader further down prints them: popup text, theme,
// variant, sound as 1, text size, language, extra text. The trailing space is the separator before
// the extra text, which prints as nothing.
const char kDefaultSettings[] = "Player 0 0 1 24 0 ";

// The exact text expected for a newly created world. Keys count from zero while the numbers inside
// count from one, so level00 holds levelNumber 1 and stage01 holds stageNumber 2. Several tests
// cut or edit this text by searching for its members, so a change of member order or spelling here
// also affects those edits.
std::string DefaultWorldText(int world)
{
    std::string text = "{\"id\":" + std::to_string(world) + ",\"levels\":{";
    for (int i = 0; i < 10; ++i)
    {
        char level[256];
        std::snprintf(level, sizeof(level),
                      "%s\"level%02d\":{\"levelNumber\":%d,\"playerGoals\":0,\"opponentGoals\":0,\"points\":0,\"targetPoints\":0,"
                      "\"spare\":0,\"isDefault\":true}",
                      i > 0 ? "," : "", i, i + 1);
        text += level;
    }
    // The first brace closes the levels object. The last three close the second stage, the stages
    // object and the record.
    text += "},\"stages\":{\"stage00\":{\"stageNumber\":1,\"collected\":" + Flags("item", 10) +
            "},\"stage01\":{\"stageNumber\":2,\"collected\":" + Flags("item", 10) + "}}}";
    return text;
}

// Separates two kinds of load. Settings, counters, profiles and text slots hand back defaults and
// leave the store empty, while loading the entries or a world also writes the record. The key
// count is the evidence: 0 after the first four loads and 1 after LoadEntries.
TEST_F(SaveManagerTest, AFreshInstallStoresNothingUntilARecordThatIsCreatedWhenAbsentIsLoaded)
{
    SettingsRecord* settings = SaveManager::LoadSettings();
    EXPECT_TRUE(settings->SoundOn);
    EXPECT_EQ(settings->TextSize, 24.0f) << "the class scale of a 1334-pixel screen";
    EXPECT_EQ(SaveManager::LoadCounters()->Credits, 5);
    EXPECT_EQ(SaveManager::LoadProfiles()->Profiles, nullptr) << "no array, not an empty one";
    EXPECT_EQ(Utf8(SaveManager::LoadTextSlots()->Slot1), "Ball") << "the table's second text";
    EXPECT_EQ(m_Store->GetKeyCount(), 0u) << "defaults of these four are returned, not stored";

    EntryListRecord* entries = SaveManager::LoadEntries();
    ASSERT_EQ(entries->Entries->length, 7);
    for (int32_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(entries->Entries->At<EntryRecord*>(i)->Id, i + 1);
        EXPECT_EQ(entries->Entries->At<EntryRecord*>(i)->Locked, i != 0) << "only world 1 is unlocked";
    }
    EXPECT_EQ(m_Store->GetKeyCount(), 1u);

    // World numbers count from one and become two digits in the key, so world 3 is stored as
    // world03.
    WorldRecord* world = SaveManager::LoadWorld(3);
    EXPECT_EQ(world->Id, 3);
    ASSERT_EQ(world->Levels->length, 10);
    EXPECT_EQ(world->Levels->At<LevelRecord*>(9)->Level, 10);
    EXPECT_TRUE(world->Levels->At<LevelRecord*>(0)->IsDefault);
    ASSERT_EQ(world->Stages->length, 2);
    EXPECT_EQ(world->Stages->At<LevelItemsRecord*>(1)->Stage, 2);
    EXPECT_EQ(SaveManager::CountCollected(world->Stages->At<LevelItemsRecord*>(0)), 0);
    // No save was called for this world, so the text can only come from the load itself.
    EXPECT_EQ(Stored("world03"), DefaultWorldText(3));

    // The records land in the file and a second run reads them back.
    OpenStore();
    EXPECT_EQ(Stored("world03"), DefaultWorldText(3));
    // Entry 1 belongs to world 2, which is locked by default, so the value must have survived the
    // reopening of the store.
    EXPECT_EQ(SaveManager::LoadEntries()->Entries->At<EntryRecord*>(1)->Locked, true);
}

// Pins the stored format itself: member names, member order and number form, such as the float
// text size written as 24 with no decimals. Renaming or reordering a member fails here even if
// saving and loading still agree with each other. The progress flags are checked in a test of
// their own because they are stored enciphered.
TEST_F(SaveManagerTest, EachRecordsDefaultsAreStoredAsThisExactText)
{
    // These four loads store nothing, so their defaults reach the store through an explicit save.
    // The Create calls further down write their defaults themselves.
    SaveManager::SaveSettings(SaveManager::LoadSettings());
    SaveManager::SaveCounters(SaveManager::LoadCounters());
    SaveManager::SaveTextSlots(SaveManager::LoadTextSlots());
    // The profile array is null at this point, and a null array is expected to be written as an
    // empty object.
    SaveManager::SaveProfiles(SaveManager::LoadProfiles());
    SaveManager::CreateNamedFlags();
    SaveManager::CreateUnlockFlags();
    SaveManager::CreateOptionFlags();
    SaveManager::CreateEntries();
    SaveManager::CreateWorld(7);
    struct Case
    {
        const char* key;
        std::string text;
    };
    // Stored names do not always match the C++ members. An entry's Locked flag is stored as
    // isDefault, so entry00 with false is the one unlocked world. Of the named flags, the first
    // two start as true and the other nine as false.
    const Case cases[] = {
        {Key::Settings, "{\"popupText\":\"Player\",\"themeIndex\":0,\"prefabVariant\":0,"
                        "\"soundOn\":true,\"textSize\":24,\"language\":0,\"extraText\":\"\"}"},
        {Key::Counters, "{\"levelsFinished\":0,\"levelsWon\":0,\"levelsLost\":0,\"levelsLeft\":0,\"goalsScored\":0,"
                        "\"credits\":5,\"taggedTotal\":0,\"levelPlayTime\":0,\"stagePlayTime\":0}"},
        {Key::TextSlots, "{\"slot1\":\"Ball\",\"slot2\":\"Player\",\"slot3\":\"Classic\",\"slot4\":\"Easy\",\"slot5\":\"On\"}"},
        {Key::ProfileList, "{\"profiles\":{}}"},
        {Key::NamedFlags, "{\"named\":{\"Classic\":true,\"Stone\":true,\"Wood\":false,\"Glass\":false,\"Metal\":false,"
                          "\"Ice\":false,\"Lava\":false,\"Gold\":false,\"Crystal\":false,\"Marble\":false,\"Star\":false}}"},
        {Key::UnlockFlags, "{\"unlocks\":" + Flags("unlock", 36) + "}"},
        {Key::OptionFlags, "{\"options\":{\"RewardShown\":false,\"FirstHintShown\":false,\"ShopHintShown\":false,"
                           "\"WorldBonus1\":false,\"WorldBonus2\":false,\"WorldBonus3\":false,\"WorldBonus4\":false,"
                           "\"WorldBonus5\":false,\"WorldBonus6\":false,\"WorldBonus7\":false,\"MapHintShown\":false,"
                           "\"ProfileHintShown\":false}}"},
        {Key::EntryList, "{\"entries\":{\"entry00\":{\"id\":1,\"isDefault\":false},\"entry01\":{\"id\":2,\"isDefault\":true},"
                         "\"entry02\":{\"id\":3,\"isDefault\":true},\"entry03\":{\"id\":4,\"isDefault\":true},"
                         "\"entry04\":{\"id\":5,\"isDefault\":true},\"entry05\":{\"id\":6,\"isDefault\":true},"
                         "\"entry06\":{\"id\":7,\"isDefault\":true}}}"},
        {"world07", DefaultWorldText(7)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stored(c.key), c.text) << c.key;
}

// Each case puts a raw text in the store, loads it through the public load call and compares a
// one-line print of the record. Printing the whole record shows that a failed read resets every
// printed member and not just the faulty one.
TEST_F(SaveManagerTest, StoredTextsReadByTheRulesOfTheirMembers)
{
    // What a load gives: the value read; for a text that does not read, the record's defaults and
    // one logged line naming the key and the reason.
    struct Case
    {
        const char* what;
        const char* key;
        const char* stored;
        // A plain function pointer, so the reader lambdas below must not capture anything.
        std::string (*read)();
        const char* expected;
        // Null means that the text must read without a logged line. Otherwise it is the beginning
        // of the reason in the log message, so "FormatException" matches whatever detail follows
        // it.
        const char* reason = nullptr;
    };
    // The two play times are printed with %g, which keeps six significant digits. That is why the
    // clamped value 2147483647 appears as 2.14748e+09 in its case. LevelsLeft is the fourth number
    // and stays 0 here, because none of the stored texts contain it.
    auto counters = [] {
        CountersRecord* r = SaveManager::LoadCounters();
        char text[160];
        std::snprintf(text, sizeof(text), "%d %d %d %d %d %d %d %g %g", r->LevelsFinished, r->LevelsWon, r->LevelsLost,
                      r->LevelsLeft, r->GoalsScored, r->Credits, r->TaggedTotal, r->LevelPlayTime, r->StagePlayTime);
        return std::string(text);
    };
    // A null text prints as <null>, which keeps it apart from an empty one, and the sound flag
    // prints as 0 or 1.
    auto settings = [] {
        SettingsRecord* r = SaveManager::LoadSettings();
        char text[200];
        std::snprintf(text, sizeof(text), "%s %d %d %d %g %d %s", Utf8(r->PopupText).c_str(), r->ThemeIndex, r->PrefabVariant,
                      int(r->SoundOn), r->TextSize, r->Language, Utf8(r->ExtraText).c_str());
        return std::string(text);
    };
    auto slots = [] {
        TextSlotsRecord* r = SaveManager::LoadTextSlots();
        return Utf8(r->Slot1) + " " + Utf8(r->Slot2) + " " + Utf8(r->Slot3) + " " + Utf8(r->Slot4) + " " + Utf8(r->Slot5);
    };
    // One character per flag, so the print shows the length of the array as well as its values:
    // "101" is an array of three.
    auto named = [] {
        NamedFlagsRecord* r = SaveManager::LoadNamedFlags();
        std::string text;
        for (int32_t i = 0; i < r->Flags->length; ++i)
            text += r->Flags->At<bool>(i) ? '1' : '0';
        return text;
    };
    // A null array and an empty one both print as empty text, so this reader cannot tell them
    // apart.
    auto profiles = [] {
        ProfileListRecord* r = SaveManager::LoadProfiles();
        std::string text;
        for (int32_t i = 0; r->Profiles != nullptr && i < r->Profiles->length; ++i)
        {
            ProfileRecord* p = r->Profiles->At<ProfileRecord*>(i);
            // The four values are joined without separators, so the cases have to use single
            // digits. They print as theme, variant, levels won and profile value, which makes
            // "1234" of a text that stores the variant 2 before the theme 1.
            text += Utf8(p->Text1) + "/" + Utf8(p->Text2) + "/" + std::to_string(p->Value1) + std::to_string(p->Value2) +
                    std::to_string(p->Value3) + std::to_string(p->Value4) + ";";
        }
        return text;
    };
    // Left without its closing brace so that each text below can add its own two play times. It
    // leaves out levelsLeft on purpose of the optional-member case, which expects 0 for it.
    const char* all = "{\"levelsFinished\":1,\"levelsWon\":2,\"levelsLost\":3,\"goalsScored\":4,\"credits\":6,\"taggedTotal\":7,";
    // Both values lie halfway between two whole numbers and go to the even one: 12.5 to 12 and
    // 13.5 to 14. This string and the ones below must stay alive until the loop ends, because the
    // cases keep their c_str() pointers.
    const std::string optionalMissing = std::string(all) + "\"levelPlayTime\":12.5,\"stagePlayTime\":13.5}";
    // 2.5000001 has to be rounded as a double. As a float it would become exactly 2.5, and the tie
    // rule would then give 2 instead of the expected 3. The tie at -0.5 goes to 0 and must not
    // print as -0.
    const std::string rounded = std::string(all) + "\"levelPlayTime\":2.5000001,\"stagePlayTime\":-0.5}";
    // Number members accept other JSON kinds: null reads as 0, true as 1 and the text "8" as 8.
    const std::string nullCount = "{\"levelsFinished\":null,\"levelsWon\":true,\"levelsLost\":\"8\",\"goalsScored\":4,"
                                  "\"credits\":6,\"taggedTotal\":7,\"levelPlayTime\":1,\"stagePlayTime\":2}";
    // 3000000000 is above the largest 32-bit value, 2147483647, and is expected to be clamped to
    // it, not refused or wrapped to a negative number.
    const std::string tooLarge = std::string(all) + "\"levelPlayTime\":1,\"stagePlayTime\":3000000000}";
    // Leaves out a required member. The result falls back to the full defaults, so levelsFinished
    // reads as 0 and not as the stored 1, and credits as 5.
    const std::string noCredits = "{\"levelsFinished\":1,\"levelsWon\":2,\"levelsLost\":3,\"goalsScored\":4,\"taggedTotal\":7,"
                                  "\"levelPlayTime\":1,\"stagePlayTime\":2}";
    // Some rules show only in the expected values. In the clamping case the variant 9 becomes 1
    // and the language -1 becomes 0, but the theme -4 is passed through unchanged. Named flags are
    // looked up in their fixed order: three members give three flags, while Classic and Wood
    // without Stone fail, since the second flag is sought as Stone. Flags accept the number 1
    // there, but soundOn does not.
    const Case cases[] = {
        {"optional member missing, ties to even", Key::Counters, optionalMissing.c_str(), counters, "1 2 3 0 4 6 7 12 14"},
        {"rounding to the nearest", Key::Counters, rounded.c_str(), counters, "1 2 3 0 4 6 7 3 0"},
        {"null, flag and text numbers", Key::Counters, nullCount.c_str(), counters, "0 1 8 0 4 6 7 1 2"},
        {"out of the 32-bit range, clamped", Key::Counters, tooLarge.c_str(), counters, "1 2 3 0 4 6 7 1 2.14748e+09"},
        {"required member missing", Key::Counters, noCredits.c_str(), counters, "0 0 0 0 0 5 0 0 0",
         "KeyNotFoundException: The given key was not present in the dictionary."},
        {"not an object", Key::Counters, "[1,2]", counters, "0 0 0 0 0 5 0 0 0", "InvalidCastException: The stored value is not a JSON object."},
        {"not JSON at all", Key::Counters, "{\"levelsFinished\":", counters, "0 0 0 0 0 5 0 0 0", "FormatException"},
        {"settings in full", Key::Settings,
         "{\"popupText\":null,\"themeIndex\":2,\"prefabVariant\":1,\"soundOn\":false,\"textSize\":1.5,\"language\":1,\"extraText\":7}",
         settings, "<null> 2 1 0 1.5 1 7"},
        {"settings optional members keep defaults", Key::Settings,
         "{\"popupText\":\"Hi\",\"themeIndex\":0,\"soundOn\":true,\"textSize\":2}", settings, "Hi 0 0 1 2 0 "},
        {"sound flag must be a boolean", Key::Settings,
         "{\"popupText\":\"Hi\",\"themeIndex\":0,\"soundOn\":1,\"textSize\":2}", settings, kDefaultSettings,
         "InvalidCastException: Specified cast is not valid."},
        {"popup text must be a string", Key::Settings,
         "{\"popupText\":3,\"themeIndex\":0,\"soundOn\":true,\"textSize\":2}", settings, kDefaultSettings,
         "InvalidCastException: Specified cast is not valid."},
        {"text size must not be null", Key::Settings,
         "{\"popupText\":\"Hi\",\"themeIndex\":0,\"soundOn\":true,\"textSize\":null}", settings, kDefaultSettings,
         "NullReferenceException"},
        {"a name kept as the player typed it", Key::Settings,
         "{\"popupText\":\"Tilt to roll\",\"themeIndex\":0,\"soundOn\":true,\"textSize\":2}", settings, "Tilt to roll 0 0 1 2 0 "},
        {"the gameplay sentence an earlier default stored reads as the default name", Key::Settings,
         "{\"popupText\":\"Tilt to roll the ball into the goal!\",\"themeIndex\":0,\"soundOn\":true,\"textSize\":2}", settings,
         "Player 0 0 1 2 0 "},
        {"and so does that sentence cut to the name field's length", Key::Settings,
         "{\"popupText\":\"Tilt to roll the ball int\",\"themeIndex\":0,\"soundOn\":true,\"textSize\":2}", settings,
         "Player 0 0 1 2 0 "},
        {"choices of two clamped to them", Key::Settings,
         "{\"popupText\":\"Hi\",\"themeIndex\":-4,\"prefabVariant\":9,\"soundOn\":true,\"textSize\":2,\"language\":-1}",
         settings, "Hi -4 1 1 2 0 "},
        {"slot 5 is optional", Key::TextSlots, "{\"slot1\":\"a\",\"slot2\":\"b\",\"slot3\":true,\"slot4\":4}", slots,
         "a b True 4 On"},
        {"a null slot stays null", Key::TextSlots, "{\"slot1\":\"a\",\"slot2\":null,\"slot3\":\"c\",\"slot4\":\"d\",\"slot5\":null}",
         slots, "a <null> c d <null>"},
        {"a required slot missing", Key::TextSlots, "{\"slot1\":\"a\",\"slot3\":\"c\",\"slot4\":\"d\"}", slots,
         "Ball Player Classic Easy On", "KeyNotFoundException: The given key was not present in the dictionary."},
        {"fewer named flags than members", Key::NamedFlags, "{\"named\":{\"Classic\":true,\"Stone\":false,\"Wood\":1}}", named, "101"},
        {"a named flag read by its member name", Key::NamedFlags, "{\"named\":{\"Classic\":true,\"Wood\":true}}", named,
         "11000000000", "KeyNotFoundException: The given key was not present in the dictionary."},
        {"profiles", Key::ProfileList,
         "{\"profiles\":{\"profile00\":{\"extraText\":\"one\",\"popupText\":\"two\",\"prefabVariant\":2,\"themeIndex\":1,"
         "\"levelsWon\":3,\"profileValue\":4},\"profile01\":{\"extraText\":5,\"popupText\":\"\",\"prefabVariant\":0,"
         "\"themeIndex\":0,\"levelsWon\":0,\"profileValue\":9}}}",
         profiles, "one/two/1234;5//0009;"},
        {"a profile element that is not an object", Key::ProfileList, "{\"profiles\":{\"profile00\":5}}", profiles,
         "", "InvalidCastException: The stored value is not a JSON object."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoreDirectly(c.key, c.stored);
        std::string result;
        // Created after the text is stored and anew for each case, so the counts below cover this
        // case's loads alone.
        LogCapture log;
        // RaisedBy gives "returned" when the call raises nothing. Damage must be absorbed by the
        // load, never passed on to the caller.
        EXPECT_EQ(RaisedBy([&] { result = c.read(); }), "returned");
        EXPECT_EQ(result, c.expected);
        if (c.reason == nullptr)
        {
            EXPECT_EQ(log.Entries().size(), 0u);
            EXPECT_EQ(Stored(c.key), c.stored) << "a load writes nothing";
            // What follows applies to damaged texts only.
            continue;
        }
        ASSERT_EQ(log.Entries().size(), 1u);
        // Searching backwards from position 0 can match only at the start of the message, so a
        // result of 0 means that it begins with this text.
        EXPECT_EQ(log.Entries()[0].message.rfind(std::string("The saved record '") + c.key + "' cannot be read (" + c.reason, 0), 0u)
            << log.Entries()[0].message;
        c.read();
        EXPECT_EQ(log.Entries().size(), 1u) << "the same damage is logged once";
        // The other keys with damaged texts in this table are counters, settings, text slots and
        // profiles, whose loads hand back defaults without storing them. Named flags are left out
        // of that claim. Wrapping the key in std::string makes this compare characters and not
        // addresses.
        if (std::string(c.key) != Key::NamedFlags)
        {
            EXPECT_EQ(Stored(c.key), c.stored) << "the damaged text stays until the next save";
        }
    }
}

// One damaged record never stops the game: whatever the damage, its load gives the record's
// defaults with one logged line naming its key, every other record keeps its value, and the next
// save writes the record whole again.
TEST_F(SaveManagerTest, ADamagedRecordOfEachTypeReadsAsAbsentWhileTheOthersKeepTheirValues)
{
    // One row per record type, ten in all. The test notes every summary on an empty store, then on
    // a filled one, and then damages one record at a time in three ways, comparing the damaged
    // record with the first set of summaries and the other nine with the second.
    struct RecordType
    {
        const char* key;
        // Prints the part of the record that fill changes, so that default and filled states can
        // be told apart.
        std::string (*summary)();
        // Loads and saves in one step. On a damaged record the load gives defaults, so this writes
        // a complete default record over the damage.
        void (*resave)();
        std::string wrongKind; // a JSON object with a member of a kind its reader refuses
        // The damage is enciphered for such a record, so that it gets through the decryption and
        // the JSON reader is what meets it.
        bool enciphered;
    };
    // A null array prints as empty text, so a summary cannot crash on a record without flags.
    auto bits = [](ManagedArrayOf<bool>* flags) {
        std::string text;
        for (int32_t i = 0; flags != nullptr && i < flags->length; ++i)
            text += flags->At<bool>(i) ? '1' : '0';
        return text;
    };
    // The lambdas in the table become plain function pointers and so cannot capture the local
    // bits. A static variable can be used inside them without a capture.
    static std::string (*s_Bits)(ManagedArrayOf<bool>*) = bits;
    std::string world = DefaultWorldText(1);
    // 15 is the length of "playerGoals":0 with its quotes. The search finds the first occurrence,
    // so only level00 gets the text value.
    world.replace(world.find("\"playerGoals\":0"), 15, "\"playerGoals\":\"one\"");
    // The last column holds valid JSON objects that must still fail to read. Most have a member of
    // the wrong kind, while the profile and text slot rows lack a required member. The world row
    // uses the copy changed above, and its key world01 has to match the LoadWorld(1) calls beside
    // it.
    const RecordType types[] = {
        {Key::Settings, [] { return std::to_string(SaveManager::LoadSettings()->ThemeIndex); },
         [] { SaveManager::SaveSettings(SaveManager::LoadSettings()); },
         "{\"popupText\":\"a\",\"themeIndex\":\"two\",\"soundOn\":true,\"textSize\":2}", false},
        {Key::Counters,
         [] {
             CountersRecord* r = SaveManager::LoadCounters();
             return std::to_string(r->LevelsFinished) + "/" + std::to_string(r->LevelsWon) + "/" + std::to_string(r->Credits);
         },
         [] { SaveManager::SaveCounters(SaveManager::LoadCounters()); },
         "{\"levelsFinished\":\"one\",\"levelsWon\":1,\"levelsLost\":0,\"goalsScored\":0,\"credits\":5,\"taggedTotal\":0,"
         "\"levelPlayTime\":0,\"stagePlayTime\":0}",
         false},
        {Key::NamedFlags, [] { return s_Bits(SaveManager::LoadNamedFlags()->Flags); },
         [] { SaveManager::SaveNamedFlags(SaveManager::LoadNamedFlags()); }, "{\"named\":{\"Classic\":[1],\"Stone\":true}}", false},
        {Key::ProgressFlags, [] { return std::to_string(SaveManager::LoadProgressFlags()->Balance); },
         [] { SaveManager::SaveProgressFlags(SaveManager::LoadProgressFlags()); },
         "{\"credits\":{\"a\":1},\"progress\":" + Flags("progressFlag", 5) + "}", true},
        {Key::UnlockFlags, [] { return s_Bits(SaveManager::LoadUnlockFlags()->Flags); },
         [] { SaveManager::SaveUnlockFlags(SaveManager::LoadUnlockFlags()); }, "{\"unlocks\":7}", false},
        {Key::OptionFlags, [] { return s_Bits(SaveManager::LoadOptionFlags()->Flags); },
         [] { SaveManager::SaveOptionFlags(SaveManager::LoadOptionFlags()); }, "{\"options\":\"x\"}", false},
        {"world01", [] { return std::to_string(SaveManager::LoadWorld(1)->Levels->At<LevelRecord*>(0)->PlayerGoals); },
         [] { SaveManager::SaveWorld(SaveManager::LoadWorld(1)); }, world, false},
        {Key::EntryList,
         [] {
             std::string text;
             EntryListRecord* r = SaveManager::LoadEntries();
             for (int32_t i = 0; i < r->Entries->length; ++i)
                 text += r->Entries->At<EntryRecord*>(i)->Locked ? '1' : '0';
             return text;
         },
         [] { SaveManager::SaveEntries(SaveManager::LoadEntries()); }, "{\"entries\":{\"entry00\":7}}", false},
        {Key::ProfileList,
         [] {
             ProfileListRecord* r = SaveManager::LoadProfiles();
             return r->Profiles == nullptr || r->Profiles->length == 0 ? std::string("none") : std::to_string(r->Profiles->length);
         },
         [] { SaveManager::SaveProfiles(SaveManager::LoadProfiles()); }, "{\"profiles\":{\"profile00\":{\"extraText\":\"a\"}}}", false},
        {Key::TextSlots, [] { return Utf8(SaveManager::LoadTextSlots()->Slot1); },
         [] { SaveManager::SaveTextSlots(SaveManager::LoadTextSlots()); },
         "{\"slot2\":\"b\",\"slot3\":\"c\",\"slot4\":\"d\"}", false},
    };
    // Taken while the store is still empty, so these are the summaries of absent records.
    std::map<std::string, std::string> defaults;
    for (const RecordType& type : types)
        defaults[type.key] = type.summary();

    // A store in which every record differs from its defaults.
    auto fill = [] {
        // Starts from an empty store, so nothing left by an earlier round of damage can reach the
        // next one.
        SaveManager::DeleteAll();
        SettingsRecord* settings = SaveManager::LoadSettings();
        settings->ThemeIndex = 2;
        SaveManager::SaveSettings(settings);
        CountersRecord* counters = SaveManager::LoadCounters();
        counters->LevelsFinished = 4;
        counters->LevelsWon = 3;
        counters->Credits = 40;
        SaveManager::SaveCounters(counters);
        NamedFlagsRecord* named = SaveManager::LoadNamedFlags();
        named->Flags->At<bool>(5) = true;
        SaveManager::SaveNamedFlags(named);
        ProgressFlagsRecord* progress = SaveManager::LoadProgressFlags();
        progress->Balance = 9;
        SaveManager::SaveProgressFlags(progress);
        UnlockFlagsRecord* unlocks = SaveManager::LoadUnlockFlags();
        unlocks->Flags->At<bool>(3) = true;
        SaveManager::SaveUnlockFlags(unlocks);
        OptionFlagsRecord* options = SaveManager::LoadOptionFlags();
        options->Flags->At<bool>(1) = true;
        SaveManager::SaveOptionFlags(options);
        WorldRecord* world1 = SaveManager::LoadWorld(1);
        world1->Levels->At<LevelRecord*>(0)->PlayerGoals = 3;
        SaveManager::SaveWorld(world1);
        // Changes the entry list. Its summary goes from 0111111 to 0011111 when world 2 is
        // unlocked.
        SaveManager::UnlockWorld(2);
        ProfileListRecord* profiles = SaveManager::LoadProfiles();
        // After DeleteAll the profile array is null, so there is no element to change and a new
        // array of one has to be made first.
        profiles->Profiles = static_cast<ManagedArrayOf<ProfileRecord*>*>(NewManagedArray(&ProfileRecord::s_ManagedClass, 1));
        ProfileRecord* profile = NewRecord<ProfileRecord>();
        profile->Text1 = Text("one");
        profile->Text2 = Text("two");
        profiles->Profiles->At<ProfileRecord*>(0) = profile;
        SaveManager::SaveProfiles(profiles);
        TextSlotsRecord* slots = SaveManager::LoadTextSlots();
        slots->Slot1 = Text("mine");
        SaveManager::SaveTextSlots(slots);
    };
    fill();
    std::map<std::string, std::string> kept;
    for (const RecordType& type : types)
    {
        kept[type.key] = type.summary();
        // Guards the test itself. If a summary were the same in both states, the later comparisons
        // with the defaults would pass without proving anything.
        EXPECT_NE(kept[type.key], defaults[type.key]) << type.key << ": the filled store differs from the defaults";
    }

    for (const RecordType& type : types)
    {
        // The first text breaks off in the middle of an array and does not parse. The second
        // parses but is not an object. The third is an object whose members fail.
        const std::string damages[][2] = {{"invalid JSON", "{\"a\":[1,"}, {"a JSON array", "[1,2]"}, {"a member of the wrong kind", type.wrongKind}};
        for (const auto& damage : damages)
        {
            SCOPED_TRACE(std::string(type.key) + ", " + damage[0]);
            // Refilled for each damage, since the previous round ended by saving defaults over
            // this record.
            fill();
            // Encrypting here relies on fill having loaded the progress flags already, as that
            // load gives the cipher its initialisation vector.
            const std::string text =
                type.enciphered ? ManagedStringToUtf8(SaveCipher::Encrypt(Text(damage[1].c_str()), Text(kPassPhrase))) : damage[1];
            StoreDirectly(type.key, text);
            // Starts after fill and the raw store, so only the loads under test are counted. It
            // stays open to the end of the round, which also proves that reading the other records
            // and saving this one log nothing more.
            LogCapture log;
            std::string read;
            EXPECT_EQ(RaisedBy([&] { read = type.summary(); }), "returned");
            EXPECT_EQ(read, defaults[type.key]) << "treated as absent";
            EXPECT_EQ(RaisedBy([&] { type.summary(); }), "returned");
            ASSERT_EQ(log.Entries().size(), 1u) << "logged once: " << log.Text();
            EXPECT_NE(log.Entries()[0].message.find(std::string("The saved record '") + type.key + "' cannot be read ("), std::string::npos)
                << log.Entries()[0].message;
            for (const RecordType& other : types)
            {
                // Comparing pointers is enough, because both keys come from the same table and a
                // row is skipped only against itself.
                if (other.key != type.key)
                {
                    EXPECT_EQ(other.summary(), kept[other.key]) << other.key << " keeps its value";
                }
            }
            // The load inside resave still meets the damage unless the record was already created
            // again. After the save, the next summary must read a whole record without a new line
            // in the log.
            type.resave();
            EXPECT_EQ(type.summary(), defaults[type.key]);
            EXPECT_EQ(log.Entries().size(), 1u) << "rewritten whole, the record reads again: " << log.Text();
        }
    }
}

// A null slot is what a cleared slot holds, and the pending-slot comparison treats it as a value.
TEST_F(SaveManagerTest, TextSlotsSavedWithNullSlotsLoadBackAsSaved)
{
    TextSlotsRecord* slots = SaveManager::LoadTextSlots();
    slots->Slot1 = Text("kept");
    // Slot 2 is required and slot 5 is optional, so leaving a null out of the text would go wrong
    // in two ways: without slot 2 the whole record would fail to load, and without slot 5 the
    // default "On" would come back.
    slots->Slot2 = nullptr;
    slots->Slot5 = nullptr;
    SaveManager::SaveTextSlots(slots);
    EXPECT_EQ(Stored(Key::TextSlots), "{\"slot1\":\"kept\",\"slot2\":null,\"slot3\":\"Classic\",\"slot4\":\"Easy\",\"slot5\":null}");
    // Opens the store again so that the load below reads what was saved to the file.
    OpenStore();
    LogCapture log;
    TextSlotsRecord* loaded = nullptr;
    EXPECT_EQ(RaisedBy([&] { loaded = SaveManager::LoadTextSlots(); }), "returned");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Utf8(loaded->Slot1), "kept");
    EXPECT_EQ(loaded->Slot2, nullptr);
    EXPECT_EQ(Utf8(loaded->Slot3), "Classic");
    EXPECT_EQ(Utf8(loaded->Slot4), "Easy");
    EXPECT_EQ(loaded->Slot5, nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

// A world is stricter than the counters about its members and is also repaired at once: the load
// that refuses the text stores a new default world in its place, where damaged counters keep their
// text until a save.
TEST_F(SaveManagerTest, WorldRecordsNeedEveryMember)
{
    std::string text = DefaultWorldText(2);
    const std::string member = "\"spare\":0,";
    // Removes the first match, so one member of level00 is gone while the other nine levels are
    // complete. That is still enough to refuse the whole record.
    text.erase(text.find(member), member.size());
    StoreDirectly("world02", text);
    LogCapture log;
    EXPECT_EQ(RaisedBy([] { SaveManager::LoadWorld(2); }), "returned");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("'world02' cannot be read (KeyNotFoundException"), std::string::npos) << log.Entries()[0].message;
    EXPECT_EQ(Stored("world02"), DefaultWorldText(2)) << "treated as absent: created again";
}

// A world record that reads but holds fewer levels, stages or items than a world has (the map's
// pads index every stage) loads completed with the defaults of a new world, keeping what it holds;
// the stored text stays as it was until the next save stores the whole record.
TEST_F(SaveManagerTest, AShortWorldRecordLoadsCompletedWithDefaultsAndItsNextSaveStoresItWhole)
{
    // Cuts from the stages member to the end of the text and puts back an empty stages object and
    // the brace that closes the record.
    std::string noStages = DefaultWorldText(1);
    noStages.replace(noStages.find("\"stages\":{"), std::string::npos, "\"stages\":{}}");
    std::string oneLevel = DefaultWorldText(1);
    // Cuts from level01 up to the brace that closes the levels object, which leaves level00 alone
    // in it. Both searches run before the text changes, so the position and the length fit
    // together.
    oneLevel.replace(oneLevel.find(",\"level01\""), oneLevel.find("},\"stages\"") - oneLevel.find(",\"level01\""), "");
    std::string fewItems = DefaultWorldText(1);
    // Shortens the first stage to item00 and leaves the second stage complete. That one flag is
    // then set, so that a completion which rebuilt the stage from defaults would lose it and be
    // noticed.
    fewItems.replace(fewItems.find(",\"item01\""), fewItems.find("}},\"stage01\"") - fewItems.find(",\"item01\""), "");
    const std::string unset = "\"item00\":false", set = "\"item00\":true";
    fewItems.replace(fewItems.find(unset), unset.size(), set);
    const std::string shorts[] = {noStages, oneLevel, fewItems};
    for (const std::string& stored : shorts)
    {
        SCOPED_TRACE(stored);
        StoreDirectly("world01", stored);
        LogCapture log;
        WorldRecord* world = SaveManager::LoadWorld(1);
        EXPECT_TRUE(log.Entries().empty()) << "a short record is no damage";
        ASSERT_EQ(world->Levels->length, SaveManager::LevelsPerWorld);
        ASSERT_EQ(world->Stages->length, SaveManager::StagesPerWorld);
        for (int32_t i = 0; i < SaveManager::LevelsPerWorld; ++i)
        {
            // The numbers of the added levels must follow their position, so a record that held
            // only level 1 gets 2 to 10.
            EXPECT_EQ(world->Levels->At<LevelRecord*>(i)->Level, i + 1);
            EXPECT_TRUE(world->Levels->At<LevelRecord*>(i)->IsDefault);
        }
        for (int32_t i = 0; i < SaveManager::StagesPerWorld; ++i)
        {
            LevelItemsRecord* stage = world->Stages->At<LevelItemsRecord*>(i);
            EXPECT_EQ(stage->Stage, i + 1);
            ASSERT_NE(stage->Collected, nullptr);
            ASSERT_EQ(stage->Collected->length, SaveManager::ItemsPerStage);
            // The loop variable is a reference into shorts, so comparing addresses tells which
            // text is being tested. Only the shortened-items text has a set flag, in its first
            // stage, which gives a count of 1 there and 0 elsewhere.
            EXPECT_EQ(SaveManager::CountCollected(stage), &stored == &shorts[2] && i == 0 ? 1 : 0) << "the kept flag stays";
        }
        // The completion happens in memory alone, so at this point the store must still hold the
        // short text.
        EXPECT_EQ(Stored("world01"), stored);
        SaveManager::SaveWorld(world);
        std::string whole = DefaultWorldText(1);
        // The first item00 in the full text belongs to the first stage, the same flag that was set
        // in the short text.
        if (&stored == &shorts[2])
            whole.replace(whole.find(unset), unset.size(), set);
        EXPECT_EQ(Stored("world01"), whole);
    }
}

// Unlike the named flags, whose defaults include Classic and Stone, the named items start with
// none owned.
const char kNoNamedItems[] =
    "{\"Classic\":false,\"Stone\":false,\"Wood\":false,\"Glass\":false,\"Metal\":false,\"Ice\":false,\"Lava\":false,\"Gold\":false,\"Crystal\":false,\"Marble\":false,\"Star\":false}";

// Covers the full path of the one enciphered record: the first load creates and stores it, a
// direct decryption shows the JSON inside, and a save is read back after reopening. Then come the
// refusal of unenciphered text and the case of missing settings.
TEST_F(SaveManagerTest, TheProgressFlagsAreStoredEncipheredUnderTheDataSettingsAndAPlainTextIsRefused)
{
    ProgressFlagsRecord* fresh = SaveManager::LoadProgressFlags();
    EXPECT_EQ(fresh->Balance, 0);
    EXPECT_EQ(fresh->StockA, 10);
    EXPECT_EQ(fresh->StockB, 10);
    ASSERT_EQ(fresh->Flags->length, 5);

    const std::string stored = Stored(Key::ProgressFlags);
    // The JSON begins with a brace, so finding none shows that the text was not stored in the
    // clear.
    EXPECT_EQ(stored.find('{'), std::string::npos) << "no plain JSON in the store";
    // Decrypt works with a vector held by the cipher and not passed to it, so the test sets the
    // expected one itself before reading the stored text.
    ASSERT_TRUE(SaveCipher::SetInitialisationVector(Text(kVector)));
    EXPECT_EQ(Utf8(SaveCipher::Decrypt(Text(stored.c_str()), Text(kPassPhrase))),
              "{\"credits\":0,\"stockA\":10,\"stockB\":10,\"progress\":" + Flags("progressFlag", 5) + ",\"worldItemsA\":" +
                  Flags("worldItem", 7) + ",\"worldItemsB\":" + Flags("worldItem", 7) + ",\"namedItems\":" + kNoNamedItems + "}");

    fresh->Balance = 42;
    fresh->Flags->At<bool>(3) = true;
    SaveManager::SaveProgressFlags(fresh);
    OpenStore();
    ProgressFlagsRecord* reread = SaveManager::LoadProgressFlags();
    EXPECT_EQ(reread->Balance, 42);
    EXPECT_TRUE(reread->Flags->At<bool>(3));

    // A stock member missing reads as 0, not as its default.
    StoreDirectly(Key::ProgressFlags, ManagedStringToUtf8(SaveCipher::Encrypt(
                      Text(("{\"credits\":3,\"progress\":" + Flags("progressFlag", 5) + "}").c_str()), Text(kPassPhrase))));
    EXPECT_EQ(SaveManager::LoadProgressFlags()->StockA, 0);

    // This text has the credits, both stocks and the flags, so the only thing wrong with it is
    // that it is not enciphered. Its 3 credits would show up in Balance if it were accepted.
    const std::string plain = "{\"credits\":3,\"stockA\":1,\"stockB\":1,\"progress\":" + Flags("progressFlag", 5) + "}";
    StoreDirectly(Key::ProgressFlags, plain);
    {
        LogCapture log;
        ProgressFlagsRecord* refused = SaveManager::LoadProgressFlags();
        EXPECT_EQ(refused->Balance, 0) << "the defaults, not the plain text's 3";
        EXPECT_EQ(refused->StockA, 10);
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    EXPECT_NE(Stored(Key::ProgressFlags), plain) << "the refused text is replaced by the enciphered defaults";
    // The load above replaced the plain text, so it is put back as a marker. If the failing create
    // below wrote anything, this text would be gone.
    StoreDirectly(Key::ProgressFlags, plain);

    // Without the data settings nothing is enciphered under a key of the program's own.
    GetBootConfigData().Set(SaveManager::kPassPhraseOption, "");
    // A missing setting is not treated like damaged data. The create raises instead of falling
    // back, and the unchanged text shows that it does so before it writes.
    EXPECT_EQ(RaisedBy([] { SaveManager::CreateProgressFlags(); }),
              "InvalidOperationException: The game's data has no progress cipher setting");
    EXPECT_EQ(Stored(Key::ProgressFlags), plain);
}

// The shop's item arrays are kept with the progress flags, and a record stored before they were
// loads with one entry per world and per named flag, none owned.
TEST_F(SaveManagerTest, TheShopsItemArraysRoundTripAndOlderRecordsLoadWithNoneOwned)
{
    // The cipher takes its vector from the data's settings on the first load; this test enciphers
    // before any load.
    ASSERT_TRUE(SaveCipher::SetInitialisationVector(Text(kVector)));
    // Stores the JSON in the form that the save manager itself writes, so a load judges its
    // content and does not refuse it for being plain.
    auto storeEnciphered = [&](const std::string& json) {
        StoreDirectly(Key::ProgressFlags, ManagedStringToUtf8(SaveCipher::Encrypt(Text(json.c_str()), Text(kPassPhrase))));
    };
    // An older record: one progress flag is set and the three item arrays are absent.
    storeEnciphered("{\"credits\":250,\"stockA\":1,\"stockB\":2,\"progress\":" + Flags("progressFlag", 5, 1) + "}");
    ProgressFlagsRecord* older = SaveManager::LoadProgressFlags();
    EXPECT_EQ(older->Balance, 250);
    for (ManagedArrayOf<bool>* items : {older->WorldItemsA, older->WorldItemsB, older->NamedItems})
    {
        ASSERT_NE(items, nullptr);
        for (int32_t i = 0; i < items->length; ++i)
            EXPECT_FALSE(items->At<bool>(i));
    }
    EXPECT_EQ(older->WorldItemsA->length, SaveManager::WorldCount);
    EXPECT_EQ(older->WorldItemsB->length, SaveManager::WorldCount);
    EXPECT_EQ(older->NamedItems->length, kNamedFlagIdCount);

    // Marks the first world in one array and the last in the other, so arrays that were swapped or
    // shifted by one would show after the reload.
    older->WorldItemsA->At<bool>(0) = true;
    older->WorldItemsB->At<bool>(6) = true;
    // Named items are indexed by NamedFlagId, and the enum value has to be converted to an index
    // explicitly.
    older->NamedItems->At<bool>(int32_t(NamedFlagId::Lava)) = true;
    SaveManager::SaveProgressFlags(older);
    OpenStore();
    ProgressFlagsRecord* reread = SaveManager::LoadProgressFlags();
    EXPECT_TRUE(reread->WorldItemsA->At<bool>(0));
    EXPECT_FALSE(reread->WorldItemsA->At<bool>(1));
    EXPECT_TRUE(reread->WorldItemsB->At<bool>(6));
    EXPECT_TRUE(reread->NamedItems->At<bool>(int32_t(NamedFlagId::Lava)));
    EXPECT_FALSE(reread->NamedItems->At<bool>(int32_t(NamedFlagId::Gold)));

    // A shorter stored array grows and keeps its entries; one without its first entry fails the load.
    storeEnciphered("{\"credits\":0,\"progress\":" + Flags("progressFlag", 5) + ",\"worldItemsA\":" + Flags("worldItem", 3, 2) + "}");
    // Three entries were stored, the first two of them true. After growing to the world count,
    // index 1 must still be true and index 2 still false.
    ProgressFlagsRecord* grown = SaveManager::LoadProgressFlags();
    ASSERT_EQ(grown->WorldItemsA->length, SaveManager::WorldCount);
    EXPECT_TRUE(grown->WorldItemsA->At<bool>(1));
    EXPECT_FALSE(grown->WorldItemsA->At<bool>(2));
    // The object has one member, but its key is worldItem01 where worldItem00 is needed. One bad
    // array costs the whole record, so Balance falls to 0 although the text holds 7.
    storeEnciphered("{\"credits\":7,\"progress\":" + Flags("progressFlag", 5) + ",\"worldItemsB\":{\"worldItem01\":false}}");
    LogCapture log;
    EXPECT_EQ(SaveManager::LoadProgressFlags()->Balance, 0) << "an array without its first entry: the record's defaults";
    EXPECT_EQ(log.Entries().size(), 1u);
}

// Each Extend call is run on a record that reads well but has too few flags. The added flags must
// be false and the stored ones unchanged, for example 30 unlocks with two set become 36 with the
// same two set.
TEST_F(SaveManagerTest, ExtendingGrowsShortFlagArraysAndKeepsTheirFlags)
{
    StoreDirectly(Key::UnlockFlags, "{\"unlocks\":" + Flags("unlock", 30, 2) + "}");
    SaveManager::ExtendUnlockFlags();
    EXPECT_EQ(Stored(Key::UnlockFlags), "{\"unlocks\":" + Flags("unlock", 36, 2) + "}");

    // Classic is true by default, so storing it as false shows whether the stored flags are kept
    // or reset to their defaults.
    StoreDirectly(Key::NamedFlags, "{\"named\":{\"Classic\":false,\"Stone\":true}}");
    SaveManager::ExtendNamedFlags();
    NamedFlagsRecord* named = SaveManager::LoadNamedFlags();
    ASSERT_EQ(named->Flags->length, kNamedFlagIdCount);
    EXPECT_FALSE(named->Flags->At<bool>(0));
    EXPECT_TRUE(named->Flags->At<bool>(1));
    // Index 7 is Gold, beyond the two stored flags, and so one of those added.
    EXPECT_FALSE(named->Flags->At<bool>(7));

    StoreDirectly(Key::OptionFlags, "{\"options\":{\"RewardShown\":true}}");
    SaveManager::ExtendOptionFlags();
    OptionFlagsRecord* options = SaveManager::LoadOptionFlags();
    ASSERT_EQ(options->Flags->length, kOnceFlagIdCount);
    EXPECT_TRUE(options->Flags->At<bool>(0));

    // The array already has its full length here. Comparing the whole text shows that a second
    // extension neither adds nor resets flags.
    const std::string full = Stored(Key::OptionFlags);
    StoreDirectly(Key::OptionFlags, full);
    SaveManager::ExtendOptionFlags();
    EXPECT_EQ(Stored(Key::OptionFlags), full) << "a long enough array is left alone";
}

TEST_F(SaveManagerTest, UnlockingWorldsTwoToSevenOnly)
{
    struct Case
    {
        int32_t world;
        // Entries count from zero and worlds from one, so world 2 is entry 1 and world 7 is entry
        // 6.
        int32_t unlockedEntry; // -1: nothing changes
    };
    // World 1 is already unlocked, and 0 and 8 lie just outside the range on either side. These
    // three must be ignored without raising.
    const Case cases[] = {{1, -1}, {8, -1}, {0, -1}, {2, 1}, {7, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.world);
        // Starts over for each case, or a world unlocked by one case would still be open in the
        // next.
        SaveManager::DeleteAll();
        SaveManager::CreateEntries();
        const std::string before = Stored(Key::EntryList);
        SaveManager::UnlockWorld(c.world);
        EntryListRecord* list = SaveManager::LoadEntries();
        // Entry 0 is open in every case. With an unlockedEntry of -1 no index matches, so the
        // other six must stay locked.
        for (int32_t i = 0; i < 7; ++i)
            EXPECT_EQ(list->Entries->At<EntryRecord*>(i)->Locked, i != 0 && i != c.unlockedEntry) << i;
        if (c.unlockedEntry < 0)
        {
            EXPECT_EQ(Stored(Key::EntryList), before);
        }
    }
}

TEST_F(SaveManagerTest, StarsAndTheBetterResult)
{
    struct StarCase
    {
        int32_t points, player, opponent, stars;
    };
    // The points do not decide the stars on their own: 100 points in a 1-0 result earn 3 stars,
    // while 480 points in a 4-2 result earn 2. In the extreme rows, adding two of the counts in 32
    // bits would overflow, which is undefined for signed integers.
    const StarCase stars[] = {{300, 3, 1, 3}, {250, 2, 1, 2}, {120, 1, 2, 1}, {0, 0, 0, 0}, {-50, 1, -1, 0},
                              {100, 1, 0, 3}, {0, 2, 3, 1}, {480, 4, 2, 2},
                              // a tampered store's counts: wide sums, no wrap
                              {INT32_MAX, INT32_MAX, INT32_MAX, 1}, {INT32_MIN, INT32_MIN, INT32_MIN, 0}};
    for (const StarCase& c : stars)
        EXPECT_EQ(SaveManager::Stars(c.points, c.player, c.opponent), c.stars) << c.points << " " << c.player << "-" << c.opponent;

    // Takes the goals first and the points last, the reverse of the order in Stars. Each call
    // makes a new record, so two results with equal values can still be told apart by address.
    auto result = [](int32_t player, int32_t opponent, int32_t points) {
        LevelRecord* r = NewRecord<LevelRecord>();
        r->PlayerGoals = player;
        r->OpponentGoals = opponent;
        r->Points = points;
        return r;
    };
    struct BetterCase
    {
        const char* what;
        LevelRecord* kept;
        LevelRecord* made;
        const char* expected; // "kept", "new" or "null"
    };
    // A loss cannot replace a win however many points it has, as with 900 against 100. Between two
    // wins the new one is taken on a tie or when it has more stars, even with fewer points.
    // Without a win on either side there is nothing to keep and the answer is null.
    const BetterCase better[] = {
        {"a better win replaces", result(2, 1, 200), result(3, 0, 300), "new"},
        {"fewer points keep the win", result(3, 0, 300), result(3, 0, 200), "kept"},
        {"neither a win", result(0, 0, 0), result(1, 2, 100), "null"},
        {"a loss never replaces a win", result(1, 0, 100), result(0, 1, 900), "kept"},
        {"ties take the new", result(2, 1, 200), result(2, 1, 200), "new"},
        {"more stars with fewer points", result(2, 1, 150), result(1, 0, 100), "new"},
        {"fewer stars and fewer points", result(1, 0, 90), result(5, 0, 50), "kept"},
        {"no kept result", nullptr, result(1, 0, 10), "new"},
    };
    for (const BetterCase& c : better)
    {
        // BetterResult hands back one of its two arguments or null, so comparing pointers tells
        // which one was chosen.
        LevelRecord* chosen = SaveManager::BetterResult(c.kept, c.made);
        // Null has to be tested first. In the last case the kept record is itself null, and a null
        // answer would otherwise be reported as "kept".
        EXPECT_STREQ(chosen == nullptr ? "null" : chosen == c.kept ? "kept" : "new", c.expected) << c.what;
    }
    EXPECT_FALSE(SaveManager::IsWin(nullptr));

    // Each row holds two numbers and their expected sum, which stops at the 32-bit limits.
    // INT32_MAX - 1 plus 1 reaches the limit exactly, and INT32_MAX plus INT32_MIN gives a plain
    // -1.
    const int32_t sums[][3] = {{1, 2, 3}, {INT32_MAX, 1, INT32_MAX}, {INT32_MAX - 1, 1, INT32_MAX}, {INT32_MIN, -1, INT32_MIN},
                               {INT32_MAX, INT32_MIN, -1}, {-5, 10, 5}};
    for (const auto& c : sums)
        EXPECT_EQ(SaveManager::SaturatedAdd(c[0], c[1]), c[2]) << c[0] << " + " << c[1];
}

// In "Level-3-5" the number after the first dash is the world and the one after the second is the
// level. The part before the first dash must be exactly Level, so "Levels-1-1" does not count.
TEST_F(SaveManagerTest, SceneNamesAndWorldBonusFlags)
{
    EXPECT_FALSE(SaveManager::IsNotLevelScene(Text("Level-3-5")));
    EXPECT_EQ(SaveManager::WorldOfScene(Text("Level-3-5")), 3);
    // The word alone passes as a level scene although it carries no world number, so a false
    // answer here does not promise that WorldOfScene can read the name.
    EXPECT_FALSE(SaveManager::IsNotLevelScene(Text("Level")));
    EXPECT_TRUE(SaveManager::IsNotLevelScene(Text("World-3")));
    EXPECT_TRUE(SaveManager::IsNotLevelScene(Text("Levels-1-1")));
    // WorldOfScene raises on a name it cannot split or parse: "MainMenu" has no second part, and
    // the x in "Level-x-1" is not a number.
    EXPECT_EQ(RaisedBy([] { SaveManager::WorldOfScene(Text("MainMenu")); }), "IndexOutOfRangeException: Index was outside the bounds of the array.");
    EXPECT_EQ(RaisedBy([] { SaveManager::WorldOfScene(Text("Level-x-1")); }), "FormatException: Input string was not in a correct format.");
    SetSceneName("Level-4-9");
    EXPECT_EQ(SaveManager::LevelOfActiveScene(), 9);

    // Worlds 1 to 7 map to the world number plus 2, which is where WorldBonus1 to WorldBonus7
    // stand among the option flags. World 7 gives 9. Numbers outside that range fall back to 3,
    // the flag of world 1.
    const int32_t bonus[][2] = {{1, 3}, {2, 4}, {7, 9}, {8, 3}, {0, 3}, {-5, 3}};
    for (const auto& c : bonus)
        EXPECT_EQ(SaveManager::WorldBonusFlag(c[0]), c[1]) << c[0];
}

TEST_F(SaveManagerTest, AStoreWithoutAFileKeepsTheRecordsForTheRunAndSaysSoOnce)
{
    // Takes the place of the fixture's store by address and lives on this test's stack, so it has
    // to be swapped out again before the test returns.
    PreferencesStore nowhere{core::string()};
    SetStandardPreferences(&nowhere);
    LogCapture log;
    CountersRecord* counters = SaveManager::LoadCounters();
    counters->LevelsWon = 4;
    EXPECT_EQ(RaisedBy([&] { SaveManager::SaveCounters(counters); }), "returned");
    EXPECT_EQ(RaisedBy([] { SaveManager::CreateWorld(2); }), "returned");
    // The value comes back although it could not be written to a file, so it was kept in memory.
    EXPECT_EQ(SaveManager::LoadCounters()->LevelsWon, 4);
    // The two keys are the saved counters and the created world. The first load of the counters
    // added none.
    EXPECT_EQ(nowhere.GetKeyCount(), 2u);
    // Two records were written, yet a single line is expected.
    EXPECT_EQ(log.Entries().size(), 1u) << log.Text();
    // The checks above are EXPECT and not ASSERT, so a failed one does not leave the test before
    // this line. Otherwise the standard preferences would go on pointing at a destroyed store.
    SetStandardPreferences(m_Store.get());
}

TEST_F(SaveManagerTest, StartPopsTheObjectInToItsScale)
{
    ZelkoEngine::GameObject* object = Make("Pop");
    // Three different values, none of them 1, so a mixed-up axis or a scale reset to one would be
    // noticed.
    object->get_transform()->set_localScale(ZelkoEngine::Vector3{2.0f, 3.0f, 4.0f});
    SaveManager* manager = object->AddComponent<SaveManager>();
    // The first frame runs the component's start, which remembers the object's scale and begins
    // one tween on it.
    Frame();
    EXPECT_EQ(manager->RememberedScale.x, 2.0f);
    EXPECT_EQ(manager->RememberedScale.z, 4.0f);
    EXPECT_EQ(Tween::Count(object), 1);
    // Enough frames to take the tween to its end, where the object must be back at its own scale
    // and the tween no longer counted.
    Frame(12);
    const ZelkoEngine::Vector3 scale = object->get_transform()->get_localScale();
    EXPECT_NEAR(scale.x, 2.0f, 1e-5f);
    EXPECT_NEAR(scale.y, 3.0f, 1e-5f);
    EXPECT_NEAR(scale.z, 4.0f, 1e-5f);
    EXPECT_EQ(Tween::Count(object), 0) << "done after 2 seconds";
    // The tween driver is held in a static member and would outlive this test, so the tweens are
    // stopped and its object is destroyed if it exists.
    Tween::Stop();
    if (ZelkoEngine::Object::op_Implicit(Tween::s_Driver))
        Destroy(Tween::s_Driver->get_gameObject());
}
}
