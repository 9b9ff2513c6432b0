/*
 * Fills the player loop's function slots with recorders, runs frames or hand-built node trees, and
 * compares the order of the recorded step numbers with the expected one. The slots and the
 * recording are global state, so the fixture empties both before and after each of its tests.
 * Where time matters, a virtual clock stands in the time manager's slot, and the recorder of the
 * first step passes the call on to the real time update. Other tests cover the names and layout of
 * the default tree, refused nested calls, the script frame pump and the frame timing record.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/Tests/PlayerLoopTestSupport.h"

namespace
{
// Step numbers in the order they ran. It is global because a slot holds a plain function pointer,
// which can carry no context of its own.
std::vector<int> s_Ran;
// The real time update, saved before a recorder takes over its slot. While it is null the first
// step just records, and the loop's time stands still.
PlayerLoopFunction s_PlayerUpdateTime = nullptr;

// One function is made per step, with the number compiled in, so the recorder knows which slot it
// was called from without any argument.
template<int Step>
void RecordStep()
{
    s_Ran.push_back(Step);
    // Without this forwarding the recorded frames would advance no time: the frame count would
    // stay put and the fixed phase would not follow the virtual clock.
    if (Step == kPlayerLoopInitializationPlayerUpdateTime && s_PlayerUpdateTime != nullptr)
        s_PlayerUpdateTime();
}

// The fold over the comma operator expands to one install call per number in the sequence, so a
// sequence of 0, 1, 2 puts RecordStep<0>, RecordStep<1> and RecordStep<2> into the first three
// slots.
template<int... Steps>
void InstallRecorders(std::integer_sequence<int, Steps...>)
{
    (InstallPlayerLoopStep(PlayerLoopStep(Steps), &RecordStep<Steps>), ...);
}

class PlayerLoopTest : public ::testing::Test
{
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    // Runs on both sides of a test: before it, so that steps installed elsewhere in the program do
    // not run here, and after it, so that no recorder stays behind in the global table.
    static void Clear()
    {
        CleanupPlayerLoop();
        // Zeroing the table leaves the update slots null, and the loop passes over a null slot, so
        // a test runs just the steps it installs itself.
        memset(&GetPlayerLoopSystemTable(), 0, sizeof(PlayerLoopSystemTable));
        s_Ran.clear();
        s_PlayerUpdateTime = nullptr;
    }
};

TEST_F(PlayerLoopTest, StepNamesInFrameOrder)
{
    // The position in this array is the step number, so inserting or moving a name shifts the
    // numbers of the steps after it.
    const char* const expected[kPlayerLoopStepCount] = {
        "Initialization/PlayerUpdateTime", "Initialization/AsyncUploadTimeSlicedUpdate", "Initialization/SynchronizeInputs",
        "Initialization/SynchronizeState", "Initialization/XREarlyUpdate",
        "EarlyUpdate/PollPlayerConnection", "EarlyUpdate/ProfilerStartFrame", "EarlyUpdate/GpuTimestamp",
        "EarlyUpdate/ZelkoConnectClientUpdate", "EarlyUpdate/CloudWebServicesUpdate", "EarlyUpdate/ZelkoWebRequestUpdate",
        "EarlyUpdate/ExecuteMainThreadJobs", "EarlyUpdate/ProcessMouseInWindow", "EarlyUpdate/ClearIntermediateRenderers",
        "EarlyUpdate/ClearLines", "EarlyUpdate/PresentBeforeUpdate", "EarlyUpdate/ResetFrameStatsAfterPresent",
        "EarlyUpdate/UpdateAllZelkoWebStreams", "EarlyUpdate/UpdateAsyncReadbackManager", "EarlyUpdate/UpdateStreamingManager",
        "EarlyUpdate/UpdateTextureStreamingManager", "EarlyUpdate/UpdatePreloading", "EarlyUpdate/RendererNotifyInvisible",
        "EarlyUpdate/PlayerCleanupCachedData", "EarlyUpdate/UpdateMainGameViewRect", "EarlyUpdate/UpdateCanvasRectTransform",
        "EarlyUpdate/XRUpdate", "EarlyUpdate/UpdateInputManager", "EarlyUpdate/ProcessRemoteInput", "EarlyUpdate/TangoUpdate",
        "EarlyUpdate/ScriptRunDelayedStartupFrame", "EarlyUpdate/UpdateKinect", "EarlyUpdate/DeliverIosPlatformEvents",
        "EarlyUpdate/DispatchEventQueueEvents", "EarlyUpdate/DirectorSampleTime",
        "EarlyUpdate/PhysicsResetInterpolatedTransformPosition", "EarlyUpdate/SpriteAtlasManagerUpdate",
        "EarlyUpdate/PerformanceAnalyticsUpdate",
        "FixedUpdate/ClearLines", "FixedUpdate/NewInputFixedUpdate", "FixedUpdate/DirectorFixedSampleTime",
        "FixedUpdate/AudioFixedUpdate", "FixedUpdate/ScriptRunBehaviourFixedUpdate", "FixedUpdate/DirectorFixedUpdate",
        "FixedUpdate/LegacyFixedAnimationUpdate", "FixedUpdate/XRFixedUpdate", "FixedUpdate/PhysicsFixedUpdate",
        "FixedUpdate/Physics2DFixedUpdate", "FixedUpdate/DirectorFixedUpdatePostPhysics", "FixedUpdate/ScriptRunDelayedFixedFrameRate",
        "PreUpdate/PhysicsUpdate", "PreUpdate/Physics2DUpdate", "PreUpdate/CheckTexFieldInput", "PreUpdate/IMGUISendQueuedEvents",
        "PreUpdate/NewInputUpdate", "PreUpdate/SendMouseEvents", "PreUpdate/AIUpdate", "PreUpdate/WindUpdate", "PreUpdate/UpdateVideo",
        "Update/ScriptRunBehaviourUpdate", "Update/ScriptRunDelayedDynamicFrameRate", "Update/ScriptRunDelayedTasks",
        "Update/DirectorUpdate",
        "PreLateUpdate/AIUpdatePostScript", "PreLateUpdate/DirectorUpdateAnimationBegin", "PreLateUpdate/LegacyAnimationUpdate",
        "PreLateUpdate/DirectorUpdateAnimationEnd", "PreLateUpdate/DirectorDeferredEvaluate", "PreLateUpdate/TarrowUpdate",
        "PreLateUpdate/EndGraphicsJobsLate", "PreLateUpdate/ParticleSystemBeginUpdateAll",
        "PreLateUpdate/ScriptRunBehaviourLateUpdate", "PreLateUpdate/ConstraintManagerUpdate",
        "PostLateUpdate/PlayerSendFrameStarted", "PostLateUpdate/DirectorLateUpdate",
        "PostLateUpdate/ScriptRunDelayedDynamicFrameRate", "PostLateUpdate/PhysicsSkinnedClothBeginUpdate",
        "PostLateUpdate/UpdateRectTransform", "PostLateUpdate/UpdateCanvasRectTransform", "PostLateUpdate/PlayerUpdateCanvases",
        "PostLateUpdate/UpdateAudio", "PostLateUpdate/ParticlesLegacyUpdateAllParticleSystems",
        "PostLateUpdate/ParticleSystemEndUpdateAll", "PostLateUpdate/UpdateCustomRenderTextures",
        "PostLateUpdate/UpdateAllRenderers", "PostLateUpdate/EnlightenRuntimeUpdate", "PostLateUpdate/UpdateAllSkinnedMeshes",
        "PostLateUpdate/ProcessWebSendMessages", "PostLateUpdate/SortingGroupsUpdate", "PostLateUpdate/UpdateVideoTextures",
        "PostLateUpdate/UpdateVideo", "PostLateUpdate/DirectorRenderImage", "PostLateUpdate/PlayerEmitCanvasGeometry",
        "PostLateUpdate/PhysicsSkinnedClothFinishUpdate", "PostLateUpdate/FinishFrameRendering", "PostLateUpdate/BatchModeUpdate",
        "PostLateUpdate/PlayerSendFrameComplete", "PostLateUpdate/UpdateCaptureScreenshot", "PostLateUpdate/PresentAfterDraw",
        "PostLateUpdate/ClearImmediateRenderers", "PostLateUpdate/PlayerSendFramePostPresent", "PostLateUpdate/UpdateResolution",
        "PostLateUpdate/InputEndFrame", "PostLateUpdate/TriggerEndOfFrameCallbacks", "PostLateUpdate/GUIClearEvents",
        "PostLateUpdate/ShaderHandleErrors", "PostLateUpdate/ResetInputAxis", "PostLateUpdate/ThreadedLoadingDebug",
        "PostLateUpdate/ProfilerSynchronizeStats", "PostLateUpdate/MemoryFrameMaintenance",
        "PostLateUpdate/ExecuteGameCenterCallbacks", "PostLateUpdate/ProfilerEndFrame"};
    for (int k = 0; k < kPlayerLoopStepCount; ++k)
        EXPECT_STREQ(GetPlayerLoopStepName(k), expected[k]) << k;
    // Both ends of the range are checked: -1 and the count itself, one past the last step, give
    // null instead of a name.
    EXPECT_EQ(GetPlayerLoopStepName(-1), nullptr);
    EXPECT_EQ(GetPlayerLoopStepName(kPlayerLoopStepCount), nullptr);
    // Pins one number by hand: the six phases before PostLateUpdate hold 5 + 33 + 12 + 9 + 4 + 10
    // = 73 steps, and UpdateAudio is the eighth step of its phase, so 73 + 7 = 80.
    EXPECT_EQ(kPlayerLoopPostLateUpdateUpdateAudio, 80);

    const char* const phases[] = {"Initialization", "EarlyUpdate", "FixedUpdate", "PreUpdate", "Update", "PreLateUpdate", "PostLateUpdate"};
    const int counts[] = {5, 33, 12, 9, 4, 10, 39};
    // Number of the current phase's first step. It grows by each phase's count, so the phases must
    // lie one after another without gaps, and it ends at 112, the number of steps.
    int first = 0;
    for (int p = 0; p < kPlayerLoopPhaseCount; ++p)
    {
        EXPECT_STREQ(GetPlayerLoopPhaseName(p), phases[p]);
        EXPECT_EQ(GetPlayerLoopPhaseStepCount(p), counts[p]);
        // Every step of the phase is named after it.
        for (int k = first; k < first + counts[p]; ++k)
            EXPECT_EQ(strncmp(GetPlayerLoopStepName(k), phases[p], strlen(phases[p])), 0) << k;
        first += counts[p];
    }
    EXPECT_EQ(first, kPlayerLoopStepCount);
}

TEST_F(PlayerLoopTest, DefaultLoopTreeStaysInsideItsArray)
{
    BuildDefaultPlayerLoop();
    int64_t count = 0;
    const PlayerLoopNode* nodes = GetDefaultPlayerLoopNodes(&count);
    // One root, 7 phases and 112 steps make 120 nodes.
    ASSERT_EQ(count, 120);
    // A node counts all its descendants, not just its direct children, so the root has 7 + 112 =
    // 119.
    EXPECT_EQ(nodes[0].numSubSystems, 119);
    EXPECT_EQ(nodes[0].loopCondition, nullptr);
    PlayerLoopSystemTable& table = GetPlayerLoopSystemTable();
    // Two cursors walk the flat array: node moves over phases and steps alike, while step counts
    // steps alone and so matches the slot numbers of the table.
    int node = 1;
    int step = 0;
    for (int p = 0; p < kPlayerLoopPhaseCount; ++p)
    {
        const PlayerLoopNode& phase = nodes[node++];
        EXPECT_EQ(phase.numSubSystems, GetPlayerLoopPhaseStepCount(p));
        EXPECT_EQ(phase.updateSlot, nullptr);
        // The loop condition is what lets a phase repeat within a frame, and the fixed phase alone
        // has one.
        EXPECT_EQ(phase.loopCondition != nullptr, p == kPlayerLoopPhaseFixedUpdate);
        for (int i = 0; i < phase.numSubSystems; ++i, ++step)
        {
            const PlayerLoopNode& stepNode = nodes[node++];
            // The node keeps the address of the slot, not the function in it, which is why a step
            // installed or removed later needs no new tree.
            EXPECT_EQ(stepNode.updateSlot, &table.updateSlots[step]);
            EXPECT_EQ(stepNode.numSubSystems, 0);
            EXPECT_EQ(stepNode.type, nullptr);
            EXPECT_EQ(stepNode.updateMethod, nullptr);
            EXPECT_FALSE(stepNode.updateTarget.HasTarget());
        }
    }
    // The walk must end exactly on the last node: a phase with a wrong descendant count would
    // leave the cursor short of 120 or past it.
    EXPECT_EQ(node, count);

    // Before the managed domain unloads, the default loop becomes pending; it then runs as before.
    CallbackArray<>& beforeDomainUnload = GetGlobalCallbacks().sharedArray2;
    // Building the default loop is what registered this callback; the cleanup at the end of the
    // test must take it out again.
    EXPECT_TRUE(beforeDomainUnload.IsRegistered(&ResetCustomPlayerLoops));
    beforeDomainUnload.Invoke();
    InstallPlayerLoopStep(kPlayerLoopPreUpdateSendMouseEvents, &RecordStep<kPlayerLoopPreUpdateSendMouseEvents>);
    PlayerLoop();
    PlayerLoop();
    // One entry per frame: after the reset the loop neither loses the step nor runs it twice.
    EXPECT_EQ(s_Ran, (std::vector<int>{kPlayerLoopPreUpdateSendMouseEvents, kPlayerLoopPreUpdateSendMouseEvents}));
    CleanupPlayerLoop();
    EXPECT_FALSE(beforeDomainUnload.IsRegistered(&ResetCustomPlayerLoops));
}

// A frame runs every step once in table order, except FixedUpdate, which repeats once per fixed
// step due; time advances once per frame, in its first step.
TEST_F(PlayerLoopTest, FrameRunsStepsInOrderWithTheFixedPhaseRepeatedPerDueStep)
{
    VirtualClockTimeManager time;
    RegisterNativePlayerLoopCallbacks();
    // The order of these lines matters. Registering fills the slot with the real update, which is
    // saved here before the recorders overwrite the table. Saved after them, it would be the first
    // step's own recorder, which would then call itself without end.
    s_PlayerUpdateTime = GetPlayerLoopSystemTable().updateSlots[kPlayerLoopInitializationPlayerUpdateTime];
    ASSERT_NE(s_PlayerUpdateTime, nullptr);
    InstallRecorders(std::make_integer_sequence<int, kPlayerLoopStepCount>());

    const int fixedFirst = kPlayerLoopFixedUpdateClearLines;
    // The first step of the next phase, so the fixed steps are 38 up to but not including 50.
    const int fixedEnd = kPlayerLoopPreUpdatePhysicsUpdate;
    struct Case
    {
        double seconds;
        int fixedPasses;
    };
    // The forced first step; the nominal 0.02 step; 0.061 s (three steps due); 0.001 s (none due).
    const Case frames[] = {{0.5, 1}, {0.5, 1}, {0.061, 3}, {0.001, 0}};
    int frameCount = 0;
    for (const Case& frame : frames)
    {
        VirtualClockTimeManager::Advance(frame.seconds);
        // Cleared per frame, so the comparison below sees the steps of a single PlayerLoop call.
        s_Ran.clear();
        PlayerLoop();
        EXPECT_EQ(time->GetFrameCount(), ++frameCount);
        EXPECT_FALSE(IsInsidePlayerLoop());
        EXPECT_TRUE(IsGamePlayingThisFrame());

        std::vector<int> expected;
        for (int k = 0; k < fixedFirst; ++k)
            expected.push_back(k);
        // The 0.061 s frame holds three whole steps of 0.02 s with 0.001 s left over, and the next
        // 0.001 s does not fill a fourth. Three passes give 38 + 3 * 12 + 62 = 136 recorded steps,
        // no pass gives 100.
        for (int pass = 0; pass < frame.fixedPasses; ++pass)
            for (int k = fixedFirst; k < fixedEnd; ++k)
                expected.push_back(k);
        for (int k = fixedEnd; k < kPlayerLoopStepCount; ++k)
            expected.push_back(k);
        EXPECT_EQ(s_Ran, expected) << "frame " << frameCount;
    }

    // Removing a step takes effect in the next frame, without a rebuild.
    InstallPlayerLoopStep(kPlayerLoopUpdateDirectorUpdate, nullptr);
    s_Ran.clear();
    PlayerLoop();
    EXPECT_EQ(std::count(s_Ran.begin(), s_Ran.end(), int(kPlayerLoopUpdateDirectorUpdate)), 0);
    // The clock has not moved since the last frame, so no fixed step is due: of 112 steps, the 12
    // fixed ones and the removed one are missing, which leaves 99.
    EXPECT_EQ(s_Ran.size(), size_t(kPlayerLoopStepCount - 1 - 12));
}

int s_NestedCalls = 0;
bool s_SawInside = false;
// Installed as a step, so it runs in the middle of a frame. Each nested call has to return without
// running any step; otherwise it would reach this function again and recurse without end.
void CallPlayerLoopTwice()
{
    // Read before the nested calls, so it reports the state set up by the outer frame.
    s_SawInside = IsInsidePlayerLoop();
    PlayerLoop();
    PlayerLoop();
    ++s_NestedCalls;
}

TEST_F(PlayerLoopTest, NestedCallIsRefusedOncePerCallAndTheOuterFrameContinues)
{
    InstallPlayerLoopStep(kPlayerLoopUpdateScriptRunBehaviourUpdate, &CallPlayerLoopTwice);
    // The last step of the frame, number 111. Its recording proves that the outer frame went on to
    // its end after the refusals.
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateProfilerEndFrame, &RecordStep<kPlayerLoopPostLateUpdateProfilerEndFrame>);
    s_NestedCalls = 0;
    LogCapture log;
    PlayerLoop();
    const std::string text = log.Text();
    EXPECT_EQ(s_NestedCalls, 1);
    EXPECT_TRUE(s_SawInside);
    // Two nested calls give two messages: the refusal is reported for each call, not once per
    // frame.
    EXPECT_EQ(CountOccurrences(text,
                               "An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. "
                               "Please contact Customer Support with a sample project so that we can reproduce the problem and "
                               "troubleshoot it."),
              2)
        << text;
    // A single entry also shows that neither nested call got as far as the last step.
    EXPECT_EQ(s_Ran, std::vector<int>{kPlayerLoopPostLateUpdateProfilerEndFrame});
    EXPECT_FALSE(IsInsidePlayerLoop());
}

// A hand-built tree: sub-loops run their descendants and are skipped as a whole, empty slots and
// empty nodes do nothing, and a slot filled between two runs runs from the next run on.
TEST_F(PlayerLoopTest, SubLoopsAndEmptyStepsInAHandBuiltTree)
{
    // The nodes hold the addresses of these slots and read them when they run, so the function put
    // into slots[2] between the runs is picked up with the tree left as it is.
    static PlayerLoopFunction slots[4];
    slots[0] = &RecordStep<0>;
    slots[1] = &RecordStep<1>;
    slots[2] = nullptr;
    slots[3] = &RecordStep<3>;
    PlayerLoopNode nodes[7];
    // Six covers the nodes at both depths, including the two that also belong to the sub-loop at
    // index 2. After that sub-loop the walk must go on at index 2 + 2 + 1 = 5, or step 1 would run
    // a second time.
    nodes[0].numSubSystems = 6;
    nodes[1].updateSlot = &slots[0];
    nodes[2].numSubSystems = 2;  // sub-loop of the next two
    nodes[3].updateSlot = &slots[1];
    nodes[4].updateSlot = &slots[2];
    // nodes[5]: neither slot nor method nor descendants
    nodes[6].updateSlot = &slots[3];

    RunPlayerLoopNode(nodes[0]);
    EXPECT_EQ(s_Ran, (std::vector<int>{0, 1, 3}));
    slots[2] = &RecordStep<2>;
    s_Ran.clear();
    RunPlayerLoopNode(nodes[0]);
    EXPECT_EQ(s_Ran, (std::vector<int>{0, 1, 2, 3}));
}
}

// The scripts' frame pump keeps the fixed clock with the frame clock, as the player loop's fixed
// steps do: a destroy delayed by 3 s, due in either pass from the earlier of the two clocks, is
// still pending 2.75 s later and done by 3.25 s, however long the clock ran before it.
TEST(ScriptFramePump, ADelayedDestroyWaitsItsDelayAfterTheClockRanForAWhile)
{
    VirtualClockTimeManager time;
    // Eight frames of 0.25 s put about 2 s on the clocks. Had the fixed clock stayed behind by
    // that much, a 3 s delay counted from it would be over about 1 s after the request, well
    // before the check at 2.75 s.
    time.RunScriptFrames(8, 0.25);
    // The fixed clock moves in whole steps, so it may trail the frame clock by less than one step
    // but must not run ahead of it.
    EXPECT_LT(time->GetFrameTime() - time->GetFixedTime(), double(time->GetFixedDeltaTime()));
    EXPECT_GE(time->GetFrameTime(), time->GetFixedTime());
    EXPECT_EQ(time->GetCurTime(), time->GetFrameTime()) << "the scripts see the frame clock";

    GameObject& doomed = MakeGameObject("doomed");
    // The pointer is no longer valid once the object is destroyed, so the checks look it up by its
    // id.
    const InstanceID id = doomed.GetInstanceID();
    const double start = time->GetFrameTime();
    DestroyObjectDelayed(&doomed, 3.0f);
    // 11 * 0.25 = 2.75 s, just short of the delay; the two further frames below bring it to 3.25
    // s, just past it.
    time.RunScriptFrames(11, 0.25);
    ASSERT_NEAR(time->GetFrameTime() - start, 2.75, 1e-6);
    EXPECT_NE(Object::IDToPointer(id), nullptr) << "2.75 s after";
    time.RunScriptFrames(2, 0.25);
    EXPECT_EQ(Object::IDToPointer(id), nullptr) << "3.25 s after";
}

FrameTimingRecord s_SeenTiming;
// Runs as a step and copies the record while the frame is still open, so the test can compare it
// with a read made after the loop has returned.
void ReadFrameTiming()
{
    s_SeenTiming = GetFrameTimingRecord();
}

// Each frame counts once and is timed from its start; a read outside the loop says so.
TEST_F(PlayerLoopTest, FrameTimingCountsFramesAndTimesThemFromStartToStart)
{
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdatePresentAfterDraw, &ReadFrameTiming);
    // The index goes on counting over the frames of earlier tests, so the test compares with this
    // value and not with zero.
    const uint64_t before = GetFrameTimingRecord().frameIndex;
    PlayerLoop();
    const FrameTimingRecord first = s_SeenTiming;
    PlayerLoop();
    const FrameTimingRecord second = s_SeenTiming;
    const FrameTimingRecord outside = GetFrameTimingRecord();

    EXPECT_EQ(first.frameIndex, before + 1);
    EXPECT_EQ(second.frameIndex, before + 2);
    EXPECT_EQ(first.insideLoop, 1u);
    EXPECT_EQ(second.previousFrameStartNs, first.frameStartNs);
    // A frame's length runs from its start to the start of the next one, so it is known only once
    // the next frame has begun.
    EXPECT_EQ(second.previousFrameNs, second.frameStartNs - first.frameStartNs);
    EXPECT_GE(second.previousLoopNs, first.sinceFrameStartNs) << "the first frame went on after its read";
    // The loop call is one part of the frame: the time between its return and the next start
    // belongs to the frame alone.
    EXPECT_LE(second.previousLoopNs, second.previousFrameNs);
    EXPECT_EQ(outside.insideLoop, 0u);
    EXPECT_EQ(outside.frameIndex, second.frameIndex);
    // After the loop returns, the time since the frame's start keeps growing, while the frame
    // index stays at the last frame.
    EXPECT_GE(outside.sinceFrameStartNs, second.sinceFrameStartNs);
    EXPECT_EQ(outside.reserved, 0u);
}
