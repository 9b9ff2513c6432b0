/*
 * Sorts animation curves into streamed, dense and constant stores and packs the three into one
 * runtime clip. The Add functions classify a curve at the builder's sample rate, so the rate must
 * be set first, and then append the curve's pointer and its binding to the chosen store together.
 * PrepareMuscleClip counts the values of each store, and BuildMuscleClip sizes its arrays from
 * those counts, so it has to run after the last Add and before the build. The output order ties
 * everything together: stores go streamed, dense, constant, and inside a store positions,
 * quaternions, Eulers, scales, floats, object references. Bindings, muscle indices and value
 * indices all rely on that order.
 */
#include "Runtime/Animation/MuscleClipBuilder.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Animation/AnimationSetBuilder.h"
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Animation/Morvane/ClipMuscleSampling.h"
#include "Runtime/Animation/Morvane/ClipSampling.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CRC32.h"

namespace anim = Morvane::animation;

namespace
{
// Finite, yet no finite key time sorts before it; records at this time give an output its value
// ahead of the first real key.
constexpr float kLowestKeyTime = -std::numeric_limits<float>::max();

// Per-component access to the three curve value types.
inline float Component(float v, int) { return v; }
inline float Component(const Vector3f& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
inline float Component(const Quaternionf& q, int i) { return i == 0 ? q.x : (i == 1 ? q.y : (i == 2 ? q.z : q.w)); }
// Left without a definition on purpose: using a value type that has no specialization fails to
// compile.
template<class T>
constexpr int ComponentCount();
template<>
constexpr int ComponentCount<float>() { return 1; }
template<>
constexpr int ComponentCount<Vector3f>() { return 3; }
template<>
constexpr int ComponentCount<Quaternionf>() { return 4; }

// The cost figures of the size decision: bytes a streamed key weighs and bytes a dense frame takes.
template<class T>
struct EncodingCost;
template<>
struct EncodingCost<float>
{
    // A frame costs four bytes per component, since SampleCurveDense writes one float for each.
    static constexpr float kKey = 28, kFrame = 4;
};
template<>
struct EncodingCost<Vector3f>
{
    static constexpr float kKey = 60, kFrame = 12;
};
template<>
struct EncodingCost<Quaternionf>
{
    static constexpr float kKey = 76, kFrame = 16;
};

// With sign -1 it measures the distance from a to the negated b, which is how NearlyEqual
// recognises a rotation stored as the opposite quaternion.
template<class T>
float SquaredDistance(const T& a, const T& b, float sign = 1.0f)
{
    float sum = 0;
    for (int i = 0; i < ComponentCount<T>(); ++i)
    {
        const float d = Component(a, i) - sign * Component(b, i);
        sum += d * d;
    }
    return sum;
}

// Applied to slopes as well as values: one infinite or NaN component is enough to fail the whole
// value.
template<class T>
bool IsFiniteValue(const T& v)
{
    for (int i = 0; i < ComponentCount<T>(); ++i)
    {
        if (!std::isfinite(Component(v, i)))
            return false;
    }
    return true;
}

// Floats compare their difference with 1e-6; vectors and rotations their squared distance with
// 1e-12 (a rotation also matches the negated value, the same rotation).
template<class T>
bool NearlyEqual(const T& a, const T& b)
{
    // 1e-12 is 1e-6 squared, so both forms share one tolerance and no square root is needed. A NaN
    // makes the comparisons false and so never counts as equal.
    if constexpr (ComponentCount<T>() == 1)
        return std::fabs(a - b) <= 1e-6f;
    else if constexpr (ComponentCount<T>() == 4)
        return SquaredDistance(a, b) <= 1e-12f || SquaredDistance(a, b, -1.0f) <= 1e-12f;
    else
        return SquaredDistance(a, b) <= 1e-12f;
}

// Same tolerance as NearlyEqual, measured from zero; an infinite or NaN slope is not nearly zero.
template<class T>
bool NearlyZero(const T& v)
{
    if constexpr (ComponentCount<T>() == 1)
        return std::fabs(v) <= 1e-6f;
    else
    {
        float sum = 0;
        for (int i = 0; i < ComponentCount<T>(); ++i)
            sum += Component(v, i) * Component(v, i);
        return sum <= 1e-12f;
    }
}

// The tests run from cheapest storage to strictest need: unusable, constant, forced streaming,
// size, then key spacing. Only a curve that passes them all becomes dense.
template<class T>
MuscleClipCurveKind Classify(const AnimationCurveTpl<T>& curve, float rate, bool highQuality)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return kClipCurveUnusable;
    // An infinite or NaN end time would make the duration in the size test below meaningless, so
    // such a curve is dropped.
    const float first = curve.GetKey(0).time, last = curve.GetKey(n - 1).time;
    if (!std::isfinite(first) || !std::isfinite(last))
        return kClipCurveUnusable;

    const KeyframeTpl<T>& firstKey = curve.GetKey(0);
    // Each key is compared with the first one, not with its neighbour, so many tiny steps cannot
    // add up to a drift that goes unnoticed. Slopes must vanish too, because two equal keys with
    // steep slopes still bulge between them.
    bool constant = IsFiniteValue(firstKey.value);
    for (int i = 0; i < n && constant; ++i)
    {
        const KeyframeTpl<T>& key = curve.GetKey(i);
        constant = NearlyEqual(key.value, firstKey.value) && NearlyZero(key.inSlope) && NearlyZero(key.outSlope);
    }
    // Decided before highQuality is looked at, so a high quality curve that never moves still
    // collapses to one value.
    if (constant)
        return kClipCurveConstant;

    // A step caused by an infinite slope falls at an exact time, which samples taken at frame
    // times cannot place; cubic segments keep it.
    if (highQuality || !IsFiniteValue(firstKey.inSlope) || !IsFiniteValue(firstKey.outSlope))
        return kClipCurveStreamed;
    // Streams when the keys weigh less than the frames. A float curve over 1 s at 30 frames takes
    // 30 * 4 = 120 dense bytes: 4 keys weigh 112 and stream, 5 weigh 140 and go on to the checks
    // below. A single key spans no time, so it never streams here.
    if (float(n) * EncodingCost<T>::kKey < (last - first) * rate * EncodingCost<T>::kFrame)
        return kClipCurveStreamed;
    // Keys closer than a frame would be lost between samples. The half millisecond of slack lets
    // keys one frame apart pass despite rounding: at 30 frames a second the limit is about 0.0328
    // s, not 0.0333 s.
    const float minimumSpacing = 1.0f / rate - 0.0005f;
    // Starts at the second key, because the first key's slopes were tested above and it has no
    // predecessor to measure from.
    for (int i = 1; i < n; ++i)
    {
        const KeyframeTpl<T>& key = curve.GetKey(i);
        if (!IsFiniteValue(key.inSlope) || !IsFiniteValue(key.outSlope) || key.time - curve.GetKey(i - 1).time < minimumSpacing)
            return kClipCurveStreamed;
    }
    return kClipCurveDense;
}

template<class T>
void Append(dynamic_array<const AnimationCurveTpl<T>*>& list, const AnimationCurveTpl<T>& curve)
{
    list.push_back(&curve);
}

// The list and bindingList arguments must name the same kind of curve. Curves and bindings are
// paired only by position, so both are appended here or neither is.
template<class T>
void AddTransformCurve(const AnimationCurveTpl<T>& curve, const core::string& path, uint32_t attribute, MuscleClipBuilder& builder, bool highQuality,
                       dynamic_array<const AnimationCurveTpl<T>*> MuscleClipBuilder::Store::*list, MuscleClipBuilder::BindingList bindingList)
{
    const MuscleClipCurveKind kind = Classify(curve, builder.sampleRate, highQuality);
    if (kind == kClipCurveUnusable)
        return;
    MuscleClipBuilder::Store& store = builder.stores[kind];
    (store.*list).push_back(&curve);
    GenericBinding binding = MakeTransformBinding(path, attribute);
    // The three angles alone do not tell in which order they apply, so the curve's rotation order
    // travels in the binding.
    if (attribute == kTransformBindingEuler)
        binding.customType = uint8_t(curve.m_RotationOrder);
    store.bindings[bindingList].push_back(binding);
}

// A streamed key record while encoding.
struct StreamRecord
{
    // The first key's record may carry kLowestKeyTime here instead of the key's own time.
    float time;
    // The output index within the streamed store, one per component, not the number of the curve.
    uint32_t index;
    // d is the constant term, so a record of 0, 0, 0, v holds the value v until the next record of
    // the same index.
    float a, b, c, d;
};

// Needs at least one key, which Classify guarantees. Each component becomes an output of its own:
// a vector curve at firstIndex 6 with keys at 0 s and 1 s fills outputs 6, 7 and 8 with three
// records each, at the lowest time, at 0 and at 1.
template<class T>
void AddCurveKeys(const AnimationCurveTpl<T>& curve, uint32_t firstIndex, dynamic_array<StreamRecord>& records)
{
    const int n = curve.GetKeyCount();
    const KeyframeTpl<T>& first = curve.GetKey(0);
    const KeyframeTpl<T>& last = curve.GetKey(n - 1);
    for (int c = 0; c < ComponentCount<T>(); ++c)
    {
        const uint32_t index = firstIndex + uint32_t(c);
        // Holds the first value before the first key. Skipped when that key already sits at the
        // lowest time, where a second record for the same index would collide with it.
        if (first.time != kLowestKeyTime)
            records.push_back(StreamRecord{kLowestKeyTime, index, 0, 0, 0, Component(first.value, c)});
        // One cubic per pair of neighbouring keys, stamped with the time of the left key; a single
        // key yields none.
        for (int k = 0; k + 1 < n; ++k)
        {
            CurveSegmentCache<T> segment;
            curve.BuildSegmentCache(segment, k, k + 1, 0.0f);
            records.push_back(StreamRecord{curve.GetKey(k).time, index, Component(segment.coeff[0], c), Component(segment.coeff[1], c),
                                           Component(segment.coeff[2], c), Component(segment.coeff[3], c)});
        }
        // Ends the last cubic with a flat value; without it that segment would be extrapolated
        // past the final key.
        records.push_back(StreamRecord{last.time, index, 0, 0, 0, Component(last.value, c)});
    }
}

// References cannot be blended, so a key's record holds the position of its object in the mapping,
// as a flat value. If the mapping already has 5 entries, three keys add slots 5, 6 and 7; repeated
// objects are not merged.
void AddPPtrCurveKeys(const PPtrCurve& curve, uint32_t index, dynamic_array<PPtr<Object>>& mapping, dynamic_array<StreamRecord>& records)
{
    for (size_t k = 0; k < curve.curve.size(); ++k)
    {
        const PPtrKeyframe& key = curve.curve[k];
        // Read before the push, when the size is still the index of the entry about to be added.
        const float slot = float(mapping.size());
        mapping.push_back(key.value);
        // The first key is moved to the lowest time instead of getting an extra leading record, so
        // its object applies from the start.
        records.push_back(StreamRecord{k == 0 ? kLowestKeyTime : key.time, index, 0, 0, 0, slot});
    }
}

// Samples lie frame by frame, with all outputs of a frame together: with 10 outputs, frame 2 of
// component 1 at firstIndex 4 lands at 2 * 10 + 4 + 1 = 25.
template<class T>
void SampleCurveDense(const AnimationCurveTpl<T>& curve, anim::DenseClip& dense, uint32_t firstIndex)
{
    float* samples = dense.m_SampleArray.Get();
    for (int32_t k = 0; k < dense.m_FrameCount; ++k)
    {
        // The time is derived from k each round, so rounding errors do not build up over a long
        // clip.
        const T value = curve.EvaluateWithoutCache(dense.m_BeginTime + float(k) / dense.m_SampleRate);
        for (int c = 0; c < ComponentCount<T>(); ++c)
            samples[size_t(k) * dense.m_CurveCount + firstIndex + uint32_t(c)] = Component(value, c);
    }
}

// The first key stands for the whole curve, as Classify found the others within tolerance of it.
template<class T>
void CopyConstant(const AnimationCurveTpl<T>& curve, anim::ConstantClip& constants, uint32_t firstIndex)
{
    const T& value = curve.GetKey(0).value;
    for (int c = 0; c < ComponentCount<T>(); ++c)
        constants.data.Get()[firstIndex + uint32_t(c)] = Component(value, c);
}

// Frame count x curve count floats from start to stop at the rate: false when that does not fit
// the dense clip's 32-bit counts or the allocator cannot supply it.
bool CreateDenseClip(anim::DenseClip& dense, uint64_t curveCount, RuntimeBaseAllocator& allocator, float start, float stop, float rate)
{
    // Rounds a partial frame up and counts both ends: 1 s at 30 frames gives 31, and 1.01 s gives
    // 32, the last one just past the stop. An inverted range, such as the builder's initial
    // infinities, fails the test and keeps the minimum of two.
    const double x = (double(stop) - double(start)) * double(rate);
    double frames = 2;
    if (x >= 0)
        frames = std::max(2.0, std::trunc(x + 0.99999994) + 1.0);
    // The array is set to empty before the checks, so an early return never leaves a size without
    // samples.
    dense.m_CurveCount = uint32_t(std::min<uint64_t>(curveCount, UINT32_MAX));
    dense.m_SampleRate = rate;
    dense.m_BeginTime = start;
    dense.m_SampleArraySize = 0;
    dense.m_SampleArray.Set(nullptr);
    if (curveCount == 0)
    {
        // Nothing is stored; the frame count is only recorded.
        dense.m_FrameCount = int32_t(std::min(frames, double(INT32_MAX)));
        return true;
    }
    // Must come before the narrowing casts below; the negated comparison also turns away an
    // infinite frame count.
    if (!(frames <= double(INT32_MAX)) || curveCount > UINT32_MAX || frames * double(curveCount) > double(UINT32_MAX))
        return false;
    dense.m_FrameCount = int32_t(frames);
    const uint64_t count = uint64_t(dense.m_FrameCount) * curveCount;
    float* samples = allocator.AllocateArray<float>(size_t(count), 4);
    if (samples == nullptr)
        return false;
    memset(samples, 0, size_t(count) * sizeof(float));
    dense.m_SampleArray.Set(samples);
    dense.m_SampleArraySize = uint32_t(count);
    return true;
}

// The stream of the sorted records, terminated; false when it does not fit 32-bit word counts.
bool PackStreamedClip(dynamic_array<StreamRecord>& records, anim::StreamedClip& streamed, uint64_t curveCount, RuntimeBaseAllocator& allocator)
{
    // Packing needs equal times side by side. The sort is stable so that two keys of one output at
    // the same time keep their curve order.
    std::stable_sort(records.begin(), records.end(), [](const StreamRecord& l, const StreamRecord& r) {
        return l.time < r.time || (l.time == r.time && l.index < r.index);
    });
    // Starts with the two words of the terminator; each distinct time adds a time and a count,
    // each record an index and four coefficients. One float curve with keys at 0 s and 1 s has
    // three records at three times: 2 + 3 * (2 + 5) = 23 words.
    uint64_t words = 2;
    for (size_t i = 0; i < records.size();)
    {
        size_t j = i;
        while (j < records.size() && records[j].time == records[i].time)
            ++j;
        words += 2 + 5 * uint64_t(j - i);
        i = j;
    }
    // Checked while the counts are still 64 bits wide, before they are narrowed.
    if (words > UINT32_MAX || curveCount > UINT32_MAX)
        return false;
    uint32_t* data = allocator.AllocateArray<uint32_t>(size_t(words), 4);
    if (data == nullptr)
        return false;
    memset(data, 0, size_t(words) * sizeof(uint32_t));
    uint32_t* out = data;
    // Copies the float's bits into the word stream; a plain assignment would convert the number to
    // an integer.
    auto put = [&out](float value) { memcpy(out++, &value, sizeof(value)); };
    // Must group records exactly as the counting loop did, or the writes would not match the
    // allocated size.
    for (size_t i = 0; i < records.size();)
    {
        size_t j = i;
        while (j < records.size() && records[j].time == records[i].time)
            ++j;
        put(records[i].time);
        *out++ = uint32_t(j - i);
        for (size_t k = i; k < j; ++k)
        {
            *out++ = records[k].index;
            put(records[k].a);
            put(records[k].b);
            put(records[k].c);
            put(records[k].d);
        }
        i = j;
    }
    // The terminator: a time later than any finite key, with no records.
    put(std::numeric_limits<float>::infinity());
    *out++ = 0;
    streamed.data.Set(data);
    streamed.dataSize = uint32_t(words);
    streamed.curveCount = uint32_t(curveCount);
    return true;
}

// Walks one store's curves in output order with the first output index (within the store) of each.
template<class Visitor>
void ForEachCurve(const MuscleClipBuilder::Store& store, Visitor&& visit)
{
    // Must follow the BindingList order, which differs from the order of Store's fields. Two
    // positions, a quaternion and a float start at 0, 3, 6 and 10. Object references are not
    // visited; BuildMuscleClip places them after the rest.
    uint64_t index = 0;
    for (const AnimationCurveVec3* curve : store.positionCurves)
        visit(*curve, index), index += 3;
    for (const AnimationCurveQuat* curve : store.quaternionCurves)
        visit(*curve, index), index += 4;
    for (const AnimationCurveVec3* curve : store.eulerCurves)
        visit(*curve, index), index += 3;
    for (const AnimationCurveVec3* curve : store.scaleCurves)
        visit(*curve, index), index += 3;
    for (const AnimationCurve* curve : store.floatCurves)
        visit(*curve, index), index += 1;
}
} // namespace

// An empty range: the first minimum or maximum taken with a real time replaces either end.
MuscleClipBuilder::MuscleClipBuilder() : startTime(std::numeric_limits<float>::infinity()), stopTime(-std::numeric_limits<float>::infinity())
{
    // -1 marks a muscle that no float curve drives.
    for (int32_t& index : muscleIndexArray)
        index = -1;
}

MuscleClipCurveKind ClassifyFloatCurve(const AnimationCurve& curve, float sampleRate, bool highQuality)
{
    return Classify(curve, sampleRate, highQuality);
}

// The three components share one store, so a single moving axis takes the still ones with it.
MuscleClipCurveKind ClassifyVector3Curve(const AnimationCurveVec3& curve, float sampleRate, bool highQuality)
{
    return Classify(curve, sampleRate, highQuality);
}

// A key holding the negated first rotation counts as unchanged, so q followed by -q with zero
// slopes is constant.
MuscleClipCurveKind ClassifyQuaternionCurve(const AnimationCurveQuat& curve, float sampleRate, bool highQuality)
{
    return Classify(curve, sampleRate, highQuality);
}

GenericBinding MakeTransformBinding(const core::string& path, uint32_t attribute)
{
    GenericBinding binding;
    // Only the hash is kept, so a binding cannot be turned back into its path.
    binding.path = ComputeCRC32(path.c_str(), path.size());
    binding.attribute = attribute;
    binding.typeID = Transform::GetTypeStatic()->persistentTypeID;
    return binding;
}

void AddPositionCurve(const AnimationCurveVec3& curve, const core::string& path, MuscleClipBuilder& builder, bool highQuality)
{
    AddTransformCurve(curve, path, kTransformBindingPosition, builder, highQuality, &MuscleClipBuilder::Store::positionCurves,
                      MuscleClipBuilder::kPositionBindings);
}

void AddQuaternionCurve(const AnimationCurveQuat& curve, const core::string& path, MuscleClipBuilder& builder, bool highQuality)
{
    AddTransformCurve(curve, path, kTransformBindingQuaternion, builder, highQuality, &MuscleClipBuilder::Store::quaternionCurves,
                      MuscleClipBuilder::kQuaternionBindings);
}

void AddEulerCurve(const AnimationCurveVec3& curve, const core::string& path, MuscleClipBuilder& builder, bool highQuality)
{
    AddTransformCurve(curve, path, kTransformBindingEuler, builder, highQuality, &MuscleClipBuilder::Store::eulerCurves,
                      MuscleClipBuilder::kEulerBindings);
}

void AddScaleCurve(const AnimationCurveVec3& curve, const core::string& path, MuscleClipBuilder& builder, bool highQuality)
{
    AddTransformCurve(curve, path, kTransformBindingScale, builder, highQuality, &MuscleClipBuilder::Store::scaleCurves,
                      MuscleClipBuilder::kScaleBindings);
}

// The caller supplies the finished binding. A Transform target is turned away before
// classification, while an unusable curve is dropped without a message.
void AddFloatCurve(const AnimationCurve& curve, const GenericBinding& binding, MuscleClipBuilder& builder, bool highQuality)
{
    if (IsTransformBinding(binding))
    {
        WarningString("Cannot bind generic curve on Transform component, only position, rotation and scale curve are supported.");
        return;
    }
    const MuscleClipCurveKind kind = Classify(curve, builder.sampleRate, highQuality);
    if (kind == kClipCurveUnusable)
        return;
    builder.stores[kind].floatCurves.push_back(&curve);
    builder.stores[kind].bindings[MuscleClipBuilder::kFloatBindings].push_back(binding);
}

void AddPPtrCurve(const PPtrCurve& curve, const GenericBinding& binding, MuscleClipBuilder& builder)
{
    if (curve.curve.empty() || IsTransformBinding(binding))
        return;
    builder.stores[kClipCurveStreamed].pptrCurves.push_back(&curve);
    builder.stores[kClipCurveStreamed].bindings[MuscleClipBuilder::kPPtrBindings].push_back(binding);
}

bool PrepareMuscleClip(MuscleClipBuilder& builder)
{
    builder.totalBindingCount = 0;
    builder.totalValueCount = 0;
    for (MuscleClipBuilder::Store& store : builder.stores)
    {
        uint64_t values = 0, keys = 0;
        // Keys are counted per component, matching the records AddCurveKeys emits: a quaternion
        // curve with 5 keys counts as 4 values and 20 keys.
        auto count = [&values, &keys](uint64_t components, uint64_t keyCount) {
            values += components;
            keys += keyCount * components;
        };
        for (const AnimationCurveVec3* curve : store.positionCurves)
            count(3, uint64_t(curve->GetKeyCount()));
        for (const AnimationCurveQuat* curve : store.quaternionCurves)
            count(4, uint64_t(curve->GetKeyCount()));
        for (const AnimationCurveVec3* curve : store.eulerCurves)
            count(3, uint64_t(curve->GetKeyCount()));
        for (const AnimationCurveVec3* curve : store.scaleCurves)
            count(3, uint64_t(curve->GetKeyCount()));
        // Walks by index because the muscle test needs the binding at the same position as the
        // curve.
        for (size_t i = 0; i < store.floatCurves.size(); ++i)
        {
            const GenericBinding& binding = store.bindings[MuscleClipBuilder::kFloatBindings][i];
            // The index runs across all stores: with 10 streamed values, a muscle float behind one
            // dense position curve gets 10 + 3 = 13. An attribute beyond the table still gets its
            // value but no entry, and of two curves on one attribute the later wins.
            if (IsMuscleBinding(binding) && binding.attribute < uint32_t(MuscleClipBuilder::kMuscleIndexCount))
                builder.muscleIndexArray[binding.attribute] = int32_t(std::min<uint64_t>(builder.totalValueCount + values, INT32_MAX));
            count(1, uint64_t(store.floatCurves[i]->GetKeyCount()));
        }
        for (const PPtrCurve* curve : store.pptrCurves)
            count(1, curve->curve.size());
        store.valueCount = values;
        store.keyCount = keys;
        for (const dynamic_array<GenericBinding>& list : store.bindings)
            builder.totalBindingCount += list.size();
        builder.totalValueCount += values;
    }
    // A clip with events alone is still built, with no values in it.
    return builder.hasEvents || builder.totalValueCount != 0;
}

anim::ClipMuscleConstant* BuildMuscleClip(MuscleClipBuilder& builder, AnimationClipBindingConstant& bindingOutput, RuntimeBaseAllocator& allocator)
{
    // Filled before the first check that can fail, so bindingOutput may hold bindings even when
    // the result is null.
    bindingOutput.genericBindings.clear();
    bindingOutput.pptrCurveMapping.clear();
    for (const MuscleClipBuilder::Store& store : builder.stores)
    {
        for (const dynamic_array<GenericBinding>& list : store.bindings)
            bindingOutput.genericBindings.insert(bindingOutput.genericBindings.end(), list.begin(), list.end());
    }
    // Bounds each store's count as well, which is what makes the 32-bit casts of counts and
    // indices below lossless.
    if (builder.totalValueCount > UINT32_MAX)
        return nullptr;

    anim::Clip* clip = anim::CreateClip(allocator);
    if (clip == nullptr)
        return nullptr;
    // The value description the stored form always carries; the animation set builds the real one.
    clip->m_Binding.Set(anim::ValueArrayConstant::CreateForTransfer(&allocator));
    const MuscleClipBuilder::Store& streamedStore = builder.stores[kClipCurveStreamed];
    const MuscleClipBuilder::Store& denseStore = builder.stores[kClipCurveDense];
    const MuscleClipBuilder::Store& constantStore = builder.stores[kClipCurveConstant];
    if (!anim::CreateConstantClipValues(clip->m_ConstantClip, uint32_t(constantStore.valueCount), allocator))
        return nullptr;
    if (!CreateDenseClip(clip->m_DenseClip, denseStore.valueCount, allocator, builder.startTime, builder.stopTime, builder.sampleRate))
        return nullptr;

    // The arrays must already exist at their full size, as the visitors write straight into them
    // by output index.
    ForEachCurve(constantStore, [clip](const auto& curve, uint64_t index) { CopyConstant(curve, clip->m_ConstantClip, uint32_t(index)); });
    ForEachCurve(denseStore, [clip](const auto& curve, uint64_t index) { SampleCurveDense(curve, clip->m_DenseClip, uint32_t(index)); });
    if (streamedStore.valueCount != 0)
    {
        dynamic_array<StreamRecord> records(kMemTempAlloc);
        // A close upper estimate: a quaternion curve with 5 keys reserves 20 + 8 = 28 records and
        // uses 24. The cap keeps a huge clip from claiming everything up front; beyond it the
        // array grows as needed.
        records.reserve(size_t(std::min<uint64_t>(streamedStore.keyCount + 2 * streamedStore.valueCount, 1u << 24)));
        ForEachCurve(streamedStore, [&records](const auto& curve, uint64_t index) { AddCurveKeys(curve, uint32_t(index), records); });
        // The object-reference values come last in the store.
        uint64_t pptrIndex = streamedStore.valueCount - streamedStore.pptrCurves.size();
        for (const PPtrCurve* curve : streamedStore.pptrCurves)
            AddPPtrCurveKeys(*curve, uint32_t(pptrIndex++), bindingOutput.pptrCurveMapping, records);
        if (!PackStreamedClip(records, clip->m_StreamedClip, streamedStore.valueCount, allocator))
            return nullptr;
    }

    anim::ClipMuscleConstant* constant = anim::CreateClipMuscleConstant(clip, allocator);
    if (constant == nullptr)
        return nullptr;
    // The size comes from the builder's table, so m_IndexArray must hold at least
    // kMuscleIndexCount 32-bit entries.
    memcpy(constant->m_IndexArray, builder.muscleIndexArray, sizeof(builder.muscleIndexArray));
    return constant;
}
