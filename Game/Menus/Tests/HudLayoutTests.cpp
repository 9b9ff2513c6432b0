// The in-level HUD as the game's own data lays it out: the level screens' prefab source read as
// it is shipped, each screen's drawn rectangles computed through the layout helper at the screens
// of device classes 1, 2 and 3, and checked as a player sees them while the match runs: every
// rectangle on screen, no two screens' rectangles over each other, and the scoreboard's name
// beside its score rather than under it. The results and lost panels are checked the same way
// against the HUD panels that stay drawn over them.
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "Modules/JSON/JSONDocument.h"

using namespace ScreenTestSupport;
using ZelkoEngine::Rect;

namespace
{
// A rectangle that a screen draws, named for the failure message.
struct Drawn
{
    std::string screen;
    std::string part;
    Rect rect;
};

Rect Moved(Rect rect, const Rect& parent)
{
    rect.m_XMin += parent.m_XMin;
    rect.m_YMin += parent.m_YMin;
    return rect;
}

bool Overlap(const Rect& a, const Rect& b)
{
    return a.m_XMin < b.m_XMin + b.m_Width && b.m_XMin < a.m_XMin + a.m_Width && a.m_YMin < b.m_YMin + b.m_Height &&
           b.m_YMin < a.m_YMin + a.m_Height;
}

std::string Text(const Rect& r)
{
    std::ostringstream out;
    out << "(" << r.m_XMin << ", " << r.m_YMin << ", " << r.m_Width << ", " << r.m_Height << ")";
    return out.str();
}

class HudLayout : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        Load("Prefabs/LevelScreens.prefab", m_Source, m_Document);
        ASSERT_TRUE(m_Document.IsObject()) << "the level screens' prefab source does not parse";
    }

    // A scene or prefab source of the game's content as it is shipped; the text is kept beside
    // the document that reads it.
    static void Load(const char* relative, std::string& source, JSONDocument& document)
    {
        std::ifstream file(std::string(ZELKO_ASSETS_FOLDER "/Content/") + relative, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        source = text.str();
        ParseJSON(document, source.c_str());
    }

    // The fields of the named child's component of the named script, in the level screens' prefab.
    const JSONValue* Fields(const char* child, const char* script, int deviceClass = -1) const
    {
        return FieldsIn(m_Document["root"]["children"], child, script, deviceClass);
    }

    // The same among a list of objects (a prefab's children or a scene's objects).
    static const JSONValue* FieldsIn(const JSONValue& objects, const char* child, const char* script, int deviceClass = -1)
    {
        for (const JSONValue& object : objects.GetArray())
        {
            if (!object.HasMember("name") || std::string(object["name"].GetString()) != child)
                continue;
            for (const JSONValue& component : object["components"].GetArray())
            {
                if (!component.HasMember("script") || std::string(component["script"].GetString()) != script)
                    continue;
                const JSONValue& fields = component["fields"];
                if (deviceClass < 0 || fields["deviceClass"].GetInt() == deviceClass)
                    return &fields;
            }
        }
        return nullptr;
    }

    static GuiRectSpec* SpecOf(const JSONValue& d)
    {
        GuiRectSpec* spec = Spec(d["width"].GetFloat(), d["height"].GetFloat(), d["widthMode"].GetInt(), d["heightMode"].GetInt(),
                                 d["pivot"]["horizontal"].GetInt(), d["pivot"]["vertical"].GetInt(), d["anchor"]["horizontal"].GetInt(),
                                 d["anchor"]["vertical"].GetInt(), d["offsetX"].GetFloat(), d["offsetY"].GetFloat());
        spec->margins->left = d["margins"]["left"].GetFloat();
        spec->margins->right = d["margins"]["right"].GetFloat();
        spec->margins->top = d["margins"]["top"].GetFloat();
        spec->margins->bottom = d["margins"]["bottom"].GetFloat();
        return spec;
    }

    static Rect Screen(const JSONValue& layout, int slot) { return GuiLayoutHelper::ScreenRect(SpecOf(layout[slot])); }
    static Rect Inside(const JSONValue& layout, int slot, const Rect& parent)
    {
        return Moved(GuiLayoutHelper::LayoutRect(SpecOf(layout[slot]), parent), parent);
    }

    // What the HUD draws while the match runs, in screen pixels: the level HUD's button, textures
    // and icon, both scoreboard panels with their pictures, names and scores, the three stock
    // counts, the star counter, the two camera-height sliders (a level may show both) and the pause
    // button.
    std::vector<Drawn> PlayingHud(int deviceClass, Rect* nameA, Rect* scoreA, Rect* nameB, Rect* scoreB) const
    {
        std::vector<Drawn> drawn;
        const std::string set = "layout" + std::to_string(deviceClass);

        const JSONValue& hud = (*Fields("LevelHud", "LevelHud"))[set.c_str()];
        const Rect hudGroup = Screen(hud, 0);
        const char* hudParts[] = {"button", "counter", "first texture", "second texture", "icon"};
        for (int slot = 1; slot <= 5; ++slot)
            drawn.push_back({"level HUD", hudParts[slot - 1], Inside(hud, slot, hudGroup)});

        const JSONValue& board = (*Fields("ScoreboardScreen", "ScoreboardScreen"))[set.c_str()];
        for (int first : {1, 6})
        {
            const Rect area = Screen(board, first);
            const std::string side = first == 1 ? "panel A " : "panel B ";
            drawn.push_back({"scoreboard", side + "backdrop", Inside(board, first + 3, area)});
            drawn.push_back({"scoreboard", side + "picture", Inside(board, first + 1, area)});
            *(first == 1 ? scoreA : scoreB) = Inside(board, first + 2, area);
            *(first == 1 ? nameA : nameB) = Inside(board, first + 4, area);
        }

        const JSONValue& stock = (*Fields("StockCountHud", "StockCountLayout", deviceClass))["descriptors"];
        const Rect stockScreen = Screen(stock, 0);
        for (int count = 0; count < 3; ++count)
        {
            const Rect group = Inside(stock, 1 + 3 * count, stockScreen);
            drawn.push_back({"stock counts", "panel " + std::to_string(count), Inside(stock, 2 + 3 * count, group)});
            drawn.push_back({"stock counts", "icon " + std::to_string(count), Inside(stock, 3 + 3 * count, group)});
        }

        const JSONValue& stars = (*Fields("CountDisplay", "CollectCounterScreen"))[set.c_str()];
        drawn.push_back({"star counter", "panel", Screen(stars, 0)});

        for (const char* slider : {"CameraHeightSlider", "FollowCameraHeightSlider"})
            drawn.push_back({slider, "track", Screen((*Fields("CameraHelper", slider))[set.c_str()], 0)});

        const JSONValue& pause = (*Fields("PauseScreen", "PauseScreen"))[set.c_str()];
        drawn.push_back({"pause", "button", Inside(pause, 1, Screen(pause, 0))});
        return drawn;
    }

    // What a leaving screen (results or lost) draws that a player reads or presses, in screen
    // pixels: the panel, the slots named inside it (a slot inside a group is given with the
    // group's slot) and the decoration, which is drawn last over the screen.
    struct Slot
    {
        const char* part;
        int slot;
        int group; // -1: inside the panel
    };
    std::vector<Drawn> LeavingScreen(const char* child, int deviceClass, int decorationSlot, const std::vector<Slot>& slots) const
    {
        const JSONValue& layout = (*Fields(child, child))[("layout" + std::to_string(deviceClass)).c_str()];
        const Rect screen = Screen(layout, 0);
        const Rect panel = Inside(layout, 1, screen);
        std::vector<Drawn> drawn{{child, "panel", panel}, {child, "decoration", Inside(layout, decorationSlot, screen)}};
        for (const Slot& s : slots)
            drawn.push_back({child, s.part, Inside(layout, s.slot, s.group < 0 ? panel : Inside(layout, s.group, panel))});
        return drawn;
    }

    std::string m_Source;
    JSONDocument m_Document;
};

bool OnScreen(const Rect& r, int width, int height)
{
    return r.m_XMin >= 0 && r.m_YMin >= 0 && r.m_XMin + r.m_Width <= width && r.m_YMin + r.m_Height <= height;
}

// Every rectangle on a screen of that size, and none over a rectangle of another screen.
void ExpectOnScreenAndApart(const std::vector<Drawn>& drawn, int width, int height)
{
    for (const Drawn& d : drawn)
        EXPECT_TRUE(OnScreen(d.rect, width, height)) << d.screen << " " << d.part << " " << Text(d.rect);
    for (size_t i = 0; i < drawn.size(); ++i)
        for (size_t j = i + 1; j < drawn.size(); ++j)
            if (drawn[i].screen != drawn[j].screen)
            {
                EXPECT_FALSE(Overlap(drawn[i].rect, drawn[j].rect)) << drawn[i].screen << " " << drawn[i].part << " "
                                                                     << Text(drawn[i].rect) << " over " << drawn[j].screen
                                                                     << " " << drawn[j].part << " " << Text(drawn[j].rect);
            }
}

TEST_F(HudLayout, ThePlayingHudsScreensLieOnScreenApartFromEachOtherAtTheThreeDeviceClassScreens)
{
    struct Case
    {
        int deviceClass;
        int width;
        int height;
    };
    for (const Case c : {Case{1, 1136, 640}, Case{2, 1334, 750}, Case{3, 2048, 1536}})
    {
        SCOPED_TRACE("device class " + std::to_string(c.deviceClass));
        ScreenManager::Instance().SetRenderingSize(c.width, c.height);
        Rect nameA, scoreA, nameB, scoreB;
        ExpectOnScreenAndApart(PlayingHud(c.deviceClass, &nameA, &scoreA, &nameB, &scoreB), c.width, c.height);
        EXPECT_FALSE(Overlap(nameA, scoreA)) << Text(nameA) << " " << Text(scoreA);
        EXPECT_FALSE(Overlap(nameB, scoreB)) << Text(nameB) << " " << Text(scoreB);
    }
}

// The results and lost panels fit the screen; what they hold that a player reads or presses lies
// neither under the scoreboard and stock panels, which the HUD keeps drawing over them, nor under
// the decoration drawn last.
TEST_F(HudLayout, TheResultsAndLostPanelsFitTheScreenClearOfTheHudPanelsAndTheDecorationAtTheThreeDeviceClassScreens)
{
    struct Case
    {
        int deviceClass;
        int width;
        int height;
    };
    const std::vector<Slot> results{{"title", 2, -1},       {"result box", 3, -1},   {"record box", 11, -1}, {"menu button", 22, 21},
                                    {"replay button", 23, 21}, {"next button", 24, 21}, {"price icon", 25, 21}, {"price label", 26, 21}};
    const std::vector<Slot> lost{{"message", 2, -1}, {"world button", 6, 5}, {"retry button", 7, 5}};
    for (const Case c : {Case{1, 1136, 640}, Case{2, 1334, 750}, Case{3, 2048, 1536}})
    {
        SCOPED_TRACE("device class " + std::to_string(c.deviceClass));
        ScreenManager::Instance().SetRenderingSize(c.width, c.height);
        Rect nameA, scoreA, nameB, scoreB;
        std::vector<Drawn> keptOver;
        for (const Drawn& d : PlayingHud(c.deviceClass, &nameA, &scoreA, &nameB, &scoreB))
            if (d.screen == "scoreboard" || d.screen == "stock counts")
                keptOver.push_back(d);
        for (const std::vector<Drawn>& screen :
             {LeavingScreen("LevelResultScreen", c.deviceClass, 19, results), LeavingScreen("LevelLostScreen", c.deviceClass, 3, lost)})
        {
            for (const Drawn& d : screen)
                EXPECT_TRUE(OnScreen(d.rect, c.width, c.height)) << d.screen << " " << d.part << " " << Text(d.rect);
            for (const Drawn& hud : keptOver)
                for (const Drawn& d : screen)
                    EXPECT_FALSE(Overlap(hud.rect, d.rect)) << hud.screen << " " << hud.part << " " << Text(hud.rect) << " over "
                                                            << d.screen << " " << d.part << " " << Text(d.rect);
            const Drawn& decoration = screen[1];
            for (size_t i = 2; i < screen.size(); ++i)
                EXPECT_FALSE(Overlap(decoration.rect, screen[i].rect))
                    << "decoration " << Text(decoration.rect) << " over " << screen[i].screen << " " << screen[i].part << " " << Text(screen[i].rect);
        }
    }
}

// The settings scene shows the profile setup and the code entry together once the profile's start
// delay has passed: neither lies over the other, and both lie on the screen. The code entry has
// three sets (classes 2 and 3 share the third); the profile setup keeps its theme caption and
// swatch strip in the descriptors in use whatever the class.
TEST_F(HudLayout, TheSettingsScenesProfileSetupAndCodeEntryLieOnScreenApartAtTheThreeDeviceClassScreens)
{
    std::string source;
    JSONDocument scene;
    Load("Scenes/Settings.scene", source, scene);
    ASSERT_TRUE(scene.IsObject()) << "the settings scene's source does not parse";
    const JSONValue& profile = *FieldsIn(scene["objects"], "ProfileSetup", "ProfileSetupScreen");
    const JSONValue& code = *FieldsIn(scene["objects"], "SettingsScreen", "SettingsScreen");
    struct Case
    {
        int deviceClass;
        int width;
        int height;
    };
    // Each group of the profile setup with the slots drawn inside it.
    const std::vector<std::pair<int, std::vector<int>>> profileGroups{{1, {2, 3}}, {4, {5, 6}}, {9, {10, 11, 12}}, {13, {14, 15}}, {19, {20, 21}}};
    for (const Case c : {Case{1, 1136, 640}, Case{2, 1334, 750}, Case{3, 2048, 1536}})
    {
        SCOPED_TRACE("device class " + std::to_string(c.deviceClass));
        ScreenManager::Instance().SetRenderingSize(c.width, c.height);
        const JSONValue& set = profile[("layout" + std::to_string(c.deviceClass)).c_str()];
        const JSONValue& inUse = profile["inUse"];
        auto slot = [&](int i) -> const JSONValue& { return i == 10 || i == 11 ? inUse[i] : set[i]; };
        const Rect screen = GuiLayoutHelper::ScreenRect(SpecOf(slot(0)));
        std::vector<Drawn> drawn;
        for (const auto& [group, slots] : profileGroups)
        {
            const Rect at = Moved(GuiLayoutHelper::LayoutRect(SpecOf(slot(group)), screen), screen);
            for (int i : slots)
                drawn.push_back({"profile setup", "slot " + std::to_string(i), Moved(GuiLayoutHelper::LayoutRect(SpecOf(slot(i)), at), at)});
        }
        drawn.push_back({"profile setup", "OK button", Moved(GuiLayoutHelper::LayoutRect(SpecOf(slot(17)), screen), screen)});

        const JSONValue& codeSet = code[("layout" + std::to_string(std::min(c.deviceClass, 2))).c_str()];
        const Rect panel = Screen(codeSet, 0);
        drawn.push_back({"code entry", "panel", panel});
        const char* codeParts[] = {"field", "submit", "status", "back"};
        for (int i = 1; i <= 4; ++i)
            drawn.push_back({"code entry", codeParts[i - 1], Inside(codeSet, i, panel)});

        ExpectOnScreenAndApart(drawn, c.width, c.height);
    }
}
}

namespace
{
// The bonus world's strip scrolls with the smaller screen's skin: a scroll bar of no fixed height
// gets a track of no height, drawn by its borders alone, and a thumb of no height that shows
// nothing. The bar is tall enough for its thumb's padding, and the thumb keeps its rounded ends.
TEST_F(HudLayout, TheBonusWorldsScrollBarIsTallEnoughToShowItsThumb)
{
    std::string source;
    JSONDocument skin;
    Load("Skins/Class1.guiskin", source, skin);
    ASSERT_TRUE(skin.IsObject()) << "the skin's source does not parse";
    const JSONValue& bar = skin["horizontalScrollbar"];
    ASSERT_TRUE(bar.HasMember("m_FixedHeight"));
    const JSONValue& thumb = skin["builtinStyle13"];
    ASSERT_EQ(std::string(thumb["m_Name"].GetString()), "horizontalscrollbarthumb");
    const float height = bar["m_FixedHeight"].GetFloat();
    EXPECT_GT(height, thumb["m_Padding"]["m_Top"].GetFloat() + thumb["m_Padding"]["m_Bottom"].GetFloat());
    ASSERT_TRUE(thumb.HasMember("m_Border"));
    EXPECT_LE(thumb["m_Border"]["m_Top"].GetFloat() + thumb["m_Border"]["m_Bottom"].GetFloat(), height);
}
}
