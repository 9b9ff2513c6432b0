/*
 * Checks the player settings object through its stored form and its accessors. It pins the order
 * of the stored fields, sends changed values through a binary round trip, and reads small
 * hand-made trees of older versions to see which values are converted and which keep their
 * defaults. Other tests check defaults, the range corrections, and the two places where settings
 * reach the rest of the program: the manager table and the log's stack trace modes. Those two are
 * global, so the tests that change them save the old state and put it back.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialization/SerializeMathTypes.h"

namespace
{
// Each test gets a fresh settings object, owned by the fixture and deleted with it, so changes
// made by one test do not reach another.
class PlayerSettingsTest : public ::testing::Test
{
protected:
    PlayerSettingsTest() : settings(CreateObject<PlayerSettings>()) { PlayerSettings::InitializeClass(); }
    ~PlayerSettingsTest() override { DeleteObject(settings); }
    PlayerSettings* settings;
};

// The stored layout of version 12: the background colour of its time and the bundle version under
// its old name, nothing else.
struct PlayerSettingsVersion12
{
    // The same type name as the real class, so that the stored tree can be read back as player
    // settings.
    static const char* GetTypeString() { return "PlayerSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Taken from the member and not fixed at 12, so that the same small layout can also be
        // stored under version 13.
        transfer.SetVersion(version);
        transfer.Transfer(color, "m_SplashScreenBackgroundColor");
        transfer.Transfer(bundle, "iPhoneBundleVersion");
        transfer.Align();
    }
    int version = 12;
    ColorRGBAf color;
    core::string bundle;
};

TEST_F(PlayerSettingsTest, StoredFieldsInLayoutOrder)
{
    // The order is part of the stored format: a field that is added, removed or moved in the class
    // must change here in the same way.
    const char* const names[] = {
        "productGUID", "AndroidProfiler", "AndroidFilterTouchesWhenObscured", "AndroidEnableSustainedPerformanceMode",
        "defaultScreenOrientation", "targetDevice", "useOnDemandResources", "accelerometerFrequency", "companyName",
        "productName", "defaultCursor", "cursorHotspot", "m_SplashScreenBackgroundColor", "m_ShowZelkoSplashScreen",
        "m_ShowZelkoSplashLogo", "m_SplashScreenOverlayOpacity", "m_SplashScreenAnimation", "m_SplashScreenLogoStyle",
        "m_SplashScreenDrawMode", "m_SplashScreenBackgroundAnimationZoom", "m_SplashScreenLogoAnimationZoom",
        "m_SplashScreenBackgroundLandscapeAspect", "m_SplashScreenBackgroundPortraitAspect",
        "m_SplashScreenBackgroundLandscapeUvs", "m_SplashScreenBackgroundPortraitUvs", "m_SplashScreenLogos",
        "m_SplashScreenBackgroundLandscape", "m_SplashScreenBackgroundPortrait", "m_VirtualRealitySplashScreen",
        "m_HolographicTrackingLossScreen", "defaultScreenWidth", "defaultScreenHeight", "defaultScreenWidthWeb",
        "defaultScreenHeightWeb", "m_StereoRenderingPath", "m_ActiveColorSpace", "m_MTRendering", "m_StackTraceTypes",
        "iosShowActivityIndicatorOnLoading", "androidShowActivityIndicatorOnLoading", "iosAppInBackgroundBehavior",
        "displayResolutionDialog", "iosAllowHTTPDownload", "allowedAutorotateToPortrait",
        "allowedAutorotateToPortraitUpsideDown", "allowedAutorotateToLandscapeRight", "allowedAutorotateToLandscapeLeft",
        "useOSAutorotation", "use32BitDisplayBuffer", "preserveFramebufferAlpha", "disableDepthAndStencilBuffers",
        "androidBlitType", "defaultIsNativeResolution", "macRetinaSupport", "runInBackground", "captureSingleScreen",
        "muteOtherAudioSources", "Prepare IOS For Recording", "Force IOS Speakers When Recording",
        "deferSystemGesturesMode", "hideHomeButton", "submitAnalytics", "usePlayerLog", "bakeCollisionMeshes",
        "forceSingleInstance", "resizableWindow", "macAppStoreCategory", "gpuSkinning", "graphicsJobs",
        "xboxPIXTextureCapture", "xboxEnableAvatar", "xboxEnableKinect", "xboxEnableKinectAutoTracking",
        "xboxEnableFitness", "visibleInBackground", "allowFullscreenSwitch", "graphicsJobMode", "fullscreenMode",
        "xboxSpeechDB", "xboxEnableHeadOrientation", "xboxEnableGuest", "xboxEnablePIXSampling", "metalFramebufferOnly",
        "n3dsDisableStereoscopicView", "n3dsEnableSharedListOpt", "n3dsEnableVSync", "xboxOneResolution",
        "xboxOneSResolution", "xboxOneXResolution", "xboxOneMonoLoggingLevel", "xboxOneLoggingLevel",
        "xboxOneDisableEsram", "xboxOnePresentImmediateThreshold", "switchQueueCommandMemory",
        "videoMemoryForVertexBuffers", "psp2PowerMode", "psp2AcquireBGM", "vulkanEnableSetSRGBWrite",
        "vulkanUseSWCommandBuffers", "m_SupportedAspectRatios", "bundleVersion", "preloadedAssets", "metroInputSource",
        "wsaTransparentSwapchain", "m_HolographicPauseOnTrackingLoss", "xboxOneDisableKinectGpuReservation",
        "xboxOneEnable7thCore", "vrSettings", "protectGraphicsMemory", "useHDRDisplay", "m_ColorGamuts",
        "targetPixelDensity", "resolutionScalingMode", "androidSupportedAspectRatio", "androidMaxAspectRatio",
        "cloudProjectId", "projectName", "organizationId", "cloudEnabled",
        "enableNativePlatformBackendsForNewInputSystem", "disableOldInputManagerSupport"};
    StoredData stored = Store(*settings);
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 15);
    ExpectRootFieldNames(stored.tree, names);

    // Changed values survive a binary round trip into a fresh object.
    settings->bundleVersion = "2.5";
    settings->targetPixelDensity = 300;
    // One element in the middle of the array is changed, which shows that the array's contents
    // travel too and not just its size.
    settings->m_StackTraceTypes[4] = 2;
    settings->disableOldInputManagerSupport = true;
    // The copy starts from the defaults, so a field that the round trip skipped would keep its
    // default and fail the checks below.
    PlayerSettings* copy = CreateObject<PlayerSettings>();
    ReadObjectBytes(*copy, WriteObjectBytes(*settings));
    EXPECT_STREQ(copy->bundleVersion.c_str(), "2.5");
    EXPECT_EQ(copy->targetPixelDensity, 300);
    EXPECT_EQ(copy->m_StackTraceTypes[4], 2);
    EXPECT_TRUE(copy->disableOldInputManagerSupport);
    // The owner is not among the stored fields listed above; it must point to the new object, not
    // to the one the bytes came from.
    EXPECT_EQ(copy->GetSplashScreenSettings().m_Owner, copy);
    DeleteObject(copy);
}

TEST_F(PlayerSettingsTest, DefaultsShowTheSplashScreen)
{
    // A reference to the live settings, so the opacities set further down through the other
    // accessor are seen through it.
    const PlayerSettingsSplashScreen& splash = settings->GetSplashScreenSettings();
    EXPECT_EQ(splash.m_Owner, settings);
    EXPECT_TRUE(IsSplashScreenShown(splash));
    // Exact comparison works here because both sides must be the same float quotient.
    EXPECT_EQ(splash.m_SplashScreenBackgroundColor.g, 31.0f / 255.0f);
    EXPECT_EQ(GetSplashBackgroundLandscapeUvs(splash).width, 1.0f);
    EXPECT_EQ(settings->m_StackTraceTypes.size(), 6u);
    ASSERT_EQ(settings->m_ColorGamuts.size(), 1u);
    EXPECT_EQ(settings->defaultScreenOrientation, 4);
    EXPECT_FLOAT_EQ(settings->androidMaxAspectRatio, 2.1f);
    EXPECT_STREQ(settings->macAppStoreCategory.c_str(), "public.app-category.games");

    settings->GetSplashScreenSettings().m_SplashScreenOverlayOpacity = -0.5f;
    // A negative opacity reads as 0, while 0.25 comes back unchanged.
    EXPECT_EQ(GetSplashOverlayOpacity(splash), 0.0f);
    settings->GetSplashScreenSettings().m_SplashScreenOverlayOpacity = 0.25f;
    EXPECT_EQ(GetSplashOverlayOpacity(splash), 0.25f);
}

TEST_F(PlayerSettingsTest, ConsistencyBringsStoredValuesIntoRange)
{
    struct Case { int colorSpace, density, traceCount; int expectedColorSpace, expectedDensity; };
    // Colour space 5 becomes 1 and -3 becomes 0; density 0 rises to 30 and 5000 drops to 1000. The
    // third case lies within the limits already and must come out as it went in.
    const Case cases[] = {{5, 0, 4, 1, 30}, {-3, 5000, 8, 0, 1000}, {1, 450, 6, 1, 450}};
    for (const Case& c : cases)
    {
        settings->m_ActiveColorSpace = c.colorSpace;
        settings->targetPixelDensity = c.density;
        // The previous case left six entries behind, so the list is emptied before it is filled to
        // this case's length.
        settings->m_StackTraceTypes.clear();
        // Entry 3 gets its own value, 2, to show that stored entries keep their place whether the
        // list is lengthened or cut.
        for (int i = 0; i < c.traceCount; ++i)
            settings->m_StackTraceTypes.push_back(i == 3 ? 2 : 0);
        settings->xboxOnePresentImmediateThreshold = 250;
        settings->CheckConsistency();
        EXPECT_EQ(settings->m_ActiveColorSpace, c.expectedColorSpace);
        EXPECT_EQ(settings->targetPixelDensity, c.expectedDensity);
        // Lists of 4 and of 8 entries both end up with 6. The assertion stops the test before
        // entries are read from a list that is too short.
        ASSERT_EQ(settings->m_StackTraceTypes.size(), 6u);
        EXPECT_EQ(settings->m_StackTraceTypes[3], 2);
        // With 4 stored entries, entry 5 was added by the check and holds 1; with 6 or 8 it was
        // stored and keeps its 0.
        EXPECT_EQ(settings->m_StackTraceTypes[5], c.traceCount < 6 ? 1 : 0);
        EXPECT_EQ(settings->xboxOnePresentImmediateThreshold, 100u);
    }
}

TEST_F(PlayerSettingsTest, OldLayoutsReadTheirColourAndRenamedFields)
{
    const ColorRGBAf oldDefault(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f);
    const ColorRGBAf other(0.5f, 0.25f, 0.125f, 1.0f);
    struct Case { int version; ColorRGBAf stored; ColorRGBAf expected; };
    const ColorRGBAf current(35.0f / 255.0f, 31.0f / 255.0f, 32.0f / 255.0f, 1.0f);
    // The colour is replaced only if both things hold: the data is of version 12 and the colour
    // equals the default of that time. The same colour in version 13 counts as chosen and stays,
    // and so does a different colour in version 12.
    const Case cases[] = {{12, oldDefault, current}, {13, oldDefault, oldDefault}, {12, other, other}};
    for (const Case& c : cases)
    {
        PlayerSettingsVersion12 old;
        old.version = c.version;
        old.color = c.stored;
        old.bundle = "0.9";
        StoredData stored = Store(old);
        PlayerSettings* read = CreateObject<PlayerSettings>();
        ReadTolerantly(*read, stored);
        const ColorRGBAf& color = read->GetSplashScreenSettings().m_SplashScreenBackgroundColor;
        // Alpha is left out of the comparison; the other channels must match exactly, since a kept
        // colour is passed through without arithmetic.
        EXPECT_TRUE(color.r == c.expected.r && color.g == c.expected.g && color.b == c.expected.b) << c.version;
        // The text was stored as iPhoneBundleVersion and must arrive in the field's present name.
        EXPECT_STREQ(read->bundleVersion.c_str(), "0.9");
        // The old layout has no such field, so the new object's default has to survive the read.
        EXPECT_EQ(read->defaultScreenWidth, 1024);
        DeleteObject(read);
    }
}

TEST_F(PlayerSettingsTest, OrientationCheckAndColourSpaceLookup)
{
    settings->allowedAutorotateToLandscapeRight = false;
    // Index 2 stands for landscape right, the one switched off above; the other three are still at
    // their defaults.
    const bool expected[] = {true, true, false, true};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(settings->GetAutoRotationAllowed(i), expected[i]) << i;
    LogCapture log;
    // An index on either side of 0 to 3 is answered with false and logged, which makes two
    // messages for the two calls.
    EXPECT_FALSE(settings->GetAutoRotationAllowed(4));
    EXPECT_FALSE(settings->GetAutoRotationAllowed(-1));
    EXPECT_EQ(CountOccurrences(log.Take(), "orientation out of range"), 2);

    GameManager* previous = GetManagerFromTable(kPlayerSettingsSlot);
    SetManagerInTable(kPlayerSettingsSlot, nullptr);
    // With no settings in the slot the lookup answers -1, which is distinct from the colour spaces
    // 0 and 1.
    EXPECT_EQ(GetActiveColorSpace(), -1);
    settings->m_ActiveColorSpace = kLinearColorSpace;
    SetManagerInTable(kPlayerSettingsSlot, settings);
    EXPECT_EQ(GetActiveColorSpace(), 1);
    // The fixture deletes the settings after the test, so leaving them in the table would leave a
    // dangling pointer there.
    SetManagerInTable(kPlayerSettingsSlot, previous);
}

TEST_F(PlayerSettingsTest, AfterLoadHandsTheStackTraceModesToTheLog)
{
    // The log's modes are shared by the whole program; all of them are saved here and written back
    // at the end, so later tests log as before.
    int saved[kLogTypeCount];
    for (int i = 0; i < kLogTypeCount; ++i)
        saved[i] = GetStackTraceLogType(LogType(i));
    // The pattern 0, 1, 2, 0, 1, 2 gives neighbouring log types different modes, so a hand-over
    // shifted by one entry would be noticed.
    for (int i = 0; i < 6; ++i)
        settings->m_StackTraceTypes[size_t(i)] = i % 3;
    settings->OnAfterLoad(kDefaultAwakeFromLoad);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(GetStackTraceLogType(LogType(i)), i % 3) << i;
    for (int i = 0; i < kLogTypeCount; ++i)
        SetStackTraceLogType(LogType(i), saved[i]);
}
}
