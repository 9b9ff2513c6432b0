/*
 * Pins the 64-bit and 128-bit hashes to fixed values, so that any change in their output fails
 * here. CityHash64 runs over generated pseudo-random bytes and SpookyHash128 over simple ramps,
 * with zero seeds, nonzero seeds and the result of an earlier hash as seed. The last test fixes
 * the text form of a Hash128.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/SpookyHash.h"

namespace
{
// The pseudo-random test data the published CityHash test vectors are computed over: vector i
// hashes i bytes from offset i * i.
const char* CityTestData()
{
    // Holds 131072 bytes. The largest vector, 299, starts at 299 * 299 = 89401 and ends at 89700,
    // inside the buffer.
    static char data[1 << 17];
    static bool made = false;
    if (!made)
    {
        uint64_t a = 9, b = 777;
        for (int i = 0; i < int(sizeof(data)); ++i)
        {
            // Each byte depends on the state left by those before it, so the order of these steps
            // is part of the test data. Changing it would change the bytes the expected hashes
            // belong to. The unsigned sums and products wrap modulo 2^64.
            a += b;
            b += a;
            a = (a ^ (a >> 41)) * 0xc3a5c85c97cb3127ull;
            b = (b ^ (b >> 41)) * 0xc3a5c85c97cb3127ull + uint64_t(i);
            data[i] = char(uint8_t(b >> 37));
        }
        made = true;
    }
    return data;
}
}

TEST(CityHash64, PublishedVectorsOnEveryLengthPath)
{
    struct Case { int i; uint64_t hash; };
    // CityHash64 takes different paths for up to 16 bytes, 17 to 32, 33 to 64, and more than 64.
    // The lengths sit on both sides of each limit.
    const Case cases[] = {
        {0, 0x9ae16a3b2f90404full}, {1, 0x541150e87f415e96ull}, {2, 0x0f3786a4b25827c1ull},
        {3, 0xef923a7a1af78eabull}, {4, 0x11df592596f41d88ull}, {8, 0xa0f10149a0e538d6ull},
        {15, 0x44473e03be306c88ull}, {16, 0x03ead5f21d344056ull}, {17, 0x6abbfde37ee03b5bull},
        {31, 0x55bdb0e71e3edebdull}, {32, 0x0782fa1b08b475e7ull}, {33, 0xc5dc19b876d37a80ull},
        {63, 0x12807833c463737cull}, {64, 0xe88419922b87176full}, {65, 0x77273efae49b42abull},
        {127, 0x3fcd216d525d2f1cull}, {128, 0xf639e031874e1f56ull}, {299, 0x24dfbea1b54745d9ull},
    };
    const char* data = CityTestData();
    for (const Case& c : cases)
        EXPECT_EQ(CityHash64(data + c.i * c.i, size_t(c.i)), c.hash) << "length " << c.i;
    // With length 0 the pointer is not read, so null gives the same hash as the first row.
    EXPECT_EQ(CityHash64(nullptr, 0), 0x9ae16a3b2f90404full);
}

TEST(SpookyHash128, ShortAndLongPathsMatchTheReference)
{
    // Published low 32 bits for seed 0 over bytes i + 128.
    unsigned char ramp[4];
    for (int i = 0; i < 4; ++i)
        ramp[i] = uint8_t(i + 128);
    const uint32_t published[] = {0x6bf50919u, 0x70de1d26u, 0xa2b37298u, 0x35bc5fbfu};
    for (int length = 0; length < 4; ++length)
    {
        // Both words are input and output: they carry the seed in and the hash out. They must be
        // set again for each length, or the previous hash would become the seed.
        uint64_t h1 = 0, h2 = 0;
        SpookyHash128(ramp, size_t(length), &h1, &h2);
        EXPECT_EQ(uint32_t(h1), published[length]) << "length " << length;
    }

    unsigned char data[1000];
    // The values wrap at 256: i = 37 gives 262, stored as 6.
    for (int i = 0; i < 1000; ++i)
        data[i] = uint8_t(i * 7 + 3);
    struct Case { size_t length; uint64_t zero1, zero2, seeded1, seeded2; };
    // SpookyHash uses its short form below 192 bytes and its long form from there on, hence 191,
    // 192 and 193. The first value for length 0 ends in 6bf50919, matching the published word
    // above.
    const Case cases[] = {
        {0, 0x232706fc6bf50919ull, 0x8b72ee65b4e851c7ull, 0x9650bc819f542799ull, 0xf0d126948b81e07full},
        {12, 0x55c0306fc907b8e3ull, 0x88580fb4eec096a4ull, 0x78f4f1fae09046d1ull, 0xb1a45e714e09e182ull},
        {15, 0x80ff2557a5f3fce9ull, 0x9f9124303074ed55ull, 0x360014c17ab22875ull, 0xd95ceaf8ff2bde85ull},
        {33, 0x126b358fac1ab794ull, 0x7d7471da8cecbd07ull, 0x21006feb768dc660ull, 0xabe7efaaa81afea7ull},
        {191, 0x5a8b556721e70004ull, 0xbfbe8ba61a7acb43ull, 0x2b384eaed405d0ccull, 0x5448a02b3b5169ebull},
        {192, 0x4bd5231fc1b3b9cfull, 0xf70d440762d6f476ull, 0x1ab0f7a71b553f7dull, 0x7a88093acaba1f8eull},
        {193, 0x898f9ebe5674b3c2ull, 0xe9529fbaf0941aa2ull, 0xb6622d3b8739037eull, 0xd5d457611858f34bull},
        {300, 0x5fed2a2acbdfb6a4ull, 0x11142dfa3d3e2a8cull, 0x9c7fc24ceb776cedull, 0xe6acf47e978a09baull},
        {1000, 0x85072d3218a51b05ull, 0x2412672ca9b5bf48ull, 0x068bfbf73929f31dull, 0xa62e6c179a74bc2cull},
    };
    for (const Case& c : cases)
    {
        uint64_t a = 0, b = 0;
        SpookyHash128(data, c.length, &a, &b);
        EXPECT_EQ(a, c.zero1) << "length " << c.length;
        EXPECT_EQ(b, c.zero2) << "length " << c.length;
        uint64_t s1 = 0x0123456789abcdefull, s2 = 0xfedcba9876543210ull;
        SpookyHash128(data, c.length, &s1, &s2);
        EXPECT_EQ(s1, c.seeded1) << "length " << c.length;
        EXPECT_EQ(s2, c.seeded2) << "length " << c.length;
    }

    // Hashing field by field chains the words: the first field's hash seeds the second.
    Hash128 chained;
    // A new Hash128 is all zero, so this call has seed 0 and leaves the result of the length 12
    // row.
    SpookyHash128(data, 12, &chained.u64[0], &chained.u64[1]);
    SpookyHash128(data + 12, 3, &chained.u64[0], &chained.u64[1]);
    // These are the zero-seed results for length 12 from the table, now passed in as an explicit
    // seed.
    uint64_t s1 = 0x55c0306fc907b8e3ull, s2 = 0x88580fb4eec096a4ull;
    SpookyHash128(data + 12, 3, &s1, &s2);
    EXPECT_EQ(chained, Hash128(s1, s2));
}

TEST(Hash128, PrintsBytesInMemoryOrder)
{
    EXPECT_EQ(Hash128ToString(Hash128()), "00000000000000000000000000000000");
    Hash128 h;
    // 17 is 0x11, so byte i prints as its hex digit twice: byte 10 is 170, or "aa".
    for (int i = 0; i < 16; ++i)
        h.bytes[i] = uint8_t(i * 17);
    EXPECT_EQ(Hash128ToString(h), "00112233445566778899aabbccddeeff");
}
