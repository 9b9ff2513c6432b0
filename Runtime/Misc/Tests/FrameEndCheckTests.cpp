// The frame-end check: each thing a frame may leave open is named; the loop runs the installed
// check once per frame; and a job group left in the process-wide batch is reported by the check
// on the engine's own state.
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include "Runtime/JobSystem/JobBatchDispatcher.h"
#include "Runtime/JobSystem/JobQueue.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/JobSystem/Tests/CountingJob.h"
#include "Runtime/Logging/EngineAsserts.h"
#include "Runtime/Misc/FrameEndCheck.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Threading/Thread.h"

namespace
{
// Common start of the report, counted in the log to tell how many times the check complained.
constexpr const char* kFrameEndAssertion = "The frame ended unsound: ";

int s_FrameEndChecks = 0;
void CountFrameEndCheck()
{
    ++s_FrameEndChecks;
}
}

TEST(FrameEndCheck, NamesEachThingAFrameLeftOpen)
{
    struct Case
    {
        const char* name;
        // Changes a default view, which by itself describes a frame that ended sound.
        std::function<void(FrameEndView&)> leaveOpen;
        const char* rule; // null: sound
    };
    // A device still inside its frame is a fault only when the loop is the one to end that frame,
    // so the flag alone must pass. The counts 2 and 3 are there to show that the message carries
    // the actual number.
    const Case cases[] = {
        {"nothing open", [](FrameEndView&) {}, nullptr},
        {"the device's frame where the loop ends it", [](FrameEndView& v) { v.deviceFrameEndedByLoop = v.deviceInsideFrame = true; },
         "the graphics device is still inside its frame"},
        {"the device's frame where the loop does not end it", [](FrameEndView& v) { v.deviceInsideFrame = true; }, nullptr},
        {"a camera rendering", [](FrameEndView& v) { v.renderingCameras = 2; }, "2 cameras are still rendering"},
        {"the camera loop", [](FrameEndView& v) { v.insideCameraLoop = true; }, "the render manager's camera loop is still running"},
        {"a camera stack", [](FrameEndView& v) { v.cameraStackInProgress = true; }, "a camera stack is still in progress"},
        {"a renderer-scene walk", [](FrameEndView& v) { v.rendererSceneWalked = true; }, "the renderer scene is still walked"},
        {"unscheduled batched groups", [](FrameEndView& v) { v.unkickedBatchedGroups = 3; },
         "3 batched job groups were never handed to the job queue"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so nothing left open by one case can leak into the next.
        FrameEndView view;
        c.leaveOpen(view);
        core::string problem;
        EXPECT_EQ(ValidateFrameEnd(view, problem), c.rule == nullptr) << problem.c_str();
        if (c.rule != nullptr)
        {
            EXPECT_NE(std::string(problem.c_str()).find(c.rule), std::string::npos) << problem.c_str();
        }
    }
}

// The loop calls the installed check after each frame where the engine checks assertions.
TEST(FrameEndCheck, TheLoopRunsTheInstalledCheckAfterEachFrame)
{
    CleanupPlayerLoop();
    // An emptied system table leaves the loop with no systems to call, so the two frames below
    // exercise little more than the frame-end hook.
    memset(&GetPlayerLoopSystemTable(), 0, sizeof(PlayerLoopSystemTable));
    PlayerLoopFrameEndHooks& hooks = GetPlayerLoopFrameEndHooks();
    // The hook is shared by the process, so the installed check is saved here and put back once
    // the two frames have run.
    void (*const installed)() = hooks.check;
    hooks.check = &CountFrameEndCheck;
    s_FrameEndChecks = 0;
    PlayerLoop();
    PlayerLoop();
    hooks.check = installed;
    CleanupPlayerLoop();
    // Two frames give two calls. Where the engine does not check assertions, the loop must not
    // call the hook at all.
    EXPECT_EQ(s_FrameEndChecks, EngineChecksAsserts() ? 2 : 0);
}

// A group put in the process-wide batch and never kicked is named; kicked, the frame ends sound.
TEST(FrameEndCheck, AGroupLeftInTheProcessBatchIsReported)
{
    SetCurrentThreadAsMainThread();
    // Remembers whether this test started the job system, so that one already running is left
    // running at the end.
    const bool started = GetJobQueue() == nullptr;
    if (started)
        InitializeJobSystem();
    JobBatchDispatcher* batch = GetGlobalJobBatchDispatcher();
    ASSERT_NE(batch, nullptr);
    // Hands over whatever earlier code left in the shared batch. Without this the reported count
    // could be higher than 1.
    batch->KickJobs();
    std::atomic<int> counter(0);
    JobFence fence;
    // The group depends on an empty fence, so only the missing kick keeps it from running.
    batch->ScheduleJobDepends(fence, &Increment, &counter, JobFence());
    {
        // The capture ends with this block, so the later one starts empty and can expect no report
        // at all.
        LogCapture log;
        CheckFrameEnd();
        EXPECT_EQ(CountOccurrences(log.Text(), kFrameEndAssertion), EngineChecksAsserts() ? 1 : 0) << log.Text();
        if (EngineChecksAsserts())
        {
            EXPECT_NE(log.Text().find("1 batched job groups were never handed to the job queue"), std::string::npos) << log.Text();
        }
    }
    // The kick must come before the wait, since the group reaches the job queue only through it.
    // The counter then proves that the job ran once.
    batch->KickJobs();
    SyncFence(fence);
    EXPECT_EQ(counter.load(), 1);
    {
        LogCapture log;
        CheckFrameEnd();
        EXPECT_EQ(CountOccurrences(log.Text(), kFrameEndAssertion), 0) << log.Text();
    }
    if (started)
    {
        // Workers are stopped before the job system they run on is taken down.
        StopJobWorkers();
        CleanupJobSystem();
    }
}
