/*
 * Checks a cache that maps a position and a direction to two vectors and two integers. The
 * position is reduced to a grid cell and the direction to one of six axis codes, so nearby queries
 * share an entry and a later store overwrites an earlier one.
 */
#include <gtest/gtest.h>
#include "Runtime/Utilities/CellDirectionCache.h"

TEST(CellDirectionCache, DirectionCodes)
{
    struct Case
    {
        Vector3f direction;
        int code;
    };
    // The largest absolute component picks the axis; even codes are its positive and odd codes its
    // negative direction. Ties go to the earlier axis: (-1, 1, 0) gives 1. The zero vector also
    // gives 1, because its x is not above zero.
    const Case cases[] = {
        {Vector3f(1, 0.5f, 0), 0}, {Vector3f(1, -0.9f, 0.9f), 0}, {Vector3f(-1, 1, 0), 1}, {Vector3f(0, 0, 0), 1},
        {Vector3f(0, 2, 2), 2}, {Vector3f(0.1f, -3, 1), 3}, {Vector3f(0, 0, 5), 4}, {Vector3f(0.2f, 0.3f, -1), 5}};
    for (const Case& c : cases)
        EXPECT_EQ(CellDirectionCache::DirectionCode(c.direction), c.code);
}

TEST(CellDirectionCache, CellsShareEntries)
{
    // Cells are taller in y than in x here: 1.9 and 3.9 share one, and 4.0 starts the next.
    EXPECT_EQ(CellDirectionCache::MakeKey(Vector3f(0.5f, 1.9f, 0.5f), Vector3f::xAxis, 1.0f),
        CellDirectionCache::MakeKey(Vector3f(0.9f, 3.9f, 0.1f), Vector3f::xAxis, 1.0f));
    EXPECT_NE(CellDirectionCache::MakeKey(Vector3f(0.5f, 4.0f, 0.5f), Vector3f::xAxis, 1.0f),
        CellDirectionCache::MakeKey(Vector3f(0.5f, 1.9f, 0.5f), Vector3f::xAxis, 1.0f));
    // Truncating toward zero would put -0.5 and 0.5 into one cell.
    EXPECT_NE(CellDirectionCache::MakeKey(Vector3f(-0.5f, 1, 0.5f), Vector3f::xAxis, 1.0f),
        CellDirectionCache::MakeKey(Vector3f(0.5f, 1, 0.5f), Vector3f::xAxis, 1.0f));
}

TEST(CellDirectionCache, StoreLookupAndGrowth)
{
    CellDirectionCacheMap cache;
    Vector3f a, b;
    int32_t c = 7, d = 8;
    EXPECT_FALSE(CellDirectionCache::Lookup(cache, Vector3f::zero, Vector3f::yAxis, a, b, c, d, 1.0f));
    // A miss leaves the caller's value in place.
    EXPECT_EQ(c, 7);
    EXPECT_EQ(cache.BucketCount(), 1u);

    EXPECT_TRUE(CellDirectionCache::Store(cache, Vector3f(0.5f, 1.9f, 0.5f), Vector3f::xAxis, Vector3f(1, 2, 3), Vector3f(4, 5, 6), 1, 2, 1.0f));
    EXPECT_EQ(cache.BucketCount(), 64u);
    EXPECT_TRUE(CellDirectionCache::Store(cache, Vector3f(0.9f, 3.9f, 0.1f), Vector3f::xAxis, Vector3f(9, 9, 9), Vector3f(8, 8, 8), 3, 4, 1.0f));
    EXPECT_EQ(cache.Size(), 1);
    ASSERT_TRUE(CellDirectionCache::Lookup(cache, Vector3f(0.1f, 0.1f, 0.1f), Vector3f(2, 1, 1), a, b, c, d, 1.0f));
    EXPECT_EQ(a, Vector3f(9, 9, 9));
    EXPECT_EQ(b, Vector3f(8, 8, 8));
    EXPECT_EQ(c, 3);
    EXPECT_EQ(d, 4);
    EXPECT_FALSE(CellDirectionCache::Lookup(cache, Vector3f(0.1f, 0.1f, 0.1f), -Vector3f::xAxis, a, b, c, d, 1.0f));

    // These 41 positions join the one stored above. 42 entries still fit 64 buckets; the 43rd
    // doubles them to 128, after which the old entries must still be found.
    for (int i = 1; i < 42; ++i)
        CellDirectionCache::Store(cache, Vector3f(static_cast<float>(i) * 10.0f, 0, 0), Vector3f::xAxis, a, b, i, i, 1.0f);
    EXPECT_EQ(cache.Size(), 42);
    EXPECT_EQ(cache.BucketCount(), 64u);
    CellDirectionCache::Store(cache, Vector3f(-500, 0, 0), Vector3f::xAxis, a, b, 0, 0, 1.0f);
    EXPECT_EQ(cache.BucketCount(), 128u);
    for (int i = 1; i < 42; ++i)
    {
        ASSERT_TRUE(CellDirectionCache::Lookup(cache, Vector3f(static_cast<float>(i) * 10.0f, 0, 0), Vector3f::xAxis, a, b, c, d, 1.0f));
        EXPECT_EQ(c, i);
    }
}
