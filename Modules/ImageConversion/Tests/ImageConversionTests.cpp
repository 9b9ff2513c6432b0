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
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "ScriptingAPI/ImageConversionModule/ImageConversionModuleClasses.h"

#include <gtest/gtest.h>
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
struct Decoded
{
    bool ok = false;
    png_uint_32 width = 0, height = 0;
    bool hasAlpha = false;
    std::vector<uint8_t> rgba; // top row first, as the file stores it
};

Decoded DecodePNG(const uint8_t* bytes, size_t size)
{
    Decoded decoded;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes, size) == 0)
        return decoded;
    decoded.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    decoded.width = image.width;
    decoded.height = image.height;
    decoded.rgba.resize(PNG_IMAGE_SIZE(image));
    decoded.ok = png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return decoded;
}

class PNGEncoding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearLogOnceMessages();
        m_Texture = CreateObject<Texture2D>();
        m_Texture->SetName("Shot");
    }
    void TearDown() override { DeleteObject(m_Texture); }

    // Fills the texture's level 0 with distinct bytes, the bottom row first.
    void Fill(int width, int height, int32_t format)
    {
        ASSERT_TRUE(m_Texture->ValidateAndAllocate(width, height, format, 0, 1, -1));
        ImageView view;
        ASSERT_TRUE(m_Texture->GetWritableImage(view, 0, 0));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < view.GetPitch(); ++x)
                view.GetRow(y)[x] = uint8_t(10 + y * 40 + x * 3);
    }

    Texture2D* m_Texture = nullptr;
};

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
                const uint8_t* texel = view.GetRow(1 - fileRow) + x * bpp;
                const uint8_t* out = decoded.rgba.data() + (fileRow * 3 + x) * 4;
                std::vector<int> expected{texel[0], texel[1], texel[2], bpp == 4 ? texel[3] : 255};
                if (c.format == kTexFormatAlpha8)
                    expected = {255, 255, 255, texel[0]};
                if (c.format == kTexFormatARGB32)
                    expected = {texel[1], texel[2], texel[3], texel[0]};
                EXPECT_EQ((std::vector<int>{out[0], out[1], out[2], out[3]}), expected) << c.format << " row " << fileRow << " x " << x;
            }
    }
}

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

TEST_F(PNGEncoding, TheScriptCallGivesTheFileBytesNullForNoTextureAndRefusesUnreadableTextures)
{
    RegisterAllInternalCalls();
    typedef ScriptingArrayPtr (*EncodeCall)(ScriptingObjectPtr);
    const void* found = ResolveManagedInternalCall("ZelkoEngine.ImageConversion::EncodeToPNG", 0);
    ASSERT_NE(found, nullptr);
    const EncodeCall encode = reinterpret_cast<EncodeCall>(reinterpret_cast<uintptr_t>(found));

    Fill(2, 2, kTexFormatRGBA32);
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(m_Texture);
    ScriptingArrayPtr bytes = encode(wrapper);
    ASSERT_NE(bytes, nullptr);
    dynamic_array<uint8_t> direct(kMemTempAlloc);
    ASSERT_TRUE(EncodeTexture(*m_Texture, direct, kImageEncodingPNG, 0));
    ASSERT_EQ(size_t(GetScriptingArrayLength(bytes)), direct.size());
    EXPECT_EQ(std::memcmp(GetScriptingArrayElementPtr(bytes, 0, 1), direct.data(), direct.size()), 0);
    EXPECT_EQ(encode(nullptr), nullptr);

    m_Texture->Apply(false, true);
    EXPECT_EQ(RaisedBy([&] { encode(wrapper); }),
              "ZelkoException: Texture 'Shot' is not readable, the texture memory can not be accessed from scripts. You can make the "
              "texture readable in the Texture Import Settings.");
}

TEST_F(PNGEncoding, TheManagedClassHandsScriptsTheSameFileAndNullForNoTexture)
{
    RegisterAllInternalCalls();
    Fill(3, 2, kTexFormatRGB24);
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
    jpeg_error_mgr manager;
    jmp_buf recovery;
};

[[noreturn]] void LeaveRead(j_common_ptr library)
{
    longjmp(reinterpret_cast<ReadErrors*>(library->err)->recovery, 1);
}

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
    reader.out_color_space = JCS_RGB;
    jpeg_start_decompress(&reader);
    width = int(reader.output_width);
    height = int(reader.output_height);
    rgb.resize(size_t(width) * size_t(height) * 3);
    while (reader.output_scanline < reader.output_height)
    {
        JSAMPROW row = rgb.data() + size_t(reader.output_scanline) * size_t(width) * 3;
        jpeg_read_scanlines(&reader, &row, 1);
    }
    jpeg_finish_decompress(&reader);
    jpeg_destroy_decompress(&reader);
    return rgb;
}

class ImageEncoding : public PNGEncoding
{
protected:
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
                p[0] = uint8_t(x * 255 / (width - 1));
                p[1] = uint8_t(y * 255 / (height - 1));
                p[2] = uint8_t(128 + 100 * std::sin(double(x + y) / 20.0));
            }
    }
};

TEST_F(ImageEncoding, JPEGFilesReadBackCloseToTheTextureTopRowFirst)
{
    FillSmooth(96, 64);
    ImageView view;
    ASSERT_TRUE(m_Texture->GetWritableImage(view, 0, 0));
    struct Case
    {
        int quality;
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
        double squares = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96 * 3; ++x)
            {
                const double d = double(rgb[size_t(y * 96 * 3 + x)]) - double(view.GetRow(63 - y)[x]);
                squares += d * d;
            }
        const double mse = squares / (96.0 * 64.0 * 3.0);
        const double psnr = mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
        EXPECT_GT(psnr, cases[i].minimumPSNR) << "quality " << cases[i].quality;
    }
    EXPECT_EQ(sizes[1], sizes[2]) << "quality above 100 is 100";
    EXPECT_LT(sizes[3], sizes[0]) << "quality below 1 is 1";
}

TEST_F(ImageEncoding, AJPEGLibraryErrorEndsTheEncodingWithNothingWritten)
{
    // Wider than the library accepts: it raises an error at the start of compression, which
    // must come back as false rather than end the process.
    const int kWidth = 65501;
    std::vector<uint8_t> pixels(size_t(kWidth) * 3, 0x40);
    ImageView view;
    view.Init(kWidth, 1, kWidth * 3, kTexFormatRGB24, pixels.data());
    dynamic_array<uint8_t> file(kMemTempAlloc);
    EXPECT_FALSE(EncodeImageToJPG(view, file, 75));
    EXPECT_TRUE(file.empty());
}

TEST_F(ImageEncoding, OpenEXRFilesHoldABGRChannelsOfTheChosenTypeAndCompression)
{
    constexpr int kWidth = 5, kHeight = 3;
    struct Case
    {
        int32_t format;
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
                const float v = float(x + 2 * y) / 4.0f;
                expected[y][x] = ColorRGBAf(v, v + 0.0625f, v + 0.125f, v + 0.1875f);
                if (c.format == 18)
                    reinterpret_cast<float*>(view.GetRow(y))[x] = v;
                else
                    ASSERT_TRUE(SetImagePixels(view.GetRow(0), kWidth, kHeight, c.format, x, y, 1, 1, 1, &expected[y][x]));
            }
        dynamic_array<uint8_t> file(kMemTempAlloc);
        ASSERT_TRUE(EncodeTexture(*m_Texture, file, kImageEncodingEXR, c.flags));

        EXRVersion version;
        ASSERT_EQ(ParseEXRVersionFromMemory(&version, file.data(), file.size()), TINYEXR_SUCCESS);
        EXRHeader header;
        InitEXRHeader(&header);
        const char* error = nullptr;
        ASSERT_EQ(ParseEXRHeaderFromMemory(&header, &version, file.data(), file.size(), &error), TINYEXR_SUCCESS);
        ASSERT_EQ(header.num_channels, c.channels);
        const char* names[4] = {"A", "B", "G", "R"};
        for (int i = 0; i < c.channels; ++i)
        {
            EXPECT_STREQ(header.channels[i].name, names[i + 4 - c.channels]);
            EXPECT_EQ(header.pixel_types[i], c.pixelType);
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
                for (int i = c.format == 18 ? 2 : 0; i < c.channels; ++i)
                    EXPECT_EQ(reinterpret_cast<float**>(image.images)[i][fileRow * kWidth + x], channels[i + 4 - c.channels])
                        << names[i + 4 - c.channels] << " of (" << x << ", " << fileRow << ")";
            }
        FreeEXRImage(&image);
        FreeEXRHeader(&header);
    }
}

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
}
