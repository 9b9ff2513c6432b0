// The game's menus played headless as a process over the data built from the repository: the
// splash leads to the title menu, the first run's introduction to the hub, the hub's world pad to
// the first world map, and the map's level pad to the first level; a map's level card unlocks a
// priced level with the coins and opens it; the shop sells its offers for the coins; the ending's
// sliding menu and the achievements board lead on; the name list stands the saved friends in its
// slots; and every menu scene runs by itself without an error.
// Touches are scripted at the buttons' rectangles of the 1024 x 768 screen (device class 1).
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Game/Names/GameNames.h"
#include "Game/Tests/GameProcessSupport.h"

using namespace GameProcess;

namespace
{
// At 30 frames a second. The splash waits 3 seconds on this platform (the phone player's wait).
constexpr int kSplashFrames = 90;
// The title menu's first-run play button: 200 square at (40, 100) in the centred 800 x 400 panel.
constexpr int kPlayX = 112 + 40 + 100;
constexpr int kPlayY = 184 + 100 + 100;
// The map cards' buttons: the hub card's enter button (256 x 77, 30 up from the bottom centre)
// and the level card's play button (256 x 76, 100 up from the bottom centre).
constexpr int kEnterX = 512;
constexpr int kEnterY = 768 - 30 - 38;
constexpr int kPlayLevelX = 512;
constexpr int kPlayLevelY = 768 - 100 - 38;
// In the level: the pause button (80 square, 16 in from the right, under the scoreboard), the
// pause menu's leave button (96 square, right of the centre) and the question's yes button.
constexpr int kPauseX = 1024 - 16 - 40;
constexpr int kPauseY = 112 + 40;
constexpr int kLeaveX = 512 + 168;
constexpr int kLeaveY = 384 + 48;
constexpr int kYesX = 512 - 110;
constexpr int kYesY = 384 + 72;

std::string ActiveSceneLine(const std::string& scene)
{
    return "SceneNameProbe: the active scene is " + scene + "\n";
}

// Lines of the output that report a fault: exceptions and errors (the start-up list of managed
// types not built yet aside, and the driver's extension names the graphics start-up lists, such as
// "GL_KHR_no_error").
size_t FaultLines(const std::string& output)
{
    size_t faults = 0;
    size_t from = 0;
    while (from < output.size())
    {
        size_t end = output.find('\n', from);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(from, end - from);
        from = end + 1;
        if (line.find("Unable to find type") != std::string::npos || line.rfind("GL_", 0) == 0)
            continue;
        if (line.find("Exception") != std::string::npos || line.find("rror") != std::string::npos || line.find("arning") != std::string::npos)
            ++faults;
    }
    return faults;
}

// From the splash to the first level and back to its world on a new player's store: the title
// menu's play leads to the introduction on the first run, which sets the first-run flag and goes
// on to the hub; the ball drops onto world 1's pad there and onto level 1's pad on the map; the
// level's pause menu leaves for the world map.
TEST(GameFlowProcess, FromTheSplashThroughTheTitleMenuTheIntroductionAndTheHubIntoTheFirstLevelAndBack)
{
    const std::vector<std::string> scenes = {GameNames::FirstSceneName,        GameNames::SceneNames::Entry0, GameNames::SceneNames::Entry1,
                                             GameNames::SceneNames::Entry5,    "World-1",                     "Level-1-1"};
    GameBundle bundle("gameflow");
    bundle.AddToScenes(scenes, "SceneNameProbe");
    bundle.KeepScenes(scenes);
    // The introduction ends 4 seconds in (its exit after 1 s, a wait of 2 s, the overlay's 1 s);
    // each button's load follows 0.35 s after its tap, and the balls drop onto their pads within a
    // second.
    const int menu = kSplashFrames + 10;
    const int hub = menu + 170;
    const int map = hub + 50;
    const int level = map + 30;
    const std::string events = Tap(menu, kPlayX, kPlayY) + Tap(hub, kEnterX, kEnterY) + Tap(map, kPlayLevelX, kPlayLevelY) +
                               Tap(level, kPauseX, kPauseY) + Tap(level + 15, kLeaveX, kLeaveY) + Tap(level + 30, kYesX, kYesY);
    const PlayerRun run = bundle.Run(ZELKO_INPUT_PROBE_PLAYER_PATH, level + 90, events);
    EXPECT_EQ(run.exitStatus, 0) << run.output;

    size_t previous = 0;
    const std::vector<std::string> order = {GameNames::FirstSceneName, GameNames::SceneNames::Entry0, GameNames::SceneNames::Entry5,
                                            GameNames::SceneNames::Entry1, "World-1", "Level-1-1", "World-1"};
    for (const std::string& scene : order)
    {
        const size_t at = run.output.find(ActiveSceneLine(scene), previous);
        ASSERT_NE(at, std::string::npos) << scene << " is not reached after the scene before it\n" << run.output;
        previous = at + 1;
    }
    EXPECT_EQ(Count(run.output, "SceneNameProbe: the active scene is "), order.size()) << run.output;
    EXPECT_EQ(Count(run.output, "couldn't be loaded"), 0u) << run.output;
    EXPECT_EQ(Count(run.output, "Exception"), 0u) << run.output;
    // World 1 is open from the start; the map priced its levels once, and level 1 cost nothing.
    EXPECT_NE(StoredValue(run.store, "entryList").find(R"("entry00":{"id":1,"isDefault":false})"), std::string::npos) << run.store;
    const std::string world = StoredValue(run.store, "world01");
    EXPECT_NE(world.find(R"("level00":{"levelNumber":1,"playerGoals":0,"opponentGoals":0,"points":0,"targetPoints":0,"spare":0,"isDefault":false})"),
              std::string::npos)
        << world;
    EXPECT_NE(world.find(R"("level01":{"levelNumber":2,"playerGoals":0,"opponentGoals":0,"points":0,"targetPoints":0,"spare":5,"isDefault":true})"),
              std::string::npos)
        << world;
    EXPECT_NE(StoredValue(run.store, "counters").find(R"("credits":5,)"), std::string::npos) << run.store;
}

// The recorded input's frames with the launch screen's span taken off: the launch screen's logos
// last a span of real time, so the frames they take vary with the machine's load, while from the
// first scene on every frame is a fixed step.
std::string WithoutTheLaunchScreen(const std::string& events)
{
    // The first scene comes in at frame 63 after the launch screen, at frame 1 without it.
    constexpr int kLaunchScreenFrames = 62;
    std::string shifted;
    size_t from = 0;
    while (from < events.size())
    {
        size_t end = events.find('\n', from);
        if (end == std::string::npos)
            end = events.size();
        const std::string line = events.substr(from, end - from);
        from = end + 1;
        const size_t space = line.find(' ');
        if (line.empty() || line[0] == '#' || space == std::string::npos)
            continue;
        shifted += std::to_string(std::stoi(line.substr(0, space)) - kLaunchScreenFrames) + line.substr(space) + "\n";
    }
    return shifted;
}

// The run command's default play: the recorded input, on the player's own screen, goes from the
// first scene through the title menu, the first run's introduction, the hub and world 1's map into
// its first level, whose tilt wins it 2-0; the trace shows each scene once in that order, both
// goals and the outcome, and the world's record keeps the win. The play keeps the teardown rule:
// no block of the memory manager is released after it shut down (such blocks end the run with
// exit code 70 and their count).
TEST(GameFlowProcess, TheRecordedPlayGoesFromTheFirstSceneThroughTheMenusIntoTheFirstLevelAndWinsIt)
{
    // In the order of the play: the title menu, the introduction, the hub.
    const std::vector<std::string> scenes = {GameNames::FirstSceneName,     GameNames::SceneNames::Entry0, GameNames::SceneNames::Entry5,
                                             GameNames::SceneNames::Entry1, "World-1",                     "Level-1-1"};
    GameBundle bundle("recordedplay");
    bundle.KeepScenes(scenes);
    const std::string events = WithoutTheLaunchScreen(bundle.Source("Content/Inputs/Intro-To-Level-1-1.events"));
    ASSERT_NE(Count(events, " touch 1 began "), 0u) << events;
    const PlayerRun run = bundle.Run(ZELKO_PLAYER_PATH, 1140, events, "-nographics -play-trace", "ZELKO_CHECK_TEARDOWN=1");
    EXPECT_EQ(run.exitStatus, 0) << run.output;

    const std::vector<std::string> order = {"Scene loaded: " + scenes[0], "Scene loaded: " + scenes[1], "Scene loaded: " + scenes[2],
                                            "Scene loaded: " + scenes[3], "Scene loaded: " + scenes[4], "Scene loaded: " + scenes[5],
                                            "Match: ",                    "Goal for side A: 1-0",       "Goal for side A: 2-0",
                                            "Level won: 2-0"};
    size_t previous = 0;
    for (const std::string& line : order)
    {
        const size_t at = run.output.find("\n" + line, previous);
        ASSERT_NE(at, std::string::npos) << line << " does not follow the line before it\n" << run.output;
        previous = at + 1;
    }
    EXPECT_EQ(Count(run.output, "\nScene loaded: "), scenes.size()) << run.output;
    EXPECT_EQ(Count(run.output, "\nGoal for side "), 2u) << run.output;
    EXPECT_EQ(Count(run.output, "\nLevel lost"), 0u) << run.output;
    EXPECT_EQ(Count(run.output, "couldn't be loaded"), 0u) << run.output;
    EXPECT_EQ(Count(run.output, "Exception"), 0u) << run.output;
    const std::string world = StoredValue(run.store, "world01");
    EXPECT_NE(world.find(R"("level00":{"levelNumber":1,"playerGoals":2,"opponentGoals":0,)"), std::string::npos) << world;
}

// The splash waits its time, then loads the title menu once.
TEST(GameFlowProcess, TheSplashLoadsTheTitleMenuAfterItsWait)
{
    GameBundle bundle("splash");
    bundle.KeepScenes({GameNames::FirstSceneName});
    const std::string menuLoad = LoadFailureOf(GameNames::SceneNames::Entry0);
    const PlayerRun early = bundle.Run(ZELKO_PLAYER_PATH, kSplashFrames - 5, "");
    EXPECT_EQ(early.exitStatus, 0) << early.output;
    EXPECT_EQ(Count(early.output, menuLoad), 0u) << early.output;
    const PlayerRun late = bundle.Run(ZELKO_PLAYER_PATH, kSplashFrames + 10, "");
    EXPECT_EQ(late.exitStatus, 0) << late.output;
    EXPECT_EQ(Count(late.output, menuLoad), 1u) << late.output;
    EXPECT_EQ(Count(late.output, "StartupLog: the first scene has started"), 1u) << late.output;
}

struct UnlockCase
{
    const char* name;
    int price;       // of level 2; a new store holds 5 coins
    bool opens;      // the play button takes the tap
    const char* credits;
    const char* level2;
};

class MapUnlock : public ::testing::TestWithParam<UnlockCase>
{
};

// The ball drops onto level 2's pad: the card shows the locked level with the pad's price, and
// its button unlocks it with the coins, saves the world and the counters and opens
// "Level-1-2" 0.35 s later behind the loading overlay; one coin short, the button does nothing.
TEST_P(MapUnlock, TheLevelCardUnlocksALockedLevelWithEnoughCoinsPaysAndOpensIt)
{
    const UnlockCase& c = GetParam();
    GameBundle bundle("mapunlock");
    bundle.KeepScenes({"World-1"});
    bundle.Edit("Content/Scenes/World-1.scene", "\"levelIds\": [0, 5,", "\"levelIds\": [0, " + std::to_string(c.price) + ",");
    bundle.Edit("Content/Scenes/World-1.scene", "\"overrides\": {", "\"overrides\": {\"MapBoard/MapBall\": {\"position\": [-8.75, 3, 0]}, ");
    const int tap = 40;
    const std::string level = LoadFailureOf(std::string(GameNames::SceneNames::Entry3) + "-1-2");
    // Within 0.35 s of the tap nothing loads yet.
    const PlayerRun early = bundle.Run(ZELKO_PLAYER_PATH, tap + 8, Tap(tap, kPlayLevelX, kPlayLevelY));
    EXPECT_EQ(early.exitStatus, 0) << early.output;
    EXPECT_EQ(Count(early.output, "couldn't be loaded"), 0u) << early.output;
    const PlayerRun run = bundle.Run(ZELKO_PLAYER_PATH, tap + 20, Tap(tap, kPlayLevelX, kPlayLevelY));
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(Count(run.output, level), c.opens ? 1u : 0u) << c.name << "\n" << run.output;
    EXPECT_EQ(Count(run.output, "Exception"), 0u) << run.output;
    EXPECT_NE(StoredValue(run.store, "counters").find(c.credits), std::string::npos) << c.name << "\n" << run.store;
    const std::string world = StoredValue(run.store, "world01");
    EXPECT_NE(world.find(c.level2), std::string::npos) << c.name << "\n" << world;
}

INSTANTIATE_TEST_SUITE_P(
    Coins, MapUnlock,
    ::testing::Values(
        UnlockCase{"EnoughCoins", 5, true, R"("credits":0,)",
                   R"("level01":{"levelNumber":2,"playerGoals":0,"opponentGoals":0,"points":0,"targetPoints":0,"spare":5,"isDefault":false})"},
        // Nothing saved the counters: the store has none, and the level stays locked.
        UnlockCase{"OneCoinShort", 6, false, "", R"("level01":{"levelNumber":2,"playerGoals":0,"opponentGoals":0,"points":0,"targetPoints":0,"spare":6,"isDefault":true})"}),
    [](const ::testing::TestParamInfo<UnlockCase>& info) { return std::string(info.param.name); });

struct MapRoute
{
    const char* name;
    const char* map;
    const char* ballFrom; // the ball's place in the map's source, and where it drops from instead
    const char* ballTo;
    int x, y;             // the card's button
    const char* scene;    // the scene the button opens; null: no card, nothing opens
};

class MapRoutes : public ::testing::TestWithParam<MapRoute>
{
};

// The ball dropped onto a pad of a map opens that pad's card; the card's button opens the pad's
// scene (the free first level, an item stage, a world, the special entry's scene) and nothing else.
TEST_P(MapRoutes, ThePadUnderTheBallOpensItsCardAndTheCardsButtonItsScene)
{
    const MapRoute& c = GetParam();
    GameBundle bundle("maproute");
    bundle.KeepScenes({c.map});
    bundle.Edit(std::string("Content/Scenes/") + c.map + ".scene", c.ballFrom, c.ballTo);
    const PlayerRun run = bundle.Run(ZELKO_PLAYER_PATH, 60, Tap(40, c.x, c.y));
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    if (c.scene != nullptr)
    {
        EXPECT_EQ(Count(run.output, LoadFailureOf(c.scene)), 1u) << c.name << "\n" << run.output;
    }
    EXPECT_EQ(Count(run.output, "couldn't be loaded"), c.scene != nullptr ? 1u : 0u) << c.name << "\n" << run.output;
    EXPECT_EQ(Count(run.output, "Exception"), 0u) << run.output;
}

// A world map's ball gets a place of its own through an override; the hub's has one. The item
// card's play button is 256 x 76, 200 up from the bottom centre.
constexpr const char* kWorldBall = "\"overrides\": {";
INSTANTIATE_TEST_SUITE_P(
    Pads, MapRoutes,
    ::testing::Values(
        MapRoute{"FirstLevel", "World-1", kWorldBall, R"("overrides": {"MapBoard/MapBall": {"position": [-11.25, 3, 0]}, )", kPlayLevelX,
                 kPlayLevelY, "Level-1-1"},
        MapRoute{"FirstItems", "World-1", kWorldBall, R"("overrides": {"MapBoard/MapBall": {"position": [-4, 3, -4]}, )", 512, 768 - 200 - 38,
                 "Item-1-1"},
        MapRoute{"SecondItems", "World-1", kWorldBall, R"("overrides": {"MapBoard/MapBall": {"position": [4, 3, -4]}, )", 512, 768 - 200 - 38,
                 "Item-1-2"},
        MapRoute{"FirstWorld", "Hub", "[-8.75, 3, 0]", "[-8.75, 3, 0]", kEnterX, kEnterY, "World-1"},
        MapRoute{"SpecialEntry", "Hub", "[-8.75, 3, 0]", "[-11.25, 3, 0]", kEnterX, kEnterY, GameNames::SceneNames::Entry13},
        // World 2 is locked on a new store: nothing opens it.
        MapRoute{"LockedWorld", "Hub", "[-8.75, 3, 0]", "[-6.25, 3, 0]", kEnterX, kEnterY, nullptr}),
    [](const ::testing::TestParamInfo<MapRoute>& info) { return std::string(info.param.name); });

struct StageVisit
{
    const char* name;
    const char* itemPlace; // of the stage's first item; the ball drops at the centre of the board
    const char* stage;     // world 1's first stage entry afterwards
    const char* credits;   // a new store holds 5 coins; each newly found item earns one
};

class ItemStage : public ::testing::TestWithParam<StageVisit>
{
};

// World 1's first item stage: the match's ball drops at the centre of the board and finds an item
// it touches; leaving through the pause menu (whose leave button sits in the middle outside the
// levels) stores the stage's found items in the world record and pays for the new ones before
// the world map loads.
TEST_P(ItemStage, LeavingThroughThePauseMenuStoresTheFoundItemsAndPaysForTheNewOnes)
{
    const StageVisit& c = GetParam();
    GameBundle bundle("itemstage");
    bundle.KeepScenes({"Item-1-1"});
    // The stage's own overrides (the board's theme) follow the one added here.
    bundle.Edit("Content/Scenes/Item-1-1.scene", "{\"prefab\": \"Prefabs/MapItemStage.prefab\", \"overrides\": {",
                std::string("{\"prefab\": \"Prefabs/MapItemStage.prefab\", \"overrides\": {\"CountedItems/Item-1\": {\"position\": ") + c.itemPlace +
                    "}, ");
    // The ball has dropped well before.
    const int pause = 250;
    const PlayerRun run =
        bundle.Run(ZELKO_PLAYER_PATH, pause + 70, Tap(pause, kPauseX, kPauseY) + Tap(pause + 15, 512, kLeaveY) + Tap(pause + 30, kYesX, kYesY));
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(Count(run.output, "Exception"), 0u) << run.output;
    EXPECT_EQ(Count(run.output, LoadFailureOf("World-1")), 1u) << run.output;
    const std::string world = StoredValue(run.store, "world01");
    EXPECT_NE(world.find(c.stage), std::string::npos) << c.name << "\n" << world;
    EXPECT_NE(StoredValue(run.store, "counters").find(c.credits), std::string::npos) << c.name << "\n" << run.store;
}

INSTANTIATE_TEST_SUITE_P(
    Visits, ItemStage,
    ::testing::Values(StageVisit{"ItemUnderTheBall", "[0, 0.5, 0]", R"("stage00":{"stageNumber":1,"collected":{"item00":true,"item01":false,)",
                                 R"("credits":6,)"},
                      StageVisit{"NoItemTouched", "[-12, 0.5, -4]", R"("stage00":{"stageNumber":1,"collected":{"item00":false,"item01":false,)",
                                 R"("credits":5,)"}),
    [](const ::testing::TestParamInfo<StageVisit>& info) { return std::string(info.param.name); });

// The achievement screen's entries bring the unlock flags up to date from the saved progress when
// the scene starts: fifty goals scored earn achievement 29.
TEST(AchievementsScene, ItsEntriesUnlockWhatTheSavedProgressEarned)
{
    GameBundle bundle("achievements");
    bundle.KeepScenes({"Achievements"});
    bundle.StartOnStore({{"counters", "{\"levelsFinished\":0,\"levelsWon\":0,\"levelsLost\":0,\"levelsLeft\":0,\"goalsScored\":50,"
                                      "\"credits\":5,\"taggedTotal\":0,\"levelPlayTime\":0,\"stagePlayTime\":0}"}});
    const PlayerRun run = bundle.Run(ZELKO_PLAYER_PATH, 60, "");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(FaultLines(run.output), 0u) << run.output;
    const std::string unlocks = StoredValue(run.store, "unlockFlags");
    EXPECT_NE(unlocks.find("\"unlock29\":true"), std::string::npos) << run.store;
    EXPECT_NE(unlocks.find("\"unlock28\":false"), std::string::npos) << run.store;
}

// Each menu scene by itself for a few seconds: its screens, pads and services start and draw
// without an exception, an error or a warning line (a texture a screen draws that its scene does
// not give it is a warning each repaint).
struct SceneAlone
{
    const char* scene;
    int frames; // before the scene loads another by itself
};

class MenuSceneAlone : public ::testing::TestWithParam<SceneAlone>
{
};

TEST_P(MenuSceneAlone, RunsWithoutAnErrorLine)
{
    GameBundle bundle("menualone");
    bundle.KeepScenes({GetParam().scene});
    const PlayerRun run = bundle.Run(ZELKO_PLAYER_PATH, GetParam().frames, "");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(FaultLines(run.output), 0u) << run.output;
    EXPECT_EQ(Count(run.output, "couldn't be loaded"), 0u) << run.output;
}

INSTANTIATE_TEST_SUITE_P(OwnScenes, MenuSceneAlone,
                         ::testing::Values(SceneAlone{"Intro", kSplashFrames - 5}, SceneAlone{"Introduction", 110}, SceneAlone{"Hub", 300},
                                           SceneAlone{"World-7", 300}, SceneAlone{"Item-7-2", 300}, SceneAlone{"Results", 300},
                                           SceneAlone{"Shop", 300}, SceneAlone{"Achievements", 300}, SceneAlone{"Credits", 300},
                                           SceneAlone{"BonusWorld", 300}, SceneAlone{"MainMenu", 300}, SceneAlone{"Settings", 300},
                                           SceneAlone{"Profiles", 300}, SceneAlone{"Links", 300}, SceneAlone{"Information", 300},
                                           SceneAlone{"World-1", 300}),
                         [](const ::testing::TestParamInfo<SceneAlone>& info) {
                             std::string name = info.param.scene;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });
}

namespace
{
// The shop's buy button (200 x 64, 24 in from the bottom right of the centred 640 x 400 offer
// panel) and the pager's next button (120 square, 20 in from the right, halfway down).
constexpr int kBuyX = 192 + 640 - 24 - 100;
constexpr int kBuyY = 184 + 400 - 24 - 32;
constexpr int kNextPageX = 1024 - 20 - 60;
constexpr int kNextPageY = 384;

struct Purchase
{
    const char* name;
    int coins;              // granted half a second in
    std::string taps;       // after the grant
    const char* unlocks;    // the stored unlock flags' first two; null: nothing was bought, none stored
};

class ShopPurchase : public ::testing::TestWithParam<Purchase>
{
};

// The shop's first page offers the secret levels at 100 coins each: the buy button spends the
// coins and opens the next secret level, as often as the coins cover the price; short of them it
// buys nothing. The next page's stock item is not to be had on a new store, so it shows no buy
// button at all.
TEST_P(ShopPurchase, TheBuyButtonSpendsTheCoinsOnTheOfferOfThePage)
{
    const Purchase& c = GetParam();
    GameBundle bundle("shop");
    bundle.KeepScenes({GameNames::SceneNames::Entry7});
    const std::string builder = R"({"script": "HintBuilder", "fields": {"flagItemUnlockIds": [0, 1, 2, 3, 4]}})";
    bundle.Edit("Content/Scenes/Shop.scene", builder,
                builder + R"(, {"script": "MessageTimeline", "fields": {"startDelay": 0, "entries": [{"time": 0.5, "message": "GrantCoins", "argument": ")" +
                    std::to_string(c.coins) + R"(", "argumentKind": 2}]}})");
    const PlayerRun run = bundle.Run(ZELKO_PLAYER_PATH, 170, c.taps);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(FaultLines(run.output), 0u) << run.output;
    const std::string unlocks = StoredValue(run.store, "unlockFlags");
    if (c.unlocks == nullptr)
    {
        EXPECT_EQ(unlocks, "") << c.name << "\n" << run.store;
    }
    else
    {
        EXPECT_NE(unlocks.find(c.unlocks), std::string::npos) << c.name << "\n" << unlocks;
    }
}

// The second tap comes after the first purchase's thank-you popup has closed (2 s).
INSTANTIATE_TEST_SUITE_P(
    Coins, ShopPurchase,
    ::testing::Values(Purchase{"CoinsForOne", 150, Tap(40, kBuyX, kBuyY) + Tap(140, kBuyX, kBuyY), R"("unlock00":true,"unlock01":false,)"},
                      Purchase{"CoinsForTwo", 250, Tap(40, kBuyX, kBuyY) + Tap(140, kBuyX, kBuyY), R"("unlock00":true,"unlock01":true,)"},
                      Purchase{"OneCoinShort", 99, Tap(40, kBuyX, kBuyY), nullptr},
                      Purchase{"NextPageOffersNothingYet", 250, Tap(40, kNextPageX, kNextPageY) + Tap(60, kBuyX, kBuyY), nullptr}),
    [](const ::testing::TestParamInfo<Purchase>& info) { return std::string(info.param.name); });

struct MenuButton
{
    const char* name;
    const char* scene;
    int tapFrame;
    int x, y;
    const char* opens; // the scene the tap leads to; null: nothing loads
};

class MenuButtons : public ::testing::TestWithParam<MenuButton>
{
};

// The ending's menu slides in from the left 2 s in and draws nothing before: its first entry
// leads a player who has not played yet to the introduction. The achievements board's back
// button leads to the title menu, and so does the links screen's, which the link opener's
// automatic layout in the top left corner leaves free.
TEST_P(MenuButtons, TheButtonOpensItsScene)
{
    const MenuButton& c = GetParam();
    GameBundle bundle("menubutton");
    bundle.KeepScenes({c.scene});
    const PlayerRun run = bundle.Run(ZELKO_PLAYER_PATH, c.tapFrame + 30, Tap(c.tapFrame, c.x, c.y));
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(FaultLines(run.output), 0u) << run.output;
    if (c.opens != nullptr)
    {
        EXPECT_EQ(Count(run.output, LoadFailureOf(c.opens)), 1u) << c.name << "\n" << run.output;
    }
    EXPECT_EQ(Count(run.output, "couldn't be loaded"), c.opens != nullptr ? 1u : 0u) << c.name << "\n" << run.output;
}

// The ending's first entry: 200 x 110 at the top of the 220 x 640 panel, 20 in from the left and
// centred in height; the board's back button: 200 x 56 at the bottom of the 480 x 276 board under
// the achievement viewer, itself at the bottom centre; the links screen's back
// button: 80 square, 16 in from the bottom left.
INSTANTIATE_TEST_SUITE_P(
    Scenes, MenuButtons,
    ::testing::Values(MenuButton{"EndingMenuAfterItsSlide", GameNames::SceneNames::Entry12, 120, 130, 64 + 10 + 55, GameNames::SceneNames::Entry5},
                      MenuButton{"EndingMenuBeforeItsSlide", GameNames::SceneNames::Entry12, 30, 130, 64 + 10 + 55, nullptr},
                      MenuButton{"AchievementsBoardBack", GameNames::SceneNames::Entry8, 30, 512, 768 - 28, GameNames::SceneNames::Entry0},
                      MenuButton{"LinksBackBesideTheLinkOpener", "Links", 30, 16 + 40, 768 - 16 - 40, GameNames::SceneNames::Entry0}),
    [](const ::testing::TestParamInfo<MenuButton>& info) { return std::string(info.param.name); });
}

namespace
{
// A saved friend as the profile list stores it: name, shown text, figure variant (0: the first
// figure, else the second), theme, levels won and unlocked count.
std::string Friend(int index, const char* name, int variant)
{
    char text[256];
    std::snprintf(text, sizeof(text),
                  R"("profile%02d":{"extraText":"%s","popupText":"%s","prefabVariant":%d,"themeIndex":%d,"levelsWon":%d,"profileValue":%d})", index,
                  name, name, variant, index + 1, 3 * index, 5 + index);
    return text;
}

// The name list's scene shows each saved friend as a figure of its variant in a free slot, with a
// label that names the friend and counts the levels won and the unlocks; the list stays as saved.
TEST(NameListProcess, TheSavedFriendsStandInTheSlotsWithTheirLabels)
{
    GameBundle bundle("namelist");
    bundle.KeepScenes({GameNames::SceneNames::Entry10});
    const std::string friends = R"({"profiles":{)" + Friend(0, "Ana", 0) + "," + Friend(1, "Ben", 1) + "}}";
    bundle.StartOnStore({{"profileList", friends}});
    const PlayerRun run = bundle.Run(ZELKO_PLAYER_PATH, 60, "");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(FaultLines(run.output), 0u) << run.output;
    EXPECT_EQ(StoredValue(run.store, "profileList"), friends) << run.store;
}
}
