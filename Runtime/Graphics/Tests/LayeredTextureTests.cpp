// 2D arrays and volume textures: the creation limits with their texts, the fill bytes and block
// sizes, CPU mip rebuilds, the one device upload with its colour-space rule, readability, the
// stored forms (with damaged sizes that must leave the texture without a block) and image extraction.
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Tests/Support/ColorSpaceScope.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Fixture for the layered texture tests. It pins the graphics limits, installs a recording device
// in place of a real one and owns the textures a test makes. A test gets its textures from Made,
// so that a failed ASSERT, which returns early from the test body, still leaves them to TearDown.
class LayeredTexture : public ::testing::Test
{
protected:
    // The refusal texts in the tests quote these limits (4096 for an array's sides, 256 for its
    // slices), so a changed value here changes the expected messages too. A test that needs a
    // weaker device overrides single fields afterwards.
    void SetUp() override
    {
        m_Caps.Caps().has3DTextures = true;
        m_Caps.Caps().has2DArrayTextures = true;
        m_Caps.Caps().maxTextureSize = 4096;
        m_Caps.Caps().maxTextureArraySlices = 256;
        m_Caps.Caps().npotSupport = 2;
    }
    // Runs before the fixture's members are destroyed, so the textures are deleted while the
    // recording device and the capability scope are still in place.
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DeleteObject(object);
    }
    template<class T>
    T* Made()
    {
        // The pointer goes into the list that TearDown deletes, so a test must not delete it
        // itself. The name matters as well: the damaged-form messages and the device's texture
        // state are checked against "Layers".
        T* texture = CreateObject<T>();
        texture->SetName("Layers");
        m_Objects.push_back(texture);
        return texture;
    }
    // Looks for the text anywhere inside each captured message, so a caller can leave out the
    // variable tail of a message and other entries in the log do no harm. An empty log gives
    // false.
    bool AnyErrorContains(const LogCapture& log, const std::string& text) const
    {
        for (const LogCapture::Entry& entry : log.Entries())
            if (entry.message.find(text) != std::string::npos)
                return true;
        return false;
    }

    GraphicsCapsScope m_Caps;
    // Must stay declared before the scope below. Members are built in this order and destroyed in
    // reverse, so the scope takes a finished device and ends before that device goes away.
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    std::vector<Object*> m_Objects;
};

// Each row sets its own capabilities and asks for one creation. The return value, the surviving
// block and the log must all agree with whether the row carries a text.
TEST_F(LayeredTexture, CreationRefusesWhatTheLimitsExcludeWithItsTextAndKeepsTheTexture)
{
    struct Case
    {
        bool volume;
        int width, height, depth;
        int32_t format;
        bool mips;
        int npotSupport;
        bool arraySupport;
        const char* text; // null: accepted
    };
    // Rows sit right at the limits: 256 slices pass and 257 fail. The size rows have sides within
    // range but too many bytes: 4096 x 4096 x 256 at 4 bytes is 16 GB, and 2048 x 2048 x 2048 at 1
    // byte is 8 GB. A 6 x 8 x 8 volume with NPOT support 1 is refused with mips and accepted
    // without them. Volumes stop at 2048 although the fixture's texture size limit is 4096.
    const Case cases[] = {
        {false, 8, 8, 256, kTexFormatRGBA32, false, 2, true, nullptr},
        {false, 8, 8, 257, kTexFormatRGBA32, false, 2, true, "Texture2DArray has out of range depth (got 257 max supported 256)"},
        {false, 0, 8, 2, kTexFormatRGBA32, false, 2, true, "Texture2DArray has out of range width (got 0 max supported 4096)"},
        {false, 8, 4097, 2, kTexFormatRGBA32, false, 2, true, "Texture2DArray has out of range height (got 4097 max supported 4096)"},
        {false, 8, 8, 2, 99, false, 2, true, "Invalid texture format (99) for Texture2DArray"},
        {false, 8, 8, 2, kTexFormatRGBA32, false, 2, false, "Texture2DArray is not supported on this platform/GPU"},
        {false, 4096, 4096, 256, kTexFormatRGBA32, false, 2, true, "Texture2DArray is too large; only support up to 2GB sizes"},
        {true, 6, 8, 8, kTexFormatRGBA32, true, 1, true, "NPOT Texture3D is not supported (6x8x8)"},
        {true, 6, 8, 8, kTexFormatRGBA32, false, 1, true, nullptr},
        {true, 8, 8, 8, 10, false, 2, true, "Texture3D does not support compressed formats (format 10)"},
        {true, 8, 8, 8, 99, false, 2, true, "Invalid texture format (99) for Texture3D"},
        {true, 8, 4096, 8, kTexFormatRGBA32, false, 2, true, "Texture3D has out of range width / height / depth (8x4096x8, max allowed 2048)"},
        {true, 2048, 2048, 2048, kTexFormatAlpha8, false, 2, true, "Texture3D (2048x2048x2048) is too large, currently up to 2GB is allowed"},
        {true, 2048, 2048, 2048, kTexFormatRGBA32, true, 2, true, "Texture3D (2048x2048x2048) is too large, currently up to 2GB is allowed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text != nullptr ? c.text : "accepted");
        // Both fields are written for every row, because the capabilities outlive the iteration
        // and a row with reduced support would otherwise affect the rows after it.
        m_Caps.Caps().npotSupport = c.npotSupport;
        m_Caps.Caps().has2DArrayTextures = c.arraySupport;
        // A fresh capture per row, so that the count of exactly one error further down belongs to
        // this row alone.
        LogCapture log;
        if (c.volume)
        {
            Texture3D* texture = Made<Texture3D>();
            // Gives the volume a valid 2 x 2 x 2 block first, so a refusal has something to
            // preserve. Its power-of-two sides are accepted in the rows with limited NPOT support
            // too.
            ASSERT_TRUE(texture->InitializeData(2, 2, 2, kTexFormatRGBA32, false));
            EXPECT_EQ(texture->InitializeData(c.width, c.height, c.depth, c.format, c.mips), c.text == nullptr);
            if (c.text != nullptr)
            {
                EXPECT_EQ(texture->GetWidth(), 2) << "a refused creation keeps the previous block";
            }
        }
        else
        {
            Texture2DArray* texture = Made<Texture2DArray>();
            EXPECT_EQ(texture->InitializeData(c.width, c.height, c.depth, c.format, c.mips), c.text == nullptr);
            // The array starts without a block, unlike the volume above, so after a refusal the
            // pointer must still be null.
            EXPECT_EQ(texture->GetData() != nullptr, c.text == nullptr);
        }
        if (c.text != nullptr)
        {
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].message, c.text);
            EXPECT_NE(log.Entries()[0].instanceID, 0) << "the error names the texture";
        }
        else
            EXPECT_TRUE(log.Entries().empty());
    }
}

// Checks level counts, byte sizes and initial contents. Volumes start out filled with 0xCD and
// arrays with 0xFF, so the two fill values must not be merged.
TEST_F(LayeredTexture, NewBlocksHaveTheirSizesAndFillBytes)
{
    Texture3D* volume = Made<Texture3D>();
    ASSERT_TRUE(volume->InitializeData(16, 16, 16, kTexFormatRGBA32, true));
    EXPECT_EQ(volume->GetMipCount(), 5);
    // The volume halves in all three directions: 4096 + 512 + 64 + 8 + 1 = 4681 texels, times 4
    // bytes = 18724. The spare pixel is not counted in this size, which is why the loop below runs
    // 4 bytes further.
    EXPECT_EQ(volume->GetDataSize(), 18724u);
    // The spare pixel is part of the block too.
    for (uint64_t i = 0; i < 18724u + 4u; ++i)
        ASSERT_EQ(volume->GetData()[i], 0xCD) << i;
    // The stored texel size is the reciprocal of the width, here 0.0625.
    EXPECT_FLOAT_EQ(volume->GetStoredTexelSizeX(), 1.0f / 16.0f);

    Texture2DArray* layers = Made<Texture2DArray>();
    ASSERT_TRUE(layers->InitializeData(8, 4, 3, kTexFormatRGB24, true));
    EXPECT_EQ(layers->GetMipCount(), 4);
    // One slice holds its whole mip chain: 32 + 8 + 2 + 1 = 43 pixels of 3 bytes make 129 bytes.
    // Depth does not shrink with the levels, so three slices take 3 x 129 = 387 bytes.
    EXPECT_EQ(layers->GetSliceSize(), (8u * 4u + 4u * 2u + 2u * 1u + 1u) * 3u);
    EXPECT_EQ(layers->GetDataSize(), layers->GetSliceSize() * 3u);
    for (uint64_t i = 0; i < layers->GetDataSize(); ++i)
        ASSERT_EQ(layers->GetData()[i], 0xFF) << i;
    EXPECT_EQ(layers->GetDimension(), kTexDim2DArray);
    EXPECT_EQ(volume->GetDimension(), kTexDim3D);
}

// Writes level 0 by hand, rebuilds, and reads the level behind it. The expected values tell a
// three-dimensional average from a per-slice one.
TEST_F(LayeredTexture, MipRebuildAveragesVolumesInThreeDimensionsAndSlicesOneByOne)
{
    // 2 x 2 x 2 RGBA32: level 1 is the average of all eight texels.
    Texture3D* volume = Made<Texture3D>();
    // Level 0 takes 8 texels x 4 bytes, so level 1 starts at byte 32. The texel values 0 to 112
    // average 56, and each channel adds its own index: channel 3 should give 59. The tolerance of
    // 1 leaves room for rounding in byte formats.
    ASSERT_TRUE(volume->InitializeData(2, 2, 2, kTexFormatRGBA32, true));
    for (int texel = 0; texel < 8; ++texel)
        for (int channel = 0; channel < 4; ++channel)
            volume->GetData()[texel * 4 + channel] = uint8_t(texel * 16 + channel);
    volume->RebuildMipLevels();
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_NEAR(volume->GetData()[32 + channel], (0 + 16 + 32 + 48 + 64 + 80 + 96 + 112) / 8 + channel, 1);

    // A float volume keeps its values exact.
    Texture3D* floats = Made<Texture3D>();
    ASSERT_TRUE(floats->InitializeData(2, 2, 2, kTexFormatRFloat, true));
    for (int texel = 0; texel < 8; ++texel)
    {
        const float value = float(texel) * 0.5f;
        std::memcpy(floats->GetData() + texel * 4, &value, 4);
    }
    floats->RebuildMipLevels();
    float average = 0.0f;
    std::memcpy(&average, floats->GetData() + 32, 4);
    // The values 0, 0.5 up to 3.5 add up to 14, and 14 / 8 = 1.75. Going through 8-bit channels
    // would lose this fraction.
    EXPECT_FLOAT_EQ(average, 1.75f);

    // Each slice of a 2D array rebuilds from its own level 0.
    Texture2DArray* layers = Made<Texture2DArray>();
    ASSERT_TRUE(layers->InitializeData(2, 2, 2, kTexFormatAlpha8, true));
    // A slice is 5 bytes here, 4 for level 0 and 1 for level 1. The averages are 6 and 150; mixing
    // the slices would give 78 for both.
    const uint8_t slices[2][4] = {{0, 4, 8, 12}, {100, 100, 200, 200}};
    for (int slice = 0; slice < 2; ++slice)
        std::memcpy(layers->GetData() + slice * layers->GetSliceSize(), slices[slice], 4);
    layers->RebuildMipLevels();
    EXPECT_NEAR(layers->GetData()[4], 6, 1);
    EXPECT_NEAR(layers->GetData()[layers->GetSliceSize() + 4], 150, 1);
    EXPECT_EQ(layers->GetData()[layers->GetSliceSize()], 100) << "level 0 stays as written";
}

// Runs both texture types, kept readable or not, through one Apply and compares what the device
// received with a copy taken beforehand.
TEST_F(LayeredTexture, ApplyUploadsOnceWithTheColourSpaceRuleAndDropsTheBlockWhenNotReadable)
{
    // Linear mode applies to all four cases, and both types store colour space 1. The difference
    // in the uploaded format therefore comes from the texture type alone.
    ColorSpaceScope linear(kLinearColorSpace);
    struct Case
    {
        bool volume;
        bool readable;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}})
    {
        SCOPED_TRACE(std::string(c.volume ? "volume" : "array") + (c.readable ? " readable" : " not readable"));
        // Forgets the calls of the previous case, so that an upload count of 1 refers to the
        // current texture.
        m_Device.ClearCalls();
        Texture* texture = nullptr;
        uint64_t size = 0;
        std::vector<uint8_t> expected;
        if (c.volume)
        {
            Texture3D* volume = Made<Texture3D>();
            ASSERT_TRUE(volume->InitializeData(4, 4, 2, kTexFormatRGBA32, false));
            volume->GetData()[5] = 42;
            volume->SetStoredColorSpace(1);
            volume->SetReadable(c.readable);
            size = volume->GetDataSize();
            // The copy has to be taken before Apply, because a texture that is not readable gives
            // up its block there and leaves nothing to compare.
            expected.assign(volume->GetData(), volume->GetData() + size);
            volume->Apply(false);
            EXPECT_EQ(m_Device.CountCalls("UploadTexture3D"), 1);
            EXPECT_EQ(volume->GetData() != nullptr, c.readable);
            // The reported size follows the block, so it drops to 0 together with the pointer.
            // Code that needs the size after Apply has to keep it, as this test does.
            EXPECT_EQ(volume->GetDataSize(), c.readable ? size : 0u);
            EXPECT_TRUE(volume->IsUploaded());
            texture = volume;
        }
        else
        {
            Texture2DArray* layers = Made<Texture2DArray>();
            ASSERT_TRUE(layers->InitializeData(4, 4, 3, kTexFormatRGBA32, false));
            // Slices are 4 x 4 x 4 = 64 bytes, so byte 70 lies in the second slice. An upload that
            // sent the first slice only, or repeated it, would not match the expected bytes.
            layers->GetData()[70] = 42;
            layers->SetStoredColorSpace(1);
            layers->SetReadable(c.readable);
            size = layers->GetDataSize();
            expected.assign(layers->GetData(), layers->GetData() + size);
            layers->Apply(false);
            EXPECT_EQ(m_Device.CountCalls("UploadTexture2DArray"), 1);
            EXPECT_EQ(layers->GetData() != nullptr, c.readable);
            EXPECT_EQ(layers->GetSliceSize(), 64u) << "an array keeps its slice size";
            texture = layers;
        }
        const RecordingGfxDevice::Texture* uploaded = m_Device.GetTexture(TextureID(texture->GetMainTextureID()));
        ASSERT_NE(uploaded, nullptr);
        EXPECT_EQ(uploaded->format, GetGraphicsFormat(kTexFormatRGBA32, !c.volume)) << "volumes are always linear";
        EXPECT_EQ(uploaded->bytes, expected);
        // The texture ID must lead back to the same object after the upload, whether or not the
        // CPU block was kept.
        EXPECT_EQ(Texture::FindByTextureID(uint32_t(texture->GetMainTextureID())), texture);
        EXPECT_EQ(m_Device.GetTextureState(TextureID(texture->GetMainTextureID())).name, "Layers");
    }
}

// Missing 3D support does not stop a volume from getting its CPU block; it only keeps Apply from
// uploading. Arrays differ: without support their creation is already refused, as the creation
// table shows.
TEST_F(LayeredTexture, WithoutDeviceSupportNothingUploads)
{
    m_Caps.Caps().has3DTextures = false;
    Texture3D* volume = Made<Texture3D>();
    ASSERT_TRUE(volume->InitializeData(2, 2, 2, kTexFormatRGBA32, false));
    volume->Apply(true);
    EXPECT_EQ(m_Device.CountCalls("UploadTexture3D"), 0);
    EXPECT_FALSE(volume->IsUploaded());
}

// The bytes count up through both slices, so the result shows which slice was read: 0 to 15 come
// from the first, 16 to 31 from the second.
TEST_F(LayeredTexture, ExtractImageCopiesTheFirstSlicesTopLevel)
{
    Texture2DArray* layers = Made<Texture2DArray>();
    ASSERT_TRUE(layers->InitializeData(2, 2, 2, kTexFormatRGBA32, false));
    for (int i = 0; i < 32; ++i)
        layers->GetData()[i] = uint8_t(i);
    uint8_t out[16] = {};
    ImageView destination;
    // The row stride of 8 is 2 pixels x 4 bytes, so the 16-byte buffer is filled without gaps.
    destination.Init(2, 2, 8, kTexFormatRGBA32, out);
    ASSERT_TRUE(layers->ExtractImage(destination, kImageCopyModeCopy));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], i);

    Texture3D* empty = Made<Texture3D>();
    // A texture that never got a block reports failure instead of handing out an image.
    EXPECT_FALSE(empty->ExtractImage(destination, kImageCopyModeCopy));
}

// The byte offset of the stored sides (three 4-byte values in a row).
size_t FindStoredSides(const std::vector<uint8_t>& bytes, int32_t width, int32_t height, int32_t depth)
{
    // Steps by 4 bytes because the sides are stored on 4-byte boundaries. The first match wins, so
    // a caller should confirm it through a neighbouring field.
    for (size_t at = 0; at + 12 <= bytes.size(); at += 4)
        if (PeekInt32(bytes, at) == width && PeekInt32(bytes, at + 4) == height && PeekInt32(bytes, at + 8) == depth)
            return at;
    // Not found is reported as the buffer size, which callers must rule out before they peek or
    // poke at the offset.
    return bytes.size();
}

// Writes one volume and one array, reads them back unchanged, then alters one stored field at a
// time in a copy of the bytes. Each altered form must load without a block, log the mismatch and
// upload nothing.
TEST_F(LayeredTexture, StoredFormsReadBackAndDamagedSizesLeaveNoBlock)
{
    Texture3D* volume = Made<Texture3D>();
    ASSERT_TRUE(volume->InitializeData(4, 2, 8, kTexFormatRGBA32, true));
    // An odd factor gives 256 different byte values before the pattern repeats, so bytes that end
    // up shifted or swapped show in the comparison.
    for (uint64_t i = 0; i < volume->GetDataSize(); ++i)
        volume->GetData()[i] = uint8_t(i * 3);
    const std::vector<uint8_t> volumeBytes = WriteObjectBytes(*volume);
    Texture2DArray* layers = Made<Texture2DArray>();
    ASSERT_TRUE(layers->InitializeData(4, 4, 3, kTexFormatRGB24, true));
    for (uint64_t i = 0; i < layers->GetDataSize(); ++i)
        layers->GetData()[i] = uint8_t(i * 5);
    layers->SetStoredColorSpace(1);
    const std::vector<uint8_t> layerBytes = WriteObjectBytes(*layers);

    Texture3D* volumeBack = Made<Texture3D>();
    ReadObjectBytes(*volumeBack, volumeBytes);
    EXPECT_EQ(volumeBack->GetDepth(), 8);
    EXPECT_EQ(volumeBack->GetMipCount(), volume->GetMipCount());
    ASSERT_EQ(volumeBack->GetDataSize(), volume->GetDataSize());
    EXPECT_EQ(std::memcmp(volumeBack->GetData(), volume->GetData(), size_t(volume->GetDataSize())), 0);
    Texture2DArray* layersBack = Made<Texture2DArray>();
    ReadObjectBytes(*layersBack, layerBytes);
    EXPECT_EQ(layersBack->GetSliceSize(), layers->GetSliceSize());
    EXPECT_EQ(layersBack->GetStoredColorSpace(), 1);
    ASSERT_EQ(layersBack->GetDataSize(), layers->GetDataSize());
    EXPECT_EQ(std::memcmp(layersBack->GetData(), layers->GetData(), size_t(layers->GetDataSize())), 0);

    // Each damaged field: a side, the depth, the format, the mip count and "m_DataSize".
    const size_t widthAt = FindStoredSides(volumeBytes, 4, 2, 8);
    ASSERT_LT(widthAt, volumeBytes.size());
    // The data size is the sixth 4-byte field, 20 bytes after the width. Finding it there (300
    // bytes for 4 x 2 x 8 with four levels) proves both that the search hit the real sides and
    // that the field numbers used below are right.
    ASSERT_EQ(uint32_t(PeekInt32(volumeBytes, widthAt + 20)), volume->GetDataSize()) << "width, height, depth, format, mip count, data size";
    const size_t layerWidthAt = FindStoredSides(layerBytes, 4, 4, 3);
    ASSERT_LT(layerWidthAt, layerBytes.size());
    ASSERT_EQ(uint32_t(PeekInt32(layerBytes, layerWidthAt + 20)), layers->GetDataSize());
    struct Damage
    {
        size_t field; // 0 width ... 5 data size
        int32_t value;
    };
    // Some values are impossible in themselves, such as a side of -2 or a depth of 0. Others are
    // valid but contradict the rest: a width of 8 needs 149 texels x 4 = 596 bytes in four levels
    // where 300 are stored. Checking each field against its limits alone would let that one
    // through.
    const Damage damages[] = {{0, 8}, {0, 100000}, {1, -2}, {2, 16}, {2, 0}, {3, 10}, {3, 77}, {4, 9}, {4, 0}, {5, 12}};
    for (const Damage& d : damages)
    {
        SCOPED_TRACE("field " + std::to_string(d.field) + " = " + std::to_string(d.value));
        // A fresh copy for each row, so that only one field is wrong at a time.
        std::vector<uint8_t> damaged = volumeBytes;
        PokeInt32(damaged, widthAt + 4 * d.field, d.value);
        LogCapture log;
        Texture3D* broken = Made<Texture3D>();
        ReadObjectBytes(*broken, damaged);
        EXPECT_EQ(broken->GetData(), nullptr);
        EXPECT_EQ(broken->GetDataSize(), 0u);
        EXPECT_TRUE(AnyErrorContains(log, "Texture3D 'Layers' was stored with image data that does not fit"));
        // Waking follows loading in the normal order, so a form that lost its block has to pass
        // this step without an upload as well.
        broken->OnAfterLoad(kDefaultAwakeFromLoad);
        EXPECT_FALSE(broken->IsUploaded()) << "nothing reaches the device from a damaged form";

        // The same field number works for the array, because its sides, format, mip count and data
        // size lie in the same order. Both types share one log here; the type name at the start of
        // each text keeps the two checks apart.
        std::vector<uint8_t> damagedLayers = layerBytes;
        PokeInt32(damagedLayers, layerWidthAt + 4 * d.field, d.value);
        Texture2DArray* brokenLayers = Made<Texture2DArray>();
        ReadObjectBytes(*brokenLayers, damagedLayers);
        EXPECT_EQ(brokenLayers->GetData(), nullptr);
        EXPECT_TRUE(AnyErrorContains(log, "Texture2DArray 'Layers' was stored with image data that does not fit"));
    }
}

// A volume as data of the first version stored it: a mip-map flag in place of the mip count.
struct FormerVolume
{
    // The stored data carries the current type's name, so that it is read as a Texture3D.
    static const char* GetTypeString() { return "Texture3D"; }
    template<class T>
    void Transfer(T& transfer)
    {
        // Marks the data as version 1, the version in which the reader has to expect the flag
        // instead of a count.
        transfer.SetVersion(1);
        transfer.Transfer(name, "m_Name");
        transfer.Align();
        transfer.Transfer(fallback, "m_ForcedFallbackFormat");
        transfer.Transfer(downscale, "m_DownscaleFallback");
        transfer.Align();
        // The order and the Align calls form the stored layout. Fields of one byte are followed by
        // padding before the next 4-byte value; moving one of them changes the offsets of
        // everything after it.
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(depth, "m_Depth");
        transfer.Transfer(format, "m_Format");
        transfer.Transfer(mipMap, "m_MipMap");
        transfer.Align();
        transfer.Transfer(dataSizeField, "m_DataSize");
        transfer.Transfer(settings, "m_TextureSettings");
        transfer.Transfer(readable, "m_IsReadable");
        transfer.Align();
        transfer.TransferTypelessSize(dataSize, "image data");
        // Takes dataSize bytes straight from the vector, so the vector must have been resized to
        // that length before the object is stored.
        transfer.TransferTypelessBytes(dataSize, bytes.data());
    }
    core::string name = "Old volume";
    int32_t fallback = 4;
    bool downscale = false;
    int32_t width = 8, height = 4, depth = 2, format = kTexFormatRGBA32;
    bool mipMap = true, readable = true;
    uint32_t dataSizeField = 0;
    GLTextureSettings settings;
    int32_t dataSize = 0;
    std::vector<uint8_t> bytes;
};

// Derives the mip count from the flag: set means the full chain, clear means one level. The stored
// size must then match that chain exactly, neither shorter nor longer.
TEST_F(LayeredTexture, AFirstVersionVolumeTakesItsChainFromTheMipMapFlag)
{
    struct Case
    {
        bool mipMap;
        int mipCount;
        int sizeChange; // bytes added to the chain the flag gives; anything but 0 is damage
        bool loads;
    };
    for (const Case c : {Case{true, 4, 0, true}, Case{false, 1, 0, true}, Case{true, 4, -4, false}, Case{false, 1, 64, false}})
    {
        SCOPED_TRACE(testing::Message() << "mip map " << c.mipMap << " size change " << c.sizeChange);
        FormerVolume former;
        former.mipMap = c.mipMap;
        // With the flag set, 8 x 4 x 2 gives 64 + 8 + 2 + 1 = 75 texels or 300 bytes; without it,
        // 64 texels or 256 bytes. The damaged cases store 296 and 320.
        const uint64_t chain = Texture3D::ComputeVolumeByteSize(8, 4, 2, kTexFormatRGBA32, c.mipCount);
        former.dataSizeField = uint32_t(int64_t(chain) + c.sizeChange);
        // Both stored sizes get the same value, even in the damaged cases. They agree with each
        // other, so the mismatch can only be found by computing the chain from the sides, format
        // and flag.
        former.dataSize = int32_t(former.dataSizeField);
        former.bytes.resize(size_t(former.dataSize));
        for (size_t i = 0; i < former.bytes.size(); ++i)
            former.bytes[i] = uint8_t(i * 7);
        former.settings.m_FilterMode = kTexFilterNearest;
        const StoredData stored = Store(former);
        Texture3D* loaded = Made<Texture3D>();
        LogCapture log;
        ASSERT_TRUE(ReadObjectTolerantly(*loaded, stored));
        EXPECT_STREQ(loaded->GetName(), "Old volume");
        if (!c.loads)
        {
            EXPECT_EQ(loaded->GetData(), nullptr);
            EXPECT_TRUE(AnyErrorContains(log, "Texture3D 'Old volume' was stored with image data that does not fit"));
            // The name is still read from a damaged form, but there is no block left for the
            // checks below.
            continue;
        }
        EXPECT_EQ(loaded->GetMipCount(), c.mipCount) << "8 x 4 x 2 has four levels";
        EXPECT_EQ(loaded->GetDepth(), 2);
        // The settings come after the replaced field, so a filter mode that survives shows that
        // the reader stayed in step past the flag.
        EXPECT_EQ(loaded->GetFilterMode(), kTexFilterNearest);
        ASSERT_EQ(loaded->GetDataSize(), chain);
        EXPECT_EQ(std::memcmp(loaded->GetData(), former.bytes.data(), size_t(chain)), 0);
        EXPECT_TRUE(log.Entries().empty());
    }
}
}

// Waking for any reason but creation by code reaches for a streamed array's pending upload (here
// none was queued, which the texture reports); made by code, a texture without a block stays quiet.
TEST_F(LayeredTexture, WakingReachesForAStreamedUploadForEveryReasonButCreationByCode)
{
    Texture2DArray* source = Made<Texture2DArray>();
    ASSERT_TRUE(source->InitializeData(2, 2, 2, kTexFormatRGBA32, false));
    std::vector<uint8_t> stored = WriteObjectBytes(*source);
    // The stored size, the bytes, then an empty range (offset, size, path length).
    const size_t dataAt = stored.size() - 12 - size_t(source->GetDataSize()) - 4;
    // The offset was counted back from the end, so this confirms that the tail has the assumed
    // layout before it is cut off.
    ASSERT_EQ(uint32_t(PeekInt32(stored, dataAt)), source->GetDataSize());
    stored.resize(dataAt);
    const std::string path = "archive:/layers.resS";
    // The new tail in stored order: no inline bytes, then a range with offset 0, the 32 bytes of
    // the 2 x 2 x 2 array and the length of the path. An inline size of 0 with a filled range is
    // what makes the array count as streamed.
    for (const uint32_t value : {0u, 0u, uint32_t(source->GetDataSize()), uint32_t(path.size())})
    {
        stored.resize(stored.size() + 4);
        std::memcpy(stored.data() + stored.size() - 4, &value, 4);
    }
    stored.insert(stored.end(), path.begin(), path.end());
    // Pads the path to a 4-byte boundary. The present path has 20 characters and adds no padding
    // of its own, but a different one might.
    while (stored.size() % 4 != 0)
        stored.push_back(0);

    struct Case
    {
        int mode;
        bool reaches;
    };
    // Creation by code stays quiet only on its own. Combined with activation it reaches for the
    // upload, so the mode has to be compared as a whole and not tested for the creation bit.
    const Case cases[] = {
        {kDefaultAwakeFromLoad, false},
        {kInstantiateOrCreateFromCodeAwakeFromLoad, false},
        {kLoadedFromFileAwakeFromLoad, true},
        {kThreadedAwakeFromLoad, true},
        {kDidLoadFromDisk, true},
        {kActivateAwakeFromLoad | kInstantiateOrCreateFromCodeAwakeFromLoad, true},
        {kAnimationAwakeFromLoad, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        // Each mode gets a newly read array, so no state from an earlier wake-up carries over.
        Texture2DArray* streamed = Made<Texture2DArray>();
        ReadObjectBytes(*streamed, stored);
        ASSERT_TRUE(streamed->HasStreamedData());
        ASSERT_EQ(streamed->GetData(), nullptr);
        // Opened after reading, so that only messages from waking are searched.
        LogCapture log;
        streamed->OnAfterLoad(AwakeFromLoadMode(c.mode));
        EXPECT_EQ(AnyErrorContains(log, "No texture data available"), c.reaches);
        EXPECT_FALSE(streamed->IsUploaded());
    }
}
