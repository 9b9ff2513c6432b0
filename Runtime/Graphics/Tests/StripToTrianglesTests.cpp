// Strips as triangle lists: odd triangles exchange their first two indices, joints give nothing,
// both index widths give the same list, and appending keeps what the output held.
#include "Runtime/Graphics/StripToTriangles.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// Runs index strips through the counting, converting and appending functions and compares each
// result with the triangle list in its row. A strip takes the 32-bit path first; if its indices
// fit 16 bits, a narrowed copy is then appended behind existing output.
struct Case
{
    const char* name;
    std::vector<uint32_t> strip;
    std::vector<uint32_t> triangles;
};

TEST(StripToTriangles, StripsBecomeTrianglesOfOneWinding)
{
    // Oddness goes by position in the strip, dropped triangles included: in 0 1 2 2 3 4, positions
    // 1 and 2 repeat an index, so 2 3 4 sits at position 3 and comes out as 3 2 4.
    const Case cases[] = {
        {"four indices", {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {"a joint", {0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
        {"five indices", {5, 6, 7, 8, 9}, {5, 6, 7, 7, 6, 8, 7, 8, 9}},
        {"all one index", {4, 4, 4, 4}, {}},
        {"two indices", {0, 1}, {}},
        {"none", {}, {}},
        {"wide indices", {70000, 1, 70001}, {70000, 1, 70001}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CountStripTriangles(c.strip.data(), c.strip.size()), c.triangles.size() / 3);
        // One element more than needed, as a guard behind the last triangle.
        std::vector<uint32_t> written(c.triangles.size() + 1, 0xEEEEEEEE);
        ConvertStripToTriangles(c.strip.data(), c.strip.size(), written.data());
        EXPECT_EQ(std::vector<uint32_t>(written.begin(), written.end() - 1), c.triangles);
        EXPECT_EQ(written.back(), 0xEEEEEEEEu) << "nothing past the triangles";

        bool narrow = true;
        for (uint32_t index : c.strip)
            narrow = narrow && index <= 0xFFFF;
        if (!narrow)
            continue;
        const std::vector<uint16_t> strip16(c.strip.begin(), c.strip.end());
        EXPECT_EQ(CountStripTriangles(strip16.data(), strip16.size()), c.triangles.size() / 3);
        dynamic_array<uint32_t> appended(kMemTempAlloc);
        for (uint32_t i = 0; i < 6; ++i)
            appended.push_back(100 + i);
        AppendStripAsTriangles(strip16.data(), strip16.size(), appended);
        // Stops on a wrong size, because the checks below read from element 6 on.
        ASSERT_EQ(appended.size(), 6 + c.triangles.size());
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(appended[i], 100 + i);
        EXPECT_EQ(std::vector<uint32_t>(appended.begin() + 6, appended.end()), c.triangles);
    }
}
}
