// The stored forms of 2D textures and of the graphics settings: what a texture writes comes back
// with its pixels and sampling, stored bytes that do not fit the stored sizes are never kept, and
// the graphics settings keep their always-present shaders and built-in shader slots.
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Offsets of the stored fields that follow the name "Tex" (4-byte length, 3 bytes, padding).
constexpr size_t kWidthAt = 16;
constexpr size_t kHeightAt = kWidthAt + 4;
constexpr size_t kImageSizeAt = kWidthAt + 8;
constexpr size_t kFormatAt = kWidthAt + 12;
constexpr size_t kMipCountAt = kWidthAt + 16;
constexpr size_t kImageCountAt = kWidthAt + 28;
constexpr size_t kDataSizeAt = kWidthAt + 68;

// A 3 x 2 RGBA32 texture with two levels whose every byte is its own index.
Texture2D* MadeTexture()
{
    Texture2D* texture = CreateObject<Texture2D>();
    texture->SetName("Tex");
    EXPECT_TRUE(texture->ValidateAndAllocate(3, 2, kTexFormatRGBA32, 1, 1, 2));
    ImageView level;
    EXPECT_TRUE(texture->GetWritableImage(level, 0, 0));
    for (size_t i = 0; i < texture->GetImageDataSize(); ++i)
        const_cast<uint8_t*>(texture->GetImageData())[i] = uint8_t(i);
    texture->SetFilterMode(kTexFilterNearest);
    texture->SetWrapMode(kTexWrapClamp);
    return texture;
}

TEST(TextureStoredForm, AWrittenTextureReadsBackWithItsImagesAndSampling)
{
    Texture2D* source = MadeTexture();
    const std::vector<uint8_t> bytes = WriteObjectBytes(*source);
    ASSERT_EQ(PeekInt32(bytes, kWidthAt), 3);
    ASSERT_EQ(PeekInt32(bytes, kDataSizeAt), int32_t((3 * 2 + 1 * 1) * 4)) << "both levels of the one image";

    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    Texture2D* loaded = CreateObject<Texture2D>();
    ReadObjectBytes(*loaded, bytes);
    loaded->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_STREQ(loaded->GetName(), "Tex");
    EXPECT_EQ(loaded->GetDataWidth(), 3);
    EXPECT_EQ(loaded->GetHeight(), 2);
    EXPECT_EQ(loaded->GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_EQ(loaded->GetMipCount(), 2);
    EXPECT_EQ(loaded->GetFilterMode(), kTexFilterNearest);
    EXPECT_EQ(loaded->GetWrapModeV(), kTexWrapClamp);
    ASSERT_EQ(loaded->GetImageDataSize(), source->GetImageDataSize());
    EXPECT_EQ(std::memcmp(loaded->GetImageData(), source->GetImageData(), source->GetImageDataSize()), 0);
    EXPECT_TRUE(loaded->IsUploaded()) << "a loaded texture reaches the device once it is integrated";
    EXPECT_EQ(WriteObjectBytes(*loaded), bytes) << "the read form writes the same bytes again";
    DeleteObject(loaded);
    DeleteObject(source);
}

// Every stored size that does not describe exactly the bytes stored leaves the texture without
// data and says so, instead of keeping bytes the device would read past.
TEST(TextureStoredForm, StoredSizesThatDoNotFitTheBytesKeepNoData)
{
    struct Case
    {
        const char* what;
        size_t at;
        int32_t value;
    };
    const Case cases[] = {
        {"a width too large", kWidthAt, 4},
        {"a height of 0", kHeightAt, 0},
        {"a negative width", kWidthAt, -3},
        {"a width beyond any texture", kWidthAt, 16385},
        {"an image size one byte short", kImageSizeAt, 27},
        {"a format without a CPU form", kFormatAt, 999},
        {"more levels than the chain has", kMipCountAt, 3},
        {"no level", kMipCountAt, 0},
        {"two images", kImageCountAt, 2},
    };
    Texture2D* source = MadeTexture();
    const std::vector<uint8_t> good = WriteObjectBytes(*source);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        PokeInt32(bytes, c.at, c.value);
        Texture2D* loaded = CreateObject<Texture2D>();
        LogCapture log;
        ReadObjectBytes(*loaded, bytes);
        EXPECT_EQ(loaded->GetImageData(), nullptr);
        EXPECT_EQ(loaded->GetImageDataSize(), 0u);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].message.find("does not fit its size"), std::string::npos) << log.Entries()[0].message;
        DeleteObject(loaded);
    }
    DeleteObject(source);
}

// A texture without data (as the built-in font's before its glyphs are drawn) stores none and
// reads back as none, silently.
TEST(TextureStoredForm, ATextureWithoutDataStoresNoneAndReadsBackQuietly)
{
    Texture2D* empty = CreateObject<Texture2D>();
    const std::vector<uint8_t> bytes = WriteObjectBytes(*empty);
    Texture2D* loaded = CreateObject<Texture2D>();
    LogCapture log;
    ReadObjectBytes(*loaded, bytes);
    loaded->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(loaded->GetImageDataSize(), 0u);
    EXPECT_FALSE(loaded->IsUploaded());
    DeleteObject(loaded);
    DeleteObject(empty);
}

TEST(GraphicsSettingsStoredForm, TheSlotsReadBackOnAndEachTypeFindsItsOwn)
{
    GraphicsSettings* settings = CreateObject<GraphicsSettings>();
    const std::vector<uint8_t> bytes = WriteObjectBytes(*settings);
    GraphicsSettings* loaded = CreateObject<GraphicsSettings>();
    ReadObjectBytes(*loaded, bytes);
    EXPECT_TRUE(loaded->GetAlwaysIncludedShaders().empty());
    for (int type = 0; type < 10; ++type)
        EXPECT_EQ(loaded->GetBuiltinShaderSettings(type).m_Mode, 1) << "every slot is on by default, type " << type;
    EXPECT_EQ(&loaded->GetBuiltinShaderSettings(9), &loaded->GetBuiltinShaderSettings(0)) << "an unknown type gives the deferred slot";
    std::vector<const BuiltinShaderSettings*> slots;
    for (int type = 0; type < GraphicsSettings::kBuiltinShaderCount; ++type)
        slots.push_back(&loaded->GetBuiltinShaderSettings(type));
    for (size_t a = 0; a < slots.size(); ++a)
        for (size_t b = a + 1; b < slots.size(); ++b)
            EXPECT_NE(slots[a], slots[b]) << "types " << a << " and " << b << " share a slot";
    EXPECT_EQ(WriteObjectBytes(*loaded), bytes);
    DeleteObject(loaded);
    DeleteObject(settings);
}
}

namespace
{
// A 2D texture as data of the first version stored it: a mip-map flag in place of the mip count.
struct FormerTexture
{
    static const char* GetTypeString() { return "Texture2D"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(name, "m_Name");
        transfer.Align();
        transfer.Transfer(fallback, "m_ForcedFallbackFormat");
        transfer.Transfer(downscale, "m_DownscaleFallback");
        transfer.Align();
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(imageSize, "m_CompleteImageSize");
        transfer.Transfer(format, "m_TextureFormat");
        transfer.Transfer(mipMap, "m_MipMap");
        transfer.Transfer(readable, "m_IsReadable");
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount");
        transfer.Transfer(dimension, "m_TextureDimension");
        transfer.Transfer(lightmapFormat, "m_LightmapFormat");
        transfer.Transfer(colorSpace, "m_ColorSpace");
        transfer.TransferTypelessSize(dataSize, "image data");
        transfer.TransferTypelessBytes(dataSize, bytes.data());
    }
    core::string name = "Old";
    int32_t fallback = 4;
    bool downscale = false;
    int32_t width = 256, height = 128, imageSize = 0, format = kTexFormatAlpha8;
    bool mipMap = true, readable = true;
    int32_t imageCount = 1, dimension = 2, lightmapFormat = 0, colorSpace = 0;
    int32_t dataSize = 0;
    std::vector<uint8_t> bytes;
};
}

TEST(TextureStoredForm, AFirstVersionMipMapFlagGivesTheFullChain)
{
    for (bool mipMap : {true, false})
    {
        FormerTexture former;
        former.mipMap = mipMap;
        former.imageSize = int32_t(mipMap ? ComputeMipChainByteSize(256, 128, kTexFormatAlpha8, 9) : 256 * 128);
        former.dataSize = former.imageSize;
        former.bytes.assign(size_t(former.dataSize), 7);
        const StoredData stored = Store(former);
        Texture2D* loaded = CreateObject<Texture2D>();
        ASSERT_TRUE(ReadObjectTolerantly(*loaded, stored));
        EXPECT_EQ(loaded->GetMipCount(), mipMap ? 9 : 1);
        EXPECT_EQ(loaded->GetImageDataSize(), size_t(former.dataSize)) << "the bytes fit the derived chain";
        EXPECT_STREQ(loaded->GetName(), "Old");
        DeleteObject(loaded);
    }
}

namespace
{
uint32_t Swapped32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// A 2D texture of the current version stored in the other byte order: every number of the form
// as that order writes it (stored here pre-swapped), the texel bytes as that machine had them.
struct OtherEndianTexture
{
    static const char* GetTypeString() { return "Texture2D"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(name, "m_Name");
        transfer.Align();
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(imageSize, "m_CompleteImageSize");
        transfer.Transfer(format, "m_TextureFormat");
        transfer.Transfer(mipCount, "m_MipCount");
        transfer.Transfer(imageCount, "m_ImageCount");
        transfer.Transfer(dimension, "m_TextureDimension");
        transfer.TransferTypelessSize(dataSize, "image data");
        transfer.TransferTypelessBytes(dataSize, bytes.data());
    }
    core::string name; // empty: its length reads the same in either byte order
    int32_t width = 0, height = 0, imageSize = 0, format = 0, mipCount = 0, imageCount = 0, dimension = 0;
    int32_t dataSize = 0;
    std::vector<uint8_t> bytes;
};
}

// Texels of 16-bit formats swap as 16-bit units and those of the 32-bit float format as 32-bit
// units; a byte format is taken as it is.
TEST(TextureStoredForm, TheTolerantReaderSwapsTexelUnitsOfOtherEndianData)
{
    struct Case
    {
        int32_t format;
        int unit;
    } cases[] = {
        {kTexFormatARGB4444, 2},
        {kTexFormatRGB565, 2},
        {kTexFormatRGBA4444, 2},
        {kTexFormatARGBFloat, 4},
        {kTexFormatRGBA32, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        const int side = 2;
        const uint32_t bytesPerImage = uint32_t(ComputeImageByteSize(side, side, c.format));
        std::vector<uint8_t> native(bytesPerImage);
        for (size_t i = 0; i < native.size(); ++i)
            native[i] = uint8_t(i + 1);
        OtherEndianTexture far;
        far.width = int32_t(Swapped32(side));
        far.height = int32_t(Swapped32(side));
        far.imageSize = int32_t(Swapped32(bytesPerImage));
        far.format = int32_t(Swapped32(uint32_t(c.format)));
        far.mipCount = int32_t(Swapped32(1));
        far.imageCount = int32_t(Swapped32(1));
        far.dimension = int32_t(Swapped32(2));
        far.dataSize = int32_t(Swapped32(bytesPerImage));
        far.bytes = native;
        for (size_t i = 0; i < far.bytes.size(); i += size_t(c.unit))
            std::reverse(far.bytes.begin() + long(i), far.bytes.begin() + long(i) + c.unit);
        // The writer reads the byte count from the field, so it gets the native count to write.
        const int32_t storedCount = far.dataSize;
        far.dataSize = int32_t(bytesPerImage);
        StoredData stored = Store(far);
        std::memcpy(stored.bytes.data() + stored.bytes.size() - bytesPerImage - 4, &storedCount, 4);

        Texture2D* loaded = CreateObject<Texture2D>();
        LogCapture log;
        ASSERT_TRUE(ReadObjectTolerantly(*loaded, stored, kTransferSwapBytes));
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(loaded->GetTextureFormat(), c.format);
        EXPECT_EQ(loaded->GetDataWidth(), side);
        ASSERT_EQ(loaded->GetImageDataSize(), size_t(bytesPerImage));
        EXPECT_EQ(std::vector<uint8_t>(loaded->GetImageData(), loaded->GetImageData() + bytesPerImage), native);
        DeleteObject(loaded);
    }
}
