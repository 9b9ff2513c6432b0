#pragma once
// The arithmetic a legacy animation component blends its states' sampled values with: layer
// weights that let higher layers override lower ones and always sum to 1, rotation sums that
// stay in one hemisphere, the pick of the heaviest state for whole-number properties, and the
// clamped additive deltas laid on top. Pure functions over caller-owned arrays; no allocation.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Quaternion.h"

class AnimationState;

// Weights below this take no part in a blend.
constexpr float kLegacyMinBlendWeight = 0.0001f;

// The component's blend order: higher layers first, equal layers by name in descending byte order
// (a name that is a prefix of another after it), so that overriding layers are met first.
bool LegacyStateBlendsBefore(const AnimationState& a, const AnimationState& b);

// A state that blends by weight: it has a clip, is enabled, weighs more than kLegacyMinBlendWeight
// and blends (mode 0). The same with mode 1 is a state added on top.
bool IsLegacyBlendCandidate(const AnimationState& state);
bool IsLegacyAdditiveCandidate(const AnimationState& state);

// The most states the common blend path keeps, so that one 32-bit mask per bound curve says which
// of them animate it.
constexpr int kLegacyMaxActiveStates = 32;
enum class ActiveStatesResult
{
    kUnchanged, // the slots and their count are as they were
    kChanged, // slots or count changed: the bound curves' masks must be rebuilt
    kOverflow // more states may blend than the slots hold: blend over the whole list instead
};
// Writes the blend candidates of states, in order, into active from slot 0 and sets activeCount.
// Overflow is reported once the last slot is written while the list holds further states,
// candidates or not.
ActiveStatesResult CollectActiveStates(AnimationState* const* states, size_t count, AnimationState** active, int& activeCount);

// states are in the component's sort order (higher layers first). included[i] false gives state i
// weight 0 but still ends a run of its layer. outWeights[i] receives each state's share; the shares
// sum to 1, or are all 0 when the included weights sum to no more than kLegacyMinBlendWeight.
void ComputeLayerWeights(const AnimationState* const* states, size_t count, const bool* included, float* outWeights);

// Accumulates weight x q into acc, flipping q into acc's hemisphere so that q and -q add up.
void AccumulateBlendedRotation(Quaternionf& acc, const Quaternionf& q, float weight);
// The accumulated rotation normalized; the identity when it has almost no length.
Quaternionf FinishBlendedRotation(const Quaternionf& acc);

// The index of the heaviest weight strictly above kLegacyMinBlendWeight, the earlier index winning
// ties; -1 when none qualifies.
int PickHeaviestWeight(const float* weights, size_t count);

// The rotation an additive state adds: reference^-1 x sample, kept in the short hemisphere and
// scaled toward the identity by weight, which is clamped to [0, 1].
Quaternionf AdditiveRotationDelta(const Quaternionf& reference, const Quaternionf& sample, float weight);
// weight clamped to [0, 1] times (sample - reference): the offset an additive state adds.
float AdditiveScalarDelta(float reference, float sample, float weight);
