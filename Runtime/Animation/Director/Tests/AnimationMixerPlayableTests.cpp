/*
 * Evaluates small playable graphs and compares the blended position of "A", scale of "B" and root
 * motion with values worked out by hand. Clips are added to the shared bindings, the bindings are
 * built, and playables are then bound to the resulting record and connected to a mixer. An
 * evaluation runs a first and then a second pass into a node output, whose values and mask the
 * checks read. Mixer tests vary weights, delays and input kinds. Layer tests add masks and
 * additive layers on top, state machine tests check how inputs are rewired, and the last tests
 * cover a job worker and root motion.
 */
#include <gtest/gtest.h>
#include <utility>
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Director/Tests/AnimationPlayableTestSupport.h"

namespace
{
namespace anim = Morvane::animation;

// Fixture for the mixer tests, and the base of the layer tests further down. The graph, the
// bindings and the evaluation helpers come from AnimationPlayableFixture; this class adds a ready
// mixer of two clips and the list of its clip playables.
class AnimationMixerPlayables : public AnimationPlayableFixture
{
protected:
    // A mixer over clips moving "A" to (4, 8, 12) and to (-4, 0, 4), both at time 0.5.
    AnimationMixerPlayable* MixerOfTwo(float first, float second)
    {
        // At time 0.5 the first clip gives (2, 4, 6) and the second (-2, 0, 2). The expected
        // vectors in the tests are built from these two samples.
        AnimationClip* a = m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(4, 8, 12));
        AnimationClip* b = m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(-4, 0, 4));
        // The clips go in before Build, and Record() is read for Bind after it, so the record
        // covers both clips.
        m_Bindings.Build();
        AnimationMixerPlayable* mixer = Add<AnimationMixerPlayable>();
        for (AnimationClip* clip : {a, b})
        {
            AnimationClipPlayable* playable = AddClip(clip);
            playable->SetTime(0.5);
            playable->Bind(Record());
            // With -1 as the input port the playable takes the next input, so the order of
            // connection decides which weight belongs to which clip: a is input 0 and b is input
            // 1.
            Playable::Connect(playable, mixer, 0, -1);
            m_Clips.push_back(playable);
        }
        // Weights are set by input index, so this has to wait until both clips are connected.
        mixer->SetInputWeight(0, first);
        mixer->SetInputWeight(1, second);
        return mixer;
    }
    // Clip playables in input order, appended by MixerOfTwo. A test that calls it more than once
    // has to clear the list first if index 0 is to mean the newest mixer's first clip.
    std::vector<AnimationClipPlayable*> m_Clips;
};

TEST_F(AnimationMixerPlayables, OneInputOfWeightOnePassesStraightThrough)
{
    AnimationMixerPlayable* mixer = MixerOfTwo(1.0f, 0.0f);
    // The clip is evaluated by itself first, which gives the reference the mixer's output is
    // compared with.
    const NodeOutput alone = EvaluateBoth(*m_Clips[0]);
    const NodeOutput mixed = EvaluateBoth(*mixer);
    const Vector3f a = APosition(*alone.Get()), m = APosition(*mixed.Get());
    // Comparing bytes is stricter than comparing floats: even a last-bit rounding difference, or a
    // zero of the other sign, would fail. A lone input at weight 1 must therefore come through
    // with no change from blending arithmetic.
    EXPECT_EQ(memcmp(&a, &m, sizeof(a)), 0) << "bit for bit";
    ExpectVector(m, Vector3f(2, 4, 6), "the first clip halfway");
}

TEST_F(AnimationMixerPlayables, WeightsBelowOneAreCompletedWithTheDefaults)
{
    // One pair of weights with the position it must give. Whatever the two weights leave below 1
    // is taken from the defaults.
    struct Case
    {
        const char* what;
        float first, second;
        Vector3f expected;
    };
    // The scene holds "A" at (7, 8, 9): the defaults fill what the weights leave.
    const Case cases[] = {
        {"0.99 alone", 0.99f, 0.0f, Vector3f(2 * 0.99f + 7 * 0.01f, 4 * 0.99f + 8 * 0.01f, 6 * 0.99f + 9 * 0.01f)},
        {"a quarter and three quarters", 0.25f, 0.75f, Vector3f(2 * 0.25f - 2 * 0.75f, 4 * 0.25f, 6 * 0.25f + 2 * 0.75f)},
        {"half and half of nothing", 0.25f, 0.25f, Vector3f(0 + 7 * 0.5f, 1 + 8 * 0.5f, 2 + 9 * 0.5f)},
    };
    // Worked out, the cases give (2.05, 4.04, 6.03), (-1, 1, 3) and (3.5, 5, 6.5). The first shows
    // that a lone input just under weight 1 is still completed; the second has weights summing to
    // 1, so no default shows; the third takes half of its result from the defaults.
    for (const Case& c : cases)
    {
        // MixerOfTwo appends to m_Clips, so without this the list would still begin with the clips
        // of the case before.
        m_Clips.clear();
        AnimationMixerPlayable* mixer = MixerOfTwo(c.first, c.second);
        const NodeOutput mixed = EvaluateBoth(*mixer);
        ExpectVector(APosition(*mixed.Get()), c.expected, c.what);
        // The mask has to flag the position as written as well, even where part of the value came
        // from the defaults.
        EXPECT_TRUE(APositionFlag(*mixed.Get())) << c.what;
    }
}

// Each clip of a mix adds its curves in with its weight: an entry one clip leaves unbound ("B"'s
// scale, which the still clip does not animate) takes that clip's share only from the pass's
// fallback values, when the clip keeps no values of its own, and the defaults complete the rest.
TEST_F(AnimationMixerPlayables, AnEntryOneClipLeavesUnboundTakesItsFallbackOrTheDefaults)
{
    AnimationClip* moving = m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(4, 8, 12));
    // The still clip holds "A" at (1, 1, 1) and has no curve for the scale of "B", so that scale
    // is the entry it leaves unbound.
    AnimationClip* still = m_Bindings.AddStillClip(Vector3f(1, 1, 1));
    m_Bindings.Build();
    AnimationMixerPlayable* mixer = Add<AnimationMixerPlayable>();
    AnimationClipPlayable* clips[2] = {AddClip(moving), AddClip(still)};
    for (AnimationClipPlayable* playable : clips)
    {
        playable->SetTime(0.5);
        playable->Bind(Record());
        Playable::Connect(playable, mixer, 0, -1);
    }
    // The weights sum to 0.75, so a quarter of each value is left for the defaults, apart from any
    // share an unbound entry leaves open.
    mixer->SetInputWeight(0, 0.5f);
    mixer->SetInputWeight(1, 0.25f);
    const anim::ValueArrayConstant& constant = *Record().valueConstant;
    // Finds where the scale of "B" is stored. The entry is matched by type and by the hash of its
    // path, and m_Index, not the loop counter, is the place within the scale values.
    uint32_t scaleSlot = 0;
    for (uint32_t i = 0; i < constant.m_Count; ++i)
        if (constant.m_ValueArray.Get()[i].m_Type == anim::kScaleType && constant.m_ValueArray.Get()[i].m_ID == ComputeCRC32("B", 1))
            scaleSlot = constant.m_ValueArray.Get()[i].m_Index;
    NodeOutput fallback(Record());
    // The fallback starts as a copy of the defaults and then differs in one scale only. A 3 in the
    // result can thus come from nowhere but the fallback.
    anim::ValueArrayCopy(*Record().defaultValues, *fallback.Get()->m_Values);
    fallback.Get()->m_Values->m_ScaleValues.Get()[scaleSlot] = Morvane::math::float4{3, 3, 3, 0};

    struct Case
    {
        // The case switches whether the still clip keeps its own values, which decides where its
        // quarter of the scale comes from. Kept values give 0.75 + 0.5 = 1.25; the fallback gives
        // 0.75 + 0.75 + 0.25 = 1.75.
        const char* what;
        bool stillKeepsValues;
        float expectedScale;
    };
    // "B"'s scale is 1.5 halfway through the moving clip and 1 in the scene; "A" stands at (7, 8, 9).
    const Case cases[] = {
        {"the still clip keeps its values: the defaults fill half", true, 0.5f * 1.5f + 0.5f * 1.0f},
        {"the still clip takes the fallback's (3, 3, 3)", false, 0.5f * 1.5f + 0.25f * 3.0f + 0.25f * 1.0f},
    };
    for (const Case& c : cases)
    {
        // Input 1 is the still clip. The same playables and mixer serve both cases, so the setting
        // is written anew each time.
        clips[1]->SetKeepValues(c.stillKeepsValues);
        NodeOutput output(Record());
        // The two passes are run by hand here because the fallback values have to be placed in the
        // pass input. Both passes get the same input and write to the same output.
        AnimationPassInput input = PassInput();
        input.fallbackValues = fallback.Get()->m_Values;
        mixer->EvaluateFirstPass(Record(), input, *output.Get());
        AnimationPassOutput pass;
        pass.nodeOutput = output.Get();
        mixer->EvaluateSecondPass(Record(), input, pass);
        const Morvane::math::float4& scale = output.Get()->m_Values->m_ScaleValues.Get()[scaleSlot];
        ExpectVector(Vector3f(scale.x, scale.y, scale.z), Vector3f(c.expectedScale, c.expectedScale, c.expectedScale), c.what);
        // The scale counts as written in both cases, since the moving clip animates it.
        EXPECT_EQ(output.Get()->m_ValueMask->m_ScaleValues.Get()[scaleSlot], 1) << c.what;
        // Both clips animate "A", so its position does not depend on the case: (1 + 0.25 + 1.75, 2
        // + 0.25 + 2, 3 + 0.25 + 2.25) = (3, 4.25, 5.5).
        ExpectVector(APosition(*output.Get()), Vector3f(0.5f * 2 + 0.25f * 1 + 0.25f * 7, 0.5f * 4 + 0.25f * 1 + 0.25f * 8, 0.5f * 6 + 0.25f * 1 + 0.25f * 9),
                     c.what);
    }
}

// A mixer keeps its weights from one mix to the next: a mix at a quarter and a quarter after one
// at a half and a half is completed with the defaults as in a new mixer.
TEST_F(AnimationMixerPlayables, AMixTakesNoWeightFromTheMixBefore)
{
    // The first mix has a weight sum of 1 and so leaves nothing for the defaults. If that sum
    // survived into the next mix, the defaults would be missing there too.
    AnimationMixerPlayable* mixer = MixerOfTwo(0.5f, 0.5f);
    ExpectVector(APosition(*EvaluateBoth(*mixer).Get()), Vector3f(0, 2, 4), "half and half");
    mixer->SetInputWeight(0, 0.25f);
    mixer->SetInputWeight(1, 0.25f);
    // Both clips are put at 0.5 again, so the two mixes sample the same poses and differ in their
    // weights alone. The second mix must give (3.5, 5, 6.5).
    for (AnimationClipPlayable* clip : m_Clips)
        clip->SetTime(0.5);
    ExpectVector(APosition(*EvaluateBoth(*mixer).Get()), Vector3f(0 + 7 * 0.5f, 1 + 8 * 0.5f, 2 + 9 * 0.5f), "a quarter and a quarter, then the defaults");
}

// A clip beside an input of another kind (here a mixer passing a clip straight through) mixes as
// beside a clip: each input in order, whichever way it is evaluated.
TEST_F(AnimationMixerPlayables, ClipsBesideOtherInputsMixInInputOrder)
{
    AnimationClip* a = m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(4, 8, 12));
    AnimationClip* b = m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(-4, 0, 4));
    m_Bindings.Build();
    // Each call makes a new playable, bound and standing at 0.5, so the clip a gets its own
    // playable in every case while the clip b is wrapped only once.
    const auto clipAt = [&](AnimationClip* clip) {
        AnimationClipPlayable* playable = AddClip(clip);
        playable->SetTime(0.5);
        playable->Bind(Record());
        return playable;
    };
    // The inner mixer has a single input at weight 1 and yields the second clip's (-2, 0, 2). It
    // is shared by both cases.
    AnimationMixerPlayable* inner = Add<AnimationMixerPlayable>();
    Playable::Connect(clipAt(b), inner, 0, -1);
    inner->SetInputWeight(0, 1.0f);
    struct Case
    {
        const char* what;
        bool innerFirst;
    };
    for (const Case& c : {Case{"the clip first", false}, Case{"the other input first", true}})
    {
        AnimationMixerPlayable* mixer = Add<AnimationMixerPlayable>();
        AnimationPlayable* inputs[2] = {clipAt(a), inner};
        if (c.innerFirst)
            std::swap(inputs[0], inputs[1]);
        for (AnimationPlayable* input : inputs)
            Playable::Connect(input, mixer, 0, -1);
        // The weights move with the inputs: the clip always has 0.5 and the inner mixer 0.25. Both
        // orders must therefore give the same (2.25, 4, 5.75).
        mixer->SetInputWeight(0, c.innerFirst ? 0.25f : 0.5f);
        mixer->SetInputWeight(1, c.innerFirst ? 0.5f : 0.25f);
        const NodeOutput mixed = EvaluateBoth(*mixer);
        // Half of (2, 4, 6), a quarter of (-2, 0, 2) and a quarter of the scene's (7, 8, 9).
        ExpectVector(APosition(*mixed.Get()), Vector3f(1 - 0.5f + 1.75f, 2 + 0 + 2, 3 + 0.5f + 2.25f), c.what);
        // The inner mixer is used again in the next case, so its link to this case's mixer is cut
        // before it is connected to another one.
        Playable::DisconnectFromConsumers(inner);
    }
}

TEST_F(AnimationMixerPlayables, DelayedAndEmptyInputsAreLeftOut)
{
    // The weights add up to 1.5, but the delay set next takes the second clip out. That leaves one
    // live input at weight 1, and the result is the plain (2, 4, 6).
    AnimationMixerPlayable* mixer = MixerOfTwo(1.0f, 0.5f);
    m_Clips[1]->SetDelay(1.0);
    const NodeOutput mixed = EvaluateBoth(*mixer);
    ExpectVector(APosition(*mixed.Get()), Vector3f(2, 4, 6), "only the first clip, passed straight");

    // The second clip is still delayed, so with this weight at zero the mixer has no live input
    // left.
    mixer->SetInputWeight(0, 0.0f);
    NodeOutput none(Record());
    // Every mask entry is set beforehand, so the check at the end passes only if the second pass
    // itself clears the mask. An untouched mask would fail, and so would one flagged by filling in
    // the defaults.
    anim::ValueArrayMaskFill(*none.Get()->m_ValueMask, true);
    AnimationPassOutput pass;
    pass.nodeOutput = none.Get();
    mixer->EvaluateSecondPass(Record(), PassInput(), pass);
    EXPECT_TRUE(MaskIsEmpty(*none.Get()->m_ValueMask)) << "no live input writes nothing";
}
} // namespace

#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationPosePlayable.h"
#include "Runtime/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Runtime/Animation/Morvane/Skeleton.h"

namespace
{
namespace sk = Morvane::skeleton;

// Builds one mask entry: the hash of the path goes in the first half and the bits of the weight in
// the second. The weight is copied with memcpy because assigning the float would convert it to a
// number instead of keeping its bits.
sk::SkeletonMaskElement MaskEntry(const char* path, float weight)
{
    sk::SkeletonMaskElement element;
    element.m_Half[0] = ComputeCRC32(path, strlen(path));
    memcpy(&element.m_Half[1], &weight, sizeof(weight));
    return element;
}

// Adds a two-layer tree to the mixer fixture. Layers builds and binds the whole tree and leaves
// its two inputs in m_Mixer and m_Offset, so that a test can also evaluate each layer alone.
class LayerMixerTest : public AnimationMixerPlayables
{
protected:
    // Layer 0: the mixer of two clips at half and half; layer 1: a clip moving "A" by (1, 1, 1)
    // from its start at time 0.5, additive at the given weight, through a mask that lets only "A"
    // pass. An additive pass takes each clip relative to its start.
    AnimationLayerMixerPlayable* Layers(float additiveWeight)
    {
        AnimationClip* a = m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(4, 8, 12));
        AnimationClip* b = m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(-4, 0, 4));
        // This clip reaches (2, 2, 2) at its end, so at time 0.5 it stands (1, 1, 1) away from its
        // start.
        AnimationClip* offset = m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
        m_Bindings.Build();
        m_Mixer = Add<AnimationMixerPlayable>();
        for (AnimationClip* clip : {a, b})
        {
            AnimationClipPlayable* playable = AddClip(clip);
            playable->SetTime(0.5);
            playable->Bind(Record());
            Playable::Connect(playable, m_Mixer, 0, -1);
        }
        m_Mixer->SetInputWeight(0, 0.5f);
        m_Mixer->SetInputWeight(1, 0.5f);
        m_Offset = AddClip(offset);
        m_Offset->SetTime(0.5);
        m_Offset->Bind(Record());
        AnimationLayerMixerPlayable* layers = Add<AnimationLayerMixerPlayable>();
        // The order of connection is the order of the layers: the mix becomes layer 0 and the
        // offset layer 1. The weight, the additive flag and the mask below use these indices.
        Playable::Connect(m_Mixer, layers, 0, -1);
        Playable::Connect(m_Offset, layers, 0, -1);
        layers->SetInputWeight(0, 1.0f);
        layers->SetInputWeight(1, additiveWeight);
        layers->SetLayerAdditive(1, true);
        // "A" is let through in full and "B" not at all. That lets one tree show both a value the
        // layer changes and one it must leave alone.
        const sk::SkeletonMaskElement entries[] = {MaskEntry("A", 1.0f), MaskEntry("B", 0.0f)};
        sk::SkeletonMask* mask = sk::CreateSkeletonMask(2, entries, m_Heap);
        layers->SetLayerMasks(1, Morvane::human::FullBodyMask(), mask);
        // The mask is created and destroyed by this helper. It is gone before the layer mixer is
        // bound, and callers never see it.
        sk::DestroySkeletonMask(mask, m_Heap);
        // Binding comes last, after the inputs, the additive flag and the mask are set, so the
        // layer records and value masks the tests read are made from the finished setup.
        layers->Bind(Record());
        return layers;
    }
    // Returns the place of the scale of "B" within the scale values, searching by path hash and
    // type. If there is no such entry the test is marked as failed and 0 is returned, so the
    // caller goes on with index 0.
    uint32_t BScaleSlot() const
    {
        const anim::ValueArrayConstant& constant = *Record().valueConstant;
        for (uint32_t i = 0; i < constant.m_Count; ++i)
        {
            const anim::ValueConstant& entry = constant.m_ValueArray.Get()[i];
            if (entry.m_ID == ComputeCRC32("B", 1) && entry.m_Type == anim::kScaleType)
                return entry.m_Index;
        }
        ADD_FAILURE() << "no scale of B";
        return 0;
    }
    // Both pointers are null until Layers has run; they then name the inputs of layer 0 and layer
    // 1.
    AnimationMixerPlayable* m_Mixer = nullptr;
    AnimationClipPlayable* m_Offset = nullptr;
};

TEST_F(LayerMixerTest, SkeletonMasksFlagValuesByKindAndPath)
{
    AnimationLayerMixerPlayable* layers = Layers(0.5f);
    // The checks below dereference the masks of both layers, so the test stops here unless two
    // layers are bound.
    ASSERT_EQ(layers->GetBoundLayerCount(), 2);
    const anim::ValueArrayMask& open = *layers->GetLayerValueMask(0);
    const anim::ValueArrayMask& masked = *layers->GetLayerValueMask(1);
    EXPECT_EQ(open.m_ScaleValues.Get()[BScaleSlot()], 1) << "no mask: every value";
    EXPECT_EQ(masked.m_PositionValues.Get()[APositionSlot()], 1) << "A has weight";
    EXPECT_EQ(masked.m_ScaleValues.Get()[BScaleSlot()], 0) << "B has none";
    EXPECT_TRUE(layers->LayerIncludesRoot(0));
    EXPECT_FALSE(layers->LayerIncludesRoot(1)) << "a masked layer without an avatar root bone carries no root";
    EXPECT_TRUE(layers->NeedsRebind() == false);
    // Unbinding drops the layer records. The mask references taken above come from the bound
    // layers and are not read after this point.
    layers->Unbind();
    EXPECT_EQ(layers->GetBoundLayerCount(), 0);
}

TEST_F(LayerMixerTest, AnAdditiveMaskedLayerAddsOnlyWhereItsMaskLetsItThrough)
{
    AnimationLayerMixerPlayable* layers = Layers(0.5f);
    // Each layer's input is evaluated alone first, which supplies the material for the prediction;
    // the whole tree is evaluated after that.
    const NodeOutput base = EvaluateBoth(*m_Mixer);
    const NodeOutput offset = EvaluateBoth(*m_Offset);
    const NodeOutput result = EvaluateBoth(*layers);

    // The prediction through the value-array blends themselves: the base layer over the
    // defaults at weight 1, then the offset, restricted by the layer's mask, added at 0.5.
    NodeOutput predicted(Record());
    // The predicted output starts with nothing flagged as written, so its mask holds only what the
    // two blends put there.
    anim::ValueArrayMaskClear(*predicted.Get()->m_ValueMask);
    anim::ValueArrayBlendLayer(*Record().defaultValues, *base.Get()->m_Values, *base.Get()->m_ValueMask, false, *predicted.Get()->m_Values,
                               *predicted.Get()->m_ValueMask, 1.0f);
    // The layer mask is applied to the offset's own mask in place. After this the offset flags
    // only what it wrote and the layer lets through, so "B" drops out of the additive blend.
    anim::ValueArrayMaskAnd(*layers->GetLayerValueMask(1), *offset.Get()->m_ValueMask);
    anim::ValueArrayBlendLayer(*Record().defaultValues, *offset.Get()->m_Values, *offset.Get()->m_ValueMask, true, *predicted.Get()->m_Values,
                               *predicted.Get()->m_ValueMask, 0.5f);
    ExpectVector(APosition(*result.Get()), APosition(*predicted.Get()), "A as the blends predict");
    // Trusting no blend: half and half of the two clips is (0, 2, 4), plus half of (1, 1, 1).
    ExpectVector(APosition(*result.Get()), Vector3f(0.5f, 2.5f, 4.5f), "A by hand");
    // Both clips of the base mix have the scale of "B" at 1.5 halfway, so half and half of them is
    // 1.5 again. The additive layer must leave that number as it is.
    const float baseScale = base.Get()->m_Values->m_ScaleValues.Get()[BScaleSlot()].y;
    EXPECT_FLOAT_EQ(result.Get()->m_Values->m_ScaleValues.Get()[BScaleSlot()].y, baseScale) << "B is masked out of the additive layer";
    EXPECT_FLOAT_EQ(baseScale, 1.5f);
}

TEST_F(LayerMixerTest, ASingleAdditiveLayerTakesTheGeneralPath)
{
    AnimationClip* offset = m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    m_Bindings.Build();
    AnimationClipPlayable* clip = AddClip(offset);
    clip->SetTime(0.5);
    clip->Bind(Record());
    AnimationLayerMixerPlayable* layers = Add<AnimationLayerMixerPlayable>();
    Playable::Connect(clip, layers, 0, -1);
    // Weight 1 on the only layer could invite passing the input straight through, which would give
    // the bare offset (1, 1, 1). An additive layer still has to be added to the defaults.
    layers->SetInputWeight(0, 1.0f);
    layers->SetLayerAdditive(0, true);
    // Connecting an input leaves the layer mixer in need of binding, which is why Bind follows the
    // connection and comes before the evaluation.
    EXPECT_TRUE(layers->NeedsRebind()) << "the record count followed the input count";
    layers->Bind(Record());
    const NodeOutput result = EvaluateBoth(*layers);
    // Added onto nothing written: the defaults (7, 8, 9) below plus the offset.
    ExpectVector(APosition(*result.Get()), Vector3f(8, 9, 10), "added to what is below");
}

using StateMachineMixerTest = AnimationMixerPlayables;

TEST_F(StateMachineMixerTest, TheMixerStateStaysAnInputIndex)
{
    AnimationStateMachineMixerPlayable* mixer = Add<AnimationStateMachineMixerPlayable>();
    // A new mixer starts in state 2, the input where the pose stands when the two trees occupy 0
    // and 1.
    EXPECT_EQ(mixer->GetMixerState(), 2);
    // Each pair is the state set and the state read back. Values wrap around modulo 3 into 0 to 2,
    // negative ones as well: 5 gives 2, -1 gives 2 and -3 gives 0. The % operator alone would
    // leave -1 negative.
    const int cases[][2] = {{5, 2}, {-1, 2}, {-2, 1}, {3, 0}, {-3, 0}, {1, 1}};
    for (const auto& c : cases)
    {
        mixer->SetMixerState(c[0]);
        EXPECT_EQ(mixer->GetMixerState(), c[1]) << c[0];
    }
}

TEST_F(StateMachineMixerTest, TransitionsRewireTheBlendTreesAndThePose)
{
    AnimationStateMachineMixerPlayable* mixer = Add<AnimationStateMachineMixerPlayable>();
    AnimationMixerPlayable* current = Add<AnimationMixerPlayable>();
    AnimationMixerPlayable* next = Add<AnimationMixerPlayable>();
    AnimationPosePlayable* pose = Add<AnimationPosePlayable>();
    // The current state's tree: a clip input and its pose input.
    AnimationClip* clip = m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The leaf and the weights 0.7 and 0.3 matter only at the end of the test, where the tree left
    // behind is stripped of its clip but not of its pose weight.
    AnimationClipPlayable* leaf = AddClip(clip);
    AnimationPosePlayable* treePose = Add<AnimationPosePlayable>();
    Playable::Connect(leaf, current, 0, -1);
    Playable::Connect(treePose, current, 0, -1);
    current->SetInputWeight(0, 0.7f);
    current->SetInputWeight(1, 0.3f);
    // The inputs become 0 for the current tree, 1 for the next one and 2 for the pose. The casts
    // give the braced list a single element type, without which the loop would not compile.
    for (Playable* input : {static_cast<Playable*>(current), static_cast<Playable*>(next), static_cast<Playable*>(pose)})
        Playable::Connect(input, mixer, 0, -1);
    // Both weights start above zero, so the zeros read after the rewiring must have been written
    // by it.
    mixer->SetInputWeight(1, 0.5f);
    mixer->SetInputWeight(2, 0.5f);

    // Interrupted: the pose stands in input 0, the current tree goes to input 2.
    mixer->UpdateInterruption(true, true);
    // The state follows the pose: it is 0 while the pose stands in input 0 and 2 once the pose is
    // back in input 2.
    EXPECT_EQ(mixer->GetMixerState(), 0);
    EXPECT_EQ(mixer->GetInput(0), pose);
    EXPECT_EQ(mixer->GetInput(1), next);
    EXPECT_EQ(mixer->GetInput(2), current);
    EXPECT_EQ(mixer->GetInputWeight(2), 0.0f);
    EXPECT_TRUE(pose->GetReportedFlag());
    // The reported flag on the pose and the frozen flag on the mixer are separate. This
    // interruption sets only the first.
    EXPECT_FALSE(mixer->IsFrozen());
    EXPECT_FALSE(mixer->HasConnectionsChanged()) << "rewiring is not reported";
    EXPECT_EQ(mixer->GetPoseInput(), pose);
    // A second call while the interruption lasts must not swap again, as that would take the pose
    // back out of input 0.
    mixer->UpdateInterruption(true, false);
    EXPECT_EQ(mixer->GetInput(0), pose) << "already frozen: nothing";

    // The transition ends: the trees go back to 0 and 1, the pose to 2.
    mixer->UpdateInterruption(false, false);
    EXPECT_EQ(mixer->GetMixerState(), 2);
    // The trees come back in exchanged places: the next tree, which stayed in input 1 during the
    // interruption, is now in input 0, and the interrupted one goes to input 1.
    EXPECT_EQ(mixer->GetInput(0), next);
    EXPECT_EQ(mixer->GetInput(1), current);
    EXPECT_EQ(mixer->GetInput(2), pose);
    EXPECT_FALSE(pose->GetReportedFlag());
    EXPECT_EQ(mixer->GetInputWeight(1), 0.0f);
    EXPECT_EQ(mixer->GetInputWeight(2), 0.0f);

    // A plain transition end swaps the trees; the one left behind loses its clips and weights.
    mixer->EndTransition();
    // This first swap leaves the next tree behind in input 1. That tree has no inputs, so nothing
    // is lost yet and the current tree keeps its clip and weights.
    EXPECT_EQ(mixer->GetInput(0), current);
    EXPECT_EQ(mixer->GetInput(1), next);
    mixer->EndTransition();
    EXPECT_EQ(mixer->GetInput(0), next);
    EXPECT_EQ(mixer->GetInput(1), current);
    // The second swap leaves the current tree behind, and now the clearing shows: the clip input
    // falls from 0.7 to 0 and its playable loses its clip.
    EXPECT_EQ(current->GetInputWeight(0), 0.0f);
    EXPECT_EQ(leaf->GetClip(), nullptr);
    EXPECT_EQ(current->GetInputWeight(1), 0.3f) << "the pose input keeps its weight";
    EXPECT_FALSE(mixer->HasConnectionsChanged());

    // Frozen as pose with the frozen flag.
    mixer->FreezeAsPose(false, true);
    // Unlike the interruption above, this call also marks the mixer itself as frozen. The pose
    // takes input 0 again, and the tree that stood there, the next one, moves to input 2.
    EXPECT_TRUE(mixer->IsFrozen());
    EXPECT_EQ(mixer->GetInput(0), pose);
    EXPECT_EQ(mixer->GetInput(2), next);
}
} // namespace

#include "Runtime/JobSystem/JobSystem.h"

namespace
{
// One evaluation of a layer mixer's tree on a job worker, into an output the test owns.
struct WorkerEvaluation
{
    // The tree, the bindings and the output are borrowed through pointers, so they have to outlive
    // the job. The pass input is held by value.
    AnimationPlayable* root;
    const AnimatorBindingRecord* bindings;
    AnimationPassInput input;
    Morvane::animation::AnimationNodeOutput* output;
};

// Job entry point that runs the first and then the second pass into the same output. It uses no
// test assertions; the comparison is left to the main thread.
void EvaluateOnWorker(void* userData)
{
    WorkerEvaluation& job = *static_cast<WorkerEvaluation*>(userData);
    job.root->EvaluateFirstPass(*job.bindings, job.input, *job.output);
    AnimationPassOutput pass;
    pass.nodeOutput = job.output;
    job.root->EvaluateSecondPass(*job.bindings, job.input, pass);
}

TEST_F(LayerMixerTest, ATreeEvaluatesOnAJobWorkerAsOnTheMainThread)
{
    AnimationLayerMixerPlayable* layers = Layers(0.5f);
    // Evaluating on a worker is only meaningful while the graph allows it, so the flag is checked
    // before the job is scheduled.
    EXPECT_TRUE(m_Graph->HasFlag(kGraphJobEvaluation)) << "clip playables without script objects keep the graph's job evaluation";
    // The main thread finishes its evaluation before the job starts, so the two never run over the
    // same tree at once.
    const NodeOutput onMain = EvaluateBoth(*layers);
    NodeOutput onWorker(Record());
    WorkerEvaluation job{layers, &Record(), PassInput(), onWorker.Get()};
    JobFence fence = ScheduleJobFence(&EvaluateOnWorker, &job);
    // The fence must be synced before the output is read, and before the job record and output,
    // both locals of this test, go out of scope.
    SyncFence(fence);
    ExpectVector(APosition(*onWorker.Get()), APosition(*onMain.Get()), "the same values on a worker");
    ExpectVector(APosition(*onWorker.Get()), Vector3f(0.5f, 2.5f, 4.5f), "A by hand");
}
} // namespace

namespace
{
// A leaf that writes a root motion of one second at a given velocity.
class MotionLeaf : public AnimationPlayable
{
public:
    // Set by the test before evaluation and copied to the motion output unchanged.
    Morvane::math::float4 velocity = {0, 0, 0, 0};
    // Only the first pass is overridden, since root motion is all this leaf supplies. The motion
    // output is dereferenced without a check, so the node output must have been made from a record
    // with root motion turned on.
    void EvaluateFirstPass(const AnimatorBindingRecord&, const AnimationPassInput&, anim::AnimationNodeOutput& output) override
    {
        anim::ResetMotionOutput(*output.m_MotionOutput);
        output.m_MotionOutput->deltaTime = 1.0f;
        output.m_MotionOutput->velocity = velocity;
        // The bit is added with an or, so flags already present in the output stay set.
        output.m_MotionFlags |= 1;
    }
};

TEST_F(AnimationMixerPlayables, GenericRootMotionIsAccumulatedByWeight)
{
    // No playable uses this clip; it only gives the bindings something to be built from.
    m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    m_Bindings.Build();
    // Root motion is turned on in a local copy of the record. The same copy has to be used for the
    // outputs and for the passes, as the outputs get their motion part from it.
    AnimatorBindingRecord record = Record();
    record.hasGenericRootMotion = 1;
    AnimationMixerPlayable* mixer = Add<AnimationMixerPlayable>();
    MotionLeaf* slow = Add<MotionLeaf>();
    MotionLeaf* fast = Add<MotionLeaf>();
    slow->velocity = {1, 0, 0, 0};
    fast->velocity = {0, 0, 4, 0};
    Playable::Connect(slow, mixer, 0, -1);
    Playable::Connect(fast, mixer, 0, -1);
    mixer->SetInputWeight(0, 0.25f);
    mixer->SetInputWeight(1, 0.75f);
    NodeOutput output(record);
    ASSERT_NE(output.Get()->m_MotionOutput, nullptr);
    // Only the first pass is run, because that is where the leaves write their motion.
    mixer->EvaluateFirstPass(record, PassInput(), *output.Get());

    // The prediction through the motion record's own accumulation.
    NodeOutput a(record), b(record), predicted(record);
    // Each leaf writes to an output of its own, so the accumulation below starts from unmixed
    // motions.
    slow->EvaluateFirstPass(record, PassInput(), *a.Get());
    fast->EvaluateFirstPass(record, PassInput(), *b.Get());
    const Morvane::human::HumanPoseMask full = Morvane::human::FullBodyMask();
    anim::ResetMotionOutput(*predicted.Get()->m_MotionOutput);
    // The order matters: the record is reset and cleared for blending, both motions are added with
    // their weights, and the sum is normalized last. The final 1.0f is the total weight, 0.25 +
    // 0.75.
    anim::ClearMotionOutputForBlend(*predicted.Get()->m_MotionOutput);
    anim::AddWeightedMotionOutput(*predicted.Get()->m_MotionOutput, *a.Get()->m_MotionOutput, true, false, full, 0.25f);
    anim::AddWeightedMotionOutput(*predicted.Get()->m_MotionOutput, *b.Get()->m_MotionOutput, true, false, full, 0.75f);
    anim::NormalizeMotionOutput(*predicted.Get()->m_MotionOutput, true, false, full, 1.0f);
    const Morvane::math::float4& v = output.Get()->m_MotionOutput->velocity;
    const Morvane::math::float4& p = predicted.Get()->m_MotionOutput->velocity;
    EXPECT_FLOAT_EQ(v.x, p.x);
    EXPECT_FLOAT_EQ(v.z, p.z);
    // Trusting no accumulation: a quarter of the slow one and three quarters of the fast one.
    EXPECT_NEAR(v.x, 0.25f, 1e-5f);
    // The fast leaf moves at 4 along z, so three quarters of it is 3; the slow one moves at 1
    // along x, so a quarter of it is 0.25.
    EXPECT_NEAR(v.z, 3.0f, 1e-5f);
    // The mixer's output must carry the flag its leaves set, not just the blended velocity.
    EXPECT_EQ(output.Get()->m_MotionFlags & 1u, 1u);
}
} // namespace
