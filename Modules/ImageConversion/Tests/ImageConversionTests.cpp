// PNG encoding of textures, checked by decoding the files with libpng, and the script call and
// the managed class over it with their refusals.
#include "Modules/ImageConversion/ImageConversion.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/StaticModuleRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "ScriptingAPI/ImageConversionModule/ImageConversionModuleClasses.h"
#include "Modules/ImageConversion/Tests/ImageMagickTool.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <png.h>
#include <tinyexr.h>
#include <string>
#include <vector>

namespace
{
// Start of the PNG read-back. The picture counts only when ok is true: width, height and hasAlpha
// are filled from the header, before the pixels are read, so they can hold values although the
// pixel data then failed.
struct Decoded
{
    bool ok = false;
    png_uint_32 width = 0, height = 0;
    bool hasAlpha = false;
    std::vector<uint8_t> rgba; // top row first, as the file stores it
};

// Uses libpng's simplified read interface in two steps: begin parses the header, finish converts
// the pixels into the format chosen in between. The result is RGBA with 8 bits a sample whatever
// the file stores, so the tests can compare one layout.
Decoded DecodePNG(const uint8_t* bytes, size_t size)
{
    Decoded decoded;
    png_image image;
    // The simplified interface needs the structure zeroed and its version set before the first
    // call; otherwise begin refuses it.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes, size) == 0)
        return decoded;
    // The file's own format has to be looked at here, because the next statement replaces it with
    // the one asked for. Read later, the flag would be set for RGB files too.
    decoded.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    decoded.width = image.width;
    decoded.height = image.height;
    // PNG_IMAGE_SIZE works from the format field, so the buffer is sized only after RGBA was
    // chosen: 3 x 2 pixels give 24 bytes, where an RGB file's own format would give 18.
    decoded.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, top row first. No background colour is needed
    // because alpha is kept, and no colour map because the output is not indexed.
    decoded.ok = png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return decoded;
}

// Gives each test one fresh texture with no pixels yet; a test calls Fill, or allocates itself,
// when it needs some. The encoding and decoding fixtures further down derive from it.
class PNGEncoding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests here expect exact log entries, so the record of messages already logged once is
        // cleared before each of them; a message from an earlier test could otherwise be missing.
        ClearLogOnceMessages();
        m_Texture = CreateObject<Texture2D>();
        m_Texture->SetName("Shot");
    }
    void TearDown() override { DeleteObject(m_Texture); }

    // Fills the texture's level 0 with distinct bytes, the bottom row first.
    void Fill(int width, int height, int32_t format)
    {
        // The ASSERT macros can only be used in functions returning void, which is why this helper
        // reports through them and returns nothing.
        ASSERT_TRUE(m_Texture->ValidateAndAllocate(width, height, format, 0, 1, -1));
        ImageView view;
        ASSERT_TRUE(m_Texture->GetWritableImage(view, 0, 0));
        // x counts bytes, not pixels. A 3 x 2 RGBA32 texture with 12-byte rows gets 10 to 43 in
        // the bottom row and 50 to 83 in the one above, so a swapped row, pixel or channel shows
        // up as a different number.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < view.GetPitch(); ++x)
                view.GetRow(y)[x] = uint8_t(10 + y * 40 + x * 3);
    }

    // Owned by the fixture: created in SetUp and deleted in TearDown, so tests must not delete it.
    Texture2D* m_Texture = nullptr;
};

// Encodes the same byte pattern in four texture formats and compares each decoded pixel with the
// texel it came from. The expected value is first built as for RGBA or RGB and then replaced for
// the two formats whose bytes mean something else.
TEST_F(PNGEncoding, TheFileHoldsTheTexturesPixelsTopRowFirstWithAlphaOnlyWhereTheFormatHasIt)
{
    struct Case
    {
        int32_t format;
        bool hasAlpha;
    } cases[] = {{kTexFormatRGBA32, true}, {kTexFormatARGB32, true}, {kTexFormatRGB24, false}, {kTexFormatAlpha8, true}};
    for (const Case& c : cases)
    {
        Fill(3, 2, c.format);
        dynamic_array<uint8_t> file(kMemTempAlloc);
        ASSERT_TRUE(EncodeTexture(*m_Texture, file, kImageEncodingPNG, 0)) << c.format;
        const Decoded decoded = DecodePNG(file.data(), file.size());
        ASSERT_TRUE(decoded.ok) << c.format;
        EXPECT_EQ(decoded.width, 3u);
        EXPECT_EQ(decoded.height, 2u);
        EXPECT_EQ(decoded.hasAlpha, c.hasAlpha) << c.format;
        ImageView view;
        ASSERT_TRUE(m_Texture->GetWritableImage(view, 0, 0));
        const int bpp = GetTextureFormatBytesPerPixel(c.format);
        for (int fileRow = 0; fileRow < 2; ++fileRow)
            for (int x = 0; x < 3; ++x)
            {
                // The texture keeps its bottom row first and the file its top row, so file row 0
                // is texture row 1 of the two. In RGBA32 the file's first pixel is therefore 50,
                // 53, 56, 59.
                const uint8_t* texel = view.GetRow(1 - fileRow) + x * bpp;
                const uint8_t* out = decoded.rgba.data() + (fileRow * 3 + x) * 4;
                std::vector<int> expected{texel[0], texel[1], texel[2], bpp == 4 ? texel[3] : 255};
                // Alpha8 has no colour to write: the file shows white, with the texture's single
                // byte as its alpha.
                if (c.format == kTexFormatAlpha8)
                    expected = {255, 255, 255, texel[0]};
                // ARGB32 keeps alpha in the first byte, so the texel bytes 50, 53, 56, 59 must
                // come out as red 53, green 56, blue 59 and alpha 50.
                if (c.format == kTexFormatARGB32)
                    expected = {texel[1], texel[2], texel[3], texel[0]};
                EXPECT_EQ((std::vector<int>{out[0], out[1], out[2], out[3]}), expected) << c.format << " row " << fileRow << " x " << x;
            }
    }
}

// The fixture's texture is used as created, without any allocation. The encoder must answer false,
// leave the output empty and log exactly one message that carries the texture's instance ID.
TEST_F(PNGEncoding, TexturesWithoutPixelsFailWithTheirReason)
{
    LogCapture log;
    dynamic_array<uint8_t> file(kMemTempAlloc);
    EXPECT_FALSE(EncodeTexture(*m_Texture, file, kImageEncodingPNG, 0));
    EXPECT_TRUE(file.empty());
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Unable to retrieve image reference");
    EXPECT_EQ(log.Entries()[0].instanceID, m_Texture->GetInstanceID());
}

// Goes through the internal call as scripts reach it, looked up by name. The checks run in a fixed
// order: a readable texture, then null, then the same texture once its pixels are no longer
// readable.
TEST_F(PNGEncoding, TheScriptCallGivesTheFileBytesNullForNoTextureAndRefusesUnreadableTextures)
{
    // The table must be filled before the lookup, or the name would not resolve.
    RegisterAllInternalCalls();
    typedef ScriptingArrayPtr (*EncodeCall)(ScriptingObjectPtr);
    const void* found = ResolveManagedInternalCall("ZelkoEngine.ImageConversion::EncodeToPNG", 0);
    ASSERT_NE(found, nullptr);
    // The lookup hands back an object pointer. Going through uintptr_t turns it into a function
    // pointer without a direct cast between the two kinds, and the typedef must match the
    // registered function's signature.
    const EncodeCall encode = reinterpret_cast<EncodeCall>(reinterpret_cast<uintptr_t>(found));

    Fill(2, 2, kTexFormatRGBA32);
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(m_Texture);
    ScriptingArrayPtr bytes = encode(wrapper);
    ASSERT_NE(bytes, nullptr);
    dynamic_array<uint8_t> direct(kMemTempAlloc);
    // The engine's own encoder gives the reference: the script array must have its length and its
    // bytes, so the call adds or drops nothing on the way.
    ASSERT_TRUE(EncodeTexture(*m_Texture, direct, kImageEncodingPNG, 0));
    ASSERT_EQ(size_t(GetScriptingArrayLength(bytes)), direct.size());
    EXPECT_EQ(std::memcmp(GetScriptingArrayElementPtr(bytes, 0, 1), direct.data(), direct.size()), 0);
    EXPECT_EQ(encode(nullptr), nullptr);

    // After this the texture refuses script access, as the next check shows, so it must stay
    // behind the checks that need the pixels.
    m_Texture->Apply(false, true);
    EXPECT_EQ(RaisedBy([&] { encode(wrapper); }),
              "ZelkoException: Texture 'Shot' is not readable, the texture memory can not be accessed from scripts. You can make the "
              "texture readable in the Texture Import Settings.");
}

// One layer above the previous test: the managed class's method is called rather than the resolved
// internal call. The bytes are decoded again to show that the array holds a complete PNG file.
TEST_F(PNGEncoding, TheManagedClassHandsScriptsTheSameFileAndNullForNoTexture)
{
    RegisterAllInternalCalls();
    Fill(3, 2, kTexFormatRGB24);
    // The managed class's methods take their own object type; the wrapper of the native texture is
    // that object, so only the pointer's type changes.
    auto* texture = reinterpret_cast<ZelkoEngine::Texture2D*>(GetOrCreateScriptingWrapper(m_Texture));
    ManagedArrayOf<uint8_t>* bytes = ZelkoEngine::ImageConversion::EncodeToPNG(texture);
    ASSERT_NE(bytes, nullptr);
    const Decoded decoded = DecodePNG(&bytes->At<uint8_t>(0), size_t(bytes->length));
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, 3u);
    EXPECT_EQ(decoded.height, 2u);
    EXPECT_FALSE(decoded.hasAlpha) << "RGB24 has no alpha to write";
    EXPECT_EQ(ZelkoEngine::ImageConversion::EncodeToPNG(nullptr), nullptr);
}

// The JPEG file read back by the library: RGB, top row first; empty when it does not decode.
struct ReadErrors
{
    // Must stay the first member: the library only knows the address of this manager, and
    // LeaveRead casts that address back to the whole structure to find the recovery point.
    jpeg_error_mgr manager;
    jmp_buf recovery;
};

// The library requires that its error exit does not return, so this jumps back to the setjmp in
// ReadJPEG. It prints nothing, unlike the coders' own handler.
[[noreturn]] void LeaveRead(j_common_ptr library)
{
    longjmp(reinterpret_cast<ReadErrors*>(library->err)->recovery, 1);
}

// Decodes with libjpeg directly, so the encoder is checked against the library and not against the
// engine's decoder. Width and height are written only once decompression has started; callers set
// them to 0 first, so an earlier failure shows as a wrong size.
std::vector<uint8_t> ReadJPEG(const dynamic_array<uint8_t>& file, int& width, int& height)
{
    std::vector<uint8_t> rgb;
    jpeg_decompress_struct reader;
    ReadErrors errors;
    reader.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = &LeaveRead;
    if (setjmp(errors.recovery) != 0)
    {
        jpeg_destroy_decompress(&reader);
        return {};
    }
    jpeg_create_decompress(&reader);
    jpeg_mem_src(&reader, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&reader, TRUE);
    // Reading the header picks a default output colour space, so RGB must be set after it, and
    // before decompression starts and fixes the output layout.
    reader.out_color_space = JCS_RGB;
    jpeg_start_decompress(&reader);
    width = int(reader.output_width);
    height = int(reader.output_height);
    rgb.resize(size_t(width) * size_t(height) * 3);
    // The library advances output_scanline as it delivers rows, so the counter both ends the loop
    // and tells where the next row belongs in the buffer.
    while (reader.output_scanline < reader.output_height)
    {
        JSAMPROW row = rgb.data() + size_t(reader.output_scanline) * size_t(width) * 3;
        jpeg_read_scanlines(&reader, &row, 1);
    }
    jpeg_finish_decompress(&reader);
    jpeg_destroy_decompress(&reader);
    return rgb;
}

// Adds to the texture fixture what lossy files need: a picture that compresses well and a measure
// of how far a decoded file is from it.
class ImageEncoding : public PNGEncoding
{
protected:
    // The peak signal-to-noise ratio in dB of a file's RGB samples (top row first) against the
    // RGB24 view (bottom row first); 99 for equal pictures.
    static double PSNR(const std::vector<uint8_t>& rgb, const ImageView& view)
    {
        // The samples must number width x height x 3. If every sample were off by 1, the mean
        // square error would be 1 and the result about 48.1 dB; the 40 dB the tests ask for allow
        // a mean square error of about 6.5.
        const int width = view.GetWidth(), height = view.GetHeight();
        double squares = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width * 3; ++x)
            {
                // Row y of the file is compared with view row height - 1 - y, since the two store
                // their rows in opposite orders.
                const double d = double(rgb[size_t(y * width * 3 + x)]) - double(view.GetRow(height - 1 - y)[x]);
                squares += d * d;
            }
        const double mse = squares / (double(width) * double(height) * 3.0);
        // Equal pictures have an error of 0, which cannot be divided by; the fixed 99 still passes
        // every threshold used here.
        return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
    }

    // A smooth RGB24 picture, so that JPEG's losses stay small.
    void FillSmooth(int width, int height)
    {
        ASSERT_TRUE(m_Texture->ValidateAndAllocate(width, height, kTexFormatRGB24, 0, 1, -1));
        ImageView view;
        ASSERT_TRUE(m_Texture->GetWritableImage(view, 0, 0));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                uint8_t* p = view.GetRow(y) + x * 3;
                // Red and green run from 0 to 255 across the width and the height. The divisors
                // mean that both sizes must be at least 2.
                p[0] = uint8_t(x * 255 / (width - 1));
                p[1] = uint8_t(y * 255 / (height - 1));
                // The sine swings blue between 28 and 228, which stays inside a byte, so no
                // wrap-around puts a hard edge into the picture.
                p[2] = uint8_t(128 + 100 * std::sin(double(x + y) / 20.0));
            }
    }
};

// Runs four qualities, two of them outside 1 to 100. Such a value must be brought into range
// without a log message, which the file sizes then prove: 1000 gives the size of 100, and -5 a
// smaller file than 90.
TEST_F(ImageEncoding, JPEGFilesReadBackCloseToTheTextureTopRowFirst)
{
    FillSmooth(96, 64);
    ImageView view;
    ASSERT_TRUE(m_Texture->GetWritableImage(view, 0, 0));
    struct Case
    {
        int quality;
        // The lowest quality gets only 10 dB: enough to tell the right picture, the right way up,
        // from a broken one without asking for detail that quality 1 cannot keep.
        double minimumPSNR;
    } cases[] = {{90, 40.0}, {100, 40.0}, {1000, 40.0}, {-5, 10.0}};
    size_t sizes[4] = {};
    for (size_t i = 0; i < 4; ++i)
    {
        dynamic_array<uint8_t> file(kMemTempAlloc);
        LogCapture log;
        ASSERT_TRUE(EncodeTexture(*m_Texture, file, kImageEncodingJPG, cases[i].quality)) << cases[i].quality;
        EXPECT_EQ(log.Text(), "");
        sizes[i] = file.size();
        int width = 0, height = 0;
        const std::vector<uint8_t> rgb = ReadJPEG(file, width, height);
        ASSERT_EQ(width, 96);
        ASSERT_EQ(height, 64);
        EXPECT_GT(PSNR(rgb, view), cases[i].minimumPSNR) << "quality " << cases[i].quality;
    }
    EXPECT_EQ(sizes[1], sizes[2]) << "quality above 100 is 100";
    EXPECT_LT(sizes[3], sizes[0]) << "quality below 1 is 1";
}

TEST_F(ImageEncoding, AJPEGLibraryErrorEndsTheEncodingWithNothingWritten)
{
    // Wider than the library accepts: it raises an error at the start of compression, which
    // must come back as false rather than end the process.
    const int kWidth = 65501;
    // The view is laid over this plain buffer, so no texture of that width has to be allocated.
    // The buffer must outlive the view, which points into it.
    std::vector<uint8_t> pixels(size_t(kWidth) * 3, 0x40);
    ImageView view;
    view.Init(kWidth, 1, kWidth * 3, kTexFormatRGB24, pixels.data());
    dynamic_array<uint8_t> file(kMemTempAlloc);
    // Calls the JPEG coder directly with a usable quality, so the width is the only thing that can
    // make it fail.
    EXPECT_FALSE(EncodeImageToJPG(view, file, 75));
    EXPECT_TRUE(file.empty());
}

// Writes each case with the engine and parses the file with tinyexr in stages, checking the header
// before the pixels. The pixels are compared exactly, without a tolerance, which works because the
// chosen values have no rounding in half or float.
TEST_F(ImageEncoding, OpenEXRFilesHoldABGRChannelsOfTheChosenTypeAndCompression)
{
    constexpr int kWidth = 5, kHeight = 3;
    struct Case
    {
        int32_t format;
        // As the cases show, bit 1 asks for float samples instead of half, 2 for ZIP, 4 for RLE
        // and 8 for PIZ compression. With 2 and 4 both set ZIP wins, and without a compression bit
        // the file is uncompressed.
        int flags;
        int channels;
        int pixelType;
        int compression;
    } cases[] = {
        {20, 0, 4, TINYEXR_PIXELTYPE_HALF, TINYEXR_COMPRESSIONTYPE_NONE},
        {20, 1, 4, TINYEXR_PIXELTYPE_FLOAT, TINYEXR_COMPRESSIONTYPE_NONE},
        {20, 2 | 4, 4, TINYEXR_PIXELTYPE_HALF, TINYEXR_COMPRESSIONTYPE_ZIP},
        {17, 4 | 1, 4, TINYEXR_PIXELTYPE_FLOAT, TINYEXR_COMPRESSIONTYPE_RLE},
        {20, 8, 4, TINYEXR_PIXELTYPE_HALF, TINYEXR_COMPRESSIONTYPE_PIZ},
        {18, 1, 3, TINYEXR_PIXELTYPE_FLOAT, TINYEXR_COMPRESSIONTYPE_NONE},
    };
    // Float textures need a device that samples them.
    GraphicsCapsScope caps;
    for (int32_t format : {17, 18, 20})
        GraphicsCaps::Instance().formatUsage[GetGraphicsFormat(format, false)] |= 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "format " << c.format << " flags " << c.flags);
        ASSERT_TRUE(m_Texture->ValidateAndAllocate(kWidth, kHeight, c.format, 0, 1, -1));
        ImageView view;
        ASSERT_TRUE(m_Texture->GetWritableImage(view, 0, 0));
        // Values halves hold exactly: channel k of pixel (x, y) is (x + 2y) / 4 + k / 16. An RFloat
        // texture holds red only; its file's other channels are the conversion's.
        ColorRGBAf expected[kHeight][kWidth];
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                // Pixel (4, 2) gives 2.0 for red and 2.0625, 2.125 and 2.1875 for the other
                // channels. Values above 1 also show that the encoder does not clamp to the range
                // of ordinary colours.
                const float v = float(x + 2 * y) / 4.0f;
                expected[y][x] = ColorRGBAf(v, v + 0.0625f, v + 0.125f, v + 0.1875f);
                // A one-channel texel is a single float, so it is stored directly; the other
                // formats go through SetImagePixels, which takes the whole colour.
                if (c.format == 18)
                    reinterpret_cast<float*>(view.GetRow(y))[x] = v;
                else
                    ASSERT_TRUE(SetImagePixels(view.GetRow(0), kWidth, kHeight, c.format, x, y, 1, 1, 1, &expected[y][x]));
            }
        dynamic_array<uint8_t> file(kMemTempAlloc);
        ASSERT_TRUE(EncodeTexture(*m_Texture, file, kImageEncodingEXR, c.flags));

        EXRVersion version;
        // The version has to be parsed before the header, and the header before the image: each
        // step takes the result of the one before.
        ASSERT_EQ(ParseEXRVersionFromMemory(&version, file.data(), file.size()), TINYEXR_SUCCESS);
        EXRHeader header;
        InitEXRHeader(&header);
        const char* error = nullptr;
        ASSERT_EQ(ParseEXRHeaderFromMemory(&header, &version, file.data(), file.size(), &error), TINYEXR_SUCCESS);
        ASSERT_EQ(header.num_channels, c.channels);
        // The file lists its channels in alphabetical order. A file with three channels has no A,
        // so index i maps to i + 4 - 3: channel 0 is B, 1 is G and 2 is R.
        const char* names[4] = {"A", "B", "G", "R"};
        for (int i = 0; i < c.channels; ++i)
        {
            EXPECT_STREQ(header.channels[i].name, names[i + 4 - c.channels]);
            EXPECT_EQ(header.pixel_types[i], c.pixelType);
            // Asks the loader to widen half samples to float. It must be set after the header is
            // parsed and before the image is loaded; the comparison below reads the samples as
            // floats whichever type the file holds. The stored type is checked separately, in
            // pixel_types.
            header.requested_pixel_types[i] = TINYEXR_PIXELTYPE_FLOAT;
        }
        EXPECT_EQ(header.compression_type, c.compression);
        EXRImage image;
        InitEXRImage(&image);
        ASSERT_EQ(LoadEXRImageFromMemory(&image, &header, file.data(), file.size(), &error), TINYEXR_SUCCESS);
        ASSERT_EQ(image.width, kWidth);
        ASSERT_EQ(image.height, kHeight);
        // The file's first row is the texture's last.
        for (int fileRow = 0; fileRow < kHeight; ++fileRow)
            for (int x = 0; x < kWidth; ++x)
            {
                const ColorRGBAf& e = expected[kHeight - 1 - fileRow][x];
                const float channels[4] = {e.a, e.b, e.g, e.r};
                // For format 18 the loop starts at channel 2, the R of a B, G, R file, because red
                // is all the test wrote to that texture. The other formats compare all four
                // channels.
                for (int i = c.format == 18 ? 2 : 0; i < c.channels; ++i)
                    EXPECT_EQ(reinterpret_cast<float**>(image.images)[i][fileRow * kWidth + x], channels[i + 4 - c.channels])
                        << names[i + 4 - c.channels] << " of (" << x << ", " << fileRow << ")";
            }
        FreeEXRImage(&image);
        FreeEXRHeader(&header);
    }
}

// Each refusal must answer false and leave exactly one log entry, with the text for its reason and
// the texture's instance ID. The third case is a format that PNG encoding accepts, refused here
// because EXR needs HDR pixels.
TEST_F(ImageEncoding, RefusalsNameTheirReason)
{
    struct Case
    {
        int32_t format;
        ImageEncodingKind kind;
        const char* message;
    } cases[] = {
        {12, kImageEncodingPNG, "Unsupported texture format - Texture2D::EncodeTo functions do not support compressed texture formats."},
        {47, kImageEncodingJPG, "Unsupported texture format - Texture2D::EncodeTo functions do not support compressed texture formats."},
        {kTexFormatRGBA32, kImageEncodingEXR, "Unsupported texture format - Texture2D::EncodeToEXR needs an uncompressed HDR texture format."},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(m_Texture->ValidateAndAllocate(8, 8, c.format, 0, 1, -1));
        LogCapture log;
        dynamic_array<uint8_t> file(kMemTempAlloc);
        EXPECT_FALSE(EncodeTexture(*m_Texture, file, c.kind, 0));
        ASSERT_EQ(log.Entries().size(), 1u) << c.format;
        EXPECT_EQ(log.Entries()[0].message, c.message);
        EXPECT_EQ(log.Entries()[0].instanceID, m_Texture->GetInstanceID());
    }
}

// PNG fixtures written with libpng itself: rows in file order (top first), samples of bitDepth bits.
struct PNGFixture
{
    // colorType takes libpng's PNG_COLOR_TYPE values. The row bytes handed to the writer must fit
    // the size, colour type and depth given here, for nothing in the writer checks them.
    int width, height, colorType, bitDepth;
    bool interlaced;
    int transparentGrey;  // -1: no transparency chunk
    double gamma;         // 0: no gamma chunk
};

// libpng calls this repeatedly with pieces of the file, so each one is appended. The pointer it
// gets back is the vector that WritePNGFixture registered with png_set_write_fn.
void AppendPNG(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

std::vector<uint8_t> WritePNGFixture(const PNGFixture& f, const std::vector<uint8_t>& rows)
{
    std::vector<uint8_t> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng's default error handling jumps here, so the point must be set before the first call
    // that can fail. The test is then marked as failed and the caller gets an empty file.
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "fixture not written";
        return {};
    }
    png_set_write_fn(png, &file, &AppendPNG, nullptr);
    png_set_IHDR(png, info, png_uint_32(f.width), png_uint_32(f.height), f.bitDepth, f.colorType,
                 f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_16 transparent = {};
    if (f.transparentGrey >= 0)
    {
        transparent.gray = png_uint_16(f.transparentGrey);
        // Transparency and gamma must be set before png_write_info, which writes the chunks that
        // stand ahead of the pixel data. The key is compared with raw samples, so it is given at
        // the file's own bit depth.
        png_set_tRNS(png, info, nullptr, 0, &transparent);
    }
    if (f.gamma > 0)
        png_set_gAMA(png, info, f.gamma);
    png_write_info(png, info);
    // Derived from the data instead of the format: the 4 x 3 fixture of 16-bit RGB has 72 bytes,
    // so 24 a row. The rows must therefore be packed without padding.
    const size_t rowBytes = rows.size() / size_t(f.height);
    std::vector<png_bytep> pointers;
    for (int y = 0; y < f.height; ++y)
        pointers.push_back(const_cast<png_bytep>(rows.data() + size_t(y) * rowBytes));
    // Takes the whole image at once because the library then makes the interlace passes itself;
    // writing row by row would leave the passes to this code.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

// Encodes at quality 95 with the library's standard error manager, so an error here ends the test
// program instead of coming back as a failed fixture.
std::vector<uint8_t> WriteJPEGFixture(const std::vector<uint8_t>& rgb, int width, int height, bool progressive)
{
    jpeg_compress_struct writer;
    jpeg_error_mgr errors;
    writer.err = jpeg_std_error(&errors);
    jpeg_create_compress(&writer);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    // The library allocates the output buffer and sets memory and size to their final values when
    // compression finishes. The copy therefore comes after jpeg_finish_compress, and the buffer is
    // released with free, since destroying the compressor does not do it.
    jpeg_mem_dest(&writer, &memory, &size);
    writer.image_width = JDIMENSION(width);
    writer.image_height = JDIMENSION(height);
    writer.input_components = 3;
    writer.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first. Quality and progression
    // come afterwards, because the defaults would overwrite them.
    jpeg_set_defaults(&writer);
    jpeg_set_quality(&writer, 95, TRUE);
    if (progressive)
        jpeg_simple_progression(&writer);
    jpeg_start_compress(&writer, TRUE);
    for (int y = 0; y < height; ++y)
    {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + size_t(y) * size_t(width) * 3);
        jpeg_write_scanlines(&writer, &row, 1);
    }
    jpeg_finish_compress(&writer);
    std::vector<uint8_t> file(memory, memory + size);
    jpeg_destroy_compress(&writer);
    free(memory);
    return file;
}

// The JPEG tests' RGB picture, top row first: ramps, smooth enough for small losses.
std::vector<uint8_t> JPEGPicture(int width, int height)
{
    std::vector<uint8_t> rgb(size_t(width * height * 3));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &rgb[size_t((y * width + x) * 3)];
            // For the 160 x 96 picture used here red reaches 238, green 190, and blue stays
            // between 73 and 199. A picture wider than 171 or higher than 128 would wrap around
            // and lose its smoothness.
            p[0] = uint8_t(x * 3 / 2);
            p[1] = uint8_t(y * 2);
            p[2] = uint8_t(120 + (x - y) / 2);
        }
    return rgb;
}

class ImageDecoding : public PNGEncoding
{
protected:
    // The texture's texel (x, y) of the file's row fileRow, that is texture row height - 1 - fileRow.
    std::vector<int> Texel(int x, int fileRow)
    {
        // Returns the bytes in the texture's own order: four values with alpha first for ARGB32,
        // three for RGB24. EXPECT is used because the function returns a value, where an ASSERT
        // would not compile.
        ImageView view;
        EXPECT_TRUE(m_Texture->GetWritableImage(view, 0, 0));
        const int bpp = GetTextureFormatBytesPerPixel(m_Texture->GetTextureFormat());
        const uint8_t* p = view.GetRow(view.GetHeight() - 1 - fileRow) + x * bpp;
        return std::vector<int>(p, p + bpp);
    }
};

// Each case writes a fixture, loads it and works out the expected texel from the fixture's own
// bytes. A file without alpha must still give ARGB32, with 255 for the alpha.
TEST_F(ImageDecoding, PNGsLoadAsARGB32BottomRowFirstWhateverTheirLayout)
{
    struct Case
    {
        const char* what;
        PNGFixture fixture;
        // Counts bytes, so 16-bit RGB has 6. The expected values below use it to tell the layouts
        // apart, so a new layout needs a count of its own or another way to choose.
        int samples;  // per pixel in the fixture's rows
    } cases[] = {
        {"RGBA", {3, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, -1, 0}, 4},
        {"RGB, no alpha", {3, 2, PNG_COLOR_TYPE_RGB, 8, false, -1, 0}, 3},
        {"interlaced RGBA", {9, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8, true, -1, 0}, 4},
        {"16-bit RGB", {4, 3, PNG_COLOR_TYPE_RGB, 16, false, -1, 0}, 6},
        {"grey with a transparent value", {4, 2, PNG_COLOR_TYPE_GRAY, 8, false, 0x40, 0}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const PNGFixture& f = c.fixture;
        std::vector<uint8_t> rows(size_t(f.width * f.height * c.samples));
        // The factor 29 is odd, so 256 bytes in a row are all different before the pattern
        // repeats, and a misplaced sample is noticed.
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = uint8_t(i * 29 + 7);
        // Puts the transparent value at pixels (1, 0) and (2, 1) of the 4 x 2 image, so that both
        // rows hold a texel whose alpha must become 0.
        if (f.transparentGrey >= 0)
            rows[1] = rows[6] = uint8_t(f.transparentGrey);
        const std::vector<uint8_t> file = WritePNGFixture(f, rows);
        // Starts each case from another size and format than the file will give, so a load that
        // leaves the texture alone cannot pass.
        ASSERT_TRUE(m_Texture->ValidateAndAllocate(2, 2, kTexFormatRGB24, 0, 1, -1));
        LogCapture log;
        ASSERT_TRUE(LoadImageIntoTexture(*m_Texture, file.data(), file.size(), false, false));
        EXPECT_EQ(log.Text(), "");
        ASSERT_EQ(m_Texture->GetTextureFormat(), kTexFormatARGB32);
        ASSERT_EQ(m_Texture->GetDataWidth(), f.width);
        ASSERT_EQ(m_Texture->GetDataHeight(), f.height);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
            {
                const uint8_t* s = &rows[size_t((y * f.width + x) * c.samples)];
                std::vector<int> expected;
                if (c.samples == 4)
                    expected = {s[3], s[0], s[1], s[2]};
                else if (c.samples == 3)
                    expected = {255, s[0], s[1], s[2]};
                else if (c.samples == 6)
                    expected = {255, s[0], s[2], s[4]};  // the high bytes
                else
                    expected = {s[0] == f.transparentGrey ? 0 : 255, s[0], s[0], s[0]};
                ASSERT_EQ(Texel(x, y), expected) << "(" << x << ", " << y << ")";
            }
    }
}

// The correction raises a sample to the power 1 / (file gamma x 2). A file gamma of 0.5 gives the
// power 1, which changes nothing apart from rounding.
TEST_F(ImageDecoding, AGammaChunkCorrectsForAScreenGammaOfTwo)
{
    const PNGFixture f = {4, 1, PNG_COLOR_TYPE_RGB, 8, false, -1, 0.5};
    const std::vector<uint8_t> rows = {0, 64, 128, 192, 255, 32, 96, 160, 224, 16, 48, 80};
    const std::vector<uint8_t> file = WritePNGFixture(f, rows);
    ASSERT_TRUE(LoadImageIntoTexture(*m_Texture, file.data(), file.size(), false, false));
    // File gamma 0.5 on a screen of gamma 2: the samples stay as they are.
    for (int x = 0; x < 4; ++x)
    {
        // The texel is ARGB, so colour channel c is at index c + 1.
        const std::vector<int> texel = Texel(x, 0);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(texel[size_t(c + 1)], rows[size_t(x * 3 + c)], 1) << x;
    }
    // File gamma 0.25 gives the power 1 / (0.25 x 2) = 2: a sample of 128 would become 255 x (128
    // / 255)², about 64.
    const PNGFixture brighter = {4, 1, PNG_COLOR_TYPE_RGB, 8, false, -1, 0.25};
    const std::vector<uint8_t> file2 = WritePNGFixture(brighter, rows);
    ASSERT_TRUE(LoadImageIntoTexture(*m_Texture, file2.data(), file2.size(), false, false));
    // Another file gamma changes the mid-tones and keeps black and white.
    EXPECT_GT(std::abs(Texel(1, 0)[1] - 64), 10);
    // Pixel 0 has red 0 and pixel 1 has green 255. Any positive power leaves these two ends of the
    // range where they are, so they are compared exactly.
    EXPECT_EQ(Texel(0, 0)[1], 0);
    EXPECT_EQ(Texel(1, 0)[2], 255);
}

// Loads a whole file and then a cut one into the same texture, for baseline and for progressive
// coding. The whole file is compared with the source picture; for the cut one only the format and
// the width are checked.
TEST_F(ImageDecoding, JPEGsLoadAsRGB24AndAStreamCutShortStillDecodes)
{
    constexpr int kWidth = 160, kHeight = 96;
    const std::vector<uint8_t> rgb = JPEGPicture(kWidth, kHeight);
    for (bool progressive : {false, true})
    {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const std::vector<uint8_t> file = WriteJPEGFixture(rgb, kWidth, kHeight, progressive);
        ASSERT_TRUE(LoadImageIntoTexture(*m_Texture, file.data(), file.size(), false, false));
        ASSERT_EQ(m_Texture->GetTextureFormat(), kTexFormatRGB24);
        ASSERT_EQ(m_Texture->GetDataWidth(), kWidth);
        ASSERT_EQ(m_Texture->GetDataHeight(), kHeight);
        // Keeps the largest difference of any channel of any texel. JPEG is lossy even at quality
        // 95, so the limit is a tolerance and not equality.
        int worst = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const std::vector<int> texel = Texel(x, y);
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(texel[size_t(c)] - rgb[size_t((y * kWidth + x) * 3 + c)]));
            }
        EXPECT_LE(worst, 24);
        // Two thirds of the file: the inserted end-of-image marker ends the stream, at the image's size.
        const std::vector<uint8_t> cut(file.begin(), file.begin() + long(file.size() * 2 / 3));
        ASSERT_TRUE(LoadImageIntoTexture(*m_Texture, cut.data(), cut.size(), false, false));
        EXPECT_EQ(m_Texture->GetTextureFormat(), kTexFormatRGB24);
        // The placeholder is only 8 texels wide and is also RGB24, so the width is what tells a
        // decoded image from it.
        EXPECT_EQ(m_Texture->GetDataWidth(), kWidth) << "decoded, not the placeholder";
    }
}

// Data that cannot be decoded still makes the load answer true, with a small fixed picture in the
// texture. Callers therefore cannot learn from the result alone that the data was bad.
TEST_F(ImageDecoding, DataThatDoesNotDecodeLoadsThePlaceholder)
{
    // Indexed by texture row, and the bottom row comes first: read from the last string up to the
    // first, the picture is a question mark. R marks red texels, a dot white ones.
    const char* const kRows[8] = {"...RR...", "...RR...", "........", "...RR...", "....RR..", ".RR..RR.", ".RR..RR.", "..RRRR.."};
    // The four inputs fail at different points: one starts with a JPEG file's first byte, one with
    // the first four bytes of a PNG signature, one belongs to neither format and one has no bytes
    // at all.
    const std::vector<uint8_t> junkJPEG = {0xFF, 0x00, 0x12, 0x34, 0x56};
    const std::vector<uint8_t> junkPNG = {0x89, 'P', 'N', 'G', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<uint8_t> other = {'G', 'I', 'F', '8', '9', 'a'};
    const std::vector<uint8_t> empty;
    for (const std::vector<uint8_t>* data : {&junkJPEG, &junkPNG, &other, &empty})
    {
        // Reset for each input; otherwise the placeholder from the round before would satisfy the
        // checks even if the load did nothing.
        ASSERT_TRUE(m_Texture->ValidateAndAllocate(16, 16, kTexFormatRGBA32, 0, 1, -1));
        EXPECT_TRUE(LoadImageIntoTexture(*m_Texture, data->data(), data->size(), false, false));
        ASSERT_EQ(m_Texture->GetTextureFormat(), kTexFormatRGB24);
        ASSERT_EQ(m_Texture->GetDataWidth(), 8);
        ImageView view;
        ASSERT_TRUE(m_Texture->GetWritableImage(view, 0, 0));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const uint8_t* p = view.GetRow(y) + x * 3;
                const std::vector<int> expected = kRows[y][x] == 'R' ? std::vector<int>{255, 0, 0} : std::vector<int>{255, 255, 255};
                EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), expected) << "(" << x << ", " << y << ") of data " << data->size();
            }
    }
}

// Two files of equal size and layout but different samples are loaded in turn. The data address
// must stay the same while the texels change, which shows that the memory was rewritten and not
// replaced.
TEST_F(ImageDecoding, AnImageOfTheSameSizeAndFormatReusesTheTexturesData)
{
    const PNGFixture f = {5, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, -1, 0};
    std::vector<uint8_t> rows(5 * 4 * 4, 0x33);
    const std::vector<uint8_t> first = WritePNGFixture(f, rows);
    rows.assign(rows.size(), 0x99);
    const std::vector<uint8_t> second = WritePNGFixture(f, rows);
    ASSERT_TRUE(LoadImageIntoTexture(*m_Texture, first.data(), first.size(), false, false));
    const uint8_t* data = m_Texture->GetImageData();
    ASSERT_TRUE(LoadImageIntoTexture(*m_Texture, second.data(), second.size(), false, false));
    EXPECT_EQ(m_Texture->GetImageData(), data);
    // Every sample of the second file is 0x99, alpha included, so the channel order plays no part
    // in this check.
    EXPECT_EQ(Texel(0, 0), (std::vector<int>{0x99, 0x99, 0x99, 0x99}));
}

// No compressor is built: asked to compress on a device that samples DXT5, the load refuses
// before it touches the texture.
TEST_F(ImageDecoding, CompressionOnADeviceWithDXT5LeavesTheTextureAsItWas)
{
    GraphicsCapsScope caps;
    // Marks the format as one the device can sample, which is what makes the load take the
    // compression request seriously.
    GraphicsCaps::Instance().formatUsage[101] |= 1;
    Fill(4, 4, kTexFormatRGBA32);
    // A copy, not a pointer: comparing the texture's memory with itself would hide a change.
    const std::vector<uint8_t> before(m_Texture->GetImageData(), m_Texture->GetImageData() + m_Texture->GetImageDataSize());
    const PNGFixture f = {8, 8, PNG_COLOR_TYPE_RGB, 8, false, -1, 0};
    const std::vector<uint8_t> file = WritePNGFixture(f, std::vector<uint8_t>(8 * 8 * 3, 0x55));
    EXPECT_FALSE(LoadImageIntoTexture(*m_Texture, file.data(), file.size(), true, false));
    EXPECT_EQ(m_Texture->GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_EQ(std::vector<uint8_t>(m_Texture->GetImageData(), m_Texture->GetImageData() + m_Texture->GetImageDataSize()), before);
    // Without the device's DXT5 the request is ignored and the image loads.
    GraphicsCaps::Instance().formatUsage[101] = 0;
    EXPECT_TRUE(LoadImageIntoTexture(*m_Texture, file.data(), file.size(), true, false));
    EXPECT_EQ(m_Texture->GetTextureFormat(), kTexFormatARGB32);
}

// PNG fixtures ImageMagick writes of the same samples in each layout: the loaded texture holds
// them exactly, and where the tool adds its own gamma chunk (0.45455) the samples are corrected
// for a screen gamma of 2, that is raised to the power 1 / (0.45455 x 2).
TEST_F(ImageDecoding, PNGsImageMagickWritesLoadAsTheirSamples)
{
    ASSERT_TRUE(ImageMagickTool::IsInstalled()) << "ImageMagick's convert is a test package (Tools/install-dependencies.sh)";
    constexpr int kWidth = 9, kHeight = 7;
    std::vector<uint8_t> rgba(size_t(kWidth * kHeight * 4)), grey(size_t(kWidth * kHeight));
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = uint8_t(i * 29 + 7);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = uint8_t(i * 37 + 11);
    // Plants the transparent grey at two pixels. The pattern gives 64 nowhere else among the 63
    // samples (the first index to do so would be 209), so exactly these two must lose their alpha.
    grey[1] = grey[6] = 64;
    enum Expectation
    {
        // How a texel follows from the samples: alpha as in the file, alpha 255, alpha 0 where the
        // grey equals the key, or colours changed by the gamma correction with alpha 255. The
        // 16-bit case can use the second, because widening a byte repeats it and the high byte is
        // the original.
        kAsStored,
        kOpaque,
        kGreyKeyed,
        kGammaCorrected
    };
    struct Case
    {
        const char* what;
        bool fromGrey;
        const char* options;
        const char* output;
        Expectation expectation;
        const char* chunk;  // a chunk the file must hold for the case to mean what it says
    } cases[] = {
        {"RGBA", false, "-strip", "PNG32:a.png", kAsStored, "IHDR"},
        {"RGB, no alpha", false, "-alpha off -strip", "PNG24:b.png", kOpaque, "IHDR"},
        {"interlaced RGBA", false, "-interlace PNG -strip", "PNG32:c.png", kAsStored, "IHDR"},
        {"16-bit RGB", false, "-alpha off -depth 16 -strip", "PNG48:d.png", kOpaque, "IHDR"},
        {"grey with a transparent value", true, "-transparent 'gray(64)' -define png:color-type=0 -define png:bit-depth=8 -strip",
         "e.png", kGreyKeyed, "tRNS"},
        {"the tool's gamma chunk", false, "-alpha off", "PNG24:f.png", kGammaCorrected, "gAMA"},
    };
    ImageMagickTool tool;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> file = c.fromGrey ? tool.Write(grey, "gray", kWidth, kHeight, c.options, c.output)
                                                     : tool.Write(rgba, "rgba", kWidth, kHeight, c.options, c.output);
        ASSERT_FALSE(file.empty());
        // Guards the fixture itself: if the tool left out the tRNS or gAMA chunk, the case would
        // test plain loading under another name. Chunk names are stored as plain letters, so a
        // text search finds them.
        ASSERT_NE(std::string(file.begin(), file.end()).find(c.chunk), std::string::npos);
        ASSERT_TRUE(LoadImageIntoTexture(*m_Texture, file.data(), file.size(), false, false));
        ASSERT_EQ(m_Texture->GetTextureFormat(), kTexFormatARGB32);
        ASSERT_EQ(m_Texture->GetDataWidth(), kWidth);
        ASSERT_EQ(m_Texture->GetDataHeight(), kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const size_t at = size_t(y * kWidth + x);
                const uint8_t* s = &rgba[at * 4];
                const std::vector<int> texel = Texel(x, y);
                switch (c.expectation)
                {
                    case kAsStored: ASSERT_EQ(texel, (std::vector<int>{s[3], s[0], s[1], s[2]})) << x << ", " << y; break;
                    case kOpaque: ASSERT_EQ(texel, (std::vector<int>{255, s[0], s[1], s[2]})) << x << ", " << y; break;
                    case kGreyKeyed:
                    {
                        const int g = grey[at];
                        // Only the alpha of a keyed texel changes; its grey value stays in the
                        // three colour channels.
                        ASSERT_EQ(texel, (std::vector<int>{g == 64 ? 0 : 255, g, g, g})) << x << ", " << y;
                        break;
                    }
                    case kGammaCorrected:
                        // The power is 1 / 0.9091, about 1.1, so a sample of 128 becomes about
                        // 119.5. The tolerance of 1 covers the rounding to whole bytes.
                        ASSERT_EQ(texel[0], 255);
                        for (int k = 0; k < 3; ++k)
                            ASSERT_NEAR(texel[size_t(k + 1)], 255.0 * std::pow(s[k] / 255.0, 1.0 / (0.45455 * 2.0)), 1.0)
                                << x << ", " << y << " channel " << k;
                        break;
                }
            }
    }
}

// JPEG files ImageMagick writes, baseline and progressive, load as the tool itself reads them
// (both decode through the same library's arithmetic, so within 1); the first third of a file cut
// to two thirds still decodes as the whole file does.
TEST_F(ImageDecoding, JPEGsImageMagickWritesLoadAsTheToolReadsThem)
{
    ASSERT_TRUE(ImageMagickTool::IsInstalled()) << "ImageMagick's convert is a test package (Tools/install-dependencies.sh)";
    constexpr int kWidth = 160, kHeight = 96;
    const std::vector<uint8_t> rgb = JPEGPicture(kWidth, kHeight);
    ImageMagickTool tool;
    for (bool progressive : {false, true})
    {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const std::vector<uint8_t> file =
            tool.Write(rgb, "rgb", kWidth, kHeight, progressive ? "-quality 95 -interlace JPEG" : "-quality 95", "picture.jpg");
        ASSERT_FALSE(file.empty());
        // The tool's own decoding is the reference, not the source picture. The encoding losses
        // are then the same on both sides, and the limit can be 1 instead of the wide one of the
        // earlier JPEG test.
        const std::vector<uint8_t> theirs = tool.Read(file.data(), file.size(), "again.jpg", "rgb");
        ASSERT_EQ(theirs.size(), rgb.size());
        const std::vector<uint8_t> cut(file.begin(), file.begin() + long(file.size() * 2 / 3));
        for (const std::vector<uint8_t>* data : {&file, &cut})
        {
            SCOPED_TRACE(data == &cut ? "cut to two thirds" : "whole");
            ASSERT_TRUE(LoadImageIntoTexture(*m_Texture, data->data(), data->size(), false, false));
            ASSERT_EQ(m_Texture->GetTextureFormat(), kTexFormatRGB24);
            ASSERT_EQ(m_Texture->GetDataWidth(), kWidth);
            ASSERT_EQ(m_Texture->GetDataHeight(), kHeight);
            int worst = 0;
            // A progressive file cut short holds only the coarse scans: it decodes, not checked texel by texel.
            const int rows = data == &cut ? (progressive ? 0 : kHeight / 3) : kHeight;
            // The cut baseline file is compared over 32 of its 96 rows, which lie well inside the
            // two thirds kept. With 0 rows the loop does not run and worst stays 0, so that case
            // rests on the format and size checks above.
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < kWidth; ++x)
                {
                    const std::vector<int> texel = Texel(x, y);
                    for (int k = 0; k < 3; ++k)
                        worst = std::max(worst, std::abs(texel[size_t(k)] - theirs[size_t((y * kWidth + x) * 3 + k)]));
                }
            EXPECT_LE(worst, 1);
        }
    }
}

// ImageMagick reads the engine's PNG files as the texture's pixels exactly, and its JPEG files
// within 40 dB of them.
TEST_F(ImageEncoding, ImageMagickReadsOurFilesAsTheTexture)
{
    ASSERT_TRUE(ImageMagickTool::IsInstalled()) << "ImageMagick's convert is a test package (Tools/install-dependencies.sh)";
    ImageMagickTool tool;
    Fill(7, 5, kTexFormatRGBA32);
    dynamic_array<uint8_t> png(kMemTempAlloc);
    ASSERT_TRUE(EncodeTexture(*m_Texture, png, kImageEncodingPNG, 0));
    const std::vector<uint8_t> read = tool.Read(png.data(), png.size(), "ours.png", "rgba");
    ASSERT_EQ(read.size(), size_t(7 * 5 * 4));
    ImageView view;
    ASSERT_TRUE(m_Texture->GetWritableImage(view, 0, 0));
    // Compares a whole 28-byte row at a time. File row 0 is texture row 4 of the five.
    for (int fileRow = 0; fileRow < 5; ++fileRow)
        EXPECT_EQ(std::vector<uint8_t>(view.GetRow(4 - fileRow), view.GetRow(4 - fileRow) + 7 * 4),
                  std::vector<uint8_t>(&read[size_t(fileRow * 7 * 4)], &read[size_t(fileRow * 7 * 4)] + 7 * 4))
            << "row " << fileRow;

    FillSmooth(96, 64);
    // FillSmooth allocated the texture again with another size and format, so the earlier view no
    // longer describes it and has to be fetched anew.
    ASSERT_TRUE(m_Texture->GetWritableImage(view, 0, 0));
    dynamic_array<uint8_t> jpeg(kMemTempAlloc);
    ASSERT_TRUE(EncodeTexture(*m_Texture, jpeg, kImageEncodingJPG, 90));
    const std::vector<uint8_t> rgb = tool.Read(jpeg.data(), jpeg.size(), "ours.jpg", "rgb");
    ASSERT_EQ(rgb.size(), size_t(96 * 64 * 3));
    EXPECT_GT(PSNR(rgb, view), 40.0);
}

// The module is in the registry's list once the engine has started (the test programs start it).
TEST(ImageConversionModule, IsRegisteredAtStartUp)
{
    const ModuleRegistry& registry = GetModuleRegistry();
    ASSERT_TRUE(registry.IsInitialized());
    bool found = false;
    // Compares addresses: the registry must hold the very descriptor that the module's function
    // returns, not one with equal contents.
    for (const ModuleDescriptor* types : registry.moduleTypeLists)
        found = found || types == &GetImageConversionModuleRuntimeTypes();
    EXPECT_TRUE(found);
}
}
