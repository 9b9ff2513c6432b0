// The draw order of shadow casters: each field in its bits, and the sort bringing batchable draws
// together with two-sided casters after one-sided ones.
#include "Runtime/Camera/ShadowCasterDrawing.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace
{
TEST(ShadowCasterKey, EachFieldLandsInItsBits)
{
    ShadowCasterKeyInput base;
    base.depth = 0.5f;
    base.subMeshIndex = 3;
    base.meshHandle = 0x12345;
    base.transformType = 4;
    base.materialKey = 0xFFABCDEFu;
    base.castShadows = 2;
    const uint64_t key = CalculateShadowCasterSortKey(base);
    EXPECT_EQ(key & 0xFFFFu, uint64_t(int32_t(0.5f * 16383.0f)));
    EXPECT_EQ((key >> 16) & 0xFFu, 3u);
    EXPECT_EQ((key >> 24) & 0x7FFFu, 0x2345u) << "the low 15 bits of the mesh handle";
    EXPECT_EQ((key >> 39) & 1u, 1u);
    EXPECT_EQ((key >> 40) & 0x3FFFFFu, 0x2BCDEFu) << "the low 22 bits of the material key";
    EXPECT_EQ((key >> 62) & 1u, 0u);
    EXPECT_EQ(key >> 63, 1u);

    struct Case
    {
        const char* what;
        float depth;
        uint16_t first, count;
        uint64_t low;
        uint64_t subMesh;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"nearest", 0.0f, 0, 0, 0, 3},
        {"beyond the far plane", 7.0f, 0, 0, 16383, 3},
        {"behind the camera", -2.0f, 0, 0, 0, 3},
        {"NaN", nan, 0, 0, 0, 3},
        {"statically batched: its first sub-mesh, no sub-mesh bits", 0.5f, 0xBEEF, 4, 0xBEEF, 0},
    };
    for (const Case& c : cases)
    {
        ShadowCasterKeyInput input = base;
        input.depth = c.depth;
        input.staticBatchFirstSubMesh = c.first;
        input.staticBatchSubMeshCount = c.count;
        const uint64_t k = CalculateShadowCasterSortKey(input);
        EXPECT_EQ(k & 0xFFFFu, c.low) << c.what;
        EXPECT_EQ((k >> 16) & 0xFFu, c.subMesh) << c.what;
    }
    ShadowCasterKeyInput oneSided = base;
    oneSided.castShadows = 1;
    oneSided.transformType = 1;
    EXPECT_EQ(CalculateShadowCasterSortKey(oneSided) >> 39, 0x2BCDEFu << 1) << "no winding flip, not two-sided";
}

TEST(ShadowCasterKey, TheSortPutsBatchableDrawsTogetherAndTwoSidedOnesLast)
{
    // Material 1 one-sided at three depths, material 2 one-sided, material 1 two-sided.
    struct Caster
    {
        uint32_t material;
        float depth;
        uint32_t castShadows;
    };
    const Caster casters[] = {{1, 0.9f, 1}, {1, 0.1f, 2}, {2, 0.5f, 1}, {1, 0.2f, 1}, {1, 0.6f, 1}};
    std::vector<ShadowCasterSortEntry> entries;
    for (int32_t i = 0; i < 5; ++i)
    {
        ShadowCasterKeyInput input;
        input.materialKey = casters[i].material;
        input.depth = casters[i].depth;
        input.castShadows = casters[i].castShadows;
        input.meshHandle = 9;
        entries.push_back(ShadowCasterSortEntry{CalculateShadowCasterSortKey(input), i, 0});
    }
    SortShadowCasterEntries(entries.data(), int32_t(entries.size()));
    std::vector<int32_t> order;
    for (const ShadowCasterSortEntry& e : entries)
        order.push_back(e.casterIndex);
    EXPECT_EQ(order, std::vector<int32_t>({3, 4, 0, 2, 1}));
    // The three one-sided draws of material 1 share their batch bits; the next two each break.
    EXPECT_EQ(entries[0].key & kShadowCasterBatchKeyMask, entries[2].key & kShadowCasterBatchKeyMask);
    EXPECT_NE(entries[2].key & kShadowCasterBatchKeyMask, entries[3].key & kShadowCasterBatchKeyMask);
    EXPECT_NE(entries[3].key & kShadowCasterBatchKeyMask, entries[4].key & kShadowCasterBatchKeyMask);
}
}
