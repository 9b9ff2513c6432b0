/*
 * Turns clip curves into value arrays, and value arrays into skeleton poses. An AnimationSetClip
 * gives, for each value entry, the index of its first float among the curves; a negative or
 * out-of-range index means the entry is unbound and takes its default. The fill templates do this
 * look-up and pass value and written flag to an entries object, which either stores them or adds
 * them to a weighted mix. The same look-ups read a clip's start, stop and reference values.
 * SkeletonPoseFromValueArray finally gathers positions, rotations and scales into node transforms.
 */
#include "Runtime/Animation/Morvane/AnimationSet.h"
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/Morvane/ValueArrayAccumulation.h"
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
    // The reciprocal root is computed for every input and the select discards it where the length
    // is too small. A NaN length fails the comparison as well and yields the identity.
    const vec n = Ops::Dot4(q, q);
    return Ops::Select(Ops::Less(Ops::Splat(1e-30f), n), Ops::Mul(q, Ops::RsqrtRefined(n)), Ops::Set(0, 0, 0, 1));
}

// The curve index of an entry when width floats from it lie in the curves; -1 otherwise.
int32_t Bound(const int16_t* curve, uint32_t i, uint32_t width, uint32_t count)
{
    if (curve == nullptr)
        return -1;
    // The sign is tested first, so the unsigned sum is formed only from a valid index. With 10
    // floats and width 3, index 7 covers floats 7 to 9 and is accepted; index 8 would need float
    // 10 and gives -1.
    const int32_t k = curve[i];
    return k >= 0 && uint32_t(k) + width <= count ? k : -1;
}

vec Read3(const float* c, int32_t k)
{
    return Ops::Set(c[k], c[k + 1], c[k + 2], 0.0f);
}

bool Masked(const ValueArrayMask* mask, const OffsetPtr<uint8_t> ValueArrayMask::*flags, uint32_t i)
{
    // A null mask selects every entry. The member pointer lets one test serve the flags of each
    // value kind.
    return mask == nullptr || (mask->*flags).Get()[i] != 0;
}

// Where the fills put each entry they make: StoredEntries writes it and its written flag into
// the destination (the arrays resolved once: the flags are bytes, whose writes may alias the
// offsets); AccumulatedEntries adds it into a mix where the flag is set, which is what
// ValueArrayAccumulate makes of a stored entry whose flag started clear.
class StoredEntries
{
public:
    // The arrays of three are indexed by kind: 0 position, 1 quaternion, 2 scale. The counts come
    // from the destination alone, so the written mask needs at least as many flags of each kind,
    // and both records must outlive this object.
    StoredEntries(ValueArray& destination, ValueArrayMask& written)
        : m_Vectors{destination.m_PositionValues.Get(), destination.m_QuaternionValues.Get(), destination.m_ScaleValues.Get()}
        , m_VectorFlags{written.m_PositionValues.Get(), written.m_QuaternionValues.Get(), written.m_ScaleValues.Get()}
        , m_VectorCounts{destination.m_PositionCount, destination.m_QuaternionCount, destination.m_ScaleCount}
        , m_Floats(destination.m_FloatValues.Get())
        , m_FloatFlags(written.m_FloatValues.Get())
        , m_FloatCount(destination.m_FloatCount)
        , m_Ints(destination.m_IntValues.Get())
        , m_IntFlags(written.m_IntValues.Get())
        , m_IntCount(destination.m_IntCount)
    {
    }
    uint32_t VectorCount(int kind) const { return m_VectorCounts[kind]; }
    uint32_t FloatCount() const { return m_FloatCount; }
    uint32_t IntCount() const { return m_IntCount; }
    template<int Kind>
    void Vector(uint32_t i, vec value, bool flag) const
    {
        // The value is stored even when the flag is clear, so an unbound entry holds its default
        // while the mask says it was not written.
        Store(m_Vectors[Kind][i], value);
        m_VectorFlags[Kind][i] = flag ? 1 : 0;
    }
    void Float(uint32_t i, float value, bool flag) const
    {
        m_Floats[i] = value;
        m_FloatFlags[i] = flag ? 1 : 0;
    }
    void Int(uint32_t i, int32_t value, bool flag) const
    {
        m_Ints[i] = value;
        m_IntFlags[i] = flag ? 1 : 0;
    }

private:
    float4* m_Vectors[3];
    uint8_t* m_VectorFlags[3];
    uint32_t m_VectorCounts[3];
    float* m_Floats;
    uint8_t* m_FloatFlags;
    uint32_t m_FloatCount;
    int32_t* m_Ints;
    uint8_t* m_IntFlags;
    uint32_t m_IntCount;
};

class AccumulatedEntries
{
public:
    explicit AccumulatedEntries(const ValueArrayAccumulation& into) : m_Into(into) {}
    uint32_t VectorCount(int kind) const { return m_Into.VectorCount(kind); }
    uint32_t FloatCount() const { return m_Into.FloatCount(); }
    uint32_t IntCount() const { return m_Into.IntCount(); }
    template<int Kind>
    void Vector(uint32_t i, vec value, bool flag) const
    {
        // An unflagged entry is dropped whole: neither its value nor its weight enters the mix.
        if (flag)
            m_Into.AddVector<Kind>(i, value);
    }
    void Float(uint32_t i, float value, bool flag) const
    {
        if (flag)
            m_Into.AddFloat(i, value);
    }
    void Int(uint32_t i, int32_t value, bool flag) const
    {
        if (flag)
            m_Into.AddInt(i, value);
    }

private:
    // Held by value, so the constructor can be given a temporary.
    const ValueArrayAccumulation m_Into;
};

// A position (kind 0) or scale (kind 2): three floats from its curve, else the default.
template<int Kind, class Entries>
void Vector3FromCurves(uint32_t i, const int16_t* table, const float4* fallback, const SampledCurves& curves, const Entries& entries, bool defaultFlag)
{
    // The single-entry form of the look-up. A bound entry is flagged as written whatever
    // defaultFlag says; an unbound one carries defaultFlag.
    const int32_t k = Bound(table, i, 3, curves.count);
    entries.template Vector<Kind>(i, k < 0 ? Load(fallback[i]) : Read3(curves.values, k), k < 0 ? defaultFlag : true);
}

template<class Entries>
void QuaternionFromCurves(uint32_t i, const ValueArray& defaults, const SampledCurves& curves, const AnimationSetClip& bindings, const Entries& entries,
                          bool defaultFlag)
{
    // Both tables are looked up and the quaternion curve wins over the Euler one. Only an entry
    // with neither falls back to its default.
    const int32_t k = Bound(bindings.quaternionCurve, i, 4, curves.count);
    const int32_t e = Bound(bindings.eulerCurve, i, 3, curves.count);
    vec value;
    if (k >= 0)
        value = NormalizeSampled(Ops::Load(curves.values + k));
    else if (e >= 0)
        value = Load(QuaternionFromEulerDegrees(curves.values[e], curves.values[e + 1], curves.values[e + 2], bindings.eulerOrder != nullptr ? bindings.eulerOrder[i] : 0));
    else
        value = Load(defaults.m_QuaternionValues.Get()[i]);
    entries.template Vector<1>(i, value, k < 0 && e < 0 ? defaultFlag : true);
}

template<class Entries>
void IntFromCurves(uint32_t i, const ValueArray& defaults, const SampledCurves& curves, const AnimationSetClip& bindings, uint32_t stride,
                   const Entries& entries, bool defaultFlag)
{
    const int32_t k = Bound(bindings.intCurve, i, 1, curves.count);
    int32_t value = defaults.m_IntValues.Get()[i];
    bool fromCurve = false;
    // A reference whose look-up fails keeps the default and defaultFlag. It does not fall through
    // to the numeric branch, which would pass off a table index as the value.
    if (k >= 0 && bindings.intIsReference != nullptr && bindings.intIsReference[i] != 0)
    {
        // A reference: an entry of the clip's table, read only when the whole entry lies in it.
        const uint64_t offset = uint64_t(SaturatingFloatToUInt32(curves.values[k])) * stride;
        // The stride counts bytes, and the arithmetic is in 64 bits so that the product of two
        // 32-bit numbers cannot wrap. With stride 4, a curve value of 3 gives offset 12, and
        // reading 4 bytes there needs a table of at least 4 entries.
        const uint64_t tableBytes = uint64_t(bindings.referenceCount) * sizeof(uint32_t);
        if (bindings.referenceTable != nullptr && offset + sizeof(uint32_t) <= tableBytes)
        {
            uint32_t entry;
            // Copied bytewise because the stride need not be a multiple of 4, so the entry may be
            // unaligned.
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
    entries.Int(i, value, fromCurve ? true : defaultFlag);
}

// Positions or scales (three floats from their curves, else the defaults) over the whole array.
template<int Kind, class Entries>
void Vector3sFromCurves(const int16_t* table, const float4* fallback, const SampledCurves& curves, const Entries& entries, const uint8_t* read,
                        bool defaultFlag)
{
    const uint32_t count = entries.VectorCount(Kind);
    const float* sampled = curves.values;
    const uint32_t sampledCount = curves.count;
    // AnimatorFrame bench: a curve with a float after it is read in one load, its fourth lane cleared.
    const vec keepXYZ = Ops::Less(Ops::Set(0.0f, 0.0f, 0.0f, 1.0f), Ops::Splat(0.5f));
    // With no curve table every value is a default.
    if (table == nullptr)
    {
        for (uint32_t i = 0; i < count; ++i)
            if (read == nullptr || read[i] != 0)
                entries.template Vector<Kind>(i, Load(fallback[i]), defaultFlag);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        // An entry masked out keeps both its old value and its old written flag; no default is put
        // in its place.
        if (read != nullptr && read[i] == 0)
            continue;
        const int32_t k = table[i];
        vec value;
        bool flag = true;
        // The test asks for four floats although three are used, so the wide load stays inside the
        // curves. With 10 floats, index 6 loads 6 to 9 at once, index 7 takes the three-float path
        // below, and index 8 takes the default. The comparison that made keepXYZ is true in the
        // first three lanes only, so the And zeroes the stray fourth float.
        if (k >= 0 && uint32_t(k) + 4 <= sampledCount)
            value = Ops::And(Ops::Load(sampled + k), keepXYZ);
        else
        {
            const bool bound = k >= 0 && uint32_t(k) + 3 <= sampledCount;
            value = bound ? Read3(sampled, k) : Load(fallback[i]);
            flag = bound || defaultFlag;
        }
        entries.template Vector<Kind>(i, value, flag);
    }
}

template<class Entries>
void FloatsFromCurves(const ValueArray& defaults, const SampledCurves& curves, const AnimationSetClip& bindings, const Entries& entries, bool defaultFlag,
                      const ValueArrayMask* readMask)
{
    const float* fallback = defaults.m_FloatValues.Get();
    const uint8_t* read = readMask == nullptr ? nullptr : readMask->m_FloatValues.Get();
    const int16_t* table = bindings.floatCurve;
    const float* sampled = curves.values;
    const uint32_t sampledCount = curves.count;
    const uint32_t count = entries.FloatCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        if (read != nullptr && read[i] == 0)
            continue;
        // A missing table counts as unbound for every entry, so the defaults are used throughout.
        const int32_t k = table == nullptr ? -1 : table[i];
        const bool bound = k >= 0 && uint32_t(k) < sampledCount;
        entries.Float(i, bound ? sampled[k] : fallback[i], bound || defaultFlag);
    }
}

// One source of a mix for the walk over positions or scales, its arrays resolved once.
struct VectorSource
{
    const int16_t* table;
    const float* values;
    uint32_t count;
    // Curve indices below it have a fourth float after their three: count - 3, or 0 for none.
    uint32_t wholeLoads;
    const float4* fallback;
    float weight;
    // Whether an unbound entry contributes its default to the mix or nothing at all.
    bool defaultFlag;
};

// Adds one source's position or scale i into an entry's running mix and sum; false when the
// source gives the entry nothing (unbound, its default unflagged).
template<bool HasTable = false>
inline bool AddVectorSource(const VectorSource& source, vec weight, vec keepXYZ, uint32_t i, vec& mixed, float& sum)
{
    // With HasTable the caller vouches that the table is there and the null test drops out at
    // compile time. Without a table the index is -1, which leads to the default or to no
    // contribution.
    const int32_t k = HasTable || source.table != nullptr ? source.table[i] : -1;
    vec value;
    // A negative index is past every limit as unsigned.
    if (uint32_t(k) < source.wholeLoads)
        value = Ops::And(Ops::Load(source.values + k), keepXYZ);
    else if (k >= 0 && uint32_t(k) + 3 <= source.count)
        value = Read3(source.values, k);
    else if (source.defaultFlag)
        value = Load(source.fallback[i]);
    else
        return false;
    // The mix stays undivided and the sum of weights is kept beside it. Weights 0.25 and 0.75 on
    // values 4 and 8 give 1 + 6 = 7 with sum 1; if the first source gives nothing, the mix is 6
    // and the sum 0.75.
    mixed = Ops::Add(mixed, Ops::Mul(weight, value));
    sum = sum + source.weight;
    return true;
}

// The positions or scales of every source of a mix, entry by entry: for each entry the sources in
// order, as Vector3sFromCurves and the accumulation would take them source by source (the entries
// do not depend on each other), the sum and the weighted values kept in registers until the
// entry's last source. Two sources with curve tables are taken from locals (AnimatorFrame bench: a
// blend tree's two clips), anything else from the array.
void Vector3sFromAllCurves(const VectorSource* sources, uint32_t sourceCount, const uint8_t* read, uint32_t count, float4* out, float* sums,
                           uint8_t* written)
{
    const vec keepXYZ = Ops::Less(Ops::Set(0.0f, 0.0f, 0.0f, 1.0f), Ops::Splat(0.5f));
    const auto entry = [&](uint32_t i, auto addSources) {
        if (read != nullptr && read[i] == 0)
            return;
        // An entry already flagged is continued from its stored mix and sum; otherwise both start
        // from zero. The caller must therefore clear the written flags before a new mix, while old
        // contents of out and sums do no harm.
        const bool before = written[i] != 0;
        vec mixed = before ? Load(out[i]) : Ops::Splat(0.0f);
        float sum = before ? sums[i] : 0.0f;
        // When no source contributed, value, sum and flag all stay as they were.
        if (!addSources(i, mixed, sum))
            return;
        Store(out[i], mixed);
        sums[i] = sum;
        written[i] = 1;
    };
    if (sourceCount == 2 && sources[0].table != nullptr && sources[1].table != nullptr)
    {
        // The flags written in the loop are bytes, which may alias any object; local copies spare
        // reloading the sources after each store.
        const VectorSource first = sources[0], second = sources[1];
        const vec firstWeight = Ops::Splat(first.weight), secondWeight = Ops::Splat(second.weight);
        for (uint32_t i = 0; i < count; ++i)
            entry(i, [&](uint32_t e, vec& mixed, float& sum) {
                // Both calls are made before their results are joined: inside the || itself, a
                // first success would skip the second source.
                const bool fromFirst = AddVectorSource<true>(first, firstWeight, keepXYZ, e, mixed, sum);
                const bool fromSecond = AddVectorSource<true>(second, secondWeight, keepXYZ, e, mixed, sum);
                return fromFirst || fromSecond;
            });
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        entry(i, [&](uint32_t e, vec& mixed, float& sum) {
            bool added = false;
            // The call stands left of ||, so each source is still added after an earlier one has
            // succeeded.
            for (uint32_t s = 0; s < sourceCount; ++s)
                added = AddVectorSource(sources[s], Ops::Splat(sources[s].weight), keepXYZ, e, mixed, sum) || added;
            return added;
        });
}

// Kind 0 positions, kind 2 scales.
template<int Kind>
void Vector3sFromAllCurves(const MixedCurves* mixed, uint32_t sourceCount, const ValueArrayMask* readMask, ValueArray& output, ValueArrayMask& writtenMask,
                           ValueArrayWeight& weights)
{
    const uint32_t count = Kind == 0 ? output.m_PositionCount : output.m_ScaleCount;
    if (count == 0)
        return;
    constexpr uint32_t kOnStack = 8;
    VectorSource sources[kOnStack];
    // Bounded by the stack array as well as by the source count. With more than 8 sources these
    // records go unused, and the calls in batches below build their own.
    for (uint32_t s = 0; s < sourceCount && s < kOnStack; ++s)
    {
        const MixedCurves& m = mixed[s];
        // With 10 floats wholeLoads is 7, so index 6 is the last one read with a four-float load.
        // Fewer than 3 floats give 0, since the unsigned subtraction would wrap to a huge limit.
        sources[s] = VectorSource{Kind == 0 ? m.bindings->positionCurve : m.bindings->scaleCurve,
                                  m.curves.values,
                                  m.curves.count,
                                  m.curves.count >= 3 ? m.curves.count - 3 : 0,
                                  Kind == 0 ? m.defaults->m_PositionValues.Get() : m.defaults->m_ScaleValues.Get(),
                                  m.weight,
                                  m.defaultFlag};
    }
    const uint8_t* read = readMask == nullptr ? nullptr : Kind == 0 ? readMask->m_PositionValues.Get() : readMask->m_ScaleValues.Get();
    float4* out = Kind == 0 ? output.m_PositionValues.Get() : output.m_ScaleValues.Get();
    float* sums = Kind == 0 ? weights.m_PositionValues.Get() : weights.m_ScaleValues.Get();
    uint8_t* written = Kind == 0 ? writtenMask.m_PositionValues.Get() : writtenMask.m_ScaleValues.Get();
    // More sources than fit are taken in batches: 11 become 8 and then 3. The second batch picks
    // up each entry from its stored mix, sum and flag, so the sources are still added in their
    // order.
    if (sourceCount <= kOnStack)
        Vector3sFromAllCurves(sources, sourceCount, read, count, out, sums, written);
    else
        for (uint32_t first = 0; first < sourceCount; first += kOnStack)
            Vector3sFromAllCurves<Kind>(mixed + first, std::min(kOnStack, sourceCount - first), readMask, output, writtenMask, weights);
}

// Every entry of the entries' counts from the curves or the defaults (ValueArrayFromCurves).
template<class Entries>
void EntriesFromCurves(const ValueArray& defaults, const SampledCurves& curves, const AnimationSetClip& bindings, uint32_t referenceStride,
                       const Entries& entries, bool defaultFlag, const ValueArrayMask* readMask, bool withVector3s = true)
{
    // A caller that mixes positions and scales itself passes withVector3s as false; otherwise they
    // would be added twice.
    if (withVector3s && entries.VectorCount(0) != 0)
        Vector3sFromCurves<0>(bindings.positionCurve, defaults.m_PositionValues.Get(), curves, entries,
                              readMask != nullptr ? readMask->m_PositionValues.Get() : nullptr, defaultFlag);
    for (uint32_t i = 0; i < entries.VectorCount(1); ++i)
        if (Masked(readMask, &ValueArrayMask::m_QuaternionValues, i))
            QuaternionFromCurves(i, defaults, curves, bindings, entries, defaultFlag);
    if (withVector3s && entries.VectorCount(2) != 0)
        Vector3sFromCurves<2>(bindings.scaleCurve, defaults.m_ScaleValues.Get(), curves, entries, readMask != nullptr ? readMask->m_ScaleValues.Get() : nullptr,
                              defaultFlag);
    // Integers do not look at the read mask.
    for (uint32_t i = 0; i < entries.IntCount(); ++i)
        IntFromCurves(i, defaults, curves, bindings, referenceStride, entries, defaultFlag);
    FloatsFromCurves(defaults, curves, bindings, entries, defaultFlag, readMask);
}

// ---- From clip deltas ----
struct Deltas
{
    const ValueDelta* pairs;
    uint32_t count;
    const float* reference;
    uint32_t referenceCount;
};

// The result only points into the constant, which must outlive it.
Deltas DeltasOf(const ClipMuscleConstant& constant)
{
    return Deltas{constant.m_ValueArrayDelta.Get(), constant.m_ValueArrayCount, constant.m_ValueArrayReferencePose.Get(), constant.m_ValueArrayReferencePoseCount};
}

// start, stop and reference of width floats from curve k (reference: the start where the
// constant has no reference pose for them).
void ReadDeltas(const Deltas& d, int32_t k, uint32_t width, float* start, float* stop, float* reference)
{
    // The reference is taken for the whole group of floats or not at all. With width 3, index 4
    // and 6 reference floats, index 6 is missing, so all three references equal their starts. The
    // pairs themselves are not checked here: the index must have passed Bound for this width.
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
    // Zeroed first, so that positions and scales, which fill three floats, get 0 in the fourth.
    float s[4] = {}, t[4] = {}, r[4] = {};
    if (k >= 0)
    {
        ReadDeltas(d, k, width, s, t, r);
        start = float4{s[0], s[1], s[2], s[3]};
        stop = float4{t[0], t[1], t[2], t[3]};
        reference = float4{r[0], r[1], r[2], r[3]};
        return true;
    }
    // Euler curves are tried only for a quaternion entry without a usable quaternion curve. When
    // this fails too, the three outputs are left untouched.
    const int32_t e = kind == 1 ? Bound(bindings.eulerCurve, i, 3, d.count) : -1;
    if (e < 0)
        return false;
    ReadDeltas(d, e, 3, s, t, r);
    // One rotation order holds for start, stop and reference; without an order table it is 0.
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

// In the same kind order as VectorsOf, so one loop index selects both the values and their flags.
const OffsetPtr<uint8_t> ValueArrayMask::*const kVectorFlags[3] = {&ValueArrayMask::m_PositionValues, &ValueArrayMask::m_QuaternionValues,
                                                                   &ValueArrayMask::m_ScaleValues};

void FloatsFromDeltas(const Deltas& d, const AnimationSetClip& bindings, const ValueArrayMask* readMask, ValueArray& start, ValueArray& stop,
                      ValueArray& reference)
{
    // The count comes from start alone; stop and reference are written at the same indices and
    // must be at least as long.
    for (uint32_t i = 0; i < start.m_FloatCount; ++i)
    {
        const int32_t k = Bound(bindings.floatCurve, i, 1, d.count);
        // Unbound or masked-out floats are not written, so the caller must have put meaningful
        // values into all three arrays beforehand.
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
    // Both indices start at -1, since 0 is a valid array index.
    set->index0 = -1;
    set->index1 = -1;
    AnimationSetClip* clips = allocator.AllocateArray<AnimationSetClip>(clipCount, 8);
    // clips and clipCount are set together and only on success, so the count never promises clips
    // that were not allocated. The set itself is returned either way, and the caller has to look
    // at clips.
    if (clips != nullptr)
    {
        // Zeroing makes every table pointer null, which the fills read as unbound and
        // DestroyAnimationSet as nothing to free.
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
    // The eight index tables of each clip belong to the set and go before the clip array that
    // holds their pointers. referenceTable is not released here.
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
    // Degrees become radians, are halved, and become whole turns, since the cosine takes turns: 90
    // degrees gives 0.125, an eighth of a turn or 45 degrees.
    const vec turns = Ops::Mul(Ops::Mul(Ops::Mul(Ops::Set(x, y, z, 0), Ops::Splat(0.017453292f)), Ops::Splat(0.5f)), Ops::Splat(0.15915494f));
    const vec c = Ops::CosTurns(turns);
    // The sine is the cosine a quarter turn earlier, so one routine gives both.
    const vec s = Ops::CosTurns(Ops::Sub(turns, Ops::Splat(0.25f)));
    const float cx = Ops::Lane<0>(c), cy = Ops::Lane<1>(c), cz = Ops::Lane<2>(c);
    const float sx = Ops::Lane<0>(s), sy = Ops::Lane<1>(s), sz = Ops::Lane<2>(s);
    // Lanes are x, y, z, w: a holds the products with the cosine of y, b those with its sine. For
    // x = 90 and y = z = 0, b is zero and a is (0.7071, 0, 0, 0.7071), a quarter turn about x.
    const vec a = Ops::Mul(Ops::Mul(Ops::Set(sx, sx, cx, cx), Ops::Splat(cy)), Ops::Set(cz, sz, sz, cz));
    const vec b = Ops::Mul(Ops::Mul(Ops::Set(cx, cx, sx, sx), Ops::Splat(sy)), Ops::Set(sz, cz, cz, sz));
    // An order outside 0 to 5 is treated as order 0 instead of reading past the table.
    const float (&signs)[2][4] = kEulerSigns[order >= 0 && order < 6 ? order : 0];
    float4 q;
    Store(q, Ops::Add(Ops::Mul(Ops::Load(signs[0]), a), Ops::Mul(Ops::Load(signs[1]), b)));
    return q;
}

void ValueArrayFromCurves(const ValueArray& defaults, const SampledCurves& curves, const AnimationSetClip& bindings, uint32_t referenceStride,
                          ValueArray& destination, ValueArrayMask& writtenMask, bool defaultFlag, const ValueArrayMask* readMask)
{
    // The destination's counts set the range, so the defaults, the written mask and any read mask
    // must hold at least as many entries of each kind.
    EntriesFromCurves(defaults, curves, bindings, referenceStride, StoredEntries(destination, writtenMask), defaultFlag, readMask);
}

void ValueArrayAccumulateFromCurves(const MixedCurves* sources, uint32_t sourceCount, uint32_t referenceStride, const ValueArrayMask* readMask,
                                    ValueArray& output, ValueArrayMask& writtenMask, ValueArrayWeight& weights)
{
    // The other kinds source by source, when there are any.
    const bool others = output.m_QuaternionCount != 0 || output.m_IntCount != 0 || output.m_FloatCount != 0;
    // Quaternions, integers and floats go through the entries object one source at a time. When
    // the output has none of them, the loop condition ends the loop before the first source.
    for (uint32_t s = 0; others && s < sourceCount; ++s)
    {
        const MixedCurves& source = sources[s];
        const AccumulatedEntries entries(ValueArrayAccumulation(output, writtenMask, weights, source.weight));
        EntriesFromCurves(*source.defaults, source.curves, *source.bindings, referenceStride, entries, source.defaultFlag, readMask, false);
    }
    // Positions and scales are mixed entry by entry over all sources at once. They share no
    // entries with the kinds above, so the order of the passes does not matter.
    Vector3sFromAllCurves<0>(sources, sourceCount, readMask, output, writtenMask, weights);
    Vector3sFromAllCurves<2>(sources, sourceCount, readMask, output, writtenMask, weights);
}

// Has the same parameter types as ValueArrayFromCurves, so either can be called in the same way.
// The stride goes unnamed because only integer references use it.
void FloatValuesFromCurves(const ValueArray& defaults, const SampledCurves& curves, const AnimationSetClip& bindings, uint32_t,
                           ValueArray& destination, ValueArrayMask& writtenMask, bool defaultFlag, const ValueArrayMask* readMask)
{
    if (destination.m_FloatCount != 0)
        FloatsFromCurves(defaults, curves, bindings, StoredEntries(destination, writtenMask), defaultFlag, readMask);
}

void ValueArrayEntryFromCurves(int32_t position, int32_t quaternion, int32_t scale, const ValueArray& defaults, const SampledCurves& curves,
                               const AnimationSetClip& bindings, ValueArray& destination, ValueArrayMask& writtenMask, bool defaultFlag)
{
    // A negative index means that the node has no such value. Indices of 0 or more are not checked
    // against the counts, and no read mask is consulted.
    if (position < 0 && quaternion < 0 && scale < 0)
        return;
    const StoredEntries entries(destination, writtenMask);
    if (position >= 0)
        Vector3FromCurves<0>(uint32_t(position), bindings.positionCurve, defaults.m_PositionValues.Get(), curves, entries, defaultFlag);
    if (quaternion >= 0)
        QuaternionFromCurves(uint32_t(quaternion), defaults, curves, bindings, entries, defaultFlag);
    if (scale >= 0)
        Vector3FromCurves<2>(uint32_t(scale), bindings.scaleCurve, defaults.m_ScaleValues.Get(), curves, entries, defaultFlag);
}

void ValueArraysFromClipDeltas(const ClipMuscleConstant& constant, const AnimationSetClip& bindings, const ValueArrayMask* readMask, ValueArray& start,
                               ValueArray& stop, ValueArray& reference)
{
    const Deltas d = DeltasOf(constant);
    for (int kind = 0; kind < 3; ++kind)
    {
        // start alone gives the counts, so stop and reference need at least as many entries.
        // Entries that are unbound or masked out keep what the caller put there.
        const uint32_t count = kind == 0 ? start.m_PositionCount : kind == 1 ? start.m_QuaternionCount : start.m_ScaleCount;
        for (uint32_t i = 0; i < count; ++i)
            if (Masked(readMask, kVectorFlags[kind], i))
                VectorFromDeltas(kind, i, d, bindings, VectorsOf(start, kind)[i], VectorsOf(stop, kind)[i], VectorsOf(reference, kind)[i]);
    }
    // Integers are not touched: only positions, quaternions, scales and floats are taken from the
    // deltas.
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
    // By kind: no translation, no rotation, unit scale.
    const float4 identity[3] = {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
    math::xform* results[3] = {&start, &stop, &reference};
    for (int kind = 0; kind < 3; ++kind)
    {
        // All three results start at the identity, and a part with a negative index, masked out or
        // unbound keeps it. The transforms are thus written in full, whatever they held before.
        float4 values[3] = {identity[kind], identity[kind], identity[kind]};
        if (index[kind] >= 0 && Masked(readMask, kVectorFlags[kind], uint32_t(index[kind])) &&
            !VectorFromDeltas(kind, uint32_t(index[kind]), d, bindings, values[0], values[1], values[2]))
            values[0] = values[1] = values[2] = identity[kind];
        for (int r = 0; r < 3; ++r)
        {
            // The copies for t and s move sizeof(float4) bytes, so each of those members must
            // occupy at least that much.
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
    // With skipRoot node 0 is passed over and its output transform stays as it was.
    for (uint32_t n = skipRoot ? 1 : 0; n < nodeCount; ++n)
    {
        // With a filter, only nodes marked -1 are filled; any other value leaves that node's
        // output alone.
        if (nodeFilter != nullptr && nodeFilter[n] != -1)
            continue;
        const math::xform& fallback = defaultPose.m_X.Get()[n];
        math::xform& x = output.m_X.Get()[n];
        // Three indices per node, for position, quaternion and scale: node 2 uses elements 6, 7
        // and 8. Each part falls back to the default pose separately when its index is negative,
        // so a node may mix animated and default parts. Other indices are used unchecked and must
        // lie within the value arrays.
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
