#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/Geometry/WeldVertices.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
dynamic_array<Vector3f> Positions(std::initializer_list<Vector3f> values)
{
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    for (const Vector3f& v : values)
        positions.push_back(v);
    return positions;
}

dynamic_array<uint32_t> Indices(std::initializer_list<uint32_t> values)
{
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    for (uint32_t v : values)
        indices.push_back(v);
    return indices;
}

template<class T>
std::vector<T> ToVector(const dynamic_array<T>& array)
{
    return std::vector<T>(array.begin(), array.end());
}
}

TEST(WeldVertices, EmptyInputWeldsNothing)
{
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    dynamic_array<int32_t> remap(kMemTempAlloc);
    EXPECT_FALSE(WeldVertices(positions, indices, remap));
    EXPECT_TRUE(positions.empty());
    EXPECT_TRUE(indices.empty());
    EXPECT_TRUE(remap.empty());
}

TEST(WeldVertices, FirstOccurrencesSurviveInOrderAndIndicesFollowThem)
{
    // Signed zeros are one position; the survivors keep the input's order.
    dynamic_array<Vector3f> positions = Positions({{1, 2, 3}, {0.0f, -0.0f, 5}, {1, 2, 3}, {-0.0f, 0.0f, 5}, {7, 8, 9}, {1, 2, 3}});
    dynamic_array<uint32_t> indices = Indices({5, 4, 3, 2, 1, 0});
    dynamic_array<int32_t> remap(kMemTempAlloc);
    ASSERT_TRUE(WeldVertices(positions, indices, remap));
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_EQ(positions[0], Vector3f(1, 2, 3));
    EXPECT_EQ(positions[1], Vector3f(0, 0, 5));
    EXPECT_FALSE(std::signbit(positions[1].x)); // the first of the two zeros is the one kept
    EXPECT_TRUE(std::signbit(positions[1].y));
    EXPECT_EQ(positions[2], Vector3f(7, 8, 9));
    EXPECT_EQ(ToVector(remap), (std::vector<int32_t>{0, 1, 0, 1, 2, 0}));
    EXPECT_EQ(ToVector(indices), (std::vector<uint32_t>{0, 2, 1, 0, 1, 0}));
}

TEST(WeldVertices, NaNPositionsAreAlwaysKeptAndUniqueInputIsLeftAlone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    dynamic_array<Vector3f> positions = Positions({{nan, 0, 0}, {nan, 0, 0}, {0, nan, 1}, {0, nan, 1}});
    dynamic_array<uint32_t> indices = Indices({3, 2, 1, 0});
    dynamic_array<int32_t> remap(kMemTempAlloc);
    EXPECT_FALSE(WeldVertices(positions, indices, remap));
    EXPECT_EQ(positions.size(), 4u);
    EXPECT_EQ(ToVector(remap), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(ToVector(indices), (std::vector<uint32_t>{3, 2, 1, 0}));
}

TEST(WeldVertices, ManyPositionsWeldLikeAnOrderedSearch)
{
    // Enough positions to fill every bucket chain; each value appears several times.
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    std::vector<Vector3f> expectedSurvivors;
    std::vector<int32_t> expectedRemap;
    for (int i = 0; i < 3000; ++i)
    {
        const int value = (i * 7919) % 1000;
        Vector3f p(float(value), float(value % 13) * 0.5f, -float(value % 7));
        positions.push_back(p);
        int32_t found = -1;
        for (size_t s = 0; s < expectedSurvivors.size() && found < 0; ++s)
            if (expectedSurvivors[s] == p)
                found = int32_t(s);
        if (found < 0)
        {
            found = int32_t(expectedSurvivors.size());
            expectedSurvivors.push_back(p);
        }
        expectedRemap.push_back(found);
    }
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    for (uint32_t i = 0; i < 3000; ++i)
        indices.push_back(2999 - i);
    dynamic_array<int32_t> remap(kMemTempAlloc);
    ASSERT_TRUE(WeldVertices(positions, indices, remap));
    EXPECT_EQ(ToVector(positions), expectedSurvivors);
    EXPECT_EQ(ToVector(remap), expectedRemap);
    for (uint32_t i = 0; i < 3000; ++i)
        ASSERT_EQ(indices[i], uint32_t(expectedRemap[2999 - i])) << i;
}

TEST(WeldVertices, AnIndexPastTheVerticesIsRefusedWithEverythingUnchanged)
{
    dynamic_array<Vector3f> positions = Positions({{1, 1, 1}, {1, 1, 1}, {2, 2, 2}});
    dynamic_array<uint32_t> indices = Indices({0, 1, 3});
    dynamic_array<int32_t> remap(kMemTempAlloc);
    LogCapture log;
    EXPECT_FALSE(WeldVertices(positions, indices, remap));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("out of range"), std::string::npos);
    EXPECT_EQ(positions.size(), 3u);
    EXPECT_EQ(positions[1], Vector3f(1, 1, 1));
    EXPECT_EQ(ToVector(indices), (std::vector<uint32_t>{0, 1, 3}));
    EXPECT_TRUE(remap.empty());
}
