/*
 * Tests image sizes, views and owned buffers, then the operations built on them: copying,
 * resizing, mip chains, block row copies and edge padding. Input is mostly a synthetic gradient
 * with grid lines, held in a vector and wrapped in a view. Expected results come from three
 * sources: literals, a second computation of the same arithmetic inside the test, and stored
 * reference pictures. Several tests rebuild a result step by step from BlitImage and ResizeImage
 * to prove which path CopyImage took, so a change in those two functions can move both sides of a
 * comparison together.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include <stb_image_resize.h>
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageBlitter.h"
#include "Runtime/Graphics/ImageResampler.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
std::string ReferencePath(const std::string& name)
{
    // Appended in steps: GCC 12 warns of a bound it miscounts on a chain of temporary strings.
    std::string path(ZELKO_TEXTURES_REFERENCES_FOLDER);
    path += '/';
    path += name;
    return path;
}

// The view points into the vector and does not keep it alive, so the vector must outlive the view
// and must not be resized meanwhile. Rows are packed without gaps.
ImageView ViewOf(std::vector<uint8_t>& bytes, int width, int height, int32_t format)
{
    ImageView view;
    view.Init(width, height, GetTextureFormatRowBytes(width, format), format, bytes.data());
    return view;
}

// Takes just the pixel bytes of each row, so images with different pitches can be compared. The
// format must have a whole number of bytes per pixel.
std::vector<uint8_t> BytesOfView(const ImageView& view)
{
    std::vector<uint8_t> out;
    const size_t rowBytes = size_t(view.GetWidth()) * size_t(GetTextureFormatBytesPerPixel(view.GetFormat()));
    for (int y = 0; y < view.GetHeight(); ++y)
        out.insert(out.end(), view.GetRow(y), view.GetRow(y) + rowBytes);
    return out;
}

// The test image: a colour gradient with a one-pixel grid every 16 pixels, alpha falling off
// toward one corner.
std::vector<uint8_t> GradientWithGrid(int size)
{
    // The size must be at least 2, since the ramps divide by size - 1. At size 32, red runs from 0
    // at x = 0 to 255 at x = 31 outside the grid lines, and alpha falls from 255 to 127 at the far
    // corner.
    std::vector<uint8_t> pixels(size_t(size) * size_t(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            uint8_t* p = &pixels[(size_t(y) * size_t(size) + size_t(x)) * 4];
            const bool grid = x % 16 == 0 || y % 16 == 0;
            p[0] = grid ? 255 : uint8_t(x * 255 / (size - 1));
            p[1] = grid ? 255 : uint8_t(y * 255 / (size - 1));
            p[2] = grid ? 0 : uint8_t(255 - (x + y) * 255 / (2 * (size - 1)));
            p[3] = uint8_t(255 - (x * y) * 128 / ((size - 1) * (size - 1)));
        }
    return pixels;
}

// Copies four bytes per pixel, so the view must have a 4-byte format. It goes row by row because
// the two pitches need not agree.
RGBAImage AsRGBAImage(const ImageView& view)
{
    RGBAImage image(view.GetWidth(), view.GetHeight());
    for (int y = 0; y < view.GetHeight(); ++y)
        std::memcpy(image.At(0, y), view.GetRow(y), size_t(view.GetWidth()) * 4);
    return image;
}

// Guards against an empty success: two buffers that were both left at their fill value would also
// compare equal.
bool AnyPixelOtherThan(const std::vector<uint8_t>& bytes, uint8_t value)
{
    for (uint8_t b : bytes)
        if (b != value)
            return true;
    return false;
}
}

TEST(ImageSizes, ByteSizesOfTextureFormatsAndChains)
{
    // Block formats round up to whole blocks: 6 x 6 in format 49 needs 2 x 2 blocks of 16 bytes,
    // 64 in total. Formats 30 to 33 also have a minimum of two blocks each way, so 9 x 1 in format
    // 33 takes 3 x 2 blocks of 8 bytes, 48. An empty image and the formats without a fixed size
    // give 0.
    struct
    {
        int width, height, format;
        uint64_t bytes;
    } cases[] = {{1, 1, 30, 32}, {1, 1, 32, 32}, {1, 1, 10, 8},   {5, 5, 49, 16},  {6, 6, 49, 64},  {0, 4, 4, 0},   {16, 8, 30, 32},
                 {5, 5, 12, 64}, {17, 9, 31, 72}, {9, 1, 33, 48}, {12, 12, 50, 64}, {13, 13, 59, 64}, {3, 2, 21, 12}, {3, 2, 23, 72},
                 {2, 2, 28, 0},  {2, 2, 29, 0},  {2, 2, 64, 0},  {2, 2, 65, 0},   {2, 2, 37, 0},   {7, 5, 60, 32},  {7, 5, 61, 64}};
    for (const auto& c : cases)
        EXPECT_EQ(ComputeImageByteSize(c.width, c.height, c.format), c.bytes) << c.width << "x" << c.height << " format " << c.format;
    EXPECT_EQ(MipLevelCount3D(256, 1, 1), 9);
    EXPECT_EQ(MipLevelCount3D(1, 1, 1), 1);
    EXPECT_EQ(MipLevelCount3D(0, 0, 0), 0);
    // The largest side decides: 64 halves six times down to 1, which makes seven levels.
    EXPECT_EQ(MipLevelCount3D(2, 4, 64), 7);
    EXPECT_EQ(ComputeFullMipChainByteSize(4, 4, 4), 64u + 16u + 4u);
    // Sides stop shrinking at 1: the levels are 8 x 2, 4 x 1 and 2 x 1 at three bytes a pixel.
    EXPECT_EQ(ComputeMipChainByteSize(8, 2, 3, 3), 48u + 12u + 6u);
    EXPECT_EQ(CalculateMipChainByteSize(8, 2, 3, 3), ComputeMipChainByteSize(8, 2, 3, 3));
    EXPECT_EQ(ComputeMipChainByteSize(8, 8, 4, 0), 0u);
    EXPECT_EQ(ComputeMipLevelByteSize(8, 2, 4, 2), 8u);
    EXPECT_EQ(ComputeMipLevelByteSize(8, 8, 10, 3), 8u) << "a 1 x 1 DXT1 level is one block";
}

TEST(ImageViews, InitAndSubViews)
{
    std::vector<uint8_t> bytes(64 * 4);
    uint8_t* base = bytes.data();
    ImageView view;
    // Init gives a view no pixels for these formats even with a valid pointer. Format 1001 is
    // among them although single pixels of it can be packed and read.
    for (int32_t format : {9, 1001, 10, 34, 48, 0, -3})
    {
        view.Init(4, 4, 16, format, base);
        EXPECT_EQ(view.GetData(), nullptr) << format;
    }
    view.Init(0, 4, 16, 4, base);
    EXPECT_EQ(view.GetData(), nullptr);
    view.Init(8, 8, 32, 4, base);
    struct
    {
        // Offsets are y * 32 + x * 4 from the parent's first byte, so the case at (6, 1) starts at
        // byte 56. Its requested width of 5 is cut to the 2 columns left in an 8-pixel row.
        int x, y, width, height;
        int expectedWidth, expectedHeight;
        intptr_t offset;  // -1: null pixels
    } cases[] = {
        {-5, 0, 3, 2, 3, 2, 0},              // a negative x keeps the requested width, clipped on the right only
        {9, 0, 3, 2, 0, 2, -1},              // x beyond the width leaves nothing
        {6, 1, 5, 2, 2, 2, 32 + 24},         // clipped to the right edge
        {1, 7, 2, 4, 2, 1, 7 * 32 + 4},      // and to the bottom
        {2, 2, 2147483647, 1, 6, 1, 2 * 32 + 8},  // x + width beyond 2^31 does not wrap around
        {0, 0, -4, 3, 0, 3, -1},
    };
    for (const auto& c : cases)
    {
        const ImageView sub = view.GetSubView(c.x, c.y, c.width, c.height);
        SCOPED_TRACE(c.x);
        EXPECT_EQ(sub.GetWidth(), c.expectedWidth);
        EXPECT_EQ(sub.GetHeight(), c.expectedHeight);
        // A sub-view shares the parent's memory, so it has to step by the parent's pitch and not
        // by its own narrower width.
        EXPECT_EQ(sub.GetPitch(), 32);
        EXPECT_EQ(sub.GetFormat(), 4);
        if (c.offset < 0)
            EXPECT_EQ(sub.GetData(), nullptr);
        else
            EXPECT_EQ(sub.GetData(), base + c.offset);
    }
    // A view without pixels yields an empty sub-view: the width drops to 0, but the format is
    // carried over.
    ImageView empty;
    empty.Init(4, 4, 16, 1001, base);
    const ImageView ofEmpty = empty.GetSubView(0, 0, 2, 2);
    EXPECT_EQ(ofEmpty.GetData(), nullptr);
    EXPECT_EQ(ofEmpty.GetWidth(), 0);
    EXPECT_EQ(ofEmpty.GetFormat(), 1001);
}

TEST(OwnedImages, PaddingAlignmentAndBufferReuse)
{
    // Three bytes a pixel give rows of 15 bytes without row padding, so the pixels end at byte 45
    // and the zeroed tail starts there.
    OwnedImage image(5, 3, 3);
    ASSERT_NE(image.GetData(), nullptr);
    EXPECT_EQ(image.GetPitch(), 15);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.GetData()) % 16, 0u);
    for (int i = 0; i < OwnedImagePaddingBytes; ++i)
        EXPECT_EQ(image.GetData()[45 + i], 0) << i;
    // Remembered to tell reuse from reallocation. Pointers and views taken earlier are valid only
    // as long as Reformat keeps the buffer.
    uint8_t* buffer = image.GetData();
    image.Reformat(3, 3, 4, false);  // 36 + 4 bytes against the old 45 + 3: kept
    EXPECT_EQ(image.GetData(), buffer);
    EXPECT_EQ(image.GetPitch(), 12);
    image.Reformat(3, 3, 4, true);  // equal measures: kept
    EXPECT_EQ(image.GetData(), buffer);
    image.Reformat(2, 3, 4, true);  // smaller but exact asked: a new buffer
    EXPECT_NE(image.GetData(), nullptr);
    // Growing needs a new buffer, and its tail after 64 * 64 * 4 bytes must be zeroed again.
    image.Reformat(64, 64, 4, false);
    ASSERT_NE(image.GetData(), nullptr);
    for (int i = 0; i < OwnedImagePaddingBytes; ++i)
        EXPECT_EQ(image.GetData()[64 * 64 * 4 + i], 0) << i;
    image.Reformat(4, 4, 9, false);
    EXPECT_EQ(image.GetData(), nullptr) << "no pixels for a format that is not addressable";
    OwnedImage none(4, 4, 1001);
    EXPECT_EQ(none.GetData(), nullptr);

    std::vector<uint8_t> source = {1, 2, 3, 4, 5, 6, 7, 8};
    OwnedImage copy;
    copy.CopyFrom(ViewOf(source, 2, 1, 4), false);
    EXPECT_EQ(BytesOfView(copy), source);
    // Copying an image onto itself must keep the pixels; releasing or clearing the buffer before
    // reading the source would lose them.
    copy.CopyFrom(copy, false);
    EXPECT_EQ(BytesOfView(copy), source);
}

TEST(ImageCopies, ModesZeroToTwoWithoutScalingCopyTheOverlap)
{
    std::vector<uint8_t> src(4 * 4 * 4);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint8_t(i);
    for (int mode : {0, 1, 2})
    {
        std::vector<uint8_t> small(2 * 3 * 4, 0xEE);
        EXPECT_TRUE(CopyImage(ViewOf(src, 4, 4, 4), ViewOf(small, 2, 3, 4), 0));
        std::vector<uint8_t> expected;
        // Source rows are 16 bytes long, and the first 8 hold the two pixels that fit into the
        // narrower destination.
        for (int y = 0; y < 3; ++y)
            expected.insert(expected.end(), src.begin() + y * 16, src.begin() + y * 16 + 8);
        EXPECT_EQ(small, expected) << mode;
        std::vector<uint8_t> same(4 * 4 * 4, 0);
        EXPECT_TRUE(CopyImage(ViewOf(src, 4, 4, 4), ViewOf(same, 4, 4, 4), mode));
        EXPECT_EQ(same, src) << "equal sizes copy in every mode: " << mode;
    }
    std::vector<uint8_t> dst(16, 0);
    EXPECT_FALSE(CopyImage(ViewOf(src, 4, 4, 4), ViewOf(dst, 2, 2, 4), 4)) << "an unknown mode does nothing";
    EXPECT_EQ(dst, std::vector<uint8_t>(16, 0));
    // A view that was never initialised has no pixels, and the copy answers false.
    ImageView nullView;
    EXPECT_FALSE(CopyImage(nullView, ViewOf(dst, 2, 2, 4), 0));
}

TEST(ImageCopies, ResizeModeChoosesItsWorkingFormat)
{
    const std::vector<uint8_t> gradient = GradientWithGrid(32);
    std::vector<uint8_t> rgba = gradient;
    const ImageView rgbaView = ViewOf(rgba, 32, 32, 4);

    // Format 13 on both sides has no resizable layout: it goes through format 4 temporaries.
    std::vector<uint8_t> src13(32 * 32 * 2);
    BlitImage(rgbaView, ViewOf(src13, 32, 32, 13), 0);
    std::vector<uint8_t> dst13(20 * 12 * 2, 0);
    ASSERT_TRUE(CopyImage(ViewOf(src13, 32, 32, 13), ViewOf(dst13, 20, 12, 13), 3));
    // Repeats the expected route by hand: format 13 to 4, resize in format 4, then back to 13.
    // Resizing in another format would round differently.
    OwnedImage through4(32, 32, 4), resized4(20, 12, 4);
    BlitImage(ViewOf(src13, 32, 32, 13), through4, 0);
    ASSERT_TRUE(ResizeImage(through4, resized4, false));
    std::vector<uint8_t> expected13(20 * 12 * 2);
    BlitImage(resized4, ViewOf(expected13, 20, 12, 13), 0);
    EXPECT_EQ(dst13, expected13);
    // Equality alone would also hold if both sides had stayed zero.
    EXPECT_TRUE(AnyPixelOtherThan(dst13, 0));

    // The source's format when it is resizable: RGBA32 into Alpha8 resizes in RGBA32 first.
    std::vector<uint8_t> alpha(20 * 12, 0);
    ASSERT_TRUE(CopyImage(rgbaView, ViewOf(alpha, 20, 12, 1), 3));
    OwnedImage resizedRGBA(20, 12, 4);
    ASSERT_TRUE(ResizeImage(rgbaView, resizedRGBA, false));
    std::vector<uint8_t> expectedAlpha(20 * 12);
    // Alpha is the fourth byte of each RGBA pixel, hence the + 3. Indexing straight through works
    // because the 20-pixel rows are packed.
    for (int i = 0; i < 20 * 12; ++i)
        expectedAlpha[size_t(i)] = resizedRGBA.GetData()[i * 4 + 3];
    EXPECT_EQ(alpha, expectedAlpha);

    // RGB565 into RGBA32: the destination's format wins (the source has no alpha).
    std::vector<uint8_t> src565(32 * 32 * 2);
    BlitImage(rgbaView, ViewOf(src565, 32, 32, 7), 0);
    std::vector<uint8_t> out(20 * 12 * 4, 0);
    ASSERT_TRUE(CopyImage(ViewOf(src565, 32, 32, 7), ViewOf(out, 20, 12, 4), 3));
    // If the resize ran on the 16-bit data instead, the values would be rounded before filtering
    // is finished, so the source is first widened to format 4 here.
    OwnedImage converted(32, 32, 4), direct(20, 12, 4);
    BlitImage(ViewOf(src565, 32, 32, 7), converted, 0);
    ASSERT_TRUE(ResizeImage(converted, direct, false));
    EXPECT_EQ(out, BytesOfView(direct));

    // Equal sizes copy with mode 0 and skip the flip step.
    std::vector<uint8_t> equal(32 * 32 * 4, 0);
    // The last argument asks for a flip, yet the gradient has to arrive upright because no resize
    // takes place.
    ASSERT_TRUE(CopyImageEx(ViewOf(equal, 32, 32, 4), 0, 0, rgbaView, false, 3, true));
    EXPECT_EQ(equal, gradient);
    // A resize with flip turns the destination upside down afterwards.
    std::vector<uint8_t> flipped(20 * 12 * 4, 0);
    ASSERT_TRUE(CopyImageEx(ViewOf(flipped, 20, 12, 4), 0, 0, rgbaView, false, 3, true));
    // Row 0 of the flipped image is row 11 of the plain resize; 80 bytes are 20 pixels of 4.
    for (int y = 0; y < 12; ++y)
        EXPECT_EQ(0, std::memcmp(&flipped[size_t(y) * 80], resizedRGBA.GetRow(11 - y), 80)) << y;
}

TEST(ImageCopies, OffsetCopiesClipToTheDestination)
{
    std::vector<uint8_t> src = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<uint8_t> dst(16, 0);
    // At offset (2, 3) in a 4 x 4 image there is room for two columns and one row, so just the
    // source's 1 and 2 arrive.
    ASSERT_TRUE(CopyImageAt(ViewOf(dst, 4, 4, 1), 2, 3, ViewOf(src, 3, 3, 1)));
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2};
    EXPECT_EQ(dst, expected);
    std::vector<uint8_t> dst2(4, 0);
    // A negative offset cuts off the source's first row and column, and the copy starts at the
    // value 5.
    ASSERT_TRUE(CopyImageAt(ViewOf(dst2, 2, 2, 1), -1, -1, ViewOf(src, 3, 3, 1)));
    EXPECT_EQ(dst2, (std::vector<uint8_t>{5, 6, 8, 9}));
}

TEST(ImageResize, MatchesTheLibraryCalledDirectlyOnEveryKernel)
{
    std::vector<uint8_t> gradient = GradientWithGrid(256);
    const ImageView src = ViewOf(gradient, 256, 256, 4);
    struct
    {
        ImageResizeFilter filter;
        const char* reference;
    } filters[] = {{kImageResizeFilterBox, "ResizeBox.png"},
                   {kImageResizeFilterTriangle, "ResizeTriangle.png"},
                   {kImageResizeFilterCubicBSpline, "ResizeCubicBSpline.png"},
                   {kImageResizeFilterCatmullRom, "ResizeCatmullRom.png"},
                   {kImageResizeFilterMitchell, "ResizeMitchell.png"}};
    for (const auto& f : filters)
    {
        SCOPED_TRACE(f.reference);
        OwnedImage ours(100, 60, 4);
        ASSERT_TRUE(ResizeImageWithFilters(src, ours, false, f.filter, f.filter));
        std::vector<uint8_t> library(100 * 60 * 4);
        // Channel count, alpha channel, premultiplied flag, edge mode and linear colour space must
        // be the same as in the resizer, because the comparison is byte for byte. The cast of the
        // filter relies on both enums using the same numbers.
        ASSERT_TRUE(stbir_resize(gradient.data(), 256, 256, 1024, library.data(), 100, 60, 400, STBIR_TYPE_UINT8, 4, 3,
                                 STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, stbir_filter(f.filter),
                                 stbir_filter(f.filter), STBIR_COLORSPACE_LINEAR, nullptr));
        EXPECT_EQ(BytesOfView(ours), library);
        // The library comparison alone would miss a change in the library itself, as both sides
        // would move together; the stored picture catches that.
        EXPECT_TRUE(MatchesReference(AsRGBAImage(ours), ReferencePath(f.reference)));
    }
    // The default choice: Mitchell when shrinking an 8-bit image, the B-spline when growing.
    OwnedImage byDefault(100, 60, 4), mitchell(100, 60, 4);
    ASSERT_TRUE(ResizeImage(src, byDefault, false));
    ASSERT_TRUE(ResizeImageWithFilters(src, mitchell, false, kImageResizeFilterMitchell, kImageResizeFilterMitchell));
    EXPECT_EQ(BytesOfView(byDefault), BytesOfView(mitchell));
    // The filter is picked per axis: 256 to 300 grows across and takes the B-spline, while 256 to
    // 60 shrinks down and takes Mitchell.
    OwnedImage wide(300, 60, 4), mixed(300, 60, 4);
    ASSERT_TRUE(ResizeImage(src, wide, false));
    ASSERT_TRUE(ResizeImageWithFilters(src, mixed, false, kImageResizeFilterCubicBSpline, kImageResizeFilterMitchell));
    EXPECT_EQ(BytesOfView(wide), BytesOfView(mixed));
    // Formats the resizer does not take write nothing.
    std::vector<uint8_t> in565(16 * 16 * 2, 0x55), out565(8 * 8 * 2, 0);
    EXPECT_FALSE(ResizeImage(ViewOf(in565, 16, 16, 7), ViewOf(out565, 8, 8, 7), false));
    EXPECT_EQ(out565, std::vector<uint8_t>(8 * 8 * 2, 0));
}

TEST(ImageResize, TheHDRKernelsResamplerAgreesWithTheLibraryOnMitchell)
{
    std::vector<uint8_t> gradient = GradientWithGrid(256);
    std::vector<float> hdr(gradient.size());
    for (size_t i = 0; i < gradient.size(); ++i)
        hdr[i] = float(gradient[i]) / 255.0f;
    // The pitch is in bytes: four floats make 16 bytes per pixel, so 256 * 16 here and 1600 for
    // the 100-pixel results.
    const ResampleImage src{hdr.data(), 256, 256, 256 * 16};
    std::vector<float> ours(100 * 60 * 4), library(100 * 60 * 4);
    ASSERT_TRUE(ResampleFloatSeparable(src, ResampleImage{ours.data(), 100, 60, 1600}, 4, 5, 5));
    ASSERT_TRUE(ResampleWithLibrary(src, ResampleImage{library.data(), 100, 60, 1600}, true, 4, 3, false, 5, 5));
    float largest = 0.0f;
    // Differences are scaled to 8-bit steps, so the limit of 1 below means one step out of 255.
    // The two resamplers need not agree to the last bit.
    for (size_t i = 0; i < ours.size(); ++i)
        largest = std::max(largest, std::fabs(ours[i] - library[i]) * 255.0f);
    EXPECT_LE(largest, 1.0f);

    // The HDR shrink runs for float formats and never rings below zero.
    std::vector<uint8_t> hdrBytes(hdr.size() * 4);
    std::memcpy(hdrBytes.data(), hdr.data(), hdrBytes.size());
    OwnedImage shrunk(100, 60, 20);
    ASSERT_TRUE(ResizeImage(ViewOf(hdrBytes, 256, 256, 20), shrunk, false));
    RGBAImage asBytes(100, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            for (int c = 0; c < 4; ++c)
            {
                float v;
                std::memcpy(&v, shrunk.GetRow(y) + (x * 4 + c) * 4, 4);
                EXPECT_GE(v, 0.0f);
                // Clamping comes before the cast because converting an out-of-range float to a
                // byte is undefined. Adding 0.5 rounds to nearest, so 0.5 becomes 128.
                asBytes.At(x, y)[c] = uint8_t(std::min(1.0f, std::max(0.0f, v)) * 255.0f + 0.5f);
            }
    EXPECT_TRUE(MatchesReference(asBytes, ReferencePath("ResizeHDRShrink.png")));
}

TEST(ImageCopies, BilinearScaleToReference)
{
    std::vector<uint8_t> gradient = GradientWithGrid(256);
    OwnedImage scaled(100, 60, 4);
    ASSERT_TRUE(CopyImage(ViewOf(gradient, 256, 256, 4), scaled, 2));
    EXPECT_TRUE(MatchesReference(AsRGBAImage(scaled), ReferencePath("CopyBilinear.png")));
    // Trusting no reference: the first pixel's bilinear sample sits at (0.78, 1.63) of the source,
    // filtered with 8-bit weights across and then down.
    const uint32_t xStep = 256u * 65536u / 100u, yStep = 256u * 65536u / 60u;
    const uint32_t x = xStep / 2 - 32768, y = yStep / 2 - 32768;
    const uint32_t fx = (x >> 8) & 0xFF, fy = (y >> 8) & 0xFF;
    const int x0 = int(x >> 16), y0 = int(y >> 16);
    for (int c = 0; c < 4; ++c)
    {
        const auto at = [&](int px, int py) { return uint32_t(gradient[(size_t(py) * 256 + size_t(px)) * 4 + size_t(c)]); };
        // The two weights add up to 256, so the shift by 8 brings the sum back to byte range. Each
        // pass drops its fraction, so the order, across and then down, affects the result.
        const uint32_t h0 = (at(x0, y0) * (256 - fx) + at(x0 + 1, y0) * fx) >> 8;
        const uint32_t h1 = (at(x0, y0 + 1) * (256 - fx) + at(x0 + 1, y0 + 1) * fx) >> 8;
        EXPECT_EQ(scaled.GetData()[c], uint8_t((h0 * (256 - fy) + h1 * fy) >> 8)) << c;
    }
}

TEST(MipMaps, TwoDimensionalChainsAverageTwoByTwoBlocks)
{
    std::vector<uint8_t> gradient = GradientWithGrid(256);
    // The buffer has to hold the whole chain: BuildMipMaps writes the smaller levels right behind
    // the first one.
    const uint64_t chainBytes = ComputeFullMipChainByteSize(256, 256, 4);
    std::vector<uint8_t> chain(chainBytes, 0);
    std::memcpy(chain.data(), gradient.data(), gradient.size());
    BuildMipMaps(chain.data(), 256, 256, 1, 4);
    // The generated levels are laid side by side: widths 128 + 64 + ... + 1 add up to 255, and the
    // tallest is 128.
    RGBAImage strip(255, 128);
    size_t offset = 0;
    int column = 0;
    // Each level is checked against the one stored before it, not against the original image, so
    // rounding from earlier levels is part of the expectation.
    for (int size = 256; size > 1; size /= 2)
    {
        const uint8_t* level = chain.data() + offset;
        const uint8_t* next = level + size_t(size) * size_t(size) * 4;
        const int half = size / 2;
        for (int y = 0; y < half; ++y)
            for (int x = 0; x < half; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    const auto at = [&](int px, int py) { return int(level[(size_t(py) * size_t(size) + size_t(px)) * 4 + size_t(c)]); };
                    // The bilinear sample at the block's centre: each row halved, then the two rows.
                    const int mean = (((at(2 * x, 2 * y) + at(2 * x + 1, 2 * y)) >> 1) + ((at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) >> 1)) >> 1;
                    // Every halving drops its fraction, so the order counts: rows (1, 2) and (3,
                    // 2) give 1 and 2, then 1, whereas averaging the four at once would give 2.
                    ASSERT_EQ(int(next[(size_t(y) * size_t(half) + size_t(x)) * 4 + size_t(c)]), mean) << "level " << half << " at " << x << "," << y;
                    strip.At(column + x, y)[c] = next[(size_t(y) * size_t(half) + size_t(x)) * 4 + size_t(c)];
                }
        column += half;
        offset += size_t(size) * size_t(size) * 4;
    }
    // The loop ends with the offset on the 1 x 1 level, whose four bytes complete the chain.
    EXPECT_EQ(offset + 4, chainBytes);
    EXPECT_TRUE(MatchesReference(strip, ReferencePath("MipChain.png")));

    LogCapture log;
    std::vector<uint8_t> untouched(16, 7);
    // A zero width must be reported without touching the pixels.
    BuildMipMaps(untouched.data(), 0, 4, 1, 4);
    EXPECT_NE(log.Text().find("Invalid width (0) or height (4) used for creating mipmaps."), std::string::npos);
    EXPECT_EQ(untouched, std::vector<uint8_t>(16, 7));
}

TEST(MipMaps, ThreeDimensionalChainsAverageSlicePairs)
{
    // 4 x 4 x 3 RGBA32: the single 2 x 2 x 1 slice comes from slices 0 and 1; slice 2 is unused.
    std::vector<uint8_t> volume(4 * 4 * 3 * 4 + 2 * 2 * 4 + 4, 0);
    // Slice 2 is filled with 255, so mixing it in would raise the results. Larger values in slice
    // 1 wrap around in the byte, which is harmless as the expected means are computed from the
    // stored bytes.
    for (int z = 0; z < 3; ++z)
        for (int i = 0; i < 16 * 4; ++i)
            volume[size_t(z) * 64 + size_t(i)] = uint8_t(z == 2 ? 255 : (z * 100 + i * 3));
    BuildMipMaps(volume.data(), 4, 4, 3, 4);
    // The next level starts after the three full slices, at byte 192.
    const uint8_t* next = volume.data() + 4 * 4 * 3 * 4;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 4; ++c)
            {
                int means[2];
                for (int z = 0; z < 2; ++z)
                {
                    const auto at = [&](int px, int py) { return int(volume[size_t(z) * 64 + (size_t(py) * 4 + size_t(px)) * 4 + size_t(c)]); };
                    means[z] = (((at(2 * x, 2 * y) + at(2 * x + 1, 2 * y)) >> 1) + ((at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) >> 1)) >> 1;
                }
                // The slices are first reduced separately and then averaged, again without
                // rounding up.
                EXPECT_EQ(int(next[(y * 2 + x) * 4 + c]), (means[0] + means[1]) >> 1);
            }

    // Half and float slices average as numbers, (a + b) x 0.5.
    struct
    {
        int32_t format;
        int bytes;
    } formats[] = {{15, 2}, {18, 4}};
    for (const auto& f : formats)
    {
        SCOPED_TRACE(f.format);
        const size_t slice = size_t(16 * f.bytes);
        // Room for three slices, the 2 x 2 level and the final single pixel.
        std::vector<uint8_t> data(slice * 3 + size_t(4 * f.bytes) + size_t(f.bytes), 0);
        // The last slice's 100 would push the averages far off if it were used; the first two give
        // (1 + 3.5) / 2 = 2.25.
        const float values[3] = {1.0f, 3.5f, 100.0f};
        for (int z = 0; z < 3; ++z)
            for (int i = 0; i < 16; ++i)
            {
                // The value depends on the column alone: offsets 0 and 0.25 average to 0.125, and
                // 0.5 and 0.75 to 0.625. Such quarters and eighths are exact in half floats, which
                // allows the comparison with equality below.
                const float v = values[z] + float(i % 4) * 0.25f;
                if (f.bytes == 2)
                {
                    const uint16_t h = FloatToHalf(v);
                    std::memcpy(&data[size_t(z) * slice + size_t(i) * 2], &h, 2);
                }
                else
                    std::memcpy(&data[size_t(z) * slice + size_t(i) * 4], &v, 4);
            }
        BuildMipMaps(data.data(), 4, 4, 3, f.format);
        for (int i = 0; i < 4; ++i)
        {
            // Each 2 x 2 mean is values[z] + (0.125 or 0.625); the slice pair averages to 2.25 + that.
            const float expected = 2.25f + (i % 2 == 0 ? 0.125f : 0.625f);
            float got;
            if (f.bytes == 2)
            {
                uint16_t h;
                std::memcpy(&h, &data[slice * 3 + size_t(i) * 2], 2);
                got = HalfToFloat(h);
            }
            else
                std::memcpy(&got, &data[slice * 3 + size_t(i) * 4], 4);
            EXPECT_EQ(got, expected) << i;
        }
    }
}

TEST(BlockRows, CopyWithPaddingAndRefuseSmallerDestinations)
{
    // A 8 x 4 DXT1 image (two blocks) into a 16 x 8 destination (four blocks a row, two rows).
    std::vector<uint8_t> src(16);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint8_t(i + 1);
    std::vector<uint8_t> dst(64, 0xEE);
    // With padding on, the rest of the block row and the rows below are cleared: 16 bytes are
    // copied and the other 48 become 0.
    CopyBlockRows(10, src.data(), 8, 4, dst.data(), 16, 8, true);
    std::vector<uint8_t> expected(64, 0);
    std::copy(src.begin(), src.end(), expected.begin());
    EXPECT_EQ(dst, expected);
    std::vector<uint8_t> unpadded(64, 0xEE);
    CopyBlockRows(10, src.data(), 8, 4, unpadded.data(), 16, 8, false);
    EXPECT_EQ(std::vector<uint8_t>(unpadded.begin(), unpadded.begin() + 16), src);
    // Without padding, the byte right after the copied blocks keeps its old value.
    EXPECT_EQ(unpadded[16], 0xEE);
    // ASTC 6 x 6: 16-byte blocks six pixels on a side.
    std::vector<uint8_t> astc(32, 9), astcDst(96, 0xEE);
    // 12 x 6 pixels are two blocks, and 18 x 12 are three by two, so 32 bytes are copied and 64
    // cleared.
    CopyBlockRows(50, astc.data(), 12, 6, astcDst.data(), 18, 12, true);
    EXPECT_EQ(std::vector<uint8_t>(astcDst.begin(), astcDst.begin() + 32), astc);
    EXPECT_EQ(std::vector<uint8_t>(astcDst.begin() + 32, astcDst.end()), std::vector<uint8_t>(64, 0));

    LogCapture log;
    std::vector<uint8_t> narrow(8, 0xEE);
    CopyBlockRows(10, src.data(), 8, 4, narrow.data(), 4, 4, true);
    EXPECT_EQ(narrow, std::vector<uint8_t>(8, 0xEE)) << "a narrower destination is not written";
    std::vector<uint8_t> shorter(16, 0xEE);
    // The source has two block rows and the destination one. The copy is refused as a whole, so
    // not even the first row is written.
    CopyBlockRows(10, src.data(), 8, 8, shorter.data(), 8, 4, true);
    EXPECT_EQ(shorter, std::vector<uint8_t>(16, 0xEE));
    // One message for each of the two refusals above.
    EXPECT_EQ(log.Entries().size(), 2u);
}

TEST(PadEdges, ReplicatesTheLastValidColumnAndRow)
{
    std::vector<uint8_t> image = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0};
    const ImageView view = ViewOf(image, 4, 3, 1);
    // Columns must be extended before rows: the last row then copies the finished row 3, 4, 4, 4.
    // In the other order its right part would be taken from pixels that are not valid yet.
    PadImageEdges(view, 2, 2);
    EXPECT_EQ(image, (std::vector<uint8_t>{1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4}));
    std::vector<uint8_t> before = image;
    // With the whole image valid there is nothing to fill, so a second call leaves it unchanged.
    PadImageEdges(view, 4, 3);
    EXPECT_EQ(image, before);
    // Zero or negative valid sizes pad nothing (nothing before the image is read); large ones clamp.
    for (int vw : {0, -2})
    {
        std::vector<uint8_t> untouched = {9, 9, 9, 9, 9, 9};
        PadImageEdges(ViewOf(untouched, 3, 2, 1), vw, 1);
        PadImageEdges(ViewOf(untouched, 3, 2, 1), 1, vw);
        EXPECT_EQ(untouched, std::vector<uint8_t>(6, 9));
    }
    std::vector<uint8_t> clamped = {1, 2, 3, 4, 5, 6};
    // A valid width of 10 is cut to the image's 3, so no column is padded and row 1 becomes a copy
    // of row 0.
    PadImageEdges(ViewOf(clamped, 3, 2, 1), 10, 1);
    EXPECT_EQ(clamped, (std::vector<uint8_t>{1, 2, 3, 1, 2, 3}));
}
