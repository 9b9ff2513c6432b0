#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/MetalCopyOperands.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Runtime/GfxDevice/Metal/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

// Texture copies between ids: the operands of two ids, blits of every level both textures have,
// refusals of regions outside either texture and of partial PVRTC copies, copies between formats
// drawn by the final blit, mipmaps generated as the box-filtered chain, and labels.
namespace
{
using namespace metalsw;

class MetalCopies : public MetalDeviceFixture
{
protected:
    void TearDown() override
    {
        for (TextureID id : ids)
            DeleteTextureRecord(id);
        MetalDeviceFixture::TearDown();
    }
    // A texture of the descriptor registered under a new id, every byte of every level and slice
    // from the seed.
    TextureID Make(MTLPixelFormat format, NSUInteger width, NSUInteger height, NSUInteger mips, MTLTextureType type = MTLTextureType2D,
                   uint8_t seed = 1, NSUInteger usage = MTLTextureUsageShaderRead, NSUInteger slices = 1)
    {
        MTLTextureDescriptor d;
        d.pixelFormat = format;
        d.textureType = type;
        d.width = width;
        d.height = height;
        d.mipmapLevelCount = mips;
        d.usage = usage;
        d.arrayLength = slices;
        MTLTexture* texture = shell.device->newTextureWithDescriptor(&d);
        for (NSUInteger slice = 0; slice < texture->sliceCount(); ++slice)
            for (NSUInteger level = 0; level < mips; ++level)
            {
                uint8_t* bytes = texture->imageBytes(slice, level);
                const size_t size = texture->levelPlaneBytes(level);
                for (size_t i = 0; bytes != nullptr && i < size; ++i)
                    bytes[i] = uint8_t(seed + i * 3 + level * 17 + slice * 5);
            }
        const TextureID id(7000 + uint32_t(ids.size()));
        RegisterTexture(id, texture);
        texture->release();
        ids.push_back(id);
        return id;
    }
    MTLTexture* TextureOf(TextureID id) { return GetMetalTextureRecord(id)->texture; }
    static bool SameLevel(MTLTexture* a, MTLTexture* b, NSUInteger level, NSUInteger slice = 0)
    {
        return a->levelPlaneBytes(level) == b->levelPlaneBytes(level) && memcmp(a->imageBytes(slice, level), b->imageBytes(slice, level), a->levelPlaneBytes(level)) == 0;
    }

    std::vector<TextureID> ids;
};
}

TEST_F(MetalCopies, OperandsCountSlicesAndLevelsOfBothTexturesAndSayWhetherABlitCopies)
{
    const TextureID cube = Make(MTLPixelFormatRGBA8Unorm, 16, 16, 1, MTLTextureTypeCube);
    const TextureID tall = Make(MTLPixelFormatRGBA8Unorm, 512, 512, 10);
    const TextureID shallow = Make(MTLPixelFormatRGBA8Unorm, 512, 512, 4);
    const TextureID half = Make(MTLPixelFormatRGBA16Float, 512, 512, 4);
    MetalCopyOperands operands = MakeCopyOperands(cube, cube);
    EXPECT_EQ(operands.sourceSlices, 6);
    operands = MakeCopyOperands(tall, shallow);
    EXPECT_EQ(operands.mipLevels, 4);
    EXPECT_TRUE(operands.canBlit);
    EXPECT_EQ(operands.destination, TextureOf(shallow));
    operands = MakeCopyOperands(tall, half);
    EXPECT_FALSE(operands.canBlit);
    EXPECT_FALSE(operands.viewFailed);
    EXPECT_EQ(operands.destination, TextureOf(half));
    LogCapture log;
    operands = MakeCopyOperands(TextureID(0x100000), tall);
    EXPECT_EQ(operands.source, nullptr);
    EXPECT_EQ(operands.destination, nullptr);
    EXPECT_EQ(log.CountLines("Resource ID out of range in GetResource: 1048576 (max is 1048575)"), 1);
}

TEST_F(MetalCopies, ACopyBlitsTheLevelsBothHaveAndRefusesWhatLiesOutside)
{
    // Ten levels into six: levels 0-5 copied, the source untouched.
    const TextureID source = Make(MTLPixelFormatRGBA8Unorm, 512, 512, 10, MTLTextureType2D, 1);
    const TextureID destination = Make(MTLPixelFormatRGBA8Unorm, 512, 512, 6, MTLTextureType2D, 99);
    device->CopyTexture(source, destination);
    device->Commit(2);
    for (NSUInteger level = 0; level < 6; ++level)
        EXPECT_TRUE(SameLevel(TextureOf(source), TextureOf(destination), level)) << level;

    // A region into another place: only it changes.
    const TextureID small = Make(MTLPixelFormatRGBA8Unorm, 8, 8, 1, MTLTextureType2D, 50);
    std::vector<uint8_t> before(TextureOf(small)->imageBytes(0, 0), TextureOf(small)->imageBytes(0, 0) + 8 * 8 * 4);
    device->CopyTextureRegion(source, 0, 0, 2, 3, 4, 2, small, 0, 0, 1, 5);
    device->Commit(2);
    const uint8_t* from = TextureOf(source)->imageBytes(0, 0);
    const uint8_t* to = TextureOf(small)->imageBytes(0, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const bool inside = x >= 1 && x < 5 && y >= 5 && y < 7;
            const uint8_t* expected = inside ? from + ((size_t(y - 5 + 3) * 512) + size_t(x - 1 + 2)) * 4 : &before[(size_t(y) * 8 + x) * 4];
            ASSERT_EQ(memcmp(to + (size_t(y) * 8 + x) * 4, expected, 4), 0) << x << ", " << y;
        }

    // Outside either texture, a slice or level it lacks: refused, nothing copied.
    const TextureID cube = Make(MTLPixelFormatRGBA8Unorm, 8, 8, 1, MTLTextureTypeCube);
    struct Case
    {
        int sourceElement, sourceMip, x, y, width, height, destinationElement, destinationMip, destinationX, destinationY;
        TextureID destination;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 9, 2, 0, 0, 0, 0, small},         // wider than the destination
        {0, 0, 0, 0, 2, 2, 0, 0, 7, 0, small},         // past the destination at its origin
        {0, 9, 0, 0, 2, 2, 0, 0, 0, 0, small},         // level 9 of the source is 1 x 1
        {0, 0, 0, 0, 2, 2, 0, 1, 0, 0, small},         // a level the destination lacks
        {0, 0, 0, 0, 2, 2, 6, 0, 0, 0, cube},          // a cube's seventh face
        {-1, 0, 0, 0, 2, 2, 0, 0, 0, 0, small},        // a script's negative element
        {0, 0, -2, 0, 2, 2, 0, 0, 0, 0, small},        // and negative origin
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        const std::vector<uint8_t> kept(TextureOf(c.destination)->imageBytes(0, 0), TextureOf(c.destination)->imageBytes(0, 0) + 8 * 8 * 4);
        device->CopyTextureRegion(source, c.sourceElement, c.sourceMip, c.x, c.y, c.width, c.height, c.destination, c.destinationElement,
                                  c.destinationMip, c.destinationX, c.destinationY);
        device->Commit(2);
        EXPECT_EQ(log.CountLines("lies outside its textures; nothing is copied"), 1) << c.x << " " << c.sourceMip << " " << c.destinationElement;
        EXPECT_EQ(memcmp(TextureOf(c.destination)->imageBytes(0, 0), kept.data(), kept.size()), 0);
    }
    // An element copy of a cube's face into another face.
    device->CopyTextureElement(cube, 2, 0, cube, 4, 0);
    device->Commit(2);
    EXPECT_EQ(memcmp(TextureOf(cube)->imageBytes(2, 0), TextureOf(cube)->imageBytes(4, 0), 8 * 8 * 4), 0);
}

TEST_F(MetalCopies, PartialPVRTCCopiesAreRefusedAndCopiesBetweenFormatsAreDrawn)
{
    const TextureID pvrtc = Make(MTLPixelFormat(166), 8, 8, 1);
    const TextureID other = Make(MTLPixelFormat(166), 8, 8, 1, MTLTextureType2D, 40);
    {
        LogCapture log;
        device->CopyTextureRegion(pvrtc, 0, 0, 4, 0, 4, 4, other, 0, 0, 0, 0);
        EXPECT_EQ(log.CountLines("Metal: CopyTexture cannot be used with a subregion of a texture that has a PVRTC pixel format"), 1);
    }
    device->CopyTexture(pvrtc, other);
    device->Commit(2);
    EXPECT_TRUE(SameLevel(TextureOf(pvrtc), TextureOf(other), 0));

    // RGBA8 into a half-float texture: the final blit draws it, no blit copies.
    const TextureID bytes = Make(MTLPixelFormatRGBA8Unorm, 16, 8, 1);
    const TextureID halves = Make(MTLPixelFormatRGBA16Float, 16, 8, 1);
    device->CopyTexture(bytes, halves);
    ASSERT_FALSE(device->GetCommandBuffer()->renderPasses().empty());
    const MTLRenderPassRecord& pass = *device->GetCommandBuffer()->renderPasses().back();
    EXPECT_EQ(pass.descriptor->colorAttachments(0)->texture(), TextureOf(halves));
    EXPECT_EQ(pass.draws.size(), 1u);
    device->Commit(2);
}

TEST_F(MetalCopies, GeneratedMipmapsAreTheBoxFilteredChainOfLevelZero)
{
    // A 256 x 256 picture: gradients, a grid, hard edges.
    const TextureID id = Make(MTLPixelFormatRGBA8Unorm, 256, 256, 9);
    MTLTexture* texture = TextureOf(id);
    std::vector<std::vector<double> > chain(9);
    chain[0].resize(256 * 256 * 4);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
        {
            const uint8_t p[4] = {uint8_t(x), uint8_t(255 - y), uint8_t((x % 32 < 2 || y % 32 < 2) ? 255 : 0), uint8_t(x < 128 ? 255 : 64)};
            memcpy(texture->imageBytes(0, 0) + (size_t(y) * 256 + x) * 4, p, 4);
            for (int c = 0; c < 4; ++c)
                chain[0][(size_t(y) * 256 + x) * 4 + c] = p[c];
        }
    // Without the parameters' mipmaps flag nothing is generated.
    std::vector<uint8_t> level1(texture->imageBytes(0, 1), texture->imageBytes(0, 1) + 128 * 128 * 4);
    device->GenerateMips(id);
    device->Commit(2);
    EXPECT_EQ(memcmp(texture->imageBytes(0, 1), level1.data(), level1.size()), 0);
    GfxTextureParams params;
    params.hasMips = 1;
    device->SetTextureParams(id, params);
    device->GenerateMips(id);
    device->Commit(2);
    // Each level the average of the 2 x 2 texels it covers, from the exact (unrounded) level above.
    int worst = 0;
    for (int level = 1; level < 9; ++level)
    {
        const int side = 256 >> level;
        chain[size_t(level)].resize(size_t(side) * side * 4);
        const uint8_t* bytes = texture->imageBytes(0, NSUInteger(level));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    const std::vector<double>& above = chain[size_t(level - 1)];
                    auto at = [&](int ax, int ay) { return above[(size_t(ay) * size_t(2 * side) + size_t(ax)) * 4 + size_t(c)]; };
                    const double value = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) / 4.0;
                    chain[size_t(level)][(size_t(y) * side + x) * 4 + c] = value;
                    worst = std::max(worst, int(std::fabs(bytes[(size_t(y) * side + x) * 4 + c] - value) + 0.5));
                }
    }
    // Each level rounds from the one above it as stored, so the error grows by at most a half a level.
    EXPECT_LE(worst, 4);
}

TEST_F(MetalCopies, LabelsNameMultisampledTexturesAndTheirResolvedCopies)
{
    const TextureID id = device->CreateTextureID();
    RenderSurfaceBase* surface = device->CreateRenderColorSurface(id, 16, 16, 4, 1, 0, 0, 0);
    ASSERT_NE(surface, nullptr);
    device->SetTextureName(id, "Scene");
    const MetalTextureRecord* record = GetMetalTextureRecord(id);
    ASSERT_NE(record, nullptr);
    const RenderSurfaceMetal& metal = *static_cast<RenderSurfaceMetal*>(surface);
    ASSERT_NE(metal.resolveTexture, nullptr);
    EXPECT_EQ(record->texture, metal.texture);
    EXPECT_EQ(record->resolvedTexture, metal.resolveTexture) << "copies and reads take the single-sample image";
    device->SetRenderSurfaceName(surface, "Scene");
    EXPECT_EQ(metal.texture->label(), "Scene MSAA");
    EXPECT_EQ(metal.resolveTexture->label(), "Scene MSAA resolved");
    device->DestroyRenderSurface(&surface);
}

// Between formats a blit copies into a view of a destination that cannot be drawn into (or of
// any destination when asked): the destination's own storage read in the source's format, over
// the levels both have, with the destination's type and slices when it has as many as the source.
// Without the ranged form the plain view is used; where no view can be made nothing is copied.
TEST_F(MetalCopies, CopiesBetweenFormatsGoThroughAViewOfTheDestination)
{
    const NSUInteger viewable = MTLTextureUsageShaderRead | MTLTextureUsagePixelFormatView;
    const TextureID srgb = Make(MTLPixelFormatETC2_RGB8_sRGB, 16, 16, 3, MTLTextureType2DArray, 3, viewable, 2);
    const TextureID linear = Make(MTLPixelFormatETC2_RGB8, 16, 16, 5, MTLTextureType2DArray, 90, viewable, 4);
    MetalCopyOperands operands = MakeCopyOperands(srgb, linear);
    ASSERT_NE(operands.destination, nullptr);
    EXPECT_TRUE(operands.canBlit);
    EXPECT_EQ(operands.destination->parentTexture(), TextureOf(linear));
    EXPECT_EQ(operands.destination->pixelFormat(), MTLPixelFormatETC2_RGB8_sRGB);
    EXPECT_EQ(operands.destination->textureType(), MTLTextureType2DArray);
    EXPECT_EQ(operands.destination->mipmapLevelCount(), 3u);
    EXPECT_EQ(operands.destinationSlices, 4);
    operands = MakeCopyOperands(TextureID(), TextureID());
    const uint8_t* third = TextureOf(linear)->imageBytes(2, 0);
    const std::vector<uint8_t> thirdBefore(third, third + TextureOf(linear)->levelPlaneBytes(0));
    device->CopyTexture(srgb, linear);
    device->Commit(2);
    for (NSUInteger slice = 0; slice < 2; ++slice)
        for (NSUInteger level = 0; level < 3; ++level)
            EXPECT_TRUE(SameLevel(TextureOf(srgb), TextureOf(linear), level, slice)) << slice << " " << level;
    EXPECT_EQ(memcmp(third, thirdBefore.data(), thirdBefore.size()), 0);

    // Asked for, a colour-renderable destination is reinterpreted as well.
    const TextureID bytes = Make(MTLPixelFormatRGBA8Unorm, 8, 8, 1, MTLTextureType2D, 5, viewable);
    const TextureID swapped = Make(MTLPixelFormatBGRA8Unorm, 8, 8, 1, MTLTextureType2D, 6, viewable);
    operands = MakeCopyOperands(bytes, swapped, kMetalCopyViewAlways);
    ASSERT_NE(operands.destination, nullptr);
    EXPECT_TRUE(operands.canBlit);
    EXPECT_EQ(operands.destination->pixelFormat(), MTLPixelFormatRGBA8Unorm);

    // Without the ranged form: the plain view of the whole destination.
    GraphicsCaps::Instance().metalHasTextureViews = false;
    operands = MakeCopyOperands(srgb, linear);
    ASSERT_NE(operands.destination, nullptr);
    EXPECT_EQ(operands.destination->mipmapLevelCount(), 5u);
    operands = MakeCopyOperands(TextureID(), TextureID());
    GraphicsCaps::Instance().metalHasTextureViews = true;

    // A destination whose storage cannot be viewed in the source's format: refused, untouched.
    const TextureID fixed = Make(MTLPixelFormatETC2_RGB8, 16, 16, 1, MTLTextureType2D, 70);
    const std::vector<uint8_t> kept(TextureOf(fixed)->imageBytes(0, 0), TextureOf(fixed)->imageBytes(0, 0) + TextureOf(fixed)->levelPlaneBytes(0));
    LogCapture log;
    EXPECT_TRUE(MakeCopyOperands(srgb, fixed).viewFailed);
    device->CopyTexture(srgb, fixed);
    device->Commit(2);
    EXPECT_EQ(log.CountLines("no texture view of it can be made); nothing is copied"), 1);
    EXPECT_EQ(memcmp(TextureOf(fixed)->imageBytes(0, 0), kept.data(), kept.size()), 0);
}

// A copy the final blit draws goes level by level: each level of the source read through a 2D
// view into the same level of the destination, so every level of the half-float copy holds the
// source's colours (the blit samples texel centres: no blending).
TEST_F(MetalCopies, FinalBlitCopiesDrawEveryLevelThroughAViewOfIt)
{
    const TextureID bytes = Make(MTLPixelFormatRGBA8Unorm, 16, 8, 3);
    const TextureID halves = Make(MTLPixelFormatRGBA16Float, 16, 8, 3);
    device->CopyTexture(bytes, halves);
    const auto& passes = device->GetCommandBuffer()->renderPasses();
    ASSERT_EQ(passes.size(), 3u);
    for (NSUInteger level = 0; level < 3; ++level)
    {
        EXPECT_EQ(passes[level]->descriptor->colorAttachments(0)->level, level);
        ASSERT_EQ(passes[level]->draws.size(), 1u);
        const MTLTexture* source = passes[level]->draws[0].state.textures[1][0];
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->width(), 16u >> level);
        if (level > 0)
        {
            EXPECT_EQ(source->parentRelativeLevel(), level);
        }
    }
    device->Commit(2);
    for (NSUInteger level = 0; level < 3; ++level)
    {
        const MTLSize size = TextureOf(bytes)->levelSize(level);
        const uint8_t* from = TextureOf(bytes)->imageBytes(0, level);
        const uint8_t* to = TextureOf(halves)->imageBytes(0, level);
        for (size_t i = 0; i < size_t(size.width) * size.height; ++i)
        {
            double expected[4], got[4];
            DecodePixel(MTLPixelFormatRGBA8Unorm, from + i * 4, expected);
            DecodePixel(MTLPixelFormatRGBA16Float, to + i * 8, got);
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(got[c], expected[c], 1.0 / 255) << "level " << level << " pixel " << i << " channel " << c;
        }
    }
}
