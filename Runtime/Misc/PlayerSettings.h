#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/SplashScreenSettings.h"
#include "Runtime/Utilities/ZelkoGUID.h"

class PPtrRemapTransfer;

enum ColorSpace
{
    kUninitializedColorSpace = -1,
    kGammaColorSpace = 0,
    kLinearColorSpace = 1
};

// Aspect ratios a standalone player offers. Plain data.
struct AspectRatios
{
    bool m_4_3 = true, m_5_4 = true, m_16_10 = true, m_16_9 = true, m_Others = true;

    static const char* GetTypeString() { return "AspectRatios"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Settings of the head-mounted display families; stored so the one layout reads everywhere, read
// by nothing in this player. Plain data.
struct VRSettings
{
    struct DeviceNone
    {
        static const char* GetTypeString() { return "DeviceNone"; }
        template<class TransferFunction> void Transfer(TransferFunction&) {}
    };
    struct Cardboard
    {
        int32_t depthFormat = 0;
        bool enableTransitionView = false;
        static const char* GetTypeString() { return "Google"; }
        template<class TransferFunction> void Transfer(TransferFunction& transfer);
    };
    struct Daydream
    {
        int32_t depthFormat = 0;
        bool useSustainedPerformanceMode = false, enableVideoLayer = false, useProtectedVideoMemory = false;
        int32_t minimumSupportedHeadTracking = 0, maximumSupportedHeadTracking = 1;
        static const char* GetTypeString() { return "Google"; }
        template<class TransferFunction> void Transfer(TransferFunction& transfer);
    };
    struct HoloLens
    {
        int32_t depthFormat = 1;
        bool depthBufferSharingEnabled = false;
        static const char* GetTypeString() { return "HoloLens"; }
        template<class TransferFunction> void Transfer(TransferFunction& transfer);
    };
    struct Oculus
    {
        bool sharedDepthBuffer = false, dashSupport = false;
        static const char* GetTypeString() { return "Oculus"; }
        template<class TransferFunction> void Transfer(TransferFunction& transfer);
    };

    DeviceNone none;
    Cardboard cardboard;
    Daydream daydream;
    HoloLens hololens;
    Oculus oculus;
    bool enable360StereoCapture = false;

    static const char* GetTypeString() { return "VRSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The project's player options (manager-table slot 0), loaded first from the global managers and
// never changed or written back by the player; readers take the fields directly. The splash block's
// owner is always this object. Main thread only.
class PlayerSettings : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager)
    ZELKO_DECLARE_OBJECT_TRANSFER_KINDS
public:
    PlayerSettings(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int GetActiveColorSpace() const { return m_ActiveColorSpace; }
    void SetActiveColorSpace(int colorSpace) { m_ActiveColorSpace = colorSpace; }
    // Orientation 0 portrait, 1 portrait upside down, 2 landscape right, 3 landscape left; any other
    // index logs "orientation out of range" and answers false.
    bool GetAutoRotationAllowed(int orientation) const;
    const PlayerSettingsSplashScreen& GetSplashScreenSettings() const { return m_SplashScreen; }
    PlayerSettingsSplashScreen& GetSplashScreenSettings() { return m_SplashScreen; }

    static void InitializeClass();
    static void CleanupClass() {}

    ZelkoGUID productGUID;
    bool AndroidProfiler, AndroidFilterTouchesWhenObscured, AndroidEnableSustainedPerformanceMode;
    int32_t defaultScreenOrientation, targetDevice;
    bool useOnDemandResources;
    int32_t accelerometerFrequency;
    core::string companyName, productName;
    PPtr<Texture2D> defaultCursor;
    Vector2f cursorHotspot;
    PPtr<Texture2D> m_HolographicTrackingLossScreen;
    int32_t defaultScreenWidth, defaultScreenHeight, defaultScreenWidthWeb, defaultScreenHeightWeb;
    int32_t m_StereoRenderingPath;
    int32_t m_ActiveColorSpace;
    bool m_MTRendering;
    dynamic_array<int32_t> m_StackTraceTypes;
    int32_t iosShowActivityIndicatorOnLoading, androidShowActivityIndicatorOnLoading, iosAppInBackgroundBehavior;
    int32_t displayResolutionDialog;
    bool iosAllowHTTPDownload;
    bool allowedAutorotateToPortrait, allowedAutorotateToPortraitUpsideDown;
    bool allowedAutorotateToLandscapeRight, allowedAutorotateToLandscapeLeft;
    bool useOSAutorotation, use32BitDisplayBuffer, preserveFramebufferAlpha, disableDepthAndStencilBuffers;
    int32_t androidBlitType;
    bool defaultIsNativeResolution, macRetinaSupport, runInBackground, captureSingleScreen;
    bool muteOtherAudioSources, prepareIOSForRecording, forceIOSSpeakersWhenRecording;
    int32_t deferSystemGesturesMode;
    bool hideHomeButton, submitAnalytics, usePlayerLog, bakeCollisionMeshes, forceSingleInstance, resizableWindow;
    core::string macAppStoreCategory;
    bool gpuSkinning, graphicsJobs, xboxPIXTextureCapture, xboxEnableAvatar, xboxEnableKinect;
    bool xboxEnableKinectAutoTracking, xboxEnableFitness, visibleInBackground, allowFullscreenSwitch;
    int32_t graphicsJobMode, fullscreenMode;
    uint32_t xboxSpeechDB;
    bool xboxEnableHeadOrientation, xboxEnableGuest, xboxEnablePIXSampling;
    bool metalFramebufferOnly, n3dsDisableStereoscopicView, n3dsEnableSharedListOpt, n3dsEnableVSync;
    int32_t xboxOneResolution, xboxOneSResolution, xboxOneXResolution, xboxOneMonoLoggingLevel, xboxOneLoggingLevel;
    bool xboxOneDisableEsram;
    uint32_t xboxOnePresentImmediateThreshold;
    int32_t switchQueueCommandMemory, videoMemoryForVertexBuffers, psp2PowerMode;
    bool psp2AcquireBGM, vulkanEnableSetSRGBWrite, vulkanUseSWCommandBuffers;
    AspectRatios m_SupportedAspectRatios;
    core::string bundleVersion;
    dynamic_array<PPtr<Object> > preloadedAssets;
    int32_t metroInputSource;
    bool wsaTransparentSwapchain, m_HolographicPauseOnTrackingLoss, xboxOneDisableKinectGpuReservation;
    bool xboxOneEnable7thCore;
    VRSettings vrSettings;
    bool protectGraphicsMemory, useHDRDisplay;
    dynamic_array<int32_t> m_ColorGamuts;
    int32_t targetPixelDensity, resolutionScalingMode, androidSupportedAspectRatio;
    float androidMaxAspectRatio;
    core::string cloudProjectId, projectName, organizationId;
    bool cloudEnabled, enableNativePlatformBackendsForNewInputSystem, disableOldInputManagerSupport;

private:
    PlayerSettingsSplashScreen m_SplashScreen;
};

PlayerSettings* FindPlayerSettings();
PlayerSettings& GetPlayerSettings();
// The stored colour space, or kUninitializedColorSpace before the settings exist.
int GetActiveColorSpace();
