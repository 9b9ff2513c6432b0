// The headless player run as a process on one menu scene at a time, built from the repository's
// sources, with scripted touches at the scene's buttons in 1024 x 768 pixels (one point a pixel):
// the title menu's first-run play and quit, the profile screen's delay and OK with the saved
// settings, and the name list's and the pager's screens taking their taps without an error. The
// scene is the only one in the build, so a load of another scene logs the line naming it.
#include <gtest/gtest.h>
#include <string>
#include "Game/Names/GameNames.h"
#include "Game/Tests/GameProcessSupport.h"

using namespace GameProcess;

namespace
{
class MenuSceneProcess : public ::testing::Test
{
protected:
    // Builds the Data folder with only that scene (its required names checked, no launch screen)
    // and runs the player on it for the frames with the events.
    PlayerRun Run(const char* scene, int frames, const std::string& events)
    {
        GameBundle bundle("menuscene");
        bundle.KeepScenes({scene});
        return bundle.Run(ZELKO_PLAYER_PATH, frames, events);
    }
};

// The title menu's panel (800 x 400) is centred: (112, 184); the first-run play button lies at
// (40, 100) in it, 200 pixels square; the quit button in the bottom left corner, 96 square, 16
// pixels in.
TEST_F(MenuSceneProcess, OnTheFirstRunTheTitleMenusPlayLoadsTheIntroductionOnce)
{
    const PlayerRun run = Run(GameNames::SceneNames::Entry0, 120, Tap(30, 112 + 40 + 100, 184 + 100 + 100));
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(Count(run.output, LoadFailureOf(GameNames::SceneNames::Entry5)), 1u) << run.output;
    EXPECT_EQ(Count(run.output, "couldn't be loaded"), 1u);
    EXPECT_EQ(Count(run.output, "Exception"), 0u) << run.output;
}

TEST_F(MenuSceneProcess, TheTitleMenusQuitEndsTheRunWithExitCode0AfterTheGamesLine)
{
    const PlayerRun run = Run(GameNames::SceneNames::Entry0, 1000000, Tap(30, 16 + 48, 768 - 16 - 48));
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    const size_t line = run.output.find(GameNames::QuitLogLine);
    ASSERT_NE(line, std::string::npos) << run.output;
    // The title menu draws a handful of icons a frame: the run stops in the frame of the quit
    // instead of running on for its million frames.
    EXPECT_LT(Count(run.output.substr(line), "GUI.DrawTexture"), 100u) << "the run ends after the line";
    EXPECT_EQ(Count(run.output, "Exception"), 0u) << run.output;
}

// The profile screen's OK button, 120 square, lies 20 pixels in from the bottom right corner.
// At 30 frames a second the first run shows the screen after 210 frames.
TEST_F(MenuSceneProcess, TheProfileScreenShowsAfterSevenSecondsOnTheFirstRunAndOkSavesTheSettingsAndLoadsTheResults)
{
    const int okX = 1024 - 20 - 60;
    const int okY = 768 - 20 - 60;
    const PlayerRun run = Run("ProfileSetup", 300, Tap(150, okX, okY) + Tap(240, okX, okY));
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(Count(run.output, LoadFailureOf(GameNames::SceneNames::Entry11)), 1u) << "only the tap after 7 s\n" << run.output;
    EXPECT_EQ(Count(run.output, "Exception"), 0u) << run.output;
    // The default name fits the field: OK saves it whole.
    EXPECT_NE(run.store.find("s\tsettings\t{\"popupText\":\"Player\","), std::string::npos) << run.store;
}

// The name list's panel (420 x 360, centred on the right edge) lies closed with only its slide
// button (64 square) on the screen; open, its search button is at (676 + 250, 204 + 60). The back
// button, 120 x 60, lies 20 pixels in from the bottom right corner.
TEST_F(MenuSceneProcess, TheNameListSlidesInSearchesAndItsBackButtonLeavesForTheMenu)
{
    const PlayerRun names = Run(GameNames::SceneNames::Entry10, 260,
                                Tap(30, 960 + 32, 204 + 32) + Tap(90, 676 + 250 + 40, 204 + 60 + 22) + Tap(200, 1024 - 20 - 60, 768 - 20 - 30));
    EXPECT_EQ(names.exitStatus, 0) << names.output;
    EXPECT_EQ(Count(names.output, LoadFailureOf(GameNames::SceneNames::Entry0)), 1u) << names.output;
    EXPECT_EQ(Count(names.output, "Exception"), 0u) << names.output;
}

// The pager's next arrow, 120 square, is 20 pixels in from the right of its 160-pixel strip along
// the bottom; its back button is at (452, 20), above the strip.
TEST_F(MenuSceneProcess, ThePagersArrowsStepTheRailCameraAndItsBackButtonLeavesForTheMenu)
{
    const int nextX = 1024 - 20 - 60;
    const int nextY = 768 - 160 + 20 + 60;
    const PlayerRun pager = Run(GameNames::SceneNames::Entry9, 260,
                                Tap(30, nextX, nextY) + Tap(40, nextX, nextY) + Tap(50, nextX, nextY) + Tap(200, 452 + 60, 20 + 60));
    EXPECT_EQ(pager.exitStatus, 0) << pager.output;
    EXPECT_EQ(Count(pager.output, LoadFailureOf(GameNames::SceneNames::Entry0)), 1u) << pager.output;
    EXPECT_EQ(Count(pager.output, "Exception"), 0u) << pager.output;
}
}
