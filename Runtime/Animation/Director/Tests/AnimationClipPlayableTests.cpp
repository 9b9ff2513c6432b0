/*
 * Exercises a clip playable through its binding, its evaluation, its clock and its event
 * collection. Most tests follow one order: clips go into the fixture's set, the set is built, and
 * the playable is bound to the resulting record before it is evaluated or asked for events. The
 * playable carries state from call to call, such as the last event weight and the time before an
 * advance, so the statements within a test depend on their order. Event records are appended to
 * one array that is not cleared between collections, which is why the expected sizes grow.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <limits>
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/Morvane/StateMachine.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Animation/Director/AnimationClipEventRecord.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationPassRecords.h"
#include "Runtime/Animation/Director/Tests/AnimationPlayableTestSupport.h"
#include "Runtime/Animation/Morvane/AnimationNodeOutput.h"
#include "Runtime/Animation/Morvane/ClipSampling.h"
#include "Runtime/Animation/Morvane/ValueArray.h"

namespace
{
namespace anim = Morvane::animation;

using AnimationClipPlayableTest = AnimationPlayableFixture;

// Follows one playable from unbound to bound and back, then a second one whose clip lies outside
// the record it is given. Being bound and having clip memory are separate conditions: the second
// playable reports itself bound while its clip constant is null, so IsBound alone does not permit
// use of the clip records.
TEST_F(AnimationClipPlayableTest, BindingAllocatesOnlyForAClipOfTheSet)
{
    AnimationClip* clip = m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(2, 4, 6));
    AnimationClip* outside = m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    m_Bindings.Build();
    AnimationClipPlayable* playable = AddClip(clip);
    EXPECT_TRUE(playable->NeedsRebind());
    EXPECT_EQ(playable->GetCreationTag(), AnimationClipPlayable::kCreationTag);
    playable->Bind(Record());
    EXPECT_TRUE(playable->IsBound());
    EXPECT_FALSE(playable->NeedsRebind());
    EXPECT_NE(playable->GetMemory().clipMemory, nullptr);
    EXPECT_NE(playable->GetMemory().clipOutput, nullptr);
    EXPECT_EQ(playable->GetMemory().motionRecord, nullptr) << "a generic record without root motion";
    // The clip was added to the set first, so its binding is entry 0. The comparison is by
    // address: the playable points into the record's array and holds no copy of the entry.
    EXPECT_EQ(playable->GetMemory().clipBinding, &Record().clips[0]);
    playable->Unbind();
    EXPECT_FALSE(playable->IsBound());
    EXPECT_EQ(playable->GetMemory().clipMemory, nullptr);
    EXPECT_EQ(playable->GetMemory().clipConstant, nullptr);

    // A clip the set does not hold binds to nothing, and is still bound.
    AnimationClipPlayable* stranger = AddClip(nullptr);
    stranger->SetClip(outside);
    // Lowering the count on a local copy hides the second clip, while the fixture's own record
    // still counts both for the binding further down.
    AnimatorBindingRecord firstOnly = Record();
    firstOnly.clipCount = 1;
    stranger->Bind(firstOnly);
    EXPECT_TRUE(stranger->IsBound());
    EXPECT_EQ(stranger->GetMemory().clipConstant, nullptr);
    EXPECT_EQ(stranger->GetAnimationAsset(), outside);

    // SetClip marks a rebinding only for another clip.
    stranger->Bind(Record());
    // The clip passed is the one already held, and the binding just before left no rebinding
    // pending, so a mark seen here could only come from this call.
    stranger->SetClip(outside);
    EXPECT_FALSE(stranger->NeedsRebind());
}

TEST_F(AnimationClipPlayableTest, WithoutAClipOnlyKeepValuesDecidesWhatIsWritten)
{
    // The playables below get no clip. This one is added so that the record has a position value
    // to write or leave alone.
    m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    m_Bindings.Build();
    for (bool keepValues : {true, false})
    {
        AnimationClipPlayable* playable = AddClip(nullptr);
        playable->SetKeepValues(keepValues);
        playable->Bind(Record());
        NodeOutput output(Record());
        NodeOutput fallback(Record());
        // Three distinguishable starting points: the fallback holds (-1, -2, -3), the output holds
        // (5, 5, 5), and the whole mask is set. The result then shows whether the pass copied the
        // fallback, cleared the mask only, or did nothing.
        SetAPosition(*fallback.Get(), Vector3f(-1, -2, -3));
        SetAPosition(*output.Get(), Vector3f(5, 5, 5));
        anim::ValueArrayMaskFill(*output.Get()->m_ValueMask, true);
        AnimationPassInput input = PassInput();
        input.fallbackValues = fallback.Get()->m_Values;
        AnimationPassOutput pass;
        pass.nodeOutput = output.Get();
        playable->EvaluateSecondPass(Record(), input, pass);
        if (keepValues)
        {
            // The old values stay in the output, but with the mask empty they no longer count as
            // written. A reader has to consult the mask before the values.
            EXPECT_TRUE(MaskIsEmpty(*output.Get()->m_ValueMask)) << "only the mask is cleared";
            ExpectVector(APosition(*output.Get()), Vector3f(5, 5, 5), "values untouched");
        }
        else
        {
            EXPECT_TRUE(APositionFlag(*output.Get()));
            ExpectVector(APosition(*output.Get()), Vector3f(-1, -2, -3), "the fallback values");
        }
    }
}

TEST_F(AnimationClipPlayableTest, SamplesTheClipAtItsTimeAndAZeroLengthClipAtTheStart)
{
    AnimationClip* clip = m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(2, 4, 6));
    m_Bindings.Build();
    AnimationClipPlayable* playable = AddClip(clip);
    playable->Bind(Record());
    // The clip runs from (0, 0, 0) to (2, 4, 6) over a length of 1, so time 0.5 gives half of each
    // component: (1, 2, 3).
    playable->SetTime(0.5);
    const NodeOutput output = EvaluateBoth(*playable);
    ExpectVector(APosition(*output.Get()), Vector3f(1, 2, 3), "halfway");
    EXPECT_TRUE(APositionFlag(*output.Get()));
    EXPECT_FLOAT_EQ(playable->GetSampledTime(), 0.5f);

    // Every key at time 0: the clip has no length and samples its start at any time.
    AnimationClip* still = m_Bindings.AddStillClip(Vector3f(3, 3, 3));
    // The set is built again to take in the clip just added, and the new playable is bound only
    // after that.
    m_Bindings.Build();
    AnimationClipPlayable* frozen = AddClip(still);
    frozen->Bind(Record());
    EXPECT_EQ(frozen->GetClipLength(), 0.0f);
    frozen->SetTime(7.0);
    const NodeOutput atStart = EvaluateBoth(*frozen);
    ExpectVector(APosition(*atStart.Get()), Vector3f(3, 3, 3), "the start of a zero-length clip");
    EXPECT_EQ(frozen->GetSampledTime(), 0.0f);

    // A damaged constant whose stop lies before its start, or is not finite, counts as no length.
    for (float stop : {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        // NaN needs its own case because each ordered comparison with it is false, so a check for
        // stop before start alone would let it through. Infinity passes such a check too and would
        // give an endless length.
        still->GetClipConstant()->m_StopTime = stop;
        EXPECT_EQ(frozen->GetClipLength(), 0.0f) << stop;
    }
    // Stop equal to start makes the constant a valid zero-length one again after the damaged
    // values.
    still->GetClipConstant()->m_StopTime = still->GetClipConstant()->m_StartTime;
}

// Collection compares the weight now with the weight of the previous call. The sequence 0, 0.5, 0,
// 0 yields no record, one, one final record of weight 0, then none, so a clip that fades out is
// reported once more and then stays silent.
TEST_F(AnimationClipPlayableTest, EventsAtTheStartAndAFinalRecordWhenTheWeightFalls)
{
    AnimationClip* clip = m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    AnimationEvent event;
    event.time = 0.0f;
    event.functionName = "Step";
    clip->AddEvent(event);
    m_Bindings.Build();
    AnimationClipPlayable* playable = AddClip(clip);
    playable->Bind(Record());
    dynamic_array<AnimationClipEventRecord> events(kMemTempAlloc);
    playable->CollectAnimationEvents(events, 0.0f);
    EXPECT_TRUE(events.empty()) << "no weight, none before";

    playable->CollectAnimationEvents(events, 0.5f);
    // An assertion that stops the test, since the lines after it index the array.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].clip, clip);
    EXPECT_EQ(events[0].weight, 0.5f);
    EXPECT_EQ(events[0].speed, 1.0f);
    EXPECT_LT(events[0].previousTime, 0.0f) << "the start moves back so an event at 0 fires";
    EXPECT_NEAR(events[0].previousTime, -1e-6f, 1e-9f);
    EXPECT_EQ(events[0].instanceID, int32_t(clip->GetInstanceID()));

    playable->CollectAnimationEvents(events, 0.0f);
    ASSERT_EQ(events.size(), 2u) << "one final record as the weight falls to 0";
    EXPECT_EQ(events[1].weight, 0.0f);
    playable->CollectAnimationEvents(events, 0.0f);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(playable->GetPreviousEventWeight(), 0.0f);
}

TEST_F(AnimationClipPlayableTest, TheTimeBeforeAnAdvanceIsKept)
{
    AnimationClipPlayable* playable = AddClip(nullptr);
    playable->SetTime(0.25);
    EXPECT_EQ(playable->GetPreviousTime(), 0.0f);
    // SetTime moved the clock from 0 to 0.25, and the first advance only uses up that set: time
    // stays 0.25 and the previous time stays 0. The second advance is an ordinary one, from 0.25
    // to 0.75.
    playable->AdvanceTime(0.5);
    EXPECT_EQ(playable->GetPreviousTime(), 0.0f) << "the advance after a set keeps the time before the set";
    EXPECT_DOUBLE_EQ(playable->GetTime(), 0.25) << "a set time is not advanced";
    playable->AdvanceTime(0.5);
    EXPECT_EQ(playable->GetPreviousTime(), 0.25f);
    EXPECT_DOUBLE_EQ(playable->GetTime(), 0.75);
}

// Here the times come from the normalized pair, entry 0 being the previous time and entry 1 the
// current one, and not from SetTime. The clip's length is 1, so fractions of the clip and seconds
// are the same numbers throughout.
TEST_F(AnimationClipPlayableTest, LoopingEventsCrossTheLoopAndStopAtTheTransitionsEnd)
{
    AnimationClip* clip = m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    AnimationEvent event;
    event.time = 0.5f;
    clip->AddEvent(event);
    clip->GetClipConstant()->m_LoopTime = true;
    m_Bindings.Build();
    AnimationClipPlayable* playable = AddClip(clip);
    playable->Bind(Record());
    ASSERT_EQ(playable->GetClipLength(), 1.0f);
    dynamic_array<AnimationClipEventRecord> events(kMemTempAlloc);
    playable->SetPreviousEventWeight(1.0f);

    // Driven times from 0.9 to 1.1: the current time is carried one length past the loop.
    playable->GetNormalizedTimes()[0] = 0.9f;
    playable->GetNormalizedTimes()[1] = 1.1f;
    playable->CollectAnimationEvents(events, 1.0f);
    // The event at 0.5 lies outside the span from 0.9 to 1.1, yet a record is made. A record
    // carries the span of time played, and collecting does not depend on an event falling inside
    // it.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(events[0].previousTime, 0.9f, 1e-5f);
    EXPECT_NEAR(events[0].time, 1.1f, 1e-5f);

    // The weight falls to 0 during a transition that ends at 0.5 + 0.25 of the clip: the final
    // record stops there.
    Morvane::animation::StateMachineMemory memory;
    memory.m_TransitionStartTime = 0.5f;
    memory.m_TransitionDuration = 0.25f;
    // With a transition that is not fixed, start and duration are taken as fractions of the clip,
    // so the end is (0.5 + 0.25) × 1 = 0.75.
    memory.m_FixedTransition = false;
    playable->SetTransitionInfo(&memory);
    playable->GetStateInfo().speedModifier = 1.0f;
    // Both times lie past the transition's end at 0.75, so both are lowered to it and the final
    // record spans nothing.
    playable->GetNormalizedTimes()[0] = 0.8f;
    playable->GetNormalizedTimes()[1] = 0.9f;
    playable->CollectAnimationEvents(events, 0.0f);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NEAR(events[1].time, 0.75f, 1e-5f);
    EXPECT_NEAR(events[1].previousTime, 0.75f, 1e-5f) << "a previous time beyond the end is lowered to it";
    EXPECT_EQ(events[1].loops, 1) << "0.75 lengths is no whole loop";
    EXPECT_EQ(events[1].weight, 0.0f);
}
} // namespace
