/*
 * Checks the objects that let the lighting kit write into an engine atlas: an updater holding a
 * rectangle's address, row pitch and format, and a texture that wraps the updater and hands it
 * back through GetUpdater. The first test builds both over a local array under a counting
 * allocator, then follows them through the format checks to their release. The second checks which
 * kit format outputs 0 and 1 get for two engine formats.
 */
#include <gtest/gtest.h>

#include "Runtime/GI/Enlighten/ZelkoGPUTexture.h"
#include "Runtime/GI/GIKitServices.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace gioutputtargets_tests
{
using namespace gikit;

namespace
{
// Counts the kit allocator's live blocks, so a release shows it freed each object once.
class CountingGIAllocator : public Geo::AnsiAllocator
{
public:
    void* MallocAligned(size_t size, size_t alignment, const char* tag) override
    {
        ++live;
        return Geo::AnsiAllocator::MallocAligned(size, alignment, tag);
    }
    void FreeAligned(void* memory, size_t alignment, const char* tag) override
    {
        --live;
        Geo::AnsiAllocator::FreeAligned(memory, alignment, tag);
    }
    int live = 0;
};

class GIOutputTargetObjects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The services go in first and the counting allocator second, so the counting one is what
        // the kit is left with during the test.
        InstallGIKitServices();
        Geo::GeoInstallAllocator(&m_Allocator);
    }
    void TearDown() override { InstallGIKitServices(); }

    CountingGIAllocator m_Allocator;
};
} // namespace

TEST_F(GIOutputTargetObjects, ATexturePointsTheKitIntoTheAtlasAndReleasesItsUpdaterOnce)
{
    uint32_t atlas[8 * 4] = {};
    // The system's rectangle starts at row 1, column 2 of an 8-texel-wide atlas.
    const int32_t rowPitch = 8 * 4;
    // 1 * 32 + 2 * 4 = 40 bytes past the start of the atlas.
    void* address = reinterpret_cast<uint8_t*>(atlas) + 1 * rowPitch + 2 * 4;
    const int32_t format = GetSystemOutputKitFormat(0, kTexFormatRGB9e5Float);
    ZelkoGPUTextureUpdater* updater = CreateGPUTextureUpdater(format, rowPitch, address, 4, 2, 1, 0);
    ASSERT_NE(nullptr, updater);
    ZelkoGPUTexture* texture = CreateGPUTexture(updater);
    ASSERT_NE(nullptr, texture);
    // One block for the updater and one for the texture.
    EXPECT_EQ(2, m_Allocator.live);

    Enlighten::IGpuTextureUpdater* seen = texture->GetUpdater();
    EXPECT_EQ(address, seen->GetTextureAddress());
    EXPECT_EQ(rowPitch, seen->GetRowPitch());
    EXPECT_EQ(nullptr, seen->GetNativeTexture());
    EXPECT_TRUE(seen->IsReadyForUpdate());
    EXPECT_TRUE(seen->IsFormat(Enlighten::kTextureFormatRGB9E5));
    EXPECT_FALSE(seen->IsFormat(Enlighten::kTextureFormatRGBM));
    EXPECT_EQ(4, updater->GetWidth());
    EXPECT_EQ(2, updater->GetHeight());
    EXPECT_EQ(1, updater->GetColorSpace());

    LogCapture log;
    // Only the failing check logs, so the two calls together leave exactly one message.
    EXPECT_TRUE(Enlighten::CheckGpuTextureFormat(texture, Enlighten::kTextureFormatRGB9E5));
    EXPECT_FALSE(Enlighten::CheckGpuTextureFormat(texture, Enlighten::kTextureFormatRGBM));
    EXPECT_EQ(std::vector<std::string>{"SetGpuTexture: incompatible texture format"}, log.Messages());

    // The texture owns the updater by now: this one release brings the count from 2 to 0, and the
    // test must not free the updater itself.
    texture->Release();
    EXPECT_EQ(0, m_Allocator.live);
    EXPECT_EQ(nullptr, CreateGPUTexture(nullptr));
    EXPECT_EQ(0, m_Allocator.live);
}

TEST_F(GIOutputTargetObjects, OutputFormatsFollowTheIrradianceTextureFormat)
{
    struct Case
    {
        int32_t output;
        int32_t engineFormat;
        int32_t kitFormat;
    };
    // Output 0 follows the engine format, while output 1 gets RGBM for both.
    const Case cases[] = {
        {0, kTexFormatRGB9e5Float, Enlighten::kTextureFormatRGB9E5},
        {0, kTexFormatRGBA32, Enlighten::kTextureFormatRGBM},
        {1, kTexFormatRGB9e5Float, Enlighten::kTextureFormatRGBM},
        {1, kTexFormatRGBA32, Enlighten::kTextureFormatRGBM},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.kitFormat, GetSystemOutputKitFormat(c.output, c.engineFormat)) << c.output << " " << c.engineFormat;
}
} // namespace gioutputtargets_tests
