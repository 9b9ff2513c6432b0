/*
 * Tests CRC-32 checksums, GUID creation and text, and UTF-8 to UTF-16 conversion. The checksum is
 * a running state: it is initialised, updated with one piece after another, and finalised to the
 * value zlib computes for the joined bytes. The UTF-16 string pairs its data with a length, a
 * memory label and a flag for owning the block.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <zlib.h>
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/UTF16String.h"
#include "Runtime/Utilities/ZelkoGUID.h"

TEST(CRC32, MatchesTheStandardCheckValueAndZlibInPieces)
{
    const char* check = "123456789";
    EXPECT_EQ(0xCBF43926u, CRC32Finalize(CRC32Update(CRC32Init(), check, 9)));
    EXPECT_EQ(0x12345678u, CRC32Update(0x12345678u, check, 0));

    std::string text(10000, '\0');
    // Since 31 is odd, the pattern runs through all 256 byte values.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char(i * 31 + 7);
    uint32_t pieces = CRC32Init();
    pieces = CRC32Update(pieces, text.data(), 1234);
    pieces = CRC32Update(pieces, text.data() + 1234, text.size() - 1234);
    EXPECT_EQ(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size()))), CRC32Finalize(pieces));

    EXPECT_TRUE(IsUTF16Ascii(nullptr, 0));
    const uint16_t ascii[] = {'a', 127};
    const uint16_t wide[] = {'a', 0xE9};
    EXPECT_TRUE(IsUTF16Ascii(ascii, 2));
    EXPECT_FALSE(IsUTF16Ascii(wide, 2));
}

TEST(CRC32, TheStartUpCopyOfTheTableEqualsTheConstantOne)
{
    // The runtime's clean-up shuts the memory manager down for good: a process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process reports through its exit code, because a failed expectation inside it
    // would not reach the parent.
    EXPECT_EXIT(
        {
            RuntimeInitialize();
            const bool equal = IsCRC32TableBuilt() && memcmp(get_crc_table(), GetBuiltCRC32Table(), 256 * sizeof(uint32_t)) == 0;
            RuntimeCleanup();
            exit(equal ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ZelkoGUID, TextIsEachWordLeastSignificantNibbleFirst)
{
    ZelkoGUID zero;
    char text[33];
    // The x in the 33rd byte shows that the text ends after 32 characters with no terminator
    // written.
    memset(text, 'x', sizeof(text));
    GUIDToText(zero, text);
    EXPECT_EQ(std::string(32, '0'), std::string(text, 32));
    EXPECT_EQ('x', text[32]);

    ZelkoGUID guid;
    // 0x12345678 becomes 87654321, and word 3, 0xABCDEF00, ends the text as 00fedcba.
    guid.data[0] = 0x12345678u;
    guid.data[3] = 0xABCDEF00u;
    EXPECT_STREQ("87654321000000000000000000fedcba", GUIDToString(guid).c_str());

    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i)
    {
        ZelkoGUID random;
        ASSERT_TRUE(CreateGUID(random));
        seen.insert(GUIDToString(random).c_str());
    }
    EXPECT_EQ(64u, seen.size());
}

TEST(UTF16String, ConvertsCopiesAndOwnsOnlyWhatItAllocated)
{
    UTF16String empty("", kMemUTF16String);
    EXPECT_EQ(nullptr, empty.data);
    EXPECT_EQ(0, empty.length);
    EXPECT_FALSE(empty.owns);

    // The accented letter takes two bytes in UTF-8 but one UTF-16 unit, so six bytes give length
    // 5.
    UTF16String text("h\xC3\xA9llo", kMemUTF16String);
    ASSERT_TRUE(text.owns);
    ASSERT_EQ(5, text.length);
    EXPECT_EQ(0xE9, text.data[1]);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(text.data) % 16);

    UTF16String copy(text, kMemString);
    EXPECT_NE(text.data, copy.data);
    EXPECT_EQ(0, memcmp(text.data, copy.data, 10));
    // The target keeps its own label, even when the source is empty.
    copy.Assign(empty);
    EXPECT_EQ(nullptr, copy.data);
    EXPECT_EQ(kMemString.identifier, copy.label.identifier);
    copy = text;
    EXPECT_EQ(5, copy.length);

    // C0 80 is an overlong form of NUL, which UTF-8 forbids, and this one bad sequence drops the
    // whole text, ab included. The literal is split so that ab is not read as part of the hex
    // escape.
    UTF16String malformed("\xC0\x80" "ab", kMemUTF16String);
    EXPECT_EQ(0, malformed.length);
    EXPECT_FALSE(malformed.owns);
}
