// The game's screens as its own data lays them out: the scene and prefab sources read as they are
// shipped, each screen's drawn rectangles computed through the layout helper at the screens of
// device classes 1, 2 and 3, and checked as a player sees them: every rectangle on screen, no two
// screens' rectangles over each other. The in-level HUD while the match runs also keeps the
// scoreboard's name beside its score rather than under it; the title menu keeps its icons inside
// their buttons. The results and lost panels are checked against the HUD panels that stay drawn
// over them, the settings scene's two screens against each other, the smaller screens' skin for
// the scroll bar the bonus world's strip needs, and the information, profiles, shop and ending
// screens with the pager, name list and hub button drawn beside them.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/CaptionScreens/SlideInScreen.h"
#include "Game/Menus/CaptionScreens/ScrollingTextScreen.h"
#include "Game/Menus/EntryCards/LevelSelectScreen.h"
#include "Game/Menus/LevelHud/ProfileDisplay.h"
#include "Game/Menus/MainMenuScreens/MainMenuScreen.h"
#include "Game/Menus/MainMenuScreens/SlidingMenuScreen.h"
#include "Game/Menus/NoticeWidgets/NoticePanelScreen.h"
#include "Game/Menus/SmallMenuScreens/PagerScreen.h"
#include "Game/Menus/SmallMenuScreens/TextPagesScreen.h"
#include "Game/Menus/Overlays/BannerDropScreen.h"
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

struct DeviceScreen
{
    int deviceClass;
    int width;
    int height;
};

constexpr DeviceScreen kDeviceScreens[] = {{1, 1136, 640}, {2, 1334, 750}, {3, 2048, 1536}};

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

bool Contains(const Rect& outer, const Rect& inner)
{
    return inner.m_XMin >= outer.m_XMin && inner.m_YMin >= outer.m_YMin && inner.m_XMin + inner.m_Width <= outer.m_XMin + outer.m_Width &&
           inner.m_YMin + inner.m_Height <= outer.m_YMin + outer.m_Height;
}

std::string Text(const Rect& r)
{
    std::ostringstream out;
    out << "(" << r.m_XMin << ", " << r.m_YMin << ", " << r.m_Width << ", " << r.m_Height << ")";
    return out.str();
}

// Where a texture drawn fitted (its aspect kept, centred) lands in a rectangle.
Rect Fitted(const Rect& r, float textureWidth, float textureHeight)
{
    const float scale = std::min(r.m_Width / textureWidth, r.m_Height / textureHeight);
    const float w = textureWidth * scale, h = textureHeight * scale;
    return Rect{r.m_XMin + 0.5f * (r.m_Width - w), r.m_YMin + 0.5f * (r.m_Height - h), w, h};
}

// What a player sees of one frame's screens: each drawn rectangle on the screen, and no two of
// different screens over each other.
void ExpectOnScreenAndApart(const std::vector<Drawn>& drawn, const DeviceScreen& device)
{
    const Rect screen{0.0f, 0.0f, float(device.width), float(device.height)};
    for (const Drawn& d : drawn)
        EXPECT_TRUE(Contains(screen, d.rect)) << d.screen << " " << d.part << " " << Text(d.rect);
    for (size_t i = 0; i < drawn.size(); ++i)
        for (size_t j = i + 1; j < drawn.size(); ++j)
            if (drawn[i].screen != drawn[j].screen)
            {
                EXPECT_FALSE(Overlap(drawn[i].rect, drawn[j].rect)) << drawn[i].screen << " " << drawn[i].part << " "
                                                                     << Text(drawn[i].rect) << " over " << drawn[j].screen << " "
                                                                     << drawn[j].part << " " << Text(drawn[j].rect);
            }
}

// Reads the shipped scene or prefab source of the content folder and computes its screens'
// rectangles; the screen size is the screen manager's, set by the caller.
class ContentLayout : public ScreenTest
{
protected:
    static std::string ContentText(const char* contentPath)
    {
        std::ifstream file(std::string(ZELKO_ASSETS_FOLDER "/Content/") + contentPath, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    void Load(const char* contentPath)
    {
        m_Source = ContentText(contentPath);
        ParseJSON(m_Document, m_Source.c_str());
        ASSERT_TRUE(m_Document.IsObject()) << contentPath << " does not parse";
    }

    // The fields of the named object's component of the named script: a prefab's children or a
    // scene's objects.
    const JSONValue* Fields(const char* child, const char* script, int deviceClass = -1) const
    {
        const JSONValue& objects = m_Document.HasMember("root") ? m_Document["root"]["children"] : m_Document["objects"];
        for (const JSONValue& object : objects.GetArray())
        {
            if (!object.HasMember("name") || !object.HasMember("components"))
                continue;
            if (std::string(object["name"].GetString()) != child)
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

    // A number of a generated texture's source: its pixel size, its border.
    static float TextureNumber(const char* contentPath, const char* member)
    {
        const std::string source = ContentText(contentPath);
        JSONDocument texture;
        ParseJSON(texture, source.c_str());
        if (!texture.IsObject() || !texture.HasMember(member))
        {
            ADD_FAILURE() << contentPath << " gives no " << member;
            return 1.0f;
        }
        return texture[member].GetFloat();
    }

    static std::pair<float, float> TextureSize(const char* contentPath)
    {
        return {TextureNumber(contentPath, "width"), TextureNumber(contentPath, "height")};
    }

    // The named field of the named script's component on the object or any object below it (the
    // backdrop is a child of a child).
    static const char* TextureField(const JSONValue& object, const char* script, const char* field)
    {
        if (object.HasMember("components"))
            for (const JSONValue& component : object["components"].GetArray())
                if (component.HasMember("script") && std::string(component["script"].GetString()) == script)
                    return component["fields"][field].GetString();
        if (object.HasMember("children"))
            for (const JSONValue& child : object["children"].GetArray())
                if (const char* found = TextureField(child, script, field))
                    return found;
        return nullptr;
    }

    static Rect Screen(const JSONValue& layout, int slot) { return GuiLayoutHelper::ScreenRect(SpecOf(layout[slot])); }
    static Rect Inside(const JSONValue& layout, int slot, const Rect& parent)
    {
        return Moved(GuiLayoutHelper::LayoutRect(SpecOf(layout[slot]), parent), parent);
    }

    // The map's hub button at each device-class screen, from the prefab the menu scenes place.
    std::vector<Rect> HubButtons()
    {
        Load("Prefabs/MapHubButton.prefab");
        std::vector<Rect> buttons;
        for (const DeviceScreen& c : kDeviceScreens)
        {
            ScreenManager::Instance().SetRenderingSize(c.width, c.height);
            for (const JSONValue& component : m_Document["root"]["components"].GetArray())
                if (std::string(component["script"].GetString()) == "HubButtonLayoutSet" && component["fields"]["deviceClass"].GetInt() == c.deviceClass)
                {
                    const JSONValue& hub = component["fields"]["descriptors"];
                    buttons.push_back(Inside(hub, 1, Screen(hub, 0)));
                }
        }
        return buttons;
    }

    // The pager's buttons as a menu scene draws them: the arrows inside its group, the back button
    // at its rectangle counted from the group's origin but drawn outside the group.
    static std::vector<Drawn> PagerButtons(const JSONValue& layout)
    {
        const Rect screen = Screen(layout, PagerScreen::kScreen);
        return {{"pager", "previous", Inside(layout, PagerScreen::kPreviousButton, screen)},
                {"pager", "next", Inside(layout, PagerScreen::kNextButton, screen)},
                {"pager", "back", GuiLayoutHelper::LayoutRect(SpecOf(layout[PagerScreen::kBackButton]), screen)}};
    }

    std::string m_Source;
    JSONDocument m_Document;
};

class HudLayout : public ContentLayout
{
protected:
    void SetUp() override
    {
        ContentLayout::SetUp();
        Load("Prefabs/LevelScreens.prefab");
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
};

TEST_F(HudLayout, ThePlayingHudsScreensLieOnScreenApartFromEachOtherAtTheThreeDeviceClassScreens)
{
    for (const DeviceScreen& c : kDeviceScreens)
    {
        SCOPED_TRACE("device class " + std::to_string(c.deviceClass));
        ScreenManager::Instance().SetRenderingSize(c.width, c.height);
        Rect nameA, scoreA, nameB, scoreB;
        ExpectOnScreenAndApart(PlayingHud(c.deviceClass, &nameA, &scoreA, &nameB, &scoreB), c);
        EXPECT_FALSE(Overlap(nameA, scoreA)) << Text(nameA) << " " << Text(scoreA);
        EXPECT_FALSE(Overlap(nameB, scoreB)) << Text(nameB) << " " << Text(scoreB);
    }
}

// The title menu on the first run and later: each button on screen and clear of every other one
// (the corner button's fixed place included), each icon inside its button.
TEST_F(ContentLayout, TheTitleMenusButtonsLieOnScreenApartWithTheirIconsInsideAtTheThreeDeviceClassScreens)
{
    ASSERT_NO_FATAL_FAILURE(Load("Scenes/MainMenu.scene"));
    using M = MainMenuScreen;
    const JSONValue* menu = Fields("TitleMenu", "MainMenuScreen");
    ASSERT_NE(menu, nullptr);
    for (const DeviceScreen& c : kDeviceScreens)
        for (const bool firstRun : {true, false})
        {
            SCOPED_TRACE("device class " + std::to_string(c.deviceClass) + (firstRun ? ", first run" : ", later"));
            ScreenManager::Instance().SetRenderingSize(c.width, c.height);
            const JSONValue& layout = (*menu)[("layout" + std::to_string(c.deviceClass)).c_str()];
            const Rect screen = Screen(layout, M::kScreen);
            const Rect panel = Inside(layout, M::kPanel, screen);
            struct Button
            {
                const char* name;
                int slot;
                int icon;
            };
            std::vector<Button> buttons = {{"play", firstRun ? M::kFirstRunPlay : M::kPlay, M::kPlayIcon},
                                           {"entry 3", M::kEntry3, M::kEntry3Icon},
                                           {"entry 4", M::kEntry4, M::kEntry4Icon}};
            if (!firstRun)
                buttons.push_back({"entry 2", M::kEntry2, M::kEntry2Icon});
            std::vector<Drawn> drawn;
            for (const Button& b : buttons)
            {
                const Rect button = Inside(layout, b.slot, panel);
                const Rect icon = Inside(layout, b.icon, button);
                EXPECT_TRUE(Contains(button, icon)) << b.name << " " << Text(button) << " icon " << Text(icon);
                drawn.push_back({b.name, "button", button});
            }
            const Rect quit = Inside(layout, M::kQuit, screen);
            EXPECT_TRUE(Contains(quit, Inside(layout, M::kQuitIcon, quit))) << Text(quit);
            drawn.push_back({"quit", "button", quit});
            drawn.push_back({"corner", "button", Rect{300.0f, float(c.height - 100), 120.0f, 100.0f}});
            ExpectOnScreenAndApart(drawn, c);
        }
}

// The splash as it rests: the ball picture and the caption on screen, apart, and both over the
// fitted backdrop rather than beside a strip of it.
TEST_F(ContentLayout, TheSplashsPictureAndCaptionRestOnScreenApartOverTheBackdropAtTheThreeDeviceClassScreens)
{
    ASSERT_NO_FATAL_FAILURE(Load("Scenes/Intro.scene"));
    const JSONValue* intro = Fields("IntroScreen", "IntroScreen");
    const JSONValue* slide = Fields("SplashCaption", "SlideInScreen");
    ASSERT_TRUE(intro != nullptr && slide != nullptr);
    const auto [textureWidth, textureHeight] = TextureSize((*intro)["splashTexture"].GetString());
    for (const DeviceScreen& c : kDeviceScreens)
    {
        SCOPED_TRACE("device class " + std::to_string(c.deviceClass));
        ScreenManager::Instance().SetRenderingSize(c.width, c.height);
        const Rect backdrop = Fitted(Screen((*Fields("IntroScreen", "IntroLayoutSet", c.deviceClass))["descriptors"], 0), textureWidth,
                                     textureHeight);
        const JSONValue& layout = (*slide)[("layout" + std::to_string(c.deviceClass)).c_str()];
        const Rect screen = Screen(layout, SlideInScreen::kScreen);
        const Rect picture = Inside(layout, SlideInScreen::kPicture, screen);
        const Rect caption = Inside(layout, SlideInScreen::kCaption, screen);
        ExpectOnScreenAndApart({{"picture", "", picture}, {"caption", "", caption}}, c);
        EXPECT_TRUE(Contains(backdrop, picture)) << Text(backdrop) << " " << Text(picture);
        EXPECT_TRUE(Contains(backdrop, caption)) << Text(backdrop) << " " << Text(caption);
    }
}

// The introduction's banner: its fitted cover fills the banner's group (the group clips what lies
// past it), and the dropped banner rests inside the group.
TEST_F(ContentLayout, TheIntroductionBannersCoverFillsItsGroupAndTheBannerRestsInsideAtTheThreeDeviceClassScreens)
{
    ASSERT_NO_FATAL_FAILURE(Load("Scenes/Introduction.scene"));
    const JSONValue* banner = Fields("IntroductionBanner", "BannerDropScreen");
    ASSERT_NE(banner, nullptr);
    const auto [coverWidth, coverHeight] = TextureSize((*banner)["coverTexture"].GetString());
    for (const DeviceScreen& c : kDeviceScreens)
    {
        SCOPED_TRACE("device class " + std::to_string(c.deviceClass));
        ScreenManager::Instance().SetRenderingSize(c.width, c.height);
        const JSONValue& layout = (*banner)[("layout" + std::to_string(c.deviceClass)).c_str()];
        const Rect group = Screen(layout, BannerDropScreen::kScreen);
        EXPECT_TRUE(Contains(Rect{0.0f, 0.0f, float(c.width), float(c.height)}, group)) << Text(group);
        // The screen's own widening of a cover that leaves the screen open: twice the width when
        // it is lower than the screen, else twice the height and a quarter more width.
        const JSONValue& cover = layout[int(BannerDropScreen::kCover)];
        Rect placed = GuiLayoutHelper::LayoutRect(SpecOf(cover), group);
        GuiRectSpec* widened = SpecOf(cover);
        widened->widthMode = widened->heightMode = 1;
        if (placed.m_Height < float(c.height))
            widened->width = 2.0f, widened->height = 1.0f;
        else if (placed.m_Width < float(c.width))
            widened->width = 1.25f, widened->height = 2.0f;
        if (placed.m_Height < float(c.height) || placed.m_Width < float(c.width))
            placed = GuiLayoutHelper::LayoutRect(widened, group);
        const Rect drawn = Moved(Fitted(placed, coverWidth, coverHeight), group);
        EXPECT_TRUE(Contains(drawn, group)) << "cover " << Text(drawn) << " group " << Text(group);
        EXPECT_TRUE(Contains(group, Inside(layout, BannerDropScreen::kBanner, group))) << Text(group);
    }
}

// The hint popup lays its picture out inside the screen and its label inside the panel: the
// picture lands inside the panel, beside the label, and the panel on screen.
TEST_F(ContentLayout, TheHintPopupsPictureLiesInsideThePanelBesideTheLabelAtTheThreeDeviceClassScreens)
{
    ASSERT_NO_FATAL_FAILURE(Load("Prefabs/SceneServices.prefab"));
    const JSONValue* popup = Fields("HintPopupScreen", "HintPopupScreen");
    ASSERT_NE(popup, nullptr);
    for (const DeviceScreen& c : kDeviceScreens)
    {
        SCOPED_TRACE("device class " + std::to_string(c.deviceClass));
        ScreenManager::Instance().SetRenderingSize(c.width, c.height);
        const std::string n = std::to_string(c.deviceClass);
        const Rect screen = GuiLayoutHelper::ScreenRect(SpecOf((*popup)[("screen" + n).c_str()]));
        const Rect panel = Moved(GuiLayoutHelper::LayoutRect(SpecOf((*popup)[("panel" + n).c_str()]), screen), screen);
        const Rect picture = Moved(GuiLayoutHelper::LayoutRect(SpecOf((*popup)[("picture" + n).c_str()]), screen), screen);
        const Rect label = Moved(GuiLayoutHelper::LayoutRect(SpecOf((*popup)[("label" + n).c_str()]), panel), panel);
        ExpectOnScreenAndApart({{"panel", "", panel}}, c);
        EXPECT_TRUE(Contains(panel, picture)) << "panel " << Text(panel) << " picture " << Text(picture);
        EXPECT_FALSE(Overlap(picture, label)) << "picture " << Text(picture) << " label " << Text(label);
        EXPECT_EQ(picture.m_Width, picture.m_Height) << "the picture keeps its square";
    }
}

// The level card: its title, scores, stars, status line, action and hub buttons on screen and
// apart (a locked level's status clear of its greyed button), the status inside the backdrop, and
// the backdrop's frame drawn with a rim near the width it was made with rather than blown up.
TEST_F(ContentLayout, TheLevelCardsPartsLieApartAndItsFrameKeepsItsRimAtTheThreeDeviceClassScreens)
{
    ASSERT_NO_FATAL_FAILURE(Load("Prefabs/MapWorld.prefab"));
    using L = LevelSelectScreen;
    const JSONValue* card = Fields("LevelSelect", "LevelSelectScreen");
    ASSERT_NE(card, nullptr);
    const char* frame = TextureField(m_Document["root"], "BackdropComponent", "texture2");
    ASSERT_NE(frame, nullptr);
    const float border = TextureNumber(frame, "border");
    const auto [frameWidth, frameHeight] = TextureSize(frame);
    for (const DeviceScreen& c : kDeviceScreens)
    {
        SCOPED_TRACE("device class " + std::to_string(c.deviceClass));
        ScreenManager::Instance().SetRenderingSize(c.width, c.height);
        const JSONValue& layout = (*card)[("layout" + std::to_string(c.deviceClass)).c_str()];
        const Rect screen = Screen(layout, L::kScreen);
        const Rect backdrop = Inside(layout, L::kBackdrop, screen);
        const Rect status = Inside(layout, L::kStatus, screen);
        ExpectOnScreenAndApart({{"title", "", Inside(layout, L::kTitle, screen)},
                                {"scores", "", Inside(layout, L::kScoreGroup, screen)},
                                {"stars", "", Inside(layout, L::kStarGroup, screen)},
                                {"status", "", status},
                                {"action", "", Inside(layout, L::kAction, screen)},
                                {"hub", "", Inside(layout, L::kHubButton, screen)}},
                               c);
        EXPECT_TRUE(Contains(backdrop, status)) << Text(backdrop) << " " << Text(status);
        // The class-3 card is larger than a stored texture may be, so its rim grows a little.
        for (const float drawnRim : {border * backdrop.m_Width / frameWidth, border * backdrop.m_Height / frameHeight})
        {
            EXPECT_GE(drawnRim, 0.5f * border) << Text(backdrop);
            EXPECT_LE(drawnRim, 2.5f * border) << Text(backdrop);
        }
    }
}

// The results and lost panels fit the screen; what they hold that a player reads or presses lies
// neither under the scoreboard and stock panels, which the HUD keeps drawing over them, nor under
// the decoration drawn last.
TEST_F(HudLayout, TheResultsAndLostPanelsFitTheScreenClearOfTheHudPanelsAndTheDecorationAtTheThreeDeviceClassScreens)
{
    const std::vector<Slot> results{{"title", 2, -1},       {"result box", 3, -1},   {"record box", 11, -1}, {"menu button", 22, 21},
                                    {"replay button", 23, 21}, {"next button", 24, 21}, {"price icon", 25, 21}, {"price label", 26, 21}};
    const std::vector<Slot> lost{{"message", 2, -1}, {"world button", 6, 5}, {"retry button", 7, 5}};
    for (const DeviceScreen& c : kDeviceScreens)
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
                EXPECT_TRUE(Contains(Rect{0.0f, 0.0f, float(c.width), float(c.height)}, d.rect)) << d.screen << " " << d.part << " " << Text(d.rect);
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

// The profile setup and the code entry each hold a scene of their own, so neither is ever drawn over
// the other: each lies wholly on the screen. The code entry has three sets (classes 2 and
// 3 share the third); the profile setup keeps its theme caption and swatch strip in the
// descriptors in use whatever the class.
TEST_F(ContentLayout, TheProfileSetupAndTheCodeEntryLieOnScreenInTheirOwnScenesAtTheThreeDeviceClassScreens)
{
    Load("Scenes/ProfileSetup.scene");
    EXPECT_EQ(Fields("SettingsScreen", "SettingsScreen"), nullptr) << "the code entry is the settings scene's screen";
    const JSONValue* profileFields = Fields("ProfileSetup", "ProfileSetupScreen");
    ASSERT_NE(profileFields, nullptr);
    const JSONValue& profile = *profileFields;
    // Each group of the profile setup with the slots drawn inside it.
    const std::vector<std::pair<int, std::vector<int>>> profileGroups{{1, {2, 3}}, {4, {5, 6}}, {9, {10, 11, 12}}, {13, {14, 15}}, {19, {20, 21}}};
    for (const DeviceScreen& c : kDeviceScreens)
    {
        SCOPED_TRACE("profile setup, device class " + std::to_string(c.deviceClass));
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
        ExpectOnScreenAndApart(drawn, c);
    }

    Load("Scenes/Settings.scene");
    EXPECT_EQ(Fields("ProfileSetup", "ProfileSetupScreen"), nullptr) << "the profile setup has a scene of its own";
    const JSONValue* codeFields = Fields("SettingsScreen", "SettingsScreen");
    ASSERT_NE(codeFields, nullptr);
    for (const DeviceScreen& c : kDeviceScreens)
    {
        SCOPED_TRACE("code entry, device class " + std::to_string(c.deviceClass));
        ScreenManager::Instance().SetRenderingSize(c.width, c.height);
        const JSONValue& codeSet = (*codeFields)[("layout" + std::to_string(std::min(c.deviceClass, 2))).c_str()];
        const Rect panel = Screen(codeSet, 0);
        std::vector<Drawn> drawn{{"code entry", "panel", panel}};
        const char* codeParts[] = {"field", "submit", "status", "back"};
        for (int i = 1; i <= 4; ++i)
            drawn.push_back({"code entry", codeParts[i - 1], Inside(codeSet, i, panel)});
        ExpectOnScreenAndApart(drawn, c);
    }
}
// The information scene's text pages: their panel between the pager's buttons, the title and the
// description inside the panel and apart.
TEST_F(ContentLayout, TheInformationPagesLieOnScreenBetweenThePagersButtonsAtTheThreeDeviceClassScreens)
{
    Load("Scenes/Information.scene");
    const JSONValue* pager = Fields("Pager", "PagerScreen");
    const JSONValue* pages = Fields("TextPages", "TextPagesScreen");
    ASSERT_NE(pager, nullptr);
    ASSERT_NE(pages, nullptr);
    for (const DeviceScreen& c : kDeviceScreens)
    {
        SCOPED_TRACE("device class " + std::to_string(c.deviceClass));
        ScreenManager::Instance().SetRenderingSize(c.width, c.height);
        const std::string set = "layout" + std::to_string(c.deviceClass);
        const JSONValue& layout = (*pages)[set.c_str()];
        const Rect screen = Screen(layout, TextPagesScreen::kScreen);
        const Rect panel = Inside(layout, TextPagesScreen::kPanel, screen);
        const Rect title = Inside(layout, TextPagesScreen::kTitle, screen);
        const Rect text = Inside(layout, TextPagesScreen::kText, screen);
        std::vector<Drawn> drawn = PagerButtons((*pager)[set.c_str()]);
        drawn.push_back({"text pages", "panel", panel});
        ExpectOnScreenAndApart(drawn, c);
        EXPECT_TRUE(Contains(panel, title)) << Text(panel) << " " << Text(title);
        EXPECT_TRUE(Contains(panel, text)) << Text(panel) << " " << Text(text);
        EXPECT_FALSE(Overlap(title, text)) << Text(title) << " " << Text(text);
    }
}

// The profiles scene: the profile display's panel with its three lines inside, apart from the
// name list's closed tab and the back button; the tab lies wholly on the screen.
TEST_F(ContentLayout, TheProfileDisplayLiesApartFromTheNameListsTabAndBackButtonAtTheThreeDeviceClassScreens)
{
    Load("Scenes/Profiles.scene");
    const JSONValue* display = Fields("ProfileBadge", "ProfileDisplay");
    ASSERT_NE(display, nullptr);
    for (const DeviceScreen& c : kDeviceScreens)
    {
        SCOPED_TRACE("device class " + std::to_string(c.deviceClass));
        ScreenManager::Instance().SetRenderingSize(c.width, c.height);
        const JSONValue& layout = (*display)[("layout" + std::to_string(c.deviceClass)).c_str()];
        const Rect screen = Screen(layout, ProfileDisplay::kScreen);
        const Rect panel = Inside(layout, ProfileDisplay::kPanel, screen);
        Rect line = Inside(layout, ProfileDisplay::kLine, screen);
        for (int i = 0; i < 3; ++i, line.m_YMin += line.m_Height)
            EXPECT_TRUE(Contains(panel, line)) << "line " << i << " " << Text(line) << " outside " << Text(panel);

        const JSONValue* list = Fields("NameList", "NameListLayout", c.deviceClass);
        ASSERT_NE(list, nullptr);
        const JSONValue& descriptors = (*list)["descriptors"];
        const Rect listPanel = Screen(descriptors, 0);
        ExpectOnScreenAndApart({{"profile display", "panel", panel},
                                {"name list", "tab", Inside(descriptors, 1, listPanel)},
                                {"name list", "back", Screen(descriptors, 15)}},
                               c);
    }
}

// The shop: its heading above the notice panel, the notice panel between the pager's arrows and
// clear of the hub button, the notice's price beside its buy button.
TEST_F(ContentLayout, TheShopsHeadingAndNoticePanelLieApartFromThePagerAndHubButtonAtTheThreeDeviceClassScreens)
{
    const std::vector<Rect> hubButtons = HubButtons();
    ASSERT_EQ(hubButtons.size(), std::size(kDeviceScreens));
    Load("Scenes/Shop.scene");
    const JSONValue* pager = Fields("Pager", "PagerScreen");
    const JSONValue* heading = Fields("ShopPanel", "FixedTextPanelAlt");
    ASSERT_NE(pager, nullptr);
    ASSERT_NE(heading, nullptr);
    for (size_t i = 0; i < std::size(kDeviceScreens); ++i)
    {
        const DeviceScreen& c = kDeviceScreens[i];
        SCOPED_TRACE("device class " + std::to_string(c.deviceClass));
        ScreenManager::Instance().SetRenderingSize(c.width, c.height);
        const std::string set = "layout" + std::to_string(c.deviceClass);
        const JSONValue& notice = (*Fields("NoticePanel", "NoticePanelLayout", c.deviceClass))["descriptors"];
        const Rect panel = Screen(notice, NoticePanelScreen::kScreen);
        const Rect headingLayout = Screen((*heading)[set.c_str()], 0);
        std::vector<Drawn> drawn = PagerButtons((*pager)[set.c_str()]);
        drawn.push_back({"notice panel", "panel", panel});
        drawn.push_back({"heading", "label", Inside((*heading)[set.c_str()], 1, headingLayout)});
        drawn.push_back({"hub button", "button", hubButtons[i]});
        ExpectOnScreenAndApart(drawn, c);
        EXPECT_FALSE(Overlap(Inside(notice, NoticePanelScreen::kCost, panel), Inside(notice, NoticePanelScreen::kUseButton, panel)));
    }
}

// The ending: the sliding menu's five entries on the screen, the scrolling credits in a column of
// their own (every height it passes through), the congratulation and the hub button apart from
// both; the scroll's background texture has the column's shape, so that drawn fitted it fills it.
TEST_F(ContentLayout, TheEndingsMenuCreditsColumnAndCongratulationLieApartAtTheThreeDeviceClassScreens)
{
    const std::vector<Rect> hubButtons = HubButtons();
    ASSERT_EQ(hubButtons.size(), std::size(kDeviceScreens));
    Load("Scenes/Credits.scene");
    const JSONValue* credits = Fields("EndingText", "ScrollingTextScreen");
    const JSONValue* congratulation = Fields("CreditsPanel", "FixedTextPanel");
    ASSERT_NE(credits, nullptr);
    ASSERT_NE(congratulation, nullptr);
    const auto [textureWidth, textureHeight] = TextureSize((*credits)["background"].GetString());
    for (size_t i = 0; i < std::size(kDeviceScreens); ++i)
    {
        const DeviceScreen& c = kDeviceScreens[i];
        SCOPED_TRACE("device class " + std::to_string(c.deviceClass));
        ScreenManager::Instance().SetRenderingSize(c.width, c.height);
        const std::string set = "layout" + std::to_string(c.deviceClass);
        std::vector<Drawn> drawn;
        const JSONValue& menu = (*Fields("EndingMenu", "SlidingMenuLayout", c.deviceClass))["descriptors"];
        const Rect menuScreen = Screen(menu, SlidingMenuScreen::kScreen);
        const Rect panel = Inside(menu, SlidingMenuScreen::kPanel, menuScreen); // shown: at the descriptor's own offset
        for (int entry = 0; entry < 5; ++entry)
            drawn.push_back({"ending menu", "entry " + std::to_string(entry), Inside(menu, SlidingMenuScreen::kEntry0 + 2 * entry, panel)});

        const JSONValue& scroll = (*credits)[set.c_str()];
        const Rect block = Screen(scroll, ScrollingTextScreen::kScreen);
        drawn.push_back({"credits", "column", Rect{block.m_XMin, 0.0f, block.m_Width, float(c.height)}});
        EXPECT_NEAR(block.m_Width / block.m_Height, textureWidth / textureHeight, 0.01f) << Text(block);

        const JSONValue& panelLayout = (*congratulation)[set.c_str()];
        drawn.push_back({"congratulation", "label", Inside(panelLayout, 1, Screen(panelLayout, 0))});
        drawn.push_back({"hub button", "button", hubButtons[i]});
        ExpectOnScreenAndApart(drawn, c);
    }
}
}

// The bonus world's strip scrolls with the smaller screen's skin: a scroll bar of no fixed height
// gets a track of no height, drawn by its borders alone, and a thumb of no height that shows
// nothing. The bar is tall enough for its thumb's padding, and the thumb keeps its rounded ends.
TEST_F(ContentLayout, TheBonusWorldsScrollBarIsTallEnoughToShowItsThumb)
{
    Load("Skins/Class1.guiskin");
    const JSONDocument& skin = m_Document;
    const JSONValue& bar = skin["horizontalScrollbar"];
    ASSERT_TRUE(bar.HasMember("m_FixedHeight"));
    const JSONValue& thumb = skin["builtinStyle13"];
    ASSERT_EQ(std::string(thumb["m_Name"].GetString()), "horizontalscrollbarthumb");
    const float height = bar["m_FixedHeight"].GetFloat();
    EXPECT_GT(height, thumb["m_Padding"]["m_Top"].GetFloat() + thumb["m_Padding"]["m_Bottom"].GetFloat());
    ASSERT_TRUE(thumb.HasMember("m_Border"));
    EXPECT_LE(thumb["m_Border"]["m_Top"].GetFloat() + thumb["m_Border"]["m_Bottom"].GetFloat(), height);
}
