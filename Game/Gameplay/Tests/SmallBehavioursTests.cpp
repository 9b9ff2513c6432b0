// The small behaviours over the services they stand on: the sound relay's three one-shots, the
// scene sound's looped source, the awake screen, the recentring, the text log that only grows, the
// link button that opens its link, and the save resetter's four ways of clearing saved progress.
#include <string>
#include "Game/Gameplay/SmallBehaviours/GuiTextLog.h"
#include "Game/Gameplay/SmallBehaviours/KeepAwake.h"
#include "Game/Gameplay/SmallBehaviours/LinkOpener.h"
#include "Game/Gameplay/SmallBehaviours/Recenter.h"
#include "Game/Gameplay/SmallBehaviours/SaveResetter.h"
#include "Game/Gameplay/SmallBehaviours/SceneSound.h"
#include "Game/Gameplay/SmallBehaviours/SoundRelay.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "Modules/IMGUI/Tests/IMGUITestDoubles.h"
#include "Game/Names/GameNames.h"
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
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "PlatformDependent/dEviruVuzido/ApplicationServices.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/TextRenderingModule/TextRenderingModuleClasses.h"

using namespace ScreenTestSupport;
using ZGameObject = ZelkoEngine::GameObject;
using ZelkoEngine::Vector3;

namespace
{
// The tests call the small behaviours directly or step a frame for their start, then look at the
// service or component behind each: one-shots counted per clip, a source's clip, the idle timer, a
// position, drawn text, log lines or stored save text. A behaviour that lacks its component is
// expected to end in one logged null-reference error. The sleep setting outlives the test's
// objects, so the teardown restores it.
class SmallBehavioursTest : public ScreenTest
{
protected:
    void TearDown() override
    {
        ZelkoEngine::Screen::set_sleepTimeout(-2); // the system's setting again
        ScreenTest::TearDown();
    }
};

TEST_F(SmallBehavioursTest, TheSoundRelayPlaysEachOfItsThreeSoundsOnTheSceneSoundsSource)
{
    // Three separate clips, because the one-shots are counted per clip and a shared one would hide
    // a mix-up.
    m_Sound->cueAClip = NewClip();
    m_Sound->cueBClip = NewClip();
    m_Sound->sideAGoalClip = NewClip();
    SoundRelay* relay = Make("Relay")->AddComponent<SoundRelay>();
    Frame();
    struct Case
    {
        void (SoundRelay::*play)();
        ZelkoEngine::AudioClip* clip;
    };
    // The table copies the clip pointers, so it has to come after the clips are assigned.
    const Case cases[] = {{&SoundRelay::PlayFirst, m_Sound->cueAClip},
                          {&SoundRelay::PlaySecond, m_Sound->cueBClip},
                          {&SoundRelay::PlaySideAGoal, m_Sound->sideAGoalClip}};
    for (const Case& c : cases)
    {
        const size_t before = OneShotsOf(c.clip);
        (relay->*c.play)();
        EXPECT_EQ(OneShotsOf(c.clip), before + 1);
    }
    // The first clip was played first, so a count still at 1 shows that the two later calls did
    // not play it again.
    EXPECT_EQ(OneShotsOf(m_Sound->cueAClip), 1u) << "each sound only by its own call";
}

TEST_F(SmallBehavioursTest, TheSceneSoundPlaysTheSceneClipOnItsOwnSourceAndTheScreenStaysAwake)
{
    m_Sound->sourceClipA = NewClip();
    ZGameObject* holder = Make("SceneSound");
    // The source sits on the same object and is added before the frame in which the scene sound
    // starts and looks for it.
    ZelkoEngine::AudioSource* source = holder->AddComponent<ZelkoEngine::AudioSource>();
    holder->AddComponent<SceneSound>();
    ZelkoEngine::Screen::set_sleepTimeout(-2);
    // The idle timer must be on beforehand, otherwise finding it off later would say nothing about
    // KeepAwake.
    ASSERT_TRUE(ZelkoIsIdleTimerEnabled());
    Make("Awake")->AddComponent<KeepAwake>();
    Frame();
    EXPECT_EQ(source->get_clip(), m_Sound->sourceClipA);
    EXPECT_TRUE(source->get_isPlaying());
    EXPECT_FALSE(ZelkoIsIdleTimerEnabled()) << "the screen never sleeps";

    // Without a source of its own the scene sound's start ends in the null-reference error.
    LogCapture log;
    Make("Mute")->AddComponent<SceneSound>();
    Frame();
    EXPECT_EQ(log.CountLines("NullReferenceException"), 1);
}

TEST_F(SmallBehavioursTest, RecenterPutsItsObjectOneAboveTheOriginAndTheTextLogOnlyGrows)
{
    ZGameObject* moved = Make("Moved");
    // Each coordinate differs from its target, 4 to 0, -3 to 1 and 9 to 0, so an axis left
    // untouched would show.
    moved->get_transform()->set_position(Vector3{4, -3, 9});
    moved->AddComponent<Recenter>()->MoveToOrigin();
    const Vector3 at = moved->get_transform()->get_position();
    EXPECT_EQ((std::vector<float>{at.x, at.y, at.z}), (std::vector<float>{0, 1, 0}));

    ZGameObject* logObject = Make("TextLog");
    ZelkoEngine::GUIText* text = logObject->AddComponent<ZelkoEngine::GUIText>();
    ASSERT_NE(text, nullptr);
    GuiTextLog* textLog = logObject->AddComponent<GuiTextLog>();
    textLog->Append(Text("first"));
    textLog->Append(Text("second"));
    // The newline goes in front of each line, so the first one has it too and the text does not
    // end in one.
    EXPECT_EQ(Utf8(text->get_text()), "\nfirst\nsecond") << "each line after the separator, none dropped";

    LogCapture log;
    // Sent as a message instead of called, so the error raised inside Append ends up in the log
    // where it can be counted.
    Make("NoText")->AddComponent<GuiTextLog>()->SendMessage(Text("Append"), Text("lost"), ZelkoEngine::SendMessageOptions::RequireReceiver);
    EXPECT_EQ(log.CountLines("NullReferenceException"), 1) << "a log without its text";
}

TEST_F(SmallBehavioursTest, TheLinkOpenerShowsItsTextsAndItsButtonOpensTheLink)
{
    // The opener draws in the default skin: the test skin, given the drawing font and marked styles.
    ZelkoEngine::GUISkin* skin = GetGUITestSkin();
    // The skin takes a scripting object, so the native font is passed through its scripting
    // wrapper.
    skin->set_font(reinterpret_cast<ZelkoEngine::Font*>(GetOrCreateScriptingWrapper(static_cast<::Object*>(&m_Drawing->Font()))));
    MarkedStyle(skin->get_button());
    MarkedStyle(skin->get_label());
    Make("Link")->AddComponent<LinkOpener>();
    Frame();
    const std::vector<Drawn> drawn = Repaint();
    EXPECT_TRUE(DrewText(drawn, GameNames::LinkOpenerFirstText));
    EXPECT_TRUE(DrewText(drawn, GameNames::LinkOpenerSecondText));
    // The button is recognised by its text, which is the link itself. The pointer refers into
    // drawn, so that list must stay unchanged until the click has used the rectangle.
    const Drawn* button = nullptr;
    for (const Drawn& d : drawn)
        if (d.text == GameNames::LinkOpenerLink)
            button = &d;
    ASSERT_NE(button, nullptr);
    // Capturing starts after the drawing, so the counted line can only come from the click.
    LogCapture log;
    Click(button->rect);
    const std::string opened = std::string("Open URL: ").append(GameNames::LinkOpenerLink);
    EXPECT_EQ(log.CountLines(opened), 1);
}

TEST_F(SmallBehavioursTest, TheSaveResetterMarksEveryNamedFlagResetsTheOnceFlagsAndDeletesOneKeyOrAll)
{
    SaveResetter* resetter = Make("Resetter")->AddComponent<SaveResetter>();
    resetter->MarkAllNamedFlags();
    // Loaded through the save manager, not taken from the resetter, so the check covers what was
    // actually saved.
    ManagedArrayOf<bool>* named = SaveManager::LoadNamedFlags()->Flags;
    ASSERT_NE(named, nullptr);
    for (int32_t i = 0; i < named->length; ++i)
        EXPECT_TRUE(named->At<bool>(i)) << i;

    m_OnceFlags->Set(2);
    // Flag 2 has to be set in the saved record first, or the reset would have nothing to clear and
    // the loop below would pass by itself.
    ASSERT_TRUE(SaveManager::LoadOptionFlags()->Flags->At<bool>(2));
    const std::string namedBefore = Stored(GameNames::SaveKey::NamedFlags);
    resetter->ResetOnceFlags();
    EXPECT_EQ(Stored(GameNames::SaveKey::NamedFlags), namedBefore) << "the other records stay as they were";
    // Loaded anew after the reset, so the loop does not read an array fetched before it.
    ManagedArrayOf<bool>* once = SaveManager::LoadOptionFlags()->Flags;
    for (int32_t i = 0; i < once->length; ++i)
        EXPECT_FALSE(once->At<bool>(i)) << i;

    // Setting the settings to their own value writes them out, so that the resetter's key exists
    // before it is deleted. Stored answers <absent> for a missing key.
    m_Progress->SetSettings(m_Progress->GetSettings());
    ASSERT_NE(Stored(GameNames::ResetterKey), "<absent>");
    resetter->DeleteSavedKey();
    EXPECT_EQ(Stored(GameNames::ResetterKey), "<absent>");
    // The named flags were saved by the first step, which makes them a fair witness that other
    // keys survive.
    EXPECT_NE(Stored(GameNames::SaveKey::NamedFlags), "<absent>") << "only that key";

    // Comes last because it removes the records the earlier checks rely on.
    resetter->DeleteAllSaved();
    for (const char* key : {GameNames::SaveKey::NamedFlags, GameNames::SaveKey::OptionFlags})
        EXPECT_EQ(Stored(key), "<absent>") << key;
}
}
