#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Utilities/StringUtilities.h"

TEST(StringUtilities, PrefixSuffixAndComparisons)
{
    EXPECT_TRUE(BeginsWith("abc", ""));
    EXPECT_TRUE(BeginsWith("abc", "ab"));
    EXPECT_FALSE(BeginsWith("ab", "abc"));
    EXPECT_TRUE(BeginsWithCaseInsensitive("ABc", "abC"));
    EXPECT_TRUE(EndsWith("file.txt", 8, ".txt", 4));
    EXPECT_FALSE(EndsWith("txt", 3, ".txt", 4));
    EXPECT_TRUE(EndsWithCaseInsensitive("FILE.TXT", 8, ".txt", 4));

    EXPECT_EQ(StrICmp("Abc", "aBC"), 0);
    EXPECT_LT(StrICmp("a", "B"), 0);
    EXPECT_GT(StrCmp("a", "B"), 0);
    EXPECT_GT(StrCmp("\xE9", "a"), 0) << "bytes compare unsigned";
    EXPECT_LT(StrCmp("ab", "abc"), 0);
    EXPECT_EQ(StrNCmp("abcX", "abcY", 3), 0);
    EXPECT_EQ(StrNICmp("AB\0x", "ab\0y", 4), 0) << "ends at the first string's terminator";
}

TEST(StringUtilities, BoundedSearch)
{
    const char* text = "abcabc";
    EXPECT_EQ(StrNStr(text, "", 3), text);
    EXPECT_EQ(StrNStr(text, "bc", 3), text + 1);
    EXPECT_EQ(StrNStr(text, "ca", 3), nullptr);
    EXPECT_EQ(StrNStr(text, "cab", 5), text + 2);
    EXPECT_EQ(StrNStr(text, "cab", 4), nullptr) << "the match must fit within the length";
    const char* shortText = "xab";
    EXPECT_EQ(StrNStr(shortText, "ab", 10), shortText + 1) << "the text's end bounds the search too";
    EXPECT_EQ(StrNStr("ab", "abc", 10), nullptr);
    EXPECT_EQ(StrNStr(shortText, "abc", 10), nullptr) << "a pattern running past the text's end does not match";
}

TEST(StringUtilities, SplitSkipsEmptyPiecesAndHonoursTheMaximum)
{
    struct Case
    {
        const char* text;
        int maximum;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        { ",a,,b,c", 0, { "a", "b", "c" } },
        { ",a,,b,c", 2, { "a", ",b,c" } },
        { ",a,,b,c", 1, { ",a,,b,c" } },
        { "a,b,c,d", 3, { "a", "b", "c,d" } },
        { ",,,", 0, {} },
        { "", 0, {} },
    };
    for (const Case& c : cases)
    {
        std::vector<core::string> parts;
        Split(core::string(c.text), ',', parts, c.maximum);
        std::vector<std::string> pieces;
        for (const core::string& p : parts)
            pieces.emplace_back(p.c_str());
        EXPECT_EQ(pieces, c.pieces) << c.text << " max " << c.maximum;
    }
}

TEST(StringUtilities, ConcatenationAndTrimming)
{
    core::string labelled("x", kMemUtility);
    EXPECT_STREQ(ConcatWithSeparator(core::string(), core::string("/"), core::string("x")).c_str(), "x");
    EXPECT_STREQ(ConcatWithSeparator(labelled, core::string("/"), core::string()).c_str(), "x");
    core::string joined = ConcatWithSeparator(labelled, core::string("/"), core::string("y"));
    EXPECT_STREQ(joined.c_str(), "x/y");
    EXPECT_EQ(joined.get_memory_label(), kMemUtility);
    EXPECT_STREQ(ConcatCStrCStr("ab", "cd").c_str(), "abcd");
    EXPECT_EQ(ConcatStringCStrStringLabel(labelled, "z").get_memory_label(), kMemString);

    EXPECT_STREQ(TrimChars(core::string("  \tword \n"), core::string(" \t\n")).c_str(), "word");
    core::string allTrimmed = TrimChars(core::string("xxx", kMemUtility), core::string("x"));
    EXPECT_TRUE(allTrimmed.empty());
    EXPECT_EQ(allTrimmed.get_memory_label(), kMemString);
}

TEST(StringUtilities, HexEncodingValidatesItsInput)
{
    const unsigned char bytes[] = { 0x00, 0x9f, 0xA0, 0xff };
    char hex[8];
    BytesToHexString(bytes, 4, hex);
    EXPECT_EQ(std::string(hex, 8), "009fa0ff");

    unsigned char decoded[4] = { 1, 2, 3, 4 };
    EXPECT_TRUE(HexStringToBytes("009FA0ff", 4, decoded));
    EXPECT_EQ(memcmp(decoded, bytes, 4), 0);

    unsigned char untouched[2] = { 7, 7 };
    EXPECT_FALSE(HexStringToBytes("0g", 1, untouched)) << "not a digit";
    EXPECT_FALSE(HexStringToBytes("abc", 2, untouched)) << "too short";
    EXPECT_FALSE(HexStringToBytes(nullptr, 1, untouched));
    EXPECT_EQ(untouched[0], 7);
    EXPECT_EQ(untouched[1], 7);
}

TEST(StringUtilities, URLSchemeAndTruncatingCopy)
{
    EXPECT_TRUE(HasURLScheme(core::string("https://host")));
    EXPECT_TRUE(HasURLScheme(core::string("file://")));
    EXPECT_FALSE(HasURLScheme(core::string("://host")));
    EXPECT_FALSE(HasURLScheme(core::string("c:/path")));
    EXPECT_FALSE(HasURLScheme(core::string("h1://x")));

    char destination[4] = { 'x', 'x', 'x', 'x' };
    StrCpyTruncate(destination, "0123456789", sizeof(destination), 10);
    EXPECT_STREQ(destination, "012");
    StrCpyTruncate(destination, "ab", sizeof(destination), 2);
    EXPECT_STREQ(destination, "ab");
}
