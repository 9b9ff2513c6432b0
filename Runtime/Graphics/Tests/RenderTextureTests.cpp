// Render textures over the recording device: descriptor validation and its texts, the surfaces
// made per descriptor, the frozen setters, the memory count, the stored form, release, mip
// generation, grabs, activation with its viewports, resolves and flips, and the clears.
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Reduces a capture to its texts in the order they were logged, so that one comparison against an
// expected vector checks the number, order and wording of the messages together. Mode and instance
// ID are dropped here; tests that care about those read Entries() themselves.
std::vector<std::string> Messages(const LogCapture& log)
{
    std::vector<std::string> messages;
    for (const LogCapture::Entry& entry : log.Entries())
        messages.push_back(entry.message);
    return messages;
}

// Compares the four channels exactly, without a tolerance. That suits the clear tests, whose
// colours use only 0 and 1, values a float holds exactly.
bool Same(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A recording device with a 640 x 480 back buffer, capabilities that allow everything unless a
// test takes it away, and the surface registry; the textures a test makes go with it.
class RenderTextureTest : public ::testing::Test
{
protected:
    // Runs before each test of the fixture: first the capabilities, then the back buffer, then the
    // registry. A test may still change a capability afterwards through m_Caps.Caps(), and several
    // do so between two Create calls to compare the results.
    void SetUp() override
    {
        GraphicsCaps& caps = m_Caps.Caps();
        for (uint32_t& usage : caps.formatUsage)
            usage = 0xFFFFFFFFu;
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextureSupport = 2;
        caps.hasMipmappedRenderTextures = true;
        caps.hasMultiSample = caps.hasMultiSample2DArray = true;
        caps.hasMultisampleAutoResolve = caps.hasMultiSampleAutoResolve2DArray = false;
        caps.hasRenderToCubemap = caps.hasDepthCubemapRenderTexture = caps.hasCubemapArrayTexture = caps.has2DArrayTexture = true;
        caps.has3DTextures = caps.hasRenderTo3DTexture = true;
        caps.hasNativeDepthTexture = caps.hasNativeShadowMaps = caps.hasSampleableDepthBuffer = true;
        caps.hasMemorylessMSAA = caps.hasDynamicResolution = false;
        // With a bottom-left origin even a texture with the flip flag leaves the projection as it
        // is, so tests need not think about flipping unless they set this to false themselves.
        caps.usesBottomLeftTextureOrigin = true;
        caps.hasScissoredClear = true;
        caps.requiresClearByDrawing = false;
        // Zero-initialised first, so the fields not set here start as zero. The depth surface is
        // then a copy of the colour one with only isColor changed, which keeps size and sample
        // count of the pair equal.
        RenderSurfaceBase color = {};
        color.isColor = 1;
        color.samples = 1;
        color.width = 640;
        color.height = 480;
        RenderSurfaceBase depth = color;
        depth.isColor = 0;
        m_Device.SetBackBufferSurfaces(&color, &depth);
        // Has to be read before the create call below; afterwards a registry exists in either
        // case, and TearDown could no longer tell whether it may destroy it or must leave it to
        // whoever made it.
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
    }
    void TearDown() override
    {
        // The back buffer goes first: deleting a texture that is still the active target would log
        // the release warning. The textures follow while the registry is still there, and the
        // registry goes last, provided SetUp found none.
        RenderTexture::SetBackBufferActive();
        for (RenderTexture* texture : m_Textures)
            DeleteObject(texture);
        if (!m_HadRegistry)
            DestroyRenderTextureRegistry();
    }

    // Stores the descriptor but makes no surfaces; those come with Create, or on demand when the
    // texture is activated or grabbed into. The fixture keeps the pointer and deletes the texture
    // in TearDown, so a test that deletes one itself has to take it out of m_Textures. A
    // descriptor the setter refuses leaves the texture with its default one, and the result is not
    // reported here.
    RenderTexture* Make(const RenderTextureDescriptor& desc = RenderTextureDescriptor())
    {
        RenderTexture* texture = CreateObject<RenderTexture>();
        texture->SetName("Target");
        texture->SetRenderTextureDesc(desc);
        m_Textures.push_back(texture);
        return texture;
    }
    // Fields not named here keep the descriptor's defaults: one sample, dimension 2, volume depth
    // 1, and flags with automatic mips and the vertical flip set. A test that assigns flags
    // instead of or-ing into them therefore also turns the flip off, which matters wherever the
    // projection or the creation flags are checked.
    static RenderTextureDescriptor Desc(int width, int height, int depthFormat = 2, int colorFormat = 0)
    {
        RenderTextureDescriptor d;
        d.width = width;
        d.height = height;
        d.depthFormat = depthFormat;
        d.colorFormat = colorFormat;
        return d;
    }

    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    // Declared after m_Device because it refers to it: members are built in order of declaration
    // and destroyed in reverse, so the scope ends while the device still exists. TearDown runs
    // before either of them goes, so textures are deleted with the device in place.
    GfxDeviceScope m_Scope{m_Device};
    // Textures made by Make and owned by the fixture. The pointers are raw, so an entry deleted
    // elsewhere would be deleted a second time in TearDown.
    std::vector<RenderTexture*> m_Textures;
    bool m_HadRegistry = false;
};

// Each row breaks one requirement, through its descriptor or through a capability taken away, and
// expects one error. A single entry in the log also shows that Create stops at the first check
// that fails instead of reporting several.
TEST_F(RenderTextureTest, ValidationRefusesWithEachTextInOrderAndNamesTheTexture)
{
    struct Case
    {
        const char* name;
        std::function<void(GraphicsCaps&)> caps;
        RenderTextureDescriptor desc;
        const char* message;
    };
    // Builds a descriptor for another kind of texture. As the messages below show, dimension 3 is
    // a volume, 4 a cube, 5 a 2D array and 6 a cube array. The depth format keeps its default of
    // 2, so a volume row has to pass 0 unless it is after the depth refusal.
    auto dim = [](int width, int height, int dimension, int colorFormat = 0, int depthFormat = 2) {
        RenderTextureDescriptor d = Desc(width, height, depthFormat, colorFormat);
        d.dimension = dimension;
        return d;
    };
    auto randomWrite = [](RenderTextureDescriptor d) {
        d.flags |= kRTFlagEnableRandomWrite;
        return d;
    };
    auto none = [](GraphicsCaps&) {};
    // Some rows depend on details. 3000 x 3000 against a limit of 2048 is refused, whereas the
    // power-of-two 4096 x 4096 in the next test is shrunk. The depth cube row uses colour format 1
    // and takes away only the depth cubemap capability, yet expects the same text as the plain
    // cube. The volume row passes depth 0 so that the missing capability is what refuses it, not
    // the depth buffer.
    const Case cases[] = {
        {"empty", none, Desc(0, 0), "RenderTexture.Create failed: width & height must be larger than 0"},
        {"cube of two sizes", none, dim(256, 128, 4), "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {"large NPOT", [](GraphicsCaps& c) { c.maxRenderTextureSize = 2048; }, Desc(3000, 3000),
         "RenderTexture.Create failed: requested size is too large."},
        {"tiny device", [](GraphicsCaps& c) { c.maxRenderTextureSize = 2; }, Desc(8, 8),
         "RenderTexture.Create failed: maxRenderTextureSize(2) is too small"},
        {"no render usage", [](GraphicsCaps& c) { c.formatUsage[8] = 0; }, Desc(8, 8),
         "RenderTexture.Create failed: format unsupported - RGBA8 UNorm (0)."},
        {"no random writes", [](GraphicsCaps& c) { c.formatUsage[8] &= ~(1u << 8); }, randomWrite(Desc(8, 8)),
         "RenderTexture.Create failed: format unsupported for random writes - RGBA8 UNorm (0)."},
        {"NPOT", [](GraphicsCaps& c) { c.npotRenderTextureSupport = 0; }, Desc(100, 64),
         "RenderTexture.Create failed: non-power-of-two sizes not supported."},
        {"cube", [](GraphicsCaps& c) { c.hasRenderToCubemap = false; }, dim(64, 64, 4), "RenderTexture.Create failed: cubemap not supported."},
        {"depth cube", [](GraphicsCaps& c) { c.hasDepthCubemapRenderTexture = false; }, dim(64, 64, 4, 1),
         "RenderTexture.Create failed: cubemap not supported."},
        {"cube array", [](GraphicsCaps& c) { c.hasCubemapArrayTexture = false; }, dim(64, 64, 6),
         "RenderTexture.Create failed: CubeArray textures are not supported."},
        {"2D array", [](GraphicsCaps& c) { c.has2DArrayTexture = false; }, dim(64, 64, 5),
         "RenderTexture.Create failed: 2DArray textures are not supported."},
        {"volume", [](GraphicsCaps& c) { c.hasRenderTo3DTexture = false; }, dim(64, 64, 3, 0, 0),
         "RenderTexture.Create failed: volume texture not supported."},
        {"volume with depth", none, dim(64, 64, 3), "RenderTexture.Create failed: 3D textures with depth are not supported."},
    };
    for (const Case& c : cases)
    {
        // Puts the capabilities back at the end of each round. Without it the size limit of 2 from
        // the tiny device row would still hold for the 8 x 8 textures after it, and they would
        // fail with the wrong text.
        GraphicsCapsScope scope;
        c.caps(GraphicsCaps::Instance());
        RenderTexture* texture = Make(c.desc);
        // Starts after Make, so that the count of one entry covers what Create logs and nothing
        // from setting the descriptor.
        LogCapture log;
        EXPECT_FALSE(texture->Create()) << c.name;
        EXPECT_FALSE(texture->IsCreated()) << c.name;
        ASSERT_EQ(log.Entries().size(), 1u) << c.name << "\n" << log.Text();
        EXPECT_EQ(log.Entries()[0].message, c.message) << c.name;
        // The mode is a set of bits, so the test masks out kError and leaves other bits free. The
        // instance ID checked next is what ties the message to the texture that failed.
        EXPECT_EQ(log.Entries()[0].mode & kError, kError) << c.name;
        EXPECT_EQ(log.Entries()[0].instanceID, texture->GetInstanceID()) << c.name;
    }
    // A volume texture created for random writes needs no render-to-volume support.
    m_Caps.Caps().hasRenderTo3DTexture = false;
    EXPECT_TRUE(Make(randomWrite(dim(16, 16, 3, 0, 0)))->Create());
}

// Three repairs at two different moments: loading raises a zero size to 1 and makes a cube square,
// while Create shrinks a size above the device's limit.
TEST_F(RenderTextureTest, SizesAreSanitizedAtLoadShrunkToTheDeviceAndCubesMadeSquare)
{
    RenderTexture* empty = Make(Desc(0, 0));
    {
        LogCapture log;
        EXPECT_FALSE(empty->Create());
    }
    // The descriptor setter had stored 0 x 0 as given, which is why the first Create failed. Only
    // this load step raises both sides to 1, after which the same texture can be created.
    empty->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(empty->GetWidth(), 1);
    EXPECT_EQ(empty->GetHeight(), 1);
    EXPECT_TRUE(empty->Create());

    m_Caps.Caps().maxRenderTextureSize = 2048;
    RenderTexture* large = Make(Desc(4096, 4096));
    EXPECT_TRUE(large->Create());
    // The smaller size is written back into the descriptor as well as into the surface, so after
    // Create the descriptor tells the real size and no longer the 4096 that was asked for.
    EXPECT_EQ(large->GetDescriptor().width, 2048);
    EXPECT_EQ(large->GetColorSurface()->width, 2048u);
    EXPECT_EQ(large->GetColorSurface()->height, 2048u);

    // The same 256 x 128 cube that Create refuses in the validation test. Loading takes the width
    // for the height, giving 256 x 256, and the created cube then counts its six faces as images.
    RenderTextureDescriptor cube = Desc(256, 128);
    cube.dimension = 4;
    RenderTexture* sanitized = Make(cube);
    sanitized->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(sanitized->GetHeight(), 256);
    EXPECT_TRUE(sanitized->Create());
    EXPECT_EQ(sanitized->GetImageCount(), 6);
}

TEST_F(RenderTextureTest, SamplesDropUntilColourAndDepthFormatsTakeThemWhenThereIsADepthBuffer)
{
    // Only up to 4 samples for every format: the 8x usage bit is gone.
    for (uint32_t& usage : m_Caps.Caps().formatUsage)
        usage &= ~(1u << 11);
    // With a depth buffer the request for 8 samples steps down to 4, the next count whose usage
    // bit is still set, and colour and depth end up with the same number. The descriptor is used
    // again below for the device without multisampling.
    RenderTextureDescriptor withDepth = Desc(64, 64, 2);
    withDepth.antiAliasing = 8;
    RenderTexture* a = Make(withDepth);
    ASSERT_TRUE(a->Create());
    EXPECT_EQ(a->GetColorSurface()->samples, 4u);
    EXPECT_EQ(a->GetDepthSurface()->samples, 4u);

    // The 8x bit is missing for every format here too, but without a depth buffer the step down is
    // not made, and the colour surface keeps the 8 samples asked for.
    RenderTextureDescriptor withoutDepth = Desc(64, 64, 0);
    withoutDepth.antiAliasing = 8;
    RenderTexture* b = Make(withoutDepth);
    ASSERT_TRUE(b->Create());
    EXPECT_EQ(b->GetColorSurface()->samples, 8u);

    // Without multisampling support the request falls straight to 1 sample, even though the 4x
    // usage bits are still set.
    m_Caps.Caps().hasMultiSample = false;
    RenderTexture* c = Make(withDepth);
    ASSERT_TRUE(c->Create());
    EXPECT_EQ(c->GetColorSurface()->samples, 1u);
}

// A texture has two identifiers, the main and the secondary one. Which surface carries which
// depends on the kind: the resolve surface, the colour surface or, for a shadow map, the depth
// surface takes the main one.
TEST_F(RenderTextureTest, SurfacesCarryTheTexturesIdentifiersPerKind)
{
    RenderTextureDescriptor msaa = Desc(32, 32);
    msaa.antiAliasing = 4;
    RenderTexture* multisampled = Make(msaa);
    ASSERT_TRUE(multisampled->Create());
    ASSERT_NE(multisampled->GetResolveSurface(), nullptr);
    // The multisampled surface has no identifier of its own. The main one sits on the
    // single-sample resolve surface, so binding the texture reads the resolved image, and the
    // colour surface points to where its resolve has to go.
    EXPECT_EQ(multisampled->GetColorSurface()->textureID, 0u);
    EXPECT_EQ(multisampled->GetColorSurface()->samples, 4u);
    EXPECT_EQ(multisampled->GetResolveSurface()->textureID, TextureID(multisampled->GetMainTextureID()));
    EXPECT_EQ(multisampled->GetResolveSurface()->samples, 1u);
    EXPECT_EQ(multisampled->GetColorSurface()->resolveSurface, multisampled->GetResolveSurface());
    EXPECT_NE(multisampled->GetDepthSurface(), nullptr);

    // The same 4 samples with one more flag: the resolve surface is then left out altogether, so
    // code that follows GetResolveSurface() has to expect null even on a multisampled texture.
    msaa.flags |= kRTFlagNoResolveSurface;
    RenderTexture* unresolved = Make(msaa);
    ASSERT_TRUE(unresolved->Create());
    EXPECT_EQ(unresolved->GetResolveSurface(), nullptr);

    RenderTexture* plain = Make(Desc(32, 32));
    ASSERT_TRUE(plain->Create());
    EXPECT_EQ(plain->GetColorSurface()->textureID, TextureID(plain->GetMainTextureID()));
    EXPECT_TRUE(plain->HasDepthTexture()) << "a sampleable depth buffer gets the second identifier";
    EXPECT_EQ(plain->GetDepthSurface()->textureID, TextureID(plain->GetSecondaryTextureID()));
    // Lookup works from either identifier and from either surface back to the one texture that
    // owns them.
    EXPECT_EQ(Texture::FindByTextureID(plain->GetSecondaryTextureID()), plain);
    EXPECT_EQ(RenderTexture::FindBySurface(plain->GetColorSurface()), plain);
    EXPECT_EQ(RenderTexture::FindBySurface(plain->GetDepthSurface()), plain);

    // Asked for with depth format 0, which a shadow map cannot work with. Create raises it to 1,
    // the 16 bit format, logs a warning and still succeeds, so the getter afterwards reports a
    // depth format nobody set.
    RenderTexture* shadow = Make(Desc(64, 64, 0, kRTFormatShadowMap));
    LogCapture log;
    ASSERT_TRUE(shadow->Create());
    EXPECT_EQ(Messages(log), std::vector<std::string>{"RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. "
                                                      "Changing to a 16 bit depth buffer."});
    EXPECT_EQ(log.Entries()[0].mode, int(kAssert)) << "warnings go out with log mode 2";
    EXPECT_EQ(shadow->GetDepthFormat(), 1);
    EXPECT_EQ(shadow->GetShadowSamplingMode(), 0);
    // The roles are swapped against a plain texture: the content of a shadow map is its depth, so
    // the depth surface carries the main identifier and the colour surface has none.
    EXPECT_EQ(shadow->GetColorSurface()->textureID, 0u);
    EXPECT_EQ(shadow->GetDepthSurface()->textureID, TextureID(shadow->GetMainTextureID()));
}

// Translates descriptor settings into surface flags, with separate expectations for colour and
// depth. Clearing the flip flag, for instance, sets 0x8000 on both surfaces, while random write
// sets 0x10 on the colour surface alone.
TEST_F(RenderTextureTest, CreationFlagsFollowTheDescriptorBits)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
        int antiAliasing;
        int colorFormat;
        uint32_t colorBits;
        uint32_t depthBits;
    };
    const uint32_t kFlip = kRTFlagVerticalFlip;
    // The rows assign the whole flag word, so they add kFlip to keep 0x8000 out of the result;
    // only the "not flipped" row goes without it. Of the rows with format 0, only the first sets
    // automatic mips, and only it expects 0x80.
    const Case cases[] = {
        {"default", kRTFlagAutoGenerateMips | kFlip, 1, 0, 0x80, 0},
        {"mips", kRTFlagUseMipMap | kFlip, 1, 0, 0x2, 0},
        {"not flipped", 0, 1, 0, 0x8000, 0x8000},
        {"random write", kRTFlagEnableRandomWrite | kFlip, 1, 0, 0x10, 0},
        {"depth option", kRTFlagDepthSurfaceOption | kFlip, 1, 0, 0, 0x20},
        {"bind multisampled", kRTFlagBindTextureMS | kFlip, 2, 0, 0x4000, 0x4000},
        {"shadow map", kFlip, 1, kRTFormatShadowMap, 0x40, 0x8},
    };
    for (const Case& c : cases)
    {
        RenderTextureDescriptor d = Desc(64, 64);
        d.flags = c.flags;
        d.antiAliasing = c.antiAliasing;
        d.colorFormat = c.colorFormat;
        RenderTexture* texture = Make(d);
        ASSERT_TRUE(texture->Create()) << c.name;
        // The mask 0xFFFE drops bit 0 and the bits from 16 up, and compares the rest exactly, so
        // an unexpected extra flag in that range fails the test just as a missing one does.
        EXPECT_EQ(texture->GetColorSurface()->flags & 0xFFFEu, c.colorBits) << c.name;
        EXPECT_EQ(texture->GetDepthSurface()->flags & 0xFFFEu, c.depthBits) << c.name;
    }
    RenderTexture* noDepth = Make(Desc(64, 64, 0));
    ASSERT_TRUE(noDepth->Create());
    // Even without a depth buffer there is a depth surface to ask, so GetDepthSurface() is not
    // null here. It carries 0x1000 and 0x40 together; 0x40 is also what the shadow map row expects
    // on its colour surface, which has no identifier either.
    EXPECT_EQ(noDepth->GetDepthSurface()->flags & 0x1040u, 0x1040u) << "no depth buffer and no identifier";
    EXPECT_FALSE(noDepth->HasDepthTexture());
}

// Range checks come before the check for a created texture: SetColorFormat(28) on this created
// texture complains about the format, not about the time of the call. SetWidth(64) and
// SetHeight(64) are refused although the value would not change, unlike the setters in the last
// block.
TEST_F(RenderTextureTest, SettersRefuseOnACreatedTextureWithTheirTexts)
{
    RenderTexture* texture = Make(Desc(64, 64));
    ASSERT_TRUE(texture->Create());
    struct Case
    {
        std::function<void()> set;
        const char* message;
    };
    const Case cases[] = {
        {[&] { texture->SetWidth(64); }, "Setting width of already created render texture is not supported!"},
        {[&] { texture->SetHeight(64); }, "Setting height of already created render texture is not supported!"},
        {[&] { texture->SetAntiAliasing(2); }, "Setting anti-aliasing of already created render texture is not supported!"},
        {[&] { texture->SetVolumeDepth(2); }, "Setting volume depth of already created render texture is not supported!"},
        {[&] { texture->SetColorFormat(0); }, "Setting color format of already created render texture is not supported!"},
        {[&] { texture->SetDepthFormat(1); }, "Setting depth format of already created render texture is not supported!"},
        {[&] { texture->SetDimension(4); }, "Setting dimension of already created render texture is not supported!"},
        {[&] { texture->SetMipMap(false); }, "Setting mipmap mode of already created render texture is not supported!"},
        {[&] { texture->SetAutoGenerateMips(false); }, "Setting mipmap generation of already created render texture is not supported!"},
        {[&] { texture->SetSRGBReadWrite(true); }, "Setting sRGB mode of already created render texture is not supported!"},
        {[&] { texture->SetUseDynamicScale(true); }, "Setting dynamic scaling of already created render texture is not supported!"},
        {[&] { texture->SetBindTextureMS(true); }, "Setting bind as Texture2DMS of already created render texture is not supported!"},
        {[&] { texture->SetRenderTextureDesc(Desc(8, 8)); }, "Setting render texture desc of already created render texture is not supported!"},
        {[&] { texture->SetColorFormat(28); }, "Invalid RenderTextureFormat!"},
        {[&] { texture->SetColorFormat(-1); }, "Invalid RenderTextureFormat!"},
        {[&] { texture->SetDepthFormat(3); }, "Invalid DepthBufferFormat!"},
        {[&] { texture->SetDepthFormat(-2); }, "Invalid DepthBufferFormat!"},
        {[&] { texture->SetAntiAliasing(0); }, "Invalid antiAliasing value (must be at least 1)"},
        {[&] { texture->SetDimension(9); }, "Setting unsupported RenderTexture dimension 9 (only 2D, Cube, 3D, 2DArray, CubeArray are supported)"},
    };
    // A copy taken before the calls, not a reference, so the comparison after the loop shows that
    // none of the refused setters changed a field before it gave up.
    const RenderTextureDescriptor before = texture->GetDescriptor();
    for (const Case& c : cases)
    {
        LogCapture log;
        c.set();
        EXPECT_EQ(Messages(log), std::vector<std::string>{c.message});
    }
    EXPECT_EQ(texture->GetDescriptor(), before);
    // The shortcuts: an unchanged value of these setters logs nothing even on a created texture.
    LogCapture log;
    texture->SetAntiAliasing(1);
    texture->SetVolumeDepth(1);
    texture->SetDepthFormat(2);
    texture->SetDimension(2);
    texture->SetAutoGenerateMips(true);
    texture->SetSRGBReadWrite(false);
    texture->SetUseDynamicScale(false);
    texture->SetBindTextureMS(false);
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
}

// Setting a whole descriptor goes through the same checks as the single setters and logs the same
// texts, and its return value says whether anything was stored.
TEST_F(RenderTextureTest, WholeDescriptorsPassTheSettersAndOutOfRangeRecordsAreRefusedWhole)
{
    struct Case
    {
        std::function<void(RenderTextureDescriptor&)> change;
        const char* message;
        // Both the expected return value and the key to the width check: the texture starts at 16
        // x 16 and the new descriptor says 32 x 32, so a width of 32 means the record was taken
        // and 16 that it was refused whole.
        bool stored;
    };
    const Case cases[] = {
        {[](RenderTextureDescriptor& d) { d.dimension = 9; },
         "Setting unsupported RenderTexture dimension 9 (only 2D, Cube, 3D, 2DArray, CubeArray are supported)", false},
        {[](RenderTextureDescriptor& d) { d.colorFormat = -3; }, "Invalid RenderTextureFormat!", false},
        {[](RenderTextureDescriptor& d) { d.depthFormat = 7; }, "Invalid DepthBufferFormat!", false},
        {[](RenderTextureDescriptor& d) { d.antiAliasing = 0; }, "Invalid antiAliasing value (must be at least 1)", false},
        {[](RenderTextureDescriptor& d) {
             // The exception among the rows: binding as multisampled does not go with a volume.
             // The setter complains, but it still returns true and stores the record, so a logged
             // message alone does not mean that the descriptor was refused.
             d.flags |= kRTFlagBindTextureMS;
             d.dimension = 3;
         },
         "Invalid operation for this texture type", true},
    };
    for (const Case& c : cases)
    {
        RenderTexture* texture = Make(Desc(16, 16));
        RenderTextureDescriptor d = Desc(32, 32);
        c.change(d);
        LogCapture log;
        EXPECT_EQ(texture->SetRenderTextureDesc(d), c.stored);
        EXPECT_EQ(Messages(log), std::vector<std::string>{c.message});
        EXPECT_EQ(texture->GetWidth(), c.stored ? 32 : 16);
    }
    RenderTexture* byDefault = Make();
    // kRTFormatDefault is a placeholder. GetColorFormat() goes on returning it as stored, while
    // GetResolvedColorFormat() gives the format the device uses for it, so code that needs a real
    // format has to ask for the resolved one.
    RenderTextureDescriptor d = Desc(32, 16, 2, kRTFormatDefault);
    d.flags |= kRTFlagUseMipMap;
    ASSERT_TRUE(byDefault->SetDescriptorFromScript(d));
    EXPECT_EQ(byDefault->GetResolvedColorFormat(), m_Device.GetDefaultRenderTextureFormat());
    EXPECT_EQ(byDefault->GetColorFormat(), kRTFormatDefault);
    // Counted from the larger side: 32, 16, 8, 4, 2, 1 makes 6 levels, although the height of 16
    // would give only 5. The texture has not been created, so the count comes from the descriptor
    // and not from surfaces.
    EXPECT_EQ(byDefault->GetMipCount(), 6);
    EXPECT_FLOAT_EQ(byDefault->GetStoredTexelSizeX(), 1.0f / 32.0f);
    EXPECT_NE(byDefault->GetFlags() & kRTFlagScriptCreated, 0u);

    // The flag is dropped while the descriptor is being set, since noMips is never created.
    // Turning the capability on later would therefore not bring the mip flag back.
    m_Caps.Caps().hasMipmappedRenderTextures = false;
    RenderTexture* noMips = Make(d);
    EXPECT_FALSE(noMips->GetMipMap()) << "the mip flag stays only where the device has mipmapped targets";
}

// The size can be asked for before Create, as a forecast from the descriptor. The device's own
// total rises only when the surfaces are made and returns to zero on release, so both paths have
// to agree on the number.
TEST_F(RenderTextureTest, MemorySizeCountsColourMipsSamplesAndDepth)
{
    RenderTextureDescriptor d = Desc(256, 256, 2);
    d.flags |= kRTFlagUseMipMap;
    d.antiAliasing = 2;
    RenderTexture* texture = Make(d);
    // Traced: 256 * 256 * 4 bytes is 262144, times 2 samples 524288. Mips add a third, 174762
    // rounded down, giving 699050 for colour. Depth takes 4 bytes per pixel with 2 samples and no
    // mips, another 524288, and the sum is 1223338.
    EXPECT_EQ(texture->GetRuntimeMemorySize(), 1223338);
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(m_Device.GetRenderTextureMemory(), 1223338);
    // The static form covers the other kinds at 16 x 16. Here the third argument, 4, multiplies
    // the 1024 bytes of a volume slice to 4096. The cube below counts colour for six faces but its
    // 2-byte depth only once: 6144 + 512 = 6656.
    EXPECT_EQ(RenderTexture::GetRenderTextureMemorySize(16, 16, 4, 0, 0, 3, false), 16 * 16 * 4 * 4);
    EXPECT_EQ(RenderTexture::GetRenderTextureMemorySize(16, 16, 1, 0, 1, 4, false), 16 * 16 * 4 * 6 + 16 * 16 * 2);
    EXPECT_EQ(RenderTexture::GetRenderTextureMemorySize(16, 16, 1, kRTFormatDepth, 2, 2, false), 16 * 16 * 4) << "native depth has no colour";
    texture->Release();
    EXPECT_EQ(m_Device.GetRenderTextureMemory(), 0);
}

// Writes one texture and reads its bytes into another whose flags were set differently beforehand,
// so it shows which flags come from the stream and which belong to the object that reads it.
TEST_F(RenderTextureTest, TheStoredFormRoundTripsAndReadsOnlyItsFiveFlagBits)
{
    RenderTextureDescriptor d = Desc(48, 24, 1, 2);
    d.antiAliasing = 2;
    d.dimension = 5;
    d.volumeDepth = 3;
    d.flags = kRTFlagUseMipMap | kRTFlagSRGB | kRTFlagBindTextureMS | kRTFlagVerticalFlip;
    RenderTexture* source = Make(d);
    source->SetFilterMode(2);
    const std::vector<uint8_t> bytes = WriteObjectBytes(*source);

    RenderTexture* loaded = Make();
    // These three are set against the source on purpose. Automatic mips is stored, and since the
    // source has it off, reading clears it. No-anisotropy and the flip are not stored, so the
    // first stays on and the second stays off although the source had it set.
    loaded->SetFlag(kRTFlagAutoGenerateMips, true);
    loaded->SetFlag(kRTFlagNoAnisotropy, true);
    loaded->SetFlag(kRTFlagVerticalFlip, false);
    ReadObjectBytes(*loaded, bytes);
    const RenderTextureDescriptor& r = loaded->GetDescriptor();
    EXPECT_EQ(r.width, 48);
    EXPECT_EQ(r.height, 24);
    EXPECT_EQ(r.antiAliasing, 2);
    EXPECT_EQ(r.depthFormat, 1);
    EXPECT_EQ(r.colorFormat, 2);
    EXPECT_EQ(r.dimension, 5);
    EXPECT_EQ(r.volumeDepth, 3);
    EXPECT_EQ(loaded->GetFilterMode(), 2);
    EXPECT_EQ(r.flags, kRTFlagUseMipMap | kRTFlagSRGB | kRTFlagBindTextureMS | kRTFlagNoAnisotropy)
        << "the five stored bits are read; no-anisotropy and the flip stay as they were";
}

// Forges a stored colour format that no setter would accept by patching the bytes of a valid
// object. Reading takes the bad value as it is; the repair and its error come from the load step
// afterwards.
TEST_F(RenderTextureTest, StoredValuesOutsideTheTablesFallBackToTheirDefaultsWithAnError)
{
    RenderTextureDescriptor d = Desc(16, 16);
    d.colorFormat = 5;
    RenderTexture* source = Make(d);
    std::vector<uint8_t> bytes = WriteObjectBytes(*source);
    // The colour format follows width, height, samples and depth format near the end; find it.
    RenderTexture* probe = Make(Desc(16, 16));
    const std::vector<uint8_t> probeBytes = WriteObjectBytes(*probe);
    // The two objects differ only in their colour format, 5 against 0, so the offset where one
    // stream holds 5 and the other 0 is the field. The scan goes byte by byte and keeps the last
    // match, as the field lies near the end. The bound i + 4 keeps a four-byte read inside the
    // buffer.
    size_t at = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (PeekInt32(bytes, i) == 5 && PeekInt32(probeBytes, i) == 0)
            at = i;
    // Zero means that nothing matched. Without this stop, the patch below would overwrite the
    // first bytes of the stream and the test would fail for a reason hard to recognise.
    ASSERT_NE(at, 0u);
    PokeInt32(bytes, at, -40);
    RenderTexture* loaded = Make();
    ReadObjectBytes(*loaded, bytes);
    LogCapture log;
    loaded->OnAfterLoad(kDidLoadFromDisk);
    // The bad value falls back to the table's default, 0, and not to the 5 the source had, which
    // is lost. The error names the stored field and the value found, and the texture can still be
    // created.
    EXPECT_EQ(loaded->GetColorFormat(), 0);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("m_ColorFormat -40"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Entries()[0].instanceID, loaded->GetInstanceID());
    EXPECT_TRUE(loaded->Create());
}

// Three ways of being bound, each with its own warning: as the active texture, as one of several
// colour targets, and as the depth target. Release goes ahead in each case after warning.
TEST_F(RenderTextureTest, ReleaseWarnsForActiveTargetsAndLeavesTheBackBufferActive)
{
    RenderTexture* active = Make(Desc(32, 32));
    // No Create before it: activating a texture makes its surfaces when they are missing, so a
    // later IsCreated() of false is the work of Release.
    ASSERT_TRUE(RenderTexture::SetActive(active));
    EXPECT_EQ(RenderTexture::GetActive(0), active);
    {
        LogCapture log;
        active->Release();
        EXPECT_EQ(Messages(log), std::vector<std::string>{"Releasing render texture that is set to be RenderTexture.active!"});
    }
    EXPECT_FALSE(active->IsCreated());
    EXPECT_TRUE(m_Device.GetActiveRenderColorSurface(0)->isBackBuffer);

    RenderTexture* second = Make(Desc(32, 32));
    RenderTexture* depthOnly = Make(Desc(32, 32));
    ASSERT_TRUE(second->Create() && depthOnly->Create());
    // Slot 0 stays empty and the texture sits in slot 1, so the release has to look through all
    // bound colour slots and not just the first. That is also why the text differs from the one
    // for RenderTexture.active.
    RenderSurfaceBase* colors[2] = {nullptr, second->GetColorSurface()};
    ASSERT_TRUE(RenderTexture::SetActiveMRT(2, colors, depthOnly->GetDepthSurface(), nullptr, 0, -1, 0, 0));
    {
        LogCapture log;
        second->Release();
        EXPECT_EQ(Messages(log), std::vector<std::string>{"Releasing render texture that has a target bound as an active color surface!"});
    }
    // The count of 1 takes in only the empty slot 0. colors[1] still holds the surface of the
    // texture released above and must not be bound again, so this leaves a depth target with no
    // colour.
    ASSERT_TRUE(RenderTexture::SetActiveMRT(1, colors, depthOnly->GetDepthSurface(), nullptr, 0, -1, 0, 0));
    {
        LogCapture log;
        depthOnly->Release();
        EXPECT_EQ(Messages(log), std::vector<std::string>{"Releasing render texture that has a target bound as an active depth surface!"});
    }
    // By now depthOnly has been released. A second release, a discard and a resolve on it are
    // silent no-ops, so callers need not ask IsCreated() first.
    LogCapture log;
    depthOnly->Release();
    depthOnly->DiscardContents(true, true);
    depthOnly->ResolveAntiAliasedSurface();
    EXPECT_TRUE(log.Entries().empty()) << "a texture that is not created does nothing";
}

// A camera can hold a texture in two ways, by its surfaces or as its target texture. Both are
// dropped with a warning when the texture goes, so the camera is not left with a pointer to
// something destroyed.
TEST_F(RenderTextureTest, CameraTargetsLetGoOfReleasedAndDestroyedTextures)
{
    GameObject* object = CreateGameObject("Eye", true, "Transform", "Camera", nullptr);
    Camera* camera = object->QueryComponent<Camera>();
    ASSERT_NE(camera, nullptr);
    RenderTexture* texture = Make(Desc(32, 32));
    ASSERT_TRUE(texture->Create());
    camera->SetTargetBuffers(texture->GetColorSurface(), texture->GetDepthSurface());
    {
        LogCapture log;
        texture->ReleaseSurfaces();
        EXPECT_EQ(Messages(log), std::vector<std::string>{"Releasing a render texture which is being used as a camera target (via "
                                                          "Camera.SetTargetBuffers) for camera with name 'Eye'."});
    }
    EXPECT_EQ(camera->GetTargetColorBuffer(), nullptr);
    camera->SetTargetTexture(texture);
    // The test deletes the texture itself a few lines further down, so the fixture's list is
    // emptied here; otherwise TearDown would delete it a second time.
    m_Textures.clear();
    {
        LogCapture log;
        DeleteObject(texture);
        EXPECT_EQ(Messages(log), std::vector<std::string>{"Releasing render texture that is set as Camera.targetTexture!"});
    }
    EXPECT_EQ(camera->GetTargetTexture(), nullptr);
    DestroyGameObjectHierarchy(*object);
}

// Three refusals and one success share a single log. The order of the calls therefore fixes the
// order of the expected texts, and the last call must add none.
TEST_F(RenderTextureTest, GenerateMipsNeedsAColourSurfaceMipsAndNoAutomaticGeneration)
{
    RenderTextureDescriptor d = Desc(32, 32);
    d.flags = kRTFlagUseMipMap | kRTFlagAutoGenerateMips;
    RenderTexture* automatic = Make(d);
    RenderTexture* plain = Make(Desc(32, 32));
    d.flags = kRTFlagUseMipMap;
    RenderTexture* manual = Make(d);
    LogCapture log;
    // Called before Create on purpose: this texture has the right flags for manual mips, but no
    // surface yet to make them from. The same call succeeds silently at the end, once the texture
    // exists.
    manual->GenerateMips();
    ASSERT_TRUE(automatic->Create() && plain->Create() && manual->Create());
    automatic->GenerateMips();
    plain->GenerateMips();
    m_Device.ClearCalls();
    manual->GenerateMips();
    EXPECT_EQ(Messages(log), (std::vector<std::string>{
                                 "RenderTexture.GenerateMips failed: render texture is not rendered into yet, or does not have a color surface.",
                                 "RenderTexture.GenerateMips failed:  mipmaps for this render texture are generated automatically (set "
                                 "autoGenerateMips to false to disable that behavior).",
                                 "RenderTexture.GenerateMips failed: render texture does not have mip maps (set useMipMap to true).",
                             }));
    EXPECT_EQ(manual->GetMipCount(), 6);
}

TEST_F(RenderTextureTest, GrabsClampTheirRectangleAndSkipAnEmptyOne)
{
    RenderTexture* texture = Make(Desc(32, 16));
    struct Case
    {
        int x, y, width, height;
        int grabs;
    };
    // Against a 32 x 16 texture: the second rectangle reaches past every edge and is cut to the
    // whole texture, while the third ends at x = -20 and the fourth at y = -10. Nothing is left of
    // those two, so no call reaches the device.
    const Case cases[] = {{4, 2, 8, 8, 1}, {-4, -2, 100, 100, 1}, {-40, 0, 20, 10, 0}, {0, -20, 10, 10, 0}};
    // The device's counters are not reset between rows, so the expected count is a running total:
    // 1, 2, 2, 2.
    int expected = 0;
    for (const Case& c : cases)
    {
        texture->GrabPixels(c.x, c.y, c.width, c.height);
        expected += c.grabs;
        EXPECT_EQ(m_Device.CountCalls("GrabIntoRenderTexture"), expected);
        EXPECT_EQ(m_Device.GetGrabCount(), expected);
    }
    // Nobody called Create; grabbing made the surfaces.
    EXPECT_TRUE(texture->IsCreated());
    // The clamp rewrites all four values in place. Starting at -4, -2 with 100 x 100, the corner
    // moves to 0, 0 and the size shrinks to what the texture has.
    int x = -4, y = -2, w = 100, h = 100;
    RenderTexture::ClampRectToRenderTexture(*texture, x, y, w, h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{0, 0, 32, 16}));
}

TEST_F(RenderTextureTest, ActivationBindsTheClampedMipAndSetsItsViewport)
{
    RenderTextureDescriptor d = Desc(64, 64);
    d.flags = kRTFlagUseMipMap | kRTFlagVerticalFlip;
    RenderTexture* mipmapped = Make(d);
    RenderTexture* plain = Make(Desc(64, 64));
    struct Case
    {
        RenderTexture* texture;
        int mip;
        int boundMip;
        int side;
    };
    // A 64-pixel texture has levels 0 to 6. Level 5 gives 64 >> 5 = 2 pixels, level 12 is clamped
    // to 6, which is 1 pixel, and the texture without mips falls back to level 0 and its full 64
    // pixels. The viewport follows the clamped level, not the requested one.
    const Case cases[] = {{mipmapped, 5, 5, 2}, {mipmapped, 12, 6, 1}, {plain, 5, 0, 64}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(RenderTexture::SetActive(c.texture, c.mip));
        EXPECT_EQ(m_Device.GetLastRenderTargets().mipLevel, c.boundMip);
        const GfxDisplayRect v = m_Device.GetViewport();
        EXPECT_EQ((std::vector<int>{v.x, v.y, v.width, v.height}), (std::vector<int>{0, 0, c.side, c.side}));
    }
    EXPECT_EQ(RenderTexture::GetActive(0), plain);
    // Slots outside the range answer null instead of reading past the table of active targets.
    EXPECT_EQ(RenderTexture::GetActive(8), nullptr);
    EXPECT_EQ(RenderTexture::GetActive(-1), nullptr);

    // The flag 0x1 leaves the viewport alone.
    m_Device.SetViewport(GfxDisplayRect{1, 2, 3, 4});
    RenderTexture::SetActive(mipmapped, 0, -1, 0, 0x1);
    EXPECT_EQ(m_Device.GetViewport().width, 3);
}

// The viewport of the back buffer comes from the screen manager, or from the camera while one is
// rendering. The screen size used here differs from the fixture's 640 x 480 surface, so the result
// shows which of the two was asked.
TEST_F(RenderTextureTest, TheBackBufferTakesTheScreenOrTheRenderingCamerasPixels)
{
    // The manager is a global that may already exist. The test remembers that and the old size,
    // and at the end restores the size or destroys the manager it made, so later tests find the
    // state unchanged.
    const bool hadScreen = GetScreenManagerPtr() != nullptr;
    if (!hadScreen)
        CreateScreenManager();
    ScreenManager& screen = ScreenManager::Instance();
    const int width = screen.GetWidth(), height = screen.GetHeight();
    screen.SetRenderingSize(1136, 640);
    RenderTexture::SetBackBufferActive();
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    EXPECT_EQ(m_Device.GetLastRenderTargets().mipLevel, 0);
    GfxDisplayRect v = m_Device.GetViewport();
    EXPECT_EQ((std::vector<int>{v.x, v.y, v.width, v.height}), (std::vector<int>{0, 0, 1136, 640}));
    EXPECT_FALSE(m_Device.GetInvertProjectionMatrix());

    GameObject* object = CreateGameObject("Viewer", true, "Transform", "Camera", nullptr);
    Camera* camera = object->QueryComponent<Camera>();
    // The right half and lower part of the screen in normalised units. On 1136 x 640 this gives x
    // = 568, width 568 and height 320, the rectangle expected below.
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 0.5f));
    RenderManager& manager = GetRenderManager();
    manager.SetCurrentCamera(camera);
    manager.SetInsideRenderOrCull(true);
    RenderTexture::SetBackBufferActive();
    v = m_Device.GetViewport();
    EXPECT_EQ((std::vector<int>{v.x, v.y, v.width, v.height}), (std::vector<int>{568, 0, 568, 320}));
    // The render manager is reset before the camera is destroyed, since it would otherwise go on
    // holding a pointer to a deleted camera.
    manager.SetInsideRenderOrCull(false);
    manager.SetCurrentCamera(nullptr);
    DestroyGameObjectHierarchy(*object);
    screen.SetRenderingSize(width, height);
    if (!hadScreen)
        DestroyScreenManager();
}

// Leaving a multisampled target resolves it once. Rebinding the same texture does not, unless flag
// 0x2 asks for it, and flag 0x20 keeps the resolve from happening on a real switch. A
// single-sample texture has nothing to resolve.
TEST_F(RenderTextureTest, SwitchingAwayResolvesMultisampledTargetsUnlessToldOtherwise)
{
    RenderTextureDescriptor d = Desc(32, 32);
    d.antiAliasing = 4;
    RenderTexture* a = Make(d);
    RenderTexture* b = Make(Desc(32, 32));
    struct Case
    {
        RenderTexture* from;
        RenderTexture* to;
        uint32_t flags;
        int resolves;
    };
    const Case cases[] = {{a, b, 0, 1}, {a, a, 0, 0}, {a, a, 0x2, 1}, {a, b, 0x20, 0}, {b, a, 0, 0}};
    for (const Case& c : cases)
    {
        // This binding can itself cause a resolve, because the previous row may have left the
        // multisampled texture active. The calls are cleared after it, so only the switch under
        // test is counted.
        RenderTexture::SetActive(c.from);
        m_Device.ClearCalls();
        RenderTexture::SetActive(c.to, 0, -1, 0, c.flags);
        EXPECT_EQ(m_Device.CountCalls("ResolveColorSurface"), c.resolves) << c.flags;
    }
}

// A flip takes both the flag on the texture and a device with a top-left origin; the back buffer,
// given as null, is not flipped on either count. IsFlippedY() looks at the device too and so
// answers false for a flagged texture on a bottom-left device.
TEST_F(RenderTextureTest, OnlyFlippedTexturesOnATopLeftOriginDeviceFlipTheProjection)
{
    RenderTexture* flipped = Make(Desc(16, 16));
    RenderTextureDescriptor d = Desc(16, 16);
    d.flags = 0;
    RenderTexture* upright = Make(d);
    struct Case
    {
        bool bottomLeft;
        RenderTexture* texture;
        bool flip;
    };
    const Case cases[] = {{true, flipped, false}, {false, flipped, true}, {false, upright, false}, {false, nullptr, false}};
    for (const Case& c : cases)
    {
        m_Caps.Caps().usesBottomLeftTextureOrigin = c.bottomLeft;
        RenderTexture::SetActive(c.texture);
        EXPECT_EQ(m_Device.GetInvertProjectionMatrix(), c.flip);
        if (c.texture != nullptr)
        {
            EXPECT_EQ(c.texture->IsFlippedY(), c.flip);
        }
    }
}

// Load and store actions wait on the surface until a setup is built from it. Building the setup
// moves them over and resets the surface, so each pending action reaches the device for one
// binding.
TEST_F(RenderTextureTest, SetupsTakeThePendingActionsAndRefuseBadCounts)
{
    RenderTexture* texture = Make(Desc(16, 16));
    ASSERT_TRUE(texture->Create());
    texture->GetColorSurface()->loadAction = kGfxLoadActionDontCare;
    texture->GetColorSurface()->storeAction = kGfxStoreActionResolve;
    RenderSurfaceBase* color = texture->GetColorSurface();
    RenderTargetSetup setup;
    ASSERT_TRUE(RenderTexture::MakeRenderTargetSetup(setup, 1, &color, texture->GetDepthSurface(), 0, -1, 0, 0x8 | 0x2));
    EXPECT_EQ(setup.colorLoadAction[0], kGfxLoadActionDontCare);
    EXPECT_EQ(setup.colorStoreAction[0], kGfxStoreActionResolve);
    // The test set nothing on the depth surface, which still had the clear pending that a new
    // surface starts with.
    EXPECT_EQ(setup.depthLoadAction, kGfxLoadActionClear);
    // Setup flags are not a plain copy of the activation flags. These two bits look the same on
    // both sides, but the forced-clears step of the next test shows the translation, where 0x4 |
    // 0x8 | 0x10 becomes 0x1 | 0x2 | 0x10.
    EXPECT_EQ(setup.flags, 0x2u | 0x8u);
    EXPECT_EQ(color->loadAction, 0) << "the pending actions are taken";
    // Only one pointer lies behind &color, so a count of 9 has to be refused before the array is
    // read. Each of the two calls logs one message, and neither reaches the device.
    for (int count : {0, 9, -1})
    {
        LogCapture log;
        m_Device.ClearCalls();
        EXPECT_FALSE(RenderTexture::SetActiveMRT(count, &color, nullptr, texture, 0, -1, 0, 0));
        EXPECT_FALSE(SetRenderTargetsFromArrays(m_Device, count, &color, nullptr, 0, -1, 0, 0));
        EXPECT_EQ(log.Entries().size(), 2u);
        EXPECT_EQ(m_Device.CountCalls("SetRenderTargetsImpl"), 0);
    }
    // The free function takes the pending actions just as the texture's own setup does, and leaves
    // 0 on the surface.
    color->loadAction = kGfxLoadActionClear;
    ASSERT_TRUE(SetRenderTargetsFromArrays(m_Device, 1, &color, nullptr, 0, -1, 0, 0));
    EXPECT_EQ(m_Device.GetLastRenderTargets().colorLoadAction[0], kGfxLoadActionClear);
    EXPECT_EQ(color->loadAction, 0);
}

// A texture activated again and again binds what each request asks at that moment: the actions
// pending on its surfaces then, forced clears, face and slice, another mip level, and after a
// release and re-creation its new surfaces and size.
TEST_F(RenderTextureTest, RepeatedActivationsOfATextureBindItsCurrentSurfacesAndPendingActions)
{
    RenderTexture* texture = Make(Desc(32, 32));
    RenderTextureDescriptor mipped = Desc(64, 64);
    mipped.flags = kRTFlagUseMipMap | kRTFlagVerticalFlip;
    RenderTexture* other = Make(mipped);
    // Memoryless in both colour and depth. Such a texture keeps its pending actions when bound, so
    // every binding starts with the same load actions instead of only the first.
    RenderTextureDescriptor memoryless = Desc(16, 16);
    memoryless.memoryless = kRTMemorylessColor | kRTMemorylessDepth;
    RenderTexture* tile = Make(memoryless);
    const auto pend = [](RenderSurfaceBase* surface, uint8_t load, uint8_t store) {
        surface->loadAction = load;
        surface->storeAction = store;
    };
    // One activation and all it should leave behind: what runs just before it, the arguments of
    // SetActive, the four actions and the flags the device must receive, the bound level and
    // viewport side, and the load actions still waiting on the surfaces afterwards. Zero stands
    // for no action pending.
    struct Step
    {
        const char* what;
        std::function<void()> before;
        RenderTexture* target;
        int mip, face, slice;
        uint32_t flags, setupFlags;
        uint8_t colorLoad, colorStore, depthLoad, depthStore;
        int boundMip, side;
        uint8_t colorLeftPending, depthLeftPending;
    };
    // A new surface waits with a clear pending.
    const uint8_t dontCare = kGfxLoadActionDontCare, clear = kGfxLoadActionClear;
    // The steps form one sequence and cannot be reordered: "taken, so gone" expects zeros because
    // the step before used up the actions, and the level 0 step expects no depth action because
    // the mip step took it. Level 3 of the 64-pixel texture gives a viewport of 64 >> 3 = 8.
    const Step steps[] = {
        {"first", [] {}, texture, 0, -1, 0, 0, 0, clear, 0, clear, 0, 0, 32, 0, 0},
        {"pending colour actions", [&] { pend(texture->GetColorSurface(), dontCare, kGfxStoreActionDontCare); }, texture, 0, -1, 0, 0, 0,
         dontCare, kGfxStoreActionDontCare, 0, 0, 0, 32, 0, 0},
        {"taken, so gone", [] {}, texture, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0},
        {"pending depth actions", [&] { pend(texture->GetDepthSurface(), clear, kGfxStoreActionResolve); }, texture, 0, -1, 0, 0, 0, 0, 0,
         clear, kGfxStoreActionResolve, 0, 32, 0, 0},
        {"forced clears", [] {}, texture, 0, 4, 3, 0x4 | 0x8 | 0x10, 0x1 | 0x2 | 0x10, clear, 0, clear, 0, 0, 32, 0, 0},
        {"no longer forced", [] {}, texture, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0},
        {"another mip level", [] {}, other, 3, -1, 0, 0, 0, clear, 0, clear, 0, 3, 8, 0, 0},
        {"level 0 after it", [&] { pend(other->GetColorSurface(), dontCare, 0); }, other, 0, -1, 0, 0, 0, dontCare, 0, 0, 0, 0, 64, 0, 0},
        {"recreated larger",
         [&] {
             // The release has to come first, as the size setters refuse on a created texture. The
             // next activation makes new 48 x 48 surfaces with fresh clears pending. The closures
             // ask for the surface when they run, so the step after this one reaches the new
             // surfaces and not the released ones.
             texture->Release();
             texture->SetWidth(48);
             texture->SetHeight(48);
         },
         texture, 0, -1, 0, 0, 0, clear, 0, clear, 0, 0, 48, 0, 0},
        {"and its new surfaces again", [&] { pend(texture->GetColorSurface(), dontCare, 0); }, texture, 0, -1, 0, 0, 0, dontCare, 0, 0, 0,
         0, 48, 0, 0},
        {"memoryless keeps its actions pending", [&] { pend(tile->GetColorSurface(), dontCare, 0); }, tile, 0, -1, 0, 0, 0, dontCare, 0,
         clear, 0, 0, 16, dontCare, clear},
        {"and hands them over again", [] {}, tile, 0, -1, 0, 0, 0, dontCare, 0, clear, 0, 0, 16, dontCare, clear},
    };
    // Created up front because the closures write to the surfaces before the activation that would
    // otherwise have made them.
    ASSERT_TRUE(texture->Create());
    ASSERT_TRUE(other->Create());
    ASSERT_TRUE(tile->Create());
    for (const Step& step : steps)
    {
        step.before();
        ASSERT_TRUE(RenderTexture::SetActive(step.target, step.mip, step.face, step.slice, step.flags)) << step.what;
        const RenderTargetSetup& bound = m_Device.GetLastRenderTargets();
        // The expected pointers are fetched from the texture again in every step, since
        // re-creation replaces the surfaces. A binding remembered from an earlier activation would
        // show up here.
        EXPECT_EQ(bound.color[0], step.target->GetColorSurface()) << step.what;
        EXPECT_EQ(bound.depth, step.target->GetDepthSurface()) << step.what;
        EXPECT_EQ((std::vector<int>{bound.colorLoadAction[0], bound.colorStoreAction[0], bound.depthLoadAction, bound.depthStoreAction}),
                  (std::vector<int>{step.colorLoad, step.colorStore, step.depthLoad, step.depthStore}))
            << step.what;
        EXPECT_EQ((std::vector<int>{bound.mipLevel, bound.cubemapFace, bound.depthSlice, int(bound.flags)}),
                  (std::vector<int>{step.boundMip, step.face, step.slice, int(step.setupFlags)}))
            << step.what;
        EXPECT_EQ(step.target->GetColorSurface()->loadAction, step.colorLeftPending) << step.what;
        EXPECT_EQ(step.target->GetDepthSurface()->loadAction, step.depthLeftPending) << step.what;
        const GfxDisplayRect v = m_Device.GetViewport();
        EXPECT_EQ((std::vector<int>{v.x, v.y, v.width, v.height}), (std::vector<int>{0, 0, step.side, step.side})) << step.what;
        EXPECT_EQ(RenderTexture::GetActive(0), step.target) << step.what;
    }
}

// A client record stands in front of a real surface and is told apart by isClientSurface. The
// lookup follows its pointer, hands a real surface back as it is and passes null through.
TEST_F(RenderTextureTest, RealSurfacesOfClientRecords)
{
    RenderTexture* texture = Make(Desc(16, 16));
    ASSERT_TRUE(texture->Create());
    ClientRenderSurface client = {};
    client.isClientSurface = 1;
    client.realSurface = texture->GetColorSurface();
    EXPECT_EQ(GetRealRenderSurface(nullptr), nullptr);
    EXPECT_EQ(GetRealRenderSurface(texture->GetColorSurface()), texture->GetColorSurface());
    EXPECT_EQ(GetRealRenderSurface(&client), texture->GetColorSurface());
    // A surface that no texture made has no owner, and the search gives null instead of a wrong
    // match.
    RenderSurfaceBase unowned = {};
    unowned.isColor = 1;
    EXPECT_EQ(RenderTexture::FindBySurface(&unowned), nullptr);
}

TEST_F(RenderTextureTest, ClearsCoverTheTargetOrGoThroughTheScissorOrByDrawing)
{
    RenderTexture* texture = Make(Desc(1024, 1024, 2));
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    ShaderContext context;
    const ColorRGBAf red(1, 0, 0, 1), blue(0, 0, 1, 1);
    GraphicsHelper::ClearTarget(kGfxClearColor | kGfxClearDepth, red, 1.0f, 0, context);
    const RenderSurfaceBase* surface = texture->GetColorSurface();
    EXPECT_TRUE(Same(m_Device.GetSurfacePixel(surface, 1023, 1023), red));

    // A sub-rectangle clears through the scissor, which comes back as it was.
    m_Device.SetScissorRect(GfxDisplayRect{1, 2, 3, 4});
    // Covers x from 10 to 39 and y from 20 to 59, the bounds the pixel loop checks against. The
    // scissor set above is a different rectangle, so the clear has to replace it for a moment and
    // then put it back.
    m_Device.SetViewport(GfxDisplayRect{10, 20, 30, 40});
    EXPECT_FALSE(GraphicsHelper::ViewportCoversTarget(m_Device));
    GraphicsHelper::ClearTarget(kGfxClearColor, blue, 1.0f, 0, context);
    // Looks at every seventh pixel in both directions, about 21600 instead of over a million, and
    // stops at the first wrong one.
    for (int y = 0; y < 1024; y += 7)
        for (int x = 0; x < 1024; x += 7)
        {
            const bool inside = x >= 10 && x < 40 && y >= 20 && y < 60;
            ASSERT_TRUE(Same(m_Device.GetSurfacePixel(surface, x, y), inside ? blue : red)) << x << ", " << y;
        }
    EXPECT_TRUE(m_Device.IsScissorEnabled());
    EXPECT_EQ(m_Device.GetScissorRect().width, 3);
    // The other half of restoring: a scissor that was off before the clear has to be off again
    // after it, even though the clear needed it in between.
    m_Device.DisableScissor();
    GraphicsHelper::ClearTarget(kGfxClearColor, blue, 1.0f, 0, context);
    EXPECT_FALSE(m_Device.IsScissorEnabled());

    // Mip 1 of the target: half the size covers it, one pixel less does not.
    RenderTexture::SetActive(texture, 0);
    // The texture has no mips, so SetActive would clamp the level to 0. The bound setup is edited
    // and handed to the device directly instead; level 1 of 1024 is 512 pixels wide.
    RenderTargetSetup setup = m_Device.GetLastRenderTargets();
    setup.mipLevel = 1;
    m_Device.SetRenderTargets(setup);
    m_Device.SetViewport(GfxDisplayRect{0, 0, 512, 512});
    EXPECT_TRUE(GraphicsHelper::ViewportCoversTarget(m_Device));
    m_Device.SetViewport(GfxDisplayRect{0, 0, 511, 512});
    EXPECT_FALSE(GraphicsHelper::ViewportCoversTarget(m_Device));

    // Without scissored clears, or when the device asks for it, the clear is drawn; with no clear
    // shader in these tests' resources nothing happens then.
    struct Case
    {
        bool scissored;
        bool byDrawing;
        int deviceClears;
    };
    // The viewport is still 511 x 512 on the 512-pixel level, so the clear covers only part of the
    // target in all three rows. Only the first can use the device's own clear with the scissor;
    // the other two go to the drawing path and must not call Clear.
    const Case cases[] = {{true, false, 1}, {false, false, 0}, {true, true, 0}};
    LogCapture quiet; // the missing clear shader is reported by its loader
    for (const Case& c : cases)
    {
        m_Caps.Caps().hasScissoredClear = c.scissored;
        m_Caps.Caps().requiresClearByDrawing = c.byDrawing;
        m_Device.ClearCalls();
        GraphicsHelper::ClearTarget(kGfxClearColor, red, 1.0f, 0, context);
        EXPECT_EQ(m_Device.CountCalls("Clear"), c.deviceClears);
        if (Shader::GetClearShader() == nullptr)
        {
            EXPECT_EQ(m_Device.CountCalls("ImmediateBegin"), 0);
        }
    }
}

// The drawing clear picks a pass by its clear flags, so it needs all eight combinations to be
// present. With a one-pass shader it draws nothing at all rather than using a wrong pass.
TEST_F(RenderTextureTest, TheDrawingClearDrawsAQuadWithTheClearShadersPassOnlyWhenItHasEight)
{
    RenderTexture* texture = Make(Desc(64, 64));
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    ShaderContext context;
    const Matrix4x4f before = m_Device.GetProjectionMatrix();
    struct Case
    {
        int passCount;
        bool draws;
    };
    for (const Case& c : {Case{8, true}, Case{1, false}})
    {
        Shader* shader = CreateShaderWithPasses("Hidden/TestClear", c.passCount);
        Shader::SetClearShader(shader);
        m_Device.ClearCalls();
        GraphicsHelper::ClearByDrawing(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), context);
        // Taken out before the shader is deleted, so the global clear shader does not point to a
        // destroyed object, and before the early continue, so both rows clean up.
        Shader::SetClearShader(nullptr);
        DeleteObject(shader);
        if (!c.draws)
        {
            EXPECT_EQ(m_Device.CountCalls("ImmediateBegin"), 0);
            continue;
        }
        const std::vector<RecordingGfxDevice::Call> vertices = m_Device.FindCalls("ImmediateVertex");
        ASSERT_EQ(vertices.size(), 4u) << m_Device.CallsText();
        // Opposite corners of a unit quad, from 0, 0 to 1, 1. The clear colour is sent once and
        // holds for all four vertices.
        EXPECT_EQ(vertices[0].args, "0, 0, -100");
        EXPECT_EQ(vertices[2].args, "1, 1, -100");
        ASSERT_EQ(m_Device.CountCalls("ImmediateColor"), 1);
        EXPECT_EQ(m_Device.FindCalls("ImmediateColor")[0].args, "0.25, 0.5, 0.75, 1");
        EXPECT_EQ(m_Device.CountCalls("ImmediateEnd"), 1);
        EXPECT_EQ(context.m_ApplyStencilState, 1);
    }
    // Checked after both rows, so the projection has to be unchanged whether the quad was drawn or
    // refused.
    EXPECT_EQ(std::memcmp(&m_Device.GetProjectionMatrix(), &before, sizeof(before)), 0) << "the matrices come back";
}

// Each combination of colour, depth and stencil binds its own pass (flags & 7): the passes of the
// test shader differ only in their stencil reference, which the bind hands to the device.
TEST_F(RenderTextureTest, TheDrawingClearBindsThePassOfItsClearFlags)
{
    RenderTexture* texture = Make(Desc(64, 64));
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    Shader* shader = CreateObject<Shader>();
    shader->SetName("Hidden/TestClearPasses");
    FillShaderFormWithPasses(*shader->GetParsedForm(), "Hidden/TestClearPasses", 8, {});
    // Pass n gets the stencil reference 20 + n, so the value seen on the device tells which pass
    // was bound. This is written into the parsed form before BuildRuntimeModel turns it into what
    // the shader runs with.
    for (int pass = 0; pass < 8; ++pass)
        shader->GetParsedForm()->m_SubShaders[0].m_Passes[size_t(pass)].m_State.stencilRef.val = float(20 + pass);
    BuildRuntimeModel(*shader);
    Shader::SetClearShader(shader);
    ShaderContext context;
    // Set to 0 here, so the check at the end of the loop shows that the caller's own value is put
    // back after a clear that did send stencil state.
    context.m_ApplyStencilState = 0;
    LogCapture quiet; // the test passes' codeless programs make no GPU program on this device
    // Bits above the three clear flags do not pick a pass.
    for (uint32_t flags : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 0x8u | 5u})
    {
        m_Device.ClearCalls();
        GraphicsHelper::ClearByDrawing(flags, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), context);
        const std::vector<RecordingGfxDevice::Call> stencil = m_Device.FindCalls("SetStencilState");
        ASSERT_EQ(stencil.size(), 1u) << "flags " << flags << ": " << m_Device.CallsText();
        // For flags 13, which is 0x8 | 5, the mask leaves 5 and the reference must be 25. Flags 0
        // count as well: pass 0 is bound with reference 20 and the quad is still drawn.
        EXPECT_EQ(stencil[0].args, "1, " + std::to_string(20 + (flags & 7))) << "flags " << flags;
        EXPECT_EQ(m_Device.CountCalls("ImmediateEnd"), 1) << "flags " << flags;
        EXPECT_EQ(context.m_ApplyStencilState, 0) << "the context's stencil flag comes back";
    }
    Shader::SetClearShader(nullptr);
    DeleteObject(shader);
}

TEST_F(RenderTextureTest, TheFullTargetQuadIsWrittenWithAndWithoutFlip)
{
    struct Case
    {
        bool flip;
        float v[4];
    };
    const Case cases[] = {{false, {0.25f, 0.75f, 0.75f, 0.25f}}, {true, {0.75f, 0.25f, 0.25f, 0.75f}}};
    for (const Case& c : cases)
    {
        m_Device.ClearRecords();
        ASSERT_TRUE(FillFullTargetQuad(m_Device, c.flip, FullTargetQuadRect{0.5f, 0.25f, 0.25f, 0.5f}));
        DrawFullTargetQuad(m_Device, 0x11);
        ASSERT_EQ(m_Device.GetDynamicDraws().size(), 1u);
        const RecordingGfxDevice::DynamicDraw& draw = m_Device.GetDynamicDraws()[0];
        // Five floats per vertex, position x, y, z and then u, v, make 20 bytes, and four vertices
        // 80. The loop below reads the buffer as floats in steps of five and relies on this
        // layout, hence the two hard stops.
        ASSERT_EQ(draw.vertexStride, 20u);
        ASSERT_EQ(draw.vertices.size(), 80u);
        const float* f = reinterpret_cast<const float*>(draw.vertices.data());
        const float positions[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        const float us[4] = {0.5f, 0.5f, 0.75f, 0.75f};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(f[i * 5 + 0], positions[i][0]);
            EXPECT_EQ(f[i * 5 + 1], positions[i][1]);
            EXPECT_FLOAT_EQ(f[i * 5 + 2], 0.1f);
            EXPECT_FLOAT_EQ(f[i * 5 + 3], us[i]);
            EXPECT_FLOAT_EQ(f[i * 5 + 4], c.v[i]);
        }
    }
}

// The getter hands out one shared texture, made on first use. It wraps a native object that it
// does not own, so deleting it may drop the mapping but must leave that object alone.
TEST_F(RenderTextureTest, TheBlitTextureStartsEmptyAndItsDestructionDropsOnlyItsMapping)
{
    LowerResBlitTexture* texture = GetLowerResBlitTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(GetLowerResBlitTexture(), texture);
    EXPECT_EQ(texture->GetWidth(), 0);
    EXPECT_EQ(texture->GetHeight(), 0);
    // The size is still 0 x 0, and the texel size is 1 instead of the result of a division by
    // zero.
    EXPECT_EQ(texture->GetStoredTexelSizeX(), 1.0f);
    EXPECT_EQ(texture->GetHideFlags(), 61u);
    // An ordinary int plays the native texture; only its address matters. It must still be 0 at
    // the end, which shows that nothing wrote through the pointer.
    int native = 0;
    texture->BindNativeTexture(&native);
    texture->SetSize(200, 100);
    EXPECT_FLOAT_EQ(texture->GetStoredTexelSizeY(), 0.01f);
    // Read before the deletion, as the texture cannot be asked for its identifier afterwards, and
    // the lookup has to be repeated then to see the mapping gone.
    const uint32_t id = uint32_t(texture->GetMainTextureID());
    EXPECT_EQ(GetResource(id), &native);
    m_Device.ClearCalls();
    DeleteObject(texture);
    EXPECT_EQ(GetResource(id), nullptr);
    EXPECT_EQ(native, 0);
    EXPECT_EQ(m_Device.CountCalls("SetTextureParams"), 0);
}

// Plain test without the fixture, since no device or textures are involved. An existing manager is
// destroyed first to start from nothing, and one is created again at the end if there was one.
TEST(ScreenManagerServices, TheInstanceLivesFromCreationToDestruction)
{
    const bool hadScreen = GetScreenManagerPtr() != nullptr;
    if (hadScreen)
        DestroyScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
    CreateScreenManager();
    EXPECT_NE(GetScreenManagerPtr(), nullptr);
    DestroyScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
    // Destroying a second time, with no instance left, has to be harmless.
    DestroyScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
    if (hadScreen)
        CreateScreenManager();
}

// Each lookup looks only among the properties of its own type, so a name stored as a vector is not
// found as a float. The miss is -1 because 0 is a valid offset, which is why the last check
// accepts 0 and above.
TEST(ShaderPropertySheetLookups, FloatAndMatrixLookupsSearchOnlyTheirRange)
{
    ShaderPropertySheet empty(kMemShader);
    EXPECT_EQ(empty.FindFloatValueOffset(FastPropertyName(FastPropertyName::Make("_Anything"))), -1);
    EXPECT_EQ(empty.FindMatrixValueOffset(FastPropertyName(FastPropertyName::Make("_Anything"))), -1);
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetVector(FastPropertyName(FastPropertyName::Make("_OnlyVector")), Vector4f(1, 2, 3, 4), 0);
    sheet.SetFloat(FastPropertyName(FastPropertyName::Make("_Float")), 0, 2.0f);
    EXPECT_EQ(sheet.FindFloatValueOffset(FastPropertyName(FastPropertyName::Make("_OnlyVector"))), -1);
    EXPECT_EQ(sheet.FindMatrixValueOffset(FastPropertyName(FastPropertyName::Make("_Float"))), -1);
    EXPECT_GE(sheet.FindFloatValueOffset(FastPropertyName(FastPropertyName::Make("_Float"))), 0);
}
}
