/*
 * Runs the player loop on a null graphics device and a clock the tests control, and checks when
 * frames are drawn and presented, how time and fixed steps advance, and when end-of-frame, pause
 * and scene-load notifications arrive. Probes placed in loop steps append to file-wide vectors as
 * frames run, and the tests compare those vectors afterwards. The step table, the device, the
 * frame flags and the time source are global, so the fixture rebuilds or resets them around its
 * tests. Tests with a headless display link run frames through its ticks and then give the time
 * source back to the virtual clock. The two tests without the fixture install and remove their own
 * globals.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
#include "Platform/Shell/HeadlessClock.h"
#include "Platform/Shell/DisplayLink.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/EndOfFrameCallbacks.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/Tests/PlayerLoopTestSupport.h"
#include "Runtime/Misc/TimeManager.h"

namespace
{
// Set in SetUp to the fixture's own device, so the probes keep counting on that one even when a
// test installs another.
NullGfxDevice* s_Device = nullptr;
// Presents seen by the probes: after PresentBeforeUpdate, before and after PresentAfterDraw.
std::vector<int> s_AfterEarlyPresent, s_BeforeAfterDraw, s_AfterAfterDraw;
// Gets one entry per Update step, so its size is also the number of frames run.
std::vector<double> s_FrameTimes;
// Fixed steps since the last Update probe. This works as a per-frame count because a frame's fixed
// steps run ahead of its Update.
int s_FixedSteps = 0;
std::vector<int> s_FixedStepsPerFrame;
int s_FrameCompleteHooks = 0;

void ProbeEarly() { s_AfterEarlyPresent.push_back(s_Device->GetPresentCount()); }
void ProbeBeforeAfterDraw() { s_BeforeAfterDraw.push_back(s_Device->GetPresentCount()); }
void ProbeAfterAfterDraw() { s_AfterAfterDraw.push_back(s_Device->GetPresentCount()); }
void ProbeFixed() { ++s_FixedSteps; }
void ProbeUpdate()
{
    s_FrameTimes.push_back(GetTimeManager().GetFrameTime());
    s_FixedStepsPerFrame.push_back(s_FixedSteps);
    s_FixedSteps = 0;
}
void CountFrameComplete() { ++s_FrameCompleteHooks; }

// The core's steps with probes in steps the core leaves empty, the null device installed and a
// time manager on a virtual clock.
class FramePresentationTest : public ::testing::Test
{
protected:
    // Reinstall has to come first: it zeroes the step table and would wipe out probes installed
    // before it.
    void SetUp() override
    {
        Reinstall();
        InstallPlayerLoopStep(kPlayerLoopEarlyUpdateUpdateMainGameViewRect, &ProbeEarly);
        InstallPlayerLoopStep(kPlayerLoopPostLateUpdateUpdateCaptureScreenshot, &ProbeBeforeAfterDraw);
        InstallPlayerLoopStep(kPlayerLoopPostLateUpdateThreadedLoadingDebug, &ProbeAfterAfterDraw);
        InstallPlayerLoopStep(kPlayerLoopFixedUpdateXRFixedUpdate, &ProbeFixed);
        InstallPlayerLoopStep(kPlayerLoopUpdateDirectorUpdate, &ProbeUpdate);
        InstallPlayerLoopFrameHook(8, &CountFrameComplete);
        s_Device = &m_Device;
        SetGfxDevice(&m_Device);
        // A present left pending by an earlier test would add one to the counts of the first frame
        // here.
        GetPlayerLoopFrameFlags() = PlayerLoopFrameFlags();
        s_AfterEarlyPresent.clear();
        s_BeforeAfterDraw.clear();
        s_AfterAfterDraw.clear();
        s_FrameTimes.clear();
        s_FixedStepsPerFrame.clear();
        s_FixedSteps = 0;
        s_FrameCompleteHooks = 0;
    }
    void TearDown() override
    {
        // The fixture's members are destroyed after TearDown, so the global device pointer must be
        // dropped while m_Device is still alive.
        SetGfxDevice(nullptr);
        SetPlayerLoopRenderingEnabled(true);
        Reinstall();
    }
    static void Reinstall()
    {
        // The loop is cleaned up while its table is still filled; zeroing then removes the probes
        // too, and the registration puts the core's steps back.
        CleanupPlayerLoop();
        memset(&GetPlayerLoopSystemTable(), 0, sizeof(PlayerLoopSystemTable));
        RegisterNativePlayerLoopCallbacks();
    }
    // Moves the clock before each frame, so a frame sees its own 0.02 s step: three frames cover
    // 0.06 s.
    static void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            VirtualClockTimeManager::Advance(0.02);
            PlayerLoop();
        }
    }

    VirtualClockTimeManager m_Time;
    NullGfxDevice m_Device;
};
}

TEST_F(FramePresentationTest, PresentBeforeUpdateShowsEachFrameAtTheStartOfTheNextAfterTheFirst)
{
    RunFrames(3);
    EXPECT_EQ(m_Device.GetFrameCount(), 3);
    // Frame 1 is shown right after drawing, so frame 2 begins with nothing to show; frame 2 is
    // shown as frame 3 begins, and frame 3 waits for the next frame.
    EXPECT_EQ(s_AfterEarlyPresent, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(s_BeforeAfterDraw, (std::vector<int>{0, 1, 2}));
    // Only frame 1 gains a present between the two late probes (0 to 1). Frames 2 and 3 enter with
    // 1 and 2 and leave with the same.
    EXPECT_EQ(s_AfterAfterDraw, (std::vector<int>{1, 1, 2}));
    // Three frames drawn and two presented leave one still owed.
    EXPECT_TRUE(GetPlayerLoopFrameFlags().presentPending);
}

TEST_F(FramePresentationTest, PresentAfterDrawShowsEveryFrameAtOnce)
{
    m_Device.SetPresentTiming(kGfxPresentAfterDraw);
    RunFrames(3);
    EXPECT_EQ(s_AfterEarlyPresent, (std::vector<int>{0, 1, 2}));
    // Each frame adds its present between the late probes, so the early probe of the next frame
    // sees no further change.
    EXPECT_EQ(s_AfterAfterDraw, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(m_Device.GetFrameStatsResetCount(), 3);
    EXPECT_FALSE(GetPlayerLoopFrameFlags().presentPending);
}

// The loop itself still runs with rendering off; the frame-complete hook is tied to drawn frames,
// not to loop passes.
TEST_F(FramePresentationTest, WithRenderingOffNothingIsDrawnPresentedOrCompleted)
{
    SetPlayerLoopRenderingEnabled(false);
    RunFrames(2);
    EXPECT_EQ(m_Device.GetFrameCount(), 0);
    EXPECT_EQ(m_Device.GetPresentCount(), 0);
    EXPECT_EQ(s_FrameCompleteHooks, 0);
    SetPlayerLoopRenderingEnabled(true);
    RunFrames(1);
    // The two undrawn frames do not use up the first-frame rule: the first frame really drawn is
    // still presented at once.
    EXPECT_EQ(m_Device.GetPresentCount(), 1);
    EXPECT_EQ(s_FrameCompleteHooks, 1);
}

TEST_F(FramePresentationTest, DeviceThatStaysLostSkipsTheFrameWithALogLine)
{
    class LostDevice : public NullGfxDevice
    {
    public:
        bool IsValidState() const override { return false; }
    } lost;
    SetGfxDevice(&lost);
    LogCapture log;
    // Called directly instead of through the loop, so the single log line counted below belongs to
    // this one attempt.
    PlayerRenderFrame(true);
    EXPECT_EQ(CountOccurrences(log.Text(), "Skipped rendering frame because GfxDevice is in invalid state (device lost)"), 1);
    EXPECT_EQ(lost.GetFrameCount(), 0);
    EXPECT_EQ(lost.GetPresentCount(), 0);
    // A skipped frame must not leave a present owed, or the next frame would show something that
    // was never drawn.
    EXPECT_FALSE(GetPlayerLoopFrameFlags().presentPending);
}

namespace
{
void RunPlayerFrame(void*)
{
    ZelkoPlayerLoop();
}

// A headless display link at that rate, firing a player frame per tick.
struct HeadlessLink
{
    // Each new link starts the headless clock again from zero, and that clock replaces the virtual
    // one as the time source.
    explicit HeadlessLink(int framesPerSecond)
    {
        link.SetPreferredFramesPerSecond(framesPerSecond);
        InstallHeadlessClock();
    }
    void Run(long long ticks)
    {
        for (long long i = 0; i < ticks; ++i)
            link.Tick();
    }
    DisplayLink link{&RunPlayerFrame, nullptr};
};
}

TEST_F(FramePresentationTest, HeadlessFramesAdvanceTimeByTheFixedStepWithTheDueFixedSteps)
{
    // 10 frames a second (every sixth refresh) over a 0.02 s fixed timestep: five fixed steps a
    // frame once time runs.
    HeadlessLink headless(10);
    // Refreshes come at 60 a second, so 60 / 10 gives an interval of 6, and 6 / 60 gives a tick
    // step of 0.1 s.
    EXPECT_EQ(headless.link.GetFrameInterval(), 6);
    EXPECT_DOUBLE_EQ(headless.link.GetTickStep(), 0.1);
    // The frames are the same with or without pacing; without, the test does not wait for them.
    headless.link.SetFramePacing(false);
    headless.Run(6);
    // An assertion that stops the test, because the lines below index into the vector.
    ASSERT_EQ(s_FrameTimes.size(), 6u);
    // The first frame holds time, the second takes the nominal step.
    EXPECT_DOUBLE_EQ(s_FrameTimes[0], 0.0);
    EXPECT_NEAR(s_FrameTimes[1], 0.02, 1e-6);
    // Starts at the third frame, past the two special ones. The expected times are 0, 0.02, 0.12,
    // 0.22, 0.32 and 0.42, and each 0.1 s gap holds 0.1 / 0.02 = 5 fixed steps.
    for (size_t i = 2; i < s_FrameTimes.size(); ++i)
    {
        EXPECT_NEAR(s_FrameTimes[i] - s_FrameTimes[i - 1], 0.1, 1e-6) << i;
        EXPECT_EQ(s_FixedStepsPerFrame[i], 5) << i;
    }
    m_Time->SetTimeSource(&VirtualClockTimeManager::Now);
}

TEST_F(FramePresentationTest, PausedTicksRunNoFrame)
{
    HeadlessLink headless(60);
    headless.link.SetFramePacing(false);
    headless.link.SetPaused(true);
    headless.Run(3);
    EXPECT_TRUE(s_FrameTimes.empty());
    EXPECT_NEAR(GetHeadlessClockTime(), 3.0 / 60.0, 1e-12) << "paused ticks still pass time";
    headless.link.SetPaused(false);
    headless.Run(3);
    // Three ticks after the pause give three frames; the three paused ticks are not caught up.
    EXPECT_EQ(s_FrameTimes.size(), 3u);
    m_Time->SetTimeSource(&VirtualClockTimeManager::Now);
}

namespace
{
// A monotonic clock, so that a change of the system's wall time during the run cannot distort the
// measured span.
double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
}

TEST_F(FramePresentationTest, PacedTicksTakeTheirFrameStepsInRealTimeAndUnpacedOnesDoNot)
{
    struct Case
    {
        int frameRate;
        long long ticks;
        bool paced;
    };
    // A paced run cannot end before its ticks' steps have passed. Unpaced, three one-second steps
    // are run at once: the bound is the paced run's least time, far above what the frames take.
    const Case cases[] = {{30, 8, true}, {1, 3, false}};
    // The paced case must last at least 8 / 30, about 0.27 s; the unpaced one must finish in under
    // 3 s.
    for (const Case& c : cases)
    {
        // The frame count is compared with this case's ticks alone, so entries of the previous
        // case have to go.
        s_FrameTimes.clear();
        HeadlessLink headless(c.frameRate);
        headless.link.SetFramePacing(c.paced);
        const double start = MonotonicSeconds();
        headless.Run(c.ticks);
        const double elapsed = MonotonicSeconds() - start;
        const double steps = double(c.ticks) * headless.link.GetTickStep();
        if (c.paced)
            EXPECT_GE(elapsed, steps - 1e-6) << c.frameRate;
        else
            EXPECT_LT(elapsed, steps) << c.frameRate;
        EXPECT_EQ(s_FrameTimes.size(), size_t(c.ticks)) << c.frameRate;
        EXPECT_DOUBLE_EQ(GetHeadlessClockTime(), steps) << "the headless clock moves by the steps either way";
    }
    m_Time->SetTimeSource(&VirtualClockTimeManager::Now);
}

namespace
{
std::vector<int> s_EndOfFrameRuns;
int s_FrameNumber = 0;
// Notes the frame it runs in and, if asked, queues itself once more from inside its own run.
class RecordingCallback : public EndOfFrameCallback
{
public:
    explicit RecordingCallback(bool queueAnother) : m_QueueAnother(queueAnother) {}
    void Run() override
    {
        s_EndOfFrameRuns.push_back(s_FrameNumber);
        if (m_QueueAnother)
        {
            // Cleared before registering, so the second run does not queue a third.
            m_QueueAnother = false;
            RegisterEndOfFrameCallback(this, true);
        }
    }

private:
    bool m_QueueAnother;
};
}

TEST_F(FramePresentationTest, EndOfFrameCallbackQueuedForTheNextFrameDuringTheStepWaitsAFrame)
{
    s_EndOfFrameRuns.clear();
    RecordingCallback callback(true);
    RegisterEndOfFrameCallback(&callback, false);
    // The loop variable is the global that Run records. Frame 1 runs the callback, which queues
    // itself for frame 2; frame 2 runs it without queuing, so frame 3 adds nothing.
    for (s_FrameNumber = 1; s_FrameNumber <= 3; ++s_FrameNumber)
        RunFrames(1);
    EXPECT_EQ(s_EndOfFrameRuns, (std::vector<int>{1, 2}));
}

namespace
{
// The test's own record; a process-lifetime container would be freed after the engine's memory
// manager has shut down, when its block can no longer be given back.
std::vector<bool>* s_PauseCallbacks = nullptr;
void RecordPause(bool paused) { s_PauseCallbacks->push_back(paused); }
}

TEST(PlayerPause, StateChangesOnceAndOnlyAfterTheBuildSettingsExist)
{
    std::vector<bool> pauseCallbacks;
    s_PauseCallbacks = &pauseCallbacks;
    GameManager* previousBuild = GetManagerFromTable(kBuildSettingsSlot);
    SetManagerInTable(kBuildSettingsSlot, nullptr);
    GetGlobalCallbacks().pauseChanged.Register(&RecordPause);
    // Without build settings the request is dropped and the player stays running.
    SetPlayerPause(kPlayerPausedInactive, true);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);

    BuildSettings* build = CreateObject<BuildSettings>();
    SetManagerInTable(kBuildSettingsSlot, build);
    SetPlayerPause(kPlayerPausedInactive, true);
    SetPlayerPause(kPlayerPausedInactive, true);
    // Asking for the other kind of pause while already paused changes nothing; the player has to
    // go back to running first.
    SetPlayerPause(kPlayerPaused, true);
    EXPECT_EQ(GetPlayerPause(), kPlayerPausedInactive);
    SetPlayerPause(kPlayerRunning, true);
    SetPlayerPause(kPlayerPaused, true);
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    SetPlayerPause(kPlayerRunning, false);
    // The player enters a paused state twice, yet one pause and one resume are reported, so a
    // state change does not by itself imply a notification.
    EXPECT_EQ(pauseCallbacks, (std::vector<bool>{true, false}));

    // Unregistered before the pointer is cleared, since RecordPause dereferences it.
    GetGlobalCallbacks().pauseChanged.Unregister(&RecordPause);
    s_PauseCallbacks = nullptr;
    // The earlier manager goes back into the table before the test's own is deleted, so the slot
    // does not refer to a deleted object.
    SetManagerInTable(kBuildSettingsSlot, previousBuild);
    DeleteObject(build);
}

namespace
{
std::vector<std::string> s_AfterLoadSteps;
void RecordSceneLoadComplete() { s_AfterLoadSteps.push_back("scene load complete"); }
// Writes into the same vector as the load callback, so the order of the two events can be compared
// directly.
class StateRecordingDevice : public NullGfxDevice
{
public:
    void InvalidateState() override { s_AfterLoadSteps.push_back("device state invalidated"); }
};
}

TEST(PlayerAfterSceneLoad, ReportsTheCompletedLoadBeforeTheGraphicsStateIsReset)
{
    StateRecordingDevice device;
    SetGfxDevice(&device);
    s_AfterLoadSteps.clear();
    // PlayerAfterSceneLoad raises this callback once the load is complete, despite the word start
    // in its name.
    GetGlobalCallbacks().levelLoadStart.Register(&RecordSceneLoadComplete);
    PlayerAfterSceneLoad();
    GetGlobalCallbacks().levelLoadStart.Unregister(&RecordSceneLoadComplete);
    // The device is a local of this test, so it is taken out of the global slot before it goes out
    // of scope.
    SetGfxDevice(nullptr);
    EXPECT_EQ(s_AfterLoadSteps, (std::vector<std::string>{"scene load complete", "device state invalidated"}));
}
