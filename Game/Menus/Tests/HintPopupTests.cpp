// The hint popups and their screen: the ways a hint shows (Show, its trigger, by itself with or
// without a delay), the once-only rule and the once-flag, the placeholders, the frame choice, the
// display time, the menu mode and the screen's drawing.
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Themes/ThemeEntry.h"
#include "Game/Gameplay/Themes/ThemeEntryList.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Menus/HintPopup/HintPopupScreen.h"
#include "Game/Services/StringList.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ScreenTestSupport;

namespace HintTests
{
// Counts what the hints tell it.
struct Listener : ZelkoEngine::MonoBehaviour
{
    int32_t shownCalls;
    int32_t hiddenCalls;
    // The conditional yields the chosen counter itself, so the increment lands on shownCalls for
    // true and on hiddenCalls for false.
    void OnHintShown(bool shown) { ++(shown ? shownCalls : hiddenCalls); }
    ZELKO_MANAGED_CLASS();
};
}

ZELKO_BEGIN_MANAGED_CLASS(HintTests::Listener, "Assembly-CSharp.dll", "HintTests", "Listener", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(shownCalls, kManagedFieldPrivate)
    ZELKO_FIELD(hiddenCalls, kManagedFieldPrivate)
    ZELKO_METHOD(OnHintShown, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
// Each test starts with a screen, a theme list and one popup that has had its start but has not
// shown. That popup keeps the defaults, once-only and trigger mode, so it stays hidden until a
// test calls Show or its trigger.
class HintPopupTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The themes and the hint screen have to exist before the frames at the end of SetUp run,
        // because the popup gets its start there.
        AddThemesAndHintScreen();
        m_Entries = m_ThemeEntries;
        m_Screen = m_HintScreen;
        m_Skin = m_HintSkin;
        m_Popup = NewPopup("Hint", "HintTwo");
        m_Listener = Make("Listener")->AddComponent<HintTests::Listener>();
        // Only this popup's list receives the listener, so the counts stay free of calls from
        // other popups a test makes.
        ManagedListAdd(m_Popup->notifyObjects, m_Listener->get_gameObject());
        Frame(2); // Start, and the clock's first measured frame
    }

    // Returns before any frame has run for the new popup, so a test can still change its fields
    // ahead of its start. Tests that want a repeating or automatic hint must clear onlyOnce or
    // triggerMode themselves.
    HintPopup* NewPopup(const char* name, const char* key)
    {
        HintPopup* popup = Make(name)->AddComponent<HintPopup>();
        popup->textKey = Text(key);
        // Id 5 belongs to the entry at index 1 of the theme list, which is why the icon is
        // expected to be TextureOf(1, 1). Ids and list positions are different numbers.
        popup->iconThemeId = 5;
        popup->notifyObjects = static_cast<GameObjectList*>(AllocateManagedObject(&GameObjectList::s_ManagedClass));
        return popup;
    }

    // A null item stays null in the managed list instead of becoming an empty string, so both
    // kinds of missing replacement can be tested.
    static StringList* List(std::vector<const char*> items)
    {
        auto* list = static_cast<StringList*>(AllocateManagedObject(&StringList::s_ManagedClass));
        for (const char* item : items)
            ManagedListAdd(list, item != nullptr ? Text(item) : static_cast<ManagedString*>(nullptr));
        return list;
    }

    // The index is a position in the list, not a theme id. Texture1 is the icon and Texture2 the
    // frame; a value of which other than 1 gives the frame.
    ZelkoEngine::Texture* TextureOf(int32_t index, int which) const
    {
        ThemeEntry* entry = ManagedListGet(m_Entries, index);
        return which == 1 ? entry->Texture1 : entry->Texture2;
    }

    // The seconds are for each frame, not for the whole wait: Wait(12, 0.25) advances 12 * 0.25 =
    // 3 s.
    void Wait(int frames, double seconds) { m_Time.RunScriptFrames(frames, seconds); }

    ThemeEntryList* m_Entries = nullptr;
    HintPopupScreen* m_Screen = nullptr;
    ZelkoEngine::GUISkin* m_Skin = nullptr;
    HintPopup* m_Popup = nullptr;
    HintTests::Listener* m_Listener = nullptr;
};
}

TEST_F(HintPopupTest, ShowDisplaysTheFilledTextKeepsMenuMode1AndAOnceOnlyHintGoesAfterItsDisplayTime)
{
    m_Popup->replacementList = List({"the goal", ""});
    m_Popup->Show(true);
    EXPECT_TRUE(m_Popup->IsShowing());
    EXPECT_EQ(OneShotsOf(m_Sound->popupClip), 1u);
    EXPECT_EQ(m_MenuState->GetMode(), 1);
    EXPECT_TRUE(m_Screen->IsShown());
    EXPECT_EQ(Utf8(m_Screen->text), std::string("First the goal, then ") + GameNames::HintPlaceholderFiller + ".");
    // Show changes the list it was given: the empty second item now holds the filler, so a list
    // shared between popups would carry it along.
    EXPECT_EQ(Utf8(ManagedListGet(m_Popup->replacementList, 1)), GameNames::HintPlaceholderFiller) << "stored back";
    EXPECT_EQ(m_Screen->themeId, 5);
    EXPECT_EQ(m_Screen->iconTexture, TextureOf(1, 1)) << "the first texture of the icon's theme";
    EXPECT_EQ(m_Listener->shownCalls, 1);
    EXPECT_EQ(m_Listener->hiddenCalls, 0);

    m_Popup->Show(true);
    EXPECT_EQ(OneShotsOf(m_Sound->popupClip), 1u) << "a once-only hint that was shown does not show again";

    Wait(12, 0.25); // 3 s of game time
    // After 12 frames exactly 3.0 s have passed and the hint is still up; the 13th frame, at 3.25
    // s, is the one that hides it.
    EXPECT_TRUE(m_Popup->IsShowing());
    Wait(1, 0.25);
    EXPECT_FALSE(m_Screen->IsShown()) << "gone in the first frame after its 3 s";
    EXPECT_EQ(m_MenuState->GetMode(), 0);
    EXPECT_EQ(m_Listener->hiddenCalls, 1);
    Wait(1, 0.25);
    // The pointer itself is not cleared by the destruction, so the engine's own liveness test is
    // needed here instead of a comparison with nullptr.
    EXPECT_FALSE(ZelkoEngine::Object::op_Implicit(m_Popup)) << "a once-only popup is destroyed after it hid";
}

TEST_F(HintPopupTest, PlaceholdersAreReplacedLiterally)
{
    struct Case
    {
        const char* what;
        const char* replacement;
        std::vector<const char*> list;
        // Tells the cases that leave replacementList as it was made from those that assign one;
        // the first case relies on the single replacement alone.
        bool useList;
        std::string expected;
    };
    // Items fill the tokens in order, the first item going to the first {#}. The dollar case
    // matters because $0, $$ and ${name} have a meaning in a regular expression's replacement text
    // and would come out changed if the items were used as one.
    const Case cases[] = {
        {"a replacement fills every token", "R", {}, false, "First R, then R."},
        {"dollar sequences of an item stay as they are", "", {"$0 coins", "$$ and ${name}"}, true, "First $0 coins, then $$ and ${name}."},
        {"a null item is the filler too", "", {nullptr, "two"}, true, std::string("First ") + GameNames::HintPlaceholderFiller + ", then two."},
        {"more items than tokens change nothing more", "", {"a", "b", "c"}, true, "First a, then b."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HintPopup* popup = NewPopup("Placeholders", "HintTwo");
        popup->onlyOnce = false;
        popup->replacement = Text(c.replacement);
        if (c.useList)
            popup->replacementList = List(c.list);
        // The hint of the case before is still up and holds menu mode 1, in which Show refuses to
        // display another one.
        m_MenuState->SetMode(0);
        // No frame has run since the popup was made, so Show has to work before the popup's start.
        popup->Show(true);
        EXPECT_EQ(Utf8(m_Screen->text), c.expected);
        Destroy(popup->get_gameObject());
    }
}

TEST_F(HintPopupTest, ShowingAgainWhileAnotherHintIsUpAndAfterItHid)
{
    HintPopup* repeating = NewPopup("Repeating", "HintPlain");
    repeating->onlyOnce = false;
    m_Popup->Show(true);
    repeating->Show(true);
    EXPECT_FALSE(repeating->IsShowing()) << "menu mode 1: another hint is up";
    // A refused Show leaves the popup armed, so the same call succeeds once the other hint has
    // gone.
    EXPECT_TRUE(repeating->armed);
    EXPECT_EQ(OneShotsOf(m_Sound->popupClip), 1u);
    // 13 frames make 3.25 s, just past the 3 s display time, so the first hint has hidden and
    // released the menu mode.
    Wait(13, 0.25);
    repeating->Show(true);
    EXPECT_TRUE(repeating->IsShowing());
    Wait(13, 0.25);
    repeating->Show(true);
    EXPECT_TRUE(repeating->IsShowing()) << "a popup that is not once-only shows again";
    // One sound is from the first popup and two are from the repeating one; the refused call
    // played none.
    EXPECT_EQ(OneShotsOf(m_Sound->popupClip), 3u) << "and replays the sound";
    EXPECT_TRUE(ZelkoEngine::Object::op_Implicit(repeating));
}

TEST_F(HintPopupTest, AnAutomaticHintShowsAtOnceOrAfterItsDelayAndTheOnceFlagKeepsItAndTheTriggerBack)
{
    HintPopup* delayed = NewPopup("Delayed", "HintPlain");
    delayed->triggerMode = false;
    delayed->delay = 2.0f;
    Wait(1, 0.25);
    EXPECT_TRUE(delayed->WasShown()) << "marked shown while the coroutine waits";
    EXPECT_FALSE(delayed->IsShowing());
    // Seven more frames reach 1.75 s after the first one, short of the delay; the two after them
    // reach 2.25 s, so the two checks bracket the 2 s.
    Wait(7, 0.25);
    EXPECT_FALSE(delayed->IsShowing());
    Wait(2, 0.25);
    EXPECT_TRUE(delayed->IsShowing()) << "2 s after the first frame";
    // The popup counts as shown from the moment the wait begins, which keeps the later frames from
    // starting a second wait and a second sound.
    EXPECT_EQ(OneShotsOf(m_Sound->popupClip), 1u) << "one coroutine";
    // 3.5 s let the delayed hint run out, so that menu mode 1 does not block the Show call further
    // down.
    Wait(14, 0.25);

    // The flag is set before the popups are made, since they read it at their start and not when
    // they are about to show.
    m_OnceFlags->Set(int32_t(OnceFlagId::FirstHintShown));
    HintPopup* flagged = NewPopup("Flagged", "HintPlain");
    flagged->triggerMode = false;
    flagged->onceFlagName = Text("FirstHintShown");
    HintPopup* flaggedTrigger = NewPopup("Flagged trigger", "HintPlain");
    flaggedTrigger->onceFlagName = Text("FirstHintShown");
    // The ball carries the right tag, so the once-flag is what holds the trigger back below.
    ZelkoEngine::GameObject* ball = Make("Ball", GameNames::BallTag);
    auto* collider = ball->AddComponent<ZelkoEngine::CharacterController>();
    ASSERT_NE(collider, nullptr);
    Wait(2, 0.25);
    flaggedTrigger->OnTriggerEnter(collider);
    EXPECT_FALSE(flagged->WasShown()) << "its once-flag was set at start";
    EXPECT_FALSE(flaggedTrigger->IsShowing());
    flagged->Show(true);
    EXPECT_TRUE(flagged->IsShowing()) << "Show does not ask the once-flag";

    HintPopup* unknown = NewPopup("Unknown flag", "HintPlain");
    unknown->onceFlagName = Text("firsthintshown");
    // rfind with position 0 matches only at the beginning, so this checks that the raised text
    // starts with the exception's name.
    EXPECT_EQ(RaisedBy([&] { unknown->Init(); }).rfind("ArgumentException", 0), 0u) << "the member names are case-sensitive";
}

TEST_F(HintPopupTest, TheTriggerShowsForABallOnly)
{
    ZelkoEngine::GameObject* other = Make("Crate");
    ZelkoEngine::GameObject* ball = Make("Ball", GameNames::BallTag);
    m_Popup->OnTriggerEnter(other->AddComponent<ZelkoEngine::CharacterController>());
    EXPECT_FALSE(m_Popup->IsShowing());
    m_Popup->OnTriggerEnter(ball->AddComponent<ZelkoEngine::CharacterController>());
    EXPECT_TRUE(m_Popup->IsShowing());
    HintPopup* automatic = NewPopup("Automatic", "HintPlain");
    automatic->triggerMode = false;
    // No frame runs after the popup is made, so the automatic hint has had no chance to show by
    // itself. Show(false) disarms it.
    automatic->Show(false);
    automatic->OnTriggerEnter(ball->GetComponent<ZelkoEngine::CharacterController>());
    EXPECT_FALSE(automatic->WasShown()) << "not in trigger mode, and disarmed";
}

TEST_F(HintPopupTest, TheFrameComesFromTheThemeOrTheOwnTexture)
{
    struct Case
    {
        const char* what;
        int32_t styleKind;
        bool useThemeEntry;
        bool useOwnTexture;
        int32_t entryIndex; // -1: the own texture, -2: none
    };
    // The flags have an order of precedence: the own texture beats the theme entry, and the theme
    // entry beats styleKind. The last case sets both flags to show it.
    const Case cases[] = {
        {"style 0: the selected entry", 0, false, false, 0},
        {"style 1: the world's entry", 1, false, false, 1},
        {"another style leaves it unset", 4, false, false, -2},
        {"the theme entry of its id", 0, true, false, 2},
        {"the own texture wins", 1, true, true, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HintPopup* popup = NewPopup("Framed", "HintPlain");
        popup->styleKind = c.styleKind;
        popup->useThemeEntry = c.useThemeEntry;
        // The id and the own texture are set in every case, so the use flags alone decide whether
        // they count. Id 8 is the entry at index 2.
        popup->themeEntryId = 8;
        popup->useOwnTexture = c.useOwnTexture;
        popup->ownTexture = NewTexture();
        popup->Init();
        ZelkoEngine::Texture* expected = c.entryIndex >= 0 ? TextureOf(c.entryIndex, 2) : c.entryIndex == -1 ? popup->ownTexture : nullptr;
        EXPECT_EQ(popup->frameTexture, expected);
        Destroy(popup->get_gameObject());
    }
    HintPopup* restyled = NewPopup("Restyled", "HintPlain");
    restyled->useThemeEntry = true;
    restyled->useOwnTexture = true;
    restyled->ownTexture = NewTexture();
    restyled->Init();
    // useOwnTexture is still set, yet the frame becomes that of id 5, at index 1.
    restyled->SetStyle(5);
    EXPECT_EQ(restyled->frameTexture, TextureOf(1, 2)) << "SetStyle chooses again, without the own texture";

    // Styled before its start, by a spawner that just made it: the call sets it up first.
    HintPopup* fresh = NewPopup("Fresh", "HintPlain");
    fresh->useThemeEntry = true;
    ASSERT_FALSE(fresh->initialised);
    fresh->SetStyle(8);
    EXPECT_TRUE(fresh->initialised);
    EXPECT_EQ(fresh->frameTexture, TextureOf(2, 2)) << "the frame of the style given, not of the one before it";
}

TEST_F(HintPopupTest, TheScreenDrawsThePanelButtonTheIconUnderTheFrameAndTheLabelWhileShown)
{
    EXPECT_TRUE(Repaint().empty()) << "nothing while hidden";
    m_Popup->Show(true);
    const std::vector<Drawn> drawn = Repaint();
    const void* panelStyle = NativeStyle(m_Skin->get_customStyles()->At<ZelkoEngine::GUIStyle*>(1));
    const void* labelStyle = NativeStyle(m_Skin->get_customStyles()->At<ZelkoEngine::GUIStyle*>(9));
    std::vector<std::string> order;
    // Other draws are skipped, and the names are collected in drawing order. What is drawn later
    // lies on top, so icon before frame means the frame covers the icon's edge.
    for (const Drawn& d : drawn)
    {
        // Panel and label share the centre (512, 384): 212 + 600 / 2 = 512 and 284 + 200 / 2 =
        // 384, then 262 + 500 / 2 and 334 + 100 / 2.
        if (d.kind == Drawn::kStyle && d.style == panelStyle && d.rect == Rectf(212, 284, 600, 200))
            order.push_back("panel");
        else if (d.kind == Drawn::kStyle && d.style == labelStyle && d.rect == Rectf(262, 334, 500, 100))
            order.push_back("label " + d.text);
        else if (d.kind == Drawn::kTexture && d.rect == Rectf(448, 256, 128, 128))
            order.push_back(d.texture == IdOf(TextureOf(1, 1)) ? "icon" : d.texture == IdOf(m_Popup->frameTexture) ? "frame" : "other");
    }
    // The popup has neither a replacement nor a list here, so the {#} tokens reach the screen as
    // they are.
    EXPECT_EQ(order, (std::vector<std::string>{"panel", "icon", "frame", "label First {#}, then {#}."}));

    // Only the frame is cleared, but the screen then draws both defaults, although its own icon
    // texture is still set.
    m_Screen->frameTexture = nullptr;
    const std::vector<Drawn> defaults = Repaint();
    EXPECT_TRUE(DrewTextureAt(defaults, IdOf(m_Screen->defaultIcon), Rectf(448, 256, 128, 128)));
    EXPECT_TRUE(DrewTextureAt(defaults, IdOf(m_Screen->defaultFrame), Rectf(448, 256, 128, 128)));
    // Hiding the screen directly, without the popup, is enough to return the menu mode to 0.
    m_Screen->SetShown(false);
    EXPECT_EQ(m_MenuState->GetMode(), 0);
    EXPECT_TRUE(Repaint().empty());
}
