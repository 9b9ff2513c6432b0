// Textures on the device, over the recording device: handles, the ID map, the sampler records the
// device gets under the global anisotropy rules, the 2D upload routine (crunch refusal, mip skip,
// the 1 x 1 fallback, colour spaces), the padded copy of sizes the device cannot take, the master
// texture limit (and the GUI texture's UV scale under it), reloads and copy-on-write CPU data.
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/MipSkip.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureUpload.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/TextureBinding.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A device, capabilities the test may change and the anisotropy state set at the start (a test of
// another suite may leave the quality level's mode behind) and put back afterwards.
class TextureDevice : public ::testing::Test
{
protected:
    // Process-wide state is set to known values before each test. The capabilities go through
    // m_Caps, so a test may overwrite them freely, while the once-only log messages and the
    // anisotropy mode have to be reset by hand.
    void SetUp() override
    {
        // Messages that come once per process would already be spent if an earlier test had caused
        // them. Cleared here, the mirror-once row below can count on exactly one warning.
        ClearLogOnceMessages();
        // The force flag matters: setting the mode that is already active does nothing without it,
        // so limits such as the 0 and 20 another test leaves behind would stay in place.
        SetGlobalAnisotropicFiltering(1, true);
        m_Caps.Caps().npotSupport = 2;
        m_Caps.Caps().maxTextureSize = 16384;
        m_Caps.Caps().hasMirrorOnceWrap = true;
        // Every format samples and filters unless a test says otherwise.
        for (uint32_t& usage : m_Caps.Caps().formatUsage)
            usage = 0xFFFFFFFFu;
    }
    // Runs before the fixture's members are destroyed, so the recording device is still installed
    // while the textures give their device objects back.
    void TearDown() override
    {
        // Deletes what Made and some tests put in the list. A test that deletes a listed texture
        // itself must empty the list first, or the texture would be deleted twice.
        for (Texture2D* texture : m_Textures)
            DeleteObject(texture);
        SetGlobalAnisotropicFiltering(1, true);
        // The limit is global as well. The textures are already gone at this point, so the call
        // needs no reload.
        Texture::SetMasterTextureLimit(0, false);
    }

    // A texture of RGBA32 bytes whose every byte is (index * 7) & 255.
    Texture2D* Made(int width, int height, bool mips, bool readable = true)
    {
        // The fixture owns the result through m_Textures. The texture has its CPU bytes but
        // nothing on the device until the test calls Apply.
        Texture2D* texture = CreateObject<Texture2D>();
        m_Textures.push_back(texture);
        texture->SetName("Made");
        // A mip count of -1 with the mip flag gives the full chain: 64 x 64 gets 7 levels, as the
        // master limit test relies on when it finds 5 left after skipping 2.
        EXPECT_TRUE(texture->ValidateAndAllocate(width, height, kTexFormatRGBA32, mips ? Texture2D::kFlagMipChain : 0, 1, -1));
        uint8_t* bytes = const_cast<uint8_t*>(texture->GetImageData());
        // As 7 and 256 share no factor, the pattern repeats only after 256 bytes, or 64 texels, so
        // neighbouring texels differ. Texel 5999 starts at byte 23996 and holds 36, 43, 50, 57.
        for (size_t i = 0; i < texture->GetImageDataSize(); ++i)
            bytes[i] = uint8_t(i * 7);
        // Set after the bytes are written and before Apply, because Apply is where an unreadable
        // texture lets go of its CPU copy.
        texture->m_IsReadable = readable;
        return texture;
    }

    // Declaration order counts here: m_Scope refers to m_Device, so it has to be built after it
    // and is destroyed before it.
    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    std::vector<Texture2D*> m_Textures;
};

TEST_F(TextureDevice, AFreshTextureHasTheDefaultsAndTakesItsHandleFromTheDeviceUntilDestroyed)
{
    // Created directly and not through Made, since the test deletes the texture itself and
    // TearDown must not see it.
    Texture2D* texture = CreateObject<Texture2D>();
    EXPECT_EQ(texture->GetFilterMode(), kTexFilterBilinear);
    EXPECT_EQ(texture->GetAnisoLevel(), 1);
    EXPECT_EQ(texture->GetMipBias(), 0.0f);
    // The OR of the three modes is 0 only when each of them is 0, which is repeat.
    EXPECT_EQ(texture->GetWrapModeU() | texture->GetWrapModeV() | texture->GetWrapModeW(), 0);
    EXPECT_EQ(texture->GetStoredTexelSizeX(), 1.0f);
    EXPECT_EQ(texture->GetMipCount(), 1);
    // The handle exists before any upload. It is kept as a plain number because the checks after
    // DeleteObject can no longer ask the texture for it.
    const uint32_t id = uint32_t(texture->GetMainTextureID());
    ASSERT_NE(id, 0u);
    EXPECT_EQ(Texture::FindByTextureID(id), nullptr) << "only uploaded textures are in the map";

    ASSERT_TRUE(texture->ValidateAndAllocate(4, 4, kTexFormatRGBA32, 0, 1, 1));
    // Apply creates the device texture under the handle taken above and enters the texture in the
    // ID map; allocating the CPU data alone does neither.
    texture->Apply();
    EXPECT_EQ(Texture::FindByTextureID(id), texture);
    ASSERT_NE(m_Device.GetTexture(TextureID(id)), nullptr);
    EXPECT_EQ(m_Device.GetTexture(TextureID(id))->format, GetGraphicsFormat(kTexFormatRGBA32, false)) << "uploads carry graphics formats";
    DeleteObject(texture);
    EXPECT_EQ(Texture::FindByTextureID(id), nullptr);
    EXPECT_EQ(m_Device.GetTexture(TextureID(id)), nullptr) << "the device texture is deleted with the object";

    const std::vector<TextureID>& freed = m_Device.GetFreedTextureIDs();
    EXPECT_NE(std::find(freed.begin(), freed.end(), TextureID(id)), freed.end()) << "the handle went back to the device";
}

TEST_F(TextureDevice, SettersReachTheDeviceOnlyWhenTheValueChanges)
{
    Texture2D* texture = Made(4, 4, false);
    texture->Apply();
    const TextureID id = TextureID(texture->GetMainTextureID());
    // The upload in Apply sends sampler parameters too, so the calls are cleared to count just
    // those made by the setters.
    m_Device.ClearCalls();
    texture->SetWrapMode(kTexWrapRepeat);
    texture->SetFilterMode(kTexFilterBilinear);
    texture->SetAnisoLevel(1);
    EXPECT_EQ(m_Device.CountCalls("SetTextureParams"), 0) << "unchanged values are not re-applied";

    // Writing the field directly bypasses the setter, so the device is not told. U and V already
    // repeat and only W differs, which a setter comparing U alone would miss.
    texture->GetSettings().m_WrapW = kTexWrapClamp;
    texture->SetWrapMode(kTexWrapRepeat);
    EXPECT_EQ(m_Device.CountCalls("SetTextureParams"), 1) << "one wrap differing re-applies all three";
    EXPECT_EQ(texture->GetWrapModeW(), kTexWrapRepeat);
    texture->SetFilterMode(kTexFilterNearest);
    EXPECT_EQ(m_Device.CountCalls("SetTextureParams"), 2);
    EXPECT_EQ(m_Device.GetTextureState(id).params.filterMode, kTexFilterNearest);
}

// The sampler record ApplyTextureSettings hands the device, case by case.
TEST_F(TextureDevice, SamplerSettingsReachTheDeviceAsItCanTakeThem)
{
    // A row holds the stored settings, then the texture and device facts, then the record
    // expected. In "anisotropy off" the stored level 0 gives 1 even under mode 2, which raises
    // level 2 to 9: a level of 0 opts out of the forced minimum.
    struct Case
    {
        const char* what;
        int filter, aniso, wrapU, wrapV, wrapW;
        int dimension;
        // A size that is not a power of two matters only together with npotSupport 1 and dimension
        // 2: repeat and mirror then both become clamp on the three axes, while dimension 3 keeps
        // its wraps.
        bool mips, npot;
        int npotSupport;
        bool mirrorOnce;
        int anisoMode;
        // Expected.
        int outFilter, outAniso, outU, outV, outW;
        // Counted per call and not per axis: the mirror-once row has two axes replaced by mirror
        // but logs one warning.
        int warnings;
    } cases[] = {
        {"trilinear without mips is bilinear", 2, 1, 0, 0, 0, 2, false, false, 2, true, 1, 1, 1, 0, 0, 0, 0},
        {"trilinear with mips stays", 2, 1, 0, 0, 0, 2, true, false, 2, true, 1, 2, 1, 0, 0, 0, 0},
        {"point filtering has no anisotropy", 0, 4, 0, 0, 0, 2, false, false, 2, true, 1, 0, 1, 0, 0, 0, 0},
        {"anisotropy off", 1, 0, 0, 0, 0, 2, false, false, 2, true, 2, 1, 1, 0, 0, 0, 0},
        {"mode 0 forces 1", 1, 16, 0, 0, 0, 2, false, false, 2, true, 0, 1, 1, 0, 0, 0, 0},
        {"mode 2 raises to 9", 1, 2, 0, 0, 0, 2, false, false, 2, true, 2, 1, 9, 0, 0, 0, 0},
        {"mode 1 caps at 16", 1, 40, 0, 0, 0, 2, false, false, 2, true, 1, 1, 16, 0, 0, 0, 0},
        {"a negative level is never below 1", 1, -5, 0, 0, 0, 2, false, false, 2, true, 1, 1, 1, 0, 0, 0, 0},
        {"NPOT 2D on restricted support clamps", 1, 1, 0, 2, 0, 2, false, true, 1, true, 1, 1, 1, 1, 1, 1, 0},
        {"NPOT 3D keeps repeat", 1, 1, 0, 0, 0, 3, false, true, 1, true, 1, 1, 1, 0, 0, 0, 0},
        {"NPOT 2D on full support keeps repeat", 1, 1, 0, 0, 0, 2, false, true, 2, true, 1, 1, 1, 0, 0, 0, 0},
        {"mirror once without support is mirror, one warning", 1, 1, 3, 3, 0, 2, false, false, 2, false, 1, 1, 1, 2, 2, 0, 1},
        {"mirror once with support stays", 1, 1, 3, 3, 0, 2, false, false, 2, true, 1, 1, 1, 3, 3, 0, 0},
        {"wraps out of range are clamped", 1, 1, 7, -1, 2, 2, false, false, 2, true, 1, 1, 1, 3, 0, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Caps.Caps().npotSupport = c.npotSupport;
        m_Caps.Caps().hasMirrorOnceWrap = c.mirrorOnce;
        // Forced, because several neighbouring rows use the same mode and each row should start
        // from that mode's own limits.
        SetGlobalAnisotropicFiltering(c.anisoMode, true);
        GLTextureSettings settings;
        settings.m_FilterMode = c.filter;
        settings.m_Aniso = c.aniso;
        // A value that is not the default and is exact in binary, so the plain equality check
        // below shows that the bias passes through untouched.
        settings.m_MipBias = -0.5f;
        settings.m_WrapU = c.wrapU;
        settings.m_WrapV = c.wrapV;
        settings.m_WrapW = c.wrapW;
        LogCapture log;
        // The settings are applied to a bare ID that no texture owns. The recording device keeps
        // parameters by ID, so the result can be read back without an upload.
        ApplyTextureSettings(m_Device, settings, 5000, c.dimension, c.mips, 1, 2, c.npot);
        const RecordingGfxDevice::TextureState state = m_Device.GetTextureState(5000);
        ASSERT_TRUE(state.hasParams);
        EXPECT_EQ(state.params.dimension, c.dimension);
        EXPECT_EQ(state.params.filterMode, c.outFilter);
        EXPECT_EQ(state.params.anisoLevel, c.outAniso);
        EXPECT_EQ(state.params.wrapU, c.outU);
        EXPECT_EQ(state.params.wrapV, c.outV);
        EXPECT_EQ(state.params.wrapW, c.outW);
        EXPECT_EQ(state.params.mipBias, -0.5f);
        EXPECT_EQ(state.params.hasMips, c.mips ? 1 : 0);
        EXPECT_EQ(state.params.colorSpace, 1);
        EXPECT_EQ(int(log.Entries().size()), c.warnings);
    }
}

TEST_F(TextureDevice, AnisotropyLimitsOutsideTheRangeAreReportedAndKept)
{
    LogCapture log;
    // Both limits lie outside 1 to 16. Each gets its own message, in this order, and is stored all
    // the same.
    SetAnisoLimits(0, 20);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"gUserMinAniso < 1", "gUserMaxAniso > 16"}));
    int minimum = 0, maximum = 0;
    GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 20);
    const struct
    {
        // A stored level is held between the limits and then to at least 1: 5 passes, 30 drops to
        // the maximum of 20, and -3 ends at 1 although the minimum of 0 would allow less.
        int stored, sent;
    } cases[] = {{5, 5}, {30, 20}, {-3, 1}};
    for (const auto& c : cases)
    {
        GLTextureSettings settings;
        settings.m_Aniso = c.stored;
        ApplyTextureSettings(m_Device, settings, 5001, 2, false, 0, 2, false);
        EXPECT_EQ(m_Device.GetTextureState(5001).params.anisoLevel, c.sent) << c.stored;
    }
}

TEST_F(TextureDevice, ChangingTheGlobalAnisotropyModeReappliesEveryTexture)
{
    Texture2D* texture = Made(4, 4, false);
    texture->SetAnisoLevel(3);
    texture->Apply();
    const TextureID id = TextureID(texture->GetMainTextureID());
    EXPECT_EQ(m_Device.GetTextureState(id).params.anisoLevel, 3);
    // No Apply follows: changing the mode by itself sends the textures' parameters again. The
    // stored level of 3 lies under the forced minimum, so the device gets 9.
    SetGlobalAnisotropicFiltering(2);
    EXPECT_EQ(m_Device.GetTextureState(id).params.anisoLevel, 9);
    m_Device.ClearCalls();
    SetGlobalAnisotropicFiltering(2);
    EXPECT_EQ(m_Device.CountCalls("SetTextureParams"), 0) << "the same mode without force changes nothing";
    SetGlobalAnisotropicFiltering(0);
    EXPECT_EQ(m_Device.GetTextureState(id).params.anisoLevel, 1);
}

TEST_F(TextureDevice, AFormatTheDeviceCannotFilterIsSampledPointFromThenOn)
{
    Texture2D* texture = Made(4, 4, false);
    // Clears one usage bit, the one for filtering, and leaves the others set, so the format can
    // still be uploaded and sampled. It has to happen before Apply looks at the capabilities.
    m_Caps.Caps().formatUsage[GetGraphicsFormat(kTexFormatRGBA32, false)] &= ~2u;
    texture->Apply();
    // A real change of wrap mode, from repeat to clamp, sends the parameters a second time, and
    // the filter that goes with them is still point.
    texture->SetWrapMode(kTexWrapClamp);
    EXPECT_EQ(texture->GetFilterMode(), kTexFilterNearest) << "the fallback is stored";
    EXPECT_EQ(m_Device.GetTextureState(TextureID(texture->GetMainTextureID())).params.filterMode, kTexFilterNearest);
}

TEST(TextureSettings, CheckConsistencyClampsFilterAndWrapsOnly)
{
    GLTextureSettings settings;
    settings.m_FilterMode = -2;
    settings.m_WrapU = 7;
    settings.m_WrapV = -1;
    // The level 99 passes through unchanged because the anisotropy range is not a rule of the
    // settings themselves; it is applied when they are sent to the device, under the mode then
    // active.
    settings.m_Aniso = 99;
    settings.m_MipBias = 3.5f;
    settings.CheckConsistency();
    EXPECT_EQ(settings.m_FilterMode, 0);
    EXPECT_EQ(settings.m_WrapU, 3);
    EXPECT_EQ(settings.m_WrapV, 0);
    EXPECT_EQ(settings.m_Aniso, 99);
    EXPECT_EQ(settings.m_MipBias, 3.5f);
    settings.Reset();
    EXPECT_EQ(settings.m_FilterMode, 1);
    EXPECT_EQ(settings.m_Aniso, 1);
}

// The 2D upload routine, one case per row: what reaches the device.
TEST_F(TextureDevice, UploadTexture2DDataSkipsFallsBackAndRefusesCrunchedData)
{
    // A 64 x 64 RGBA32 chain of 7 levels, each level's bytes its level number.
    std::vector<uint8_t> chain;
    // The levels take 16384, 4096, 1024, 256, 64, 16 and 4 bytes, 21844 in all. As each is filled
    // with its own number, the first byte uploaded tells which level became the top one.
    for (int level = 0, side = 64; level < 7; ++level, side /= 2)
        chain.insert(chain.end(), size_t(side) * size_t(side) * 4, uint8_t(level));
    // Skipping 2 of 7 levels gives side 16, 5 levels and first byte 2. A request for 5 stops after
    // 3, since a fourth would make the side 4. With a largest size of 16 and a single level
    // nothing is small enough, so one fixed texel is sent and the upload still succeeds.
    struct Case
    {
        const char* what;
        int32_t format;
        bool withData;
        int mipCount, mipSkip, maxSize, colorSpace;
        // Taken off the requested skip: 2 less 1 skips one level, which leaves side 32, 6 levels
        // and first byte 1.
        uint8_t reduction;
        bool result;
        // Expected upload (width 0: none).
        int width, mipsSent, firstByte;
        int32_t graphicsFormat;
        // The messages are compared in order. The crunched row without data fails silently; the
        // one with data gets plain texels under a crunched format, so reading its header fails
        // first and the later steps report in turn.
        std::vector<std::string> errors;
    } cases[] = {
        {"a whole chain", kTexFormatRGBA32, true, 7, 0, 16384, 0, 0, true, 64, 7, 0, GetGraphicsFormat(kTexFormatRGBA32, false), {}},
        {"two levels skipped", kTexFormatRGBA32, true, 7, 2, 16384, 0, 0, true, 16, 5, 2, GetGraphicsFormat(kTexFormatRGBA32, false), {}},
        {"the skip stops above 8 pixels", kTexFormatRGBA32, true, 7, 5, 16384, 0, 0, true, 8, 4, 3,
         GetGraphicsFormat(kTexFormatRGBA32, false), {}},
        {"the reduction gives levels back", kTexFormatRGBA32, true, 7, 2, 16384, 0, 1, true, 32, 6, 1,
         GetGraphicsFormat(kTexFormatRGBA32, false), {}},
        {"levels above the device's size are skipped", kTexFormatRGBA32, true, 7, 0, 16, 0, 0, true, 16, 5, 2,
         GetGraphicsFormat(kTexFormatRGBA32, false), {}},
        {"no level fits: the fallback texel", kTexFormatRGBA32, true, 1, 0, 16, 0, 0, true, 1, 1, 255, GetGraphicsFormat(5, false), {}},
        {"sRGB where the format has it", kTexFormatRGBA32, true, 1, 0, 16384, 1, 0, true, 64, 1, 0, GetGraphicsFormat(kTexFormatRGBA32, true), {}},
        {"linear where it has none", kTexFormatAlpha8, true, 1, 0, 16384, 1, 0, true, 64, 1, 0, GetGraphicsFormat(kTexFormatAlpha8, false), {}},
        {"crunched without data", 28, false, 1, 0, 16384, 0, 0, false, 0, 0, 0, 0, {}},
        {"crunched data this build cannot decode", 28, true, 1, 0, 16384, 0, 0, false, 0, 0, 0, 0,
         {"Failed getting crunch texture info.", "Decrunching failed.", "Failed to decompress Crunch texture data (size 64x64 format 28 mips 1)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Caps.Caps().maxTextureSize = c.maxSize;
        m_Device.ClearCalls();
        TextureUploadDesc desc;
        desc.textureID = 6000;
        // The null pointer alone marks missing data; the size below is set in either case.
        desc.data = c.withData ? chain.data() : nullptr;
        desc.dataSize = chain.size();
        desc.width = desc.height = 64;
        desc.mipCount = c.mipCount;
        desc.format = c.format;
        desc.uploadFlags = 1;
        desc.colorSpace = c.colorSpace;
        desc.mipSkip = c.mipSkip;
        desc.device = &m_Device;
        desc.mipSkipReduction = c.reduction;
        LogCapture log;
        EXPECT_EQ(UploadTexture2DData(desc), c.result);
        EXPECT_EQ(log.Messages(), c.errors);
        // ClearCalls drops the calls but not the textures, and the rows share ID 6000. The call
        // count is therefore what shows whether this row uploaded anything.
        EXPECT_EQ(m_Device.CountCalls("UploadTexture2D"), c.width > 0 ? 1 : 0);
        // A refused row has to stop here, or the checks below would read the texture an earlier
        // row left under the same ID.
        if (c.width == 0)
            continue;
        const RecordingGfxDevice::Texture* t = m_Device.GetTexture(6000);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width, c.width);
        EXPECT_EQ(t->mipCount, c.mipsSent);
        EXPECT_EQ(t->format, c.graphicsFormat);
        ASSERT_FALSE(t->bytes.empty());
        EXPECT_EQ(t->bytes[0], c.firstByte);
        if (c.width == 1)
        {
            EXPECT_EQ(t->bytes, (std::vector<uint8_t>{255, 128, 128, 255}));
        }
    }
}

TEST(MipSkip, ASkipNeverMakesALevelUnderEightPixelsTheTop)
{
    GraphicsCapsScope caps;
    // High enough for the 16384 row, so that no level is skipped for the device's sake and the
    // request alone decides.
    caps.Caps().maxTextureSize = 16384;
    const struct
    {
        // The smaller side decides: 64 x 32 with 3 requested stops at 16 x 8, because one more
        // would make the height 4. From 16384 a request for 40 stops after 11 halvings, at 8. With
        // a single level there is nothing to skip to.
        int requested, width, height, mips;
        int skipped, outWidth, outHeight;
        // The bytes of the levels passed over: (2048 + 512) * 4 = 10240 for two levels of 64 x 32.
        // A row with 0 is not compared with a number here, only with the pointer form below; the
        // last row skips 1431655424 bytes.
        uint64_t offset;
    } cases[] = {
        {0, 64, 32, 7, 0, 64, 32, 0},
        {1, 64, 32, 7, 1, 32, 16, 64 * 32 * 4},
        {3, 64, 32, 7, 2, 16, 8, (64 * 32 + 32 * 16) * 4},
        {9, 8, 8, 4, 0, 8, 8, 0},
        {2, 256, 256, 1, 0, 256, 256, 0},
        {40, 1 << 14, 1 << 14, 15, 11, 8, 8, 0},
    };
    for (const auto& c : cases)
    {
        uint64_t offset = 0;
        // The starting value of -1 shows that the count is written even when nothing is skipped.
        int width = c.width, height = c.height, skipped = -1;
        EXPECT_TRUE(ComputeMipSkip(c.requested, kTexFormatRGBA32, c.mips, offset, width, height, skipped, 0));
        EXPECT_EQ(skipped, c.skipped) << c.requested << " of " << c.width;
        EXPECT_EQ(width, c.outWidth);
        EXPECT_EQ(height, c.outHeight);
        if (c.offset != 0)
        {
            EXPECT_EQ(offset, c.offset);
        }

        // The upload's form over the data itself moves the pointer by the same bytes; the data is
        // never read, so any base does.
        const uint8_t* const base = reinterpret_cast<const uint8_t*>(uintptr_t(0x10000));
        const uint8_t* data = base;
        int dataWidth = c.width, dataHeight = c.height, dataSkipped = -1;
        EXPECT_TRUE(SkipMipLevelsForUpload(c.requested, kTexFormatRGBA32, c.mips, data, dataWidth, dataHeight, dataSkipped, 0));
        EXPECT_EQ(uint64_t(data - base), offset) << c.requested << " of " << c.width;
        EXPECT_EQ(dataSkipped, skipped);
        EXPECT_EQ(dataWidth, width);
        EXPECT_EQ(dataHeight, height);
    }
}

TEST_F(TextureDevice, ASizeTheDeviceCannotTakeUploadsARescaledTextureAndAPaddedCopy)
{
    m_Caps.Caps().npotSupport = 0;
    // The reported size is the next power of two on each side, 128 x 64, but the CPU data keeps
    // its rows of 100 texels. Code that walks the bytes must step by 100.
    Texture2D* texture = Made(100, 60, false);
    EXPECT_EQ(texture->GetWidth(), 128);
    EXPECT_EQ(texture->GetHeight(), 64);
    EXPECT_FLOAT_EQ(texture->GetStoredTexelSizeX(), 1.0f / 128.0f);
    EXPECT_FLOAT_EQ(texture->GetStoredTexelSizeY(), 1.0f / 64.0f);
    texture->Apply();
    ASSERT_TRUE(texture->HasPaddedCopy());
    const TextureID mainID = TextureID(texture->GetMainTextureID());
    const TextureID paddedID = TextureID(texture->GetPaddedTextureID());
    EXPECT_EQ(uint32_t(texture->GetTextureID()), uint32_t(paddedID)) << "the padded copy is the one bound";
    EXPECT_EQ(Texture::FindByTextureID(paddedID), texture);
    // Two texel sizes exist side by side: the stored one follows the device size, 1/128, and the
    // padded one follows the data, 1/100.
    EXPECT_FLOAT_EQ(texture->GetPaddedTexelSizeX(), 1.0f / 100.0f);
    EXPECT_FLOAT_EQ(texture->GetPaddedTexelSizeY(), 1.0f / 60.0f);

    const RecordingGfxDevice::Texture* main = m_Device.GetTexture(mainID);
    const RecordingGfxDevice::Texture* padded = m_Device.GetTexture(paddedID);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(main->width, 128);
    EXPECT_EQ(padded->width, 128);
    EXPECT_EQ(padded->height, 64);
    EXPECT_EQ(padded->uploadFlags, 1u);
    EXPECT_EQ(main->uploadFlags, 3u) << "a whole, readable texture";
    const uint8_t* source = texture->GetImageData();
    // The width is the row length of the buffer read, so it must be 128 for the device copy and
    // not the 100 of the CPU data.
    const auto texel = [](const std::vector<uint8_t>& bytes, int width, int x, int y) {
        return std::vector<uint8_t>(bytes.begin() + (y * width + x) * 4, bytes.begin() + (y * width + x) * 4 + 4);
    };
    // The last texel of the data is number 59 * 100 + 99 = 5999. In the padded copy the same texel
    // is number 59 * 128 + 99 = 7651, and the corner that repeats it is 8191.
    const std::vector<uint8_t> last(source + (59 * 100 + 99) * 4, source + (59 * 100 + 99) * 4 + 4);
    EXPECT_EQ(texel(padded->bytes, 128, 99, 59), last) << "the data sits at the top left";
    EXPECT_EQ(texel(padded->bytes, 128, 127, 63), last) << "the last row and column are replicated";
    EXPECT_EQ(texel(padded->bytes, 128, 0, 0), std::vector<uint8_t>(source, source + 4));
    EXPECT_TRUE(m_Device.GetTextureState(paddedID).hasParams);
    EXPECT_EQ(m_Device.GetTextureState(mainID).name, "Made");

    // One record is used for the three fills on purpose: the last, with no texture, must leave the
    // 100 written by the one before.
    TextureBindingInfo info;
    // The flag selects the main texture and its size of 128. Without it the padded copy is bound
    // and the size reported is that of the data, 100 x 60.
    FillTextureBindingInfo(info, texture, true);
    EXPECT_EQ(info.textureID, uint32_t(mainID));
    EXPECT_EQ(info.dimension, 2);
    EXPECT_EQ(info.width, 128.0f);
    EXPECT_FLOAT_EQ(info.texelSizeX, 1.0f / 128.0f);
    EXPECT_EQ(info.decode[0], 1.0f) << "plain texels decode with a scale of 1";
    FillTextureBindingInfo(info, texture, false);
    EXPECT_EQ(info.textureID, uint32_t(paddedID));
    EXPECT_EQ(info.width, 100.0f);
    EXPECT_EQ(info.height, 60.0f);
    FillTextureBindingInfo(info, nullptr, false);
    EXPECT_EQ(info.textureID, 0u);
    EXPECT_EQ(info.width, 100.0f) << "nothing but the handle is written for none";

    DeleteObject(texture);
    // Drops the pointer just deleted, so that TearDown does not delete it again.
    m_Textures.clear();
    EXPECT_EQ(Texture::FindByTextureID(paddedID), nullptr);
    EXPECT_EQ(m_Device.GetTextureState(paddedID).deletions, 1);
}

TEST_F(TextureDevice, UsageModeSixUploadsThePaddedBufferAsTheMainTexture)
{
    m_Caps.Caps().npotSupport = 0;
    Texture2D* texture = Made(100, 60, false);
    // Set before Apply, which is where the choice between two device textures and a single padded
    // one is made.
    texture->SetUsageMode(6);
    texture->Apply();
    EXPECT_FALSE(texture->HasPaddedCopy());
    const RecordingGfxDevice::Texture* main = m_Device.GetTexture(TextureID(texture->GetMainTextureID()));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->width, 128);
    const uint8_t* source = texture->GetImageData();
    // Texel (127, 63) lies outside the 100 x 60 data, so finding the last data texel there proves
    // that the main texture holds the padded buffer and not a rescaled image.
    EXPECT_EQ(std::vector<uint8_t>(main->bytes.begin() + (127 + 63 * 128) * 4, main->bytes.begin() + (127 + 63 * 128) * 4 + 4),
              std::vector<uint8_t>(source + (59 * 100 + 99) * 4, source + (59 * 100 + 99) * 4 + 4));
    EXPECT_EQ(m_Device.GetTexture(TextureID(texture->GetPaddedTextureID())), nullptr);
}

// A 64 x 64 chain has 7 possible levels and the texture asks for 3. The three OpenGL ES renderers
// get 7 when texture storage is missing; with storage, or on the null renderer, the 3 asked for
// are sent.
TEST_F(TextureDevice, OpenGLESRenderersWithoutImmutableStorageUploadTheWholeChain)
{
    const struct
    {
        int renderer;
        bool storage;
        int mips;
    } cases[] = {{kGfxRendererNull, false, 3}, {kGfxRendererOpenGLES3x, false, 7}, {kGfxRendererOpenGLES20, false, 7},
                 {kGfxRendererOpenGLESExtra, false, 7}, {kGfxRendererOpenGLES3x, true, 3}};
    for (const auto& c : cases)
    {
        // The renderer and the storage flag must be in place before the texture is allocated and
        // applied, so each row makes a texture of its own.
        m_Device.SetRendererForTests(c.renderer);
        m_Caps.Caps().gles.hasTextureStorage = c.storage ? 1 : 0;
        Texture2D* texture = CreateObject<Texture2D>();
        m_Textures.push_back(texture);
        ASSERT_TRUE(texture->ValidateAndAllocate(64, 64, kTexFormatRGBA32, Texture2D::kFlagMipChain, 1, 3));
        texture->Apply();
        EXPECT_EQ(m_Device.GetTexture(TextureID(texture->GetMainTextureID()))->mipCount, c.mips) << c.renderer << " " << c.storage;
    }
    m_Device.SetRendererForTests(kGfxRendererNull);
}

TEST_F(TextureDevice, AnUnreadableTextureReleasesItsCPUCopyOnceUploaded)
{
    Texture2D* texture = Made(8, 8, false, false);
    texture->Apply();
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_EQ(texture->GetImageData(), nullptr);
    // Opened after Apply, so it counts only what the two writes log. Both fail for want of CPU
    // data, at different pixels, and share one message.
    LogCapture log;
    texture->SetPixel(0, 0, 0, ColorRGBAf(1, 0, 0, 1));
    texture->SetPixel(0, 1, 0, ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(log.Entries().size(), 1u) << "the not-readable message comes once per texture";
}

TEST_F(TextureDevice, TheMasterLimitReloadsMipmappedTexturesAndMarksEverySprite)
{
    Texture2D* mipmapped = Made(64, 64, true);
    Texture2D* plain = Made(64, 64, false);
    mipmapped->Apply();
    plain->Apply();
    // The sprite uses neither texture, yet its version goes up by one: the new limit marks sprites
    // without asking what they draw.
    Sprite* sprite = CreateObject<Sprite>();
    const uint32_t version = sprite->GetRenderDataVersion();
    m_Device.ClearCalls();
    Texture::SetMasterTextureLimit(0, true);
    EXPECT_EQ(m_Device.GetCalls().size(), 0u) << "the same limit does nothing";

    // Two levels fewer turn 64 into 64 >> 2 = 16 and 7 levels into 5. The texture without mips has
    // no smaller level to offer and keeps its device object.
    Texture::SetMasterTextureLimit(2, true);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 2);
    EXPECT_EQ(m_Device.CountCalls("DeleteTexture"), 1) << "only the mipmapped texture is reloaded";
    // Looked up after the change, since the reload deletes the old device texture and makes a new
    // one under the same ID.
    const RecordingGfxDevice::Texture* reloaded = m_Device.GetTexture(TextureID(mipmapped->GetMainTextureID()));
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->width, 16);
    EXPECT_EQ(reloaded->mipCount, 5);
    EXPECT_EQ(m_Device.GetTexture(TextureID(plain->GetMainTextureID()))->width, 64);
    EXPECT_EQ(sprite->GetRenderDataVersion(), version + 1);
    DeleteObject(sprite);
}

TEST_F(TextureDevice, SharedDataIsCopiedBeforeAWriteWhileAnotherHolderKeepsIt)
{
    Texture2D* texture = Made(4, 4, false);
    SharedTextureData* held = const_cast<SharedTextureData*>(texture->GetSharedTextureData());
    // This second reference is what makes the next write copy. With a single holder the texture
    // could write in place.
    held->AddRef(); // a job holding the bytes
    const std::vector<uint8_t> before(held->GetData(), held->GetData() + held->GetDataSize());
    texture->SetPixel(0, 0, 0, ColorRGBAf(1, 1, 1, 1));
    EXPECT_NE(texture->GetSharedTextureData(), held) << "the writer took its own copy";
    EXPECT_EQ(std::vector<uint8_t>(held->GetData(), held->GetData() + held->GetDataSize()), before) << "the job's bytes never change";
    // The texture gave up its reference when it took its copy, so the one added above is all that
    // is left.
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(texture->GetImageData()[0], 255);

    const SharedTextureData* own = texture->GetSharedTextureData();
    // 8 x 8 texels in 256 bytes do not match the texture's 4 x 4 in 64. The refused block still
    // belongs to the test, which releases it.
    SharedTextureData* other = SharedTextureData::Create(kMemTexture, 8, 8, kTexFormatRGBA32, 256, 1, 1, true, true);
    EXPECT_FALSE(texture->SetSharedTextureData(other)) << "another layout is refused";
    EXPECT_EQ(texture->GetSharedTextureData(), own);
    other->Release();
    // The texture adds a reference of its own to the block, making two, and lets go of its earlier
    // data, so own must not be used after this.
    EXPECT_TRUE(texture->SetSharedTextureData(held)) << "the same layout is taken";
    EXPECT_EQ(texture->GetSharedTextureData(), held);
    EXPECT_EQ(held->GetRefCount(), 2);
    // Gives back the reference added at the start, which leaves the texture as the only holder.
    held->Release();

    ImageView view;
    ASSERT_TRUE(texture->GetSharedTextureData()->GetImageView(0, 0, view));
    EXPECT_EQ(view.GetWidth(), 4);
    // 32 bytes for 64 texels is half a byte each, so no single texel has an address a view could
    // return.
    SharedTextureData compressed(kMemTexture, 8, 8, 10, 32, 1, 1, false, true);
    EXPECT_FALSE(compressed.GetImageView(0, 0, view)) << "compressed data has no view";
    EXPECT_EQ(SharedTextureData::GetImagePaddingBytes(10), 0);
    EXPECT_EQ(SharedTextureData::GetImagePaddingBytes(kTexFormatRGBA32), 4);
}

TEST_F(TextureDevice, ReadPixelsCutsRectanglesAtTheEndsOfInt)
{
    // Records the rectangle that arrives after clipping and reports success without touching the
    // image, so the test sees exactly what the texture asks the device for.
    class TargetDevice : public RecordingGfxDevice
    {
    public:
        TargetDevice() { SetInsideFrame(true); }
        bool ReadPixels(void* image, int x, int y, int width, int height, int destinationX, int destinationY) override
        {
            reads.push_back({x, y, width, height, destinationX, destinationY});
            (void)image;
            return true;
        }
        std::vector<std::vector<int>> reads;
    } device;
    // Replaces the fixture's device for this test. The local device dies with the function, so the
    // fixture's must be put back at the end, before TearDown deletes the textures.
    SetGfxDevice(&device);
    Texture2D* texture = Made(64, 32, false);
    // A start of -10 cuts 10 of the 50 columns, leaving 40. The huge rectangle is cut to what
    // remains past the destination, 64 - 3 = 61 by 32 - 2 = 30. Adding 3 to INT_MAX or negating
    // INT_MIN would overflow an int, so the clipping cannot do either in plain int.
    const struct
    {
        int x, y, w, h, dx, dy;
        std::vector<int> read;
    } cases[] = {
        {-10, 0, 50, 10, 0, 0, {0, 0, 40, 10, 0, 0}},
        {0, 0, INT_MAX, INT_MAX, 3, 2, {0, 0, 61, 30, 3, 2}},
        {INT_MIN, 0, 10, 10, 0, 0, {}},
        {0, 0, 0, 5, 0, 0, {}},
    };
    for (const auto& c : cases)
    {
        device.reads.clear();
        texture->ReadPixels(0, c.x, c.y, c.w, c.h, c.dx, c.dy, 0);
        if (c.read.empty())
        {
            EXPECT_TRUE(device.reads.empty()) << c.x << " " << c.w;
        }
        else
        {
            // Comparing the whole list also proves that there was one read and not several.
            EXPECT_EQ(device.reads, std::vector<std::vector<int>>{c.read}) << c.x << " " << c.w;
        }
    }
    SetGfxDevice(&m_Device);
}
}

namespace
{
TEST_F(TextureDevice, ReloadingAllTexturesUnloadsAndUploadsByTheFlagsAndSparesGivenUpData)
{
    Texture2D* readable = Made(8, 8, false);
    Texture2D* givenUp = Made(8, 8, false);
    readable->Apply();
    // The second argument gives up the CPU copy after the upload, so from here on the device holds
    // the only pixels of this texture.
    givenUp->Apply(false, true);
    // The IDs are read once because a handle outlives the device texture: an unload and a new
    // upload keep the same one.
    const TextureID readableID = TextureID(readable->GetMainTextureID());
    const TextureID givenUpID = TextureID(givenUp->GetMainTextureID());
    Sprite* sprite = CreateObject<Sprite>();
    // The rows run in order on the same two textures. The forced row must come last: it unloads
    // the texture that gave up its data, and nothing could upload that one again.
    struct Case
    {
        bool unload, upload, force;
        bool readableUploaded, givenUpUploaded;
        int uploads;
    } cases[] = {
        {true, true, false, true, true, 1},
        {false, true, false, true, true, 1},
        {true, false, true, false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.unload << c.upload << c.force);
        m_Device.ClearCalls();
        const uint32_t version = sprite->GetRenderDataVersion();
        LogCapture log;
        Texture::ReloadAllTextures(c.unload, c.upload, c.force);
        EXPECT_EQ(readable->IsUploaded(), c.readableUploaded);
        EXPECT_EQ(m_Device.GetTexture(readableID) != nullptr, c.readableUploaded);
        EXPECT_EQ(m_Device.GetTexture(givenUpID) != nullptr, c.givenUpUploaded) << "given-up data goes only when forced";
        EXPECT_EQ(m_Device.CountCalls("UploadTexture2D"), c.uploads) << "given-up data is never uploaded again";
        // The sprite is marked once per call, even in the last row, where nothing is uploaded.
        EXPECT_EQ(sprite->GetRenderDataVersion(), version + 1);
        EXPECT_TRUE(log.Entries().empty());
    }
    DeleteObject(sprite);
}

// A texture that keeps no CPU data and lives in no file has nothing to read again: the reload
// keeps its sampler settings and sends them to the device once more.
TEST_F(TextureDevice, ReloadFromDiskWantsATextureWithoutDataThatIsNotReadable)
{
    // Not readable, but the CPU data stays until Apply, so the first refusal below can be tested
    // before it and the successful reload after it.
    Texture2D* texture = Made(4, 4, false, false);
    EXPECT_FALSE(texture->ReloadFromDisk(texture->GetSharedTextureData(), false)) << "it has CPU data";
    // The arguments decide, not the texture's own state: null is passed here while the texture
    // still has its data, so the readable flag is the reason for the refusal.
    EXPECT_FALSE(texture->ReloadFromDisk(nullptr, true)) << "it is readable";
    // Point filtering is not the default, so finding it after the reload shows that the settings
    // were kept and not reset.
    texture->SetFilterMode(kTexFilterNearest);
    texture->Apply();
    ASSERT_EQ(texture->GetSharedTextureData(), nullptr);
    EXPECT_FALSE(texture->CanReloadFromDisk());
    EXPECT_FALSE(texture->IsReloadable());
    m_Device.ClearCalls();
    // Success does not mean that pixels were read: the call returns true with no source to read
    // from, one parameter call and no upload.
    EXPECT_TRUE(texture->ReloadFromDisk(nullptr, false));
    EXPECT_EQ(texture->GetFilterMode(), kTexFilterNearest);
    const std::vector<RecordingGfxDevice::Call> params = m_Device.FindCalls("SetTextureParams");
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(m_Device.CountCalls("UploadTexture2D"), 0);
}
}

namespace
{
// The GUI texture scales its UVs to the part of the device texture the data covers, at the top
// level the master limit leaves: 59 rows of a texture 64 high are 59/64 at full size, 29/32 one
// level down and 14/16 two levels down (the full 128 columns stay 1).
TEST_F(TextureDevice, TheGUITexturesUVScaleFollowsTheMasterLimitForMipmappedTextures)
{
    m_Caps.Caps().npotSupport = 0;
    // The data's rows halve and round down, 59, 29, 14, while the device's go 64, 32, 16. The
    // ratio therefore shrinks from 0.921875 to 0.90625 to 0.875 and has to be worked out anew for
    // each level.
    Texture2D* mipmapped = Made(128, 59, true);
    Texture2D* plain = Made(128, 59, false);
    FastPropertyName mainTex, mainTexST;
    FastPropertyName::InitByName(mainTex, "_MainTex");
    FastPropertyName::InitByName(mainTexST, "_MainTex_ST");
    struct Case
    {
        int limit;
        float mipmappedY;
    } cases[] = {
        {0, 59.0f / 64.0f},
        {1, 29.0f / 32.0f},
        {2, 14.0f / 16.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.limit);
        // No reload is asked for, and the textures are never applied in this test: the scale comes
        // from the sizes and the current limit, not from what is on the device.
        Texture::SetMasterTextureLimit(c.limit, false);
        for (Texture2D* texture : {mipmapped, plain})
        {
            // A new sheet for each texture, so that a scale left by the one before cannot be
            // mistaken for this one's.
            ShaderPropertySheet sheet(kMemShader);
            sheet.GetOrAddTexture(TexturePropertyName(mainTex));
            SetupGUITextureProperties(sheet, texture);
            const Vector4f* scale = sheet.FindVector(mainTexST);
            ASSERT_NE(scale, nullptr);
            EXPECT_FLOAT_EQ(scale->x, 1.0f);
            EXPECT_FLOAT_EQ(scale->y, texture == mipmapped ? c.mipmappedY : 59.0f / 64.0f) << "a plain texture has no levels to skip";
        }
    }
}
}
