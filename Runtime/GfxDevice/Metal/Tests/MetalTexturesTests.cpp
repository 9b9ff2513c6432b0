#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"

using namespace metalsw;

namespace
{
class MetalTextures : public MetalDeviceFixture
{
protected:
    MTLTexture* TextureOf(TextureID id)
    {
        const MetalTextureRecord* record = GetMetalTextureRecord(id);
        return record != nullptr ? record->texture : nullptr;
    }
    // A level's RGBA8 pixels as the texture holds them.
    static std::vector<uint8_t> Level(MTLTexture* texture, int level)
    {
        const int w = MipSide(int(texture->width()), level), h = MipSide(int(texture->height()), level);
        std::vector<uint8_t> bytes(size_t(w) * h * 4);
        texture->getBytes(bytes.data(), NSUInteger(w) * 4, MTLRegionMake2D(0, 0, NSUInteger(w), NSUInteger(h)), NSUInteger(level));
        return bytes;
    }
    // A full RGBA32 chain whose every byte tells its level and place.
    static std::vector<uint8_t> Chain(int width, int height, int levels)
    {
        std::vector<uint8_t> data;
        for (int level = 0; level < levels; ++level)
            for (int i = 0; i < MipSide(width, level) * MipSide(height, level) * 4; ++i)
                data.push_back(uint8_t(level * 40 + i * 7));
        return data;
    }
    const int32_t kRGBA32 = GetGraphicsFormat(kTexFormatRGBA32, false);
};
}  // namespace

// Each level of a 2D upload is read from the caller's data as it lies; a second upload makes a new
// texture the record keeps; width 0 leaves the id as it was.
TEST_F(MetalTextures, A2DUploadHoldsEveryLevelAndANewUploadMakesANewTexture)
{
    const TextureID id = device->CreateTextureID();
    const std::vector<uint8_t> data = Chain(16, 8, 5);
    device->UploadTexture2D(id, 2, kRGBA32, data.data(), data.size(), 16, 8, 5, 0);
    MTLTexture* first = TextureOf(id);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->pixelFormat(), MTLPixelFormatRGBA8Unorm);
    EXPECT_EQ(first->mipmapLevelCount(), 5u);
    EXPECT_EQ(first->usage(), NSUInteger(0x15));
    size_t offset = 0;
    for (int level = 0; level < 5; ++level)
    {
        const std::vector<uint8_t> stored = Level(first, level);
        EXPECT_EQ(memcmp(stored.data(), data.data() + offset, stored.size()), 0) << "level " << level;
        offset += stored.size();
    }
    device->UploadTexture2D(id, 2, kRGBA32, data.data(), data.size(), 0, 8, 5, 0);
    EXPECT_EQ(TextureOf(id), first);
    device->UploadTexture2D(id, 2, kRGBA32, data.data(), data.size(), 16, 8, 5, 0);
    EXPECT_NE(TextureOf(id), first);
    // An sRGB volume is made linear.
    const std::vector<uint8_t> volume(4 * 4 * 2 * 4, 0x80);
    device->UploadTexture3D(id, GetGraphicsFormat(kTexFormatRGBA32, true), volume.data(), volume.size(), 4, 4, 2, 1, 0);
    EXPECT_EQ(TextureOf(id)->pixelFormat(), MTLPixelFormatRGBA8Unorm);
    EXPECT_EQ(TextureOf(id)->textureType(), MTLTextureType3D);
    device->DeleteTexture(id);
    EXPECT_EQ(TextureOf(id), nullptr);
}

// Levels below the format's smallest are not made: ETC2 keeps 7 of 9 levels of 256 x 256, a 4-bit
// PVRTC cube 5; levels more than the size's chain are dropped.
TEST_F(MetalTextures, LevelsBelowTheFormatsSmallestAreNotMade)
{
    struct Case
    {
        int textureFormat;
        bool cube;
        int mipCount;
        NSUInteger levels;
    };
    const Case cases[] = {{45, false, 9, 7}, {32, true, 9, 5}, {kTexFormatRGBA32, false, 12, 9}};
    const std::vector<uint8_t> data(6 * 256 * 256 * 4 * 2, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.textureFormat);
        const TextureID id = device->CreateTextureID();
        const int32_t format = GetGraphicsFormat(c.textureFormat, false);
        if (c.cube)
            device->UploadTextureCube(id, format, data.data(), data.size(), int(data.size() / 6), 256, c.mipCount, 0);
        else
            device->UploadTexture2D(id, 2, format, data.data(), data.size(), 256, 256, c.mipCount, 0);
        ASSERT_NE(TextureOf(id), nullptr);
        EXPECT_EQ(TextureOf(id)->mipmapLevelCount(), c.levels);
        device->DeleteTexture(id);
    }
}

// A format Metal has no layout for is converted (RGB24 into RGBA32); a compressed family the
// device cannot sample is decoded on the CPU into RGBA32, with the family's warning.
TEST_F(MetalTextures, ConvertedAndDecodedFormatsReachTheTextureAsRGBA32)
{
    const TextureID id = device->CreateTextureID();
    const uint8_t rgb[2 * 2 * 3] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    device->UploadTexture2D(id, 2, GetGraphicsFormat(3, false), rgb, sizeof(rgb), 2, 2, 1, 0);
    ASSERT_NE(TextureOf(id), nullptr);
    const std::vector<uint8_t> converted = Level(TextureOf(id), 0);
    for (int p = 0; p < 4; ++p)
    {
        EXPECT_EQ(converted[size_t(p) * 4], rgb[p * 3]) << p;
        EXPECT_EQ(converted[size_t(p) * 4 + 2], rgb[p * 3 + 2]) << p;
        EXPECT_EQ(converted[size_t(p) * 4 + 3], 255) << p;
    }

    const int32_t etc2 = GetGraphicsFormat(45, false);
    GraphicsCaps::Instance().formatUsage[etc2] = 0;
    const uint8_t block[8] = {0x84, 0x42, 0x21, 0x02, 0xF0, 0x0F, 0x5A, 0xA5};
    std::vector<uint8_t> expected(4 * 4 * 4, 0);
    ASSERT_TRUE(DecompressTextureImage(45, 4, 4, block, kTexFormatRGBA32, 4, 4, expected.data()));
    LogCapture log;
    device->UploadTexture2D(id, 2, etc2, block, sizeof(block), 4, 4, 1, 0);
    ASSERT_NE(TextureOf(id), nullptr);
    EXPECT_EQ(TextureOf(id)->pixelFormat(), MTLPixelFormatRGBA8Unorm);
    EXPECT_EQ(Level(TextureOf(id), 0), expected);
    EXPECT_EQ(log.CountLines("WARNING: ETC2 texture format is not supported, decompressing texture"), 1);
    device->DeleteTexture(id);
}

// The data's own size bounds the upload: levels it does not hold are left out, logged; a sub-upload
// writes level 0 whatever level it names, and one outside the texture or its data is refused.
TEST_F(MetalTextures, UploadsReadNoFurtherThanTheirDataAndSubUploadsStayInsideLevelZero)
{
    const TextureID id = device->CreateTextureID();
    const std::vector<uint8_t> data = Chain(8, 8, 4);
    LogCapture log;
    device->UploadTexture2D(id, 2, kRGBA32, data.data(), 8 * 8 * 4 + 4 * 4 * 4 + 3, 8, 8, 4, 0);
    ASSERT_NE(TextureOf(id), nullptr);
    EXPECT_EQ(log.CountLines("Metal: texture data of 323 bytes ends before level 2 of slice 0"), 1) << log.Text();
    EXPECT_EQ(memcmp(Level(TextureOf(id), 1).data(), data.data() + 256, 64), 0);
    EXPECT_EQ(Level(TextureOf(id), 2), std::vector<uint8_t>(16, 0)) << "not read";

    const uint8_t patch[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    device->UploadTextureSubData2D(id, kRGBA32, patch, sizeof(patch), 3, 6, 6, 2, 2);
    const std::vector<uint8_t> level0 = Level(TextureOf(id), 0);
    EXPECT_EQ(memcmp(&level0[(6 * 8 + 6) * 4], patch, 8), 0);
    EXPECT_EQ(memcmp(&level0[(7 * 8 + 6) * 4], patch + 8, 8), 0);
    device->UploadTextureSubData2D(id, kRGBA32, patch, sizeof(patch), 0, 7, 7, 2, 2);
    device->UploadTextureSubData2D(id, kRGBA32, patch, sizeof(patch), 0, -1, 0, 2, 2);
    device->UploadTextureSubData2D(id, kRGBA32, patch, sizeof(patch) - 1, 0, 0, 0, 2, 2);
    EXPECT_EQ(CountOccurrences(log.Text(), "does not fit the 8x8 texture; it is refused"), 3);
    EXPECT_EQ(Level(TextureOf(id), 0), level0);
    device->DeleteTexture(id);
}

// A texture handed to native code stays the same object: an upload of its shape reaches it once
// the next render encoder has ended; one of another shape logs the reformatting error and the id
// hands out the new texture from then on; deleting the id ends the export.
TEST_F(MetalTextures, AnExportedTextureKeepsItsObjectAndGetsUploadsOfItsShapeAfterThePass)
{
    EXPECT_EQ(device->GetNativeTexturePointer(device->CreateTextureID()), nullptr);
    const TextureID id = device->CreateTextureID();
    const std::vector<uint8_t> first = Chain(8, 8, 4);
    device->UploadTexture2D(id, 2, kRGBA32, first.data(), first.size(), 8, 8, 4, 0);
    MTLTexture* exported = static_cast<MTLTexture*>(device->GetNativeTexturePointer(id));
    ASSERT_EQ(exported, TextureOf(id));
    EXPECT_EQ(GetMetalTextureRecord(id)->exported, 1);
    EXPECT_EQ(device->GetNativeTexturePointer(id), exported);

    std::vector<uint8_t> second(first.size());
    for (size_t i = 0; i < second.size(); ++i)
        second[i] = uint8_t(255 - first[i]);
    device->UploadTexture2D(id, 2, kRGBA32, second.data(), second.size(), 8, 8, 4, 0);
    EXPECT_NE(TextureOf(id), exported);
    EXPECT_EQ(device->GetNativeTexturePointer(id), exported);
    device->Commit(2);
    EXPECT_EQ(memcmp(Level(exported, 0).data(), first.data(), 256), 0) << "no copy before a pass ends";
    RenderSurfaceBase* target = NewTarget(4, 4);
    device->SetRenderTargets(SetupOf(target));
    ASSERT_NE(device->EnsureRenderEncoder(), nullptr);
    device->CloseRenderEncoder();
    device->Commit(2);
    size_t offset = 0;
    for (int level = 0; level < 4; ++level)
    {
        const std::vector<uint8_t> stored = Level(exported, level);
        EXPECT_EQ(memcmp(stored.data(), second.data() + offset, stored.size()), 0) << "level " << level;
        offset += stored.size();
    }
    EXPECT_TRUE(device->GetNativeTexturePointer(id) == exported);

    // Two uploads before a pass: only the texture the record still holds is copied.
    device->UploadTexture2D(id, 2, kRGBA32, first.data(), first.size(), 8, 8, 4, 0);
    device->UploadTexture2D(id, 2, kRGBA32, second.data(), second.size(), 8, 8, 4, 0);
    ASSERT_NE(device->EnsureRenderEncoder(), nullptr);
    device->CloseRenderEncoder();
    device->Commit(2);
    EXPECT_EQ(memcmp(Level(exported, 0).data(), second.data(), 256), 0);

    {
        LogCapture log;
        device->UploadTexture2D(id, 2, kRGBA32, first.data(), first.size(), 4, 4, 3, 0);
        EXPECT_EQ(log.CountLines("You are reformatting texture, after you got pointer to it (through GetNativeTexturePtr)."), 1) << log.Text();
        EXPECT_EQ(log.CountLines("The texture will be updated by creating new Native Texture, and texture returned to you before will never be updated."),
                  1);
    }
    EXPECT_EQ(GetMetalTextureRecord(id)->exported, 0);
    EXPECT_EQ(GetExportedTexture(id), nullptr);
    MTLTexture* reformatted = static_cast<MTLTexture*>(device->GetNativeTexturePointer(id));
    EXPECT_EQ(reformatted, TextureOf(id));
    EXPECT_NE(reformatted, exported);

    device->DeleteTexture(id);
    EXPECT_EQ(GetExportedTexture(id), nullptr);
    EXPECT_EQ(device->GetNativeTexturePointer(id), nullptr);
    device->UploadTexture2D(id, 2, kRGBA32, first.data(), first.size(), 8, 8, 4, 0);
    EXPECT_EQ(GetMetalTextureRecord(id)->exported, 0);
    device->DeleteTexture(id);
    DestroyTarget(target);
}

// Records come from blocks of 255, taken from the block used last while it has room.
TEST_F(MetalTextures, RecordsComeFromBlocksOf255AndFreedOnesAreTakenFirst)
{
    const size_t blocks = GetMetalTextureRecordBlockCount(), live = GetMetalTextureRecordCount();
    MTLTextureDescriptor descriptor;
    MTLTexture* texture = shell.device->newTextureWithDescriptor(&descriptor);
    std::vector<TextureID> ids;
    for (int i = 0; i < 300; ++i)
    {
        ids.push_back(device->CreateTextureID());
        RegisterTexture(ids.back(), texture);
    }
    EXPECT_EQ(GetMetalTextureRecordCount(), live + 300);
    // Every free record of the blocks there were is taken before a block is added.
    const size_t room = blocks * 255 - live;
    const size_t grown = GetMetalTextureRecordBlockCount();
    EXPECT_EQ(grown, blocks + (room >= 300 ? 0 : (300 - room + 254) / 255));
    // The block used last has room again: the record freed there is the next one given out.
    MetalTextureRecord* freed = GetMetalTextureRecord(ids.back());
    freed->samplerKey[5] = 1;
    DeleteTextureRecord(ids.back());
    RegisterTexture(ids.back(), texture);
    EXPECT_EQ(GetMetalTextureRecord(ids.back()), freed);
    EXPECT_EQ(GetMetalTextureRecord(ids.back())->samplerKey[5], 0);
    for (TextureID id : ids)
        DeleteTextureRecord(id);
    EXPECT_EQ(GetMetalTextureRecordCount(), live);
    EXPECT_EQ(GetMetalTextureRecordBlockCount(), grown);
    texture->release();
}

// A cube array's faces are the slices of its texture: each is uploaded from its place in the data,
// and an exported cube array gets every face of the next upload of its shape.
TEST_F(MetalTextures, EveryFaceOfACubeArrayIsUploadedAndReachesItsExport)
{
    const TextureID id = device->CreateTextureID();
    const int faces = 12, faceBytes = 4 * 4 * 4;
    std::vector<uint8_t> data(size_t(faces) * faceBytes);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i / faceBytes * 20 + i % 7);
    device->UploadTextureCubeArray(id, kRGBA32, data.data(), data.size(), 4, 2, 1, 0);
    MTLTexture* texture = TextureOf(id);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->sliceCount(), NSUInteger(faces));
    for (int face = 0; face < faces; ++face)
        EXPECT_EQ(memcmp(texture->imageBytes(NSUInteger(face), 0), &data[size_t(face) * faceBytes], faceBytes), 0) << "face " << face;

    MTLTexture* exported = static_cast<MTLTexture*>(device->GetNativeTexturePointer(id));
    std::vector<uint8_t> next(data.size());
    for (size_t i = 0; i < next.size(); ++i)
        next[i] = uint8_t(data[i] + 1);
    device->UploadTextureCubeArray(id, kRGBA32, next.data(), next.size(), 4, 2, 1, 0);
    RenderSurfaceBase* target = NewTarget(4, 4);
    device->SetRenderTargets(SetupOf(target));
    ASSERT_NE(device->EnsureRenderEncoder(), nullptr);
    device->CloseRenderEncoder();
    device->Commit(2);
    for (int face = 0; face < faces; ++face)
        EXPECT_EQ(memcmp(exported->imageBytes(NSUInteger(face), 0), &next[size_t(face) * faceBytes], faceBytes), 0) << "face " << face;
    device->DeleteTexture(id);
    DestroyTarget(target);
}
