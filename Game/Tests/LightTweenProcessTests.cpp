// A light's colour tweened by the game's tween kit in the headless player, as the engine's render
// record of the light holds it frame by frame: a scene's lamp (a light with the game's light pulse
// and a message timeline that asks it to pulse dim half a second in) stays white until the
// message, turns black, then follows the kit's linear ping-pong towards the dim grey and back,
// each frame's value the one the frame's clock (the state file's seconds) gives; the lamp's other
// channels follow red and alpha stays 1.
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "Game/Tests/GameProcessSupport.h"

using namespace GameProcess;

namespace
{
constexpr char kScene[] = "Credits";
constexpr int kFrames = 150;
constexpr float kDim = 0.3f;      // the pulse's dim colour, in every channel but alpha
constexpr float kSeconds = 1.0f;  // the pulse's leg, as the timeline asks for it

struct Colour
{
    float r = 0, g = 0, b = 0, a = 0;
};

// "Light <name> (frame <n>): r g b a" lines of the lamp, by frame.
std::map<long long, Colour> LampColours(const std::string& output)
{
    std::map<long long, Colour> colours;
    std::istringstream lines(output);
    const std::string start = "Light TweenLamp (frame ";
    for (std::string line; std::getline(lines, line);)
    {
        if (line.compare(0, start.size(), start) != 0)
            continue;
        std::istringstream fields(line.substr(start.size()));
        long long frame = 0;
        char close = 0, colon = 0;
        Colour c;
        if (fields >> frame >> close >> colon >> c.r >> c.g >> c.b >> c.a)
            colours[frame] = c;
    }
    return colours;
}

// "<frame> <seconds> <scene> <hash>" lines: the engine's clock by frame.
std::map<long long, double> FrameClock(const std::string& stateFile)
{
    std::map<long long, double> clock;
    std::istringstream lines(stateFile);
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream fields(line);
        long long frame = 0;
        double seconds = 0;
        if (fields >> frame >> seconds)
            clock[frame] = seconds;
    }
    return clock;
}

// The ping-pong's value after seconds of it: up on the even legs, back down on the odd ones.
float PingPongAt(double seconds)
{
    const double legs = seconds / kSeconds;
    const double leg = std::floor(legs);
    const double part = legs - leg;
    return float(kDim * (std::fmod(leg, 2.0) == 0.0 ? part : 1.0 - part));
}

// The frames from first on whose red channel is not the ping-pong's at the clock's time since the
// frame the pulse started from (first, or the frame before when the first frame advanced it
// already); empty when every frame matches.
std::vector<long long> Mismatches(const std::map<long long, Colour>& colours, const std::map<long long, double>& clock, long long first,
                                  long long startFrame)
{
    std::vector<long long> wrong;
    const auto start = clock.find(startFrame);
    for (auto at = colours.find(first); at != colours.end(); ++at)
    {
        const auto now = clock.find(at->first);
        // The clock is written to a tenth of a millisecond: a few hundred-thousandths of the value.
        if (start == clock.end() || now == clock.end() || std::fabs(at->second.r - PingPongAt(now->second - start->second)) > 2e-4f)
            wrong.push_back(at->first);
    }
    return wrong;
}
}

TEST(LightTweenProcess, ATweenedLightsRenderRecordFollowsTheKitsPingPongFrameByFrame)
{
    GameBundle bundle("lighttween");
    bundle.KeepScenes({kScene});
    // Appended in place: GCC's bounds check under the thread sanitizer misreads the moved
    // temporaries of a chain of additions.
    const std::string sceneFile = std::string("Content/Scenes/").append(kScene).append(".scene");
    bundle.Edit(sceneFile, "\"objects\": [",
                "\"objects\": [{\"name\": \"TweenLamp\", \"position\": [0, 2, 0], \"components\": [{\"class\": \"Light\", \"fields\": "
                "{\"m_Intensity\": 1, \"m_Range\": 5}}, {\"script\": \"LightPulse\"}, {\"script\": \"MessageTimeline\", \"fields\": "
                "{\"startDelay\": 0, \"entries\": [{\"time\": 0.5, \"message\": \"PulseDim\", \"argument\": \"1\", \"argumentKind\": 3}]}}]}, ");
    TemporaryFolder folder("lighttweenstate");
    const std::string stateFile = folder.PathOf("state.txt");
    const PlayerRun run = bundle.Run(ZELKO_PLAYER_PATH, kFrames, "", "-nographics -play-trace -light-trace -state-hash " + stateFile);
    ASSERT_EQ(run.exitStatus, 0) << run.output;

    const std::map<long long, Colour> colours = LampColours(run.output);
    const std::map<long long, double> clock = FrameClock(ReadAll(stateFile));
    ASSERT_GT(colours.size(), size_t(kFrames) / 2) << run.output;

    // White until the message, which turns the lamp black and starts the pulse.
    long long first = -1;
    for (const auto& [frame, c] : colours)
    {
        if (c.r != 1.0f || c.g != 1.0f || c.b != 1.0f)
        {
            first = frame;
            break;
        }
    }
    ASSERT_GE(first, 0) << "the lamp never changed";
    ASSERT_NE(clock.find(first), clock.end());
    EXPECT_GE(clock.at(first) - clock.begin()->second, 0.5 - 0.1) << "not before the timeline's half second";
    for (const auto& [frame, c] : colours)
    {
        EXPECT_EQ(c.a, 1.0f) << "frame " << frame;
        EXPECT_EQ(c.g, c.r) << "frame " << frame;
        EXPECT_EQ(c.b, c.r) << "frame " << frame;
    }

    // From there each frame's red is the ping-pong's at the frame's clock; the frame that started
    // the pulse may or may not have advanced it already.
    const std::vector<long long> started = Mismatches(colours, clock, first, first);
    const std::vector<long long> advanced = Mismatches(colours, clock, first, first - 1);
    EXPECT_TRUE(started.empty() || advanced.empty()) << "first frames off: " << (started.empty() ? 0 : started[0]) << " and "
                                                     << (advanced.empty() ? 0 : advanced[0]);
    // The run is long enough for the pulse to reach the dim grey and come back down.
    float highest = 0.0f;
    bool fellAgain = false;
    for (auto at = colours.find(first); at != colours.end(); ++at)
    {
        fellAgain = fellAgain || (highest >= kDim - 1e-4f && at->second.r < highest);
        highest = std::max(highest, at->second.r);
    }
    EXPECT_NEAR(highest, kDim, 1e-4f);
    EXPECT_TRUE(fellAgain);
}
