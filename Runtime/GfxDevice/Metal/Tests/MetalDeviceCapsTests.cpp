/*
 * Builds capability records from a software Metal device and checks which fields each input
 * decides. A test picks feature sets, sample counts, a device name and an OS version; Fill stores
 * them as global probes and a global version, creates a device, has InitMetalCaps read it and
 * returns the filled record. The shell provider and the probes are global state, so the fixture
 * puts both back after each test. Most cases sit in tables whose rows pair inputs with expected
 * fields.
 */
#include <gtest/gtest.h>
#include <memory>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/MetalCapabilities.h"
#include "Runtime/GfxDevice/Metal/MetalShellProvider.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"

using namespace metalsw;

namespace
{
// Global because the osVersionNumber hook captures nothing. The hook reads it when called, so it
// has to be set before InitMetalCaps runs.
int s_CapsTestOSVersion = 0;

// Caps filled from a device of the given probes on an OS of the given version, into a record of
// their own.
class MetalDeviceCapsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before the hooks are replaced; saved later, TearDown would put the test's own
        // hooks back.
        saved = GetMetalShellProvider();
        GetMetalShellProvider().osVersionNumber = [] { return s_CapsTestOSVersion; };
        GetMetalShellProvider().physicalMemoryMB = [] { return 3000; };
    }
    void TearDown() override
    {
        GetMetalShellProvider() = saved;
        ResetDeviceProbes();
    }
    // Bit n of sampleCounts stands for n samples: the default 0x116 has bits 1, 2, 4 and 8 set.
    std::unique_ptr<GraphicsCaps> Fill(uint32_t featureSets, int osVersion = 120000, const char* name = "Software GPU",
                                       uint32_t sampleCounts = 0x116)
    {
        MTLDeviceProbes probes;
        probes.name = name;
        probes.featureSets = featureSets;
        probes.sampleCounts = sampleCounts;
        // Probes and version are in place before the device is created and its caps are read, so
        // nothing from an earlier Fill in the same test shows through.
        SetDeviceProbes(probes);
        s_CapsTestOSVersion = osVersion;
        MTLDevice* device = MTLCreateSystemDefaultDevice();
        auto caps = std::make_unique<GraphicsCaps>();
        InitMetalCaps(*caps, device);
        // Gives back the reference from the create call. The tests read only the record, which
        // they own through the unique_ptr.
        Release(device);
        return caps;
    }
    MetalShellProvider saved;
};

// A feature set's enum value is its bit position, so sets combine with a bitwise or. F3V2 does not
// carry the F3V1 bit with it.
constexpr uint32_t F2V1 = 1u << MTLFeatureSet_iOS_GPUFamily2_v1;
constexpr uint32_t F3V1 = 1u << MTLFeatureSet_iOS_GPUFamily3_v1;
constexpr uint32_t F1V3 = 1u << MTLFeatureSet_iOS_GPUFamily1_v3;
constexpr uint32_t F3V2 = 1u << MTLFeatureSet_iOS_GPUFamily3_v2;
}  // namespace

// The four vendor flags are independent: "amd and NVidia" sets two of them and "Software GPU"
// none. The vendorName field does not follow the device name, as it reads "Apple" for "Software
// GPU" too.
TEST_F(MetalDeviceCapsTest, TheDeviceNameGivesTheVendorWordsInAnyCaseAndTheCapsLine)
{
    const struct
    {
        const char* name;
        bool amd, apple, intel, nvidia;
    } cases[] = {{"Apple A9 GPU", false, true, false, false},
                 {"APPLE", false, true, false, false},
                 {"INTEL Iris", false, false, true, false},
                 {"amd and NVidia", true, false, false, true},
                 {"Software GPU", false, false, false, false}};
    for (const auto& c : cases)
    {
        // A capture per row, so the count of one log line covers this row's Fill alone.
        LogCapture log;
        std::unique_ptr<GraphicsCaps> caps = Fill(0xFF, 120000, c.name);
        EXPECT_EQ(caps->metalIsAmd, c.amd) << c.name;
        EXPECT_EQ(caps->metalIsApple, c.apple) << c.name;
        EXPECT_EQ(caps->metalIsIntel, c.intel) << c.name;
        EXPECT_EQ(caps->metalIsNvidia, c.nvidia) << c.name;
        EXPECT_EQ(log.CountLines(std::string("Initializing Metal device caps: ") + c.name), 1) << c.name;
        EXPECT_STREQ(caps->rendererName.c_str(), c.name);
    }
    std::unique_ptr<GraphicsCaps> caps = Fill(0xFF);
    EXPECT_STREQ(caps->vendorName.c_str(), "Apple");
    EXPECT_STREQ(caps->driverName.c_str(), "Metal");
    EXPECT_TRUE(caps->usesReversedDepth);
    EXPECT_EQ(caps->maxTextureUnits, 31);
    EXPECT_EQ(caps->maxConstantBufferSize, 65536);
    EXPECT_EQ(caps->graphicsTier, 1);
    EXPECT_FLOAT_EQ(caps->videoMemoryMB, 1024.0f);  // 3000 MiB -> 4096 / 4
    EXPECT_EQ(caps->copyTextureSupport, 31);
    EXPECT_EQ(caps->defaultRenderFormat, 4);
    EXPECT_EQ(caps->defaultLinearRenderFormat, 8);
    // Depth textures, comparison sampling and screen-sized targets: screen-space shadows can run.
    EXPECT_TRUE(caps->hasScreenSpaceShadowDepthTexture);
    EXPECT_TRUE(caps->hasScreenSpaceShadowCompare);
    EXPECT_TRUE(caps->hasScreenSpaceShadowTarget);
}

// The size is not simply larger with more bits: no bits give 16384, F1V3 alone gives 8192, and
// F1V3 with F3V1 is back at 16384. F2V1 adds 0x10 to the shader flags and F3V2 adds 0x30000.
TEST_F(MetalDeviceCapsTest, FeatureSetsDecideSizesTargetsAndTheFeatureBlock)
{
    const struct
    {
        uint32_t sets;
        int size;
        int renderTargets;
        uint32_t shaderFlags;
        // storeAndResolve is the expected value of two fields, store-and-resolve and deferred
        // store actions. Either family 3 bit clears preFamily3, but depthResolve needs the F3V1
        // row, since F3V2 alone leaves it false.
        bool storeAndResolve, preFamily3, depthResolve;
    } cases[] = {
        {0, 16384, 4, 0x10CEEB, false, true, false},
        {F2V1, 4096, 8, 0x10CEFB, false, true, false},
        {F1V3, 8192, 4, 0x10CEEB, false, true, false},
        {F1V3 | F3V1, 16384, 4, 0x10CEEB, false, false, true},
        {F3V2, 16384, 4, 0x13CEEB, true, false, false},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<GraphicsCaps> caps = Fill(c.sets);
        EXPECT_EQ(caps->maxTextureSize, c.size) << c.sets;
        EXPECT_EQ(caps->maxCubemapSize, c.size) << c.sets;
        EXPECT_EQ(caps->maxRenderTextureSize, c.size) << c.sets;
        EXPECT_EQ(caps->maxRenderTargets, c.renderTargets) << c.sets;
        EXPECT_EQ(caps->shaderCapsFlags, c.shaderFlags) << c.sets;
        EXPECT_EQ(caps->metalHasStoreAndResolve, c.storeAndResolve) << c.sets;
        EXPECT_EQ(caps->metalHasDeferredStoreActions, c.storeAndResolve) << c.sets;
        EXPECT_EQ(caps->metalPreFamily3, c.preFamily3) << c.sets;
        EXPECT_EQ(caps->metalHasDepthResolve, c.depthResolve) << c.sets;
        EXPECT_EQ(caps->metalIsGpuFamily2, (c.sets & F2V1) != 0) << c.sets;
    }
}

// Each rule is checked close to where it turns: memoryless targets are off at 90305 and on at
// 100000, and the stencil faces are swapped at 80002 but no longer at 80100.
TEST_F(MetalDeviceCapsTest, OSVersionsDecideMemorylessTargetsStencilFacesAndIntelIndices)
{
    const struct
    {
        int version;
        bool memoryless, swapsFaces;
    } cases[] = {{90305, false, false}, {100000, true, false}, {80002, false, true}, {80100, false, false}, {120007, true, false}};
    for (const auto& c : cases)
    {
        std::unique_ptr<GraphicsCaps> caps = Fill(F3V2, c.version);
        EXPECT_EQ(caps->hasMemorylessRenderTextures, c.memoryless) << c.version;
        EXPECT_EQ(caps->hasMemorylessMSAA, c.memoryless) << c.version;
        EXPECT_EQ(caps->metalSwapsStencilFaces, c.swapsFaces) << c.version;
    }
    EXPECT_FALSE(Fill(F3V1, 120000)->hasMemorylessMSAA);  // memoryless MSAA also needs F3V2
    // The index limit depends on name and version together: the Intel name gains 32-bit indices
    // between 101303 and 101304, while the Apple name has them at 80000 already.
    EXPECT_FALSE(Fill(0xFF, 101303, "Intel GPU")->has32BitIndices);
    EXPECT_TRUE(Fill(0xFF, 101304, "Intel GPU")->has32BitIndices);
    EXPECT_TRUE(Fill(0xFF, 80000, "Apple GPU")->has32BitIndices);
}

TEST_F(MetalDeviceCapsTest, FormatSupportFollowsFeatureSetsAndSampleCounts)
{
    const int32_t astc = GetGraphicsFormatForTextureFormat(48, false);
    const int32_t xr = GetGraphicsFormatForRenderTextureFormat(26, false);
    const int32_t rgba = GetGraphicsFormatForTextureFormat(4, false);
    // Both values index formatUsage below. A failed lookup of 0 or less would test the wrong entry
    // or read before the array, so the test stops here.
    ASSERT_GT(astc, 0);
    ASSERT_GT(xr, 0);
    std::unique_ptr<GraphicsCaps> plain = Fill(0);
    std::unique_ptr<GraphicsCaps> family2 = Fill(F2V1);
    std::unique_ptr<GraphicsCaps> family3 = Fill(F3V2);
    EXPECT_EQ(plain->formatUsage[astc] & 1u, 0u);
    EXPECT_EQ(family2->formatUsage[astc] & 1u, 1u);
    EXPECT_EQ(plain->formatUsage[xr] & 8u, 0u);
    EXPECT_EQ(family3->formatUsage[xr] & 8u, 8u);
    EXPECT_EQ(plain->formatUsage[rgba] & 1u, 1u);
    // The sample counts give the MSAA bits of the base usage; the adjusted formats take them too.
    std::unique_ptr<GraphicsCaps> twoAndFour = Fill(0xFF, 120000, "GPU", (1u << 2) | (1u << 4));
    // Sample counts 2 and 4 together add 0x600 to the 0x119 that is left when the device has no
    // sample counts.
    EXPECT_EQ(twoAndFour->formatUsage[0], 0x600u | 0x119u);
    // (Bit 0x80 comes after, for renderable formats whose description has flag 0x10.)
    EXPECT_EQ(Fill(0xFF, 120000, "GPU", 0)->formatUsage[142] & ~0x80u, 0x119u);
    EXPECT_EQ(twoAndFour->formatUsage[92] & 0x9u, 0x9u);
    EXPECT_EQ(twoAndFour->formatUsage[32] & 0x10u, 0u);
    // The mask 0x1E10 contains the 0x600 from above, so this entry takes no MSAA bits although the
    // device supports both counts.
    EXPECT_EQ(twoAndFour->formatUsage[52] & 0x1E10u, 0u);
}

TEST_F(MetalDeviceCapsTest, ProtocolMethodsTheOSLacksClearTheirFlags)
{
    std::unique_ptr<GraphicsCaps> full = Fill(0xFF);
    EXPECT_TRUE(full->metalHasSetVertexBufferOffset);
    EXPECT_TRUE(full->metalHasTextureViews);
    EXPECT_TRUE(full->metalHasFunctionLabels);
    // Built by hand because Fill has no parameter for missing methods. The OS version is still the
    // 120000 left by the Fill above.
    MTLDeviceProbes probes;
    probes.missingMethods = {{"MTLRenderCommandEncoder", "setVertexBufferOffset:atIndex:"}, {"MTLFunction", "setLabel:"}};
    SetDeviceProbes(probes);
    MTLDevice* device = MTLCreateSystemDefaultDevice();
    GraphicsCaps caps;
    InitMetalCaps(caps, device);
    Release(device);
    EXPECT_FALSE(caps.metalHasSetVertexBufferOffset);
    // Not in the missing list, so it stays set: a missing method clears its own flag only.
    EXPECT_TRUE(caps.metalHasTextureViews);
    EXPECT_FALSE(caps.metalHasFunctionLabels);
}
