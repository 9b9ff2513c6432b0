#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <unistd.h>
#include "Platform/Media/AVAssetReader.h"
#include "Platform/Media/AVURLAsset.h"
#include "Platform/Media/Tests/MediaTestClip.h"

using namespace mediasw;

namespace
{
class MediaLayerReader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = std::filesystem::temp_directory_path() / ("media-reader-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_Folder); }

    std::shared_ptr<AVURLAsset> LoadedAsset(const std::string& path)
    {
        const std::shared_ptr<AVURLAsset> asset = AVURLAsset::initWithURL(NSURL::fileURLWithPath(path), {});
        std::promise<void> done;
        asset->loadValuesAsynchronouslyForKeys({ "tracks" }, [&done] { done.set_value(); });
        done.get_future().get();
        return asset;
    }

    std::filesystem::path m_Folder;
};

}

TEST(MediaLayerPixelBuffer, BuffersAreBGRAWithAlignedRowsAndRefuseNoSize)
{
    const CVPixelBufferRef pixels = CVPixelBuffer::Create(33, 3);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->pixelFormatType(), 0x42475241u);
    EXPECT_EQ(pixels->bytesPerRow(), 192u);
    EXPECT_EQ(pixels->dataSize(), 192u * 3);
    EXPECT_FALSE(CVPixelBuffer::Create(0, 10));
    EXPECT_FALSE(CVPixelBuffer::Create(10, 0));
    EXPECT_FALSE(CVPixelBuffer::Create(0xFFFFFFFFu, 0xFFFFFFFFu));
}

TEST_F(MediaLayerReader, AReaderHandsOutEachFrameAsLibavcodecDecodesItAtItsTime)
{
    TestClipDescription clip;
    clip.frameCount = 6;
    const std::string path = (m_Folder / "clip.mkv").string();
    std::string error;
    ASSERT_TRUE(WriteTestClip(clip, path, &error)) << error;
    std::vector<std::vector<uint8_t>> decoded;
    ASSERT_TRUE(DecodeTestClipPictures(path, &decoded, &error)) << error;

    const std::shared_ptr<AVURLAsset> asset = LoadedAsset(path);
    std::shared_ptr<NSError> readerError;
    const std::shared_ptr<AVAssetReader> reader = AVAssetReader::assetReaderWithAsset(asset, &readerError);
    ASSERT_TRUE(reader);
    EXPECT_FALSE(AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(asset->tracksWithMediaType(AVMediaTypeAudio)[0], kCVPixelFormatType_32BGRA));
    EXPECT_FALSE(AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(asset->tracksWithMediaType(AVMediaTypeVideo)[0], 0x34323076u));
    const std::shared_ptr<AVAssetReaderTrackOutput> output =
        AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(asset->tracksWithMediaType(AVMediaTypeVideo)[0], kCVPixelFormatType_32BGRA);
    ASSERT_TRUE(output);
    EXPECT_FALSE(output->copyNextSampleBuffer()) << "nothing before the reader starts";
    ASSERT_TRUE(reader->canAddOutput(*output));
    reader->addOutput(output);
    EXPECT_FALSE(reader->canAddOutput(*output));
    ASSERT_TRUE(reader->startReading());
    EXPECT_EQ(reader->status(), AVAssetReaderStatusReading);
    for (int i = 0; i < clip.frameCount; ++i)
    {
        const std::shared_ptr<CMSampleBuffer> sample = output->copyNextSampleBuffer();
        ASSERT_TRUE(sample) << i;
        ASSERT_TRUE(sample->imageBuffer);
        EXPECT_EQ(sample->imageBuffer->width(), 64u);
        EXPECT_EQ(sample->imageBuffer->height(), 48u);
        EXPECT_LE(LargestPictureDifference(*sample->imageBuffer, decoded[i]), 2) << i;
        EXPECT_LT(LargestPictureDifference(*sample->imageBuffer, TestClipPicture(clip, i)), 40) << i;
        EXPECT_NEAR(CMTimeGetSeconds(sample->presentationTimeStamp), i / 10.0, 1e-6) << i;
    }
    EXPECT_FALSE(output->copyNextSampleBuffer());
    EXPECT_EQ(reader->status(), AVAssetReaderStatusCompleted);
    EXPECT_FALSE(reader->error());
}

TEST_F(MediaLayerReader, ReadersRefuseUnloadedAssetsAndFailOnVanishedClips)
{
    const std::string path = (m_Folder / "clip.mkv").string();
    ASSERT_TRUE(WriteTestClip(TestClipDescription(), path, nullptr));
    std::shared_ptr<NSError> error;
    EXPECT_FALSE(AVAssetReader::assetReaderWithAsset(AVURLAsset::initWithURL(NSURL::fileURLWithPath(path), {}), &error));
    EXPECT_TRUE(error);

    const std::shared_ptr<AVURLAsset> asset = LoadedAsset(path);
    const std::shared_ptr<AVAssetReader> noOutput = AVAssetReader::assetReaderWithAsset(asset, nullptr);
    EXPECT_FALSE(noOutput->startReading());
    EXPECT_EQ(noOutput->status(), AVAssetReaderStatusFailed);

    // The file is replaced by garbage after the keys loaded: starting fails with an error.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(2000, '\x11');
    const std::shared_ptr<AVAssetReader> reader = AVAssetReader::assetReaderWithAsset(asset, nullptr);
    const std::shared_ptr<AVAssetReaderTrackOutput> output =
        AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(asset->tracksWithMediaType(AVMediaTypeVideo)[0], kCVPixelFormatType_32BGRA);
    reader->addOutput(output);
    EXPECT_FALSE(reader->startReading());
    EXPECT_EQ(reader->status(), AVAssetReaderStatusFailed);
    ASSERT_TRUE(reader->error());
    EXPECT_FALSE(output->copyNextSampleBuffer());

    // Cancelling a started reading ends it.
    ASSERT_TRUE(WriteTestClip(TestClipDescription(), path, nullptr));
    const std::shared_ptr<AVAssetReader> cancelled = AVAssetReader::assetReaderWithAsset(LoadedAsset(path), nullptr);
    const std::shared_ptr<AVAssetReaderTrackOutput> second =
        AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(asset->tracksWithMediaType(AVMediaTypeVideo)[0], kCVPixelFormatType_32BGRA);
    cancelled->addOutput(second);
    ASSERT_TRUE(cancelled->startReading());
    EXPECT_TRUE(second->copyNextSampleBuffer());
    cancelled->cancelReading();
    EXPECT_EQ(cancelled->status(), AVAssetReaderStatusCancelled);
    EXPECT_FALSE(second->copyNextSampleBuffer());
}
