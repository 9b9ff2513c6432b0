/*
 * Runs the device's readback, grab and resolve calls against a live OpenGL ES driver and compares
 * bytes with values worked out from a known pattern. A typical test makes a target, fills it by
 * upload or clear, binds it, performs one operation and reads the result back. Where the GL path
 * matters, a call log placed over the API layer after the setup shows which commands the operation
 * issued. Before targets are destroyed the back buffer is made active again, so the device is not
 * left rendering into a deleted surface. Refused operations are checked by their log entries and
 * by the memory they must leave untouched.
 */
#include <gtest/gtest.h>
// First: it declares the GL functions the tests call by name.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/ReadbackGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallLog.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"

// Readback, grabs and resolves of the OpenGL ES device on Mesa: what reaches the CPU image or the
// texture, which GL path it took (through the call log over the driver) and the refused rectangles.
namespace
{
// These are the raw format numbers that the device and image calls take. Render-texture formats
// and texture formats are separate numberings, so a value from one must not be passed where the
// other is expected.
constexpr int kRenderTextureARGB32 = 0;
constexpr int kRenderTextureARGBHalf = 2;
constexpr int kTextureFormatRGBA32 = 4;
constexpr int kTextureFormatRGBAHalf = 17;
constexpr int kTextureFormatRGBAFloat = 20;

// A colour render surface of the device whose GL texture holds the pixels given bottom row first.
RenderSurfaceBase* MakeTarget(GfxDeviceGLES& device, int width, int height, const std::vector<uint8_t>& pixels, int samples = 1)
{
    // A fresh texture ID gives the surface a texture that can be uploaded to and sampled. Surfaces
    // made with ID 0 elsewhere in these tests are renderbuffers and have no texture record to look
    // up.
    RenderSurfaceBase* surface = device.CreateRenderColorSurface(device.CreateTextureID(), width, height, samples, 1, kRenderTextureARGB32, 0, 0);
    if (!pixels.empty())
    {
        // The upload goes straight to the GL name, past the device's own texture calls. The vector
        // has to hold width * height * 4 bytes, since its size is passed on as the upload size. An
        // empty vector leaves the surface as it was created.
        const TextureRecordGLES* record = GetTextureRecordGLES(surface->textureID);
        device.GetApi().UploadTextureRegion(record->name, GL_TEXTURE_2D, 8, 0, 0, 0, 0, width, height, 1, GLsizei(pixels.size()), pixels.data());
    }
    return surface;
}

// Distinct texels: red the column, green the row, blue 7.
std::vector<uint8_t> MakeCoordinates(int width, int height)
{
    // The products are cut to a byte, so the plain x * 10 and y * 10 that the tests expect hold
    // only up to column or row 25 (250); 26 would wrap to 4. The 8 x 4 targets used here reach 70
    // and 30.
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.insert(pixels.end(), {uint8_t(x * 10), uint8_t(y * 10), 7, 255});
    return pixels;
}

// Releases both halves of a surface: the surface object and the texture ID allocated for it. The
// ID is copied out first because the surface can't be read once it is destroyed. An ID of 0 marks
// a renderbuffer surface, which has nothing to free.
void Destroy(GfxDeviceGLES& device, RenderSurfaceBase* surface)
{
    const TextureID id = surface->textureID;
    device.DestroyRenderSurface(&surface);
    if (id != 0)
        device.FreeTextureID(id);
}
}

using ReadbackGLESOnMesa = MesaDeviceTest;

// ReadbackImage takes edges and not sizes: left, bottom, right, top, with right and top exclusive.
// So (0, 0, 4, 2) is four pixels wide and two rows high.
TEST_F(ReadbackGLESOnMesa, ReadbackImageFillsItsRectangleBottomRowFirst)
{
    RenderSurfaceBase* target = MakeTarget(*device, 8, 4, MakeCoordinates(8, 4));
    device->SetRenderTargets(OneTarget(target, nullptr));
    // The buffer is 8 bytes longer than the 4 * 2 * 4 = 32 that the rectangle needs. The 0xAB
    // filling makes a write past the end show up in the comparison.
    std::vector<uint8_t> read(40, 0xAB);
    ASSERT_TRUE(device->ReadbackImage(0, 0, 4, 2, read.data()));
    // 32 bytes: row y = 0 first, then y = 1; nothing past them.
    std::vector<uint8_t> expected;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            expected.insert(expected.end(), {uint8_t(x * 10), uint8_t(y * 10), 7, 255});
    expected.resize(40, 0xAB);
    EXPECT_EQ(read, expected);

    // A rectangle away from the origin.
    std::vector<uint8_t> corner(2 * 2 * 4);
    // Edges 6 to 8 and 2 to 4 give a 2 x 2 block in the target's far corner. Its first pixel comes
    // from column 6, row 2, hence red 60 and green 20, and its last from column 7, row 3.
    ASSERT_TRUE(device->ReadbackImage(6, 2, 8, 4, corner.data()));
    EXPECT_EQ(PixelAt(corner, 2, 0, 0), (std::vector<int>{60, 20, 7, 255}));
    EXPECT_EQ(PixelAt(corner, 2, 1, 1), (std::vector<int>{70, 30, 7, 255}));
    device->SetBackBufferActive();
    Destroy(*device, target);
    EXPECT_EQ(device.log.Text(), "");
}

// ReadPixels takes the source origin, then a width and height, then the destination in the image.
// Here the 2 x 2 block at (3, 1) of the target must land at (1, 2) of a 5 x 4 image, whichever
// path the image's format and row order call for.
TEST_F(ReadbackGLESOnMesa, ReadPixelsPlacesTheRectangleAtTheDestinationInTheImagesRows)
{
    RenderSurfaceBase* target = MakeTarget(*device, 8, 4, MakeCoordinates(8, 4));
    device->SetRenderTargets(OneTarget(target, nullptr));
    struct Case
    {
        const char* what;
        int textureFormat;
        bool flipped;  // rows upwards in memory
    };
    // RGBA32 reads straight into the image; ARGB32 and a flipped view through RGBA8 and the
    // converter.
    const Case cases[] = {{"direct", kTextureFormatRGBA32, false}, {"converted", 5, false}, {"flipped", kTextureFormatRGBA32, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OwnedImage storage(5, 4, c.textureFormat);
        // Zeroed over the whole pitch, so a pixel written outside the destination rectangle no
        // longer reads as 0, 0, 0, 0.
        memset(storage.GetData(), 0, size_t(storage.GetPitch()) * 4);
        ImageView image;
        // The view starts at the last stored row and steps back by a negative pitch, so its row 0
        // is storage row 3 and its row 3 is storage row 0. The checks go through GetRow of the
        // view, which lets the same expectations serve all three cases.
        if (c.flipped)
            image.Init(5, 4, -storage.GetPitch(), c.textureFormat, storage.GetRow(3));
        else
            image = storage.View();
        ASSERT_TRUE(device->ReadPixels(&image, 3, 1, 2, 2, 1, 2));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
            {
                const uint8_t* p = image.GetRow(y) + x * 4;
                // The block covers columns 1 and 2 and rows 2 and 3. It ends at the image's top
                // row, so no upper limit on y is needed.
                const bool inside = x >= 1 && x < 3 && y >= 2;
                // ARGB32 keeps alpha first.
                const std::vector<int> rgba = c.textureFormat == 5 ? std::vector<int>{p[1], p[2], p[3], p[0]} : std::vector<int>{p[0], p[1], p[2], p[3]};
                // Undoes the destination offset to find the source texel. Image pixel (2, 3) comes
                // from target pixel (3 + 2 - 1, 1 + 3 - 2) = (4, 2), which holds red 40 and green
                // 20.
                const std::vector<int> expected = inside ? std::vector<int>{(3 + x - 1) * 10, (1 + y - 2) * 10, 7, 255} : std::vector<int>{0, 0, 0, 0};
                EXPECT_EQ(rgba, expected) << x << ", " << y;
            }
    }
    device->SetBackBufferActive();
    Destroy(*device, target);
    EXPECT_EQ(device.log.Text(), "");
}

// A rectangle that leaves the image is refused as a whole, not clipped: the call returns false,
// logs one message and writes nothing.
TEST_F(ReadbackGLESOnMesa, RectanglesThatDoNotFitAreRefused)
{
    OwnedImage image(4, 4, kTextureFormatRGBA32);
    memset(image.GetData(), 0x5A, 64);
    struct Case
    {
        const char* what;
        int width, height, destinationX, destinationY;
    };
    // Several sizes would fit at the origin and fail only through their offset: width 3 at x 2
    // ends at 5 in a 4 pixel wide image, and height 4 at y 1 ends at 5 as well.
    const Case cases[] = {
        {"negative width", -1, 2, 0, 0}, {"negative height", 2, -3, 0, 0}, {"too wide at its x", 3, 1, 2, 0},
        {"too high at its y", 1, 4, 0, 1}, {"left of the image", 1, 1, -1, 0}, {"below the image", 1, 1, 0, -2},
        {"larger than the image", 5, 5, 0, 0},
    };
    for (const Case& c : cases)
    {
        // A capture for each case keeps the counts apart, so every refusal has to log exactly one
        // entry of its own.
        LogCapture log;
        EXPECT_FALSE(device->ReadPixels(&image, 0, 0, c.width, c.height, c.destinationX, c.destinationY)) << c.what;
        EXPECT_EQ(log.Entries().size(), 1u) << c.what;
    }
    EXPECT_EQ(std::vector<uint8_t>(image.GetData(), image.GetData() + 64), std::vector<uint8_t>(64, 0x5A)) << "nothing written";
    uint8_t destination[16] = {};
    LogCapture log;
    // With edges as arguments, a reversed pair is a negative size: 1 - 2 = -1 wide here, and 2 - 3
    // = -1 high in the next call.
    EXPECT_FALSE(device->ReadbackImage(2, 0, 1, 2, destination)) << "right below left";
    EXPECT_FALSE(device->ReadbackImage(0, 3, 2, 2, destination)) << "bottom below top";
    EXPECT_EQ(log.Entries().size(), 2u);
    // The counterpart to the refusals: a rectangle ending exactly on the image's edge, 0 + 4 = 4,
    // is accepted.
    EXPECT_TRUE(device->ReadPixels(&image, 0, 0, 4, 4, 0, 0)) << "the whole image fits";
}

// The path depends on whether the image's format can take the target's floats directly. The
// pointer passed to glReadPixels tells the two apart: it is the image's own memory for a direct
// read and another address for a temporary.
TEST_F(ReadbackGLESOnMesa, FloatTargetsReadDirectlyIntoFloatImagesAndThroughATemporaryOtherwise)
{
    RenderSurfaceBase* target = device->CreateRenderColorSurface(device->CreateTextureID(), 4, 4, 1, 1, kRenderTextureARGBHalf, 0, 0);
    // The GL types expected below belong to this surface format, so the test stops here if the
    // surface was given another one.
    ASSERT_EQ(static_cast<RenderSurfaceGLES*>(target)->graphicsFormat, 48);
    device->SetRenderTargets(OneTarget(target, nullptr));
    // Green, red and alpha fit in a byte format, but blue at 2.0 does not. It must survive in the
    // float image and be clamped in the byte image.
    device->Clear(kGfxClearColor, ColorRGBAf(0.25f, 0.5f, 2.0f, 1.0f), 1.0f, 0);
    GLCallLog calls(device->GetApi());

    OwnedImage floats(4, 4, kTextureFormatRGBAFloat);
    ASSERT_TRUE(device->ReadPixels(&floats, 0, 0, 4, 4, 0, 0));
    std::vector<GLCallLog::Call> reads = calls.CallsOf("glReadPixels");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].arguments, (std::vector<int64_t>{0, 0, 4, 4, GL_RGBA, GL_FLOAT, int64_t(uintptr_t(floats.GetData()))}));
    // The last texel: row 3, and three texels of 16 bytes into it.
    const float* texel = reinterpret_cast<const float*>(floats.GetRow(3) + 3 * 16);
    EXPECT_EQ(std::vector<float>(texel, texel + 4), (std::vector<float>{0.25f, 0.5f, 2.0f, 1.0f}));

    calls.Clear();
    OwnedImage bytes(4, 4, kTextureFormatRGBA32);
    ASSERT_TRUE(device->ReadPixels(&bytes, 0, 0, 4, 4, 0, 0));
    reads = calls.CallsOf("glReadPixels");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].arguments[5], GL_FLOAT) << "read as RGBA32F";
    EXPECT_NE(reads[0].arguments[6], int64_t(uintptr_t(bytes.GetData()))) << "into a temporary";
    // The conversion rounds and clamps: 0.25 * 255 = 63.75 gives 64, 0.5 * 255 = 127.5 gives 128,
    // and 2.0 is held at 255.
    EXPECT_EQ(std::vector<uint8_t>(bytes.GetData(), bytes.GetData() + 4), (std::vector<uint8_t>{64, 128, 255, 255}));

    // A half-float image is the target's own format: read directly in its GL type.
    calls.Clear();
    OwnedImage halves(4, 4, kTextureFormatRGBAHalf);
    ASSERT_TRUE(device->ReadPixels(&halves, 0, 0, 4, 4, 0, 0));
    EXPECT_EQ(calls.CallsOf("glReadPixels").at(0).arguments,
              (std::vector<int64_t>{0, 0, 4, 4, GL_RGBA, GL_HALF_FLOAT, int64_t(uintptr_t(halves.GetData()))}));
    device->SetBackBufferActive();
    Destroy(*device, target);
    EXPECT_EQ(device.log.Text(), "");
}

TEST_F(ReadbackGLESOnMesa, ResolvesOfNonColourOrMissingSurfacesAreRefusedWithTheirTexts)
{
    RenderSurfaceBase* color = device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 1, kRenderTextureARGB32, 0, 0);
    RenderSurfaceBase* depth = device->CreateRenderDepthSurface(device->CreateTextureID(), 8, 8, 1, 1, 0, 0, 0);
    // Made with texture ID 0, so it can be a resolve source but not a destination. That is what
    // the last case below relies on.
    RenderSurfaceBase* multisampled = device->CreateRenderColorSurface(0, 8, 8, 4, 1, kRenderTextureARGB32, 0, 0);
    struct Case
    {
        RenderSurfaceBase* source;
        RenderSurfaceBase* destination;
        const char* message;
    };
    const Case cases[] = {
        {depth, color, "RenderTexture: Resolving non-color surfaces."},
        {multisampled, depth, "RenderTexture: Resolving non-color surfaces."},
        {color, multisampled, "RenderTexture: Resolving NULL buffers."},
    };
    // Watches the whole loop, so the blit count after it shows that none of the refused resolves
    // reached GL.
    GLCallLog calls(device->GetApi());
    for (const Case& c : cases)
    {
        LogCapture log;
        device->ResolveColorSurface(c.source, c.destination);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.message);
    }
    EXPECT_EQ(calls.Count("glBlitFramebuffer"), 0);
    Destroy(*device, color);
    Destroy(*device, depth);
    Destroy(*device, multisampled);
}

// When the grab covers a multisampled source entirely and the sizes match, a single blit resolves
// it into the destination. The storage calls are counted to prove that no intermediate surface was
// allocated.
TEST_F(ReadbackGLESOnMesa, AWholeMultisampledScreenGrabResolvesStraightIntoTheTexture)
{
    RenderSurfaceBase* multisampled = device->CreateRenderColorSurface(0, 16, 16, 4, 1, kRenderTextureARGB32, 0, 0);
    RenderSurfaceBase* texture = device->CreateRenderColorSurface(device->CreateTextureID(), 16, 16, 1, 1, kRenderTextureARGB32, 0, 0);
    device->SetRenderTargets(OneTarget(multisampled, nullptr));
    device->Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), 1.0f, 0);
    GLCallLog calls(device->GetApi());
    device->GrabIntoRenderTexture(texture, 0, 0, 16, 16);
    EXPECT_EQ(calls.Count("glBlitFramebuffer"), 1);
    EXPECT_EQ(calls.Count("glRenderbufferStorageMultisample") + calls.Count("glRenderbufferStorage") + calls.Count("glTexStorage2D"), 0)
        << "no temporary surface";
    EXPECT_EQ(calls.Count("glCopyTexSubImage2D"), 0);
    const uint8_t orange[4] = {255, 128, 0, 255};
    EXPECT_TRUE(AllPixelsAre(ReadTextureLevel(device->GetApi(), GetTextureRecordGLES(texture->textureID)->name, GL_TEXTURE_2D, 0, 0, 16, 16),
                             orange));
    // A renderbuffer has no texture to grab into.
    calls.Clear();
    device->GrabIntoRenderTexture(multisampled, 0, 0, 16, 16);
    EXPECT_TRUE(calls.CommandNames().empty());
    // A part of it goes through a temporary resolve surface, then the blitter.
    calls.Clear();
    // The source is one colour throughout, so the pixels here can't show where the region landed;
    // the evidence for the path is the one blit that resolves and the one draw that follows.
    device->GrabIntoRenderTexture(texture, 4, 4, 8, 8);
    EXPECT_EQ(calls.Count("glBlitFramebuffer"), 1);
    EXPECT_EQ(calls.Count("glDrawElements"), 1);
    EXPECT_TRUE(AllPixelsAre(ReadTextureLevel(device->GetApi(), GetTextureRecordGLES(texture->textureID)->name, GL_TEXTURE_2D, 0, 0, 16, 16),
                             orange));
    device->SetBackBufferActive();
    Destroy(*device, multisampled);
    Destroy(*device, texture);
    EXPECT_TRUE(EndedCleanly(device));
}

// Two sources, two paths: a texture target is drawn and scaled over the whole destination, while
// the back buffer is copied one to one into the matching corner.
TEST_F(ReadbackGLESOnMesa, GrabsCopyFromTheBackBufferAndDrawFromTexturesMatchingTheirReference)
{
    constexpr int kSide = 32;
    RenderSurfaceBase* source = MakeTarget(*device, kSide, kSide, MakeQuadrants(kSide));
    RenderSurfaceBase* grabbed = device->CreateRenderColorSurface(device->CreateTextureID(), kSide, kSide, 1, 1, kRenderTextureARGB32, 0, 0);
    GLESApiLayer& api = device->GetApi();
    const GLuint grabbedName = GetTextureRecordGLES(grabbed->textureID)->name;

    // From a texture target: the blitter draws the region over the whole grabbed texture.
    device->SetRenderTargets(OneTarget(source, nullptr));
    GLCallLog calls(api);
    // The 16 x 16 region is centred on the point where the quadrants meet and doubled to 32 x 32.
    // Sample column 4 comes from about 8 + 4.5 / 2 = 10.25 and column 27 from 21.75, both well
    // clear of the border at 16.
    device->GrabIntoRenderTexture(grabbed, 8, 8, 16, 16);
    EXPECT_EQ(calls.Count("glDrawElements"), 1);
    EXPECT_EQ(calls.Count("glCopyTexSubImage2D"), 0);
    const std::vector<uint8_t> drawn = ReadTextureLevel(api, grabbedName, GL_TEXTURE_2D, 0, 0, kSide, kSide);
    // The middle of the quadrants, scaled up: each quadrant of the result is one colour.
    EXPECT_EQ(PixelAt(drawn, kSide, 4, 4), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(drawn, kSide, 27, 4), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(drawn, kSide, 4, 27), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(drawn, kSide, 27, 27), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kSide, kSide, drawn.data()), ReferencePath("GrabbedQuadrantsRegion.png")));

    // From the back buffer (a renderbuffer): a copy into the texture at (0, 0).
    device->SetBackBufferActive();
    device->Clear(kGfxClearColor | kGfxClearDepthStencil, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    // Taken after the back buffer is bound and cleared, just before the grab, so the later
    // comparison shows whether the grab itself changed the draw or read binding.
    const GLESContextBoundName draw = api.GetBoundFramebuffer(0);
    const GLESContextBoundName read = api.GetBoundFramebuffer(1);
    calls.Clear();
    device->GrabIntoRenderTexture(grabbed, 0, 0, 8, 8);
    const std::vector<GLCallLog::Call> copies = calls.CallsOf("glCopyTexSubImage2D");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].arguments, (std::vector<int64_t>{GL_TEXTURE_2D, 0, 0, 0, 0, 0, 8, 8}));
    const std::vector<uint8_t> copied = ReadTextureLevel(api, grabbedName, GL_TEXTURE_2D, 0, 0, kSide, kSide);
    // Pixel (7, 7) is the last one inside the 8 x 8 copy and (8, 8) the first outside it, which
    // must still hold what the earlier draw put there.
    EXPECT_EQ(PixelAt(copied, kSide, 7, 7), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(copied, kSide, 8, 8), PixelAt(drawn, kSide, 8, 8)) << "outside the rectangle it stays";
    EXPECT_TRUE(api.GetBoundFramebuffer(0) == draw && api.GetBoundFramebuffer(1) == read) << "the bindings are given back";
    Destroy(*device, source);
    Destroy(*device, grabbed);
    EXPECT_TRUE(EndedCleanly(device));
}

TEST_F(ReadbackGLESOnMesa, IntegerTargetsGrabbedIntoFloatTexturesGoThroughTheCPU)
{
    // Which integer formats can be used depends on the driver, so the first supported one is
    // taken. The loop ends as soon as integerFormat is no longer negative.
    int integerFormat = -1;
    for (int format = 0; format < kRenderTextureFormatCount && integerFormat < 0; ++format)
    {
        const int32_t graphics = GetGraphicsFormatOfRenderTextureFormat(format, false);
        if (IsGraphicsFormatInteger(graphics) && GraphicsCaps::Instance().IsFormatSupported(graphics, 3))
            integerFormat = format;
    }
    ASSERT_GE(integerFormat, 0) << "no integer render-texture format on this driver";
    RenderSurfaceBase* source = device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 1, integerFormat, 0, 0);
    RenderSurfaceBase* floats = device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 1, kRenderTextureARGBHalf, 0, 0);
    // Blitting has to be available, or the zero blit count below would say nothing about the path
    // that was chosen.
    ASSERT_TRUE(GraphicsCaps::Instance().gles.hasBlitFramebuffer);
    device->SetRenderTargets(OneTarget(source, nullptr));
    GLCallLog calls(device->GetApi());
    device->GrabIntoRenderTexture(floats, 0, 0, 8, 8);
    EXPECT_EQ(calls.Count("glCopyTexSubImage2D"), 0);
    EXPECT_EQ(calls.Count("glBlitFramebuffer"), 0);
    const std::vector<GLCallLog::Call> reads = calls.CallsOf("glReadPixels");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].arguments[4], GL_RGBA);
    EXPECT_EQ(reads[0].arguments[5], GL_UNSIGNED_BYTE);
    EXPECT_EQ(calls.Count("glTexSubImage2D") + calls.Count("glTexImage2D"), 1) << "uploaded as RGBA8";
    // GL refuses an unsigned-byte read of an integer framebuffer; the round trip is what the rule
    // asks, so the driver's error is taken here and not left to the next test.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    device->SetBackBufferActive();
    Destroy(*device, source);
    Destroy(*device, floats);
}
