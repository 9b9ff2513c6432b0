// Copies between textures and conversion into another format, over the recording device: every
// refusal with its text and the object it names, nothing copied then; readable CPU data kept in
// step with the device copy of each form; sums of script coordinates that must not wrap.
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/CopyTexture.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Graphics/Tests/OpenTextureCaps.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Tests/Support/ColorSpaceScope.h"

#include <gtest/gtest.h>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The block-compressed format of 4 x 4 blocks of 8 bytes.
constexpr int32_t kDXT1 = 10;

// Readable textures of a few kinds over the recording device, with capabilities that take every
// format; the textures go with the test.
class CopyTexture : public ::testing::Test
{
protected:
    void SetUp() override { OpenTextureCaps(m_Caps.Caps()); }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the recording device and
        // its scope are still in place while the textures are deleted. Leaving this to a
        // destructor would make it depend on the order of the members below.
        for (Texture* texture : m_Textures)
            DeleteObject(texture);
    }

    // A readable 2D texture whose every byte is (index * seed) & 255.
    Texture2D* Made(int size, int32_t format, bool mips, int seed)
    {
        Texture2D* texture = CreateObject<Texture2D>();
        // The texture is listed before it is allocated, so a failed allocation still leaves it to
        // TearDown. The check below is an EXPECT because an ASSERT returns without a value and
        // cannot stand in a function that returns a pointer.
        m_Textures.push_back(texture);
        // The flag and not the mip count of -1 decides the levels here: a 4 x 4 texture gets three
        // with kFlagMipChain and one without, the counts that the refusal texts report.
        EXPECT_TRUE(texture->ValidateAndAllocate(size, size, format, mips ? Texture2D::kFlagMipChain : 0, 1, -1));
        Fill(const_cast<uint8_t*>(texture->GetImageData()), texture->GetImageDataSize(), seed);
        texture->m_IsReadable = true;
        return texture;
    }
    Cubemap* MadeCube(int size, int seed)
    {
        // One mip level per face and no call that marks the cube readable: the conversion tests
        // that use it look at the recorded calls, not at the cube's bytes.
        Cubemap* texture = CreateObject<Cubemap>();
        m_Textures.push_back(texture);
        EXPECT_TRUE(texture->ValidateAndAllocate(size, size, kTexFormatRGBA32, 0, 6, 1));
        Fill(const_cast<uint8_t*>(texture->GetImageData()), texture->GetImageDataSize(), seed);
        return texture;
    }
    Texture2DArray* MadeArray(int size, int depth, int seed)
    {
        Texture2DArray* texture = CreateObject<Texture2DArray>();
        m_Textures.push_back(texture);
        // No mip chain, so a 4 x 4 slice of RGBA32 is 64 bytes and the slices follow each other
        // directly. Copies from one slice to another are checked by that offset.
        EXPECT_TRUE(texture->InitializeData(size, size, depth, kTexFormatRGBA32, false));
        Fill(texture->GetData(), size_t(texture->GetDataSize()), seed);
        texture->SetReadable(true);
        return texture;
    }
    // A 2D render texture of that side and format, not yet made on the device.
    RenderTexture* Target(int size, int colorFormat)
    {
        RenderTexture* texture = CreateObject<RenderTexture>();
        m_Textures.push_back(texture);
        RenderTextureDescriptor desc;
        desc.width = size;
        desc.height = size;
        desc.colorFormat = colorFormat;
        desc.depthFormat = 0;
        desc.dimension = 2;
        EXPECT_TRUE(texture->SetRenderTextureDesc(desc));
        return texture;
    }
    // Writes index * seed + 1 in the low eight bits: seed 3 gives 1, 4, 7, and index 85 gives 256,
    // stored as 0. Each fill begins with 1, and two seeds agree wherever index times their
    // difference is a multiple of 256. Seeds 3 and 5 therefore agree at indices 0 and 128 but
    // differ between them, enough to tell source bytes from old destination bytes.
    static void Fill(uint8_t* bytes, size_t size, int seed)
    {
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i * size_t(seed) + 1);
    }
    static std::vector<uint8_t> Bytes(const Texture2D& texture)
    {
        return std::vector<uint8_t>(texture.GetImageData(), texture.GetImageData() + texture.GetImageDataSize());
    }
    // Adds up the three device calls a copy may end in, so zero means that nothing reached the
    // device by any route. The names have to match whole: the depth test expects a sum of 1 after
    // one CopyTextureElement, which a match by prefix would count twice.
    int DeviceCopies() const
    {
        return m_Device.CountCalls("CopyTexture") + m_Device.CountCalls("CopyTextureElement") + m_Device.CountCalls("CopyTextureRegion");
    }

    GraphicsCapsScope m_Caps;
    // The scope below refers to this device, so the device is declared first. Members are
    // destroyed in reverse order, which ends the scope while the device it names still exists.
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    std::vector<Texture*> m_Textures;
};
// Conversion over the same textures, with the drawing layer's part replaced by one that makes the
// temporary texture itself and writes down what it is asked for.
class ConvertTexture : public CopyTexture
{
protected:
    // The base call comes first because it fills in the capabilities. Setting copyTextureSupport
    // before it would leave the value to whatever OpenTextureCaps writes.
    void SetUp() override
    {
        CopyTexture::SetUp();
        m_Caps.Caps().copyTextureSupport = 0x10;
        // The hooks are one shared set reached by reference, so they are copied before being
        // replaced and written back in TearDown. Without that, later tests would draw through
        // these lambdas.
        m_SavedHooks = GetConvertTextureHooks();
        s_Steps.clear();
        s_Temporary = nullptr;
        ConvertTextureHooks& hooks = GetConvertTextureHooks();
        // Records the request as text and builds a render texture to match, with dimension 4 for a
        // cube and 2 otherwise. The sRGB choice is only written down. The texture is not put in
        // m_Textures: s_Temporary alone refers to it, and a second request before it is deleted
        // would lose the first texture.
        hooks.getTemporary = [](int width, int height, int renderFormat, bool sRGB, bool cube) {
            s_Steps.push_back("take " + std::to_string(width) + "x" + std::to_string(height) + " format " + std::to_string(renderFormat) +
                              (sRGB ? " sRGB" : " linear") + (cube ? " cube" : " 2D"));
            RenderTextureDescriptor desc;
            desc.width = width;
            desc.height = height;
            desc.colorFormat = renderFormat;
            desc.depthFormat = 0;
            desc.dimension = cube ? 4 : 2;
            s_Temporary = CreateObject<RenderTexture>();
            s_Temporary->SetRenderTextureDesc(desc);
            return s_Temporary;
        };
        // Only notes the release and whether it was given the texture handed out. The texture
        // stays alive on purpose of the checks, which read its texture ID after the conversion has
        // returned.
        hooks.releaseTemporary = [](RenderTexture* texture) {
            s_Steps.push_back(texture == s_Temporary ? "release" : "release another");
        };
        hooks.blit = [](Texture*, RenderTexture* destination) {
            // A real draw makes the target on activation.
            destination->Create();
            // The mip setting and the device's sRGB-write state are read at the moment of the
            // draw. Both may differ once the conversion has returned, so this text is the tests'
            // only sight of them.
            s_Steps.push_back(std::string("blit") + (destination->HasMipMap() ? " into mips" : "") +
                              (GetGfxDevice().GetSRGBWrite() ? " sRGB" : ""));
        };
        hooks.blitCubeFace = [](Texture*, RenderTexture*, int face) { s_Steps.push_back("face " + std::to_string(face)); };
    }
    void TearDown() override
    {
        // The hooks go back first, then the temporary texture is deleted, then the base deletes
        // the others. A test that deletes the temporary itself must also null s_Temporary, or it
        // would be deleted twice here.
        GetConvertTextureHooks() = m_SavedHooks;
        if (s_Temporary != nullptr)
            DeleteObject(s_Temporary);
        s_Temporary = nullptr;
        CopyTexture::TearDown();
    }

    ConvertTextureHooks m_SavedHooks;
    // The hook lambdas capture nothing, so what they share with the tests has to be static.
    // Statics outlive a test, which is why SetUp clears both.
    static inline std::vector<std::string> s_Steps;
    static inline RenderTexture* s_Temporary = nullptr;
};

// Each row breaks one rule and expects the text of that rule alone, so the table also fixes the
// order of the checks wherever a call breaks more than one. The two destinations that could most
// easily be written, b and rgb, are compared byte for byte at the end.
TEST_F(CopyTexture, EveryRefusalLogsItsTextOnceForTheObjectItNamesAndCopiesNothing)
{
    Texture2D* a = Made(4, kTexFormatRGBA32, true, 3);
    Texture2D* b = Made(4, kTexFormatRGBA32, true, 5);
    Texture2D* large = Made(8, kTexFormatRGBA32, true, 7);
    Texture2D* single = Made(4, kTexFormatRGBA32, false, 9);
    // Same side and same number of mips as a, so type, size and mip checks pass and the data size
    // is what differs: 64 + 16 + 4 = 84 bytes against 48 + 12 + 3 = 63. For mip 0 alone it is 64
    // against 48.
    Texture2D* rgb = Made(4, kTexFormatRGB24, true, 11);
    Texture2DArray* array = MadeArray(4, 2, 13);
    const std::vector<uint8_t> bBefore = Bytes(*b), rgbBefore = Bytes(*rgb);
    const int src = a->GetInstanceID(), dst = b->GetInstanceID();

    struct Case
    {
        // The call is kept as a function so that it runs inside the loop, under a LogCapture of
        // its own, and not while the table is built.
        std::function<bool()> call;
        std::string message;
        int instanceID;
    };
    // The leading :: picks the free function, since the bare name inside a test is the fixture
    // class. The fitting rows work on sides of 4: 2 + 3 = 5 is too wide, and 1 + INT_MAX would
    // become negative in 32 bits and look small enough. Mip 1 of the destination is 2 wide, so 1 +
    // 2 = 3 does not fit there. Errors about a pair of textures or a region name the source, while
    // a bad destination mip or element names the destination.
    const Case cases[] = {
        {[&] { return ::CopyTexture(nullptr, b); }, "Graphics.CopyTexture called with null source texture", 0},
        {[&] { return ::CopyTexture(a, nullptr); }, "Graphics.CopyTexture called with null destination texture", 0},
        {[&] { return ::CopyTexture(a, array); }, "Graphics.CopyTexture called with mismatching texture types (src=2 dst=5)", src},
        {[&] { return ::CopyTexture(a, large); }, "Graphics.CopyTexture called with mismatching texture sizes (src 4x4x1 dst 8x8x1)", src},
        {[&] { return ::CopyTexture(a, single); }, "Graphics.CopyTexture called with mismatching mip counts (src 3 dst 1)", src},
        {[&] { return ::CopyTexture(a, a); }, "Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture.", src},
        {[&] { return ::CopyTexture(a, rgb); },
         "Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are incompatible? (srcsize=84 dstsize=63)", src},
        {[&] { return CopyTextureMip(a, 0, 3, b, 0, 0); }, "Graphics.CopyTexture called with invalid source mip level (got 3, have 3 mips)", src},
        {[&] { return CopyTextureMip(a, 0, 0, b, 0, -1); },
         "Graphics.CopyTexture called with invalid destination mip level (got -1, have 3 mips)", dst},
        {[&] { return CopyTextureMip(a, 1, 0, b, 0, 0); },
         "Graphics.CopyTexture called with invalid source element index (got 1, have 1 elements/layers)", src},
        {[&] { return CopyTextureMip(single, 0, 0, array, 2, 0); },
         "Graphics.CopyTexture called with invalid destination element index (got 2, have 2 elements/layers)", array->GetInstanceID()},
        {[&] { return CopyTextureMip(a, 0, 1, a, 0, 1); },
         "Graphics.CopyTexture called with identical source and destination element (srcElement 0, srcMip 1, dstElement 0, dstMip 1).", src},
        {[&] { return CopyTextureMip(a, 0, 0, b, 0, 1); }, "Graphics.CopyTexture called with mismatching sizes (src 4x4 dst 2x2)", src},
        {[&] { return CopyTextureMip(a, 0, 0, rgb, 0, 0); },
         "Graphics.CopyTexture called with mismatching mip data sizes, perhaps formats are incompatible? (srcsize=64 dstsize=48)", src},
        {[&] { return CopyTextureElement(a, 0, single, 0); }, "Graphics.CopyTexture called with mismatching mip counts (src 3 dst 1)", src},
        {[&] { return CopyTextureRect(a, 0, 0, -1, 0, 1, 1, b, 0, 0, 0, 0); },
         "Graphics.CopyTexture called with negative region coordinate or size (srcX -1, srcY 0, srcWidth 1, srcHeight 1, dstX 0, dstY 0)", src},
        {[&] { return CopyTextureRect(a, 0, 0, 0, 0, 1, 1, b, 0, 0, 0, -2); },
         "Graphics.CopyTexture called with negative region coordinate or size (srcX 0, srcY 0, srcWidth 1, srcHeight 1, dstX 0, dstY -2)", src},
        {[&] { return CopyTextureRect(a, 0, 0, 2, 0, 3, 1, b, 0, 0, 0, 0); },
         "Graphics.CopyTexture called with region not fitting in source element (srcX 2, srcY 0, srcWidth 3, srcHeight 1, srcMip 0)", src},
        // Sums that wrap in 32 bits would pass the fitting checks.
        {[&] { return CopyTextureRect(a, 0, 0, 1, 0, INT_MAX, 1, b, 0, 0, 0, 0); },
         "Graphics.CopyTexture called with region not fitting in source element (srcX 1, srcY 0, srcWidth 2147483647, srcHeight 1, srcMip 0)",
         src},
        {[&] { return CopyTextureRect(a, 0, 0, 0, 0, 2, 2, b, 0, 1, 1, 0); },
         "Graphics.CopyTexture called with region not fitting in destination element (dstX 1, dstY 0, srcWidth 2, srcHeight 2, dstMip 1)", src},
        {[&] { return CopyTextureRect(a, 0, 0, 0, 0, 1, 1, b, 0, 0, 0, INT_MAX); },
         "Graphics.CopyTexture called with region not fitting in destination element (dstX 0, dstY 2147483647, srcWidth 1, srcHeight 1, "
         "dstMip 0)",
         src},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        LogCapture log;
        EXPECT_FALSE(c.call());
        // Exactly one entry is required, which also makes the index 0 below valid. As an ASSERT it
        // ends the whole test at the first row that logs nothing or logs twice.
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.message);
        EXPECT_EQ(log.Entries()[0].instanceID, c.instanceID);
    }
    // Counted over all rows together: a refusal has to come before any device call, not after part
    // of the copy is done.
    EXPECT_EQ(DeviceCopies(), 0);
    EXPECT_EQ(Bytes(*b), bBefore);
    EXPECT_EQ(Bytes(*rgb), rgbBefore);
}

TEST_F(CopyTexture, EachFormKeepsTheReadableDataInStepWithTheDeviceCopy)
{
    Texture2D* a = Made(4, kTexFormatRGBA32, true, 3);
    const std::vector<uint8_t> source = Bytes(*a);
    // The recorded arguments are one comma-separated string that starts with the source's texture
    // ID, so this prefix serves the checks below that copy from a.
    const std::string ids = std::to_string(a->GetTextureID()) + ", ";

    Texture2D* whole = Made(4, kTexFormatRGBA32, true, 5);
    // This capture stays open to the end of the test, where it must still be empty: no successful
    // copy below may log even a warning.
    LogCapture log;
    EXPECT_TRUE(::CopyTexture(a, whole));
    EXPECT_EQ(Bytes(*whole), source);
    ASSERT_EQ(m_Device.FindCalls("CopyTexture").size(), 1u);
    EXPECT_EQ(m_Device.FindCalls("CopyTexture")[0].args, ids + std::to_string(whole->GetTextureID()));

    // Every mip of the element, each one a device copy of its own.
    Texture2D* element = Made(4, kTexFormatRGBA32, true, 7);
    EXPECT_TRUE(CopyTextureElement(a, 0, element, 0));
    EXPECT_EQ(Bytes(*element), source);
    const std::vector<RecordingGfxDevice::Call> elementCalls = m_Device.FindCalls("CopyTextureElement");
    // A 4 x 4 chain has levels of side 4, 2 and 1, hence three calls. The last one goes from
    // element 0, mip 2 to element 0, mip 2.
    ASSERT_EQ(elementCalls.size(), 3u);
    EXPECT_EQ(elementCalls[2].args, ids + "0, 2, " + std::to_string(element->GetTextureID()) + ", 0, 2");

    // One mip: only its bytes (64 of mip 0, then 16 of mip 1) change.
    Texture2D* mip = Made(4, kTexFormatRGBA32, true, 9);
    std::vector<uint8_t> expected = Bytes(*mip);
    std::memcpy(expected.data() + 64, source.data() + 64, 16);
    EXPECT_TRUE(CopyTextureMip(a, 0, 1, mip, 0, 1));
    EXPECT_EQ(Bytes(*mip), expected);

    // A 2 x 1 rectangle from (1, 2) of mip 0 placed at (0, 3): rows of 16 bytes.
    Texture2D* rect = Made(4, kTexFormatRGBA32, true, 11);
    expected = Bytes(*rect);
    // Texels are 4 bytes, so the source starts at 2 * 16 + 1 * 4 = byte 36, the destination at 3 *
    // 16 = byte 48, and two texels are 8 bytes. The rest of the expected data stays as filled,
    // which would show a copy of whole rows.
    std::memcpy(expected.data() + 3 * 16, source.data() + 2 * 16 + 4, 8);
    EXPECT_TRUE(CopyTextureRect(a, 0, 0, 1, 2, 2, 1, rect, 0, 0, 0, 3));
    EXPECT_EQ(Bytes(*rect), expected);
    ASSERT_EQ(m_Device.FindCalls("CopyTextureRegion").size(), 1u);
    // The order is source element and mip, then x, y, width and height, then the destination's ID,
    // element, mip, x and y.
    EXPECT_EQ(m_Device.FindCalls("CopyTextureRegion")[0].args, ids + "0, 0, 1, 2, 2, 1, " + std::to_string(rect->GetTextureID()) + ", 0, 0, 0, 3");

    // An empty region passes and reaches the device; other elements and mips of one texture may be copied.
    EXPECT_TRUE(CopyTextureRect(a, 0, 0, 4, 4, 0, 0, rect, 0, 0, 4, 4));
    Texture2DArray* array = MadeArray(4, 2, 13);
    std::vector<uint8_t> arrayExpected(array->GetData(), array->GetData() + array->GetDataSize());
    // Slice 1 starts at byte 64. The expected bytes are put together before the copy, because
    // source and destination are the same block. The copy is allowed since the elements differ;
    // the same element and mip would be refused.
    std::memcpy(arrayExpected.data() + 64, array->GetData(), 64);
    EXPECT_TRUE(CopyTextureMip(array, 0, 0, array, 1, 0));
    EXPECT_EQ(std::vector<uint8_t>(array->GetData(), array->GetData() + array->GetDataSize()), arrayExpected);
    EXPECT_TRUE(log.Entries().empty());
}

// The two calls differ in which side is compressed. When both are, a single warning names the
// source, so the source is looked at first; the destination is named only when the source is a
// plain format.
TEST_F(CopyTexture, ARegionOfCompressedDataWarnsAndCopiesOnlyOnTheDevice)
{
    Texture2D* a = Made(4, kDXT1, false, 3);
    Texture2D* b = Made(4, kDXT1, false, 5);
    Texture2D* plain = Made(4, kTexFormatRGBA32, false, 7);
    const std::vector<uint8_t> bBefore = Bytes(*b), plainBefore = Bytes(*plain);
    LogCapture log;
    // The region is the whole 4 x 4 mip, exactly one block, so it is the format and not a split
    // block that keeps the CPU data from being copied.
    EXPECT_TRUE(CopyTextureRect(a, 0, 0, 0, 0, 4, 4, b, 0, 0, 0, 0));
    EXPECT_TRUE(CopyTextureRect(plain, 0, 0, 0, 0, 4, 4, b, 0, 0, 0, 0));
    const std::vector<std::string> expected = {
        "Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (source texture format 10)",
        "Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (destination texture format 10)"};
    EXPECT_EQ(log.Messages(), expected);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].instanceID, a->GetInstanceID());
    EXPECT_EQ(log.Entries()[1].instanceID, b->GetInstanceID());
    // The call succeeds and the device copy is made, yet b's CPU bytes stay as they were. After
    // such a copy the readable data no longer matches the device texture.
    EXPECT_EQ(Bytes(*b), bBefore);
    EXPECT_EQ(Bytes(*plain), plainBefore);
    EXPECT_EQ(m_Device.CountCalls("CopyTextureRegion"), 2);
}

// A depth render texture's region copy is the element copy when it covers the whole mip from
// (0, 0), and any other region is refused; a render texture that cannot be made refuses the copy
// with the text of its side, which names no object.
TEST_F(CopyTexture, DepthRegionsCopyWholeSubresourcesAndRenderTexturesThatCannotBeMadeAreRefused)
{
    Texture2D* a = Made(4, kTexFormatRGBA32, false, 3);
    // Neither target is made beforehand. The copy has to make both itself before the device can be
    // given their texture IDs.
    RenderTexture* depthA = Target(8, kRTFormatDepth);
    RenderTexture* depthB = Target(8, kRTFormatDepth);
    {
        LogCapture log;
        EXPECT_TRUE(CopyTextureRect(depthA, 0, 0, 0, 0, 8, 8, depthB, 0, 0, 0, 0));
        EXPECT_TRUE(log.Entries().empty()) << log.Text();
    }
    EXPECT_EQ(m_Device.CountCalls("CopyTextureRegion"), 0);
    ASSERT_EQ(m_Device.FindCalls("CopyTextureElement").size(), 1u);
    EXPECT_EQ(m_Device.FindCalls("CopyTextureElement")[0].args,
              std::to_string(depthA->GetTextureID()) + ", 0, 0, " + std::to_string(depthB->GetTextureID()) + ", 0, 0");

    // Not made: the device takes no non-power-of-two render texture.
    m_Caps.Caps().npotRenderTextureSupport = 0;
    // The descriptor is accepted here and the refusal comes only when a copy tries to make the
    // texture. Side 12 also differs from the 4 of a, yet the creation text is the one expected, so
    // making the texture comes before comparing sizes.
    RenderTexture* unmade = Target(12, kRTFormatARGB32);
    const std::string depthText = "Graphics.CopyTexture called with depth resource with region not fitting whole subresource";
    struct Case
    {
        std::function<bool()> call;
        std::string message;
        int instanceID;
    };
    // The three depth rows all fit inside 8 x 8, so the general fitting checks let them through.
    // They fail for being 4 of 8 texels wide, for starting at x 4, and for being placed at (4, 4).
    const Case cases[] = {
        {[&] { return CopyTextureRect(depthA, 0, 0, 0, 0, 4, 8, depthB, 0, 0, 0, 0); }, depthText, depthA->GetInstanceID()},
        {[&] { return CopyTextureRect(depthA, 0, 0, 4, 0, 4, 8, depthB, 0, 0, 0, 0); }, depthText, depthA->GetInstanceID()},
        {[&] { return CopyTextureRect(depthA, 0, 0, 0, 0, 4, 4, depthB, 0, 0, 4, 4); }, depthText, depthA->GetInstanceID()},
        {[&] { return ::CopyTexture(unmade, a); }, "Graphics.CopyTexture source render texture could not be created.", 0},
        {[&] { return ::CopyTexture(a, unmade); }, "Graphics.CopyTexture destination render texture could not be created.", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        LogCapture log;
        EXPECT_FALSE(c.call());
        // Guards the calls to back() below, which are undefined on an empty list.
        ASSERT_FALSE(log.Entries().empty());
        // The render texture's own refusal comes first.
        EXPECT_EQ(log.Entries().back().message, c.message);
        EXPECT_EQ(log.Entries().back().instanceID, c.instanceID);
    }
    // The one copy is the whole-mip copy made at the start of the test; the refused rows add none.
    EXPECT_EQ(DeviceCopies(), 1);
}

TEST_F(ConvertTexture, ConversionRefusesUnsupportedCasesBeforeDrawing)
{
    Texture2D* a = Made(4, kTexFormatRGBA32, false, 3);
    Texture2D* half = Made(4, kTexFormatRGBAHalf, false, 5);
    Texture2D* compressed = Made(4, kDXT1, false, 7);
    Texture2DArray* array = MadeArray(4, 2, 9);
    Cubemap* cube = MadeCube(4, 11);
    RenderTexture* target = Target(4, kRTFormatARGB32);
    struct Case
    {
        int copySupport;
        std::function<bool()> call;
        std::string message;
    };
    // The first row has every lower bit set but not 0x10 and is refused, while the other rows have
    // 0x10 alone and get as far as their own check. A bad source element is reported in the words
    // of CopyTexture, as the conversion shares that check.
    const Case cases[] = {
        {0x0F, [&] { return ::ConvertTexture(a, 0, half, 0); }, "Graphics.ConvertTexture is not supported on the target device."},
        {0x10, [&] { return ::ConvertTexture(a, 0, compressed, 0); },
         "Unsupported destination format in Graphics.ConvertTexture (10). This is likely because the device does not support this format as a "
         "rendertarget format."},
        {0x10, [&] { return ::ConvertTexture(a, 0, target, 0); },
         "Graphics.ConvertTexture called with a RenderTexture destination.  Please use Graphics.Blit instead."},
        {0x10, [&] { return ::ConvertTexture(a, 1, half, 0); },
         "Graphics.CopyTexture called with invalid source element index (got 1, have 1 elements/layers)"},
        // Sources that are neither 2D nor a cube would copy undefined texels.
        {0x10, [&] { return ::ConvertTexture(array, 0, half, 0); },
         "Graphics.ConvertTexture called with unsupported source and destination texture types (src=5 dst=2)"},
        {0x10, [&] { return ::ConvertTexture(cube, 0, half, 0); },
         "Graphics.ConvertTexture called with unsupported source and destination texture types (src=4 dst=2)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        m_Caps.Caps().copyTextureSupport = c.copySupport;
        LogCapture log;
        EXPECT_FALSE(c.call());
        // Comparing the whole list demands one message and no other, so a refusal may not be
        // followed by a second one from a later step.
        EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message});
    }
    EXPECT_EQ(DeviceCopies(), 0);
    // No render surface was made either, so the refusals come before a temporary texture is set up
    // and the render texture given as destination is left unmade.
    EXPECT_EQ(m_Device.CountCalls("CreateRenderColorSurface"), 0);
}

TEST_F(ConvertTexture, ATwoDimensionalSourceIsDrawnOnceAndEveryLevelCopiedIntoTheDestinationElement)
{
    Texture2D* a = Made(4, kTexFormatRGBA32, true, 3);
    Texture2D* half = Made(4, kTexFormatRGBAHalf, true, 5);
    // Switched on beforehand so that both halves show: the recorded blit has no sRGB mark, so the
    // conversion turned the state off for the draw, and the check below finds it on again.
    m_Device.SetSRGBWrite(true);
    LogCapture log;
    ASSERT_TRUE(::ConvertTexture(a, 0, half, 0));
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
    // One draw serves all three levels. The request for the temporary texture says nothing about
    // mips, so the conversion turns them on itself after taking it, and only when the destination
    // has a chain.
    EXPECT_EQ(s_Steps, (std::vector<std::string>{"take 4x4 format 2 linear 2D", "blit into mips", "release"}));
    EXPECT_TRUE(m_Device.GetSRGBWrite()) << "the device's sRGB state is put back";
    const std::vector<RecordingGfxDevice::Call> copies = m_Device.FindCalls("CopyTextureElement");
    ASSERT_EQ(copies.size(), 3u);
    const std::string ids = std::to_string(s_Temporary->GetTextureID()) + ", 0, ";
    for (int mip = 0; mip < 3; ++mip)
        EXPECT_EQ(copies[size_t(mip)].args, ids + std::to_string(mip) + ", " + std::to_string(half->GetTextureID()) + ", 0, " + std::to_string(mip));
}

// With a plain cube as destination all six faces are drawn although one is wanted: only element 2
// of the temporary cube is copied, into element 4 of the destination.
TEST_F(ConvertTexture, ACubeIntoACubeDrawsEveryFaceAndCopiesTheSourceElement)
{
    Cubemap* source = MadeCube(4, 3);
    Cubemap* destination = MadeCube(4, 5);
    ASSERT_TRUE(::ConvertTexture(source, 2, destination, 4));
    EXPECT_EQ(s_Steps, (std::vector<std::string>{"take 4x4 format 0 linear cube", "face 0", "face 1", "face 2", "face 3", "face 4", "face 5",
                                                 "release"}));
    const std::vector<RecordingGfxDevice::Call> copies = m_Device.FindCalls("CopyTextureElement");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].args, std::to_string(s_Temporary->GetTextureID()) + ", 2, 0, " + std::to_string(destination->GetTextureID()) + ", 4, 0");
}

// A cube into a cube array draws only the source element's face and copies it into the
// destination element.
TEST_F(ConvertTexture, ACubeIntoACubeArrayDrawsTheSourceFaceAlone)
{
    Cubemap* source = MadeCube(4, 3);
    // Has to be set before InitTexture, which refuses to make a cube array where the capability is
    // missing.
    m_Caps.Caps().hasCubemapArrayTexture = true;
    CubemapArray* destination = CreateObject<CubemapArray>();
    m_Textures.push_back(destination);
    ASSERT_TRUE(destination->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    // Two cubes give layers 0 to 11, and layer 7 is in the second cube: 7 = 6 + 1. The destination
    // element is a layer index, not a cube index, and need not be the same face as the source's.
    ASSERT_TRUE(::ConvertTexture(source, 3, destination, 7));
    EXPECT_EQ(s_Steps, (std::vector<std::string>{"take 4x4 format 0 linear cube", "face 3", "release"}));
    const std::vector<RecordingGfxDevice::Call> copies = m_Device.FindCalls("CopyTextureElement");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].args, std::to_string(s_Temporary->GetTextureID()) + ", 3, 0, " + std::to_string(destination->GetTextureID()) + ", 7, 0");
}

// The temporary texture is read and written as sRGB only while the colour space is linear and
// the destination holds sRGB data; the device's sRGB-write state is put back afterwards.
TEST_F(ConvertTexture, TheTemporaryTextureIsSRGBOnlyForAnSRGBDestinationInLinearSpace)
{
    struct Row
    {
        int colorSpace;
        int destinationColorSpace;
        const char* take;
        const char* blit;
    };
    // Only the first row meets both conditions. The other two drop one each, so a test of either
    // condition alone would fail a row.
    const Row rows[] = {{kLinearColorSpace, 1, "take 4x4 format 2 sRGB 2D", "blit sRGB"},
                        {kLinearColorSpace, 0, "take 4x4 format 2 linear 2D", "blit"},
                        {0, 1, "take 4x4 format 2 linear 2D", "blit"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.take + std::string(" ") + std::to_string(row.destinationColorSpace));
        ColorSpaceScope colorSpace(row.colorSpace);
        Texture2D* a = Made(4, kTexFormatRGBA32, false, 3);
        Texture2D* half = Made(4, kTexFormatRGBAHalf, false, 5);
        half->SetStoredColorSpace(row.destinationColorSpace);
        // The steps pile up in a static list, so each row has to start from an empty one.
        s_Steps.clear();
        ASSERT_TRUE(::ConvertTexture(a, 0, half, 0));
        EXPECT_EQ(s_Steps, (std::vector<std::string>{row.take, row.blit, "release"}));
        EXPECT_FALSE(m_Device.GetSRGBWrite());
        // The next row's request overwrites s_Temporary, so this row's texture has to be deleted
        // now. The null keeps TearDown from deleting it again if no further row follows.
        DeleteObject(s_Temporary);
        s_Temporary = nullptr;
    }
}

TEST_F(ConvertTexture, TheFormatTableNamesTheRenderFormatEachTextureFormatIsDrawnIn)
{
    // Pairs of texture format and render format, where -1 means there is none to draw in. The
    // entry for 10 is what makes a conversion into the block-compressed format refuse. Several
    // formats may share one render format, as 3, 4 and 5 do with 0.
    const int expected[][2] = {{1, -1}, {2, 5},   {3, 0},   {4, 0},   {5, 0},   {6, 2},   {7, 4},   {8, -1},  {10, -1}, {13, 5},
                               {14, -1}, {15, 15}, {16, 13}, {17, 2},  {18, 14}, {19, 12}, {20, 11}, {21, -1}, {62, 25}, {63, 16}, {64, -1}};
    for (const auto& entry : expected)
        EXPECT_EQ(GetConvertTextureRenderFormat(entry[0]), entry[1]) << entry[0];
}
} // namespace
