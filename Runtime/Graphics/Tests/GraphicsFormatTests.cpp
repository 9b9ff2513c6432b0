/*
 * Checks the graphics format table against hand-written expectations, so a changed record,
 * correspondence or size rule shows up as a failing number. ExpectedFormat rows, expanded
 * compressed pairs and a computed grid for formats 1 to 52 all go through ExpectRecord, which
 * compares them with what GetGraphicsFormatDesc returns. Later tests take the same format numbers
 * through the texture and render texture correspondences, the flag queries, the size and row
 * arithmetic, slice conversion and finally the script entry points. The expectations are linked: a
 * flag bit edited in a record must also agree with the class queries, the sRGB rule and the usage
 * rule.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/AllInternalCalls.h"

namespace
{
// These handles bind script methods by their full managed signature, so the text must match the
// registered name exactly. The test that calls them runs RegisterAllInternalCalls first.
ManagedInternalCall<int32_t(int32_t, int32_t)> s_GetGraphicsFormat(
    "ZelkoEngine.Experimental.Rendering.GraphicsFormatUtility::GetGraphicsFormat_Native_TextureFormat(ZelkoEngine.TextureFormat,System.Boolean)");
ManagedInternalCall<bool(int32_t)> s_IsSRGBFormat(
    "ZelkoEngine.Experimental.Rendering.GraphicsFormatUtility::IsSRGBFormat(ZelkoEngine.Experimental.Rendering.GraphicsFormat)");
ManagedInternalCall<int32_t(int32_t)> s_GetRenderTextureFormat(
    "ZelkoEngine.Experimental.Rendering.GraphicsFormatUtility::GetRenderTextureFormat(ZelkoEngine.Experimental.Rendering.GraphicsFormat)");

ManagedInternalCall<bool(ManagedObject*, int32_t, int32_t, int32_t, int32_t, void*)> s_CreateTexture2D(
    "ZelkoEngine.Texture2D::Internal_CreateImpl(ZelkoEngine.Texture2D,System.Int32,System.Int32,"
    "ZelkoEngine.Experimental.Rendering.GraphicsFormat,ZelkoEngine.Experimental.Rendering.TextureCreationFlags,System.IntPtr)");

// Counts log entries, not occurrences: a message holding the text twice still adds one. The tests
// rely on this to tell one report from one report per slice.
int CountContaining(const LogCapture& log, const std::string& part)
{
    int count = 0;
    for (const LogCapture::Entry& e : log.Entries())
        count += e.message.find(part) != std::string::npos ? 1 : 0;
    return count;
}

// One record as the format tables write it: selectors as letters, "-" counterparts as -1.
struct ExpectedFormat
{
    int format;
    const char* displayName;
    // Separate from displayName: it is empty for the plain formats such as 53, and holds only the
    // layout part for packed ones, as "RGBA4" does beside "RGBA4 UNorm".
    const char* nameField;
    int bytes, blockWidth, blockHeight, blockDepth;
    const char* selectors;
    int color, alpha;
    // For the last two, -1 means no counterpart. Zero cannot serve for that, because render
    // texture format 0 is a real counterpart, used by formats 4 and 8.
    int fallback, alphaFormat, texture, renderTexture;
    uint32_t flags;
};

// The rows cover 53 to 95 and then 141 to 146. The gap, 96 to 140, is filled by kCompressed, and
// the walk at the end of the table test depends on the two together leaving no hole.
const ExpectedFormat kFormats53To146[] = {
    {53, "Luminance8 UNorm", "", 1, 1, 1, 1, "000R", 1, 0, 8, 8, -1, -1, 0x18},
    {54, "Alpha8 UNorm", "", 1, 1, 1, 1, "000R", 0, 1, 8, 54, 1, -1, 0x18},
    {55, "Alpha16 UNorm", "", 2, 1, 1, 1, "000R", 0, 1, 54, 55, -1, -1, 0x18},
    {56, "BGR8 sRGB", "", 3, 1, 1, 1, "BGR1", 3, 0, 3, 57, 8, -1, 0x1C},
    {57, "BGRA8 sRGB", "", 4, 1, 1, 1, "BGRA", 3, 1, 4, 57, 14, 20, 0x101C},
    {58, "BGR8 UNorm", "", 3, 1, 1, 1, "BGR1", 3, 0, 7, 59, 8, -1, 0x18},
    {59, "BGRA8 UNorm", "", 4, 1, 1, 1, "BGRA", 3, 1, 8, 59, 14, 20, 0x18},
    {60, "BGR8 SNorm", "", 3, 1, 1, 1, "BGR1", 3, 0, 11, 61, -1, -1, 0x28},
    {61, "BGRA8 SNorm", "", 4, 1, 1, 1, "BGRA", 3, 1, 12, 61, -1, -1, 0x28},
    {62, "BGR8 UInt", "", 3, 1, 1, 1, "BGR1", 3, 0, 15, 63, -1, -1, 0x50},
    {63, "BGRA8 UInt", "", 4, 1, 1, 1, "BGRA", 3, 1, 16, 63, -1, -1, 0x50},
    {64, "BGR8 SInt", "", 3, 1, 1, 1, "BGR1", 3, 0, 19, 65, -1, -1, 0x60},
    {65, "BGRA8 SInt", "", 4, 1, 1, 1, "BGRA", 3, 1, 20, 65, -1, -1, 0x60},
    {66, "RGBA4 UNorm", "RGBA4", 2, 1, 1, 1, "BGRA", 3, 1, 8, 66, 13, -1, 0x101A},
    {67, "BGRA4 UNorm", "BGRA4", 2, 1, 1, 1, "BGRA", 3, 1, 66, 67, 2, 5, 0x101A},
    {68, "R5G6B5 UNorm", "R5G6B5", 2, 1, 1, 1, "RGB1", 3, 0, 7, 66, -1, -1, 0x101A},
    {69, "B5G6B5 UNorm", "B5G6B5", 2, 1, 1, 1, "RGB1", 3, 0, 68, 67, 7, 4, 0x101A},
    {70, "RGB5A1 UNorm", "RGB5A1", 2, 1, 1, 1, "RGBA", 3, 1, 8, 66, -1, -1, 0x101A},
    {71, "BGR5A1 UNorm", "BGR5A1", 2, 1, 1, 1, "BGRA", 3, 1, 70, 67, -1, 6, 0x101A},
    {72, "A1RGB5 UNorm", "A1RGB5", 2, 1, 1, 1, "RGBA", 3, 1, 71, 66, -1, -1, 0x101A},
    {73, "RGB9E5 UFloat", "RGB9E5", 4, 1, 1, 1, "RGB1", 3, 0, 47, 48, 22, -1, 0x92},
    {74, "RG11B10 UFloat", "RG11B10", 4, 1, 1, 1, "RGB1", 3, 0, 47, 48, -1, 22, 0x92},
    {75, "RGB10A2 UNorm", "RGB10A2", 4, 1, 1, 1, "RGBA", 3, 1, 0, 75, -1, 8, 0x1A},
    {76, "RGB10A2 UInt", "RGB10A2", 4, 1, 1, 1, "RGBA", 3, 1, 0, 76, -1, -1, 0x52},
    {77, "RGB10A2 SInt", "RGB10A2", 4, 1, 1, 1, "RGBA", 3, 1, 0, 77, -1, -1, 0x62},
    {78, "BGR10A2 UNorm", "BGR10A2", 4, 1, 1, 1, "BGRA", 3, 1, 75, 78, -1, 8, 0x1A},
    {79, "BGR10A2 UInt", "BGR10A2", 4, 1, 1, 1, "BGRA", 3, 1, 76, 79, -1, -1, 0x52},
    {80, "BGR10A2 SInt", "BGR10A2", 4, 1, 1, 1, "BGRA", 3, 1, 77, 80, -1, -1, 0x62},
    {81, "BGR10A2XR sRGB", "BGR10A2XR", 4, 1, 1, 1, "BGRA", 3, 1, 0, 81, -1, -1, 0x1E},
    {82, "BGR10A2XR UNorm", "BGR10A2XR", 4, 1, 1, 1, "BGRA", 3, 1, 0, 82, -1, -1, 0x1A},
    {83, "BGR10XR sRGB", "BGR10XR", 4, 1, 1, 1, "BGR1", 3, 0, 0, 85, -1, -1, 0x1E},
    {84, "BGR10XR UNorm", "BGR10XR", 4, 1, 1, 1, "BGR1", 3, 0, 0, 86, -1, 27, 0x1A},
    {85, "BGRA10XR sRGB", "BGRA10XR", 8, 1, 1, 1, "BGRA", 3, 1, 0, 85, -1, -1, 0x1E},
    {86, "BGRA10XR UNorm", "BGRA10XR", 8, 1, 1, 1, "BGRA", 3, 1, 0, 86, -1, 26, 0x1A},
    {87, "ARGB8 sRGB", "", 4, 1, 1, 1, "ARGB", 3, 1, 4, 87, 5, -1, 0x1C},
    {88, "ARGB8 UNorm", "", 4, 1, 1, 1, "ARGB", 3, 1, 8, 88, 5, -1, 0x18},
    {89, "ARGB32 SFloat", "", 16, 1, 1, 1, "ARGB", 3, 1, 52, 89, 6, -1, 0xA0},
    {90, "D16 UNorm", "D16 UNorm", 2, 1, 1, 1, "RGBA", 1, 0, 0, 0, -1, -1, 0x10A},
    {91, "D24 UNorm", "D24 UNorm", 3, 1, 1, 1, "RGBA", 1, 0, 0, 0, -1, -1, 0x10A},
    {92, "D24 UNorm S8 UInt", "D24 UNorm S8 UInt", 4, 1, 1, 1, "RGBA", 2, 0, 0, 0, -1, -1, 0x30A},
    {93, "D32 SFloat", "D32 SFloat", 4, 1, 1, 1, "RGBA", 1, 0, 0, 0, -1, -1, 0x182},
    {94, "D32 SFloat S8 UInt", "D32 SFloat S8 UInt", 8, 1, 1, 1, "RGBA", 2, 0, 0, 0, -1, -1, 0x382},
    {95, "S8 UInt", "S8 UInt", 1, 1, 1, 1, "RGBA", 1, 0, 0, 0, -1, -1, 0x242},
    {141, "YUV", "YUV", 2, 2, 2, 2, "0001", 3, 0, 0, 0, 21, -1, 0x0},
    {142, "RGBA4 UNorm", "RGBA4", 2, 1, 1, 1, "RGBA", 3, 1, 66, 142, 13, 7, 0x1A},
    {143, "RGBA4 UNorm", "RGBA4", 2, 1, 1, 1, "RGBA", 3, 1, 66, 143, 13, 9, 0x1A},
    {144, "RGBA4", "RGBA4", 2, 1, 1, 1, "RGBA", 3, 1, 66, 0, 13, 1, 0x11A},
    {145, "RGBA4", "RGBA4", 2, 1, 1, 1, "RGBA", 3, 1, 66, 0, 13, 3, 0x11A},
    {146, "YUV", "Video", 2, 2, 2, 2, "0001", 3, 0, 0, 0, -1, 21, 0x0},
};

// The compressed pairs 96-140: the second member's values where two are given.
struct ExpectedCompressedPair
{
    int first;
    // False only for 118, which has a single member. The second value of each two-element array in
    // that row is then a filler that the loops never read.
    bool pair;
    const char* nameField;
    const char* suffixes[2];
    int bytes, blockWidth, blockHeight;
    const char* selectors;
    int color, alpha;
    int fallbacks[2];
    int alphaFormats[2];
    int textures[2];
    uint32_t flags[2];
};

// Each row expands to first and first + 1. The row for 96 gives 96, "RGB Compressed DXT1 sRGB",
// with fallback 4 and flags 0x1D, and 97, "RGB Compressed DXT1 UNorm", with fallback 8 and flags
// 0x19. Block size, selectors and component counts are shared by both members.
const ExpectedCompressedPair kCompressed[] = {
    {96, true, "DXT1", {"sRGB", "UNorm"}, 8, 4, 4, "RGB1", 3, 0, {4, 8}, {100, 101}, {10, 10}, {0x1D, 0x19}},
    {98, true, "DXT3", {"sRGB", "UNorm"}, 16, 4, 4, "RGBA", 3, 1, {4, 8}, {98, 99}, {11, 11}, {0x1D, 0x19}},
    {100, true, "DXT5", {"sRGB", "UNorm"}, 16, 4, 4, "RGBA", 3, 1, {4, 8}, {100, 101}, {12, 12}, {0x1D, 0x19}},
    {102, true, "BC4", {"UNorm", "SNorm"}, 8, 4, 4, "R001", 1, 0, {8, 12}, {0, 0}, {26, -1}, {0x19, 0x29}},
    {104, true, "BC5", {"UNorm", "SNorm"}, 16, 4, 4, "RG01", 2, 0, {8, 12}, {0, 0}, {27, -1}, {0x19, 0x29}},
    {106, true, "BC6H", {"UFloat", "SFloat"}, 16, 4, 4, "RGB1", 3, 0, {48, 48}, {0, 0}, {24, -1}, {0x91, 0xA1}},
    {108, true, "BC7", {"sRGB", "UNorm"}, 16, 4, 4, "RGBA", 3, 1, {4, 8}, {108, 109}, {25, 25}, {0x1D, 0x19}},
    {110, true, "PVRTC 2BPP", {"sRGB", "UNorm"}, 32, 16, 8, "RGB1", 3, 0, {4, 8}, {114, 115}, {30, 30}, {0x41D, 0x419}},
    {112, true, "PVRTC 4BPP", {"sRGB", "UNorm"}, 32, 8, 8, "RGB1", 3, 0, {4, 8}, {116, 117}, {32, 32}, {0x41D, 0x419}},
    {114, true, "PVRTC 2BPP", {"sRGB", "UNorm"}, 32, 16, 8, "RGBA", 3, 1, {4, 8}, {114, 115}, {31, 31}, {0x41D, 0x419}},
    {116, true, "PVRTC 4BPP", {"sRGB", "UNorm"}, 32, 8, 8, "RGBA", 3, 1, {4, 8}, {116, 117}, {33, 33}, {0x41D, 0x419}},
    {118, false, "ETC", {"UNorm", ""}, 8, 4, 4, "RGB1", 3, 0, {8, 0}, {124, 0}, {34, 0}, {0x419, 0}},
    {119, true, "ETC2", {"sRGB", "UNorm"}, 8, 4, 4, "RGB1", 3, 0, {4, 8}, {123, 124}, {45, 45}, {0x41D, 0x419}},
    {121, true, "ETC2 punchthrough", {"sRGB", "UNorm"}, 8, 4, 4, "RGBA", 3, 1, {4, 8}, {123, 124}, {46, 46}, {0x41D, 0x419}},
    {123, true, "ETC2", {"sRGB", "UNorm"}, 16, 4, 4, "RGBA", 3, 1, {4, 8}, {123, 124}, {47, 47}, {0x41D, 0x419}},
    {125, true, "EAC", {"UNorm", "SNorm"}, 8, 4, 4, "R001", 1, 0, {5, 10}, {0, 0}, {41, 42}, {0x419, 0x429}},
    {127, true, "EAC", {"UNorm", "SNorm"}, 16, 4, 4, "RG01", 2, 0, {6, 10}, {0, 0}, {43, 44}, {0x419, 0x429}},
    {129, true, "ASTC4X4", {"sRGB", "UNorm"}, 16, 4, 4, "RGBA", 3, 1, {4, 8}, {129, 130}, {48, 48}, {0x1D, 0x19}},
    {131, true, "ASTC5X5", {"sRGB", "UNorm"}, 16, 5, 5, "RGBA", 3, 1, {4, 8}, {131, 132}, {49, 49}, {0x1D, 0x19}},
    {133, true, "ASTC6X6", {"sRGB", "UNorm"}, 16, 6, 6, "RGBA", 3, 1, {4, 8}, {133, 134}, {50, 50}, {0x1D, 0x19}},
    {135, true, "ASTC8X8", {"sRGB", "UNorm"}, 16, 8, 8, "RGBA", 3, 1, {4, 8}, {135, 136}, {51, 51}, {0x1D, 0x19}},
    {137, true, "ASTC10X10", {"sRGB", "UNorm"}, 16, 10, 10, "RGBA", 3, 1, {4, 8}, {137, 138}, {52, 52}, {0x1D, 0x19}},
    {139, true, "ASTC12X12", {"sRGB", "UNorm"}, 16, 12, 12, "RGBA", 3, 1, {4, 8}, {139, 140}, {53, 53}, {0x1D, 0x19}},
};

// Spells the four swizzle selectors as text so that a mismatch reads as "BGRA" against "RGBA".
// Selectors 4 and 5 print as the digits 0 and 1. A value of 6 or more becomes '?', which matches
// no expected string and keeps the lookup inside the array.
std::string Selectors(const GraphicsFormatDesc& d)
{
    static const char kLetters[] = "RGBA01";
    std::string s;
    for (uint32_t selector : d.swizzle)
        s += selector < 6 ? kLetters[selector] : '?';
    return s;
}

void ExpectRecord(const ExpectedFormat& e)
{
    // The expectations below do not print the format, so the trace is what ties a failure to its
    // record.
    SCOPED_TRACE(e.format);
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(e.format);
    EXPECT_EQ(GetGraphicsFormatName(e.format), e.displayName);
    EXPECT_STREQ(d.name, e.nameField);
    EXPECT_EQ(d.blockSize, e.bytes);
    EXPECT_EQ(d.blockWidth, e.blockWidth);
    EXPECT_EQ(d.blockHeight, e.blockHeight);
    EXPECT_EQ(d.blockDepth, e.blockDepth);
    EXPECT_EQ(Selectors(d), e.selectors);
    EXPECT_EQ(d.colorComponents, e.color);
    EXPECT_EQ(d.alphaComponents, e.alpha);
    EXPECT_EQ(int(d.fallbackFormat), e.fallback);
    EXPECT_EQ(int(d.alphaFormat), e.alphaFormat);
    // The record has no -1: a missing texture counterpart is stored as 0, and a missing render
    // texture counterpart as 28, one past the last real value, 27.
    EXPECT_EQ(int(d.textureFormat), e.texture < 0 ? 0 : e.texture);
    EXPECT_EQ(int(d.renderTextureFormat), e.renderTexture < 0 ? 28 : e.renderTexture);
    EXPECT_EQ(d.flags, e.flags);
}
}

TEST(GraphicsFormatTable, EveryRecordMatchesTheFormatTables)
{
    // Format 0 has a zero block size and zero block dimensions, so size code that divides by the
    // block width has to handle it separately.
    ExpectRecord({0, "None", "None", 0, 0, 0, 0, "RGBA", 0, 0, 0, 0, -1, -1, 0});
    // Formats 1-52: thirteen families of R, RG, RGB and RGBA members.
    struct Family
    {
        int bytesPerComponent;
        const char* suffix;
        uint32_t flags;
    } families[] = {{1, " sRGB", 0x1C}, {1, " UNorm", 0x18}, {1, " SNorm", 0x28}, {1, " UInt", 0x50}, {1, " SInt", 0x60},
                    {2, " UNorm", 0x18}, {2, " SNorm", 0x28}, {2, " UInt", 0x50}, {2, " SInt", 0x60}, {4, " UInt", 0x50},
                    {4, " SInt", 0x60},  {2, " SFloat", 0xA0}, {4, " SFloat", 0xA0}};
    const char* letters[] = {"R", "RG", "RGB", "RGBA"};
    const char* selectors[] = {"R001", "RG01", "RGB1", "RGBA"};
    struct Counterpart
    {
        // Only formats with at least one counterpart are listed; the rest of 1 to 52 keep -1 for
        // both.
        int format, texture, renderTexture;
    } counterparts[] = {{1, 63, 16},  {2, 62, 25},  {3, 3, -1},   {4, 4, 0},    {5, 63, 16},  {6, 62, 25},  {7, 3, -1},  {8, 4, 0},
                        {21, 9, -1},  {22, -1, 23}, {24, -1, 10}, {32, -1, 24}, {41, -1, 19}, {42, -1, 18}, {44, -1, 17},
                        {45, 15, 15}, {46, 16, 13}, {48, 17, 2},  {49, 18, 14}, {50, 19, 12}, {51, 23, -1}, {52, 20, 11}};
    std::vector<std::string> names(53);
    for (int family = 0; family < 13; ++family)
        for (int c = 1; c <= 4; ++c)
        {
            // Families are laid out in blocks of four, counted from 1. Family 11 with c = 4 gives
            // 4 * 11 + 4 = 48, and the same block's R member is 45.
            const int format = 4 * family + c;
            const int rgba = 4 * family + 4;
            // The usual rule sends the R, RG and RGB members to the RGBA member of their own
            // family, which itself has no fallback. The three conditions after this one state the
            // families with a rule of their own.
            int fallback = c < 4 ? rgba : 0;
            // The 32-bit integer families, formats 37 to 44, have no fallback at all, even for
            // their narrower members.
            if (family == 9 || family == 10)
                fallback = 0;
            // Formats 45 to 47 fall back to 48, and 48 goes on to 52, so this is the one family
            // whose RGBA member has a fallback.
            if (family == 11)
                fallback = c < 4 ? 48 : 52;
            if (family == 12)
                fallback = c < 4 ? 52 : 0;
            int texture = -1, renderTexture = -1;
            for (const Counterpart& k : counterparts)
                if (k.format == format)
                {
                    texture = k.texture;
                    renderTexture = k.renderTexture;
                }
            uint32_t flags = families[family].flags;
            // Bit 0x1000 marks single formats rather than whole families. Across all the expected
            // records it is set on exactly the formats that the usage 7 test lists as marked.
            if (format == 4 || format == 8 || format == 48 || format == 52)
                flags |= 0x1000;
            // The number in the name is bits per component: family 11 with c = 4 gives "RGBA" +
            // "16" + " SFloat". The strings live in a vector because the expected record only
            // holds a pointer to the characters.
            names[size_t(format)] = std::string(letters[c - 1]) + std::to_string(8 * families[family].bytesPerComponent) + families[family].suffix;
            // For format 48 this expects 4 * 2 = 8 bytes, three color components and one alpha
            // component. Alpha is counted apart, so the color count stops at 3, and the alpha
            // format is the family's RGBA member even for R.
            ExpectRecord({format, names[size_t(format)].c_str(), "", c * families[family].bytesPerComponent, 1, 1, 1, selectors[c - 1],
                          c < 3 ? c : 3, c == 4 ? 1 : 0, fallback, rgba, texture, renderTexture, flags});
        }
    // The expected names above are assembled by code, so two of them are also checked as plain
    // literals.
    EXPECT_EQ(GetGraphicsFormatName(8), "RGBA8 UNorm");
    EXPECT_EQ(GetGraphicsFormatName(48), "RGBA16 SFloat");
    for (const ExpectedFormat& e : kFormats53To146)
        ExpectRecord(e);
    for (const ExpectedCompressedPair& p : kCompressed)
        for (int member = 0; member < (p.pair ? 2 : 1); ++member)
        {
            const int format = p.first + member;
            // The prefix follows the component counts: any alpha gives RGBA, else three colors
            // give RGB, two give RG and one gives R. Format 102 becomes "R Compressed BC4 UNorm".
            const std::string name = std::string(p.alpha == 1 || p.color == 3 ? (p.alpha == 1 ? "RGBA" : "RGB") : (p.color == 2 ? "RG" : "R")) +
                                     " Compressed " + p.nameField + " " + p.suffixes[member];
            ExpectRecord({format, name.c_str(), p.nameField, p.bytes, p.blockWidth, p.blockHeight, 1, p.selectors, p.color, p.alpha,
                          p.fallbacks[member], p.alphaFormats[member], p.textures[member], -1, p.flags[member]});
        }
    // Every one of the 147 formats was walked above exactly once.
    std::set<int> walked;
    // The three ranges contribute 53, 49 and 45 formats, 147 together. A format added to the table
    // without a row here leaves the set short of kGraphicsFormatCount.
    for (int f = 0; f <= 52; ++f)
        walked.insert(f);
    for (const ExpectedFormat& e : kFormats53To146)
        walked.insert(e.format);
    for (const ExpectedCompressedPair& p : kCompressed)
        for (int member = 0; member < (p.pair ? 2 : 1); ++member)
            walked.insert(p.first + member);
    EXPECT_EQ(walked.size(), size_t(kGraphicsFormatCount));
}

TEST(GraphicsFormatTable, CorrespondenceTablesAndTheSRGBRule)
{
    // Indexed by texture format: the linear result, then the sRGB one, where 0 means there is no
    // sRGB form and the linear result is expected for both. Texture format 4 gives 8 or 4, while 1
    // gives 54 either way. Several texture formats share a result, such as 10 and 28, which both
    // give 97, so the table has no unique inverse.
    const int texture[66][2] = {{0, 0},     {54, 0},    {67, 0},    {7, 3},     {8, 4},     {88, 87},   {89, 0},    {69, 0},   {58, 56},
                                {21, 0},    {97, 96},   {99, 98},   {101, 100}, {66, 0},    {59, 57},   {45, 0},    {46, 0},   {48, 0},
                                {49, 0},    {50, 0},    {52, 0},    {141, 0},   {73, 0},    {51, 0},    {106, 0},   {109, 108}, {102, 0},
                                {104, 0},   {97, 96},   {101, 100}, {111, 110}, {115, 114}, {113, 112}, {117, 116}, {118, 119}, {0, 0},
                                {0, 0},     {0, 0},     {0, 0},     {0, 0},     {0, 0},     {125, 0},   {126, 0},   {127, 0},  {128, 0},
                                {120, 119}, {122, 121}, {124, 123}, {130, 129}, {132, 131}, {134, 133}, {136, 135}, {138, 137}, {140, 139},
                                {130, 129}, {132, 131}, {134, 133}, {136, 135}, {138, 137}, {140, 139}, {118, 0},   {124, 0},  {6, 0},
                                {5, 0},     {118, 119}, {124, 123}};
    for (int t = 0; t < 66; ++t)
    {
        EXPECT_EQ(GetGraphicsFormat(t, false), texture[t][0]) << t;
        EXPECT_EQ(GetGraphicsFormat(t, true), texture[t][1] != 0 ? texture[t][1] : texture[t][0]) << t;
    }
    // The same layout, indexed by render texture format 0 to 27.
    const int render[28][2] = {{8, 4},  {144, 0}, {48, 0}, {145, 0}, {69, 0}, {67, 0}, {71, 0}, {142, 0}, {75, 0},  {143, 0},
                               {24, 0}, {52, 0},  {50, 0}, {46, 0},  {49, 0}, {45, 0}, {5, 0},  {44, 0},  {42, 0},  {41, 0},
                               {59, 57}, {146, 0}, {74, 0}, {22, 0}, {32, 0}, {6, 0},  {86, 85}, {84, 83}};
    for (int r = 0; r < 28; ++r)
    {
        EXPECT_EQ(GetGraphicsFormatOfRenderTextureFormat(r, false), render[r][0]) << r;
        EXPECT_EQ(GetGraphicsFormatOfRenderTextureFormat(r, true), render[r][1] != 0 ? render[r][1] : render[r][0]) << r;
    }
    // The Part's own examples, and the queries that a reverse search over these tables got wrong.
    EXPECT_EQ(GetGraphicsFormat(34, true), 119);
    // Asking for sRGB where no sRGB form exists yields the linear format, not 0. Texture format
    // 35, checked next, gives 0 because it has no graphics format at all.
    EXPECT_EQ(GetGraphicsFormat(9, true), 21);
    EXPECT_EQ(GetGraphicsFormat(35, true), 0);
    // The reverse direction comes from the record's own field. Texture format 63 leads to 5 in
    // both modes and never to 1, yet format 1 still names 63 as its counterpart.
    EXPECT_EQ(GetGraphicsFormatTextureFormat(1), 63);
    EXPECT_EQ(GetGraphicsFormatTextureFormat(2), 62);
    EXPECT_EQ(GetGraphicsFormatRenderTextureFormat(1), 16);
    // The opposite case: render texture format 27 leads to 83 when sRGB is asked for, but the
    // record of 83 names no counterpart, so the answer is 28. Format 85 behaves the same way with
    // 26.
    EXPECT_EQ(GetGraphicsFormatRenderTextureFormat(83), 28);
    EXPECT_EQ(GetGraphicsFormatRenderTextureFormat(85), 28);
    EXPECT_TRUE(IsGraphicsFormatSRGB(1));
    EXPECT_FALSE(IsGraphicsFormatSRGB(5));
    for (int format = 0; format < kGraphicsFormatCount; ++format)
        EXPECT_EQ(IsGraphicsFormatSRGB(format), (GetGraphicsFormatDesc(format).flags & 0x4) != 0) << format;
}

TEST(GraphicsFormatTable, ClassQueries)
{
    // Listed by hand because the flags cannot tell the widths apart: 48 and 52 carry identical
    // flags. Depth formats 93 and 94 count as 32-bit float, while packed float formats such as 73
    // belong to neither set.
    const std::set<int> float32 = {49, 50, 51, 52, 89, 93, 94};
    const std::set<int> half = {45, 46, 47, 48};
    for (int format = 0; format < kGraphicsFormatCount; ++format)
    {
        EXPECT_EQ(IsGraphicsFormat32BitFloat(format), float32.count(format) != 0) << format;
        EXPECT_EQ(IsGraphicsFormatHalfFloat(format), half.count(format) != 0) << format;
        EXPECT_EQ(IsGraphicsFormatPacked16BitColor(format), format >= 66 && format <= 72) << format;
        const uint32_t flags = GetGraphicsFormatDesc(format).flags;
        // Each of these queries must agree with one flag bit, and the bits combine: 92 has both
        // depth and stencil, 95 has stencil and integer without depth. Formats 144 and 145 also
        // carry the depth bit, although their selectors and component counts are those of a color
        // format.
        EXPECT_EQ(IsGraphicsFormatCompressed(format), (flags & 0x1) != 0);
        EXPECT_EQ(IsGraphicsFormatInteger(format), (flags & 0x40) != 0);
        EXPECT_EQ(IsGraphicsFormatFloat(format), (flags & 0x80) != 0);
        EXPECT_EQ(IsGraphicsFormatDepth(format), (flags & 0x100) != 0);
        EXPECT_EQ(IsGraphicsFormatStencil(format), (flags & 0x200) != 0);
    }
    struct
    {
        // In these cases the minimum equals the block width when flag 0x400 is set, as for 110
        // (16), 112 (8) and 118 (4). Being compressed is not enough: 97 and 129 lack that flag and
        // have a minimum of 1.
        int format, minimum;
    } minimums[] = {{110, 16}, {114, 16}, {112, 8}, {117, 8}, {118, 4}, {124, 4}, {128, 4}, {97, 1}, {129, 1}, {8, 1}, {141, 1}};
    for (const auto& m : minimums)
        EXPECT_EQ(GetGraphicsFormatMinimumSize(m.format), m.minimum) << m.format;
}

TEST(GraphicsFormatTable, SizeRules)
{
    struct
    {
        // Two kinds of rounding are covered. Format 131 rounds up to whole 5x5 blocks, so 6x6
        // takes 2 * 2 * 16 = 64 bytes. Formats with flag 0x400 are raised to their minimum size
        // instead and then counted by pixels: 16x8 in format 110 counts as 16x16, giving 256 / 128
        // * 32 = 64, and 6x4 in format 118 gives 24 / 16 * 8 = 12, not two full blocks. A zero or
        // negative side gives 0.
        int width, height, format;
        uint64_t bytes;
    } cases[] = {{0, 8, 8, 0},     {1, 1, 8, 4},     {3, 3, 97, 8},    {5, 5, 131, 16},  {6, 6, 131, 64},
                 {1, 1, 110, 64},  {1, 1, 112, 32},  {6, 4, 118, 12},  {8, 8, 141, 128}, {16, 8, 110, 64},
                 {-4, 4, 8, 0},    {7, 3, 52, 336}};
    for (const auto& c : cases)
        EXPECT_EQ(ComputeGraphicsFormatImageSize(c.width, c.height, c.format), c.bytes) << c.width << "x" << c.height << " " << c.format;
    EXPECT_EQ(ComputeGraphicsFormatVolumeSize(4, 4, 3, 8), 192u);
    EXPECT_EQ(ComputeGraphicsFormatRowBytes(10, 8), 40);
    EXPECT_EQ(ComputeGraphicsFormatRowBytes(8, 97), 16);
    // Format 0 has a block width of 0, so the row size must come out as 0 without a division by
    // it.
    EXPECT_EQ(ComputeGraphicsFormatRowBytes(10, 0), 0);
}

// Row sizes are read through a per-format reciprocal; they must equal the integer quotient,
// truncated toward zero, for every format and width whose row fits in 32 bits, including the
// widths just around each multiple of the block width where a rounding fault would show.
TEST(GraphicsFormatTable, RowSizesEqualTheIntegerQuotientForEveryWidth)
{
    // Starts one below the table and ends one past it, so the description lookup and the row
    // calculation must also agree for formats outside the range.
    for (int32_t format = -1; format <= kGraphicsFormatCount; ++format)
    {
        const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
        const int64_t blockSize = desc.blockSize;
        const int64_t blockWidth = desc.blockWidth;
        // The largest width whose row still fits in 32 bits; for a 16-byte block of width 1 that
        // is 134217727. A zero block size gives 0 for any width, so nothing limits it.
        const int64_t widest = blockSize == 0 ? INT32_MAX : INT32_MAX / blockSize;
        std::vector<int64_t> widths;
        for (int64_t w = 0; w <= 200; ++w)
            widths.push_back(w);
        // No block is wider than 16, so the 31 consecutive widths below each base cross a multiple
        // of every block width.
        for (int64_t base : {widest, widest / 2, widest / 3, int64_t(1) << 20, int64_t(999999)})
            for (int64_t w = base - 30; w <= base; ++w)
                widths.push_back(w);
        for (int64_t w : widths)
        {
            for (int64_t signedWidth : {w, -w})
            {
                // Computed in 64 bits as the reference value. A row is not rounded up to whole
                // blocks here: width 3 in format 131 gives 48 / 5 = 9, and width -3 gives -9,
                // where rounding down would give -10.
                const int64_t expected = blockWidth == 0 ? 0 : signedWidth * blockSize / blockWidth;
                ASSERT_EQ(ComputeGraphicsFormatRowBytes(int32_t(signedWidth), format), expected)
                    << "format " << format << " width " << signedWidth;
            }
        }
    }
}

TEST(GraphicsFormatTable, SampleCountsAndTheUsage7Rule)
{
    const int samples[] = {1, 2, 4, 8, 16, 32, 3};
    // Only 2, 4 and 8 samples have usages of their own. One sample, and counts such as 16, 32 or
    // 3, are expected to give usage 3.
    const int usages[] = {3, 9, 10, 11, 3, 3, 3};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(GetMSAAFormatUsage(FindMSAASampleCountIndex(samples[i])).usage, usages[i]) << samples[i];
    EXPECT_EQ(GetMSAAFormatUsage(2).sampleCount, 4);
    const std::set<int> marked = {4, 8, 48, 52, 57, 66, 67, 68, 69, 70, 71, 72};
    for (int format = 0; format < kGraphicsFormatCount; ++format)
    {
        // Usages are bits of a mask: a marked format turns 0x08 into 0x88, and any other format
        // returns the mask unchanged.
        EXPECT_EQ(AddImpliedGraphicsFormatUsage(format, 1u << 3), marked.count(format) ? (1u << 3) | (1u << 7) : 1u << 3) << format;
        EXPECT_EQ(AddImpliedGraphicsFormatUsage(format, 1u), 1u) << "only render targets gain usage 7";
    }
}

TEST(GraphicsFormatTable, SliceConversionCopiesEveryUncompressedSlice)
{
    // Two RGBA8 slices into BGRA8 with a padded destination pitch.
    const uint8_t src[2 * 2 * 1 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    uint8_t dst[2 * 12 + 8] = {};
    // Overwrites the zero initializer with a value absent from the expected pixels, so bytes the
    // conversion did not touch can be recognized.
    std::memset(dst, 0xEE, sizeof(dst));
    ConvertGraphicsFormatImageWithPitch(8, src, 59, dst, 12, 2, 1, 2);
    const uint8_t expected[] = {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16};
    // Red and blue change places and alpha stays: 1, 2, 3, 4 becomes 3, 2, 1, 4. Each slice is one
    // row of two pixels, 8 bytes, so the second slice is expected at byte 8 and not at the pitch
    // of 12, and byte 16 must remain untouched.
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 8), std::vector<uint8_t>(expected, expected + 8));
    EXPECT_EQ(std::vector<uint8_t>(dst + 8, dst + 16), std::vector<uint8_t>(expected + 8, expected + 16))
        << "slices advance by their image size";
    EXPECT_EQ(dst[16], 0xEE);
}

TEST(GraphicsFormatTable, CompressedSlicesTheDecompressorRefusesAreReportedOnceAndCleared)
{
    std::vector<uint8_t> src(3 * 8, 0x5A);  // three 4x4 DXT1 slices
    // Each slice decodes to 4 * 4 pixels of 4 bytes, 64 bytes. The fill is nonzero so that
    // clearing is visible in all three slices.
    std::vector<uint8_t> dst(3 * 64, 0xEE);
    LogCapture log;
    ConvertGraphicsFormatImage(97, src.data(), 8, dst.data(), 4, 4, 3);
    // One entry for three slices, naming both the source and the destination format with their
    // numbers.
    EXPECT_EQ(CountContaining(log, "RGB Compressed DXT1 UNorm (97)"), 1);
    EXPECT_EQ(CountContaining(log, "RGBA8 UNorm (8)"), 1);
    EXPECT_EQ(dst, std::vector<uint8_t>(3 * 64, 0)) << "every slice cleared, not left as it was";
}

TEST(GraphicsFormatTable, ScriptEntryPointsAnswerNoneOutsideTheTables)
{
    struct
    {
        // The same number is passed as a texture format to the first call and as a graphics format
        // to the other two. So 66 is one past the texture formats but a valid graphics format
        // without a render texture counterpart, and 28 maps to 97 as a texture format while as a
        // graphics format it has no counterpart. 147 is one past the graphics formats.
        int value;
        int graphicsFromTexture;
        bool sRGB;
        int renderTexture;
    } cases[] = {{-1, 0, false, 28}, {147, 0, false, 28}, {66, 0, false, 28}, {28, 97, false, 28}, {4, 8, true, 0}, {1, 54, true, 16}};
    RegisterAllInternalCalls();
    for (const auto& c : cases)
    {
        EXPECT_EQ(s_GetGraphicsFormat(c.value, 0), c.graphicsFromTexture) << c.value;
        EXPECT_EQ(s_IsSRGBFormat(c.value), c.sRGB) << c.value;
        EXPECT_EQ(s_GetRenderTextureFormat(c.value), c.renderTexture) << c.value;
    }
    // Texture creation from a script reads the texture format of a graphics format only inside the table.
    for (int32_t value : {-1, 147, 1 << 30})
    {
        // A fresh capture for each value, so the count of one below cannot include messages from
        // an earlier pass.
        LogCapture log;
        EXPECT_FALSE(s_CreateTexture2D(nullptr, 4, 4, value, 0, nullptr)) << value;
        // The message shows 0 and not the value passed in: a graphics format outside the table
        // resolves to texture format 0, which creation then rejects.
        EXPECT_EQ(CountContaining(log, "Invalid texture format (0) for Texture2D"), 1) << value;
    }
}
