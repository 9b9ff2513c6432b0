/*
 * Answers each value of the analytics reports from the engine's own sources: the application info,
 * the build settings, the graphics capabilities, the screen manager and the platform functions.
 * Where a source can be missing, the query checks for it and answers an empty text, false or 0.
 * Yes-or-no answers are packed into 32-bit words through Bit and FormatBits, and the position of
 * each bit is part of the reported format. Values with no source here are constants, some of which
 * make DeviceInfoEvent leave the member out.
 */
#include "Modules/ZelkoAnalytics/CoreStats/DeviceInfoQueries.h"
#include "Modules/ZelkoAnalytics/CoreStats/ApplicationInfo.h"
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "PlatformDependent/dEviruVuzido/MotionSensors.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/TouchInput.h"
#include "Runtime/Camera/RenderLoopSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlatformIdentity.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Threading/ProcessorCount.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace ZelkoEngine
{
namespace Analytics
{
namespace DeviceInfo
{
namespace
{
constexpr int kSamplingUsage = 0;
constexpr int kRenderTargetUsage = 3;

// The position must be 0 to 31. The unsigned 1u matters, as GetFlags sets bit 31, which a signed 1
// could not hold as a positive value.
uint32_t Bit(bool set, int bit)
{
    return set ? (1u << bit) : 0u;
}

// The formats each bit of a format bit set stands for; -1 marks a bit that is always set.
uint32_t FormatBits(const int32_t* formats, int count, int usage)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    uint32_t bits = 0;
    // The entry at index n decides bit n, so an entry put in the middle of a list moves the bits
    // after it. A negative entry sets its bit without asking the capabilities. The list {-1, 101}
    // gives 1 when format 101 is unsupported and 3 when it is supported.
    for (int bit = 0; bit < count; ++bit)
        bits |= Bit(formats[bit] < 0 || caps.IsFormatSupported(formats[bit], usage), bit);
    return bits;
}
}

// ---- Application and build ----

const char* GetEngineVersion()
{
    // The version the cloud service knows this engine's reports by, a build constant of its own
    // (the web requests' version header carries the same text).
    return "2018.2.5f1";
}

core::string GetApplicationVersion()
{
    return GetApplicationInfo()->GetApplicationVersion();
}

core::string GetApplicationName()
{
    return GetApplicationInfo()->GetBundleIdentifier();
}

core::string GetInstallModeText()
{
    return GetInstallModeName(GetApplicationInfo()->GetInstallMode());
}

core::string GetInstallStore()
{
    return GetApplicationInfo()->GetInstallStore();
}

core::string GetBuildVersion()
{
    const BuildSettings* settings = FindBuildSettings();
    return settings != nullptr ? settings->m_Version : core::string();
}

core::string GetBuildGUIDText()
{
    const BuildSettings* settings = FindBuildSettings();
    return settings != nullptr ? GUIDToString(settings->buildGUID) : core::string();
}

void GetBuildTags(dynamic_array<core::string>& tags)
{
    // Cleared first, so that without build settings the caller gets an empty list and not its old
    // contents.
    tags.clear();
    if (const BuildSettings* settings = FindBuildSettings())
        tags.assign(settings->buildTags.begin(), settings->buildTags.end());
}

bool IsDebugBuild()
{
    // This answer goes into the device info hash and also into bit 0 of GetFlags; both read the
    // same setting.
    const BuildSettings* settings = FindBuildSettings();
    return settings != nullptr && settings->isDebugBuild;
}

void GetEnabledXRDevices(dynamic_array<core::string>& devices)
{
    devices.clear();
    if (const BuildSettings* settings = FindBuildSettings())
        devices.assign(settings->enabledVRDevices.begin(), settings->enabledVRDevices.end());
}

bool IsARPluginLoaded()
{
    return IsARKitLoaded();
}

float GetUIScale()
{
    return 0.0f;
}

bool IsWin8UIScaling()
{
    return false;
}

bool IsRootedOrJailbroken()
{
    // Being constant, it adds the same 0 to the hash text each time and cannot cause a new device
    // report.
    return false;
}

// ---- Device and system ----

core::string GetOperatingSystem()
{
    return GetOperatingSystemText();
}

core::string GetModel()
{
    return ZelkoGetDeviceModel();
}

core::string GetDeviceName()
{
    const char* name = ZelkoGetDeviceName();
    // A null name becomes an empty text, because a string must not be built from a null pointer.
    return name != nullptr ? name : "";
}

core::string GetProcessorType()
{
    return GetProcessorArchitectureName();
}

uint32_t GetProcessorCount()
{
    // The leading :: reaches the global function. Without it the call would find this function
    // itself and recurse without end.
    return uint32_t(::GetProcessorCount());
}

uint32_t GetProcessorFrequency()
{
    // No frequency is read here. Unlike a UI scale of 0, this 0 is still written to the report, as
    // cpu_freq.
    return 0;
}

uint32_t GetSystemMemory()
{
    return uint32_t(GetSystemMemoryMB());
}

uint32_t GetVideoMemory()
{
    return uint32_t(GraphicsCaps::Instance().videoMemoryMB);
}

core::string GetScreen()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    // Without a screen manager both sizes are 0 and the text is "0 x 0", so the report keeps the
    // same shape.
    const unsigned width = screen != nullptr ? unsigned(screen->GetWidth()) : 0u;
    const unsigned height = screen != nullptr ? unsigned(screen->GetHeight()) : 0u;
    return Format("%u x %u", width, height);
}

core::string GetApplicationResolution()
{
    // The report's screen and app_resolution members therefore carry the same text.
    return GetScreen();
}

uint32_t GetDPI()
{
    return GetScreenManagerPtr() != nullptr ? uint32_t(ZelkoGetScreenDPI()) : 0u;
}

core::string GetLanguage()
{
    return GetSystemLanguageCode(GetSystemLanguageForInfo());
}

uint32_t GetSensorFlags()
{
    // Bits 1, 2 and 7 are set on every device, so the smallest value is 2 + 4 + 128 = 134. A
    // gyroscope (bit 0) and a compass (bit 3) raise it to 143.
    return Bit(ZelkoIsGyroAvailable(), 0) | Bit(true, 1) | Bit(true, 2) | Bit(ZelkoIsCompassAvailable(), 3) |
           Bit(IsMultiTouchEnabled(), 4) | Bit(IsDeviceIPhone(), 5) | Bit(GetDeviceGenerationFlag(), 6) | Bit(true, 7);
}

uint32_t GetFlags()
{
    const BuildSettings* settings = FindBuildSettings();
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    // These four bits do not depend on the device or the build and give 0xC0000840 as the base
    // value.
    uint32_t flags = Bit(true, 6) | Bit(true, 11) | Bit(true, 30) | Bit(true, 31);
    // Bits 0 to 3 stay clear without build settings, which looks the same as a build with all four
    // settings off.
    if (settings != nullptr)
        flags |= Bit(settings->isDebugBuild, 0) | Bit(settings->enableDynamicBatching, 1) | Bit(settings->hasShadows, 2) |
                 Bit(settings->hasSoftShadows, 3);
    return flags | Bit(caps.has32BitIndices, 24) | Bit(caps.hasMipStreaming, 25);
}

// ---- Graphics ----

core::string GetGraphicsRendererName()
{
    return GraphicsCaps::Instance().rendererName;
}

core::string GetGraphicsVendorName()
{
    return GraphicsCaps::Instance().vendorName;
}

core::string CutDriverFromVersion(const core::string& version, const core::string& driver)
{
    if (driver.empty())
        return version;
    const size_t at = version.find(driver);
    // At position 0 there is no character before the driver text, and at - 1 would wrap around to
    // a huge unsigned value. At position 1 the cut would take the very start of the text. In both
    // cases the version is returned whole.
    if (at == core::string::npos || at < 2)
        return version;
    core::string cut = version;
    // Starts one character early to take the separator along. In "ES 3.0 drv7" the driver "drv7"
    // is found at 7, so 5 characters from 6 are erased and "ES 3.0" remains. Text after the driver
    // is kept, and only its first occurrence is cut.
    cut.erase(at - 1, driver.size() + 1);
    return cut;
}

core::string GetGraphicsAPIVersion()
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    return CutDriverFromVersion(caps.versionString, caps.driverName);
}

core::string GetGraphicsDriver()
{
    return GraphicsCaps::Instance().driverName;
}

int32_t GetGraphicsDeviceId()
{
    return GraphicsCaps::Instance().deviceId;
}

int32_t GetGraphicsVendorId()
{
    return GraphicsCaps::Instance().vendorId;
}

uint32_t GetGraphicsShaderLevel()
{
    // The :: is needed because the function of the same name in this namespace hides the global
    // one that takes the flags.
    return uint32_t(::GetGraphicsShaderLevel(GraphicsCaps::Instance().shaderCapsFlags));
}

uint32_t GetGraphicsAPI()
{
    // The device is asked only if there is one; 0 is the answer otherwise.
    return IsGfxDevice() ? uint32_t(GetGfxDevice().GetRenderer()) : 0u;
}

uint32_t GetTextureFormatFlags()
{
    // Ten entries fill bits 0 to 9. Bits 0 and 4 are always set, so the value is at least 17.
    static const int32_t kFormats[] = {-1, 101, 113, 118, -1, 124, 136, 52, 48, 49};
    return FormatBits(kFormats, int(sizeof(kFormats) / sizeof(kFormats[0])), kSamplingUsage);
}

uint32_t GetRenderTargetFormatFlags()
{
    // Eight entries fill bits 0 to 7, and the sRGB bit is added by hand at 8. A ninth entry would
    // land on that same bit.
    static const int32_t kFormats[] = {-1, 144, 145, 48, 52, 75, 49, 46};
    return FormatBits(kFormats, int(sizeof(kFormats) / sizeof(kFormats[0])), kRenderTargetUsage) |
           Bit(GraphicsCaps::Instance().hasSRGBReadWrite, 8);
}

uint32_t GetGraphicsFlags()
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    const BuildSettings* settings = FindBuildSettings();
    const bool buildHasShadows = settings != nullptr && settings->hasShadows;
    const uint32_t features = caps.shaderCapsFlags;
    // Bits 0, 11 and 14 are constant, so the value is at least 0x4801. Bit 1 needs npotSupport to
    // be exactly 2, while bit 6 accepts any value but 0 for render textures. Bit 21 is inverted:
    // it is set when the texture origin is not at the bottom left. Bit 22 needs the device, the
    // build and the platform to support shadows together.
    return Bit(true, 0) | Bit(caps.npotSupport == 2, 1) | Bit((features & (1u << 14)) != 0, 2) |
           Bit((features & (1u << 11)) != 0, 3) | Bit(caps.has3DTextures, 4) | Bit(caps.hasNativeShadowMaps, 5) |
           Bit(caps.npotRenderTextureSupport != 0, 6) | Bit(caps.maxRandomWriteTargets != 0, 7) |
           Bit(caps.singlePassStereo != 0, 8) | Bit(caps.hasIndependentBlend, 9) | Bit(caps.hasTimerQuery, 10) |
           Bit(true, 11) | Bit(caps.hasSparseTextures, 12) | Bit(caps.hasDeferredShading, 13) | Bit(true, 14) |
           Bit(GetGfxThreadingMode() == kGfxThreadingModeThreaded, 15) | Bit((features & (1u << 10)) != 0, 16) |
           Bit((features & (1u << 13)) != 0, 17) | Bit(caps.maxConstantBufferSize > 0, 18) |
           Bit(SupportsMotionVectors(), 19) | Bit(caps.hasGPUFences, 20) | Bit(!caps.usesBottomLeftTextureOrigin, 21) |
           Bit(caps.hasShadowSamplers && buildHasShadows && CheckPlatformSupportsShadows(), 22);
}

int32_t GetMaxTextureSize()
{
    return GraphicsCaps::Instance().maxTextureSize;
}

int32_t GetMaxCubemapSize()
{
    return GraphicsCaps::Instance().maxCubemapSize;
}

int32_t GetRenderTargetCount()
{
    return GraphicsCaps::Instance().maxRenderTargets;
}

uint32_t GetCopyTextureSupport()
{
    return uint32_t(GraphicsCaps::Instance().copyTextureSupport);
}

// ---- XR device ----

core::string GetXRDeviceName()
{
    // An empty name adds nothing to the hash text and keeps vr_device_name out of the report; the
    // empty model does the same for vr_device_model.
    return core::string();
}

core::string GetXRDeviceModel()
{
    return core::string();
}

float GetXRRefreshRate()
{
    return 0.0f;
}

Vector3f GetXRPlayAreaDimension()
{
    return Vector3f::zero;
}

Vector3f GetXRTrackedAreaDimension()
{
    return Vector3f::zero;
}

// Unlike GetBuildTags, this does not clear the list, so a caller that reuses one keeps its old
// points.
void GetXRPlayAreaGeometry(dynamic_array<Vector3f>&)
{
}

void GetXRTrackedAreaGeometry(dynamic_array<Vector3f>&)
{
}

float GetXRRenderScale()
{
    return 0.0f;
}

float GetXRAspectRatio()
{
    // The fallback is -1 here and in GetXRMirrorMode, while the other numeric XR queries fall back
    // to 0.
    return -1.0f;
}

float GetXRFieldOfView()
{
    return 0.0f;
}

float GetXRUserIPD()
{
    return 0.0f;
}

int32_t GetXRMirrorMode()
{
    return -1;
}
}
}
}
