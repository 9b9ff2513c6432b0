#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeIdentifierTypes.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

RTTI PlayerSettings::s_TypeRecord;

namespace
{
constexpr int kStackTraceTypeCount = 6;
// The background colour defaults of before and after layout version 13.
constexpr ColorRGBAf kOldSplashBackgroundColor(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f);
constexpr ColorRGBAf kSplashBackgroundColor(35.0f / 255.0f, 31.0f / 255.0f, 32.0f / 255.0f, 1.0f);

void ResizeFilledWithOne(dynamic_array<int32_t>& list, size_t count)
{
    const size_t old = list.size();
    list.resize_uninitialized(count);
    for (size_t i = old; i < count; ++i)
        list[i] = 1;
}
}

// ---------------------------------------------------------------------------------------------
// Splash screen

void PlayerSettingsSplashScreen::Reset()
{
    m_SplashScreenBackgroundColor = kSplashBackgroundColor;
    m_ShowZelkoSplashScreen = true;
    m_ShowZelkoSplashLogo = true;
    m_SplashScreenOverlayOpacity = 1.0f;
    m_SplashScreenAnimation = 1;
    m_SplashScreenLogoStyle = 1;
    m_SplashScreenDrawMode = 0;
    m_SplashScreenBackgroundAnimationZoom = 1.0f;
    m_SplashScreenLogoAnimationZoom = 1.0f;
    m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    m_SplashScreenBackgroundPortraitAspect = 1.0f;
    m_SplashScreenBackgroundLandscapeUvs = {0.0f, 0.0f, 1.0f, 1.0f};
    m_SplashScreenBackgroundPortraitUvs = {0.0f, 0.0f, 1.0f, 1.0f};
    m_SplashScreenLogos.clear_dealloc();
    m_SplashScreenBackgroundLandscape = PPtr<Texture2D>();
    m_SplashScreenBackgroundPortrait = PPtr<Texture2D>();
    m_VirtualRealitySplashScreen = PPtr<Texture2D>();
}

template<class TransferFunction>
void PlayerSettingsSplashScreen::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_SplashScreenBackgroundColor, "m_SplashScreenBackgroundColor");
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
    {
        const ColorRGBAf& c = m_SplashScreenBackgroundColor;
        if (transfer.IsStoredVersionAtMost(12) && c.r == kOldSplashBackgroundColor.r && c.g == kOldSplashBackgroundColor.g &&
            c.b == kOldSplashBackgroundColor.b && c.a == kOldSplashBackgroundColor.a)
            m_SplashScreenBackgroundColor = kSplashBackgroundColor;
    }
    transfer.Transfer(m_ShowZelkoSplashScreen, "m_ShowZelkoSplashScreen");
    transfer.Transfer(m_ShowZelkoSplashLogo, "m_ShowZelkoSplashLogo");
    transfer.Align();
    transfer.Transfer(m_SplashScreenOverlayOpacity, "m_SplashScreenOverlayOpacity");
    transfer.Transfer(m_SplashScreenAnimation, "m_SplashScreenAnimation");
    transfer.Transfer(m_SplashScreenLogoStyle, "m_SplashScreenLogoStyle");
    transfer.Transfer(m_SplashScreenDrawMode, "m_SplashScreenDrawMode");
    transfer.Align();
    transfer.Transfer(m_SplashScreenBackgroundAnimationZoom, "m_SplashScreenBackgroundAnimationZoom");
    transfer.Transfer(m_SplashScreenLogoAnimationZoom, "m_SplashScreenLogoAnimationZoom");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeAspect, "m_SplashScreenBackgroundLandscapeAspect");
    transfer.Transfer(m_SplashScreenBackgroundPortraitAspect, "m_SplashScreenBackgroundPortraitAspect");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeUvs, "m_SplashScreenBackgroundLandscapeUvs");
    transfer.Transfer(m_SplashScreenBackgroundPortraitUvs, "m_SplashScreenBackgroundPortraitUvs");
    transfer.Transfer(m_SplashScreenLogos, "m_SplashScreenLogos");
    transfer.Align();
    transfer.Transfer(m_SplashScreenBackgroundLandscape, "m_SplashScreenBackgroundLandscape");
    transfer.Transfer(m_SplashScreenBackgroundPortrait, "m_SplashScreenBackgroundPortrait");
    transfer.Transfer(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
}

bool IsSplashScreenShown(const PlayerSettingsSplashScreen& splash) { return splash.m_ShowZelkoSplashScreen; }
float GetSplashBackgroundLandscapeAspect(const PlayerSettingsSplashScreen& splash) { return splash.m_SplashScreenBackgroundLandscapeAspect; }
float GetSplashBackgroundPortraitAspect(const PlayerSettingsSplashScreen& splash) { return splash.m_SplashScreenBackgroundPortraitAspect; }
float GetSplashOverlayOpacity(const PlayerSettingsSplashScreen& splash)
{
    // Written so that a stored NaN reads as 0 too.
    return splash.m_SplashScreenOverlayOpacity > 0.0f ? splash.m_SplashScreenOverlayOpacity : 0.0f;
}
const Rectf& GetSplashBackgroundLandscapeUvs(const PlayerSettingsSplashScreen& splash) { return splash.m_SplashScreenBackgroundLandscapeUvs; }
const Rectf& GetSplashBackgroundPortraitUvs(const PlayerSettingsSplashScreen& splash) { return splash.m_SplashScreenBackgroundPortraitUvs; }
PPtr<Texture2D> GetSplashBackgroundLandscape(const PlayerSettingsSplashScreen& splash) { return splash.m_SplashScreenBackgroundLandscape; }
PPtr<Texture2D> GetSplashBackgroundPortrait(const PlayerSettingsSplashScreen& splash) { return splash.m_SplashScreenBackgroundPortrait; }

// ---------------------------------------------------------------------------------------------
// Nested stored records

template<class TransferFunction>
void AspectRatios::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_4_3, "4:3");
    transfer.Transfer(m_5_4, "5:4");
    transfer.Transfer(m_16_10, "16:10");
    transfer.Transfer(m_16_9, "16:9");
    transfer.Transfer(m_Others, "Others");
}

template<class TransferFunction>
void VRSettings::Cardboard::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(depthFormat, "depthFormat");
    transfer.Transfer(enableTransitionView, "enableTransitionView");
    transfer.Align();
}

template<class TransferFunction>
void VRSettings::Daydream::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(depthFormat, "depthFormat");
    transfer.Transfer(useSustainedPerformanceMode, "useSustainedPerformanceMode");
    transfer.Transfer(enableVideoLayer, "enableVideoLayer");
    transfer.Transfer(useProtectedVideoMemory, "useProtectedVideoMemory");
    transfer.Align();
    transfer.Transfer(minimumSupportedHeadTracking, "minimumSupportedHeadTracking");
    transfer.Transfer(maximumSupportedHeadTracking, "maximumSupportedHeadTracking");
    transfer.Align();
}

template<class TransferFunction>
void VRSettings::HoloLens::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(depthFormat, "depthFormat");
    transfer.Transfer(depthBufferSharingEnabled, "depthBufferSharingEnabled");
    transfer.Align();
}

template<class TransferFunction>
void VRSettings::Oculus::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(sharedDepthBuffer, "sharedDepthBuffer");
    transfer.Transfer(dashSupport, "dashSupport");
    transfer.Align();
}

template<class TransferFunction>
void VRSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(none, "none");
    transfer.Align();
    transfer.Transfer(cardboard, "cardboard");
    transfer.Transfer(daydream, "daydream");
    transfer.Transfer(hololens, "hololens");
    transfer.Transfer(oculus, "oculus");
    transfer.Transfer(enable360StereoCapture, "enable360StereoCapture");
    transfer.Align();
}

// ---------------------------------------------------------------------------------------------
// Player settings

PlayerSettings::PlayerSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_StackTraceTypes(label), preloadedAssets(label), m_ColorGamuts(label)
{
    m_SplashScreen.m_Owner = this;
    // Every value field starts from a defined state; Reset gives the defaults.
    Reset();
}

void PlayerSettings::Reset()
{
    Super::Reset();
    AndroidProfiler = AndroidFilterTouchesWhenObscured = AndroidEnableSustainedPerformanceMode = false;
    defaultScreenOrientation = 4;
    targetDevice = 2;
    useOnDemandResources = false;
    accelerometerFrequency = 60;
    defaultCursor = PPtr<Texture2D>();
    cursorHotspot = Vector2f(0.0f, 0.0f);
    m_SplashScreen.Reset();
    m_HolographicTrackingLossScreen = PPtr<Texture2D>();
    defaultScreenWidth = 1024;
    defaultScreenHeight = 768;
    defaultScreenWidthWeb = 960;
    defaultScreenHeightWeb = 600;
    m_StereoRenderingPath = 0;
    m_ActiveColorSpace = kGammaColorSpace;
    m_MTRendering = true;
    ResizeFilledWithOne(m_StackTraceTypes, kStackTraceTypeCount);
    iosShowActivityIndicatorOnLoading = androidShowActivityIndicatorOnLoading = -1;
    iosAppInBackgroundBehavior = 0;
    displayResolutionDialog = 1;
    iosAllowHTTPDownload = true;
    allowedAutorotateToPortrait = allowedAutorotateToPortraitUpsideDown = true;
    allowedAutorotateToLandscapeRight = allowedAutorotateToLandscapeLeft = true;
    useOSAutorotation = use32BitDisplayBuffer = true;
    preserveFramebufferAlpha = disableDepthAndStencilBuffers = false;
    androidBlitType = 0;
    defaultIsNativeResolution = macRetinaSupport = true;
    runInBackground = captureSingleScreen = false;
    muteOtherAudioSources = prepareIOSForRecording = forceIOSSpeakersWhenRecording = false;
    deferSystemGesturesMode = 0;
    hideHomeButton = false;
    submitAnalytics = usePlayerLog = true;
    bakeCollisionMeshes = forceSingleInstance = resizableWindow = false;
    macAppStoreCategory = "public.app-category.games";
    gpuSkinning = graphicsJobs = xboxPIXTextureCapture = xboxEnableAvatar = xboxEnableKinect = false;
    xboxEnableKinectAutoTracking = xboxEnableFitness = false;
    visibleInBackground = allowFullscreenSwitch = true;
    graphicsJobMode = 0;
    fullscreenMode = 1;
    xboxSpeechDB = 0;
    xboxEnableHeadOrientation = xboxEnableGuest = xboxEnablePIXSampling = false;
    metalFramebufferOnly = n3dsDisableStereoscopicView = false;
    n3dsEnableSharedListOpt = true;
    n3dsEnableVSync = false;
    xboxOneResolution = xboxOneSResolution = 0;
    xboxOneXResolution = 3;
    xboxOneMonoLoggingLevel = 0;
    xboxOneLoggingLevel = 1;
    xboxOneDisableEsram = false;
    xboxOnePresentImmediateThreshold = 0;
    switchQueueCommandMemory = videoMemoryForVertexBuffers = psp2PowerMode = 0;
    psp2AcquireBGM = true;
    vulkanEnableSetSRGBWrite = vulkanUseSWCommandBuffers = false;
    m_SupportedAspectRatios = AspectRatios();
    bundleVersion = "1.0";
    preloadedAssets.clear();
    metroInputSource = 0;
    wsaTransparentSwapchain = false;
    m_HolographicPauseOnTrackingLoss = true;
    xboxOneDisableKinectGpuReservation = false;
    xboxOneEnable7thCore = true;
    vrSettings = VRSettings();
    protectGraphicsMemory = useHDRDisplay = false;
    m_ColorGamuts.clear();
    m_ColorGamuts.push_back(0);
    targetPixelDensity = resolutionScalingMode = 0;
    androidSupportedAspectRatio = 1;
    androidMaxAspectRatio = 2.1f;
    cloudEnabled = enableNativePlatformBackendsForNewInputSystem = disableOldInputManagerSupport = false;
}

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_ActiveColorSpace < kGammaColorSpace)
        m_ActiveColorSpace = kGammaColorSpace;
    else if (m_ActiveColorSpace > kLinearColorSpace)
        m_ActiveColorSpace = kLinearColorSpace;
    if (targetPixelDensity < 30)
        targetPixelDensity = 30;
    else if (targetPixelDensity > 1000)
        targetPixelDensity = 1000;
    if (m_StackTraceTypes.size() != size_t(kStackTraceTypeCount))
        ResizeFilledWithOne(m_StackTraceTypes, kStackTraceTypeCount);
    if (xboxOnePresentImmediateThreshold > 100)
        xboxOnePresentImmediateThreshold = 100;
}

void PlayerSettings::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    // Stored data that skipped the consistency check may hold fewer entries: those log types keep theirs.
    for (int type = 0; type < kStackTraceTypeCount && size_t(type) < m_StackTraceTypes.size(); ++type)
        SetStackTraceLogType(LogType(type), m_StackTraceTypes[size_t(type)]);
}

bool PlayerSettings::GetAutoRotationAllowed(int orientation) const
{
    switch (orientation)
    {
        case 0: return allowedAutorotateToPortrait;
        case 1: return allowedAutorotateToPortraitUpsideDown;
        case 2: return allowedAutorotateToLandscapeRight;
        case 3: return allowedAutorotateToLandscapeLeft;
        default:
            ErrorString("orientation out of range");
            return false;
    }
}

template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(15);
    transfer.Transfer(productGUID, "productGUID");
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    transfer.Transfer(AndroidFilterTouchesWhenObscured, "AndroidFilterTouchesWhenObscured");
    transfer.Transfer(AndroidEnableSustainedPerformanceMode, "AndroidEnableSustainedPerformanceMode");
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(useOnDemandResources, "useOnDemandResources");
    transfer.Align();
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Align();
    transfer.Transfer(productName, "productName");
    transfer.Align();
    transfer.Transfer(defaultCursor, "defaultCursor");
    transfer.Transfer(cursorHotspot, "cursorHotspot");
    m_SplashScreen.Transfer(transfer);
    transfer.Transfer(m_HolographicTrackingLossScreen, "m_HolographicTrackingLossScreen");
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_StereoRenderingPath, "m_StereoRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Align();
    transfer.Transfer(m_StackTraceTypes, "m_StackTraceTypes");
    transfer.Align();
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(iosAllowHTTPDownload, "iosAllowHTTPDownload");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(preserveFramebufferAlpha, "preserveFramebufferAlpha");
    transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Align();
    transfer.Transfer(androidBlitType, "androidBlitType");
    transfer.Align();
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(macRetinaSupport, "macRetinaSupport");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    transfer.Transfer(muteOtherAudioSources, "muteOtherAudioSources");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(forceIOSSpeakersWhenRecording, "Force IOS Speakers When Recording");
    transfer.Align();
    transfer.Transfer(deferSystemGesturesMode, "deferSystemGesturesMode");
    transfer.Transfer(hideHomeButton, "hideHomeButton");
    transfer.Transfer(submitAnalytics, "submitAnalytics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Align();
    transfer.Transfer(macAppStoreCategory, "macAppStoreCategory");
    transfer.Align();
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(graphicsJobs, "graphicsJobs");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(visibleInBackground, "visibleInBackground");
    transfer.Transfer(allowFullscreenSwitch, "allowFullscreenSwitch");
    transfer.Align();
    transfer.Transfer(graphicsJobMode, "graphicsJobMode");
    transfer.Transfer(fullscreenMode, "fullscreenMode");
    transfer.Align();
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Align();
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(xboxEnablePIXSampling, "xboxEnablePIXSampling");
    transfer.Align();
    transfer.Transfer(metalFramebufferOnly, "metalFramebufferOnly");
    transfer.Transfer(n3dsDisableStereoscopicView, "n3dsDisableStereoscopicView");
    transfer.Transfer(n3dsEnableSharedListOpt, "n3dsEnableSharedListOpt");
    transfer.Transfer(n3dsEnableVSync, "n3dsEnableVSync");
    transfer.Transfer(xboxOneResolution, "xboxOneResolution");
    transfer.Transfer(xboxOneSResolution, "xboxOneSResolution");
    transfer.Transfer(xboxOneXResolution, "xboxOneXResolution");
    transfer.Transfer(xboxOneMonoLoggingLevel, "xboxOneMonoLoggingLevel");
    transfer.Transfer(xboxOneLoggingLevel, "xboxOneLoggingLevel");
    transfer.Transfer(xboxOneDisableEsram, "xboxOneDisableEsram");
    transfer.Align();
    transfer.Transfer(xboxOnePresentImmediateThreshold, "xboxOnePresentImmediateThreshold");
    transfer.Transfer(switchQueueCommandMemory, "switchQueueCommandMemory");
    transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(psp2PowerMode, "psp2PowerMode");
    transfer.Transfer(psp2AcquireBGM, "psp2AcquireBGM");
    transfer.Align();
    transfer.Transfer(vulkanEnableSetSRGBWrite, "vulkanEnableSetSRGBWrite");
    transfer.Transfer(vulkanUseSWCommandBuffers, "vulkanUseSWCommandBuffers");
    transfer.Align();
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Align();
    transfer.Transfer(bundleVersion, "bundleVersion");
    transfer.Align();
    transfer.Transfer(preloadedAssets, "preloadedAssets");
    transfer.Align();
    transfer.Transfer(metroInputSource, "metroInputSource");
    transfer.Transfer(wsaTransparentSwapchain, "wsaTransparentSwapchain");
    transfer.Align();
    transfer.Transfer(m_HolographicPauseOnTrackingLoss, "m_HolographicPauseOnTrackingLoss");
    transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Transfer(xboxOneEnable7thCore, "xboxOneEnable7thCore");
    transfer.Align();
    transfer.Transfer(vrSettings, "vrSettings");
    transfer.Align();
    transfer.Transfer(protectGraphicsMemory, "protectGraphicsMemory");
    transfer.Align();
    transfer.Transfer(useHDRDisplay, "useHDRDisplay");
    transfer.Align();
    transfer.Transfer(m_ColorGamuts, "m_ColorGamuts");
    transfer.Align();
    transfer.Transfer(targetPixelDensity, "targetPixelDensity");
    transfer.Transfer(resolutionScalingMode, "resolutionScalingMode");
    transfer.Transfer(androidSupportedAspectRatio, "androidSupportedAspectRatio");
    transfer.Transfer(androidMaxAspectRatio, "androidMaxAspectRatio");
    transfer.Align();
    transfer.Transfer(cloudProjectId, "cloudProjectId");
    transfer.Align();
    transfer.Transfer(projectName, "projectName");
    transfer.Align();
    transfer.Transfer(organizationId, "organizationId");
    transfer.Align();
    transfer.Transfer(cloudEnabled, "cloudEnabled");
    transfer.Transfer(enableNativePlatformBackendsForNewInputSystem, "enableNativePlatformBackendsForNewInputSystem");
    transfer.Transfer(disableOldInputManagerSupport, "disableOldInputManagerSupport");
    transfer.Align();
}

ZELKO_IMPLEMENT_OBJECT_TRANSFER_KINDS(PlayerSettings)

void PlayerSettings::VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer)
{
    transfer.Transfer(defaultCursor, "defaultCursor");
    for (SplashScreenLogo& logo : m_SplashScreen.m_SplashScreenLogos)
        transfer.Transfer(logo.logo, "logo");
    transfer.Transfer(m_SplashScreen.m_SplashScreenBackgroundLandscape, "m_SplashScreenBackgroundLandscape");
    transfer.Transfer(m_SplashScreen.m_SplashScreenBackgroundPortrait, "m_SplashScreenBackgroundPortrait");
    transfer.Transfer(m_SplashScreen.m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
    transfer.Transfer(m_HolographicTrackingLossScreen, "m_HolographicTrackingLossScreen");
    for (PPtr<Object>& asset : preloadedAssets)
        transfer.Transfer(asset, "data");
}

void PlayerSettings::InitializeClass()
{
    static const char* const kRenames[][2] = {
        {"defaultWebScreenWidth", "defaultScreenWidthWeb"},
        {"defaultWebScreenHeight", "defaultScreenHeightWeb"},
        {"iPhoneBundleVersion", "bundleVersion"},
        {"enableHWStatistics", "submitAnalytics"},
        {"preloadShaders", "keepLoadedShadersAlive"},
        {"Override IPod Music", "muteOtherAudioSources"},
        {"singlePassStereoRendering", "m_StereoRenderingPath"},
    };
    for (const auto& rename : kRenames)
        RegisterAllowedFieldRename("PlayerSettings", rename[0], rename[1]);
}

PlayerSettings* FindPlayerSettings()
{
    return dynamic_pptr_cast<PlayerSettings>(GetManagerFromTable(kPlayerSettingsSlot));
}

PlayerSettings& GetPlayerSettings()
{
    return *FindPlayerSettings();
}

int GetActiveColorSpace()
{
    const PlayerSettings* settings = FindPlayerSettings();
    return settings != nullptr ? settings->GetActiveColorSpace() : kUninitializedColorSpace;
}

void PlayerSettings::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &PlayerSettings::InitializeClass;
    callbacks.cleanup = &PlayerSettings::CleanupClass;
    RegisterObjectClassOf<PlayerSettings>("PlayerSettings", "", "Core", 129, kClassFlagNone, callbacks);
}
