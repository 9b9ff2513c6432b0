/*
 * Checks the texture format queries against tables written out by hand, with formats given as
 * plain numbers rather than enumerator names, so a changed number shows up as a failure. Range and
 * Union build the expected sets, and the sweeps ask about numbers outside those sets as well as
 * inside them, so a wrong yes fails like a wrong no. The descriptor test compares channel layouts
 * field by field, then the formats that share one layout. The tests share no state and can run in
 * any order.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
// Both ends are included: Range(10, 12) gives 10, 11 and 12. A first above last gives an empty
// set.
std::set<int> Range(int first, int last)
{
    std::set<int> s;
    for (int v = first; v <= last; ++v)
        s.insert(v);
    return s;
}

// Parts may overlap, since a set keeps one copy of each number. A braced list such as {64, 65}
// converts to a set, so it can stand beside Range results.
std::set<int> Union(std::initializer_list<std::set<int>> sets)
{
    std::set<int> s;
    for (const std::set<int>& part : sets)
        s.insert(part.begin(), part.end());
    return s;
}
}

TEST(TextureFormatProperties, BytesPerPixelAndRowBytes)
{
    // Pairs of format and bytes per pixel. A format up to 68 that is left out here is expected to
    // give 0 by the sweep below, so a new uncompressed format needs an entry.
    const int bytes[][2] = {{1, 1},   {2, 2},   {3, 3},   {4, 4},  {5, 4},  {6, 16}, {7, 2},  {8, 3},  {9, 2},     {13, 2},     {14, 4},
                            {15, 2},  {16, 4},  {17, 8},  {18, 4}, {19, 8}, {20, 16}, {21, 2}, {22, 4}, {23, 12},   {62, 2},     {63, 1},
                            {1000, 4}, {1001, 1}, {1002, 2}};
    std::set<int> listed;
    for (const auto& b : bytes)
    {
        EXPECT_EQ(GetTextureFormatBytesPerPixel(b[0]), b[1]) << b[0];
        listed.insert(b[0]);
    }
    // Stops at 68, so 1000 to 1002 are checked through the table alone.
    for (int format = 0; format <= 68; ++format)
    {
        if (listed.count(format) == 0)
        {
            EXPECT_EQ(GetTextureFormatBytesPerPixel(format), 0) << format;
        }
    }
    // The width comes first, then the format: 14 pixels of 2 bytes make 28, of 1 byte 14, and of a
    // block format such as 10, with 0 bytes per pixel, 0.
    EXPECT_EQ(GetTextureFormatRowBytes(14, 7), 28);
    EXPECT_EQ(GetTextureFormatRowBytes(14, 1001), 14);
    EXPECT_EQ(GetTextureFormatRowBytes(14, 10), 0);
    EXPECT_EQ(GetTextureFormatBytesPerPixel(-1), 0) << "values outside the enumeration have no pixels";
}

TEST(TextureFormatProperties, FormatClasses)
{
    // 60 to 63 are missing here although they are in the valid set below.
    const std::set<int> compressed = Union({Range(10, 12), Range(24, 34), Range(41, 59), {64, 65}});
    const std::set<int> crunched = {28, 29, 64, 65};
    const std::set<int> valid = Union({Range(1, 34), Range(41, 65)});
    const std::set<int> alpha = Union({{1, 2, 4, 5, 6, 11, 12, 13, 14, 17, 20, 25, 29, 31, 33, 46, 47, 61, 65}, Range(54, 59)});
    const std::set<int> half = {15, 16, 17};
    const std::set<int> floats = {6, 18, 19, 20, 23};
    // The half and float sets together, plus 22 and 24, which belong to neither.
    const std::set<int> hdr = Union({{6, 22, 23, 24}, Range(15, 20)});
    const std::set<int> fourByFour = Union({Range(10, 12), Range(24, 29), {34, 64, 65}, Range(41, 47)});
    // Starts below and ends above the valid numbers, and crosses the gap from 35 to 40, so unknown
    // values are put to each query too.
    for (int format = -1; format <= 70; ++format)
    {
        SCOPED_TRACE(format);
        EXPECT_EQ(IsCompressedTextureFormat(format), compressed.count(format) != 0);
        EXPECT_EQ(IsCompressedCrunchTextureFormat(format), crunched.count(format) != 0);
        EXPECT_EQ(IsValidTextureFormat(format), valid.count(format) != 0);
        EXPECT_EQ(HasAlphaTextureFormat(format), alpha.count(format) != 0);
        EXPECT_EQ(IsHalfTextureFormat(format), half.count(format) != 0);
        EXPECT_EQ(IsFloatTextureFormat(format), floats.count(format) != 0);
        EXPECT_EQ(IsHDRTextureFormat(format), hdr.count(format) != 0);
        EXPECT_EQ(GetTextureFormatBlockSize(format), fourByFour.count(format) ? 4 : 1);
        // Crunched 28 and 29 stay at 1 while crunched 64 and 65 give 4, so the two pairs cannot be
        // handled alike.
        int minimum = 1;
        if (format == 30 || format == 31)
            minimum = 16;
        else if (format == 32 || format == 33 || format == 60 || format == 61)
            minimum = 8;
        else if (fourByFour.count(format) && format != 28 && format != 29)
            minimum = 4;
        EXPECT_EQ(GetMinDecodeBlockSize(format), minimum);
        // The four crunched formats map to their plain counterparts; other numbers, even invalid
        // ones, come back unchanged.
        const int uncrunched = format == 28 ? 10 : format == 29 ? 12 : format == 64 ? 34 : format == 65 ? 47 : format;
        EXPECT_EQ(GetUncrunchedTextureFormat(format), uncrunched);
    }
    EXPECT_FALSE(IsValidTextureFormat(0));
    EXPECT_FALSE(IsValidTextureFormat(35));
    EXPECT_FALSE(IsValidTextureFormat(66));
    EXPECT_EQ(GetTextureFormatBlockSize(48), 1) << "ASTC sizes are not rounded to blocks";
    // Render texture formats have their own numbering: 14 is a float format here but not in the
    // texture set above.
    for (int rt = 0; rt < 28; ++rt)
    {
        EXPECT_EQ(IsDepthRenderTextureFormat(rt), rt == 1 || rt == 3) << rt;
        EXPECT_EQ(IsFloatRenderTextureFormat(rt), std::set<int>({2, 11, 12, 13, 14, 15, 22}).count(rt) != 0) << rt;
    }
}

TEST(TextureFormatProperties, ReadPixelsFormats)
{
    for (int format = 0; format <= 70; ++format)
        for (int renderer : {8, 11, 16, 17})
        {
            const bool always = std::set<int>({3, 4, 5, 6, 17, 20, 62}).count(format) != 0;
            // Format 7 is the one whose answer depends on the renderer: refused on 17, accepted on
            // 8, 11 and 16.
            const bool expected = always || (format == 7 && renderer != 17);
            EXPECT_EQ(IsReadPixelsFormatSupported(format, renderer), expected) << format << " on " << renderer;
        }
}

TEST(TextureFormatProperties, PixelFormatDescriptors)
{
    struct Triple
    {
        // In integer rows the mask is the run of bits moved up by shift: 5 bits at 11 give 0x1F <<
        // 11 = 0xF800. In float and half rows shift is the channel's index and mask is 1 << index,
        // so these are not bit widths.
        uint32_t bits, shift, mask;
    };
    struct Row
    {
        int format;
        int kind;  // 0 integer, 1 float, 2 half, 3 none
        uint32_t bytes;
        // Alpha comes first in each row, whatever the channel order in memory.
        Triple a, r, g, b;
    };
    const Triple none = {0, 0, 0};
    const Row rows[] = {
        {1, 0, 1, {8, 0, 0xFF}, none, none, none},
        {2, 0, 2, {4, 12, 0xF000}, {4, 8, 0xF00}, {4, 4, 0xF0}, {4, 0, 0xF}},
        {3, 0, 3, none, {8, 0, 0xFF}, {8, 8, 0xFF00}, {8, 16, 0xFF0000}},
        {4, 0, 4, {8, 24, 0xFF000000}, {8, 0, 0xFF}, {8, 8, 0xFF00}, {8, 16, 0xFF0000}},
        {5, 0, 4, {8, 0, 0xFF}, {8, 8, 0xFF00}, {8, 16, 0xFF0000}, {8, 24, 0xFF000000}},
        {6, 1, 16, {1, 0, 1}, {1, 1, 2}, {1, 2, 4}, {1, 3, 8}},
        {7, 0, 2, none, {5, 11, 0xF800}, {6, 5, 0x7E0}, {5, 0, 0x1F}},
        {8, 0, 3, none, {8, 16, 0xFF0000}, {8, 8, 0xFF00}, {8, 0, 0xFF}},
        {13, 0, 2, {4, 0, 0xF}, {4, 12, 0xF000}, {4, 8, 0xF00}, {4, 4, 0xF0}},
        {14, 0, 4, {8, 24, 0xFF000000}, {8, 16, 0xFF0000}, {8, 8, 0xFF00}, {8, 0, 0xFF}},
        {15, 2, 2, none, {1, 0, 1}, none, none},
        {16, 2, 4, none, {1, 0, 1}, {1, 1, 2}, none},
        {17, 2, 8, {1, 3, 8}, {1, 0, 1}, {1, 1, 2}, {1, 2, 4}},
        {18, 1, 4, none, {1, 0, 1}, none, none},
        {19, 1, 8, none, {1, 0, 1}, {1, 1, 2}, none},
        {20, 1, 16, {1, 3, 8}, {1, 0, 1}, {1, 1, 2}, {1, 2, 4}},
        {21, 3, 2, none, none, none, none},
        {22, 3, 4, none, {9, 0, 0x1FF}, {9, 9, 0x3FE00}, {9, 18, 0x7FC0000}},
        {23, 1, 12, none, {1, 0, 1}, {1, 1, 2}, {1, 2, 4}},
        {62, 0, 2, none, {8, 0, 0xFF}, {8, 8, 0xFF00}, none},
        {63, 0, 1, none, {8, 0, 0xFF}, none, none},
        {1000, 0, 4, {8, 0, 0xFF}, {8, 24, 0xFF000000}, {8, 16, 0xFF0000}, {8, 8, 0xFF00}},
        {1002, 0, 2, {1, 15, 0x8000}, {5, 10, 0x7C00}, {5, 5, 0x3E0}, {5, 0, 0x1F}},
    };
    const auto same = [](const PixelChannelLayout& c, const Triple& t) { return c.bits == t.bits && c.shift == t.shift && c.mask == t.mask; };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.format);
        const PixelFormatDescriptor& d = GetPixelFormatDescriptor(row.format);
        // Kind 3 matches none of these three checks, so formats 21 and 22 must have all the flags
        // false.
        EXPECT_EQ(d.isNormalizedInteger, row.kind == 0);
        EXPECT_EQ(d.isFloat, row.kind == 1);
        EXPECT_EQ(d.isHalf, row.kind == 2);
        EXPECT_EQ(d.bytesPerPixel, row.bytes);
        EXPECT_TRUE(same(d.luminance, none));
        EXPECT_TRUE(same(d.alpha, row.a));
        EXPECT_TRUE(same(d.red, row.r));
        EXPECT_TRUE(same(d.green, row.g));
        EXPECT_TRUE(same(d.blue, row.b));
    }
    // These formats answer with the layout of format 4, even where the bytes per pixel query
    // differs: 1001 gives 1 there, but 4 in its descriptor.
    for (int format : {9, 10, 12, 24, 40, 64, 1001, 5000})
        EXPECT_EQ(std::memcmp(&GetPixelFormatDescriptor(format), &GetPixelFormatDescriptor(4), sizeof(PixelFormatDescriptor)), 0) << format;
}
