/*
 * Turns the weights and samples of legacy animation states into blend shares and blended values.
 * CollectActiveStates picks the states that take part, ComputeLayerWeights turns their weights
 * into shares layer by layer, and the rotation and scalar helpers apply shares or additive weights
 * to samples. AccumulateBlendedRotation is called once per sample, and FinishBlendedRotation then
 * makes the sum a unit rotation.
 */
#include "Runtime/Animation/LegacyPoseBlending.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Animation/AnimationState.h"

namespace
{
// Below this length a rotation sum has no direction left to normalize.
constexpr float kMinRotationLength = 0.00001f;

bool PlaysWithMode(const AnimationState& state, int32_t blendMode)
{
    return state.GetClip() != nullptr && state.IsEnabled() && state.GetWeight() > kLegacyMinBlendWeight && state.GetBlendMode() == blendMode;
}

float ClampUnit(float weight)
{
    return std::min(std::max(weight, 0.0f), 1.0f);
}
}

bool LegacyStateBlendsBefore(const AnimationState& a, const AnimationState& b)
{
    if (a.GetLayer() != b.GetLayer())
        return a.GetLayer() > b.GetLayer();
    // The string compare orders bytes unsigned; reversed, a prefix follows what extends it.
    return b.GetName().compare(a.GetName()) < 0;
}

bool IsLegacyBlendCandidate(const AnimationState& state)
{
    return PlaysWithMode(state, 0);
}

bool IsLegacyAdditiveCandidate(const AnimationState& state)
{
    return PlaysWithMode(state, 1);
}

ActiveStatesResult CollectActiveStates(AnimationState* const* states, size_t count, AnimationState** active, int& activeCount)
{
    int written = 0;
    bool changed = false;
    for (size_t i = 0; i < count; ++i)
    {
        AnimationState* state = states[i];
        if (!IsLegacyBlendCandidate(*state))
            continue;
        // Reads the slot before overwriting it, so active must hold readable pointers in its
        // slots, even those past activeCount.
        changed = changed || active[written] != state;
        active[written++] = state;
        if (written == kLegacyMaxActiveStates && i + 1 < count)
            return ActiveStatesResult::kOverflow;
    }
    // The count is compared as well: a shorter list can match every slot it writes and still
    // differ from the last one.
    if (!changed && written == activeCount)
        return ActiveStatesResult::kUnchanged;
    activeCount = written;
    return ActiveStatesResult::kChanged;
}

void ComputeLayerWeights(const AnimationState* const* states, size_t count, const bool* included, float* outWeights)
{
    if (count == 0)
        return;
    // Groups only grow along the list and a not-included state carries weight 0, so each group's
    // factor can be applied to its included states as soon as the group ends: no per-group arrays.
    float remaining = 1.0f;
    float groupSum = 0.0f;
    size_t groupStart = 0;
    int32_t previousLayer = states[0]->GetLayer();
    // A layer takes its weight out of what the layers above left, and a sum over 1 is scaled down.
    // With one state of weight 0.25 above two of weight 1, the first gets 0.25 and leaves 0.75;
    // the lower sum is 2, the factor 0.75 / 2 = 0.375, and each lower state gets 0.375.
    const auto closeGroup = [&](size_t end) {
        const float factor = remaining / std::max(groupSum, 1.0f);
        for (size_t i = groupStart; i < end; ++i)
            outWeights[i] *= factor;
        remaining -= groupSum * remaining;
        // The lower sum of 2 would leave 0.75 - 1.5 = -0.75; the clamp stops negative shares
        // below. Written negated, the test also turns NaN into 0.
        if (!(remaining > 0.0f))
            remaining = 0.0f;
        groupSum = 0.0f;
        groupStart = end;
    };
    for (size_t i = 0; i < count; ++i)
    {
        const AnimationState& state = *states[i];
        if (included[i])
        {
            if (state.GetLayer() != previousLayer)
                closeGroup(i);
            groupSum += state.GetWeight();
            outWeights[i] = state.GetWeight();
        }
        else
        {
            outWeights[i] = 0.0f;
        }
        previousLayer = state.GetLayer();
    }
    closeGroup(count);

    float total = 0.0f;
    for (size_t i = 0; i < count; ++i)
        total += outWeights[i];
    // Weight that no layer claimed is spread in proportion: a lone state of weight 0.25 ends with
    // share 1.
    const float scale = total > kLegacyMinBlendWeight ? 1.0f / total : 0.0f;
    for (size_t i = 0; i < count; ++i)
        outWeights[i] *= scale;
}

void AccumulateBlendedRotation(Quaternionf& acc, const Quaternionf& q, float weight)
{
    // The first sample meets a zero sum, so its dot product is 0 and it goes in unflipped, setting
    // the hemisphere for those after it.
    const Quaternionf aligned = Dot(acc, q) < 0.0f ? -q : q;
    acc = acc + aligned * weight;
}

Quaternionf FinishBlendedRotation(const Quaternionf& acc)
{
    const float length = Magnitude(acc);
    // The negated test sends a NaN length to the identity too.
    if (!(length >= kMinRotationLength))
        return Quaternionf::identity();
    return acc * (1.0f / length);
}

int PickHeaviestWeight(const float* weights, size_t count)
{
    int best = -1;
    float bestWeight = kLegacyMinBlendWeight;
    for (size_t i = 0; i < count; ++i)
    {
        if (weights[i] > bestWeight)
        {
            bestWeight = weights[i];
            best = static_cast<int>(i);
        }
    }
    return best;
}

Quaternionf AdditiveRotationDelta(const Quaternionf& reference, const Quaternionf& sample, float weight)
{
    const float w = ClampUnit(weight);
    // The conjugate equals the inverse only for a unit reference; then reference * delta gives
    // back sample.
    Quaternionf delta = Conjugate(reference) * sample;
    if (delta.w < 0.0f)
        delta = -delta;
    // Interpolates linearly from the identity (0, 0, 0, 1) to delta, then normalizes. A half turn
    // about z, (0, 0, 1, 0), at weight 0.5 becomes (0, 0, 0.5, 0.5), which normalizes to a quarter
    // turn.
    const Quaternionf scaled(w * delta.x, w * delta.y, w * delta.z, w * (delta.w - 1.0f) + 1.0f);
    return FinishBlendedRotation(scaled);
}

float AdditiveScalarDelta(float reference, float sample, float weight)
{
    return ClampUnit(weight) * (sample - reference);
}
