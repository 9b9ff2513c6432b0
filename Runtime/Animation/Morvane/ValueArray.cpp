/*
 * Keeps animation values in one array per kind (positions, quaternions, scales, floats, integers,
 * booleans) and blends them under per-entry flags and weights. A constant table gives each entry
 * an id, a kind and an index into that kind's array; value, mask and weight records are sized by
 * counting its kinds, so records made from one table share indexes. To mix sources, accumulate
 * calls keep written flags and weight sums, and one default fill then makes up sums short of 1.
 * Layer blending goes from the lowest layer up, the written flags telling whether the output or
 * the base lies below.
 */
#include "Runtime/Animation/Morvane/ValueArray.h"
#include "Runtime/Animation/Morvane/ValueArrayAccumulation.h"
#include <cstring>
#include <initializer_list>

namespace Morvane::animation
{
using math::float4;
using math::Load;
using math::Store;
using math::vec;
typedef Float4Ops Ops;

namespace
{
// ---- Counting and carving ----
struct KindCounts
{
    // Triggers are counted under bools, because both kinds live in the same byte array.
    uint32_t positions = 0, quaternions = 0, scales = 0, floats = 0, ints = 0, bools = 0;
};

KindCounts CountKinds(const ValueArrayConstant& constant)
{
    KindCounts counts;
    for (uint32_t i = 0; i < constant.m_Count; ++i)
    {
        // An entry of a type not listed here adds to no count, so it gets no storage in the
        // records sized from these counts.
        switch (constant.m_ValueArray.Get()[i].m_Type)
        {
        case kFloatType: ++counts.floats; break;
        case kIntType: ++counts.ints; break;
        case kBoolType:
        case kTriggerType: ++counts.bools; break;
        case kPositionType: ++counts.positions; break;
        case kQuaternionType: ++counts.quaternions; break;
        case kScaleType: ++counts.scales; break;
        default: break;
        }
    }
    return counts;
}

// Takes count elements of T from the front of a block sized in advance; null for none.
template<class T>
T* Carve(uint8_t*& cursor, uint32_t count, size_t alignment)
{
    // A kind without entries leaves the cursor where it was, alignment included.
    // DeletePerEntryRecord relies on the null returned here to find where the block starts.
    if (count == 0)
        return nullptr;
    // Rounds the cursor up to the alignment, which must be a power of two for the mask to work.
    // With alignment 4, an address ending in 0x09 becomes 0x0C, and one already ending in 0x0C
    // stays.
    cursor = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(cursor) + alignment - 1) & ~uintptr_t(alignment - 1));
    T* elements = reinterpret_cast<T*>(cursor);
    cursor += sizeof(T) * count;
    return elements;
}

// Sets pointer and count together, so that an empty kind has a null pointer and a count of 0. The
// walks below test the count before they touch the pointer.
template<class T>
void Point(OffsetPtr<T>& pointer, uint32_t& count, T* elements, uint32_t n)
{
    pointer.Set(elements);
    count = n;
}

// Puts the record and its arrays in a single allocation, so DestroyValueArray has one block to
// free. Returns null when the allocation fails.
ValueArray* NewValueArray(const KindCounts& c, RuntimeBaseAllocator& allocator)
{
    // Two positions, one quaternion, three floats and two bools take 16*3 + 4*3 + 2 = 62 bytes
    // after the record. No padding is counted, so the record's own size must already suit the
    // alignment of the first array.
    const size_t size = sizeof(ValueArray) + 16 * size_t(c.positions + c.quaternions + c.scales) + 4 * size_t(c.floats + c.ints) + c.bools;
    uint8_t* block = static_cast<uint8_t*>(allocator.Allocate(size, 64));
    if (block == nullptr)
        return nullptr;
    // Clearing the whole block gives positions, floats, integers and bools their starting value of
    // zero; quaternions and scales get theirs below.
    memset(block, 0, size);
    ValueArray* values = new (block) ValueArray;
    uint8_t* cursor = block + sizeof(ValueArray);
    // The kinds are carved from the widest alignment to the narrowest, 16 then 4 then 1, so no gap
    // opens between two arrays. Another order could need padding that the size does not include.
    Point(values->m_PositionValues, values->m_PositionCount, Carve<float4>(cursor, c.positions, 16), c.positions);
    Point(values->m_QuaternionValues, values->m_QuaternionCount, Carve<float4>(cursor, c.quaternions, 16), c.quaternions);
    Point(values->m_ScaleValues, values->m_ScaleCount, Carve<float4>(cursor, c.scales, 16), c.scales);
    Point(values->m_FloatValues, values->m_FloatCount, Carve<float>(cursor, c.floats, 4), c.floats);
    Point(values->m_IntValues, values->m_IntCount, Carve<int32_t>(cursor, c.ints, 4), c.ints);
    Point(values->m_BoolValues, values->m_BoolCount, Carve<uint8_t>(cursor, c.bools, 1), c.bools);
    // An all-zero quaternion is no rotation and cannot be normalized, so each starts as the
    // identity.
    for (uint32_t i = 0; i < c.quaternions; ++i)
        values->m_QuaternionValues.Get()[i] = float4{0, 0, 0, 1};
    // A scale starts at one on each axis, since zero would collapse whatever it is applied to. The
    // fourth lane is unused by a scale and stays 0.
    for (uint32_t i = 0; i < c.scales; ++i)
        values->m_ScaleValues.Get()[i] = float4{1, 1, 1, 0};
    return values;
}

// A mask or weight record: the record, then one zeroed block of Element carved in the order
// positions, quaternions, scales, floats, integers (the record alone when there are no entries).
template<class Record, class Element>
Record* NewPerEntryRecord(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator)
{
    const KindCounts c = CountKinds(constant);
    Record* record = NewBlobRecord<Record>(&allocator, 8);
    // Bools and triggers are left out: masks and weights have no array for them, so the masked
    // copies and the blends below pass them by.
    const uint32_t total = c.positions + c.quaternions + c.scales + c.floats + c.ints;
    Element* block = record != nullptr && total > 0 ? allocator.AllocateArray<Element>(total, alignof(Element)) : nullptr;
    // Reached when the record failed (null is returned), when there is nothing to carve, and when
    // the block failed. A non-null result therefore does not prove that the arrays exist.
    if (block == nullptr)
        return record;
    // Zero means flag not set in a mask and nothing accumulated in a weight record, which is the
    // state an accumulation starts from.
    memset(block, 0, sizeof(Element) * total);
    uint8_t* cursor = reinterpret_cast<uint8_t*>(block);
    Point(record->m_PositionValues, record->m_PositionCount, Carve<Element>(cursor, c.positions, alignof(Element)), c.positions);
    Point(record->m_QuaternionValues, record->m_QuaternionCount, Carve<Element>(cursor, c.quaternions, alignof(Element)), c.quaternions);
    Point(record->m_ScaleValues, record->m_ScaleCount, Carve<Element>(cursor, c.scales, alignof(Element)), c.scales);
    Point(record->m_FloatValues, record->m_FloatCount, Carve<Element>(cursor, c.floats, alignof(Element)), c.floats);
    Point(record->m_IntValues, record->m_IntCount, Carve<Element>(cursor, c.ints, alignof(Element)), c.ints);
    return record;
}

// Frees what NewPerEntryRecord made: one block for the arrays, then the record. The block goes
// first because its address is read from the record.
template<class Record>
void DeletePerEntryRecord(Record* record, RuntimeBaseAllocator& allocator)
{
    if (record == nullptr)
        return;
    // The block starts with the first non-empty array.
    for (auto* first : {record->m_PositionValues.Get(), record->m_QuaternionValues.Get(), record->m_ScaleValues.Get(), record->m_FloatValues.Get(),
                        record->m_IntValues.Get()})
        if (first != nullptr)
        {
            // With no positions and five quaternions, the quaternion pointer is the start of the
            // block. The loop must stop there, as later non-null pointers lead into the middle of
            // the same block and must not be freed.
            allocator.Deallocate(first);
            break;
        }
    allocator.Deallocate(record);
}

// ---- Element rules ----

// The rotation q scaled by w toward identity.
inline vec ScaledRotation(vec q, float w)
{
    // Scaling x, y and z while keeping the fourth lane scales the tangent of the half angle, not
    // the angle itself. A 90 degree turn (0, 0, 0.707, 0.707) at w 0.5 becomes (0, 0, 0.354,
    // 0.707), normalized (0, 0, 0.447, 0.894), about 53 degrees. At w 1 the rotation is unchanged,
    // at w 0 it is the identity.
    return math::QuatNormalize(Ops::Mul(q, Ops::Set(w, w, w, 1.0f)));
}

// The output already holds values multiplied by their weights, so the default enters with the
// weight still missing. A value 4 at weight 0.75 stands as 3; with default 8 it becomes 3 + 0.25 *
// 8 = 5. A sum of 1 or more leaves the output as it is, without dividing by the sum.
inline void FillLinear(float4& out, float sum, const float4* fallback)
{
    if (fallback != nullptr && sum < 1.0f)
        Store(out, Ops::Add(Load(out), Ops::Mul(Ops::Splat(1.0f - sum), Load(*fallback))));
}

inline void FillRotation(float4& out, float sum, const float4* fallback)
{
    // q and -q are the same rotation but would cancel when added, so the default is brought to the
    // side of the accumulated quaternion before the addition.
    vec q = Load(out);
    if (fallback != nullptr && sum < 1.0f)
        q = Ops::Add(q, IntoHemisphereOf(q, Ops::Mul(Ops::Splat(1.0f - sum), Load(*fallback))));
    // Runs with or without a default: a weighted sum of quaternions is in general not of unit
    // length, so this step is what turns it back into a rotation.
    Store(out, math::QuatNormalize(q));
}

// The scalar form of FillLinear, with the same weights.
inline void FillFloat(float& out, float sum, const float* fallback)
{
    if (fallback != nullptr && sum < 1.0f)
        out = out + (1.0f - sum) * *fallback;
}

// An additive layer is a difference, added at its weight; any other layer replaces what is below
// by the share w. With 2 below and 10 in the layer at w 0.25, additive gives 2 + 2.5 = 4.5 and
// replacing gives 2 + 0.25 * 8 = 4. Weights above 1 act as 1 when replacing but still scale an
// additive layer.
inline vec LayerLinear(vec below, vec layer, bool additive, float w)
{
    if (additive)
        return Ops::Add(Ops::Mul(layer, Ops::Splat(w)), below);
    return w >= 1.0f ? layer : Ops::Add(below, Ops::Mul(Ops::Splat(w), Ops::Sub(layer, below)));
}

inline vec LayerRotation(vec below, vec layer, bool additive, float w)
{
    // The difference is multiplied on the right, which matches SubtractVector: that stores
    // conj(reference) * value, so applying it to the reference at full weight returns the value.
    // Swapping the operands here would need the same change there.
    if (additive)
        return Ops::QuatMul(below, ScaledRotation(layer, w));
    if (w >= 1.0f)
        return layer;
    // Interpolates in a straight line between the two quaternions and normalizes. The layer is
    // first brought to the hemisphere of what is below, so that the blend takes the shorter way
    // round.
    return math::QuatNormalize(Ops::Add(below, Ops::Mul(Ops::Splat(w), Ops::Sub(IntoHemisphereOf(below, layer), below))));
}

// Same rule as LayerLinear for one float: 2 below and 10 in the layer at w 0.25 give 2.5 + 1.5 =
// 4.
inline float LayerFloat(float below, float layer, bool additive, float w)
{
    if (additive)
        return layer * w + below;
    return w >= 1.0f ? layer : layer * w + (1.0f - w) * below;
}

// Turns out by the share w of the rotation that leads from b to a. When out equals b and w is 1,
// the result is a.
inline vec DifferenceRotation(vec out, vec a, vec b, float w)
{
    return math::QuatNormalize(Ops::QuatMul(out, ScaledRotation(Ops::QuatMul(Ops::QuatConj(b), a), w)));
}

// ---- Array walks ----
template<class Step>
void EachMasked(uint32_t count, const uint8_t* flags, Step step)
{
    // With a count of 0 the flags are not read, so a null pointer from an empty kind is accepted.
    // Any non-zero byte counts as set.
    for (uint32_t i = 0; i < count; ++i)
        if (flags[i])
            step(i);
}

void FillDefaultFloatArray(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weights, ValueArray& output)
{
    // Without defaults there is nothing to add, and floats need no normalizing as rotations do, so
    // the accumulated values stand.
    if (output.m_FloatCount == 0 || defaults == nullptr)
        return;
    float* out = output.m_FloatValues.Get();
    const float* sums = weights.m_FloatValues.Get();
    const float* fallback = defaults->m_FloatValues.Get();
    EachMasked(output.m_FloatCount, mask.m_FloatValues.Get(), [&](uint32_t i) { FillFloat(out[i], sums[i], fallback + i); });
}

void BlendLayerFloatArray(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive, ValueArray& output,
                          ValueArrayMask& written, float w)
{
    EachMasked(output.m_FloatCount, layerMask.m_FloatValues.Get(), [&](uint32_t i) {
        uint8_t& flag = written.m_FloatValues.Get()[i];
        float& out = output.m_FloatValues.Get()[i];
        // The flag tells whether a lower layer has already written this entry. If not, the base is
        // what lies below, so it must be read before it is set on the next line. Base 1 with a
        // layer 3 at 0.5 gives 2; a second layer 6 at 0.5 then starts from 2 and gives 4.
        out = LayerFloat(flag ? out : base.m_FloatValues.Get()[i], layer.m_FloatValues.Get()[i], additive, w);
        flag = 1;
    });
}

// Turns values into differences from the reference, in place; doing it twice would subtract the
// reference twice.
void SubtractFloatArray(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values)
{
    EachMasked(values.m_FloatCount, mask.m_FloatValues.Get(), [&](uint32_t i) { values.m_FloatValues.Get()[i] -= reference.m_FloatValues.Get()[i]; });
}

// Moves the output by the change from b to a. An output of 10 with a 7, b 3 and w 0.5 becomes 10 +
// 0.5 * 4 = 12.
void AddDifferenceFloatArray(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& output, float w)
{
    EachMasked(output.m_FloatCount, mask.m_FloatValues.Get(), [&](uint32_t i) {
        float& out = output.m_FloatValues.Get()[i];
        out = out + w * (a.m_FloatValues.Get()[i] - b.m_FloatValues.Get()[i]);
    });
}

// The three vector kinds of a record by number: 0 positions, 1 quaternions, 2 scales.
template<class Record>
auto Vectors(Record& r, int kind)
{
    // Works on value, mask and weight records alike because their fields share names, and gives
    // vectors, flags or sums accordingly. A kind other than 0 or 1 ends up at the scales, so
    // callers must stay within 0 to 2.
    return kind == 0 ? r.m_PositionValues.Get() : kind == 1 ? r.m_QuaternionValues.Get() : r.m_ScaleValues.Get();
}
template<class Record>
uint32_t VectorCount(const Record& r, int kind)
{
    return kind == 0 ? r.m_PositionCount : kind == 1 ? r.m_QuaternionCount : r.m_ScaleCount;
}

// The whole-array walks of an accumulation, the arrays resolved once per kind: a flag written
// through a byte may alias the offsets, which the compiler would otherwise read again for every
// value, and the kind is known for the whole walk.
void AccumulateFloatArray(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& output, ValueArrayMask& written,
                          ValueArrayWeight& weights, float w)
{
    // The output's count bounds the walk. Source, source mask, written flags and weights must all
    // have at least that many floats.
    if (output.m_FloatCount == 0)
        return;
    float* out = output.m_FloatValues.Get();
    float* sums = weights.m_FloatValues.Get();
    uint8_t* flags = written.m_FloatValues.Get();
    const float* in = source.m_FloatValues.Get();
    EachMasked(output.m_FloatCount, sourceMask.m_FloatValues.Get(), [&](uint32_t i) { AccumulateFloat(out[i], sums[i], flags[i], in[i], w); });
}

// One element of what AccumulateVectorArray does for a whole kind. The two must follow the same
// rules, or a transform accumulated alone would differ from the same one in a full pass.
void AccumulateVector(int kind, uint32_t i, const ValueArray& source, ValueArray& output, ValueArrayMask& written, ValueArrayWeight& weights, float w)
{
    // The value is multiplied by w here, and w is also passed on separately so that the weight sum
    // can be kept beside it.
    const vec weighted = Ops::Mul(Ops::Splat(w), Load(Vectors(source, kind)[i]));
    if (kind == 1)
        AccumulateRotation(Vectors(output, 1)[i], Vectors(weights, 1)[i], Vectors(written, 1)[i], weighted, w);
    else
        AccumulateLinear(Vectors(output, kind)[i], Vectors(weights, kind)[i], Vectors(written, kind)[i], weighted, w);
}

void AccumulateVectorArray(int kind, const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& output, ValueArrayMask& written,
                           ValueArrayWeight& weights, float w)
{
    const uint32_t count = VectorCount(output, kind);
    if (count == 0)
        return;
    const uint8_t* from = Vectors(sourceMask, kind);
    const float4* in = Vectors(source, kind);
    float4* out = Vectors(output, kind);
    float* sums = Vectors(weights, kind);
    uint8_t* flags = Vectors(written, kind);
    const vec weight = Ops::Splat(w);
    // Rotations have their own rule, so the kind is decided once outside the loops instead of for
    // each element.
    if (kind == 1)
    {
        for (uint32_t i = 0; i < count; ++i)
            if (from[i])
                AccumulateRotation(out[i], sums[i], flags[i], Ops::Mul(weight, Load(in[i])), w);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (from[i])
            AccumulateLinear(out[i], sums[i], flags[i], Ops::Mul(weight, Load(in[i])), w);
}

// One element of FillVectorArray. A null default still has to reach FillRotation, which normalizes
// the accumulated quaternion in any case.
void FillVector(int kind, uint32_t i, const ValueArray* defaults, const ValueArrayWeight& weights, ValueArray& output)
{
    const float4* fallback = defaults != nullptr ? &Vectors(*defaults, kind)[i] : nullptr;
    if (kind == 1)
        FillRotation(Vectors(output, 1)[i], Vectors(weights, 1)[i], fallback);
    else
        FillLinear(Vectors(output, kind)[i], Vectors(weights, kind)[i], fallback);
}

void FillVectorArray(int kind, const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weights, ValueArray& output)
{
    const uint32_t count = VectorCount(output, kind);
    if (count == 0)
        return;
    const uint8_t* masked = Vectors(mask, kind);
    const float* sums = Vectors(weights, kind);
    const float4* fallback = defaults != nullptr ? Vectors(*defaults, kind) : nullptr;
    float4* out = Vectors(output, kind);
    if (kind == 1)
    {
        // Walked even without defaults, since each flagged quaternion still needs normalizing. For
        // the same reason the test on the sums used below for positions and scales cannot be
        // applied here.
        for (uint32_t i = 0; i < count; ++i)
            if (masked[i])
                FillRotation(out[i], sums[i], fallback != nullptr ? fallback + i : nullptr);
        return;
    }
    // Without defaults a position or scale stays as accumulated: no walk.
    if (fallback == nullptr)
        return;
    // AnimatorFrame bench: the sums mostly reach 1, so four are tested at once and passed over
    // when none falls short of it (whether flagged or not).
    const vec one = Ops::Splat(1.0f);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        // Subtracting 1 leaves a negative lane where a sum falls short. Sums of 1, 1, 0.4 and 1
        // give -0.6 in the third lane, so the group is walked; four sums of 1 give no negative
        // lane and the group is skipped.
        if (!Ops::AnyLessThanZero(Ops::Sub(Ops::Load(sums + i), one)))
            continue;
        // One short sum brings in the whole group, so flags and sums are tested again per element:
        // an unflagged entry is left alone, and FillLinear leaves those whose sum reached 1.
        for (uint32_t j = i; j < i + 4; ++j)
            if (masked[j])
                FillLinear(out[j], sums[j], fallback + j);
    }
    // Takes the last one to three entries singly, since loading four sums there would read past
    // the array. With a count of 10 these are entries 8 and 9.
    for (; i < count; ++i)
        if (masked[i])
            FillLinear(out[i], sums[i], fallback + i);
}

void LayerVector(int kind, uint32_t i, const ValueArray& base, const ValueArray& layer, bool additive, ValueArray& output, ValueArrayMask& written, float w)
{
    uint8_t& flag = Vectors(written, kind)[i];
    float4& out = Vectors(output, kind)[i];
    // Takes the output if a lower layer has written it, else the base. As in the float form, this
    // must be read before the flag is set.
    const vec below = Load(flag ? out : Vectors(base, kind)[i]);
    const vec over = Load(Vectors(layer, kind)[i]);
    Store(out, kind == 1 ? LayerRotation(below, over, additive, w) : LayerLinear(below, over, additive, w));
    flag = 1;
}

// Stores the rotation that leads from the reference to the value, conj(reference) * value, or a
// plain difference for positions and scales. The reference comes as a loaded vector so that value
// arrays and transforms can both supply it.
void SubtractVector(int kind, float4& value, vec reference)
{
    if (kind == 1)
        Store(value, math::QuatNormalize(Ops::QuatMul(Ops::QuatConj(reference), Load(value))));
    else
        Store(value, Ops::Sub(Load(value), reference));
}

// The vector form of AddDifferenceFloatArray; rotations are multiplied on instead of added.
void AddDifferenceVector(int kind, float4& out, vec a, vec b, float w)
{
    if (kind == 1)
        Store(out, DifferenceRotation(Load(out), a, b, w));
    else
        Store(out, Ops::Add(Load(out), Ops::Mul(Ops::Splat(w), Ops::Sub(a, b))));
}

// The transform forms address one element of each vector kind; -1 skips it.
template<class Step>
void EachTransformPart(int32_t position, int32_t quaternion, int32_t scale, Step step)
{
    // The position in this array is the kind number that Vectors and TransformPart expect, so the
    // order must not change. Indexes 4, 7 and -1 lead to step(0, 4) and step(1, 7). Indexes are
    // not compared with the counts, so callers must pass ones in range.
    const int32_t index[3] = {position, quaternion, scale};
    for (int kind = 0; kind < 3; ++kind)
        if (index[kind] >= 0)
            step(kind, uint32_t(index[kind]));
}

// Gives a transform's translation, rotation or scale by the same kind numbers as Vectors.
vec TransformPart(const math::xform& x, int kind)
{
    return kind == 0 ? Load(x.t) : kind == 1 ? Load(x.q) : Load(x.s);
}

// Copies one value between entries of the same kind.
void CopyEntry(const ValueConstant& from, const ValueArray& source, const ValueConstant& to, ValueArray& destination)
{
    // Nothing is converted: a mismatch leaves the destination as it was. That includes a bool
    // against a trigger, although both are stored in the same array.
    if (from.m_Type != to.m_Type)
        return;
    // m_Index counts within the array of the entry's own kind and is not the entry's place in the
    // constant table, so the two sides may differ.
    switch (to.m_Type)
    {
    case kFloatType: destination.m_FloatValues.Get()[to.m_Index] = source.m_FloatValues.Get()[from.m_Index]; break;
    case kIntType: destination.m_IntValues.Get()[to.m_Index] = source.m_IntValues.Get()[from.m_Index]; break;
    case kBoolType:
    case kTriggerType: destination.m_BoolValues.Get()[to.m_Index] = source.m_BoolValues.Get()[from.m_Index]; break;
    case kPositionType: destination.m_PositionValues.Get()[to.m_Index] = source.m_PositionValues.Get()[from.m_Index]; break;
    case kQuaternionType: destination.m_QuaternionValues.Get()[to.m_Index] = source.m_QuaternionValues.Get()[from.m_Index]; break;
    case kScaleType: destination.m_ScaleValues.Get()[to.m_Index] = source.m_ScaleValues.Get()[from.m_Index]; break;
    default: break;
    }
}

template<class T>
void CopyPrefix(const OffsetPtr<T>& from, uint32_t fromCount, OffsetPtr<T>& to, uint32_t toCount)
{
    // Only what both sides have is copied. From five values into room for three, the first three
    // are copied; from three into five, the last two keep their old contents.
    const uint32_t n = fromCount < toCount ? fromCount : toCount;
    // An empty kind has a null pointer, which memcpy must not be given even for zero bytes.
    if (n > 0)
        memcpy(static_cast<void*>(to.Get()), from.Get(), sizeof(T) * n);
}

// Every flag array of a mask, in order, with its count.
template<class Step>
void EachFlagArray(ValueArrayMask& mask, Step step)
{
    // CombineMasks pairs these arrays with a source list by position, so a change of order here
    // must be made there too.
    step(mask.m_PositionValues, mask.m_PositionCount);
    step(mask.m_QuaternionValues, mask.m_QuaternionCount);
    step(mask.m_ScaleValues, mask.m_ScaleCount);
    step(mask.m_FloatValues, mask.m_FloatCount);
    step(mask.m_IntValues, mask.m_IntCount);
}

// Mask flags eight at a time: each byte of the word becomes 1 where its flag is set, else 0.
inline uint64_t FlagsSet(uint64_t bytes)
{
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    // Adding 0x7F to the low seven bits raises the top bit when any of them is set, and the sum is
    // at most 0xFE, so nothing carries into the next byte. The OR with the bytes catches a flag of
    // 0x80. So 0x02 gives 0x81 and then 1, 0x80 gives 0xFF and then 1, and 0x00 gives 0x7F and
    // then 0.
    return ((((bytes & kLow7) + kLow7) | bytes) >> 7) & 0x0101010101010101ull;
}

// Eight values in a row, through a buffer of fixed size: loads and stores in line, whatever the
// arrays (AnimatorFrame bench: the masked copies of a pass).
template<class T>
inline void CopyRunOfEight(const T* in, T* out)
{
    // All eight values are read before the first is written, so the result is right even if the
    // two runs overlap.
    T run[8];
    memcpy(static_cast<void*>(run), in, sizeof(run));
    memcpy(static_cast<void*>(out), run, sizeof(run));
}

// The values whose flag equals set, and with marks the flags ORed into them (the destination's
// mask); resolved once: every store through to may alias the offsets, which would otherwise be
// read again for every value. Eight flags are tested at a time (AnimatorFrame bench: the masks of
// a pass are mostly all set): eight to copy are copied in a row, eight to keep are passed over.
template<class T, bool WithMarks = false>
void CopyMaskedArray(const OffsetPtr<T>& from, OffsetPtr<T>& to, uint32_t count, const OffsetPtr<uint8_t>& flags, bool set = true,
                     OffsetPtr<uint8_t>* marks = nullptr)
{
    constexpr uint64_t kAll = 0x0101010101010101ull;
    if (count == 0)
        return;
    const T* in = from.Get();
    T* out = to.Get();
    const uint8_t* masked = flags.Get();
    uint8_t* marked = WithMarks ? marks->Get() : nullptr;
    // The pattern for a group to be copied whole; its complement marks a group to be skipped. When
    // copying set flags these are all ones and all zeros, when copying unset flags the reverse.
    const uint64_t copyAll = set ? kAll : 0;
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        uint64_t word;
        // Reading through memcpy puts no alignment demand on the flag array and keeps within the
        // aliasing rules.
        memcpy(&word, masked + i, 8);
        const uint64_t copied = FlagsSet(word);
        if constexpr (WithMarks)
        {
            // The marks must be updated before the tests below, whose continue would otherwise
            // leave a fully copied group unmarked. Marks already set stay set, and each is
            // rewritten as 0 or 1.
            uint64_t mark;
            memcpy(&mark, marked + i, 8);
            mark = FlagsSet(mark) | copied;
            memcpy(marked + i, &mark, 8);
        }
        if (copied == (copyAll ^ kAll))
            continue;
        if (copied == copyAll)
        {
            CopyRunOfEight(in + i, out + i);
            continue;
        }
        // A mixed group is decided flag by flag. With set true and flags 1, 1, 0, 1 at its start,
        // the third value keeps what the destination had.
        for (uint32_t j = i; j < i + 8; ++j)
            if ((masked[j] != 0) == set)
                out[j] = in[j];
    }
    // The last one to seven entries, where a whole word would reach past the flags. With a count
    // of 11 these are entries 8 to 10.
    for (; i < count; ++i)
    {
        if ((masked[i] != 0) == set)
            out[i] = in[i];
        if constexpr (WithMarks)
            marked[i] = uint8_t(marked[i] || masked[i]);
    }
}

// d[i] = op(d[i], s[i]) as flags (0 or 1), the word form wordOp(FlagsSet(d), FlagsSet(s)) over
// eight flags at a time: the masks are a few dozen flags, walked several times per Animator.
template<class Op, class WordOp>
void CombineFlags(uint8_t* d, const uint8_t* s, uint32_t count, Op op, WordOp wordOp)
{
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        // Both words are loaded before the result is stored, so d and s may be the same array, as
        // in ValueArrayMaskInvert.
        uint64_t a, b;
        memcpy(&a, d + i, 8);
        memcpy(&b, s + i, 8);
        const uint64_t r = wordOp(FlagsSet(a), FlagsSet(b));
        memcpy(d + i, &r, 8);
    }
    // Here op gets the raw bytes, not ones reduced to 0 or 1 as wordOp does. It must therefore
    // treat any non-zero byte as set and return 0 or 1, or the tail would differ from the words.
    for (; i < count; ++i)
        d[i] = op(d[i], s[i]);
}

template<class Op, class WordOp>
void CombineMasks(const ValueArrayMask& source, ValueArrayMask& destination, Op op, WordOp wordOp)
{
    // Listed in the order in which EachFlagArray visits the destination, since k advances by one
    // per visit. The lengths come from the destination, so the source needs at least as many flags
    // of each kind.
    const OffsetPtr<uint8_t>* from[5] = {&source.m_PositionValues, &source.m_QuaternionValues, &source.m_ScaleValues, &source.m_FloatValues,
                                         &source.m_IntValues};
    int k = 0;
    EachFlagArray(destination, [&](OffsetPtr<uint8_t>& flags, uint32_t count) { CombineFlags(flags.Get(), from[k++]->Get(), count, op, wordOp); });
}
} // namespace

// ---- Creation ----
ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, RuntimeBaseAllocator& allocator)
{
    // Returns null only when the record itself cannot be had. If the entries fail, the result is a
    // record with a count of 0, so callers who need the entries must compare m_Count.
    ValueArrayConstant* constant = NewBlobRecord<ValueArrayConstant>(&allocator, 8);
    if (constant != nullptr)
        InitValueArrayConstant(constant, type, count, allocator);
    return constant;
}

void InitValueArrayConstant(ValueArrayConstant* constant, uint32_t type, uint32_t count, RuntimeBaseAllocator& allocator)
{
    // Emptied before allocating, so that a failure below leaves a usable empty table. Entries held
    // before are not freed here, so the record should not own any.
    constant->m_Count = 0;
    constant->m_ValueArray.Set(nullptr);
    ValueConstant* entries = allocator.AllocateArray<ValueConstant>(count, 4);
    if (entries == nullptr)
        return;
    // Entry i points at element i of its kind, which fits because all entries share one type. For
    // type float and count 3 the indexes are 0, 1 and 2.
    for (uint32_t i = 0; i < count; ++i)
        entries[i] = ValueConstant{0, type, i};
    Point(constant->m_ValueArray, constant->m_Count, entries, count);
}

// Copies the first count entries, which the source table must have. The type and indexes set on
// creation are placeholders that the copy overwrites.
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& constant, uint32_t count, RuntimeBaseAllocator& allocator)
{
    ValueArrayConstant* copy = CreateValueArrayConstant(kLastType, count, allocator);
    // The count differs when the entries could not be allocated; copying then would write through
    // a null pointer.
    if (copy != nullptr && copy->m_Count == count && count > 0)
        memcpy(copy->m_ValueArray.Get(), constant.m_ValueArray.Get(), sizeof(ValueConstant) * count);
    return copy;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, RuntimeBaseAllocator& allocator)
{
    if (constant == nullptr)
        return;
    // The entries go before the record, because the pointer to them is stored in it.
    if (!constant->m_ValueArray.IsNull())
        allocator.Deallocate(constant->m_ValueArray.Get());
    allocator.Deallocate(constant);
}

ValueArray* CreateValueArray(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator)
{
    return NewValueArray(CountKinds(constant), allocator);
}

// Keeps the float indexes of the table while the other kinds stay empty, so whole-array functions
// bounded by this record's counts pass over those kinds.
ValueArray* CreateFloatValueArray(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator)
{
    KindCounts floats;
    floats.floats = CountKinds(constant).floats;
    return NewValueArray(floats, allocator);
}

void DestroyValueArray(ValueArray* values, RuntimeBaseAllocator& allocator)
{
    // The arrays lie in the same block as the record, so one call frees everything.
    if (values != nullptr)
        allocator.Deallocate(values);
}

// All flags start unset. Bools and triggers in the table get no flag.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator)
{
    return NewPerEntryRecord<ValueArrayMask, uint8_t>(constant, allocator);
}

void DestroyValueArrayMask(ValueArrayMask* mask, RuntimeBaseAllocator& allocator)
{
    DeletePerEntryRecord(mask, allocator);
}

// All sums start at zero, ready for the first accumulation.
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator)
{
    return NewPerEntryRecord<ValueArrayWeight, float>(constant, allocator);
}

void DestroyValueArrayWeight(ValueArrayWeight* weight, RuntimeBaseAllocator& allocator)
{
    DeletePerEntryRecord(weight, allocator);
}

// ---- Masks ----
void ValueArrayMaskFill(ValueArrayMask& mask, bool value)
{
    EachFlagArray(mask, [&](OffsetPtr<uint8_t>& flags, uint32_t count) {
        // Empty arrays are skipped, since their pointer is null.
        if (count > 0)
            memset(flags.Get(), value ? 1 : 0, count);
    });
}

void ValueArrayMaskClear(ValueArrayMask& mask)
{
    ValueArrayMaskFill(mask, false);
}

void ValueArrayMaskFillFloats(ValueArrayMask& mask, bool value)
{
    if (mask.m_FloatCount > 0)
        memset(mask.m_FloatValues.Get(), value ? 1 : 0, mask.m_FloatCount);
}

void ValueArrayMaskClearFloats(ValueArrayMask& mask)
{
    ValueArrayMaskFillFloats(mask, false);
}

void ValueArrayMaskCopy(const ValueArrayMask& source, ValueArrayMask& destination)
{
    // The destination's counts alone set the lengths, unlike in ValueArrayCopy, so the source mask
    // must have at least that many flags of each kind. Bytes are copied as they are, not reduced
    // to 0 or 1.
    CopyPrefix(source.m_PositionValues, destination.m_PositionCount, destination.m_PositionValues, destination.m_PositionCount);
    CopyPrefix(source.m_QuaternionValues, destination.m_QuaternionCount, destination.m_QuaternionValues, destination.m_QuaternionCount);
    CopyPrefix(source.m_ScaleValues, destination.m_ScaleCount, destination.m_ScaleValues, destination.m_ScaleCount);
    CopyPrefix(source.m_FloatValues, destination.m_FloatCount, destination.m_FloatValues, destination.m_FloatCount);
    CopyPrefix(source.m_IntValues, destination.m_IntCount, destination.m_IntValues, destination.m_IntCount);
}

void ValueArrayMaskCopyFloats(const ValueArrayMask& source, ValueArrayMask& destination)
{
    CopyPrefix(source.m_FloatValues, destination.m_FloatCount, destination.m_FloatValues, destination.m_FloatCount);
}

// A flag set on either side ends up as 1 in the destination, whatever non-zero byte stood for it.
void ValueArrayMaskOr(const ValueArrayMask& source, ValueArrayMask& destination)
{
    CombineMasks(source, destination, [](uint8_t d, uint8_t s) { return uint8_t(d || s); }, [](uint64_t d, uint64_t s) { return d | s; });
}

void ValueArrayMaskOrFloats(const ValueArrayMask& source, ValueArrayMask& destination)
{
    for (uint32_t i = 0; i < destination.m_FloatCount; ++i)
        destination.m_FloatValues.Get()[i] = uint8_t(destination.m_FloatValues.Get()[i] || source.m_FloatValues.Get()[i]);
}

// Narrows the destination to flags set on both sides; the source is unchanged.
void ValueArrayMaskAnd(const ValueArrayMask& source, ValueArrayMask& destination)
{
    CombineMasks(source, destination, [](uint8_t d, uint8_t s) { return uint8_t(d && s); }, [](uint64_t d, uint64_t s) { return d & s; });
}

void ValueArrayMaskInvert(ValueArrayMask& mask)
{
    EachFlagArray(mask, [&](OffsetPtr<uint8_t>& flags, uint32_t count) {
        uint8_t* d = flags.Get();
        // The XOR inverts correctly because CombineFlags first reduces each byte to 0 or 1. A flag
        // of 0x02 becomes 1 and then 0, where a plain XOR would give 0x03, still set.
        CombineFlags(d, d, count, [](uint8_t x, uint8_t) { return uint8_t(!x); }, [](uint64_t x, uint64_t) { return x ^ 0x0101010101010101ull; });
    });
}

void ValueArrayMaskSetTransform(int32_t position, int32_t quaternion, int32_t scale, ValueArrayMask& mask, bool value)
{
    // A negative index leaves the flag of that part as it was.
    EachTransformPart(position, quaternion, scale, [&](int kind, uint32_t i) { Vectors(mask, kind)[i] = value ? 1 : 0; });
}

void ValueArrayMaskCopyTransform(int32_t position, int32_t quaternion, int32_t scale, const ValueArrayMask& source, ValueArrayMask& destination)
{
    EachTransformPart(position, quaternion, scale, [&](int kind, uint32_t i) { Vectors(destination, kind)[i] = Vectors(source, kind)[i]; });
}

// ---- Copies ----
void ValueArrayCopy(const ValueArray& source, ValueArray& destination)
{
    // Counts of both sides are respected, so arrays of different sizes may be passed; values
    // beyond the shorter one keep their contents.
    CopyPrefix(source.m_PositionValues, source.m_PositionCount, destination.m_PositionValues, destination.m_PositionCount);
    CopyPrefix(source.m_QuaternionValues, source.m_QuaternionCount, destination.m_QuaternionValues, destination.m_QuaternionCount);
    CopyPrefix(source.m_ScaleValues, source.m_ScaleCount, destination.m_ScaleValues, destination.m_ScaleCount);
    CopyPrefix(source.m_FloatValues, source.m_FloatCount, destination.m_FloatValues, destination.m_FloatCount);
    CopyPrefix(source.m_IntValues, source.m_IntCount, destination.m_IntValues, destination.m_IntCount);
    // Bools can be copied here because no mask is needed; the masked forms leave them alone.
    CopyPrefix(source.m_BoolValues, source.m_BoolCount, destination.m_BoolValues, destination.m_BoolCount);
}

void ValueArrayCopyFloats(const ValueArray& source, ValueArray& destination)
{
    CopyPrefix(source.m_FloatValues, source.m_FloatCount, destination.m_FloatValues, destination.m_FloatCount);
}

// Entries whose flag is unset keep the destination's value. The destination's counts bound the
// walk, so source and mask must be at least as long.
void ValueArrayCopyMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyMaskedArray(source.m_PositionValues, destination.m_PositionValues, destination.m_PositionCount, mask.m_PositionValues);
    CopyMaskedArray(source.m_QuaternionValues, destination.m_QuaternionValues, destination.m_QuaternionCount, mask.m_QuaternionValues);
    CopyMaskedArray(source.m_ScaleValues, destination.m_ScaleValues, destination.m_ScaleCount, mask.m_ScaleValues);
    CopyMaskedArray(source.m_FloatValues, destination.m_FloatValues, destination.m_FloatCount, mask.m_FloatValues);
    CopyMaskedArray(source.m_IntValues, destination.m_IntValues, destination.m_IntCount, mask.m_IntValues);
}

// Besides copying, sets the destination's flag for each copied value and keeps flags that were
// already set. The destination mask thus gathers what several calls have written.
void ValueArrayCopyMaskedAndFlags(const ValueArray& source, const ValueArrayMask& mask, ValueArray& destination, ValueArrayMask& destinationMask)
{
    ValueArrayMask& marks = destinationMask;
    CopyMaskedArray<float4, true>(source.m_PositionValues, destination.m_PositionValues, destination.m_PositionCount, mask.m_PositionValues, true,
                                  &marks.m_PositionValues);
    CopyMaskedArray<float4, true>(source.m_QuaternionValues, destination.m_QuaternionValues, destination.m_QuaternionCount, mask.m_QuaternionValues, true,
                                  &marks.m_QuaternionValues);
    CopyMaskedArray<float4, true>(source.m_ScaleValues, destination.m_ScaleValues, destination.m_ScaleCount, mask.m_ScaleValues, true, &marks.m_ScaleValues);
    CopyMaskedArray<float, true>(source.m_FloatValues, destination.m_FloatValues, destination.m_FloatCount, mask.m_FloatValues, true, &marks.m_FloatValues);
    CopyMaskedArray<int32_t, true>(source.m_IntValues, destination.m_IntValues, destination.m_IntCount, mask.m_IntValues, true, &marks.m_IntValues);
}

// The complement of ValueArrayCopyMasked: with the same mask the two calls together cover each
// value except the bools.
void ValueArrayCopyUnmasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyMaskedArray(source.m_PositionValues, destination.m_PositionValues, destination.m_PositionCount, mask.m_PositionValues, false);
    CopyMaskedArray(source.m_QuaternionValues, destination.m_QuaternionValues, destination.m_QuaternionCount, mask.m_QuaternionValues, false);
    CopyMaskedArray(source.m_ScaleValues, destination.m_ScaleValues, destination.m_ScaleCount, mask.m_ScaleValues, false);
    CopyMaskedArray(source.m_FloatValues, destination.m_FloatValues, destination.m_FloatCount, mask.m_FloatValues, false);
    CopyMaskedArray(source.m_IntValues, destination.m_IntValues, destination.m_IntCount, mask.m_IntValues, false);
}

void ValueArrayCopyFloatsMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyMaskedArray(source.m_FloatValues, destination.m_FloatValues, destination.m_FloatCount, mask.m_FloatValues);
}

// No mask is consulted: each part with an index of 0 or more is copied.
void ValueArrayCopyTransform(int32_t position, int32_t quaternion, int32_t scale, const ValueArray& source, ValueArray& destination)
{
    EachTransformPart(position, quaternion, scale, [&](int kind, uint32_t i) { Vectors(destination, kind)[i] = Vectors(source, kind)[i]; });
}

// Returns the place in the constant table, not the index into a value array; that is the entry's
// m_Index. With duplicate ids the first entry wins, and -1 means no table or no match.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    // Resolved once: the state machines look parameters up several times an Animator a frame.
    const ValueConstant* values = constant->m_ValueArray.Get();
    const uint32_t count = constant->m_Count;
    for (uint32_t i = 0; i < count; ++i)
        if (values[i].m_ID == id)
            return int32_t(i);
    return -1;
}

// The map has one element per destination entry and names the source entry to read. With map {2,
// -1}, destination entry 0 takes source entry 2 and entry 1 keeps its value. Only -1 is skipped,
// so other elements must be valid source entries.
void ValueArrayCopyByDestinationMap(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                                    ValueArray& destination, const int32_t* map)
{
    for (uint32_t i = 0; i < destinationConstant.m_Count; ++i)
        if (map[i] != -1)
            CopyEntry(sourceConstant.m_ValueArray.Get()[map[i]], source, destinationConstant.m_ValueArray.Get()[i], destination);
}

// The map runs the other way, with one element per source entry naming the destination. If two
// source entries name the same one, the later is what remains.
void ValueArrayCopyBySourceMap(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                               ValueArray& destination, const int32_t* map)
{
    for (uint32_t i = 0; i < sourceConstant.m_Count; ++i)
        if (map[i] != -1)
            CopyEntry(sourceConstant.m_ValueArray.Get()[i], source, destinationConstant.m_ValueArray.Get()[map[i]], destination);
}

// ---- Blends ----
void ValueArrayAccumulate(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& output, ValueArrayMask& writtenMask,
                          ValueArrayWeight& weights, float w)
{
    // Called once per source with the same output, flags and weights, which carry the state from
    // call to call. A new mix needs flags and sums back at zero first.
    for (int kind = 0; kind < 3; ++kind)
        AccumulateVectorArray(kind, source, sourceMask, output, writtenMask, weights, w);
    AccumulateFloatArray(source, sourceMask, output, writtenMask, weights, w);
    EachMasked(output.m_IntCount, sourceMask.m_IntValues.Get(), [&](uint32_t i) {
        AccumulateInt(output.m_IntValues.Get()[i], weights.m_IntValues.Get()[i], writtenMask.m_IntValues.Get()[i], source.m_IntValues.Get()[i], w);
    });
}

void ValueArrayAccumulateFloats(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& output, ValueArrayMask& writtenMask,
                                ValueArrayWeight& weights, float w)
{
    AccumulateFloatArray(source, sourceMask, output, writtenMask, weights, w);
}

void ValueArrayAccumulateTransform(int32_t position, int32_t quaternion, int32_t scale, const ValueArray& source, const ValueArrayMask& sourceMask,
                                   ValueArray& output, ValueArrayMask& writtenMask, ValueArrayWeight& weights, float w)
{
    EachTransformPart(position, quaternion, scale, [&](int kind, uint32_t i) {
        if (Vectors(sourceMask, kind)[i])
            AccumulateVector(kind, i, source, output, writtenMask, weights, w);
    });
}

// To be called once, after the last accumulation. The sums are read but not raised to 1, so a
// second call would add the default's share again. Integers are not filled.
void ValueArrayFillDefault(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weights, ValueArray& output)
{
    for (int kind = 0; kind < 3; ++kind)
        FillVectorArray(kind, defaults, mask, weights, output);
    FillDefaultFloatArray(defaults, mask, weights, output);
}

void ValueArrayFillDefaultFloats(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weights, ValueArray& output)
{
    if (defaults != nullptr)
        FillDefaultFloatArray(defaults, mask, weights, output);
}

void ValueArrayFillDefaultTransform(int32_t position, int32_t quaternion, int32_t scale, const ValueArray* defaults, const ValueArrayMask& mask,
                                    const ValueArrayWeight& weights, ValueArray& output)
{
    EachTransformPart(position, quaternion, scale, [&](int kind, uint32_t i) {
        // The mask is tested here because FillVector does not look at it.
        if (Vectors(mask, kind)[i])
            FillVector(kind, i, defaults, weights, output);
    });
}

// Call from the lowest layer to the highest with the same output and written mask, as each layer
// is laid over what the earlier ones left. Entries without a layer flag are not touched, so they
// do not receive the base value here.
void ValueArrayBlendLayer(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive, ValueArray& output,
                          ValueArrayMask& writtenMask, float w)
{
    for (int kind = 0; kind < 3; ++kind)
        EachMasked(VectorCount(output, kind), Vectors(layerMask, kind), [&](uint32_t i) { LayerVector(kind, i, base, layer, additive, output, writtenMask, w); });
    BlendLayerFloatArray(base, layer, layerMask, additive, output, writtenMask, w);
    EachMasked(output.m_IntCount, layerMask.m_IntValues.Get(), [&](uint32_t i) {
        // Integers are taken or not: above half the weight the layer's, else what is below.
        uint8_t& flag = writtenMask.m_IntValues.Get()[i];
        int32_t& out = output.m_IntValues.Get()[i];
        const int32_t below = flag ? out : base.m_IntValues.Get()[i];
        // A weight of exactly 0.5 keeps what is below. The additive setting has no effect on
        // integers.
        const bool taken = w > 0.5f;
        out = taken ? layer.m_IntValues.Get()[i] : below;
        flag = taken ? 1 : 0;
    });
}

void ValueArrayBlendLayerFloats(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive, ValueArray& output,
                                ValueArrayMask& writtenMask, float w)
{
    BlendLayerFloatArray(base, layer, layerMask, additive, output, writtenMask, w);
}

// Takes w before the written mask, unlike the whole-array forms.
void ValueArrayBlendLayerTransform(int32_t position, int32_t quaternion, int32_t scale, const ValueArray& base, const ValueArray& layer,
                                   const ValueArrayMask& layerMask, bool additive, ValueArray& output, float w, ValueArrayMask& writtenMask)
{
    EachTransformPart(position, quaternion, scale, [&](int kind, uint32_t i) {
        if (Vectors(layerMask, kind)[i])
            LayerVector(kind, i, base, layer, additive, output, writtenMask, w);
    });
}

// Prepares values for additive layering: 7 against a reference of 5 becomes 2, which
// ValueArrayBlendLayer adds to 10 at w 0.5 as 11. Integers and bools keep their values.
void ValueArraySubtract(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values)
{
    for (int kind = 0; kind < 3; ++kind)
        EachMasked(VectorCount(values, kind), Vectors(mask, kind), [&](uint32_t i) { SubtractVector(kind, Vectors(values, kind)[i], Load(Vectors(reference, kind)[i])); });
    SubtractFloatArray(reference, mask, values);
}

void ValueArraySubtractFloats(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values)
{
    SubtractFloatArray(reference, mask, values);
}

// Takes the reference from one transform and uses no mask, so each part with an index of 0 or more
// is changed.
void ValueArraySubtractTransform(int32_t position, int32_t quaternion, int32_t scale, const math::xform& reference, ValueArray& values)
{
    EachTransformPart(position, quaternion, scale, [&](int kind, uint32_t i) { SubtractVector(kind, Vectors(values, kind)[i], TransformPart(reference, kind)); });
}

// Applies the change from b to a on top of the output at weight w, for flagged entries. Where a
// equals b, positions, scales and floats stay as they are, and rotations are merely normalized.
// Integers are left alone.
void ValueArrayAddDifference(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& output, float w)
{
    for (int kind = 0; kind < 3; ++kind)
        EachMasked(VectorCount(output, kind), Vectors(mask, kind),
                   [&](uint32_t i) { AddDifferenceVector(kind, Vectors(output, kind)[i], Load(Vectors(a, kind)[i]), Load(Vectors(b, kind)[i]), w); });
    AddDifferenceFloatArray(a, b, mask, output, w);
}

void ValueArrayAddDifferenceFloats(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& output, float w)
{
    AddDifferenceFloatArray(a, b, mask, output, w);
}

// The same for one transform whose two states come as transforms instead of value arrays. There is
// no mask; a negative index is the way to leave a part out.
void ValueArrayAddTransformDifference(int32_t position, int32_t quaternion, int32_t scale, const math::xform& a, const math::xform& b, ValueArray& output,
                                      float w)
{
    EachTransformPart(position, quaternion, scale,
                      [&](int kind, uint32_t i) { AddDifferenceVector(kind, Vectors(output, kind)[i], TransformPart(a, kind), TransformPart(b, kind), w); });
}
} // namespace Morvane::animation
