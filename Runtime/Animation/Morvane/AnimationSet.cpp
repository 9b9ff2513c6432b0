#include "Runtime/Animation/Morvane/AnimationSet.h"
#include <cstring>
#include <initializer_list>
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Math/FloatConversion.h"

namespace Morvane::animation
{
using math::float4;
using math::Load;
using math::Store;
using math::vec;
typedef Float4Ops Ops;

namespace
{
// The sign vectors T and U of each rotation order: q = T * A + U * B.
constexpr float kEulerSigns[6][2][4] = {
    {{1, 1, 1, 1}, {-1, 1, -1, 1}}, {{1, 1, 1, 1}, {1, 1, -1, -1}}, {{1, -1, 1, 1}, {-1, 1, 1, 1}},
    {{1, 1, 1, 1}, {-1, 1, 1, -1}}, {{1, -1, 1, 1}, {1, 1, -1, 1}}, {{1, -1, 1, 1}, {1, 1, 1, -1}},
};

// A sampled quaternion made unit; the identity where its squared length is at most 1e-30.
vec NormalizeSampled(vec q)
{
    const vec n = Ops::Dot4(q, q);
    return Ops::Select(Ops::Less(Ops::Splat(1e-30f), n), Ops::Mul(q, Ops::RsqrtRefined(n)), Ops::Set(0, 0, 0, 1));
}

// The curve index of an entry when width floats from it lie in the curves; -1 otherwise.
int32_t Bound(const int16_t* curve, uint32_t i, uint32_t width, uint32_t count)
{
    if (curve == nullptr)
        return -1;
    const int32_t k = curve[i];
    return k >= 0 && uint32_t(k) + width <= count ? k : -1;
}

float4 Read3(const float* c, int32_t k)
{
    return float4{c[k], c[k + 1], c[k + 2], 0.0f};
}

void SetFlag(ValueArrayMask& mask, const OffsetPtr<uint8_t> ValueArrayMask::*flags, uint32_t i, bool value)
{
    (mask.*flags).Get()[i] = value ? 1 : 0;
}

bool Masked(const ValueArrayMask* mask, const OffsetPtr<uint8_t> ValueArrayMask::*flags, uint32_t i)
{
    return mask == nullptr || (mask->*flags).Get()[i] != 0;
}

void PositionFromCurves(uint32_t i, const ValueArray& defaults, const SampledCurves& curves, const AnimationSetClip& bindings, ValueArray& destination,
                        ValueArrayMask& written, bool defaultFlag)
{
    const int32_t k = Bound(bindings.positionCurve, i, 3, curves.count);
    destination.m_PositionValues.Get()[i] = k < 0 ? defaults.m_PositionValues.Get()[i] : Read3(curves.values, k);
    SetFlag(written, &ValueArrayMask::m_PositionValues, i, k < 0 ? defaultFlag : true);
}

void ScaleFromCurves(uint32_t i, const ValueArray& defaults, const SampledCurves& curves, const AnimationSetClip& bindings, ValueArray& destination,
                     ValueArrayMask& written, bool defaultFlag)
{
    const int32_t k = Bound(bindings.scaleCurve, i, 3, curves.count);
    destination.m_ScaleValues.Get()[i] = k < 0 ? defaults.m_ScaleValues.Get()[i] : Read3(curves.values, k);
    SetFlag(written, &ValueArrayMask::m_ScaleValues, i, k < 0 ? defaultFlag : true);
}

void QuaternionFromCurves(uint32_t i, const ValueArray& defaults, const SampledCurves& curves, const AnimationSetClip& bindings, ValueArray& destination,
                          ValueArrayMask& written, bool defaultFlag)
{
    const int32_t k = Bound(bindings.quaternionCurve, i, 4, curves.count);
    const int32_t e = Bound(bindings.eulerCurve, i, 3, curves.count);
    float4& out = destination.m_QuaternionValues.Get()[i];
    if (k >= 0)
        Store(out, NormalizeSampled(Ops::Load(curves.values + k)));
    else if (e >= 0)
        out = QuaternionFromEulerDegrees(curves.values[e], curves.values[e + 1], curves.values[e + 2], bindings.eulerOrder != nullptr ? bindings.eulerOrder[i] : 0);
    else
        out = defaults.m_QuaternionValues.Get()[i];
    SetFlag(written, &ValueArrayMask::m_QuaternionValues, i, k < 0 && e < 0 ? defaultFlag : true);
}

void IntFromCurves(uint32_t i, const ValueArray& defaults, const SampledCurves& curves, const AnimationSetClip& bindings, uint32_t stride,
                   ValueArray& destination, ValueArrayMask& written, bool defaultFlag)
{
    const int32_t k = Bound(bindings.intCurve, i, 1, curves.count);
    int32_t value = defaults.m_IntValues.Get()[i];
    bool fromCurve = false;
    if (k >= 0 && bindings.intIsReference != nullptr && bindings.intIsReference[i] != 0)
    {
        // A reference: an entry of the clip's table, read only when the whole entry lies in it.
        const uint64_t offset = uint64_t(SaturatingFloatToUInt32(curves.values[k])) * stride;
        const uint64_t tableBytes = uint64_t(bindings.referenceCount) * sizeof(uint32_t);
        if (bindings.referenceTable != nullptr && offset + sizeof(uint32_t) <= tableBytes)
        {
            uint32_t entry;
            memcpy(&entry, reinterpret_cast<const uint8_t*>(bindings.referenceTable) + offset, sizeof(entry));
            value = int32_t(entry);
            fromCurve = true;
        }
    }
    else if (k >= 0)
    {
        value = SaturatingFloatToInt32(curves.values[k]);
        fromCurve = true;
    }
    destination.m_IntValues.Get()[i] = value;
    SetFlag(written, &ValueArrayMask::m_IntValues, i, fromCurve ? true : defaultFlag);
}

// Positions or scales (three floats from their curves, else the defaults) over the whole array,
// the arrays resolved once: the flags are bytes, whose writes may alias the offsets.
void Vector3sFromCurves(uint32_t count, const int16_t* table, const float4* fallback, const SampledCurves& curves, float4* out, uint8_t* flags,
                        const uint8_t* read, bool defaultFlag)
{
    const float* sampled = curves.values;
    const uint32_t sampledCount = curves.count;
    const uint8_t unboundFlag = defaultFlag ? 1 : 0;
    // The tests that hold for the whole walk are made once: with no curve table every value is a
    // default, with no read mask every value is read.
    const auto one = [&](uint32_t i) {
        const int32_t k = table[i];
        const bool bound = k >= 0 && uint32_t(k) + 3 <= sampledCount;
        out[i] = bound ? Read3(sampled, k) : fallback[i];
        flags[i] = bound ? 1 : unboundFlag;
    };
    if (table == nullptr)
    {
        for (uint32_t i = 0; i < count; ++i)
            if (read == nullptr || read[i] != 0)
            {
                out[i] = fallback[i];
                flags[i] = unboundFlag;
            }
        return;
    }
    if (read == nullptr)
    {
        for (uint32_t i = 0; i < count; ++i)
            one(i);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (read[i] != 0)
            one(i);
}

void FloatsFromCurves(const ValueArray& defaults, const SampledCurves& curves, const AnimationSetClip& bindings, ValueArray& destination,
                      ValueArrayMask& written, bool defaultFlag, const ValueArrayMask* readMask)
{
    // Resolved once: the flags are bytes, whose writes may alias the offsets.
    float* out = destination.m_FloatValues.Get();
    const float* fallback = defaults.m_FloatValues.Get();
    uint8_t* flags = written.m_FloatValues.Get();
    const uint8_t* read = readMask == nullptr ? nullptr : readMask->m_FloatValues.Get();
    const int16_t* table = bindings.floatCurve;
    const float* sampled = curves.values;
    const uint32_t sampledCount = curves.count;
    const uint32_t count = destination.m_FloatCount;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (read != nullptr && read[i] == 0)
            continue;
        const int32_t k = table == nullptr ? -1 : table[i];
        const bool bound = k >= 0 && uint32_t(k) < sampledCount;
        out[i] = bound ? sampled[k] : fallback[i];
        flags[i] = bound || defaultFlag ? 1 : 0;
    }
}

// ---- From clip deltas ----
struct Deltas
{
    const ValueDelta* pairs;
    uint32_t count;
    const float* reference;
    uint32_t referenceCount;
};

Deltas DeltasOf(const ClipMuscleConstant& constant)
{
    return Deltas{constant.m_ValueArrayDelta.Get(), constant.m_ValueArrayCount, constant.m_ValueArrayReferencePose.Get(), constant.m_ValueArrayReferencePoseCount};
}

// start, stop and reference of width floats from curve k (reference: the start where the
// constant has no reference pose for them).
void ReadDeltas(const Deltas& d, int32_t k, uint32_t width, float* start, float* stop, float* reference)
{
    const bool hasReference = d.reference != nullptr && uint32_t(k) + width <= d.referenceCount;
    for (uint32_t j = 0; j < width; ++j)
    {
        start[j] = d.pairs[k + j].m_Start;
        stop[j] = d.pairs[k + j].m_Stop;
        reference[j] = hasReference ? d.reference[k + j] : start[j];
    }
}

// One vector entry of kind 0 (position), 1 (quaternion) or 2 (scale); false when unbound.
bool VectorFromDeltas(int kind, uint32_t i, const Deltas& d, const AnimationSetClip& bindings, float4& start, float4& stop, float4& reference)
{
    const int16_t* curve = kind == 0 ? bindings.positionCurve : kind == 1 ? bindings.quaternionCurve : bindings.scaleCurve;
    const uint32_t width = kind == 1 ? 4 : 3;
    const int32_t k = Bound(curve, i, width, d.count);
    float s[4] = {}, t[4] = {}, r[4] = {};
    if (k >= 0)
    {
        ReadDeltas(d, k, width, s, t, r);
        start = float4{s[0], s[1], s[2], s[3]};
        stop = float4{t[0], t[1], t[2], t[3]};
        reference = float4{r[0], r[1], r[2], r[3]};
        return true;
    }
    const int32_t e = kind == 1 ? Bound(bindings.eulerCurve, i, 3, d.count) : -1;
    if (e < 0)
        return false;
    ReadDeltas(d, e, 3, s, t, r);
    const int32_t order = bindings.eulerOrder != nullptr ? bindings.eulerOrder[i] : 0;
    start = QuaternionFromEulerDegrees(s[0], s[1], s[2], order);
    stop = QuaternionFromEulerDegrees(t[0], t[1], t[2], order);
    reference = QuaternionFromEulerDegrees(r[0], r[1], r[2], order);
    return true;
}

template<class Record>
float4* VectorsOf(Record& r, int kind)
{
    return kind == 0 ? r.m_PositionValues.Get() : kind == 1 ? r.m_QuaternionValues.Get() : r.m_ScaleValues.Get();
}

const OffsetPtr<uint8_t> ValueArrayMask::*const kVectorFlags[3] = {&ValueArrayMask::m_PositionValues, &ValueArrayMask::m_QuaternionValues,
                                                                   &ValueArrayMask::m_ScaleValues};

void FloatsFromDeltas(const Deltas& d, const AnimationSetClip& bindings, const ValueArrayMask* readMask, ValueArray& start, ValueArray& stop,
                      ValueArray& reference)
{
    for (uint32_t i = 0; i < start.m_FloatCount; ++i)
    {
        const int32_t k = Bound(bindings.floatCurve, i, 1, d.count);
        if (k < 0 || !Masked(readMask, &ValueArrayMask::m_FloatValues, i))
            continue;
        ReadDeltas(d, k, 1, &start.m_FloatValues.Get()[i], &stop.m_FloatValues.Get()[i], &reference.m_FloatValues.Get()[i]);
    }
}
} // namespace

AnimationSet* CreateAnimationSet(uint32_t clipCount, RuntimeBaseAllocator& allocator)
{
    AnimationSet* set = NewBlobRecord<AnimationSet>(&allocator, 8);
    if (set == nullptr)
        return nullptr;
    set->index0 = -1;
    set->index1 = -1;
    AnimationSetClip* clips = allocator.AllocateArray<AnimationSetClip>(clipCount, 8);
    if (clips != nullptr)
    {
        memset(static_cast<void*>(clips), 0, sizeof(AnimationSetClip) * clipCount);
        set->clips = clips;
        set->clipCount = clipCount;
    }
    return set;
}

void DestroyAnimationSet(AnimationSet* set, RuntimeBaseAllocator& allocator)
{
    if (set == nullptr)
        return;
    for (uint32_t c = 0; c < set->clipCount; ++c)
    {
        AnimationSetClip& clip = set->clips[c];
        for (int16_t* curve : {clip.positionCurve, clip.quaternionCurve, clip.eulerCurve, clip.eulerOrder, clip.scaleCurve, clip.floatCurve, clip.intCurve,
                               clip.intIsReference})
            if (curve != nullptr)
                allocator.Deallocate(curve);
    }
    if (set->clips != nullptr)
        allocator.Deallocate(set->clips);
    DestroyValueArrayConstant(set->values, allocator);
    allocator.Deallocate(set);
}

float4 QuaternionFromEulerDegrees(float x, float y, float z, int32_t order)
{
    const vec turns = Ops::Mul(Ops::Mul(Ops::Mul(Ops::Set(x, y, z, 0), Ops::Splat(0.017453292f)), Ops::Splat(0.5f)), Ops::Splat(0.15915494f));
    const vec c = Ops::CosTurns(turns);
    const vec s = Ops::CosTurns(Ops::Sub(turns, Ops::Splat(0.25f)));
    const float cx = Ops::Lane<0>(c), cy = Ops::Lane<1>(c), cz = Ops::Lane<2>(c);
    const float sx = Ops::Lane<0>(s), sy = Ops::Lane<1>(s), sz = Ops::Lane<2>(s);
    const vec a = Ops::Mul(Ops::Mul(Ops::Set(sx, sx, cx, cx), Ops::Splat(cy)), Ops::Set(cz, sz, sz, cz));
    const vec b = Ops::Mul(Ops::Mul(Ops::Set(cx, cx, sx, sx), Ops::Splat(sy)), Ops::Set(sz, cz, cz, sz));
    const float (&signs)[2][4] = kEulerSigns[order >= 0 && order < 6 ? order : 0];
    float4 q;
    Store(q, Ops::Add(Ops::Mul(Ops::Load(signs[0]), a), Ops::Mul(Ops::Load(signs[1]), b)));
    return q;
}

void ValueArrayFromCurves(const ValueArray& defaults, const SampledCurves& curves, const AnimationSetClip& bindings, uint32_t referenceStride,
                          ValueArray& destination, ValueArrayMask& writtenMask, bool defaultFlag, const ValueArrayMask* readMask)
{
    if (destination.m_PositionCount != 0)
        Vector3sFromCurves(destination.m_PositionCount, bindings.positionCurve, defaults.m_PositionValues.Get(), curves, destination.m_PositionValues.Get(),
                           writtenMask.m_PositionValues.Get(), readMask != nullptr ? readMask->m_PositionValues.Get() : nullptr, defaultFlag);
    for (uint32_t i = 0; i < destination.m_QuaternionCount; ++i)
        if (Masked(readMask, &ValueArrayMask::m_QuaternionValues, i))
            QuaternionFromCurves(i, defaults, curves, bindings, destination, writtenMask, defaultFlag);
    if (destination.m_ScaleCount != 0)
        Vector3sFromCurves(destination.m_ScaleCount, bindings.scaleCurve, defaults.m_ScaleValues.Get(), curves, destination.m_ScaleValues.Get(),
                           writtenMask.m_ScaleValues.Get(), readMask != nullptr ? readMask->m_ScaleValues.Get() : nullptr, defaultFlag);
    // Integers do not look at the read mask.
    for (uint32_t i = 0; i < destination.m_IntCount; ++i)
        IntFromCurves(i, defaults, curves, bindings, referenceStride, destination, writtenMask, defaultFlag);
    FloatsFromCurves(defaults, curves, bindings, destination, writtenMask, defaultFlag, readMask);
}

void FloatValuesFromCurves(const ValueArray& defaults, const SampledCurves& curves, const AnimationSetClip& bindings, uint32_t,
                           ValueArray& destination, ValueArrayMask& writtenMask, bool defaultFlag, const ValueArrayMask* readMask)
{
    FloatsFromCurves(defaults, curves, bindings, destination, writtenMask, defaultFlag, readMask);
}

void ValueArrayEntryFromCurves(int32_t position, int32_t quaternion, int32_t scale, const ValueArray& defaults, const SampledCurves& curves,
                               const AnimationSetClip& bindings, ValueArray& destination, ValueArrayMask& writtenMask, bool defaultFlag)
{
    if (position >= 0)
        PositionFromCurves(uint32_t(position), defaults, curves, bindings, destination, writtenMask, defaultFlag);
    if (quaternion >= 0)
        QuaternionFromCurves(uint32_t(quaternion), defaults, curves, bindings, destination, writtenMask, defaultFlag);
    if (scale >= 0)
        ScaleFromCurves(uint32_t(scale), defaults, curves, bindings, destination, writtenMask, defaultFlag);
}

void ValueArraysFromClipDeltas(const ClipMuscleConstant& constant, const AnimationSetClip& bindings, const ValueArrayMask* readMask, ValueArray& start,
                               ValueArray& stop, ValueArray& reference)
{
    const Deltas d = DeltasOf(constant);
    for (int kind = 0; kind < 3; ++kind)
    {
        const uint32_t count = kind == 0 ? start.m_PositionCount : kind == 1 ? start.m_QuaternionCount : start.m_ScaleCount;
        for (uint32_t i = 0; i < count; ++i)
            if (Masked(readMask, kVectorFlags[kind], i))
                VectorFromDeltas(kind, i, d, bindings, VectorsOf(start, kind)[i], VectorsOf(stop, kind)[i], VectorsOf(reference, kind)[i]);
    }
    FloatsFromDeltas(d, bindings, readMask, start, stop, reference);
}

void FloatValuesFromClipDeltas(const ClipMuscleConstant& constant, const AnimationSetClip& bindings, const ValueArrayMask* readMask, ValueArray& start,
                               ValueArray& stop, ValueArray& reference)
{
    FloatsFromDeltas(DeltasOf(constant), bindings, readMask, start, stop, reference);
}

void TransformFromClipDeltas(int32_t position, int32_t quaternion, int32_t scale, const ClipMuscleConstant& constant, const AnimationSetClip& bindings,
                             const ValueArrayMask* readMask, math::xform& start, math::xform& stop, math::xform& reference)
{
    const Deltas d = DeltasOf(constant);
    const int32_t index[3] = {position, quaternion, scale};
    const float4 identity[3] = {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
    math::xform* results[3] = {&start, &stop, &reference};
    for (int kind = 0; kind < 3; ++kind)
    {
        float4 values[3] = {identity[kind], identity[kind], identity[kind]};
        if (index[kind] >= 0 && Masked(readMask, kVectorFlags[kind], uint32_t(index[kind])) &&
            !VectorFromDeltas(kind, uint32_t(index[kind]), d, bindings, values[0], values[1], values[2]))
            values[0] = values[1] = values[2] = identity[kind];
        for (int r = 0; r < 3; ++r)
        {
            if (kind == 0)
                memcpy(&results[r]->t, &values[r], sizeof(float4));
            else if (kind == 1)
                results[r]->q = values[r];
            else
                memcpy(&results[r]->s, &values[r], sizeof(float4));
        }
    }
}

void SkeletonPoseFromValueArray(uint32_t nodeCount, const skeleton::SkeletonPose& defaultPose, const ValueArray& values, const int32_t* bindings,
                                skeleton::SkeletonPose& output, const int32_t* nodeFilter, bool skipRoot)
{
    for (uint32_t n = skipRoot ? 1 : 0; n < nodeCount; ++n)
    {
        if (nodeFilter != nullptr && nodeFilter[n] != -1)
            continue;
        const math::xform& fallback = defaultPose.m_X.Get()[n];
        math::xform& x = output.m_X.Get()[n];
        const int32_t p = bindings[3 * n], q = bindings[3 * n + 1], s = bindings[3 * n + 2];
        if (p >= 0)
            memcpy(&x.t, &values.m_PositionValues.Get()[p], sizeof(float4));
        else
            x.t = fallback.t;
        x.q = q >= 0 ? values.m_QuaternionValues.Get()[q] : fallback.q;
        if (s >= 0)
            memcpy(&x.s, &values.m_ScaleValues.Get()[s], sizeof(float4));
        else
            x.s = fallback.s;
    }
}
} // namespace Morvane::animation
