// The jobs an asynchronous upload runs on its read bytes before the device upload: the CPU
// decompression of a chain into device-sized targets (level pick, copy modes, decoded formats,
// targets bounded by their own levels), the decoder of crunched bytes and the cube relayout for
// skipped top levels, with the failures that must not reach the device.
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/Graphics/TextureUploadJobs.h"
#include "Runtime/Graphics/Tests/ImageTestBytes.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kETC1 = 34;

// An RGBA32 chain whose level l is filled with the bytes {l * 40 + image * 7, l, image, 255}.
struct Chain
{
    std::vector<uint8_t> bytes;
    TextureUploadImageDesc desc;

    Chain(int width, int height, int mipCount, int imageCount = 1)
    {
        desc.imageSize = ComputeMipChainByteSize(width, height, kTexFormatRGBA32, mipCount);
        bytes.resize(size_t(desc.imageSize) * size_t(imageCount));
        for (int image = 0; image < imageCount; ++image)
        {
            uint8_t* at = bytes.data() + size_t(desc.imageSize) * size_t(image);
            for (int level = 0; level < mipCount; ++level)
            {
                const size_t texels = size_t(MipSide(width, level)) * size_t(MipSide(height, level));
                for (size_t t = 0; t < texels; ++t, at += 4)
                {
                    at[0] = uint8_t(level * 40 + image * 7);
                    at[1] = uint8_t(level);
                    at[2] = uint8_t(image);
                    at[3] = 255;
                }
            }
        }
        desc.data = bytes.data();
        desc.width = width;
        desc.height = height;
        desc.imageCount = imageCount;
        desc.format = kTexFormatRGBA32;
        desc.mipCount = mipCount;
    }
};

ImageView RGBA32ViewOf(std::vector<uint8_t>& pixels, int width, int height)
{
    ImageView view;
    view.Init(width, height, width * 4, kTexFormatRGBA32, pixels.data());
    return view;
}
}

// The source level is the one whose power-of-two-rounded size fits the target, never negative and
// never past the last level; a source of no size writes nothing and succeeds.
TEST(PostReadUploadJobs, EachTargetTakesTheBestFittingSourceLevel)
{
    struct Case
    {
        int width, height, mips, targetWidth, targetHeight, level;
    } cases[] = {
        {100, 60, 7, 25, 15, 2}, // 128 x 64 against 32 x 16
        {8, 8, 4, 16, 16, 0},    // a target larger than every level
        {16, 16, 2, 1, 1, 1},    // smaller than the smallest level
        {64, 16, 7, 16, 16, 2},  // the wider axis decides
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " -> " << c.targetWidth << "x" << c.targetHeight);
        Chain source(c.width, c.height, c.mips);
        std::vector<uint8_t> target(size_t(c.targetWidth * c.targetHeight * 4), 0);
        ASSERT_TRUE(DecompressUploadImage(source.desc, RGBA32ViewOf(target, c.targetWidth, c.targetHeight), kImageCopyModeCopy, true, 0));
        EXPECT_EQ(target[0], uint8_t(c.level * 40));
        EXPECT_EQ(target[target.size() - 3], uint8_t(c.level)) << "the last texel too";
        std::vector<uint8_t> unpicked(target.size(), 0);
        ASSERT_TRUE(DecompressUploadImage(source.desc, RGBA32ViewOf(unpicked, c.targetWidth, c.targetHeight), kImageCopyModeCopy, false, 0));
        EXPECT_EQ(unpicked[1], 0) << "without the pick, level 0";
    }
    Chain empty(4, 4, 1);
    empty.desc.width = 0;
    std::vector<uint8_t> untouched(16, 9);
    EXPECT_TRUE(DecompressUploadImage(empty.desc, RGBA32ViewOf(untouched, 2, 2), kImageCopyModeCopy, true, 0));
    EXPECT_EQ(untouched, std::vector<uint8_t>(16, 9));
}

// Mode 0 copies the level to the top left and repeats its last column and row; mode 2 scales it
// over the whole target. Image indices select the image of the chain.
TEST(PostReadUploadJobs, CopyModeZeroExtendsEdgesAndModeTwoScales)
{
    // A 2 x 2 level: columns 10 and 200, rows told apart by green 0 and 100.
    std::vector<uint8_t> level = {10, 0, 0, 255, 200, 0, 0, 255, 10, 100, 0, 255, 200, 100, 0, 255};
    TextureUploadImageDesc source;
    source.data = level.data();
    source.imageSize = level.size();
    source.width = source.height = 2;
    source.imageCount = 1;
    source.format = kTexFormatRGBA32;
    source.mipCount = 1;
    std::vector<uint8_t> extended(4 * 4 * 4, 0), scaled(4 * 4 * 4, 0);
    ASSERT_TRUE(DecompressUploadImage(source, RGBA32ViewOf(extended, 4, 4), kImageCopyModeCopy, true, 0));
    ASSERT_TRUE(DecompressUploadImage(source, RGBA32ViewOf(scaled, 4, 4), kImageCopyModeBilinear, true, 0));
    const auto at = [](const std::vector<uint8_t>& pixels, int x, int y, int channel) { return pixels[size_t((y * 4 + x) * 4 + channel)]; };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(at(extended, x, y, 0), x == 0 ? 10 : 200);
            EXPECT_EQ(at(extended, x, y, 1), y == 0 ? 0 : 100);
        }
    EXPECT_LT(at(scaled, 0, 0, 0), at(scaled, 1, 0, 0)) << "scaling blends across the target";
    EXPECT_LT(at(scaled, 1, 0, 0), at(scaled, 3, 0, 0));
    EXPECT_LT(at(scaled, 0, 1, 1), at(scaled, 0, 3, 1));

    Chain images(4, 4, 1, 3);
    std::vector<uint8_t> second(16, 0);
    ASSERT_TRUE(DecompressUploadImage(images.desc, RGBA32ViewOf(second, 2, 2), kImageCopyModeCopy, false, 2));
    EXPECT_EQ(second[0], 14);
    EXPECT_EQ(second[2], 2);

    // The same over a texture's CPU data.
    SharedTextureData data(kMemTempAlloc, 4, 4, kTexFormatRGBA32, images.desc.imageSize, 3, 1, false, true);
    std::memcpy(data.GetData(), images.bytes.data(), images.bytes.size());
    std::vector<uint8_t> fromShared(16, 0);
    ASSERT_TRUE(DecompressSharedTextureImage(data, RGBA32ViewOf(fromShared, 2, 2), kImageCopyModeCopy, false, 2));
    EXPECT_EQ(fromShared, second);
}

// A compressed level is decoded (into whole blocks, the level's part then copied), as the software
// decoder itself decodes it; a format without a decoder fails and leaves the target as it was.
TEST(PostReadUploadJobs, CompressedLevelsAreDecodedAndUndecodableOnesFail)
{
    GraphicsCapsScope caps; // a device that samples no compressed format
    const std::vector<uint8_t> blocks = RandomBytes(8 * 4, 17); // ETC1 8 x 8 with its 4 x 4 level
    TextureUploadImageDesc source;
    source.data = const_cast<uint8_t*>(blocks.data());
    source.imageSize = blocks.size();
    source.width = source.height = 8;
    source.imageCount = 1;
    source.format = kETC1;
    source.mipCount = 1;
    std::vector<uint8_t> expected(8 * 8 * 4, 0);
    ASSERT_TRUE(DecompressTextureImage(kETC1, 8, 8, blocks.data(), kTexFormatRGBA32, 8, 8, expected.data()));
    std::vector<uint8_t> target(8 * 8 * 4, 0);
    ASSERT_TRUE(DecompressUploadImage(source, RGBA32ViewOf(target, 8, 8), kImageCopyModeCopy, true, 0));
    EXPECT_EQ(target, expected);

    // A 6 x 6 level decodes as 8 x 8 blocks; its 6 x 6 part is copied and edge-extended.
    source.width = source.height = 6;
    std::vector<uint8_t> padded(8 * 8 * 4, 0);
    ASSERT_TRUE(DecompressUploadImage(source, RGBA32ViewOf(padded, 8, 8), kImageCopyModeCopy, true, 0));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const int sx = x < 6 ? x : 5, sy = y < 6 ? y : 5;
            ASSERT_EQ(std::memcmp(&padded[size_t((y * 8 + x) * 4)], &expected[size_t((sy * 8 + sx) * 4)], 4), 0) << x << "," << y;
        }

    source.format = 24; // BC6H: no software decoder here
    std::vector<uint8_t> untouched(8 * 8 * 4, 3);
    EXPECT_FALSE(DecompressUploadImage(source, RGBA32ViewOf(untouched, 8, 8), kImageCopyModeCopy, true, 0));
    EXPECT_EQ(untouched, std::vector<uint8_t>(8 * 8 * 4, 3));
}

namespace
{
// An instruction over a buffer laid out as the read would lay it out: the read bytes, then the
// room reserved behind them, then guard bytes that no job may touch.
struct Reserved
{
    static constexpr size_t kGuard = 64;
    std::vector<uint8_t> buffer;
    TextureUploadInstruction instruction;

    void Allocate(const std::vector<uint8_t>& read, uint64_t reserved)
    {
        buffer.assign(size_t(reserved) + kGuard, 0xAB);
        std::memcpy(buffer.data(), read.data(), read.size());
        instruction.readBuffer = buffer.data();
        instruction.reservedSize = uint32_t(reserved);
    }
    bool GuardIntact() const
    {
        for (size_t i = buffer.size() - kGuard; i < buffer.size(); ++i)
            if (buffer[i] != 0xAB)
                return false;
        return true;
    }
};
}

// The CPU job writes every level of both targets from the read chain (the decompressed one scaled,
// the secondary one edge-extended, compressed secondaries as zero-padded blocks), each target
// only within its own levels, and leaves the decompressed image alone in the padded-main mode.
TEST(PostReadUploadJobs, TheDecompressionJobFillsBothTargetsWithinTheirOwnLevels)
{
    struct Case
    {
        int usageMode;
        int targetMips;
    } cases[] = {{0, 4}, {0, 1}, {6, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "usage " << c.usageMode << ", target mips " << c.targetMips);
        Chain source(6, 6, 3);
        Reserved reserved;
        TextureUploadInstruction& instruction = reserved.instruction;
        instruction.width = instruction.height = 6;
        instruction.format = kTexFormatRGBA32;
        instruction.imageSize = source.desc.imageSize;
        instruction.settings = TextureUploadInstruction::PackSettings(3, 1, kTexDim2D, c.usageMode, 1, 0, 0, 0);
        instruction.flags = TextureUploadInstruction::kFlagConvertOnCPU;
        for (TextureUploadImageDesc* target : {&instruction.decompressedImage, &instruction.secondaryImage})
        {
            target->width = target->height = 8;
            target->imageCount = 1;
            target->format = kTexFormatRGBA32;
            target->mipCount = c.targetMips;
            target->imageSize = ComputeMipChainByteSize(8, 8, kTexFormatRGBA32, c.targetMips);
        }
        const TextureUploadSizes sizes = ComputeTextureUploadSizes(instruction);
        reserved.Allocate(source.bytes, sizes.total);
        instruction.decompressedImage.data = reserved.buffer.data() + size_t(sizes.dataSize) + 4;
        instruction.secondaryImage.data = reserved.buffer.data() + size_t(sizes.secondaryOffset);
        std::memset(instruction.decompressedImage.data, 0, size_t(instruction.decompressedImage.imageSize));
        std::memset(instruction.secondaryImage.data, 0, size_t(instruction.secondaryImage.imageSize));
        DecompressUploadJob(&instruction);
        EXPECT_TRUE(reserved.GuardIntact());
        EXPECT_FALSE(instruction.jobFailed);
        for (int mip = 0; mip < c.targetMips; ++mip)
        {
            SCOPED_TRACE(mip);
            const uint64_t offset = ComputeMipChainByteSize(8, 8, kTexFormatRGBA32, mip);
            const uint8_t* decompressed = instruction.decompressedImage.data + offset;
            const uint8_t* secondary = instruction.secondaryImage.data + offset;
            const int sourceLevel = mip < 2 ? mip : 2; // 8 -> 0, 4 -> 1, 2 -> 2, 1 -> 2 (the last)
            EXPECT_EQ(secondary[1], sourceLevel);
            EXPECT_EQ(secondary[3], 255);
            EXPECT_EQ(decompressed[3], c.usageMode == 6 ? 0 : 255);
            if (c.usageMode != 6)
            {
                EXPECT_EQ(decompressed[1], sourceLevel);
            }
        }
    }

    // A compressed secondary target gets the source level's blocks, zero-padded to its block grid.
    const std::vector<uint8_t> blocks = RandomBytes(8 * 2, 5); // ETC1 8 x 4, one level
    Reserved reserved;
    TextureUploadInstruction& instruction = reserved.instruction;
    instruction.width = 8;
    instruction.height = 4;
    instruction.format = kETC1;
    instruction.imageSize = blocks.size();
    instruction.settings = TextureUploadInstruction::PackSettings(1, 1, kTexDim2D, 6, 1, 0, 0, 0);
    instruction.flags = TextureUploadInstruction::kFlagConvertOnCPU;
    TextureUploadImageDesc& secondary = instruction.secondaryImage;
    secondary.width = secondary.height = 8;
    secondary.imageCount = 1;
    secondary.format = kETC1;
    secondary.mipCount = 1;
    secondary.imageSize = 32;
    const TextureUploadSizes sizes = ComputeTextureUploadSizes(instruction);
    reserved.Allocate(blocks, sizes.total);
    secondary.data = reserved.buffer.data() + size_t(sizes.secondaryOffset);
    DecompressUploadJob(&instruction);
    EXPECT_TRUE(reserved.GuardIntact());
    EXPECT_EQ(std::vector<uint8_t>(secondary.data, secondary.data + 16), blocks);
    EXPECT_EQ(std::vector<uint8_t>(secondary.data + 16, secondary.data + 32), std::vector<uint8_t>(16, 0));
}

namespace
{
// A cube of six RGBA32 face chains of 64 x 64 with every level, each face's bytes told apart.
struct CubeFaces
{
    static constexpr int kSide = 64;
    static constexpr int kMips = 7;
    uint64_t faceSize = ComputeMipChainByteSize(kSide, kSide, kTexFormatRGBA32, kMips);
    std::vector<uint8_t> bytes = RandomBytes(size_t(faceSize) * 6, 23);

    void Describe(TextureUploadInstruction& instruction, int mipsToSkip) const
    {
        instruction.width = instruction.height = kSide;
        instruction.format = kTexFormatRGBA32;
        instruction.imageSize = faceSize * 6;
        instruction.faceSize = faceSize;
        instruction.mipsToSkip = mipsToSkip;
        instruction.settings = TextureUploadInstruction::PackSettings(kMips, 1, kTexDimCUBE, 0, 1, 1, 1, 1);
    }
    // Face f's chain from level `from` down.
    std::vector<uint8_t> Tail(int face, int from) const
    {
        const uint64_t skipped = ComputeMipChainByteSize(kSide, kSide, kTexFormatRGBA32, from);
        const uint8_t* start = bytes.data() + size_t(uint64_t(face) * faceSize + skipped);
        return std::vector<uint8_t>(start, start + size_t(faceSize - skipped));
    }
};
}

// With two top levels skipped each face keeps its chain from the quarter size down, the faces back
// to back in the room behind the read bytes; a reservation without that room relays into a
// buffer of the job instead, never writing past what the instruction owns.
TEST(PostReadUploadJobs, TheCubeRelayoutKeepsEachFacesChainFromTheFirstLevelKept)
{
    GraphicsCapsScope caps;
    caps.Caps().maxTextureSize = 16384;
    for (const bool room : {true, false})
    {
        SCOPED_TRACE(room ? "room reserved" : "no room");
        CubeFaces cube;
        Reserved reserved;
        cube.Describe(reserved.instruction, 2);
        TextureUploadInstruction& instruction = reserved.instruction;
        instruction.reservedSize = 0;
        const uint64_t reserve = room ? ComputeTextureUploadSizes(instruction).total : cube.bytes.size();
        reserved.Allocate(cube.bytes, reserve);
        uint8_t* const read = instruction.readBuffer;
        RelayoutCubeUploadJob(&instruction);
        EXPECT_TRUE(reserved.GuardIntact());
        ASSERT_FALSE(instruction.jobFailed);
        EXPECT_EQ(instruction.width, 16);
        EXPECT_EQ(instruction.height, 16);
        EXPECT_EQ(instruction.GetMipCount(), 5);
        const uint64_t newFace = ComputeMipChainByteSize(16, 16, kTexFormatRGBA32, 5);
        EXPECT_EQ(instruction.faceSize, newFace);
        EXPECT_EQ(instruction.imageSize, newFace * 6);
        const uint8_t* relaid = room ? instruction.readBuffer : instruction.convertedBuffer;
        ASSERT_NE(relaid, nullptr);
        if (room)
        {
            EXPECT_EQ(instruction.readBuffer, read + cube.bytes.size());
            EXPECT_EQ(instruction.convertedBuffer, nullptr);
        }
        else
            EXPECT_EQ(instruction.readBuffer, read);
        for (int face = 0; face < 6; ++face)
            EXPECT_EQ(std::vector<uint8_t>(relaid + size_t(uint64_t(face) * newFace), relaid + size_t(uint64_t(face + 1) * newFace)), cube.Tail(face, 2))
                << "face " << face;
        if (instruction.convertedBuffer != nullptr)
            ZELKO_FREE(kMemTempJobAlloc, instruction.convertedBuffer);
    }
}

// Faces that do not hold the chains the instruction names are not relaid: the job marks the
// instruction failed and moves nothing. Crunched bytes that cannot be decoded fail the same way
// (they are no texels), with the decoder job's message.
TEST(PostReadUploadJobs, JobsThatCannotProduceTexelsFailTheirInstruction)
{
    GraphicsCapsScope caps;
    caps.Caps().maxTextureSize = 16384;
    struct Case
    {
        const char* name;
        uint64_t imageSize;
    } cases[] = {
        {"not six faces", CubeFaces().faceSize * 6 + 2},
        {"faces shorter than the kept chains", 6 * 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CubeFaces cube;
        Reserved reserved;
        cube.Describe(reserved.instruction, 2);
        reserved.instruction.imageSize = c.imageSize;
        reserved.Allocate(cube.bytes, cube.bytes.size() * 2);
        const std::vector<uint8_t> before = reserved.buffer;
        RelayoutCubeUploadJob(&reserved.instruction);
        EXPECT_TRUE(reserved.instruction.jobFailed);
        EXPECT_EQ(reserved.buffer, before);
        EXPECT_EQ(reserved.instruction.readBuffer, reserved.buffer.data());
        EXPECT_EQ(reserved.instruction.width, 64);
    }

    for (const int dimension : {int(kTexDim2D), int(kTexDimCUBE)})
    {
        SCOPED_TRACE(dimension);
        Reserved reserved;
        TextureUploadInstruction& instruction = reserved.instruction;
        instruction.width = instruction.height = 64;
        instruction.format = 28; // crunched DXT1
        instruction.imageSize = 300;
        instruction.mipsToSkip = 1;
        instruction.settings = TextureUploadInstruction::PackSettings(7, 1, dimension, 0, 1, 0, 0, 0);
        reserved.Allocate(RandomBytes(300, 3), 300);
        LogCapture log;
        DoDeCruncherJob(&instruction);
        EXPECT_TRUE(instruction.jobFailed);
        EXPECT_EQ(instruction.convertedBuffer, nullptr);
        EXPECT_EQ(instruction.format, 28);
        const std::vector<std::string> messages = log.Messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), "DoDeCruncherJob failed.");
    }
}
