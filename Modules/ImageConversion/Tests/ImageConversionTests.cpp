// PNG encoding of textures, checked by decoding the files with libpng, and the script call and
// the managed class over it with their refusals.
#include "Modules/ImageConversion/ImageConversion.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "ScriptingAPI/ImageConversionModule/ImageConversionModuleClasses.h"

#include <gtest/gtest.h>
#include <cstring>
#include <png.h>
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
}
