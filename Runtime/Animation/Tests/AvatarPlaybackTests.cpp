/*
 * Records avatar and controller memory frame by frame and checks what a later seek hands back,
 * first as times and pointers, then as state restored into a playable. The fixture owns the avatar
 * memory and the controller; a test that needs a running state machine gets a playable from it and
 * steps that by hand. Frames are kept only once StartRecording has run. The last test depends on
 * its sequence: step and record, compact, then seek and restore.
 */
#include <gtest/gtest.h>
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AvatarPlayback.h"
#include "Runtime/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/Tests/AnimationPlayableTestSupport.h"
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Animation/Morvane/AvatarMemory.h"
#include "Runtime/Animation/Morvane/ControllerMemory.h"
#include "Runtime/Animation/Morvane/StateMachine.h"
#include "Runtime/Animation/Tests/Support/TestControllerRecords.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Utilities/CRC32.h"

namespace
{
namespace anim = Morvane::animation;

class AvatarPlaybackTest : public AnimationPlayableFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because the avatar memory is allocated from the inherited m_Heap;
        // TearDown releases in the reverse order, with the base last.
        AnimationPlayableFixture::SetUp();
        m_Avatar = anim::CreateAvatarMemory(m_AvatarConstant, m_Heap);
    }
    void TearDown() override
    {
        anim::DestroyAvatarMemory(m_Avatar, m_Heap);
        if (m_Controller != nullptr)
            DeleteObject(m_Controller);
        AnimationPlayableFixture::TearDown();
    }
    // Clips are added before Build, and the controller has its records before the playable
    // receives it. The records are cut down to one layer and to one motion per state of machine 0.
    // m_Controller holds a single object for TearDown to delete, so call this once per test.
    AnimatorControllerPlayable* Playable()
    {
        std::vector<AnimationClip*> clips;
        for (int i = 0; i < 3; ++i)
            clips.push_back(m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(1, 0, 0)));
        m_Bindings.Build();
        m_Controller = CreateObject<AnimatorController>();
        AnimatorController::Records records = TestControllerRecords::Make(clips);
        records.behaviours.clear();
        records.layers.resize_initialized(1);
        for (AnimatorStateRecord& state : records.machines[0].m_States)
            state.m_Motions.resize_initialized(1);
        m_Controller->SetRecords(std::move(records));
        AnimatorControllerPlayable* playable = Add<AnimatorControllerPlayable>();
        playable->SetAnimatorController(m_Controller);
        return playable;
    }
    static void Frame(AnimatorControllerPlayable& playable, float deltaTime)
    {
        FrameData frame{};
        frame.deltaTime = deltaTime;
        VisitContext visit{};
        playable.PrepareFrame(frame, visit);
    }
    anim::AvatarConstant m_AvatarConstant;
    anim::AvatarMemory* m_Avatar = nullptr;
    AnimatorController* m_Controller = nullptr;
};
using AvatarPlayback = AvatarPlaybackTest;

// In these tests the plain name AvatarPlayback means the fixture alias, so the recorder class
// needs its leading ::. Before StartRecording the capacity, start index and cursor time all read
// -1.
TEST_F(AvatarPlayback, WithoutStorageNothingIsRecorded)
{
    ::AvatarPlayback recorder(kMemAnimation);
    EXPECT_EQ(recorder.GetFrameCapacity(), -1);
    LogCapture log;
    recorder.RecordFrame(*m_Avatar, nullptr, 0.1f);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Could not record Animator. Frame allocation has failed.");
    EXPECT_EQ(recorder.GetStartIndex(), -1);
    EXPECT_EQ(recorder.GetCursorTime(), -1.0f);
    anim::AvatarMemory* avatar = nullptr;
    anim::ControllerMemory* controller = nullptr;
    EXPECT_EQ(recorder.Seek(1.0f, avatar, controller), 0.0f);
    EXPECT_EQ(avatar, nullptr);
}

TEST_F(AvatarPlayback, ARingKeepsTheLastFramesAndSeeksChooseTheLastOneNotLater)
{
    ::AvatarPlayback recorder(kMemAnimation);
    // With room for three, frame i lands in slot i % 3: the fifth (i = 4) overwrites slot 1, which
    // leaves the oldest in slot 2. Times run 0, 0.5, 1.0, 1.5, 2.0 because the first frame's delta
    // is not counted.
    recorder.StartRecording(3);
    for (int i = 0; i < 5; ++i)
        recorder.RecordFrame(*m_Avatar, nullptr, 0.5f);
    // Frames 3 to 5 at 1.0, 1.5 and 2.0 s; the start index points at frame 3.
    EXPECT_EQ(recorder.GetStartIndex(), 2);
    EXPECT_EQ(recorder.GetEndIndex(), 1);
    EXPECT_FLOAT_EQ(recorder.GetFrames()[2].time, 1.0f);
    EXPECT_FLOAT_EQ(recorder.GetEndTime(), 2.0f);
    anim::AvatarMemory* avatar = nullptr;
    anim::ControllerMemory* controller = nullptr;
    // Times outside the recording clamp to its ends: 0.2 gives the oldest kept frame at 1.0 and
    // 9.0 gives 2.0. In between the seek rounds down, so 1.7 gives 1.5.
    const struct
    {
        float time, frame;
    } seeks[] = {{0.2f, 1.0f}, {1.0f, 1.0f}, {1.7f, 1.5f}, {2.0f, 2.0f}, {9.0f, 2.0f}};
    for (const auto& s : seeks)
    {
        EXPECT_FLOAT_EQ(recorder.Seek(s.time, avatar, controller), s.frame) << s.time;
        EXPECT_FLOAT_EQ(recorder.GetCursorTime(), s.frame);
        EXPECT_NE(avatar, nullptr);
        EXPECT_EQ(controller, nullptr);
    }

    ::AvatarPlayback unbounded(kMemAnimation);
    unbounded.StartRecording(0);
    // The first step, 0.3, is dropped, so the times are 0, 0.1 and 0.1 + 0.25 = 0.35.
    const float steps[] = {0.3f, 0.1f, 0.25f};
    for (float step : steps)
        unbounded.RecordFrame(*m_Avatar, nullptr, step);
    ASSERT_EQ(unbounded.GetFrames().size(), 3u);
    EXPECT_EQ(unbounded.GetFrames()[0].time, 0.0f) << "the first frame";
    EXPECT_FLOAT_EQ(unbounded.GetFrames()[1].time, 0.1f);
    EXPECT_FLOAT_EQ(unbounded.GetFrames()[2].time, 0.35f);
}

TEST_F(AvatarPlayback, ARestoredMemoryGivesTheRecordedStateAndIsLeftAlone)
{
    AnimatorControllerPlayable* playable = Playable();
    ASSERT_TRUE(playable->IsValid());
    ::AvatarPlayback recorder(kMemAnimation);
    recorder.StartRecording(0);
    // Twenty frames of 0.1 s: Move hands over to Idle on the way.
    uint32_t states[20];
    float times[20];
    for (int i = 0; i < 20; ++i)
    {
        Frame(*playable, 0.1f);
        const anim::StateMachineMemory& machine = *playable->GetLayerStateMachineMemory(0);
        // Adding 100 keeps a transition into state n apart from resting in state n, as long as
        // state indices stay below 100. The restored machine is encoded the same way below.
        states[i] = machine.m_InTransition ? 100 + machine.m_NextStateIndex : machine.m_CurrentStateIndex;
        times[i] = machine.m_CurrentStatePreviousTime;
        recorder.RecordFrame(*m_Avatar, playable->GetMemory().memory, 0.1f);
    }
    EXPECT_NE(states[19], states[0]) << "the recording covers a change of state";

    playable->CompactMemory(playable->GetAllocator());
    const uint32_t block = playable->GetMemory().blockSize;
    EXPECT_NE(block, 0u);
    playable->CompactMemory(playable->GetAllocator());
    EXPECT_EQ(playable->GetMemory().blockSize, block) << "already one block";

    for (int frame : {16, 3})
    {
        anim::AvatarMemory* avatar = nullptr;
        anim::ControllerMemory* controller = nullptr;
        // Frame i is stamped 0.1 * i, so aiming 0.01 past it absorbs rounding in the summed times
        // and still falls short of the next frame: 1.61 finds 1.6. Going from 16 back to 3 also
        // covers seeking backwards.
        const float time = recorder.Seek(0.1f * float(frame) + 0.01f, avatar, controller);
        EXPECT_NEAR(time, 0.1f * float(frame), 1e-5f);
        ASSERT_NE(controller, nullptr);
        playable->RestoreMemory(*controller, playable->GetAllocator());
        const anim::StateMachineMemory& machine = *playable->GetLayerStateMachineMemory(0);
        EXPECT_EQ(machine.m_InTransition ? 100 + machine.m_NextStateIndex : machine.m_CurrentStateIndex, states[frame]) << frame;
        EXPECT_EQ(machine.m_CurrentStatePreviousTime, times[frame]) << frame;
        EXPECT_TRUE(machine.m_ResetPlayableGraph) << "set by the seek";
        EXPECT_TRUE(playable->GetMemory().memory->m_InPlayback);
        // Frames leave the restored machines alone.
        for (int i = 0; i < 3; ++i)
            Frame(*playable, 0.1f);
        // Three running frames of 0.1 s would have moved this time on; in playback it must still
        // equal the recorded value exactly.
        EXPECT_EQ(playable->GetLayerStateMachineMemory(0)->m_CurrentStatePreviousTime, times[frame]);
    }
}
} // namespace
