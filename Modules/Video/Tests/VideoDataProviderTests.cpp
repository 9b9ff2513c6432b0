/*
 * Tests the file-backed clip provider and the mapping of clip URLs to paths. The provider tests
 * share a fixture that writes a file with a computable byte pattern, so a read can be checked
 * against the file position it should have come from. They cover range clamping, reads and seeks
 * at the range's end, and failed or repeated Init calls. The URL test needs no fixture, but it
 * switches the engine's current directory for a moment and puts it back.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/Video/VideoDataProvider.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Utilities/FileUtilities.h"

namespace
{
// A 1,000-byte file whose byte i is (i * 7 + 3) mod 256.
class VideoDataFileProviderTest : public TemporaryFolderTest
{
protected:
    // Googletest builds a new fixture for each test, so each one gets its own clip file.
    VideoDataFileProviderTest()
    {
        std::vector<uint8_t> bytes(1000);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = ByteAt(i);
        m_Path = m_Folder.Write("clip.bin", bytes.data(), bytes.size());
    }
    // The cast keeps the low eight bits: byte 200 is 1403 mod 256 = 123. Because 7 is odd, 256
    // neighbouring bytes all differ, so a read that is off by a few positions shows up.
    static uint8_t ByteAt(size_t i) { return uint8_t(i * 7 + 3); }
    std::string m_Path;
};
}

TEST_F(VideoDataFileProviderTest, OffsetsAndSizesAreClampedToTheFile)
{
    struct Case
    {
        uint64_t offset, size, expectedOffsetByte, expectedSize;
    };
    // expectedOffsetByte: the file position of range position 0.
    const Case cases[] = {
        {200, 0, 200, 800}, {200, 5000, 200, 800}, {200, 100, 200, 100}, {0, 0, 0, 1000},
        {1500, 0, 1000, 0}, {1500, 10, 1000, 0}, {999, 1, 999, 1}, {0, 1000, 0, 1000},
    };
    for (const Case& c : cases)
    {
        // Names the failing case as offset+size, for example "200+5000".
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.size));
        VideoDataFileProvider provider;
        ASSERT_TRUE(provider.Init(m_Path.c_str(), c.offset, c.size));
        EXPECT_EQ(provider.GetSize(), c.expectedSize);
        EXPECT_EQ(provider.GetPosition(), 0u);
        uint8_t first = 0;
        EXPECT_EQ(provider.ReadAt(0, 1, &first), c.expectedSize > 0 ? 1u : 0u);
        // An empty range has no first byte to compare. For offset 1500 the expected position is
        // 1000, one past the file's last byte.
        if (c.expectedSize > 0)
        {
            EXPECT_EQ(first, ByteAt(c.expectedOffsetByte));
        }
    }
}

TEST_F(VideoDataFileProviderTest, ReadsStopAtTheEndOfTheRange)
{
    VideoDataFileProvider provider;
    // Size 0 means up to the file's end, so the range covers file bytes 200 to 999 and is 800
    // long.
    ASSERT_TRUE(provider.Init(m_Path.c_str(), 200, 0));
    uint8_t buffer[100] = {};
    // Only 800 - 790 = 10 bytes are left, and the first of them is file byte 200 + 790 = 990.
    ASSERT_EQ(provider.ReadAt(790, 100, buffer), 10u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(buffer[i], ByteAt(990 + i)) << i;
    // ReadAt moves the shared position too: it now stands where that read ended.
    EXPECT_EQ(provider.GetPosition(), 800u);
    EXPECT_EQ(provider.ReadAt(800, 1, buffer), 0u);

    // Sequential reads continue where the last one ended.
    ASSERT_TRUE(provider.Seek(10));
    ASSERT_EQ(provider.Read(4, buffer), 4u);
    ASSERT_EQ(provider.Read(4, buffer + 4), 4u);
    // Range positions 10 to 17 are file bytes 210 to 217, read in two halves.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(buffer[i], ByteAt(210 + i)) << i;
    EXPECT_EQ(provider.GetPosition(), 18u);

    // A seek past the end stops at the end, where nothing more is read.
    ASSERT_TRUE(provider.Seek(900));
    EXPECT_EQ(provider.GetPosition(), 800u);
    EXPECT_EQ(provider.Read(10, buffer), 0u);
}

TEST_F(VideoDataFileProviderTest, AMissingFileLeavesTheProviderEmptyAndInitAgainReplacesTheFile)
{
    // Captures from the start, so the last check can show that the failed opens logged nothing.
    LogCapture log;
    VideoDataFileProvider provider;
    uint8_t byte = 0;
    // Before any Init there is no file, and Seek reports that by returning false.
    EXPECT_FALSE(provider.Seek(0));
    EXPECT_FALSE(provider.Init(PathOf("missing.bin").c_str(), 0, 0));
    EXPECT_EQ(provider.GetSize(), 0u);
    EXPECT_EQ(provider.GetPosition(), 0u);
    EXPECT_EQ(provider.ReadAt(0, 1, &byte), 0u);
    EXPECT_EQ(provider.Read(1, &byte), 0u);
    EXPECT_FALSE(provider.Seek(0));

    ASSERT_TRUE(provider.Init(m_Path.c_str(), 100, 50));
    const std::vector<uint8_t> other(30, 0xAB);
    const std::string otherPath = m_Folder.Write("other.bin", other.data(), other.size());
    ASSERT_TRUE(provider.Init(otherPath.c_str(), 10, 0));
    // The new file has 30 bytes and the range starts at 10, which leaves 20; nothing of the
    // earlier 50-byte range remains.
    EXPECT_EQ(provider.GetSize(), 20u);
    // Five bytes are requested into a one-byte variable. The count is cut to 20 - 19 = 1 before
    // the file is read, so only that byte is written.
    ASSERT_EQ(provider.ReadAt(19, 5, &byte), 1u);
    EXPECT_EQ(byte, 0xAB);
    // A failed Init after a good one drops the file it held.
    EXPECT_FALSE(provider.Init(PathOf("missing.bin").c_str(), 0, 0));
    EXPECT_EQ(provider.GetSize(), 0u);
    EXPECT_EQ(provider.ReadAt(0, 1, &byte), 0u);
    EXPECT_TRUE(log.Entries().empty());
}

TEST(ResolveVideoURLToPath, FileURLsAndPlainPathsAreMappedOtherSchemesKept)
{
    // The scheme matches in any letter case. Its seven characters are removed, and the third slash
    // stays as the root of the absolute path.
    EXPECT_EQ(std::string(ResolveVideoURLToPath(core::string("FILE:///tmp/clips/a.mp4")).c_str()),
              std::string(ResolveFilePath(core::string("/tmp/clips/a.mp4")).c_str()));
    EXPECT_EQ(std::string(ResolveVideoURLToPath(core::string("file://clips/a.mp4")).c_str()),
              std::string(ResolveFilePath(core::string("clips/a.mp4")).c_str()));
    // A relative path is made absolute against the engine's current directory.
    const core::string previous = SetCurrentDirectory(core::string("/srv/clip-root"));
    const core::string relative = ResolveVideoURLToPath(core::string("clips/b.mp4"));
    const core::string fileRelative = ResolveVideoURLToPath(core::string("File://clips/c.mp4"));
    // Restored before the checks, since the directory is engine-wide state; both paths were
    // already resolved against the temporary one.
    SetCurrentDirectory(previous);
    EXPECT_STREQ(relative.c_str(), "/srv/clip-root/clips/b.mp4");
    EXPECT_STREQ(fileRelative.c_str(), "/srv/clip-root/clips/c.mp4");
    // URLs with other schemes come back character for character, including the upper case of
    // "HTTPS".
    for (const char* kept : {"rtsp://host/stream", "HTTPS://host/clip.mp4", "myapp://clip"})
        EXPECT_STREQ(ResolveVideoURLToPath(core::string(kept)).c_str(), kept);
    // A scheme must be letters only; anything else is a path.
    EXPECT_STREQ(ResolveVideoURLToPath(core::string("a1b://x")).c_str(), ResolveFilePath(core::string("a1b://x")).c_str());
}
