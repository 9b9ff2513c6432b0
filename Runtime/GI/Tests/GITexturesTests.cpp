/*
 * Builds one GI system texture per kind with BuildSystemTexture and checks what comes back: name,
 * pixel format, colour space, lightmap format, filter, wrap modes, flags and cleared pixels. The
 * fixture sets the format-usage table and puts a recording device in scope, so no case depends on
 * the machine running it. The table-driven test then lowers one capability entry per case to reach
 * the fallback format. A second test covers the memory-label argument and sizes that yield null.
 */
#include <gtest/gtest.h>

#include <string>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GI/GITextures.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace gitextures_tests
{
class GITextures : public ::testing::Test
{
protected:
    // Sets each bit of each usage entry, so a format counts as unsupported only where a test
    // clears a bit itself.
    void SetUp() override
    {
        for (uint32_t& usage : m_Caps.Caps().formatUsage)
            usage = 0xFFFFFFFFu;
    }

    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    // Declared after m_Device because it is built from it: members are constructed in order and
    // destroyed in reverse, so the device outlives the scope that refers to it.
    GfxDeviceScope m_Scope{m_Device};
};

TEST_F(GITextures, EveryKindHasItsNameFormatColourSpaceLightmapFormatAndFilter)
{
    struct Case
    {
        int kind;
        // Whether bit 0 of usage entry 73 stays set. Only kind 3 is listed with both values: true
        // expects RGB9e5 with lightmap format 0, false expects RGBA32 with lightmap format 9.
        bool sharedExponent;
        const char* name;
        int32_t format;
        int colorSpace;
        int lightmapFormat;
        int filter;
        // The one message the build must log, or null when it must log nothing.
        const char* error;
    };
    const Case cases[] = {
        {0, true, "Zelko GI (6x3) Charting", kTexFormatRGBA32, 1, 0, kTexFilterNearest, nullptr},
        {1, true, "Zelko GI (6x3) Albedo", kTexFormatRGBA32, 1, 0, kTexFilterNearest, nullptr},
        {2, true, "Zelko GI (6x3) Emissive fp16", kTexFormatRGBAHalf, 0, 0, kTexFilterNearest, nullptr},
        {3, true, "Zelko GI (6x3) Irradiance RGB9e5", kTexFormatRGB9e5Float, 0, 0, kTexFilterBilinear, nullptr},
        {3, false, "Zelko GI (6x3) Irradiance RGBM", kTexFormatRGBA32, 0, 9, kTexFilterBilinear, nullptr},
        {4, true, "Zelko GI (6x3) Realtime Directionality", kTexFormatRGBA32, 0, 0, kTexFilterBilinear, nullptr},
        {5, true, "Zelko GI (6x3) Baked", kTexFormatRGBA32, 1, 2, kTexFilterBilinear, nullptr},
        {6, true, "Zelko GI (6x3) Baked Dir", kTexFormatRGBA32, 1, 0, kTexFilterBilinear, nullptr},
        {7, true, "Zelko GI (6x3) Input Workspace", kTexFormatRGBA32, 1, 0, kTexFilterNearest, nullptr},
        {8, true, "Zelko GI (6x3)", kTexFormatRGBA32, 1, 0, kTexFilterNearest, "Explicitly handle all the GI texture types in BuildSystemTexture."},
        {9, true, "Zelko GI (6x3) Baked Albedo", kTexFormatARGB32, 1, 0, kTexFilterNearest, nullptr},
        {10, true, "Zelko GI (6x3) Baked Emissive fp16", kTexFormatRGBAHalf, 0, 0, kTexFilterNearest, nullptr},
        {11, true, "Zelko GI (6x3) Baked Charting", kTexFormatRGBA32, 1, 0, kTexFilterNearest, nullptr},
        {12, true, "Zelko GI (6x3) Baked Texel Validity", kTexFormatRGBA32, 1, 0, kTexFilterNearest, nullptr},
        {13, true, "Zelko GI (6x3) Baked UV Overlap", kTexFormatRGBA32, 1, 0, kTexFilterNearest, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        uint32_t& sharedExponent = m_Caps.Caps().formatUsage[73];
        // Written in each round, so the bit cleared for the RGBM case is set again for the case
        // after it. 0xFFFFFFFE clears bit 0 alone and leaves the other usages as SetUp made them.
        sharedExponent = c.sharedExponent ? 0xFFFFFFFFu : 0xFFFFFFFEu;
        // Created inside the loop and before the build, so it holds this case's messages only.
        LogCapture log;
        Texture2D* texture = BuildSystemTexture(6, 3, c.kind, nullptr);
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(std::string(c.name), texture->GetName());
        EXPECT_EQ(c.format, texture->GetTextureFormat());
        EXPECT_EQ(c.colorSpace, texture->GetStoredColorSpace());
        EXPECT_EQ(c.lightmapFormat, texture->GetUsageMode());
        EXPECT_EQ(c.filter, texture->GetFilterMode());
        EXPECT_EQ(kTexWrapClamp, texture->GetWrapModeU());
        EXPECT_EQ(kTexWrapClamp, texture->GetWrapModeV());
        EXPECT_EQ(kTexWrapClamp, texture->GetWrapModeW());
        EXPECT_EQ(61u, texture->GetHideFlags());
        EXPECT_EQ(1, texture->GetMipCount());
        // Kinds 5 and 6, the two baked lightmap textures, expect creation flag 32; the other kinds
        // expect 0 when no label is passed.
        EXPECT_EQ(uint32_t(c.kind == 5 || c.kind == 6 ? 32 : 0), texture->GetCreationFlags());
        EXPECT_TRUE(texture->IsUploaded());
        const uint8_t* pixels = texture->GetImageData();
        ASSERT_NE(nullptr, pixels);
        // The texture must start out zeroed. ASSERT stops at the first non-zero byte and prints
        // its index instead of failing once per byte.
        for (size_t i = 0; i < texture->GetImageDataSize(); ++i)
            ASSERT_EQ(0, pixels[i]) << i;
        // Compares the whole list, so an extra message fails as well. Kind 8 logs its error and
        // still returns a usable texture with the plain name.
        EXPECT_EQ(c.error != nullptr ? std::vector<std::string>{c.error} : std::vector<std::string>{}, log.Messages());
        DeleteObject(texture);
    }
}

TEST_F(GITextures, ALabelledTextureHoldsSharedDataOfItsOwnAndAnImpossibleSizeGivesNull)
{
    const MemLabelId label = kMemGI;
    Texture2D* texture = BuildSystemTexture(4, 4, kGITextureAlbedo, &label);
    ASSERT_NE(nullptr, texture);
    // With a label the flags are 16, where the same call with a null label gives 0 in the table
    // above.
    EXPECT_EQ(16u, texture->GetCreationFlags());
    ASSERT_NE(nullptr, texture->GetSharedTextureData());
    EXPECT_EQ(4, texture->GetSharedTextureData()->GetWidth());
    // 4 x 4 texels of 4 bytes make 64 bytes, so index 63 is the last one.
    EXPECT_EQ(0, texture->GetImageData()[63]);
    DeleteObject(texture);

    LogCapture log;
    // A negative width and an oversized one both give null, so there is nothing to delete
    // afterwards.
    EXPECT_EQ(nullptr, BuildSystemTexture(-1, 4, kGITextureAlbedo, nullptr));
    EXPECT_EQ(nullptr, BuildSystemTexture(20000, 4, kGITextureAlbedo, nullptr));
}
} // namespace gitextures_tests
