#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include "Platform/Media/Tests/MediaTestClip.h"

using namespace mediasw;

namespace
{
int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int largest = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    return largest;
}

std::string TemporaryClipPath(const char* name)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
        ("media-layer-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}
}

TEST(MediaLayerTestClip, ClipsDecodeToTheirPicturesAndNotTheirNeighbours)
{
    for (TestClipDescription::Container container : { TestClipDescription::kMatroska, TestClipDescription::kMP4 })
    {
        TestClipDescription clip;
        clip.container = container;
        clip.frameCount = 6;
        const std::string path = TemporaryClipPath(container == TestClipDescription::kMP4 ? "clip.mp4" : "clip.mkv");
        std::string error;
        ASSERT_TRUE(WriteTestClip(clip, path, &error)) << error;
        std::vector<std::vector<uint8_t>> decoded;
        ASSERT_TRUE(DecodeTestClipPictures(path, &decoded, &error)) << error;
        ASSERT_EQ(decoded.size(), size_t(clip.frameCount));
        for (int i = 0; i < clip.frameCount; ++i)
        {
            const int own = LargestDifference(decoded[i], TestClipPicture(clip, i));
            // Nearly lossless: chroma subsampling and quantisation move a channel by a few tens at most.
            EXPECT_LT(own, 40) << i;
            if (i > 0)
            {
                EXPECT_GT(LargestDifference(decoded[i], TestClipPicture(clip, i - 1)), own + 2) << i;
            }
        }
        std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    }
    EXPECT_FALSE(WriteTestClip(TestClipDescription{ TestClipDescription::kMatroska, 63 }, TemporaryClipPath("odd.mkv"), nullptr));
    std::filesystem::remove_all(std::filesystem::path(TemporaryClipPath("x")).parent_path());
}
