/*
 * Checks the device queries that feed the device report: fixed answers, screen texts, build
 * values, and the bit sets built from the graphics capabilities. Values that depend on the machine
 * are compared with the platform functions, while the others are driven by replacing the global
 * capabilities or the screen size. Two scoped helpers make those replacements and undo them, so
 * that later tests in the same process see the earlier state.
 */
#include <gtest/gtest.h>
#include <initializer_list>
#include "Modules/ZelkoAnalytics/CoreStats/DeviceInfoQueries.h"
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/TouchInput.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Threading/ProcessorCount.h"

namespace DI = ZelkoEngine::Analytics::DeviceInfo;

namespace
{
// Puts a device double's capabilities in place of the current ones for the test's duration.
class ScopedGraphicsCaps
{
public:
    // The copy is taken in the initializer list, before the body overwrites the shared instance.
    // Tests that use this helper change the global object itself, because the queries read it from
    // there.
    ScopedGraphicsCaps() : m_Saved(GraphicsCaps::Instance())
    {
        GraphicsCaps& caps = GraphicsCaps::Instance();
        caps = GraphicsCaps();
        // The format table, shader flags and three capabilities are cleared by hand, so the
        // starting point does not depend on what a new GraphicsCaps sets in them.
        for (uint32_t& usage : caps.formatUsage)
            usage = 0;
        caps.shaderCapsFlags = 0;
        caps.has32BitIndices = false;
        caps.hasBlendMinMax = false;
        caps.hasShadowCompare = false;
    }
    ~ScopedGraphicsCaps() { GraphicsCaps::Instance() = m_Saved; }
    GraphicsCaps& Caps() { return GraphicsCaps::Instance(); }

private:
    GraphicsCaps m_Saved;
};

// The headless screen as the shell reports it, undone afterwards.
class ScopedHeadlessScreen
{
public:
    ScopedHeadlessScreen()
        : m_Created(GetScreenManagerPtr() != nullptr), m_Width(ScreenManager::Instance().GetWidth()),
          m_Height(ScreenManager::Instance().GetHeight())
    {
        if (!m_Created)
            CreateScreenManager();
        // The size the screen tests expect to read back as "1334 x 750".
        ScreenManager::Instance().SetRenderingSize(1334, 750);
    }
    ~ScopedHeadlessScreen()
    {
        // The size goes back while the manager still exists; a manager made by the constructor is
        // destroyed after that.
        ScreenManager::Instance().SetRenderingSize(m_Width, m_Height);
        if (!m_Created)
            DestroyScreenManager();
    }

private:
    // True when a screen manager was there before the constructor ran. The destructor then leaves
    // it in place and destroys just one that the constructor had to create.
    bool m_Created;
    int m_Width;
    int m_Height;
};

// Adds one usage bit to the mask of a format and keeps the others: usage 0 adds 1, usage 3 would
// add 8. The format is used as an index without a check, so it must lie inside the table.
void Support(GraphicsCaps& caps, int32_t format, int usage)
{
    caps.formatUsage[format] |= 1u << usage;
}
}

TEST(DeviceInfoQueries, FixedAnswersOfThisMachineAndItsAlwaysSetBits)
{
    EXPECT_STREQ(DI::GetEngineVersion(), "2018.2.5f1");
    EXPECT_EQ(DI::GetOperatingSystem(), core::string(ZelkoGetSystemName()) + " " + ZelkoGetSystemVersion());
    EXPECT_EQ(DI::GetModel(), core::string(ZelkoGetDeviceModel()));
    EXPECT_FALSE(DI::GetProcessorType().empty());
    // Zero stands for a frequency that is not known here, and the device report still writes it.
    EXPECT_EQ(DI::GetProcessorFrequency(), 0u);
    EXPECT_EQ(DI::GetUIScale(), 0.0f);
    EXPECT_FALSE(DI::IsWin8UIScaling());
    EXPECT_FALSE(DI::IsRootedOrJailbroken());
    EXPECT_FALSE(DI::IsARPluginLoaded());
    EXPECT_EQ(DI::GetInstallModeText(), core::string("store"));
    EXPECT_EQ(DI::GetInstallStore(), GetInstallerName());
    EXPECT_EQ(DI::GetApplicationName(), GetBundleIdentifier());
    EXPECT_EQ(DI::GetApplicationVersion(), GetApplicationVersion());
    // No gyroscope, compass, iPhone model or generation flag here: the three always-set bits and
    // the view's multiple touch.
    EXPECT_EQ(DI::GetSensorFlags(), 0x86u | (IsMultiTouchEnabled() ? 0x10u : 0u));
    // Together these bits are 0xC0000840. The comparison masks the flags with them because the
    // other bits depend on the build and the capabilities.
    const uint32_t always = (1u << 6) | (1u << 11) | (1u << 30) | (1u << 31);
    EXPECT_EQ(DI::GetFlags() & always, always);

    SetProcessorCountOverride(3);
    EXPECT_EQ(DI::GetProcessorCount(), 3u);
    // Zero removes the override, so the query falls back to the real count, and later tests do not
    // see the 3.
    SetProcessorCountOverride(0);
    EXPECT_EQ(DI::GetProcessorCount(), uint32_t(GetProcessorCount()));

    // No XR device is ever created: every query gives its absent value and leaves lists alone.
    EXPECT_TRUE(DI::GetXRDeviceName().empty());
    EXPECT_TRUE(DI::GetXRDeviceModel().empty());
    // Aspect ratio and mirror mode use -1 for absent, since 0 is a value that the XR report
    // writes. The refresh rate uses 0 instead.
    EXPECT_EQ(DI::GetXRAspectRatio(), -1.0f);
    EXPECT_EQ(DI::GetXRMirrorMode(), -1);
    EXPECT_EQ(DI::GetXRRefreshRate(), 0.0f);
    dynamic_array<Vector3f> points;
    // This point is a marker: a query that cleared or filled the list would change its size from
    // 1.
    points.push_back(Vector3f(1.0f, 2.0f, 3.0f));
    DI::GetXRPlayAreaGeometry(points);
    DI::GetXRTrackedAreaGeometry(points);
    EXPECT_EQ(points.size(), 1u);
}

TEST(DeviceInfoQueries, TheHeadlessScreenReadsAsWidthByHeight)
{
    // Must stand before the queries, which read the size that its constructor sets.
    ScopedHeadlessScreen screen;
    EXPECT_EQ(DI::GetScreen(), core::string("1334 x 750"));
    EXPECT_EQ(DI::GetApplicationResolution(), core::string("1334 x 750"));
    EXPECT_EQ(DI::GetDPI(), uint32_t(ZelkoGetScreenDPI()));
}

TEST(DeviceInfoQueries, WithoutBuildSettingsTheBuildValuesAreEmpty)
{
    // Build settings loaded by the surrounding program would supply real values, so the test is
    // skipped instead of failing there.
    if (FindBuildSettings() != nullptr)
        GTEST_SKIP() << "this program loaded build settings";
    dynamic_array<core::string> tags;
    // The old entry shows that GetBuildTags empties the list it is given, even when it has no tags
    // to add.
    tags.push_back(core::string("stale"));
    DI::GetBuildTags(tags);
    EXPECT_TRUE(tags.empty());
    EXPECT_TRUE(DI::GetBuildVersion().empty());
    EXPECT_TRUE(DI::GetBuildGUIDText().empty());
    EXPECT_FALSE(DI::IsDebugBuild());
}

TEST(DeviceInfoQueries, TheDriverTextIsCutFromTheVersionOnlyFromPositionTwoOn)
{
    struct Case
    {
        const char* version;
        const char* driver;
        const char* expected;
    };
    // The cut also drops the character before the driver. In the first case the driver starts at
    // 14, so 13 characters stay and the space goes; in "abMesa" it starts at 2, which leaves "a".
    // At position 0 or 1, when it is not found, or when the driver text is empty, the version
    // stays whole.
    for (const Case& c : {Case{"OpenGL ES 3.2 Mesa 22.3.6", "Mesa 22.3.6", "OpenGL ES 3.2"},
                          Case{"Mesa 22 OpenGL", "Mesa 22", "Mesa 22 OpenGL"}, Case{"xMesa", "Mesa", "xMesa"},
                          Case{"abMesa", "Mesa", "a"}, Case{"OpenGL ES 3.2", "n/a", "OpenGL ES 3.2"},
                          Case{"OpenGL ES 3.2", "", "OpenGL ES 3.2"}})
        EXPECT_EQ(DI::CutDriverFromVersion(core::string(c.version), core::string(c.driver)), core::string(c.expected))
            << c.version << " / " << c.driver;

    // From here the same cut runs through the query, with version and driver taken from the
    // capabilities. The driver text itself comes back uncut.
    ScopedGraphicsCaps caps;
    caps.Caps().versionString = "OpenGL ES 3.2 Mesa 22.3.6";
    caps.Caps().driverName = "Mesa 22.3.6";
    EXPECT_EQ(DI::GetGraphicsAPIVersion(), core::string("OpenGL ES 3.2"));
    EXPECT_EQ(DI::GetGraphicsDriver(), core::string("Mesa 22.3.6"));
}

TEST(DeviceInfoQueries, FormatBitSetsFollowTheDevicesFormatSupport)
{
    ScopedGraphicsCaps caps;
    // Nothing supported: the always-set bits.
    EXPECT_EQ(DI::GetTextureFormatFlags(), 0x11u);
    // The set for render targets has one constant bit, while the set for textures has two, bits 0
    // and 4.
    EXPECT_EQ(DI::GetRenderTargetFormatFlags(), 0x1u);

    // Sampling support answers only the texture bits, render-target support only the target bits.
    struct Case
    {
        int32_t format;
        uint32_t textureBit;
        uint32_t targetBit;
    };
    // The columns are format index, expected texture bit and expected target bit; 0 means that the
    // format has no bit in that set. Formats 52, 48, 49 appear in both sets, at different
    // positions, so the two sets cannot share one table of bits.
    const Case cases[] = {{101, 1u << 1, 0},        {113, 1u << 2, 0},        {118, 1u << 3, 0},
                          {124, 1u << 5, 0},        {136, 1u << 6, 0},        {52, 1u << 7, 1u << 4},
                          {48, 1u << 8, 1u << 3},   {49, 1u << 9, 1u << 6},   {144, 0, 1u << 1},
                          {145, 0, 1u << 2},        {75, 0, 1u << 5},         {46, 0, 1u << 7}};
    for (const Case& c : cases)
    {
        // Clears what the previous case left, so that one format alone can account for the extra
        // bit.
        for (uint32_t& usage : caps.Caps().formatUsage)
            usage = 0;
        // Usage 0 is sampling. For format 52 the texture flags become 0x11 | 0x80 = 0x91, while
        // the target flags stay at 0x1.
        Support(caps.Caps(), c.format, 0);
        EXPECT_EQ(DI::GetTextureFormatFlags(), 0x11u | c.textureBit) << c.format;
        EXPECT_EQ(DI::GetRenderTargetFormatFlags(), 0x1u) << c.format;
        // An assignment, not Support, because the sampling bit has to go: the mask is now 8, usage
        // 3 alone. Format 52 then gives texture flags 0x11 and target flags 0x1 | 0x10 = 0x11.
        caps.Caps().formatUsage[c.format] = 1u << 3;
        EXPECT_EQ(DI::GetTextureFormatFlags(), 0x11u) << c.format;
        EXPECT_EQ(DI::GetRenderTargetFormatFlags(), 0x1u | c.targetBit) << c.format;
    }
    // Bit 8 follows a capability of its own and not a format. The mask in the check leaves out the
    // target bit of the last case, whose format is still marked.
    caps.Caps().hasSRGBReadWrite = true;
    EXPECT_EQ(DI::GetRenderTargetFormatFlags() & (1u << 8), 1u << 8);
}

TEST(DeviceInfoQueries, GraphicsFlagsAndValuesComeFromTheCapabilities)
{
    ScopedGraphicsCaps caps;
    GraphicsCaps& c = caps.Caps();
    // The origin flag counts inverted: true adds no bit, which is why this check sees the constant
    // bits alone.
    c.usesBottomLeftTextureOrigin = true;
    // Bits 0, 11 and 14 are always set.
    EXPECT_EQ(DI::GetGraphicsFlags(), 0x4801u);

    c.npotSupport = 2;
    c.shaderCapsFlags = (1u << 14) | (1u << 11) | (1u << 10) | (1u << 13);
    c.maxConstantBufferSize = 65536;
    c.usesBottomLeftTextureOrigin = false;
    // The inputs add seven bits to the constant ones, 0x27480F in all. The check compares the sum,
    // so a failure has to be traced by looking at which bit differs.
    const uint32_t expected = 0x4801u | (1u << 1) | (1u << 2) | (1u << 3) | (1u << 16) | (1u << 17) | (1u << 18) | (1u << 21);
    EXPECT_EQ(DI::GetGraphicsFlags(), expected);

    // Held as a float, while the query returns an unsigned integer.
    c.videoMemoryMB = 2048.0f;
    c.maxTextureSize = 16384;
    c.maxCubemapSize = 8192;
    c.maxRenderTargets = 8;
    c.copyTextureSupport = 31;
    c.rendererName = "renderer";
    c.vendorName = "vendor";
    // The device and vendor numbers differ, so that a mix-up of the two queries would show.
    c.deviceId = 7;
    c.vendorId = 9;
    EXPECT_EQ(DI::GetVideoMemory(), 2048u);
    EXPECT_EQ(DI::GetMaxTextureSize(), 16384);
    EXPECT_EQ(DI::GetMaxCubemapSize(), 8192);
    EXPECT_EQ(DI::GetRenderTargetCount(), 8);
    EXPECT_EQ(DI::GetCopyTextureSupport(), 31u);
    EXPECT_EQ(DI::GetGraphicsRendererName(), core::string("renderer"));
    EXPECT_EQ(DI::GetGraphicsVendorName(), core::string("vendor"));
    EXPECT_EQ(DI::GetGraphicsDeviceId(), 7);
    EXPECT_EQ(DI::GetGraphicsVendorId(), 9);

    // Bits 24 and 25 of the application flags report two capabilities.
    c.has32BitIndices = true;
    c.hasMipStreaming = true;
    EXPECT_EQ(DI::GetFlags() & (3u << 24), 3u << 24);
    // Switching both off again shows that the flags are worked out at the call and not kept from
    // an earlier one.
    c.has32BitIndices = false;
    c.hasMipStreaming = false;
    EXPECT_EQ(DI::GetFlags() & (3u << 24), 0u);
}
