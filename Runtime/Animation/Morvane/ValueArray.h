#pragma once
// Value arrays: every animated value that is not a humanoid muscle (transform positions, rotations
// and scales, floats, integers, bools) laid out by kind. A ValueArrayConstant describes the values
// (one entry per value: its ID, kind and index in the array of its kind); a ValueArray holds one set
// of them; a ValueArrayMask flags entries in use or written; a ValueArrayWeight holds a weight per
// entry. Blob records from a RuntimeBaseAllocator; the operations never allocate (apart from the
// Create functions), trust the caller that records passed together come from one constant, and
// keep no state: any thread, one evaluation per set of records.
#include <cstdint>
#include "Runtime/Animation/Morvane/Math.h"
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Serialization/OffsetPtr.h"

namespace Morvane::animation
{
// The kinds of values (ValueConstant::m_Type); 4 and 9 both live among the bools.
enum ValueType : uint32_t
{
    kFloatType = 1,
    kIntType = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9,
    kLastType = 10
};

struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_Type = 10;
    uint32_t m_Index = 0;

    static constexpr uint64_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "ValueConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Index, "m_Index");
    }
};
static_assert(sizeof(ValueConstant) == 12);

struct ValueArrayConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;

    static const char* GetTypeString() { return "ValueArrayConstant"; }
    // A zeroed record from the allocator a reader carries as its user data.
    static ValueArrayConstant* CreateForTransfer(void* allocator) { return NewBlobRecord<ValueArrayConstant>(allocator, 8); }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        const ValueConstant fill;
        TransferCountedArray<RuntimeBaseAllocator>(transfer, m_Count, "m_Count", m_ValueArray, "m_ValueArray", fill);
    }
};
static_assert(sizeof(ValueArrayConstant) == 16);

// One set of values: positions, quaternions and scales (16-byte slots, all four components
// blended), floats, integers and bools.
struct ValueArray
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<math::float4> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<math::float4> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<math::float4> m_ScaleValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_BoolCount = 0;
    OffsetPtr<uint8_t> m_BoolValues;

    static const char* GetTypeString() { return "ValueArray"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        const math::float4 zero{0, 0, 0, 0};
        TransferCountedArray<RuntimeBaseAllocator>(transfer, m_PositionCount, "m_PositionCount", m_PositionValues, "m_PositionValues", zero);
        TransferCountedArray<RuntimeBaseAllocator>(transfer, m_QuaternionCount, "m_QuaternionCount", m_QuaternionValues, "m_QuaternionValues", zero);
        TransferCountedArray<RuntimeBaseAllocator>(transfer, m_ScaleCount, "m_ScaleCount", m_ScaleValues, "m_ScaleValues", zero);
        TransferCountedArray<RuntimeBaseAllocator>(transfer, m_FloatCount, "m_FloatCount", m_FloatValues, "m_FloatValues", 0.0f);
        TransferCountedArray<RuntimeBaseAllocator>(transfer, m_IntCount, "m_IntCount", m_IntValues, "m_IntValues", int32_t(0));
        TransferCountedArray<RuntimeBaseAllocator>(transfer, m_BoolCount, "m_BoolCount", m_BoolValues, "m_BoolValues", uint8_t(0));
    }
};
static_assert(sizeof(ValueArray) == 96);

// One flag per position, quaternion, scale, float and integer (bools have none).
struct ValueArrayMask
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<uint8_t> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<uint8_t> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<uint8_t> m_ScaleValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<uint8_t> m_FloatValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<uint8_t> m_IntValues;
};

// One weight per position, quaternion, scale, integer and float (in this order of fields; the
// floats come first in the storage block).
struct ValueArrayWeight
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<float> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float> m_ScaleValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<float> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
};

// ---- Creation ----
ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, RuntimeBaseAllocator& allocator);
// Gives the constant count entries of the type, indices 0, 1, 2 ...
void InitValueArrayConstant(ValueArrayConstant* constant, uint32_t type, uint32_t count, RuntimeBaseAllocator& allocator);
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& constant, uint32_t count, RuntimeBaseAllocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, RuntimeBaseAllocator& allocator);
ValueArray* CreateValueArray(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator);
ValueArray* CreateFloatValueArray(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyValueArray(ValueArray* values, RuntimeBaseAllocator& allocator);
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, RuntimeBaseAllocator& allocator);
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyValueArrayWeight(ValueArrayWeight* weight, RuntimeBaseAllocator& allocator);

// ---- Masks (the destination's counts govern) ----
void ValueArrayMaskFill(ValueArrayMask& mask, bool value);
void ValueArrayMaskClear(ValueArrayMask& mask);
void ValueArrayMaskFillFloats(ValueArrayMask& mask, bool value);
void ValueArrayMaskClearFloats(ValueArrayMask& mask);
void ValueArrayMaskCopy(const ValueArrayMask& source, ValueArrayMask& destination);
void ValueArrayMaskCopyFloats(const ValueArrayMask& source, ValueArrayMask& destination);
void ValueArrayMaskOr(const ValueArrayMask& source, ValueArrayMask& destination);
void ValueArrayMaskOrFloats(const ValueArrayMask& source, ValueArrayMask& destination);
void ValueArrayMaskAnd(const ValueArrayMask& source, ValueArrayMask& destination);
void ValueArrayMaskInvert(ValueArrayMask& mask);
void ValueArrayMaskSetTransform(int32_t position, int32_t quaternion, int32_t scale, ValueArrayMask& mask, bool value);
void ValueArrayMaskCopyTransform(int32_t position, int32_t quaternion, int32_t scale, const ValueArrayMask& source, ValueArrayMask& destination);

// ---- Copies ----
void ValueArrayCopy(const ValueArray& source, ValueArray& destination);
void ValueArrayCopyFloats(const ValueArray& source, ValueArray& destination);
void ValueArrayCopyMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
void ValueArrayCopyFloatsMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
// ValueArrayCopyMasked, then ValueArrayMaskOr of the mask into the destination's, in one walk.
void ValueArrayCopyMaskedAndFlags(const ValueArray& source, const ValueArrayMask& mask, ValueArray& destination, ValueArrayMask& destinationMask);
// The copy through the inverted mask in one walk: every value whose flag is clear.
void ValueArrayCopyUnmasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
void ValueArrayCopyTransform(int32_t position, int32_t quaternion, int32_t scale, const ValueArray& source, ValueArray& destination);
// The first entry with the ID, -1 for none (or a null constant).
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);
void ValueArrayCopyByDestinationMap(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                                    ValueArray& destination, const int32_t* map);
void ValueArrayCopyBySourceMap(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                               ValueArray& destination, const int32_t* map);

// ---- Blends ----
// Adds w x source to the output where the source mask is set; the first contribution to a value
// (written flag clear) resets it. Integers keep the value of the largest weight.
void ValueArrayAccumulate(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& output, ValueArrayMask& writtenMask,
                          ValueArrayWeight& weights, float w);
void ValueArrayAccumulateFloats(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& output, ValueArrayMask& writtenMask,
                                ValueArrayWeight& weights, float w);
void ValueArrayAccumulateTransform(int32_t position, int32_t quaternion, int32_t scale, const ValueArray& source, const ValueArrayMask& sourceMask,
                                   ValueArray& output, ValueArrayMask& writtenMask, ValueArrayWeight& weights, float w);
// Completes the accumulation with the defaults (or none) where the weight sum is below 1; every
// masked quaternion is normalised.
void ValueArrayFillDefault(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weights, ValueArray& output);
void ValueArrayFillDefaultFloats(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weights, ValueArray& output);
void ValueArrayFillDefaultTransform(int32_t position, int32_t quaternion, int32_t scale, const ValueArray* defaults, const ValueArrayMask& mask,
                                    const ValueArrayWeight& weights, ValueArray& output);
// Lays the layer over what is below it (the output where written, else the base), override or
// additive, at weight w.
void ValueArrayBlendLayer(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive, ValueArray& output,
                          ValueArrayMask& writtenMask, float w);
void ValueArrayBlendLayerFloats(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive, ValueArray& output,
                                ValueArrayMask& writtenMask, float w);
void ValueArrayBlendLayerTransform(int32_t position, int32_t quaternion, int32_t scale, const ValueArray& base, const ValueArray& layer,
                                   const ValueArrayMask& layerMask, bool additive, ValueArray& output, float w, ValueArrayMask& writtenMask);
// values relative to the reference.
void ValueArraySubtract(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values);
void ValueArraySubtractFloats(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values);
void ValueArraySubtractTransform(int32_t position, int32_t quaternion, int32_t scale, const math::xform& reference, ValueArray& values);
// Adds w x (a - b) to the output.
void ValueArrayAddDifference(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& output, float w);
void ValueArrayAddDifferenceFloats(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& output, float w);
void ValueArrayAddTransformDifference(int32_t position, int32_t quaternion, int32_t scale, const math::xform& a, const math::xform& b, ValueArray& output,
                                      float w);
} // namespace Morvane::animation
