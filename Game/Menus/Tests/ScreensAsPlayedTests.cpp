// Every screen of the game as a player meets it, at the screen of one device class per process
// (the engine starts once per process; ctest runs one process per class): the player's own
// start-up over the recording device, each menu scene of the build and the first world's map
// loaded in turn and left to settle (the pages of a pager turned by its arrow), then a level
// played by input through its states (playing, paused by its pause button, the leave-level
// confirmation and back, resumed, lost) and a world's last level won by its recorded tilt into
// the world end and the results.
// In each observed frame the GUI's draws are read back with the screen that drew each and checked
// as a player reads them:
// - every style text fits its content rect: the font's own advances of its longest line (of its
//   longest word for a wrapping style) within the rect's width, and its lines (one, or those it
//   wrapped into) at the font's line height within the rect's height;
// - no two rectangles drawn by different screens overlap, except over a whole-screen rectangle
//   that its screen then draws over (the dimming box of a modal: its own draws may lie over the
//   dimmed screens) and over the frame's first draw when it spans the screen's width or height (a
//   backdrop, or a picture fitted to the screen);
// - one screen's own pictures nest or lie apart: none lies partly over another, except a button's
//   drop shadow under it (told by the two as drawn, before the screen's edge cuts either);
// - a whole-screen rectangle drawn over other screens is a dimming box: its screen draws over it;
// - no two buttons of one screen carry the same label;
// - the screens that are a whole menu of their own (the code entry, the profile setup) show one at
//   a time.
// The overlaps the game's specified numbers produce are all of these kinds: the fixed-text panels'
// backing box is the whole screen, drawn behind everything; the pause and leave-level menus dim the
// level's screens. The scoreboard and stock panels, drawn over the results and lost panels in
// their specified order, lie beside what those panels show.
// The frames in which a tap changes the screen are not looked at: screens hand over within them.
// Rectangles are pixel rects cut by their clip area; draws faded to nothing are not seen.
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "Classes/FrameCapture.h"
#include "Classes/ZelkoAppController.h"
#include "Game/Tests/InProcessLevelRun.h"
#include "Modules/IMGUI/Tests/GUIDrawRecords.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Platform/Shell/ShellEventFile.h"
#include "Platform/Shell/ShellMotion.h"
#include "Platform/Shell/ShellTouches.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Utilities/UnicodeConversion.h"
#include "ScriptingAPI/CoreModule/SceneManagementApi.h"

namespace
{
struct DeviceScreen
{
    int deviceClass;
    int width;
    int height;
};
constexpr DeviceScreen kDeviceScreens[] = {{0, 480, 320}, {1, 1136, 640}, {2, 1334, 750}, {3, 2048, 1536}};
constexpr float kScreenScale = 2.0f;
// The random seed the levels' recorded inputs were found with (Tools/find-level-inputs.py).
constexpr uint32_t kRecordedSeed = 7;
// The frames a recorded play is given to reach a state (a minute and a half at 30 a second).
constexpr long long kPlayFrameLimit = 2700;

// The menu scenes of the build after the first (the splash, seen while it runs), and the frames
// each is left to settle before it is looked at (a screen that comes in late, as the profile
// setup does 7 s into the first run, is looked at after it came), with the screen a scene is there
// to show, when it must be seen.
// A scene with a pager is also paged through by its next arrow, each page looked at.
struct MenuScene
{
    const char* name;
    int settleFrames;
    const char* screen = nullptr;
    int pages = 0;
};
constexpr MenuScene kMenuScenes[] = {
    {"MainMenu", 40},
    {"Hub", 60},
    {"Introduction", 60},
    {"Settings", 240, "SettingsScreen"},
    {"Shop", 40, "PagerScreen", 2},
    {"Achievements", 40},
    {"Information", 40, "TextPagesScreen", 36},
    {"Profiles", 40},
    {"Results", 40},
    {"Credits", 60},
    {"BonusWorld", 40},
    {"Links", 40},
    {"ProfileSetup", 240, "ProfileSetupScreen"},
    {"World-1", 60, "LevelSelectScreen"},
};
// Screens that are a whole menu of their own: the player meets one at a time, never two in one
// frame (the code entry and the profile setup once shared a scene and drew together).
constexpr const char* kWholeMenuScreens[] = {"SettingsScreen", "ProfileSetupScreen"};

struct Seen
{
    std::string screen;
    int32_t drawer = 0;
    Rectf rect;
    // As drawn, before its clip area and the screen cut it.
    Rectf drawn;
    bool text = false;
    std::string content;
    size_t order = 0;
};

bool Overlap(const Rectf& a, const Rectf& b)
{
    // Touching edges and sub-pixel slivers of anti-aliased borders do not count.
    const float x = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const float y = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return x >= 1.0f && y >= 1.0f;
}

// Whether inner lies within outer, give or take the sub-pixel edges of anti-aliased borders.
bool Inside(const Rectf& inner, const Rectf& outer)
{
    return inner.x >= outer.x - 1.0f && inner.y >= outer.y - 1.0f && inner.x + inner.width <= outer.x + outer.width + 1.0f &&
           inner.y + inner.height <= outer.y + outer.height + 1.0f;
}

// Whether under is the drop shadow of the button drawn over it: the button's own rect moved right
// and down (the menus draw a shadow texture so under each button, by the class's shadow offset).
bool DropShadow(const Rectf& under, const Rectf& over)
{
    return std::fabs(under.width - over.width) < 1.0f && std::fabs(under.height - over.height) < 1.0f && under.x > over.x && under.y > over.y;
}

Rectf Cut(const Rectf& rect, const Rectf& clip)
{
    const float x0 = std::max(rect.x, clip.x), y0 = std::max(rect.y, clip.y);
    const float x1 = std::min(rect.x + rect.width, clip.x + clip.width), y1 = std::min(rect.y + rect.height, clip.y + clip.height);
    return Rectf{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

std::string Describe(const Rectf& r)
{
    std::ostringstream out;
    out << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
    return out.str();
}

std::string ScreenOf(int32_t drawer)
{
    if (drawer == 0)
        return "(no screen)";
    const MonoBehaviour* behaviour = dynamic_cast<const MonoBehaviour*>(Object::IDToPointer(drawer));
    if (behaviour == nullptr)
        return "(gone " + std::to_string(drawer) + ")";
    return std::string(behaviour->ScriptClassName().c_str());
}

std::string ObjectOf(int32_t drawer)
{
    const MonoBehaviour* behaviour = dynamic_cast<const MonoBehaviour*>(Object::IDToPointer(drawer));
    if (behaviour == nullptr || behaviour->GetGameObjectPtr() == nullptr)
        return "";
    return behaviour->GetGameObject().GetName();
}

// The advance sum of the text's characters in the layout's font, size and style, in layout units.
float AdvanceSum(const TextRendering::Font& font, const GUIDrawRecord& record, const std::u16string& text)
{
    float sum = 0.0f;
    for (char16_t c : text)
        sum += font.GetGlyphAdvance(c, record.fontSize, record.fontStyle, nullptr, record.pixelsPerPoint);
    return sum / record.pixelsPerPoint;
}

std::u16string Utf16(const std::string& utf8)
{
    std::vector<uint16_t> units(utf8.size());
    size_t count = 0;
    if (!utf8.empty())
        UTF8ToUTF16(utf8.data(), utf8.size(), units.data(), &count);
    return std::u16string(units.begin(), units.begin() + std::ptrdiff_t(count));
}

std::vector<std::u16string> Split(const std::u16string& text, char16_t separator)
{
    std::vector<std::u16string> parts(1);
    for (char16_t c : text)
    {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    return parts;
}

struct AtScopeEnd
{
    std::function<void()> action;
    ~AtScopeEnd() { action(); }
};

class ScreensAsPlayed : public ::testing::TestWithParam<DeviceScreen>
{
protected:
    static InProcessLevelRun::Settings Settings(const DeviceScreen& screen)
    {
        InProcessLevelRun::Settings settings;
        settings.bundle = ZELKO_PLAYER_BUNDLE;
        settings.screenWidth = screen.width;
        settings.screenHeight = screen.height;
        settings.screenScale = kScreenScale;
        settings.playTrace = true;
        return settings;
    }

    // Runs one frame with its draws tagged and checks them; where names the moment.
    bool Look(InProcessLevelRun& run, GUIDrawTagLog& tags, const std::string& where)
    {
        tags.Clear();
        if (!run.RunFrame())
            return false;
        m_LastRecords = ReadGUIDrawRecords(*run.GetRecordingDevice(), &tags);
        Check(where);
        return true;
    }

    // Runs frames until the frame before `frames` more, without looking.
    bool Skip(InProcessLevelRun& run, int frames) { return run.RunUntilFrame(run.GetNextFrame() + frames); }

    // Whether a screen of that script class drew in the last frame looked at.
    bool Drew(const std::string& screen) const
    {
        for (const GUIDrawRecord& record : m_LastRecords)
            if (ScreenOf(record.drawerInstanceID) == screen && record.color.a > 0)
                return true;
        return false;
    }

    // The first visible rect a screen of that class drew in the last frame looked at with that
    // text (any draw when text is empty); an empty rect when none.
    Rectf RectOf(const std::string& screen, const std::string& text = "") const
    {
        const std::vector<GUIStyleDrawRecord> styled = ReadGUIStyleDraws(m_LastRecords);
        for (const GUIDrawRecord& record : m_LastRecords)
        {
            if (ScreenOf(record.drawerInstanceID) != screen || record.color.a == 0 || record.isText)
                continue;
            if (text.empty())
                return record.pixelRect;
        }
        for (const GUIStyleDrawRecord& draw : styled)
            if (draw.text == text && draw.rect.width > 0)
                return draw.rect;
        return Rectf{0, 0, 0, 0};
    }

    // The visible pictures a screen of that class drew in the last frame looked at, in draw order.
    std::vector<Rectf> PicturesOf(const std::string& screen) const
    {
        std::vector<Rectf> pictures;
        for (const GUIDrawRecord& record : m_LastRecords)
            if (ScreenOf(record.drawerInstanceID) == screen && record.color.a > 0 && !record.isText)
                pictures.push_back(record.pixelRect);
        return pictures;
    }

    // The last visible picture a screen of that class drew in the last frame looked at (the last
    // button's icon of a row of icon buttons); an empty rect when none.
    Rectf LastPictureOf(const std::string& screen) const
    {
        const std::vector<Rectf> pictures = PicturesOf(screen);
        return pictures.empty() ? Rectf{0, 0, 0, 0} : pictures.back();
    }

    // A tap in the middle of a pixel rect: down in one frame, up in the next. The frames of the
    // change itself are not looked at (screens hand over within them).
    static bool Tap(InProcessLevelRun& run, const Rectf& rect)
    {
        const float x = (rect.x + rect.width / 2) / kScreenScale, y = (rect.y + rect.height / 2) / kScreenScale;
        for (int phase : {0, 3})
        {
            const ShellTouchSource::Batch& batch = GetScriptedTouchSource().Apply(1, phase, x, y, 0, GetShellInputTime());
            ZelkoDeliverTouchBatch(phase, batch.changed, batch.all);
            if (!run.RunFrame())
                return false;
        }
        return true;
    }

    // Taps a rect, lets the screens hand over and looks; whether the run went on and a screen of
    // that class then drew.
    bool TapAndLook(InProcessLevelRun& run, GUIDrawTagLog& tags, const Rectf& rect, const std::string& where, const std::string& screen)
    {
        return Tap(run, rect) && Skip(run, 2) && Look(run, tags, where) && Drew(screen);
    }

    void LoadScene(const char* name)
    {
        ZelkoEngine::SceneManagement::SceneManager::LoadScene(NewManagedStringFromUtf8(name));
    }

    // Plays the level on from the next frame with the recorded tilts of the events file (from its
    // frame 1 on; none for an empty name), looking at every lookEvery-th frame, until a screen of
    // that class drew in a frame looked at (seen) or a minute and a half of frames went by. False
    // when the run ended.
    bool PlayRecorded(InProcessLevelRun& run, GUIDrawTagLog& tags, const std::string& events, const std::string& where, int lookEvery,
                      const std::string& screen, bool& seen)
    {
        ShellEventFile recorded;
        if (!events.empty() && !recorded.Load((ZELKO_ASSETS_FOLDER "/Content/Inputs/" + events).c_str()))
            return false;
        seen = false;
        for (long long frame = 1; frame < kPlayFrameLimit && !seen; ++frame)
        {
            for (const ShellEvent& event : recorded.TakeDue(frame))
                if (event.verb == ShellEvent::kTilt)
                    ShellMotionSource::Get().SetTilt(event.values[0], event.values[1], event.values[2]);
            if (frame % lookEvery != 0)
            {
                if (!run.RunFrame())
                    return false;
                continue;
            }
            if (!Look(run, tags, where))
                return false;
            seen = Drew(screen);
        }
        return true;
    }

    void Check(const std::string& where);
    void ReleaseKept()
    {
        std::vector<GUIDrawRecord>().swap(m_LastRecords);
        std::set<std::string>().swap(m_Findings);
        std::vector<std::string>().swap(m_FindingOrder);
    }

    std::vector<GUIDrawRecord> m_LastRecords;
    // What the check found, once per kind of finding (a finding holds for many frames).
    std::set<std::string> m_Findings;
    std::vector<std::string> m_FindingOrder;
    void Found(const std::string& kind, const std::string& where)
    {
        if (m_Findings.insert(kind).second)
            m_FindingOrder.push_back(kind + " [" + where + "]");
    }
};

void ScreensAsPlayed::Check(const std::string& where)
{
    std::vector<std::string> wholeMenus;
    for (const char* menu : kWholeMenuScreens)
        if (Drew(menu))
            wholeMenus.push_back(menu);
    if (wholeMenus.size() > 1)
        Found(wholeMenus[0] + " and " + wholeMenus[1] + " drew in one frame: one menu shows at a time", where);

    const DeviceScreen screen = GetParam();
    const Rectf whole{0, 0, float(screen.width), float(screen.height)};
    std::vector<Seen> seen;
    // The order of the first whole-screen rectangle each screen drew.
    std::map<int32_t, size_t> wholeScreenAt;
    // The whole-screen rectangles drawn after the frame's first draw.
    std::vector<Seen> covers;
    for (size_t i = 0; i < m_LastRecords.size(); ++i)
    {
        const GUIDrawRecord& record = m_LastRecords[i];
        if (record.color.a == 0)
            continue;
        const Rectf rect = Cut(Cut(record.pixelRect, record.pixelClipRect), whole);
        if (rect.width < 1.0f || rect.height < 1.0f)
            continue;
        const std::string name = ScreenOf(record.drawerInstanceID);
        // A backdrop: the frame's first draw, across the screen's whole width or height (a
        // picture fitted to the screen).
        const bool backdrop = seen.empty() && wholeScreenAt.empty() && (rect.width >= whole.width - 1.0f || rect.height >= whole.height - 1.0f);
        if ((rect.width >= whole.width - 1.0f && rect.height >= whole.height - 1.0f) || backdrop)
        {
            wholeScreenAt.emplace(record.drawerInstanceID, i);
            if (!backdrop)
                covers.push_back(Seen{name, record.drawerInstanceID, rect, record.pixelRect, false, "", i});
            continue;
        }
        seen.push_back(Seen{name, record.drawerInstanceID, rect, record.pixelRect, record.isText, record.text, i});

        if (!record.isText || !record.hasStyleTextRect || record.text.empty())
            continue;
        const TextRendering::Font* font = dynamic_cast<const TextRendering::Font*>(Object::IDToPointer(record.fontInstanceID));
        if (font == nullptr)
            continue;
        const Rectf& box = record.styleTextRect;
        const std::u16string text = Utf16(record.text);
        float widest = 0.0f;
        for (const std::u16string& line : Split(text, u'\n'))
            for (const std::u16string& part : record.wrapWidth > 0.0f ? Split(line, u' ') : std::vector<std::u16string>{line})
                if (const float width = AdvanceSum(*font, record, part); width > widest)
                    widest = width;
        // Its lines (one, or those it wrapped into) at the font's line height within the rect's height.
        if (record.layoutBounds.height > box.height + 0.5f)
        {
            std::ostringstream kind;
            kind << "text taller than its rect: " << name << " (" << ObjectOf(record.drawerInstanceID) << ") \"" << record.text << "\" is "
                 << record.layoutBounds.height << " high in a " << box.height << "-high rect at size " << record.fontSize;
            Found(kind.str(), where);
        }
        if (widest > box.width + 0.5f)
        {
            std::ostringstream kind;
            kind << "text too wide: " << name << " (" << ObjectOf(record.drawerInstanceID) << ") \"" << record.text << "\" is " << widest
                 << " wide in a " << box.width << "-wide rect at size " << record.fontSize;
            Found(kind.str(), where);
        }
    }
    // A label drawn over its own button's background (the draw just before it, by the same screen,
    // around it): two buttons of one screen that read alike cannot be told apart. Counts (labels
    // without a letter, as the stock panels' numbers on their inert buttons) are not captions.
    std::set<std::pair<int32_t, std::string>> labels;
    for (size_t i = 1; i < m_LastRecords.size(); ++i)
    {
        const GUIDrawRecord& label = m_LastRecords[i];
        const GUIDrawRecord& button = m_LastRecords[i - 1];
        if (!label.isText || label.text.empty() || button.isText || button.drawerInstanceID != label.drawerInstanceID ||
            label.color.a == 0 || button.color.a == 0 || !Inside(label.pixelRect, button.pixelRect) ||
            std::none_of(label.text.begin(), label.text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }))
            continue;
        if (!labels.emplace(label.drawerInstanceID, label.text).second)
            Found("two buttons read alike: " + ScreenOf(label.drawerInstanceID) + " (" + ObjectOf(label.drawerInstanceID) + ") \"" + label.text + "\"",
                  where);
    }
    // A whole-screen rectangle over other screens' draws is a dimming only when its screen then
    // draws over it (a modal); otherwise it hides what lies under it.
    for (const Seen& cover : covers)
    {
        const auto own = [&](const Seen& s) { return s.drawer == cover.drawer && s.order > cover.order; };
        const auto under = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.drawer != cover.drawer && s.order < cover.order; });
        if (under == seen.end() || std::any_of(seen.begin(), seen.end(), own))
            continue;
        Found("covered: " + under->screen + " (" + ObjectOf(under->drawer) + ") " + Describe(under->rect) + " under the whole-screen rect of " +
                  cover.screen + " (" + ObjectOf(cover.drawer) + "), which draws nothing over it",
              where);
    }
    for (size_t a = 0; a < seen.size(); ++a)
        for (size_t b = a + 1; b < seen.size(); ++b)
        {
            const Seen& first = seen[a];
            const Seen& second = seen[b];
            if (!Overlap(first.rect, second.rect))
                continue;
            if (first.drawer == second.drawer)
            {
                // One screen's pictures nest (an icon on its button, a button in its panel) or lie
                // apart: one that lies partly over another hides an edge of it or sticks out of it.
                if (first.text || second.text || Inside(first.rect, second.rect) || Inside(second.rect, first.rect) ||
                    DropShadow(first.drawn, second.drawn))
                    continue;
                Found("partly over its own: " + first.screen + " (" + ObjectOf(first.drawer) + ") " + Describe(first.rect) + " and " +
                          Describe(second.rect),
                      where);
                continue;
            }
            // A modal over a dimmed screen: the later one drew a whole-screen rectangle between them.
            const auto dims = wholeScreenAt.find(second.drawer);
            if (dims != wholeScreenAt.end() && dims->second > first.order && dims->second < second.order)
                continue;
            std::ostringstream kind;
            kind << "overlap: " << first.screen << " (" << ObjectOf(first.drawer) << ") " << (first.text ? "text \"" + first.content + "\" " : "")
                 << Describe(first.rect) << " under " << second.screen << " (" << ObjectOf(second.drawer) << ") "
                 << (second.text ? "text \"" + second.content + "\" " : "") << Describe(second.rect);
            Found(kind.str(), where);
        }
}

TEST_P(ScreensAsPlayed, EveryScreenKeepsItsTextsInsideTheirRectsAndOffOtherScreens)
{
    const DeviceScreen screen = GetParam();
    // Scripted input makes the accelerometer available; the check's own input comes between
    // frames, through the same touch and motion sources.
    const TemporaryFolder folder("screensasplayed");
    InProcessLevelRun::Settings settings = Settings(screen);
    settings.inputEvents = folder.Write("none.events", "# the check's input comes between frames\n");
    InProcessLevelRun run(settings);
    // What the check keeps is made in the engine's memory: it goes before the engine does (the
    // run ends when it is destroyed, after the locals declared below it).
    const AtScopeEnd release{[this] { ReleaseKept(); }};
    ASSERT_TRUE(run.Start()) << run.GetFailure();
    const auto fail = [&run](const std::string& what) { return what + ": " + run.GetFailure() + "\n" + run.GetConsoleText(); };

    // The splash, then the title menu it leads to. The device exists from the first frame on.
    ASSERT_TRUE(Skip(run, 40)) << fail("Intro");
    ASSERT_NE(run.GetRecordingDevice(), nullptr);
    GUIDrawTagLog tags(*run.GetRecordingDevice());
    ASSERT_TRUE(Look(run, tags, "Intro")) << fail("Intro");
    ASSERT_TRUE(Skip(run, 80));
    ASSERT_TRUE(Look(run, tags, "Intro, later")) << fail("Intro");

    for (const MenuScene& scene : kMenuScenes)
    {
        LoadScene(scene.name);
        ASSERT_TRUE(Skip(run, scene.settleFrames)) << fail(scene.name);
        for (int look = 0; look < 3; ++look)
            ASSERT_TRUE(Look(run, tags, scene.name)) << fail(scene.name);
        if (scene.screen != nullptr)
        {
            EXPECT_TRUE(Drew(scene.screen)) << scene.name << " did not show its " << scene.screen;
        }
        // The pager draws its previous arrow's button and icon, then its next arrow's.
        for (int page = 1; page <= scene.pages; ++page)
        {
            const std::vector<Rectf> pager = PicturesOf("PagerScreen");
            ASSERT_GE(pager.size(), 3u) << scene.name << " drew no pager";
            ASSERT_TRUE(Tap(run, pager[2]));
            ASSERT_TRUE(Look(run, tags, std::string(scene.name) + " page " + std::to_string(page))) << fail(scene.name);
        }
    }

    // A level played by input: the HUD while it plays, the pause button's menu, its leave-level
    // confirmation refused, resumed, then tipped back until it is lost.
    // The scripts' random draws from the seed the recorded inputs were found with.
    GetScriptingRand().SetSeed(kRecordedSeed);
    LoadScene("Level-1-2");
    // The stock panels slide to their corner in the level's first seconds: paused once they are there.
    ASSERT_TRUE(Skip(run, 120)) << fail("Level-1-2");
    ASSERT_TRUE(Look(run, tags, "Level-1-2 playing")) << fail("Level-1-2");
    const Rectf pause = RectOf("PauseScreen");
    ASSERT_GT(pause.width, 0.0f) << "no pause button drawn";
    ASSERT_TRUE(TapAndLook(run, tags, pause, "Level-1-2 paused", "PauseMenuScreen")) << "the pause button's menu did not show";
    // The pause menu's last button leaves the level: its confirmation, refused, gives the menu back.
    const Rectf exit = LastPictureOf("PauseMenuScreen");
    ASSERT_GT(exit.width, 0.0f) << "no exit button drawn";
    ASSERT_TRUE(TapAndLook(run, tags, exit, "Level-1-2 leaving", "LevelExitScreen")) << "the exit button's confirmation did not show";
    const Rectf cancel = RectOf("LevelExitScreen", "Cancel");
    ASSERT_GT(cancel.width, 0.0f) << "no cancel button drawn";
    ASSERT_TRUE(TapAndLook(run, tags, cancel, "Level-1-2 paused again", "PauseMenuScreen"))
        << "refusing to leave did not give the pause menu back";
    const Rectf resume = RectOf("PauseMenuScreen", "Resume");
    ASSERT_GT(resume.width, 0.0f) << "no resume button drawn";
    ASSERT_TRUE(Tap(run, resume));
    bool lost = false;
    ASSERT_TRUE(PlayRecorded(run, tags, "Level-1-2.loss.events", "Level-1-2 playing", 30, "LevelLostScreen", lost)) << fail("Level-1-2");
    ASSERT_TRUE(lost) << "the tipped-back play did not lose Level-1-2\n" << run.GetConsoleText();
    ASSERT_TRUE(Skip(run, 30));
    ASSERT_TRUE(Look(run, tags, "Level-1-2 lost"));

    // A world's last level won by its recorded tilt: the world end (its popups), then the results.
    GetScriptingRand().SetSeed(kRecordedSeed);
    LoadScene("Level-1-10");
    bool worldEnd = false;
    ASSERT_TRUE(PlayRecorded(run, tags, "Level-1-10.win.events", "Level-1-10 playing", 45, "HintPopupScreen", worldEnd)) << fail("Level-1-10");
    ASSERT_TRUE(worldEnd) << "Level-1-10 was not won into the world end\n" << run.GetConsoleText();
    bool results = false;
    ASSERT_TRUE(PlayRecorded(run, tags, "", "Level-1-10 world end", 45, "LevelResultScreen", results)) << fail("Level-1-10");
    ASSERT_TRUE(results) << "the world end did not lead to the results\n" << run.GetConsoleText();
    ASSERT_TRUE(Skip(run, 30));
    ASSERT_TRUE(Look(run, tags, "Level-1-10 results"));

    std::ostringstream report;
    for (const std::string& finding : m_FindingOrder)
        report << "  " << finding << "\n";
    EXPECT_TRUE(m_FindingOrder.empty()) << "at " << screen.width << " x " << screen.height << " (device class " << screen.deviceClass
                                        << "):\n"
                                        << report.str();
}

INSTANTIATE_TEST_SUITE_P(DeviceClasses, ScreensAsPlayed, ::testing::ValuesIn(kDeviceScreens),
                         [](const ::testing::TestParamInfo<DeviceScreen>& info) { return "Class" + std::to_string(info.param.deviceClass); });
}

namespace
{
// Plays the level's recorded tilts (none for an empty name) for that many frames from the next.
bool PlayTilts(InProcessLevelRun& run, const std::string& events, long long frames)
{
    ShellEventFile recorded;
    if (!events.empty() && !recorded.Load((ZELKO_ASSETS_FOLDER "/Content/Inputs/" + events).c_str()))
        return false;
    for (long long frame = 1; frame <= frames; ++frame)
    {
        for (const ShellEvent& event : recorded.TakeDue(frame))
            if (event.verb == ShellEvent::kTilt)
                ShellMotionSource::Get().SetTilt(event.values[0], event.values[1], event.values[2]);
        if (!run.RunFrame())
            return false;
    }
    return true;
}

// Every menu scene and the in-level states of the walk above, drawn on Mesa at a screen of the
// caller's and written as PNGs for a person to look at: the layout check reads rectangles, not
// pixels. Run by hand: ZELKO_SCREENS_CAPTURE=folder (ZELKO_SCREENS_WIDTH and _HEIGHT, 480 x 320
// by default) with --gtest_also_run_disabled_tests; the frames' scenes are listed in
// "scenes.txt" of the folder.
TEST(ScreensCaptured, DISABLED_EveryScreenDrawnAtTheScreenOfTheEnvironment)
{
    const char* folder = getenv("ZELKO_SCREENS_CAPTURE");
    if (folder == nullptr || *folder == '\0')
        GTEST_SKIP() << "ZELKO_SCREENS_CAPTURE names no folder";
    const char* width = getenv("ZELKO_SCREENS_WIDTH");
    const char* height = getenv("ZELKO_SCREENS_HEIGHT");
    InProcessLevelRun::Settings settings;
    settings.bundle = ZELKO_PLAYER_BUNDLE;
    settings.device = InProcessLevelRun::kOpenGLESDevice;
    settings.screenWidth = width != nullptr ? std::atoi(width) : 480;
    settings.screenHeight = height != nullptr ? std::atoi(height) : 320;
    settings.screenScale = kScreenScale;
    settings.randomSeed = kRecordedSeed;
    settings.captureFolder = folder;
    // Every 15th frame: the screens settle for longer than that.
    constexpr long long kEvery = 15;
    for (long long frame = kEvery; frame <= kEvery * FrameCapture::kMaxListedFrames; frame += kEvery)
        settings.captureFrames.push_back(frame);
    settings.drawCapturedOnly = true;
    const TemporaryFolder events("screenscaptured");
    settings.inputEvents = events.Write("none.events", "# no input: the scenes are loaded by the test\n");
    std::ostringstream scenes;
    {
        InProcessLevelRun run(settings);
        ASSERT_TRUE(run.Start()) << run.GetFailure();
        scenes << "0 Intro\n";
        ASSERT_TRUE(run.RunUntilFrame(150));
        for (const MenuScene& scene : kMenuScenes)
        {
            scenes << run.GetNextFrame() << " " << scene.name << "\n";
            ASSERT_TRUE(run.LoadScene(scene.name));
            ASSERT_TRUE(run.RunUntilFrame(run.GetNextFrame() + scene.settleFrames + 2 * kEvery));
        }
        GetScriptingRand().SetSeed(kRecordedSeed);
        scenes << run.GetNextFrame() << " Level-1-2 (played back until lost)\n";
        ASSERT_TRUE(run.LoadScene("Level-1-2"));
        ASSERT_TRUE(PlayTilts(run, "Level-1-2.loss.events", kPlayFrameLimit / 2));
        GetScriptingRand().SetSeed(kRecordedSeed);
        scenes << run.GetNextFrame() << " Level-1-10 (won: the world end, the results)\n";
        ASSERT_TRUE(run.LoadScene("Level-1-10"));
        ASSERT_TRUE(PlayTilts(run, "Level-1-10.win.events", kPlayFrameLimit));
        scenes << run.GetNextFrame() << " (end)\n";
        run.Finish();
    }
    std::ofstream(std::string(folder) + "/scenes.txt") << scenes.str();
}
}
