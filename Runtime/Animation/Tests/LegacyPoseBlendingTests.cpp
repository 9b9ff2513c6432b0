// Layer weights, rotation sums and additive deltas of the legacy blend, checked against weights
// and rotations worked out by hand.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/LegacyPoseBlending.h"
#include "Runtime/Animation/Tests/Support/LegacyClip.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace
{
// One row of input for WeightsFor; included becomes the flag that tells ComputeLayerWeights
// whether this state takes part for the property.
struct StateSpec
{
    int32_t layer;
    float weight;
    bool included;
};

// Builds one state per spec and returns one weight per state, in the same order. Nothing is sorted
// here, so a row has to list its states in the order in which they are to blend, which need not be
// by layer.
std::vector<float> WeightsFor(const std::vector<StateSpec>& specs)
{
    std::vector<std::unique_ptr<AnimationState>> states;
    std::vector<const AnimationState*> ordered;
    // A plain array, because std::vector<bool> packs its elements and cannot hand out the bool
    // pointer that ComputeLayerWeights takes.
    std::unique_ptr<bool[]> included(new bool[specs.size()]);
    for (size_t i = 0; i < specs.size(); ++i)
    {
        states.push_back(std::make_unique<AnimationState>());
        states.back()->SetLayer(specs[i].layer);
        states.back()->SetWeightImmediate(specs[i].weight, false);
        ordered.push_back(states.back().get());
        included[i] = specs[i].included;
    }
    // No expected weight is negative, so an entry that the routine leaves unwritten stays at -1
    // and fails the comparison.
    std::vector<float> weights(specs.size(), -1.0f);
    ComputeLayerWeights(ordered.data(), ordered.size(), included.get(), weights.data());
    return weights;
}
}

TEST(LegacyPoseBlending, LayerWeightsShareOverrideAndNormalize)
{
    struct Case
    {
        const char* what;
        std::vector<StateSpec> states;
        std::vector<float> expected;
    };
    // Each layer takes its share of what the layers before it left over, and the result is scaled
    // to sum to 1. With 0.4 on layer 1 the factor left for layer 0 is 0.6, so its weight of 1
    // yields 0.6. Two states of 0.2 sum to 0.4 and become 0.5 each. Two full states on layer 1 are
    // first cut to 0.5 each and leave nothing for layer 0.
    const Case cases[] = {
        {"equal weights of one layer share", {{0, 1.0f, true}, {0, 1.0f, true}}, {0.5f, 0.5f}},
        {"small equal weights are normalized", {{0, 0.2f, true}, {0, 0.2f, true}}, {0.5f, 0.5f}},
        {"a lone light state applies in full", {{0, 0.3f, true}}, {1.0f}},
        {"a full higher layer hides the lower", {{1, 1.0f, true}, {0, 1.0f, true}, {0, 1.0f, true}}, {1.0f, 0.0f, 0.0f}},
        {"a partial higher layer leaves the rest", {{1, 0.4f, true}, {0, 1.0f, true}}, {0.4f, 0.6f}},
        {"a layer without the property does not hide", {{1, 1.0f, false}, {0, 1.0f, true}}, {0.0f, 1.0f}},
        // Group one holds the first state (weight 0.5, factor 1); the excluded layer-0 state ends
        // that run, so the last state opens group two with factor 0.5: 0.5 and 0.25, normalized.
        {"an excluded state ends its layer's run", {{1, 0.5f, true}, {0, 1.0f, false}, {1, 0.5f, true}}, {2.0f / 3.0f, 0.0f, 1.0f / 3.0f}},
        {"a state matching the excluded one stays in the group", {{1, 0.5f, true}, {0, 1.0f, false}, {0, 0.5f, true}}, {0.5f, 0.0f, 0.5f}},
        {"an overfull layer is scaled down to its share", {{1, 1.0f, true}, {1, 1.0f, true}, {0, 1.0f, true}}, {0.5f, 0.5f, 0.0f}},
        {"nothing included gives no weight", {{0, 1.0f, false}, {0, 1.0f, false}}, {0.0f, 0.0f}},
        {"almost no weight gives no weight", {{0, 0.00005f, true}}, {0.0f}},
    };
    for (const Case& c : cases)
    {
        const std::vector<float> weights = WeightsFor(c.states);
        // Stops before the loop indexes expected, which would run past its end if a row listed
        // fewer results than states.
        ASSERT_EQ(weights.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < weights.size(); ++i)
            EXPECT_NEAR(weights[i], c.expected[i], 1e-6f) << c.what << ", state " << i;
    }
}

TEST(LegacyPoseBlending, RotationSumsStayInOneHemisphere)
{
    // The sine and cosine of 45 degrees are both sqrt(0.5), so q is a quarter turn about y.
    const float h = std::sqrt(0.5f);
    const Quaternionf q(0.0f, h, 0.0f, h);

    // The sum starts from all zeros, not from the identity, which would count as an extra rotation
    // in the blend.
    Quaternionf acc(0.0f, 0.0f, 0.0f, 0.0f);
    AccumulateBlendedRotation(acc, q, 0.5f);
    // The negated quaternion is the same rotation as q. Added as it stands it would cancel the
    // first half to zero and the result would be the identity; with its sign turned to match the
    // sum, the total is q again.
    AccumulateBlendedRotation(acc, -q, 0.5f);
    const Quaternionf blended = FinishBlendedRotation(acc);
    EXPECT_NEAR(blended.y, h, 1e-6f);
    EXPECT_NEAR(blended.w, h, 1e-6f);

    // A sum with no length left has no direction: the identity, not a NaN.
    EXPECT_EQ(FinishBlendedRotation(Quaternionf(0.0f, 0.0f, 0.0f, 0.0f)), Quaternionf::identity());
    // A length of 0.000001 counts as none. Normalizing it instead would give (1, 0, 0, 0), a half
    // turn about x made out of rounding noise.
    EXPECT_EQ(FinishBlendedRotation(Quaternionf(0.000001f, 0.0f, 0.0f, 0.0f)), Quaternionf::identity());
}

// The result is an index, or -1 when no weight rises above the floor. On a tie the earlier state
// wins, so the order of the states decides.
TEST(LegacyPoseBlending, HeaviestWeightPicksOneStateNeverAnAverage)
{
    const float heavierSecond[] = {0.3f, 0.7f};
    const float tie[] = {0.5f, 0.5f};
    // A weight of exactly 0.0001 is still too light to be picked.
    const float tooLight[] = {0.0001f, 0.0f};
    EXPECT_EQ(PickHeaviestWeight(heavierSecond, 2), 1);
    EXPECT_EQ(PickHeaviestWeight(tie, 2), 0);
    EXPECT_EQ(PickHeaviestWeight(tooLight, 2), -1);
    // With a count of zero the pointer must not be read, so null is a valid argument here.
    EXPECT_EQ(PickHeaviestWeight(nullptr, 0), -1);
}

TEST(LegacyPoseBlending, AdditiveDeltasClampTheirWeight)
{
    // The sample lies 2 above its reference, and the weight is clamped to the range 0 to 1 before
    // it scales that difference: weight 2 gives 2, weight 0.5 gives 1 and weight -1 gives 0.
    EXPECT_FLOAT_EQ(AdditiveScalarDelta(1.0f, 3.0f, 2.0f), 2.0f);
    EXPECT_FLOAT_EQ(AdditiveScalarDelta(1.0f, 3.0f, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(AdditiveScalarDelta(1.0f, 3.0f, -1.0f), 0.0f);

    // A quarter turn about y from a reference of a quarter turn about y is no turn; a half turn
    // sample taken with weight 2 is the full half turn beyond the reference, in the short hemisphere.
    const float h = std::sqrt(0.5f);
    const Quaternionf quarter(0.0f, h, 0.0f, h);
    const Quaternionf half(0.0f, 1.0f, 0.0f, 0.0f);
    const Quaternionf none = AdditiveRotationDelta(quarter, quarter, 1.0f);
    EXPECT_NEAR(none.w, 1.0f, 1e-6f);
    // From the quarter turn to the half turn is one more quarter turn. Without the clamp, weight 2
    // would double it to a half turn and w would come out as 0 instead of h.
    const Quaternionf full = AdditiveRotationDelta(quarter, half, 2.0f);
    EXPECT_NEAR(full.y, h, 1e-6f);
    EXPECT_NEAR(full.w, h, 1e-6f);
    // Half of a half turn is a quarter turn. The sample's w is 0, right on the border between the
    // two hemispheres, and it has to keep its sign: folded over, the result would have y at -h.
    const Quaternionf partial = AdditiveRotationDelta(Quaternionf::identity(), half, 0.5f);
    EXPECT_NEAR(partial.y, h, 1e-6f);
    EXPECT_NEAR(partial.w, h, 1e-6f);
    // The sample's far hemisphere is folded back before scaling.
    const Quaternionf flipped = AdditiveRotationDelta(Quaternionf::identity(), -quarter, 1.0f);
    EXPECT_NEAR(flipped.y, h, 1e-6f);
    EXPECT_NEAR(flipped.w, h, 1e-6f);
}

// One legacy clip for states that need a clip to take a name or to play.
class LegacyPoseBlendingStates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clip = CreateObject<AnimationClip>();
        LegacyClip::GiveRange(*clip, 1.0f);
    }
    // The states are locals of the test bodies, so they are gone before the clip they were
    // initialised with is destroyed.
    void TearDown() override { DestroyObjectImmediately(clip); }

    AnimationClip* clip = nullptr;
};

TEST_F(LegacyPoseBlendingStates, SortByLayerThenNameDescending)
{
    struct Named
    {
        const char* name;
        int32_t layer;
    };
    // "Idl" is a prefix of "Idle" and tests the length rule. The escape in the fifth name ends
    // before the R only because R is no hex digit; a name going on with a letter from A to F would
    // be read as part of the escape.
    const Named named[] = {{"Walk", 0}, {"Idle", 0}, {"Wave", 1}, {"Idl", 0}, {"\xC3Run", 0}, {"Aim", 2}};
    std::vector<std::unique_ptr<AnimationState>> states;
    // Only these raw pointers are sorted; the owners in states stay where they are and must
    // outlive the order.
    std::vector<AnimationState*> order;
    for (const Named& n : named)
    {
        states.push_back(std::make_unique<AnimationState>());
        states.back()->Init(core::string(n.name), clip, 0, false, 0.0);
        states.back()->SetLayer(n.layer);
        order.push_back(states.back().get());
    }
    // std::sort needs a strict order, so the comparison must be false for equal states. It is not
    // stable either, but no two rows share both layer and name, so there is just one valid result.
    std::sort(order.begin(), order.end(), [](const AnimationState* a, const AnimationState* b) { return LegacyStateBlendsBefore(*a, *b); });
    std::vector<std::string> names;
    for (const AnimationState* state : order)
        names.push_back(state->GetName().c_str());
    // Bytes compare unsigned, so the high byte sorts above every letter; a prefix follows its extension.
    const std::vector<std::string> expected = {"Aim", "Wave", "\xC3Run", "Walk", "Idle", "Idl"};
    EXPECT_EQ(names, expected);
}

TEST_F(LegacyPoseBlendingStates, CandidatesNeedClipEnabledWeightAndTheirMode)
{
    struct Case
    {
        const char* what;
        bool withClip;
        bool enabled;
        float weight;
        int32_t blendMode;
        bool blends;
        bool adds;
    };
    // A candidate needs a clip, must be enabled and must weigh more than 0.0001. Blend mode 0 then
    // makes it a blended state and mode 1 an additive one.
    const Case cases[] = {
        {"a playing blended state", true, true, 1.0f, 0, true, false},
        {"a playing additive state", true, true, 1.0f, 1, false, true},
        {"without a clip", false, true, 1.0f, 0, false, false},
        {"disabled", true, false, 1.0f, 0, false, false},
        {"at the weight floor", true, true, 0.0001f, 0, false, false},
        {"additive at the weight floor", true, true, 0.0001f, 1, false, false},
    };
    for (const Case& c : cases)
    {
        AnimationState state;
        state.Init(core::string("Clip"), c.withClip ? clip : nullptr, 0, false, 0.0);
        state.SetEnabled(c.enabled, 0.0);
        state.SetWeightImmediate(c.weight, false);
        state.SetBlendMode(c.blendMode);
        // Both predicates run on every row, so a state accepted by the wrong one is caught as well
        // as a state that is missed.
        EXPECT_EQ(IsLegacyBlendCandidate(state), c.blends) << c.what;
        EXPECT_EQ(IsLegacyAdditiveCandidate(state), c.adds) << c.what;
    }
}

TEST_F(LegacyPoseBlendingStates, ActiveStatesOverflowOnlyWhenMoreStatesFollowTheLastSlot)
{
    struct Case
    {
        const char* what;
        int candidates;
        int idleAfter; // disabled states after the candidates
        ActiveStatesResult expected;
    };
    // Overflow depends on the entries left in the list, not on how many of them are candidates. In
    // the third row the thirty-third state is disabled and would never take a slot, yet the full
    // array with an entry still to come reports an overflow.
    const Case cases[] = {
        {"thirty-two candidates ending the list fit", 32, 0, ActiveStatesResult::kChanged},
        {"thirty-three candidates overflow", 33, 0, ActiveStatesResult::kOverflow},
        {"a state after the thirty-second overflows", 32, 1, ActiveStatesResult::kOverflow},
        {"a few candidates fit", 3, 2, ActiveStatesResult::kChanged},
    };
    for (const Case& c : cases)
    {
        std::vector<std::unique_ptr<AnimationState>> owned;
        std::vector<AnimationState*> states;
        for (int i = 0; i < c.candidates + c.idleAfter; ++i)
        {
            owned.push_back(std::make_unique<AnimationState>());
            owned.back()->Init(core::string("Clip"), clip, 0, false, 0.0);
            // The first c.candidates states are enabled and the rest are idle, so the candidates
            // lead the list in order.
            owned.back()->SetEnabled(i < c.candidates, 0.0);
            owned.back()->SetWeightImmediate(1.0f, false);
            states.push_back(owned.back().get());
        }
        // The array and the count are both input and output: each call compares its findings with
        // what they hold. Starting empty, the first call that finds a candidate reports a change.
        AnimationState* active[kLegacyMaxActiveStates] = {};
        int activeCount = 0;
        EXPECT_EQ(CollectActiveStates(states.data(), states.size(), active, activeCount), c.expected) << c.what;
        // After an overflow nothing is assumed about the contents of the array or the count.
        if (c.expected == ActiveStatesResult::kOverflow)
            continue;
        EXPECT_EQ(activeCount, c.candidates) << c.what;
        EXPECT_EQ(active[c.candidates - 1], states[size_t(c.candidates - 1)]) << c.what;
        // The same list again changes nothing; one state fewer changes the count.
        EXPECT_EQ(CollectActiveStates(states.data(), states.size(), active, activeCount), ActiveStatesResult::kUnchanged) << c.what;
        // Disabling the first state moves the others up one slot, so three candidates become two
        // and the count has to follow.
        states[0]->SetEnabled(false, 0.0);
        EXPECT_EQ(CollectActiveStates(states.data(), states.size(), active, activeCount), ActiveStatesResult::kChanged) << c.what;
        EXPECT_EQ(activeCount, c.candidates - 1) << c.what;
    }
}
