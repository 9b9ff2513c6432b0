// The intro's wait before the main menu and the code entry screen's codes.
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Menus/Intro/IntroLayoutSet.h"
#include "Game/Menus/Intro/IntroScreen.h"
#include "Game/Menus/CodeEntry/SettingsScreen.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "Game/Services/SaveManager.h"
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
#include "Platform/ManagedRuntime/ManagedStrings.h"

using namespace ScreenTestSupport;

namespace
{
class IntroTest : public ScreenTest
{
protected:
    // Puts the layout set on the object before the screen, and sets both times before any frame
    // runs, so the wait starts with the caller's values and not with the constructor's. The caller
    // has to run the frames.
    IntroScreen* MakeIntro(float wait, float extra)
    {
        ZelkoEngine::GameObject* holder = Make("Intro");
        IntroLayoutSet* set = holder->AddComponent<IntroLayoutSet>();
        set->deviceClass = 1;
        set->skin = NewSkin(1);
        set->descriptors = NewLayout(1);
        set->descriptors->At<GuiRectSpec*>(0) = At(112, 84, 800, 600);
        IntroScreen* intro = holder->AddComponent<IntroScreen>();
        intro->splashTexture = NewTexture();
        intro->waitSeconds = wait;
        intro->iPhoneExtraSeconds = extra;
        return intro;
    }
};

// The wait becomes 2 + 6 = 8 seconds. The scene cannot be loaded in the test, so the logged
// failure is the sign that the load was requested.
TEST_F(IntroTest, OnThePhonePlayerTheMainMenuLoadsAfterTheWaitAndTheExtraSeconds)
{
    LogCapture log;
    IntroScreen* intro = MakeIntro(2.0f, 6.0f);
    m_Time.RunScriptFrames(1, 0.1); // start-up: the coroutine's first step
    EXPECT_FLOAT_EQ(intro->waitSeconds, 8.0f) << "the field itself grows on the phone player";
    const std::vector<Drawn> drawn = Repaint();
    // The picture keeps its square shape: it is scaled to the height of 600, and the spare 800 -
    // 600 = 200 pixels of width are split evenly, giving x 112 + 100 = 212.
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(intro->splashTexture), Rectf(212, 84, 600, 600))) << "fitted in the set's rectangle";
    // With the start-up frame this makes 79 frames, or 7.9 s. The four after it reach 8.3 s, a
    // small margin past the 8 s mark, and the count of 1 shows that the load is not repeated.
    m_Time.RunScriptFrames(78, 0.1);
    EXPECT_EQ(CountLines(log, "couldn't be loaded"), 0u) << "7.9 s";
    m_Time.RunScriptFrames(4, 0.1);
    EXPECT_EQ(CountLines(log, LoadFailureOf(GameNames::SceneNames::Entry0)), 1u);
}

// Even a wait of 0 costs one frame: the first frame only starts the wait and the second loads.
TEST_F(IntroTest, AWaitOf0LoadsOnTheNextFrameAndTheConstructorsValuesAre2And6)
{
    LogCapture log;
    MakeIntro(0.0f, 0.0f);
    m_Time.RunScriptFrames(1, 0.1);
    EXPECT_EQ(CountLines(log, "couldn't be loaded"), 0u);
    m_Time.RunScriptFrames(1, 0.1);
    EXPECT_EQ(CountLines(log, LoadFailureOf(GameNames::SceneNames::Entry0)), 1u);
    // No frame runs after this screen is created, so waitSeconds is read before the extra seconds
    // are added to it.
    IntroScreen* fresh = Make("Fresh")->AddComponent<IntroScreen>();
    EXPECT_FLOAT_EQ(fresh->waitSeconds, 2.0f);
    EXPECT_FLOAT_EQ(fresh->iPhoneExtraSeconds, 6.0f);
}

class CodeScreenTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        ZelkoEngine::GameObject* holder = Make("Settings");
        m_ScreenSource = holder->AddComponent<ZelkoEngine::AudioSource>();
        m_Code = holder->AddComponent<SettingsScreen>();
        m_Code->clickClip = NewClip();
        m_Skin = NewSkin(3);
        // The three skins are one object, as are the three layouts below, so the result does not
        // depend on which of them the screen picks.
        m_Code->skin0 = m_Code->skin1 = m_Code->skin2 = m_Skin;
        ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(SettingsScreen::kSlotCount);
        // The four controls are stacked in a column without overlap, so a click inside one
        // rectangle reaches only that control. Submit is at y 60 and back at y 160; the tests
        // click these same rectangles.
        GuiRectSpec* const slots[SettingsScreen::kSlotCount] = {Spec(1, 1, 1, 1, 0, 0, 0, 0), At(10, 10, 300, 40), At(10, 60, 100, 40),
                                                              At(10, 110, 300, 40), At(10, 160, 100, 40)};
        for (int32_t slot = 0; slot < SettingsScreen::kSlotCount; ++slot)
            layout->At<GuiRectSpec*>(slot) = slots[slot];
        m_Code->layout0 = m_Code->layout1 = m_Code->layout2 = layout;
        Frame(2);
    }

    // Runs a code without going through the submit button and returns the status it leaves. Stored
    // data is not reset between calls, so a code works on what earlier ones in the same test left
    // behind.
    std::string Apply(const std::string& code)
    {
        m_Code->typedText = Text(code.c_str());
        m_Code->ApplyCode();
        return ManagedStringToUtf8(m_Code->statusText);
    }

    SettingsScreen* m_Code = nullptr;
    ZelkoEngine::AudioSource* m_ScreenSource = nullptr;
    ZelkoEngine::GUISkin* m_Skin = nullptr;
};

TEST_F(CodeScreenTest, TheFieldHoldsAt25CharactersAndSubmitClicksAndApplies)
{
    m_Code->typedText = Text("abcdefghijklmnopqrstuvwxyz");
    std::vector<Drawn> drawn = Repaint();
    // The repaint itself cuts the text and writes it back to typedText: of the 26 letters only the
    // z is lost.
    EXPECT_EQ(ManagedStringToUtf8(m_Code->typedText), "abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(TextsOfStyle(drawn, CustomStyle(m_Skin, 2)), (std::vector<std::string>{GameNames::CodePromptText}));
    m_Code->typedText = Text("coins_3");
    Click(Rectf(10, 60, 100, 40));
    EXPECT_EQ(OneShotsOf(m_Code->clickClip, m_ScreenSource), 1u);
    EXPECT_EQ(SaveManager::LoadCounters()->Credits, 8) << "5 to start with, and 3";
    EXPECT_EQ(ManagedStringToUtf8(m_Code->typedText), "coins_3") << "the text stays in the field";
}

// The cases form one running total and depend on their order. An invalid code must leave the total
// as the case before it did.
TEST_F(CodeScreenTest, CoinsCodesAddTheirNumberToTheStoredCoinsAndAnythingElseIsInvalid)
{
    struct Case
    {
        const char* code;
        const char* status;
        // The stored total after this case, not the amount added.
        int32_t coins;
    };
    // The total goes 5 + 0 = 5, then 5 - 7 = -2. 99999999999 does not fit in 32 bits and is
    // refused, while 2147483647 is accepted and gives 2147483645. Adding 10 then passes the
    // maximum and wraps: 2147483655 - 4294967296 = -2147483641.
    const Case cases[] = {
        {"coins_0", GameNames::CoinsAddedText, 5},         {"coins_-7", GameNames::CoinsAddedText, -2},
        {"coins_x", GameNames::InvalidCodeText, -2},       {"coins_", GameNames::InvalidCodeText, -2},
        {"coins_99999999999", GameNames::InvalidCodeText, -2}, {"coins_2147483647", GameNames::CoinsAddedText, 2147483645},
        {"coins_10", GameNames::CoinsAddedText, -2147483641}, {"gold_5", GameNames::InvalidCodeText, -2147483641},
        {"coins5", GameNames::InvalidCodeText, -2147483641},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Apply(c.code), c.status);
        EXPECT_EQ(SaveManager::LoadCounters()->Credits, c.coins) << "wrapping as managed integers do";
    }
}

TEST_F(CodeScreenTest, OnlyTheBareResetCodeEmptiesTheStoreAndReloadsTheOnceFlags)
{
    m_OnceFlags->Set(3);
    // Writing the counters back unchanged makes sure that their key exists in the store, without
    // which its absence after the reset would prove nothing.
    m_Progress->SetCounters(m_Progress->GetCounters());
    EXPECT_EQ(Apply(std::string(GameNames::ResetCodeWord) + "_"), GameNames::InvalidCodeText) << "split, and no known word";
    EXPECT_NE(Stored(GameNames::SaveKey::Counters), "<absent>");
    EXPECT_EQ(Apply(GameNames::ResetCodeWord), GameNames::ResetDoneText);
    EXPECT_EQ(Stored(GameNames::SaveKey::Counters), "<absent>");
    EXPECT_FALSE(m_OnceFlags->IsSet(3)) << "read again from the empty store";
}

TEST_F(CodeScreenTest, TheLanguageCodeSwitchesNewTablesOnlyAndTheOpenScreenKeepsItsTexts)
{
    // Builds the second language's table from the first by swapping one five-letter prefix for
    // another. The search can resume at the same place because the replacement does not contain
    // the text searched for, so the loop ends.
    std::string german = TableXml();
    for (size_t at = german.find("Text "); at != std::string::npos; at = german.find("Text ", at))
        german.replace(at, 5, "Satz ");
    m_Texts->tableAsset1 = TextAssetOf(german);
    // Kept to compare the pointer later: the screen must go on holding this very table, even
    // though the text service hands out a new one.
    TextTable* before = m_Code->texts;
    EXPECT_EQ(Apply("language_fr"), GameNames::InvalidCodeText);
    // The names run against the stored numbers: the code for German reports FirstLanguageText and
    // stores 1, while English reports SecondLanguageText and stores 0.
    EXPECT_EQ(Apply("language_de"), GameNames::FirstLanguageText);
    EXPECT_EQ(m_Progress->ReloadSettings()->Language, 1) << "stored";
    EXPECT_EQ(ManagedStringToUtf8(m_Texts->GetTable()->GetField(1)), "Satz 1");
    EXPECT_EQ(m_Code->texts, before);
    EXPECT_TRUE(DrewText(Repaint(), TextNumber(2))) << "the back button keeps the scene's language";
    EXPECT_EQ(Apply("language_en"), GameNames::SecondLanguageText);
    EXPECT_EQ(m_Progress->ReloadSettings()->Language, 0);
}

TEST_F(CodeScreenTest, TheBackButtonClicksAndItsNavigationClicksAgain)
{
    LogCapture log;
    Click(Rectf(10, 160, 100, 40));
    // One press gives two sounds, one from the button and one from the navigation it starts,
    // whereas submit gives a single one. The scene load is checked only after a few more frames.
    EXPECT_EQ(OneShotsOf(m_Code->clickClip, m_ScreenSource), 2u);
    m_Time.RunScriptFrames(4, 0.1);
    EXPECT_EQ(CountLines(log, LoadFailureOf(GameNames::SceneNames::Entry0)), 1u);
}
}
