#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Utilities/ChunkedOutputBuffer.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "Runtime/Utilities/UnicodeConversion.h"

static std::string Str(const core::string& s)
{
    return std::string(s.c_str(), s.size());
}

TEST(TextFormatting, PlaceholdersExpandByIndexAndKeepOrDropTheRest)
{
    EXPECT_EQ(Str(FormatPlaceholders("{0} of {1}", "3", "7", nullptr)), "3 of 7");
    EXPECT_EQ(Str(FormatPlaceholders("{2}", "a", "b", nullptr)), "{2}");
    EXPECT_EQ(Str(FormatPlaceholders("{x}", "a", nullptr)), "");
    EXPECT_EQ(Str(FormatPlaceholders("{{0}}", "a", nullptr)), "{0}");
    EXPECT_EQ(Str(FormatPlaceholders("{0}", nullptr)), "{0}");
    EXPECT_EQ(Str(FormatPlaceholders("a{0}b{1", "X", "Y", nullptr)), "aXb");
    EXPECT_EQ(Str(FormatPlaceholders("{05}}", "X", nullptr)), "X}");
    EXPECT_EQ(Str(FormatPlaceholders("{9}", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", nullptr)), "9");
    const std::string big(3000, 'z');
    EXPECT_EQ(Str(FormatPlaceholders("<{0}>", big.c_str(), nullptr)), "<" + big + ">");
}

TEST(TextFormatting, FormattedTextIsCutAtItsBufferLimits)
{
    const std::string big(20000, 'q');
    core::string formatted = Format("%s", big.c_str());
    EXPECT_EQ(formatted.size(), 10239u);
    EXPECT_EQ(formatted.get_memory_label(), kMemString);
    core::string scratch = FormatString("%s", big.c_str());
    EXPECT_EQ(scratch.size(), 10240u);
    EXPECT_EQ(scratch.get_memory_label(), kMemTempAlloc);
    EXPECT_EQ(FormatString("%s", "").get_memory_label(), kMemString);

    char buffer[6];
    EXPECT_EQ(FormatToBuffer(buffer, sizeof(buffer), "%d", 1234567), 6);
    EXPECT_STREQ(buffer, "12345");
    EXPECT_EQ(FormatToBuffer(buffer, sizeof(buffer), "%d", 12), 2);
}

TEST(TextFormatting, NumbersToTextAndBytesToSizes)
{
    EXPECT_EQ(Str(IntToString(-2147483647 - 1)), "-2147483648");
    EXPECT_EQ(Str(UnsignedIntToString(4294967295u)), "4294967295");
    EXPECT_EQ(Str(Int64ToString(-9000000000LL)), "-9000000000");
    EXPECT_EQ(Str(UInt64ToString(18446744073709551615ULL)), "18446744073709551615");
    EXPECT_EQ(Str(DoubleToString(1.5)), "1.500000");

    const std::pair<int64_t, const char*> sizes[] = {
        { -1, "Unknown" }, { 0, "0 B" }, { 511, "511 B" }, { 512, "0.5 KB" }, { 1536, "1.5 KB" },
        { 1048576, "1.0 MB" }, { 536870911, "512.0 MB" }, { 536870912, "0.50 GB" },
    };
    for (const auto& s : sizes)
        EXPECT_EQ(Str(FormatBytes(s.first)), s.second) << s.first;
}

TEST(TextFormatting, DecimalTextToIntegers)
{
    struct Case
    {
        const char* text;
        int32_t asInt;
        int64_t asInt64;
        uint64_t asUInt64;
    };
    const Case cases[] = {
        { "  -42abc", -42, -42, 0 },
        { "   ", 0, 0, 0 },
        { "", 0, 0, 0 },
        { "+17", 17, 17, 17 },
        { "-5", -5, -5, 0 },
        { "+", 0, 0, 0 },
        { "\t\n12 3", 12, 12, 12 },
        { "x1", 0, 0, 0 },
        // Overflow wraps in unsigned arithmetic.
        { "4294967296", 0, 4294967296LL, 4294967296ULL },
        { "-2147483648", -2147483647 - 1, -2147483648LL, 0 },
        { "18446744073709551617", 1, 1, 1 },
    };
    for (const Case& c : cases)
    {
        const size_t length = strlen(c.text);
        EXPECT_EQ(StringToInt(c.text, length), c.asInt) << c.text;
        EXPECT_EQ(StringToInt64(c.text, length), c.asInt64) << c.text;
        EXPECT_EQ(StringToUInt64(c.text, length), c.asUInt64) << c.text;
    }
    EXPECT_EQ(StringToInt("123", 2), 12) << "the view's length bounds the digits";
}

TEST(TextFormatting, DecimalTextToFloatReportsCharactersRead)
{
    const std::tuple<const char*, float, int> cases[] = {
        std::make_tuple("-1.25x", -1.25f, 5), std::make_tuple("3", 3.0f, 1), std::make_tuple(".5", 0.5f, 2),
        std::make_tuple("2.", 2.0f, 2), std::make_tuple("1e5", 1.0f, 1), std::make_tuple("abc", 0.0f, 0),
    };
    for (const auto& c : cases)
    {
        int count = -1;
        EXPECT_FLOAT_EQ(StringToFloat(std::get<0>(c), &count), std::get<1>(c)) << std::get<0>(c);
        EXPECT_EQ(count, std::get<2>(c)) << std::get<0>(c);
    }
}

TEST(UnicodeConversion, UTF8ToUTF16)
{
    struct Case
    {
        std::string utf8;
        bool ok;
        std::vector<uint16_t> units;
    };
    const Case cases[] = {
        { "A\xC3\xA9\xE2\x82\xAC", true, { 0x41, 0xE9, 0x20AC } },
        { "\xF0\x9F\x98\x80", true, { 0xFFFD } },        // beyond U+FFFF
        { "\xC0\xAF", false, {} },                       // overlong
        { "\xED\xA0\x80", false, {} },                   // encoded surrogate
        { "\xE0\x80\x80", false, {} },
        { "\xF4\x90\x80\x80", false, {} },               // beyond U+10FFFF
        { "\x80", false, {} },                           // stray continuation byte
        { "ab\xE2\x82", true, { 'a', 'b', 0xFFFD } },    // cut short: marked, never dropped silently
        { "ab\xF0", true, { 'a', 'b', 0xFFFD } },
        { "", true, {} },
    };
    for (const Case& c : cases)
    {
        std::vector<uint16_t> out(c.utf8.size() + 1, 0xEEEE);
        size_t count = 99;
        EXPECT_EQ(UTF8ToUTF16(c.utf8.data(), c.utf8.size(), out.data(), &count), c.ok);
        out.resize(count);
        EXPECT_EQ(out, c.units);
    }
    // With surrogate pairs only code points beyond U+FFFF differ, and they fit the same room.
    for (const Case& c : cases)
    {
        std::vector<uint16_t> out(c.utf8.size() + 1, 0xEEEE);
        size_t count = 99;
        EXPECT_EQ(UTF8ToUTF16WithSurrogates(c.utf8.data(), c.utf8.size(), out.data(), &count), c.ok);
        out.resize(count);
        if (c.utf8 == "\xF0\x9F\x98\x80")
            EXPECT_EQ(out, (std::vector<uint16_t>{0xD83D, 0xDE00}));
        else
            EXPECT_EQ(out, c.units) << c.utf8;
    }
}

TEST(UnicodeConversion, UTF16ToUTF8)
{
    struct Case
    {
        std::vector<uint16_t> units;
        std::string utf8;
    };
    const Case cases[] = {
        { { 0x41, 0xE9, 0x20AC }, "A\xC3\xA9\xE2\x82\xAC" },
        { { 0xD83D, 0xDE00 }, "\xF0\x9F\x98\x80" },
        { { 0xD83D, 0x41 }, "\xEF\xBF\xBD" "A" },       // unpaired high surrogate
        { { 0xDE00 }, "\xEF\xBF\xBD" },                // lone low surrogate
        { { 0x41, 0xD83D }, "A\xEF\xBF\xBD" },
    };
    for (const Case& c : cases)
    {
        std::string out(c.units.size() * 4, '\0');
        size_t count = 0;
        EXPECT_TRUE(UTF16ToUTF8(c.units.data(), c.units.size(), out.data(), &count));
        EXPECT_EQ(out.substr(0, count), c.utf8);
    }
}

TEST(TextFormatting, ChunkedWritersFillChunksInOrderAcrossChunkEnds)
{
    ChunkedOutputBuffer buffer(8, kMemDefault);
    WriteTextToChunkedBuffer(buffer, "hello, ", 7);
    WriteIntToChunkedBuffer(buffer, -12345);
    WriteTextToChunkedBuffer(buffer, "", 0);
    WriteUIntToChunkedBuffer(buffer, 4000000000u);
    std::string all;
    for (size_t i = 0; i < buffer.GetChunkCount(); ++i)
    {
        size_t used = 0;
        const char* data = buffer.GetChunk(i, &used);
        EXPECT_LE(used, 8u);
        all.append(data, used);
    }
    EXPECT_EQ(all, "hello, -123454000000000");
    EXPECT_EQ(buffer.GetChunkCount(), 3u);
    EXPECT_EQ(buffer.GetTotalSize(), all.size());
}
