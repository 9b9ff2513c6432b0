// Level 1-1 played in this process over the recording device, from the title menu through the
// intro flight to frame 760 (after the first goal at frame 740), as the player plays the recorded
// intro: the run plays as the player does.
#include <gtest/gtest.h>
#include <string>
#include "Game/Tests/InProcessLevelRun.h"

namespace
{
constexpr long long kObservedFrame = 760;

// The one run of the process (the engine starts once per process), played on first use to the
// observed frame and kept up to the process's end.
InProcessLevelRun& LevelRun()
{
    static InProcessLevelRun run([] {
        InProcessLevelRun::Settings settings;
        settings.bundle = ZELKO_PLAYER_BUNDLE;
        settings.inputEvents = ZELKO_ASSETS_FOLDER "/Content/Inputs/Intro-To-Level-1-1.events";
        settings.playTrace = true;
        return settings;
    }());
    static const bool played = run.Start() && run.RunUntilFrame(kObservedFrame) && run.RunFrame();
    EXPECT_TRUE(played) << run.GetFailure() << "\n" << run.GetConsoleText();
    return run;
}
}

TEST(LevelFrame, TheRunPlaysTheIntroIntoTheFirstGoalAsThePlayerDoes)
{
    const std::string log = LevelRun().GetConsoleText();
    EXPECT_NE(log.find("\nScene loaded: Level-1-1"), std::string::npos) << log;
    EXPECT_NE(log.find("\nGoal for side A: 1-0"), std::string::npos) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
}
