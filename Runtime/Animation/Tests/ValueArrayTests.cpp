#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/Morvane/AnimationSet.h"
#include "Runtime/Animation/Morvane/ValueArray.h"
#include "Runtime/Animation/Tests/Support/RigBuilders.h"
#include "Runtime/Serialization/BlobWriteTransfer.h"
#include "Runtime/Serialization/OffsetPtr.h"

namespace va = Morvane::animation;
using Morvane::math::float4;
using Morvane::math::xform;
using Morvane::memory::ChainedAllocator;
using Morvane::memory::HeapAllocator;

namespace
{
std::vector<float> Lanes(const float4& v)
{
    return {v.x, v.y, v.z, v.w};
}

// One value of each vector kind, two floats and two ints, with everything needed to blend them.
struct BlendRig
{
    explicit BlendRig(RuntimeBaseAllocator& allocator)
    {
        constant = RigBuilders::MakeValueArrayConstant({6, 7, 8, 1, 1, 3, 3}, allocator);
        for (va::ValueArray*& v : {std::ref(a), std::ref(b), std::ref(output)})
            v = va::CreateValueArray(*constant, allocator);
        all = va::CreateValueArrayMask(*constant, allocator);
        written = va::CreateValueArrayMask(*constant, allocator);
        weights = va::CreateValueArrayWeight(*constant, allocator);
        va::ValueArrayMaskFill(*all, true);
    }
    va::ValueArrayConstant* constant;
    va::ValueArray* a;
    va::ValueArray* b;
    va::ValueArray* output;
    va::ValueArrayMask* all;
    va::ValueArrayMask* written;
    va::ValueArrayWeight* weights;
};

// A clip's curve tables, in the order of AnimationSetClip's fields, bound without a reference table.
struct CurveTables
{
    int16_t *position, *quaternion, *euler, *order, *scale, *ints, *isReference, *floats;
};

va::AnimationSetClip CurveBindings(const CurveTables& t)
{
    va::AnimationSetClip bindings{};
    bindings.positionCurve = t.position;
    bindings.quaternionCurve = t.quaternion;
    bindings.eulerCurve = t.euler;
    bindings.eulerOrder = t.order;
    bindings.scaleCurve = t.scale;
    bindings.intCurve = t.ints;
    bindings.intIsReference = t.isReference;
    bindings.floatCurve = t.floats;
    return bindings;
}

class ValueArrayTest : public ::testing::Test
{
protected:
    ChainedAllocator m_Allocator{4096, kMemAnimation};
};
} // namespace

// The suites are named after what they test.
class ValueArray : public ValueArrayTest
{
};
class ValueArrayBlend : public ValueArrayTest
{
};

TEST_F(ValueArray, CreationCountsAndInitialValues)
{
    HeapAllocator heap(kMemTempAlloc);
    va::ValueArrayConstant* constant = RigBuilders::MakeValueArrayConstant({1, 1, 4, 9, 6, 7, 7, 8}, heap);
    va::ValueArray* values = va::CreateValueArray(*constant, heap);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values) % 64, 0u);
    EXPECT_EQ(values->m_FloatCount, 2u);
    EXPECT_EQ(values->m_IntCount, 0u);
    EXPECT_EQ(values->m_BoolCount, 2u);
    EXPECT_EQ(values->m_PositionCount, 1u);
    EXPECT_EQ(values->m_QuaternionCount, 2u);
    EXPECT_EQ(values->m_ScaleCount, 1u);
    EXPECT_TRUE(values->m_IntValues.IsNull());
    EXPECT_EQ(Lanes(values->m_QuaternionValues.Get()[1]), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(Lanes(values->m_ScaleValues.Get()[0]), (std::vector<float>{1, 1, 1, 0}));
    EXPECT_EQ(Lanes(values->m_PositionValues.Get()[0]), (std::vector<float>{0, 0, 0, 0}));
    // One block: the record, the vectors (16-aligned), floats and bools, back to back.
    const uint8_t* block = reinterpret_cast<const uint8_t*>(values);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(values->m_PositionValues.Get()), block + sizeof(va::ValueArray));
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(values->m_FloatValues.Get()), block + sizeof(va::ValueArray) + 4 * 16);
    EXPECT_EQ(values->m_BoolValues.Get(), block + sizeof(va::ValueArray) + 4 * 16 + 8);

    va::ValueArrayMask* mask = va::CreateValueArrayMask(*constant, heap);
    EXPECT_EQ(mask->m_PositionCount + mask->m_QuaternionCount + mask->m_ScaleCount + mask->m_FloatCount + mask->m_IntCount, 6u);
    EXPECT_EQ(mask->m_QuaternionCount, 2u);
    EXPECT_EQ(mask->m_FloatValues.Get()[1], 0);

    va::ValueArrayConstant* mixed = RigBuilders::MakeValueArrayConstant({3, 1, 3, 1, 3, 2, 5}, heap);
    va::ValueArrayWeight* weight = va::CreateValueArrayWeight(*mixed, heap);
    EXPECT_EQ(weight->m_IntCount, 3u);
    EXPECT_EQ(weight->m_FloatCount, 2u);
    EXPECT_LT(weight->m_FloatValues.Get(), weight->m_IntValues.Get());
    EXPECT_EQ(weight->m_IntValues.Get()[2], 0.0f);

    va::ValueArray* floats = va::CreateFloatValueArray(*constant, heap);
    EXPECT_EQ(floats->m_FloatCount, 2u);
    EXPECT_EQ(floats->m_PositionCount + floats->m_QuaternionCount + floats->m_BoolCount, 0u);

    va::ValueArrayConstant* copy = va::CopyValueArrayConstant(*constant, 3, heap);
    EXPECT_EQ(copy->m_Count, 3u);
    EXPECT_EQ(copy->m_ValueArray.Get()[2].m_Type, 4u);
    for (auto* destroyed : {floats, values})
        va::DestroyValueArray(destroyed, heap);
    va::DestroyValueArrayMask(mask, heap);
    va::DestroyValueArrayWeight(weight, heap);
    for (auto* destroyed : {constant, mixed, copy})
        va::DestroyValueArrayConstant(destroyed, heap);
    va::DestroyValueArray(nullptr, heap);
    va::DestroyValueArrayMask(nullptr, heap);
}

TEST_F(ValueArray, MasksCopiesAndMaps)
{
    va::ValueArrayConstant* three = RigBuilders::MakeValueArrayConstant({1, 1, 1, 4, 6}, m_Allocator);
    va::ValueArrayConstant* five = RigBuilders::MakeValueArrayConstant({1, 1, 1, 1, 1, 4, 6}, m_Allocator);
    va::ValueArray* small = va::CreateValueArray(*three, m_Allocator);
    va::ValueArray* large = va::CreateValueArray(*five, m_Allocator);
    for (uint32_t i = 0; i < 5; ++i)
        large->m_FloatValues.Get()[i] = float(10 + i);
    large->m_BoolValues.Get()[0] = 1;
    large->m_PositionValues.Get()[0] = {1, 2, 3, 4};
    va::ValueArrayCopy(*large, *small);
    EXPECT_EQ(std::vector<float>(small->m_FloatValues.Get(), small->m_FloatValues.Get() + 3), (std::vector<float>{10, 11, 12}));
    EXPECT_EQ(small->m_BoolValues.Get()[0], 1);

    // A masked copy leaves bools and unmasked elements alone.
    va::ValueArrayMask* mask = va::CreateValueArrayMask(*three, m_Allocator);
    mask->m_FloatValues.Get()[1] = 1;
    va::ValueArray* target = va::CreateValueArray(*three, m_Allocator);
    va::ValueArrayCopyMasked(*small, *target, *mask);
    EXPECT_EQ(std::vector<float>(target->m_FloatValues.Get(), target->m_FloatValues.Get() + 3), (std::vector<float>{0, 11, 0}));
    EXPECT_EQ(target->m_BoolValues.Get()[0], 0);
    EXPECT_EQ(target->m_PositionValues.Get()[0].x, 0.0f);

    // Flag operations.
    va::ValueArrayMask* other = va::CreateValueArrayMask(*three, m_Allocator);
    va::ValueArrayMaskSetTransform(0, -1, -1, *other, true);
    va::ValueArrayMaskOr(*other, *mask);
    EXPECT_EQ(mask->m_PositionValues.Get()[0], 1);
    va::ValueArrayMaskInvert(*other);
    EXPECT_EQ(std::vector<uint8_t>(other->m_FloatValues.Get(), other->m_FloatValues.Get() + 3), (std::vector<uint8_t>{1, 1, 1}));
    EXPECT_EQ(other->m_PositionValues.Get()[0], 0);
    va::ValueArrayMaskAnd(*other, *mask);
    EXPECT_EQ(std::vector<uint8_t>(mask->m_FloatValues.Get(), mask->m_FloatValues.Get() + 3), (std::vector<uint8_t>{0, 1, 0}));
    EXPECT_EQ(mask->m_PositionValues.Get()[0], 0);
    va::ValueArrayMaskClear(*other);
    va::ValueArrayMaskCopy(*other, *mask);
    EXPECT_EQ(mask->m_FloatValues.Get()[1], 0);

    // Lookups and maps between constants.
    EXPECT_EQ(va::FindValueIndex(nullptr, 100), -1);
    EXPECT_EQ(va::FindValueIndex(five, 999), -1);
    EXPECT_EQ(va::FindValueIndex(five, 103), 3);
    va::ValueArrayConstant* empty = va::CreateValueArrayConstant(1, 0, m_Allocator);
    EXPECT_EQ(va::FindValueIndex(empty, 0), -1);
    // Destination entries 0..4 of "five" from "three": 0 <- 2 (float), 1 <- 4 (a position: another kind), 6 <- 4.
    const int32_t map[7] = {2, 4, -1, -1, -1, -1, 4};
    small->m_PositionValues.Get()[0] = {7, 8, 9, 0};
    va::ValueArray* mapped = va::CreateValueArray(*five, m_Allocator);
    va::ValueArrayCopyByDestinationMap(*three, *small, *five, *mapped, map);
    EXPECT_EQ(mapped->m_FloatValues.Get()[0], 12.0f);
    EXPECT_EQ(mapped->m_FloatValues.Get()[1], 0.0f);
    EXPECT_EQ(mapped->m_PositionValues.Get()[0].y, 8.0f);
    const int32_t bySource[5] = {4, -1, -1, 5, 6};
    va::ValueArray* back = va::CreateValueArray(*five, m_Allocator);
    va::ValueArrayCopyBySourceMap(*three, *small, *five, *back, bySource);
    EXPECT_EQ(back->m_FloatValues.Get()[4], 10.0f);
    EXPECT_EQ(back->m_BoolValues.Get()[0], 1);
    EXPECT_EQ(back->m_PositionValues.Get()[0].z, 9.0f);
}

// The flag operations take whole words of flags at a time: for every count around the word size,
// for flag bytes other than 0 and 1 (any non-zero byte is set), and for words of flags all set,
// all clear or mixed, each flag follows the per-flag rule; the copy of unwritten values equals the
// masked copy through the inverted mask, and the copy that ORs the flags in is the masked copy and
// the OR.
TEST_F(ValueArray, FlagOperationsOverManyFlagsFollowThePerFlagRules)
{
    const std::vector<uint8_t> patterns[] = {
        {0, 1, 2, 0x80, 0xFF, 0, 0x7F, 1, 0, 0, 0x40, 3, 1, 0, 0x81, 0, 1, 1, 0, 0x10, 0},
        {1, 2, 0x80, 0xFF, 0x7F, 3, 0x40, 0x81},
        {0},
        {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    std::vector<std::pair<const std::vector<uint8_t>*, uint32_t>> cases;
    for (const std::vector<uint8_t>& pattern : patterns)
        for (uint32_t count : {0u, 1u, 7u, 8u, 9u, 16u, 21u, 29u})
            cases.emplace_back(&pattern, count);
    for (const auto& patternAndCount : cases)
    {
        const std::vector<uint8_t>& pattern = *patternAndCount.first;
        const uint32_t count = patternAndCount.second;
        SCOPED_TRACE(count);
        SCOPED_TRACE(pattern.size());
        std::vector<uint32_t> types(count, 1);
        types.insert(types.end(), count, 6);
        va::ValueArrayConstant* constant = RigBuilders::MakeValueArrayConstant(types, m_Allocator);
        va::ValueArrayMask* a = va::CreateValueArrayMask(*constant, m_Allocator);
        va::ValueArrayMask* b = va::CreateValueArrayMask(*constant, m_Allocator);
        std::vector<uint8_t> fa(count), fb(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            fa[i] = pattern[i % std::size(pattern)];
            fb[i] = pattern[(i * 7 + 3) % std::size(pattern)];
        }
        const auto load = [&](va::ValueArrayMask& mask, const std::vector<uint8_t>& flags) {
            if (count == 0)
                return;
            memcpy(mask.m_FloatValues.Get(), flags.data(), count);
            memcpy(mask.m_PositionValues.Get(), flags.data(), count);
        };
        const auto read = [&](const va::ValueArrayMask& mask) {
            return count == 0 ? std::vector<uint8_t>() : std::vector<uint8_t>(mask.m_PositionValues.Get(), mask.m_PositionValues.Get() + count);
        };
        std::vector<uint8_t> andExpected(count), orExpected(count), notExpected(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            andExpected[i] = uint8_t(fa[i] && fb[i]);
            orExpected[i] = uint8_t(fa[i] || fb[i]);
            notExpected[i] = uint8_t(!fa[i]);
        }
        load(*a, fa);
        load(*b, fb);
        va::ValueArrayMaskAnd(*b, *a);
        EXPECT_EQ(read(*a), andExpected);
        load(*a, fa);
        va::ValueArrayMaskOr(*b, *a);
        EXPECT_EQ(read(*a), orExpected);
        load(*a, fa);
        va::ValueArrayMaskInvert(*a);
        EXPECT_EQ(read(*a), notExpected);
        if (count > 0)
        {
            EXPECT_EQ(std::vector<uint8_t>(a->m_FloatValues.Get(), a->m_FloatValues.Get() + count), notExpected);
        }

        va::ValueArray* source = va::CreateValueArray(*constant, m_Allocator);
        va::ValueArray* once = va::CreateValueArray(*constant, m_Allocator);
        va::ValueArray* inverted = va::CreateValueArray(*constant, m_Allocator);
        for (uint32_t i = 0; i < count; ++i)
        {
            source->m_FloatValues.Get()[i] = float(i + 1);
            source->m_PositionValues.Get()[i] = {float(i), 1, 2, 3};
        }
        load(*a, fa);
        va::ValueArrayCopyUnmasked(*source, *once, *a);
        va::ValueArrayMaskInvert(*a);
        va::ValueArrayCopyMasked(*source, *inverted, *a);
        for (uint32_t i = 0; i < count; ++i)
        {
            EXPECT_EQ(once->m_FloatValues.Get()[i], fa[i] ? 0.0f : float(i + 1));
            EXPECT_EQ(once->m_FloatValues.Get()[i], inverted->m_FloatValues.Get()[i]);
            EXPECT_EQ(Lanes(once->m_PositionValues.Get()[i]), Lanes(inverted->m_PositionValues.Get()[i]));
        }
        // The copy that also ORs the flags into the destination's mask: the masked copy and the OR.
        va::ValueArray* copied = va::CreateValueArray(*constant, m_Allocator);
        load(*a, fa);
        load(*b, fb);
        va::ValueArrayCopyMaskedAndFlags(*source, *a, *copied, *b);
        EXPECT_EQ(read(*b), orExpected);
        for (uint32_t i = 0; i < count; ++i)
        {
            EXPECT_EQ(copied->m_FloatValues.Get()[i], fa[i] ? float(i + 1) : 0.0f);
            EXPECT_EQ(copied->m_PositionValues.Get()[i].x, fa[i] ? float(i) : 0.0f);
        }
    }
}

TEST_F(ValueArray, BlobForm)
{
    // All counts 0: the record alone, every offset 0.
    va::ValueArray empty;
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobWriteTransfer write(0, &blob, -2);
    write.Transfer(empty);
    ASSERT_EQ(blob.size(), sizeof(va::ValueArray));
    EXPECT_EQ(std::vector<uint8_t>(blob.begin(), blob.end()), std::vector<uint8_t>(96, 0));

    // A position, a float and two bools: each array after the record at its own alignment.
    va::ValueArrayConstant* constant = RigBuilders::MakeValueArrayConstant({4, 6, 1, 4}, m_Allocator);
    va::ValueArray* values = va::CreateValueArray(*constant, m_Allocator);
    values->m_PositionValues.Get()[0] = {1, 2, 3, 4};
    values->m_FloatValues.Get()[0] = 5;
    values->m_BoolValues.Get()[1] = 1;
    dynamic_array<uint8_t> filled(kMemTempAlloc);
    BlobWriteTransfer writeFilled(0, &filled, -2);
    writeFilled.Transfer(*values);
    ASSERT_EQ(filled.size(), 96u + 16 + 4 + 2);
    int64_t offset;
    memcpy(&offset, filled.data() + 8, 8);
    EXPECT_EQ(offset, 96 - 8);
    float position[4];
    memcpy(position, filled.data() + 96, 16);
    EXPECT_EQ(std::vector<float>(position, position + 4), (std::vector<float>{1, 2, 3, 4}));
    memcpy(&offset, filled.data() + 56, 8);
    EXPECT_EQ(offset, 112 - 56);
    EXPECT_EQ(filled[116], 0);
    EXPECT_EQ(filled[117], 1);

    // With sharing asked for, an array equal to an earlier run points at it; the values read the same.
    va::ValueArrayConstant* twins = RigBuilders::MakeValueArrayConstant({6, 8, 1, 1}, m_Allocator);
    va::ValueArray* same = va::CreateValueArray(*twins, m_Allocator);
    same->m_PositionValues.Get()[0] = same->m_ScaleValues.Get()[0] = {1, 2, 3, 4};
    same->m_FloatValues.Get()[0] = 9;
    same->m_FloatValues.Get()[1] = 9.5f;
    for (bool share : {false, true})
    {
        SCOPED_TRACE(share);
        dynamic_array<uint8_t> out(kMemTempAlloc);
        BlobWriteTransfer writer(0, &out, -2);
        writer.SetShareIdenticalBlocks(share);
        writer.Transfer(*same);
        EXPECT_EQ(out.size(), share ? 96u + 16 + 8 : 96u + 32 + 8);
        std::vector<uint64_t> copy(out.size() / 8 + 1);
        memcpy(copy.data(), out.data(), out.size());
        const va::ValueArray& read = *reinterpret_cast<const va::ValueArray*>(copy.data());
        const BlobBounds bounds(copy.data(), out.size());
        ASSERT_TRUE(bounds.Holds(read.m_ScaleValues, 1) && bounds.Holds(read.m_PositionValues, 1) && bounds.Holds(read.m_FloatValues, 2));
        EXPECT_EQ(Lanes(read.m_ScaleValues.Get()[0]), (std::vector<float>{1, 2, 3, 4}));
        EXPECT_EQ(read.m_ScaleValues.Get() == read.m_PositionValues.Get(), share);
        EXPECT_EQ(read.m_FloatValues.Get()[1], 9.5f);
    }
}

TEST_F(ValueArrayBlend, AccumulateThenFillDefault)
{
    BlendRig rig(m_Allocator);
    va::ValueArray& out = *rig.output;
    // Positions (1,0,0,0) and (3,0,0,0) at 0.25 each, then the default 0: weight 0.5, (1,0,0,0).
    rig.a->m_PositionValues.Get()[0] = {1, 0, 0, 0};
    rig.b->m_PositionValues.Get()[0] = {3, 0, 0, 0};
    // q and -q at 0.5 each accumulate to q, not to zero.
    const float4 q{0.5f, -0.5f, 0.5f, 0.5f};
    rig.a->m_QuaternionValues.Get()[0] = q;
    rig.b->m_QuaternionValues.Get()[0] = {-0.5f, 0.5f, -0.5f, -0.5f};
    rig.a->m_FloatValues.Get()[0] = 4;
    rig.b->m_FloatValues.Get()[0] = 8;
    va::ValueArrayMaskClear(*rig.written);
    va::ValueArrayAccumulate(*rig.a, *rig.all, out, *rig.written, *rig.weights, 0.25f);
    va::ValueArrayAccumulate(*rig.b, *rig.all, out, *rig.written, *rig.weights, 0.25f);
    EXPECT_EQ(rig.weights->m_PositionValues.Get()[0], 0.5f);
    EXPECT_EQ(Lanes(out.m_QuaternionValues.Get()[0]), (std::vector<float>{0.25f, -0.25f, 0.25f, 0.25f}));
    va::ValueArray* defaults = va::CreateValueArray(*rig.constant, m_Allocator);
    defaults->m_FloatValues.Get()[0] = 2;
    va::ValueArrayFillDefault(defaults, *rig.written, *rig.weights, out);
    EXPECT_EQ(Lanes(out.m_PositionValues.Get()[0]), (std::vector<float>{1, 0, 0, 0}));
    EXPECT_EQ(out.m_FloatValues.Get()[0], 3.0f + 0.5f * 2.0f);
    // The quaternion q/2 completed with half the identity: (0.25, -0.25, 0.25, 0.75) normalised.
    const float n = 1.0f / std::sqrt(0.25f * 0.25f * 3 + 0.75f * 0.75f);
    EXPECT_NEAR(out.m_QuaternionValues.Get()[0].w, 0.75f * n, 1e-6f);
    EXPECT_NEAR(out.m_QuaternionValues.Get()[0].x, 0.25f * n, 1e-6f);

    // Ints: the largest weight wins, a later equal weight does not replace it.
    va::ValueArrayMaskClear(*rig.written);
    const int32_t ints[3] = {7, 9, 11};
    const float w[3] = {0.4f, 0.6f, 0.6f};
    for (int k = 0; k < 3; ++k)
    {
        rig.a->m_IntValues.Get()[1] = ints[k];
        va::ValueArrayAccumulate(*rig.a, *rig.all, out, *rig.written, *rig.weights, w[k]);
    }
    EXPECT_EQ(out.m_IntValues.Get()[1], 9);
    EXPECT_EQ(rig.weights->m_IntValues.Get()[1], 0.6f);

    // Without defaults every masked quaternion is still normalised, nothing else changes; a
    // quaternion of zero length becomes the identity.
    out.m_QuaternionValues.Get()[0] = {0, 0, 0, 0};
    out.m_PositionValues.Get()[0] = {5, 0, 0, 0};
    va::ValueArrayFillDefault(nullptr, *rig.all, *rig.weights, out);
    EXPECT_EQ(Lanes(out.m_QuaternionValues.Get()[0]), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(out.m_PositionValues.Get()[0].x, 5.0f);
}

TEST_F(ValueArrayBlend, LayerRules)
{
    BlendRig rig(m_Allocator);
    struct Case
    {
        const char* what;
        bool additive;
        float w;
        float expectedFloat;
        int32_t expectedInt;
        uint8_t intWritten;
    };
    // Below: float 2, int 3; layer: float 6, int 8.
    const Case cases[] = {
        {"override at 1", false, 1.0f, 6.0f, 8, 1},
        {"override at 0.25", false, 0.25f, 3.0f, 3, 0},
        {"additive at 0.5", true, 0.5f, 5.0f, 3, 0},
        {"an int at 0.51", false, 0.51f, 6.0f * 0.51f + 0.49f * 2.0f, 8, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rig.a->m_FloatValues.Get()[0] = 2;
        rig.a->m_IntValues.Get()[0] = 3;
        rig.b->m_FloatValues.Get()[0] = 6;
        rig.b->m_IntValues.Get()[0] = 8;
        rig.a->m_PositionValues.Get()[0] = {2, 0, 0, 0};
        rig.b->m_PositionValues.Get()[0] = {6, 0, 0, 0};
        va::ValueArrayMaskClear(*rig.written);
        va::ValueArrayBlendLayer(*rig.a, *rig.b, *rig.all, c.additive, *rig.output, *rig.written, c.w);
        EXPECT_FLOAT_EQ(rig.output->m_FloatValues.Get()[0], c.expectedFloat);
        EXPECT_EQ(rig.output->m_IntValues.Get()[0], c.expectedInt);
        EXPECT_EQ(rig.written->m_IntValues.Get()[0], c.intWritten);
        EXPECT_EQ(rig.written->m_FloatValues.Get()[0], 1);
        const float position = c.additive ? 6.0f * c.w + 2.0f : c.w >= 1.0f ? 6.0f : 2.0f + c.w * 4.0f;
        EXPECT_FLOAT_EQ(rig.output->m_PositionValues.Get()[0].x, position);
    }
    // An int at exactly 0.5 keeps what is below and clears its written flag.
    rig.written->m_IntValues.Get()[0] = 1;
    rig.output->m_IntValues.Get()[0] = 4;
    va::ValueArrayBlendLayer(*rig.a, *rig.b, *rig.all, false, *rig.output, *rig.written, 0.5f);
    EXPECT_EQ(rig.output->m_IntValues.Get()[0], 4);
    EXPECT_EQ(rig.written->m_IntValues.Get()[0], 0);

    // Quaternions: override at 1 takes the layer; additive composes the weighted layer onto what is below.
    const float s = std::sqrt(0.5f);
    rig.a->m_QuaternionValues.Get()[0] = {0, 0, 0, 1};
    rig.b->m_QuaternionValues.Get()[0] = {s, 0, 0, s};
    va::ValueArrayMaskClear(*rig.written);
    va::ValueArrayBlendLayer(*rig.a, *rig.b, *rig.all, true, *rig.output, *rig.written, 1.0f);
    EXPECT_NEAR(rig.output->m_QuaternionValues.Get()[0].x, s, 1e-6f);
    va::ValueArrayBlendLayer(*rig.a, *rig.b, *rig.all, true, *rig.output, *rig.written, 1.0f);
    EXPECT_NEAR(rig.output->m_QuaternionValues.Get()[0].x, 1.0f, 1e-6f); // two quarter turns
    // A layer in the other hemisphere is brought over before the override blend.
    // (the same quarter turn about x written negated: halfway is an eighth turn with x > 0).
    rig.b->m_QuaternionValues.Get()[0] = {-s, 0, 0, -s};
    va::ValueArrayMaskClear(*rig.written);
    va::ValueArrayBlendLayer(*rig.a, *rig.b, *rig.all, false, *rig.output, *rig.written, 0.5f);
    EXPECT_NEAR(rig.output->m_QuaternionValues.Get()[0].x, std::sin(3.14159265f / 8), 1e-5f);
    EXPECT_NEAR(rig.output->m_QuaternionValues.Get()[0].w, std::cos(3.14159265f / 8), 1e-5f);
}

TEST_F(ValueArrayBlend, DifferencesAndTransformForms)
{
    BlendRig rig(m_Allocator);
    rig.a->m_PositionValues.Get()[0] = {1, 2, 3, 0};
    rig.a->m_QuaternionValues.Get()[0] = {0.5f, 0.5f, 0.5f, 0.5f};
    rig.a->m_ScaleValues.Get()[0] = {2, 2, 2, 0};
    rig.a->m_FloatValues.Get()[1] = 7;
    // A pose less itself: zero positions, scales and floats, identity rotations.
    va::ValueArrayCopy(*rig.a, *rig.b);
    va::ValueArraySubtract(*rig.a, *rig.all, *rig.b);
    EXPECT_EQ(Lanes(rig.b->m_PositionValues.Get()[0]), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(Lanes(rig.b->m_ScaleValues.Get()[0]), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(rig.b->m_FloatValues.Get()[1], 0.0f);
    EXPECT_NEAR(rig.b->m_QuaternionValues.Get()[0].w, 1.0f, 1e-6f);
    // Adding the difference of a pose with itself leaves the output as it was, at any weight.
    va::ValueArrayCopy(*rig.a, *rig.output);
    for (float w : {0.3f, 1.0f, 2.5f})
        va::ValueArrayAddDifference(*rig.a, *rig.a, *rig.all, *rig.output, w);
    EXPECT_EQ(Lanes(rig.output->m_PositionValues.Get()[0]), Lanes(rig.a->m_PositionValues.Get()[0]));
    EXPECT_NEAR(rig.output->m_QuaternionValues.Get()[0].x, 0.5f, 1e-6f);
    EXPECT_EQ(rig.output->m_FloatValues.Get()[1], 7.0f);

    // The transform forms apply the same rules to one transform: against the whole-array results.
    xform reference = Morvane::math::XformIdentity();
    reference.t = {1, 1, 1, 0};
    reference.s = {1, 1, 1, 0};
    va::ValueArrayCopy(*rig.a, *rig.output);
    va::ValueArraySubtractTransform(0, 0, 0, reference, *rig.output);
    EXPECT_EQ(Lanes(rig.output->m_PositionValues.Get()[0]), (std::vector<float>{0, 1, 2, 0}));
    EXPECT_EQ(Lanes(rig.output->m_ScaleValues.Get()[0]), (std::vector<float>{1, 1, 1, 0}));
    EXPECT_EQ(rig.output->m_FloatValues.Get()[1], 7.0f); // floats untouched
    xform a = Morvane::math::XformIdentity(), b = Morvane::math::XformIdentity();
    a.t = {2, 0, 0, 0};
    va::ValueArrayAddTransformDifference(0, -1, -1, a, b, *rig.output, 0.5f);
    EXPECT_EQ(rig.output->m_PositionValues.Get()[0].x, 1.0f);

    BlendRig whole(m_Allocator), one(m_Allocator);
    for (BlendRig* r : {&whole, &one})
    {
        r->a->m_PositionValues.Get()[0] = {1, 0, 0, 0};
        r->a->m_QuaternionValues.Get()[0] = {0, 0.6f, 0, 0.8f};
        r->a->m_FloatValues.Get()[0] = 9;
        va::ValueArrayMaskClear(*r->written);
    }
    va::ValueArrayAccumulate(*whole.a, *whole.all, *whole.output, *whole.written, *whole.weights, 0.4f);
    va::ValueArrayFillDefault(whole.b, *whole.written, *whole.weights, *whole.output);
    va::ValueArrayAccumulateTransform(0, 0, 0, *one.a, *one.all, *one.output, *one.written, *one.weights, 0.4f);
    va::ValueArrayFillDefaultTransform(0, 0, 0, one.b, *one.written, *one.weights, *one.output);
    EXPECT_EQ(memcmp(whole.output->m_PositionValues.Get(), one.output->m_PositionValues.Get(), 3 * sizeof(float4)), 0);
    EXPECT_EQ(one.output->m_FloatValues.Get()[0], 0.0f);
    EXPECT_EQ(one.written->m_FloatValues.Get()[0], 0);
    va::ValueArrayBlendLayerTransform(0, 0, 0, *whole.a, *whole.b, *whole.all, false, *one.output, 0.5f, *one.written);
    va::ValueArrayBlendLayer(*whole.a, *whole.b, *whole.all, false, *whole.output, *whole.written, 0.5f);
    EXPECT_EQ(memcmp(whole.output->m_PositionValues.Get(), one.output->m_PositionValues.Get(), 3 * sizeof(float4)), 0);

    // The float forms touch the floats alone.
    va::ValueArrayMaskClear(*one.written);
    one.output->m_PositionValues.Get()[0] = {5, 5, 5, 5};
    va::ValueArrayAccumulateFloats(*one.a, *one.all, *one.output, *one.written, *one.weights, 1.0f);
    va::ValueArrayBlendLayerFloats(*one.a, *one.a, *one.all, true, *one.output, *one.written, 1.0f);
    EXPECT_EQ(one.output->m_FloatValues.Get()[0], 18.0f);
    EXPECT_EQ(one.output->m_PositionValues.Get()[0].x, 5.0f);
    EXPECT_EQ(one.written->m_PositionValues.Get()[0], 0);
}

TEST_F(ValueArray, EulerTable)
{
    for (int32_t order = 0; order < 6; ++order)
        EXPECT_EQ(Lanes(va::QuaternionFromEulerDegrees(0, 0, 0, order)), (std::vector<float>{0, 0, 0, 1})) << order;
    const float4 x90 = va::QuaternionFromEulerDegrees(90, 0, 0, 0);
    EXPECT_NEAR(x90.x, std::sqrt(0.5f), 2e-5f);
    EXPECT_NEAR(x90.w, std::sqrt(0.5f), 2e-5f);
    EXPECT_EQ(x90.y, 0.0f);
    EXPECT_EQ(x90.z, 0.0f);
    // The orders differ in the cross terms: (30, 40, 50) against the products of single-axis turns.
    auto axis = [](float degrees, int a) {
        const float h = degrees * 3.14159265f / 360.0f;
        float4 q{0, 0, 0, std::cos(h)};
        (&q.x)[a] = std::sin(h);
        return q;
    };
    auto mul = [](const float4& a, const float4& b) {
        return float4{a.w * b.x + b.w * a.x + a.y * b.z - a.z * b.y, a.w * b.y + b.w * a.y + a.z * b.x - a.x * b.z, a.w * b.z + b.w * a.z + a.x * b.y - a.y * b.x,
                      a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    };
    const float4 qx = axis(30, 0), qy = axis(40, 1), qz = axis(50, 2);
    // Order 4 is z after y after x applied to a vector last-to-first as the table defines it.
    const float4 expected[6] = {mul(mul(qz, qy), qx), mul(mul(qy, qz), qx), mul(mul(qz, qx), qy), mul(mul(qx, qz), qy), mul(mul(qy, qx), qz),
                                mul(mul(qx, qy), qz)};
    for (int32_t order = 0; order < 6; ++order)
    {
        const float4 q = va::QuaternionFromEulerDegrees(30, 40, 50, order);
        bool matched = false;
        for (const float4& e : expected)
            matched |= std::fabs(q.x - e.x) < 1e-4f && std::fabs(q.y - e.y) < 1e-4f && std::fabs(q.z - e.z) < 1e-4f && std::fabs(q.w - e.w) < 1e-4f;
        EXPECT_TRUE(matched) << order;
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-4f) << order;
    }
}

TEST_F(ValueArray, FillFromCurves)
{
    // Entries: a position, two quaternions (one sampled, one Euler), a scale, three ints, a float.
    va::ValueArrayConstant* constant = RigBuilders::MakeValueArrayConstant({6, 7, 7, 8, 3, 3, 3, 3, 3, 1}, m_Allocator);
    va::ValueArray* defaults = va::CreateValueArray(*constant, m_Allocator);
    for (uint32_t i = 0; i < 5; ++i)
        defaults->m_IntValues.Get()[i] = -100 - int32_t(i);
    defaults->m_FloatValues.Get()[0] = 0.5f;
    const float nan = std::nanf("");
    const float curves[] = {1, 2, 3, /*quaternion*/ 0, 0, 0, 0, /*euler*/ 90, 0, 0, /*ints*/ 2.7f, 2.7f, nan, 3e9f, 9.5f, /*float*/ 4};
    int16_t position[] = {0}, quaternion[] = {3, -1}, euler[] = {-1, 7}, order[] = {0, 0}, scale[] = {-1};
    int16_t ints[] = {10, 11, 12, 13, 14}, isReference[] = {0, 1, 0, 0, 1}, floats[] = {15};
    const uint32_t table[] = {40, 41, 42};
    va::AnimationSetClip bindings = CurveBindings({position, quaternion, euler, order, scale, ints, isReference, floats});
    bindings.referenceTable = table;
    bindings.referenceCount = 3;
    const va::SampledCurves sampled{curves, uint32_t(sizeof(curves) / sizeof(curves[0]))};
    va::ValueArray* out = va::CreateValueArray(*constant, m_Allocator);
    va::ValueArrayMask* written = va::CreateValueArrayMask(*constant, m_Allocator);
    va::ValueArrayFromCurves(*defaults, sampled, bindings, 4, *out, *written, false, nullptr);
    EXPECT_EQ(Lanes(out->m_PositionValues.Get()[0]), (std::vector<float>{1, 2, 3, 0}));
    EXPECT_EQ(Lanes(out->m_QuaternionValues.Get()[0]), (std::vector<float>{0, 0, 0, 1})); // a zero sample
    EXPECT_NEAR(out->m_QuaternionValues.Get()[1].x, std::sqrt(0.5f), 2e-5f);
    EXPECT_EQ(Lanes(out->m_ScaleValues.Get()[0]), (std::vector<float>{1, 1, 1, 0})); // the default
    EXPECT_EQ(written->m_ScaleValues.Get()[0], 0);
    EXPECT_EQ(written->m_PositionValues.Get()[0], 1);
    // 2.7 truncates; as a reference it picks table entry 2; NaN gives 0; 3e9 saturates; a
    // reference index past the table gives the default.
    EXPECT_EQ(std::vector<int32_t>(out->m_IntValues.Get(), out->m_IntValues.Get() + 5), (std::vector<int32_t>{2, 42, 0, INT32_MAX, -104}));
    EXPECT_EQ(written->m_IntValues.Get()[4], 0);
    EXPECT_EQ(out->m_FloatValues.Get()[0], 4.0f);

    // A read mask with every flag clear still writes the integers, and nothing else.
    va::ValueArray* masked = va::CreateValueArray(*constant, m_Allocator);
    va::ValueArrayMask* none = va::CreateValueArrayMask(*constant, m_Allocator);
    va::ValueArrayFromCurves(*defaults, sampled, bindings, 4, *masked, *written, false, none);
    EXPECT_EQ(masked->m_IntValues.Get()[0], 2);
    EXPECT_EQ(masked->m_PositionValues.Get()[0].x, 0.0f);
    EXPECT_EQ(masked->m_FloatValues.Get()[0], 0.0f);

    // Curve indices past the sampled floats count as unbound.
    const va::SampledCurves shorter{curves, 5};
    va::ValueArrayEntryFromCurves(0, 1, 0, *defaults, shorter, bindings, *masked, *written, true);
    EXPECT_EQ(masked->m_PositionValues.Get()[0].x, 1.0f);
    EXPECT_EQ(Lanes(masked->m_QuaternionValues.Get()[1]), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(written->m_QuaternionValues.Get()[1], 1); // the default flag given

    // Start, stop and reference values from a clip constant's deltas.
    va::ClipMuscleConstant* clip = va::ClipMuscleConstant::CreateForTransfer(&m_Allocator);
    va::ValueDelta* deltas = m_Allocator.AllocateArray<va::ValueDelta>(16);
    for (uint32_t k = 0; k < 16; ++k)
        deltas[k] = va::ValueDelta{float(k), float(k) + 0.5f};
    clip->m_ValueArrayDelta.Set(deltas);
    clip->m_ValueArrayCount = 16;
    va::ValueArray* start = va::CreateValueArray(*constant, m_Allocator);
    va::ValueArray* stop = va::CreateValueArray(*constant, m_Allocator);
    va::ValueArray* reference = va::CreateValueArray(*constant, m_Allocator);
    va::ValueArraysFromClipDeltas(*clip, bindings, nullptr, *start, *stop, *reference);
    EXPECT_EQ(Lanes(start->m_PositionValues.Get()[0]), (std::vector<float>{0, 1, 2, 0}));
    EXPECT_EQ(Lanes(stop->m_QuaternionValues.Get()[0]), (std::vector<float>{3.5f, 4.5f, 5.5f, 6.5f})); // not normalised
    EXPECT_EQ(reference->m_FloatValues.Get()[0], 15.0f); // no reference pose: the start
    EXPECT_EQ(Lanes(start->m_ScaleValues.Get()[0]), (std::vector<float>{1, 1, 1, 0})); // unbound: untouched
    xform s, t, r;
    va::TransformFromClipDeltas(0, 1, 0, *clip, bindings, nullptr, s, t, r);
    EXPECT_EQ(t.t.y, 1.5f);
    EXPECT_EQ(s.s.x, 1.0f); // the unbound scale: identity in all three
    EXPECT_EQ(r.s.w, 1.0f);

    // A pose from the array, the root skipped, a filtered node kept.
    ChainedAllocator poses(4096, kMemAnimation);
    Morvane::skeleton::Skeleton* three = RigBuilders::MakeChain(3, poses);
    Morvane::skeleton::SkeletonPose* fallback = RigBuilders::MakeRandomPose(*three, 7, poses);
    Morvane::skeleton::SkeletonPose* posed = Morvane::skeleton::CreateSkeletonPose(*three, poses);
    const int32_t nodeBindings[9] = {0, 0, 0, 0, -1, 0, -1, 1, -1};
    const int32_t filter[3] = {-1, -1, 0};
    va::SkeletonPoseFromValueArray(3, *fallback, *out, nodeBindings, *posed, filter, true);
    EXPECT_EQ(posed->m_X.Get()[0].t.x, 0.0f);
    EXPECT_EQ(posed->m_X.Get()[1].t.y, 2.0f);
    EXPECT_EQ(memcmp(&posed->m_X.Get()[1].q, &fallback->m_X.Get()[1].q, 16), 0);
    EXPECT_EQ(posed->m_X.Get()[2].q.w, 1.0f); // filtered out: the identity it was created with

    va::AnimationSet* set = va::CreateAnimationSet(2, m_Allocator);
    EXPECT_EQ(set->clipCount, 2u);
    EXPECT_EQ(set->index0, -1);
    EXPECT_EQ(set->clips[1].positionCurve, nullptr);
    HeapAllocator heap(kMemAnimation);
    va::AnimationSet* owned = va::CreateAnimationSet(1, heap);
    owned->clips[0].floatCurve = heap.AllocateArray<int16_t>(4);
    owned->values = RigBuilders::MakeValueArrayConstant({1}, heap);
    va::DestroyAnimationSet(owned, heap);
    va::DestroyAnimationSet(nullptr, heap);
}

// Accumulating clips' curves straight into a mix must give, bit for bit, what filling a share
// from each clip's curves and accumulating the share gives: values, written flags and weight
// sums, for curves read whole, at the end of the samples and unbound, under a read mask, with the
// default flag either way, over a mix an earlier input wrote in part (a rotation there in the
// other hemisphere), and for several clips at once, an entry bound in one and not in another.
TEST_F(ValueArrayBlend, AccumulatingFromCurvesMatchesFillingThenAccumulating)
{
    // Positions 3, quaternions 3, scales 2, ints 2, floats 2.
    va::ValueArrayConstant* constant = RigBuilders::MakeValueArrayConstant({6, 6, 6, 7, 7, 7, 8, 8, 3, 3, 1, 1}, m_Allocator);
    va::ValueArray* defaults = va::CreateValueArray(*constant, m_Allocator);
    defaults->m_PositionValues.Get()[2] = {-1, -2, -3, 0};
    defaults->m_ScaleValues.Get()[1] = {2, 2, 2, 0};
    defaults->m_IntValues.Get()[1] = 17;
    defaults->m_FloatValues.Get()[1] = -0.5f;
    // The last position's curve ends the samples: no fourth float after it.
    const float curves[] = {1, 2, 3, /*quaternion*/ 0.1f, -0.7f, 0.1f, 0.7f, /*euler*/ 30, 60, 90, /*scale*/ 3, 4, 5, /*int*/ 6.5f, /*float*/ 0.25f,
                            /*position*/ 7, 8, 9};
    int16_t position[] = {0, 15, -1}, quaternion[] = {3, -1, -1}, euler[] = {-1, 7, -1}, order[] = {0, 2, 0}, scale[] = {10, -1};
    int16_t ints[] = {13, -1}, isReference[] = {0, 0}, floats[] = {14, -1};
    va::AnimationSetClip bindings = CurveBindings({position, quaternion, euler, order, scale, ints, isReference, floats});
    const va::SampledCurves sampled{curves, uint32_t(std::size(curves))};

    // An earlier input's values, written where its mask says: every second entry of each kind.
    va::ValueArray* earlier = va::CreateValueArray(*constant, m_Allocator);
    va::ValueArrayMask* earlierMask = va::CreateValueArrayMask(*constant, m_Allocator);
    for (uint32_t i = 0; i < 3; ++i)
    {
        earlier->m_PositionValues.Get()[i] = {float(i), 1, 1, 0};
        earlier->m_QuaternionValues.Get()[i] = {-0.1f, 0.7f, -0.1f, -0.7f};
        earlierMask->m_PositionValues.Get()[i] = earlierMask->m_QuaternionValues.Get()[i] = uint8_t(i % 2 == 0);
    }
    earlier->m_IntValues.Get()[0] = 3;
    earlierMask->m_IntValues.Get()[0] = earlierMask->m_FloatValues.Get()[0] = earlierMask->m_ScaleValues.Get()[1] = 1;
    earlier->m_FloatValues.Get()[0] = 10;
    va::ValueArrayMask* someRead = va::CreateValueArrayMask(*constant, m_Allocator);
    va::ValueArrayMaskFill(*someRead, true);
    someRead->m_PositionValues.Get()[1] = someRead->m_QuaternionValues.Get()[1] = someRead->m_FloatValues.Get()[0] = 0;

    // A second clip's samples end early: its scale, int, float and last position are unbound.
    const va::SampledCurves shorter{curves, 12};
    // A clip that animates no position: its positions are all defaults or nothing.
    va::AnimationSetClip withoutPositions = bindings;
    withoutPositions.positionCurve = nullptr;
    struct Source
    {
        const va::SampledCurves* curves;
        bool defaultFlag;
        float weight;
        const va::AnimationSetClip* bindings = nullptr;
    };
    struct Case
    {
        const char* what;
        bool partialRead;
        bool afterEarlier;
        std::vector<Source> sources;
    };
    const Case cases[] = {
        {"first input, defaults unflagged", false, false, {{&sampled, false, 0.25f}}},
        {"first input, defaults flagged", false, false, {{&sampled, true, 0.75f}}},
        {"after an earlier input", false, true, {{&sampled, true, 0.6f}}},
        {"after an earlier input, defaults unflagged", false, true, {{&sampled, false, 0.6f}}},
        {"under a read mask", true, true, {{&sampled, true, 0.4f}}},
        {"two clips, the second flagging its defaults", false, true, {{&sampled, false, 0.3f}, {&shorter, true, 0.5f}}},
        {"two clips, neither flagging defaults", false, false, {{&shorter, false, 0.5f}, {&sampled, false, 0.25f}}},
        {"three clips under a read mask", true, true, {{&sampled, true, 0.2f}, {&shorter, false, 0.3f}, {&sampled, false, 0.4f}}},
        {"two clips, one animating no position", false, true, {{&sampled, true, 0.5f, &withoutPositions}, {&sampled, false, 0.3f}}},
        {"two clips, one animating no position and flagging nothing", false, false, {{&sampled, false, 0.5f}, {&shorter, false, 0.3f, &withoutPositions}}},
    };
    // Two mixes from the same start: the share route and the straight one.
    struct Mix
    {
        va::ValueArray* values;
        va::ValueArrayMask* written;
        va::ValueArrayWeight* weights;
    };
    const auto makeMix = [&] {
        return Mix{va::CreateValueArray(*constant, m_Allocator), va::CreateValueArrayMask(*constant, m_Allocator),
                   va::CreateValueArrayWeight(*constant, m_Allocator)};
    };
    const auto same = [](const void* a, const void* b, size_t bytes) { return bytes == 0 || memcmp(a, b, bytes) == 0; };
    va::ValueArray* share = va::CreateValueArray(*constant, m_Allocator);
    va::ValueArrayMask* shareMask = va::CreateValueArrayMask(*constant, m_Allocator);
    for (const Case& c : cases)
    {
        Mix viaShare = makeMix(), straight = makeMix();
        for (const Mix& mix : {viaShare, straight})
            if (c.afterEarlier)
                va::ValueArrayAccumulate(*earlier, *earlierMask, *mix.values, *mix.written, *mix.weights, 0.3f);
        const va::ValueArrayMask* read = c.partialRead ? someRead : nullptr;
        std::vector<va::MixedCurves> mixed;
        for (const Source& source : c.sources)
        {
            const va::AnimationSetClip& clip = source.bindings != nullptr ? *source.bindings : bindings;
            va::ValueArrayMaskClear(*shareMask);
            va::ValueArrayFromCurves(*defaults, *source.curves, clip, 4, *share, *shareMask, source.defaultFlag, read);
            va::ValueArrayAccumulate(*share, *shareMask, *viaShare.values, *viaShare.written, *viaShare.weights, source.weight);
            mixed.push_back(va::MixedCurves{defaults, *source.curves, &clip, source.weight, source.defaultFlag});
        }
        va::ValueArrayAccumulateFromCurves(mixed.data(), uint32_t(mixed.size()), 4, read, *straight.values, *straight.written, *straight.weights);
        const va::ValueArray &a = *viaShare.values, &b = *straight.values;
        EXPECT_TRUE(same(a.m_PositionValues.Get(), b.m_PositionValues.Get(), 16 * a.m_PositionCount)) << c.what;
        EXPECT_TRUE(same(a.m_QuaternionValues.Get(), b.m_QuaternionValues.Get(), 16 * a.m_QuaternionCount)) << c.what;
        EXPECT_TRUE(same(a.m_ScaleValues.Get(), b.m_ScaleValues.Get(), 16 * a.m_ScaleCount)) << c.what;
        EXPECT_TRUE(same(a.m_IntValues.Get(), b.m_IntValues.Get(), 4 * a.m_IntCount)) << c.what;
        EXPECT_TRUE(same(a.m_FloatValues.Get(), b.m_FloatValues.Get(), 4 * a.m_FloatCount)) << c.what;
        // Each record's storage is one block: the flags of every kind, the sums of every kind.
        EXPECT_TRUE(same(viaShare.written->m_PositionValues.Get(), straight.written->m_PositionValues.Get(), 12)) << c.what;
        EXPECT_TRUE(same(viaShare.weights->m_PositionValues.Get(), straight.weights->m_PositionValues.Get(), 12 * sizeof(float))) << c.what;
    }
    // The position whose curve ends the samples is read (the fourth lane cleared), not defaulted.
    Mix alone = makeMix();
    const va::MixedCurves one{defaults, sampled, &bindings, 1.0f, false};
    va::ValueArrayAccumulateFromCurves(&one, 1, 4, nullptr, *alone.values, *alone.written, *alone.weights);
    EXPECT_EQ(Lanes(alone.values->m_PositionValues.Get()[1]), (std::vector<float>{7, 8, 9, 0}));
    EXPECT_EQ(Lanes(alone.values->m_PositionValues.Get()[0]), (std::vector<float>{1, 2, 3, 0}));
    EXPECT_EQ(alone.written->m_PositionValues.Get()[2], 0) << "an unbound default without its flag adds nothing";
}

// The defaults complete every flagged position whose weight sum falls short of 1, and no other:
// the sums are tested four at a time, so the table mixes short and full sums, flagged and
// unflagged entries, within a group of four and past the last whole group.
TEST_F(ValueArrayBlend, FillDefaultCompletesEveryFlaggedPositionShortOfOne)
{
    const float sums[] = {1, 0.5f, 0.5f, 1, 1.25f, 1, 0.75f, 0.25f, 0};
    const uint8_t flags[] = {1, 1, 0, 1, 1, 1, 1, 1, 1};
    for (uint32_t count : {3u, 4u, 9u})
    {
        SCOPED_TRACE(count);
        va::ValueArrayConstant* constant = RigBuilders::MakeValueArrayConstant(std::vector<uint32_t>(count, 6), m_Allocator);
        va::ValueArray* out = va::CreateValueArray(*constant, m_Allocator);
        va::ValueArray* defaults = va::CreateValueArray(*constant, m_Allocator);
        va::ValueArrayMask* mask = va::CreateValueArrayMask(*constant, m_Allocator);
        va::ValueArrayWeight* weights = va::CreateValueArrayWeight(*constant, m_Allocator);
        for (uint32_t i = 0; i < count; ++i)
        {
            out->m_PositionValues.Get()[i] = {float(i), 0, 0, 0};
            defaults->m_PositionValues.Get()[i] = {10, 10, 10, 0};
            weights->m_PositionValues.Get()[i] = sums[i];
            mask->m_PositionValues.Get()[i] = flags[i];
        }
        va::ValueArrayFillDefault(defaults, *mask, *weights, *out);
        for (uint32_t i = 0; i < count; ++i)
        {
            const float share = flags[i] != 0 && sums[i] < 1.0f ? 1.0f - sums[i] : 0.0f;
            EXPECT_EQ(Lanes(out->m_PositionValues.Get()[i]), (std::vector<float>{float(i) + 10 * share, 10 * share, 10 * share, 0})) << i;
        }
    }
}
