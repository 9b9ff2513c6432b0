/*
 * Gathers the device report and writes it as JSON, or writes just the advertising identifier and
 * tracking flag in its place. The full form is built in two steps: the constructor reads the few
 * values that identify the installation and hashes them, and FillDetails adds the remaining values
 * once a report is known to be due. TransferJson picks the form by whether the advertising
 * identifier is empty. It writes whatever the fields hold, so FillDetails has to run before a full
 * report is serialized.
 */
#include "Modules/ZelkoAnalytics/CoreStats/DeviceInfoEvent.h"
#include "Modules/ZelkoAnalytics/CoreStats/DeviceInfoQueries.h"
#include "Runtime/Utilities/HashFunctions.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace ZelkoEngine
{
namespace Analytics
{
using CloudWebService::JSONWrite::TransferUInt32;

namespace
{
// An empty value leaves the member out of the JSON altogether, so a reader of the report sees it
// as absent and not as an empty string.
void TransferStringIfNotEmpty(JsonWriteTransfer& writer, const core::string& value, const char* name)
{
    if (!value.empty())
        writer.TransferString(value, name);
}

// The same rule for lists: an empty list writes no member, not an empty array.
void TransferStringList(JsonWriteTransfer& writer, dynamic_array<core::string>& values, const char* name)
{
    if (!values.empty())
        writer.TransferArray(values, name);
}
}

// Reads only what the hash covers, which keeps the event cheap enough to build for each device
// check, even when the check ends up sending nothing.
DeviceInfoEvent::DeviceInfoEvent()
    : CloudServiceEvent("deviceInfo", 2)
{
    m_OsVersion = DeviceInfo::GetOperatingSystem();
    m_ApplicationVersion = DeviceInfo::GetApplicationVersion();
    m_EngineVersion = DeviceInfo::GetEngineVersion();
    m_RootedJailbroken = DeviceInfo::IsRootedOrJailbroken();
    m_DebugBuild = DeviceInfo::IsDebugBuild();
    m_XRDeviceName = DeviceInfo::GetXRDeviceName();
    m_XRDeviceModel = DeviceInfo::GetXRDeviceModel();
    // Has to come after the assignments above, because they are its inputs. A value added to the
    // hash must be read before this call as well.
    m_DeviceInfoHash = ComputeHash(m_OsVersion, m_ApplicationVersion, m_EngineVersion, m_RootedJailbroken, m_DebugBuild,
                                   m_XRDeviceName, m_XRDeviceModel);
}

// Asks no device query. The fields of the full form keep their defaults, the hash stays 0, and
// TransferJson does not reach them as long as the identifier is not empty.
DeviceInfoEvent::DeviceInfoEvent(const core::string& advertisingId, bool trackingEnabled)
    : CloudServiceEvent("deviceInfo", 2), m_AdsId(advertisingId), m_AdsTracking(trackingEnabled)
{
}

uint32_t DeviceInfoEvent::ComputeHash(const core::string& osVersion, const core::string& applicationVersion,
                                      const core::string& engineVersion, bool rootedJailbroken, bool debugBuild,
                                      const core::string& xrDeviceName, const core::string& xrDeviceModel)
{
    // The parts are joined without separators and the flags become 0 or 1. For example "iOS 12.0",
    // "1.2", "2018.2.5f1", false, true and two empty XR names give "iOS 12.01.22018.2.5f101". The
    // result is compared with a hash kept from an earlier run, so changing the order or the format
    // here changes the hash of an unchanged device and makes its report go out again.
    const core::string text = Format("%s%s%s%d%d%s%s", osVersion.c_str(), applicationVersion.c_str(), engineVersion.c_str(),
                                     rootedJailbroken ? 1 : 0, debugBuild ? 1 : 0, xrDeviceName.c_str(), xrDeviceModel.c_str());
    return HashStringXXH32(text.c_str(), text.size());
}

// None of these values enter the hash, so a change in them alone, such as another language or
// screen size, does not cause a new report. DeviceInfoSnapshot::Update calls this only after it
// has found that the identifying values changed.
void DeviceInfoEvent::FillDetails()
{
    DeviceInfo::GetEnabledXRDevices(m_XRDevices);
    DeviceInfo::GetBuildTags(m_BuildTags);
    m_ARPluginLoaded = DeviceInfo::IsARPluginLoaded();
    m_Model = DeviceInfo::GetModel();
    m_DeviceName = DeviceInfo::GetDeviceName();
    m_Cpu = DeviceInfo::GetProcessorType();
    m_CpuCount = DeviceInfo::GetProcessorCount();
    m_CpuFrequency = DeviceInfo::GetProcessorFrequency();
    m_Ram = DeviceInfo::GetSystemMemory();
    m_Vram = DeviceInfo::GetVideoMemory();
    m_Screen = DeviceInfo::GetScreen();
    m_AppResolution = DeviceInfo::GetApplicationResolution();
    m_Dpi = DeviceInfo::GetDPI();
    m_Language = DeviceInfo::GetLanguage();
    m_Sensors = DeviceInfo::GetSensorFlags();
    m_AppFlags = DeviceInfo::GetFlags();
    m_AppName = DeviceInfo::GetApplicationName();
    m_AppInstallMode = DeviceInfo::GetInstallModeText();
    m_AppInstallStore = DeviceInfo::GetInstallStore();
    m_AppBuildVersion = DeviceInfo::GetBuildVersion();
    m_UIScale = DeviceInfo::GetUIScale();
    m_Win8UIScaling = DeviceInfo::IsWin8UIScaling();
    m_GfxDeviceId = DeviceInfo::GetGraphicsDeviceId();
    m_GfxDeviceVendorId = DeviceInfo::GetGraphicsVendorId();
    m_GfxName = DeviceInfo::GetGraphicsRendererName();
    m_GfxVendor = DeviceInfo::GetGraphicsVendorName();
    m_GfxVersion = DeviceInfo::GetGraphicsAPIVersion();
    m_GfxDriver = DeviceInfo::GetGraphicsDriver();
    m_GfxShader = DeviceInfo::GetGraphicsShaderLevel();
    m_GfxApi = DeviceInfo::GetGraphicsAPI();
    m_GfxTex = DeviceInfo::GetTextureFormatFlags();
    m_GfxRt = DeviceInfo::GetRenderTargetFormatFlags();
    m_GfxFlags = DeviceInfo::GetGraphicsFlags();
    m_MaxTextureSize = DeviceInfo::GetMaxTextureSize();
    m_CopyTextureSupport = DeviceInfo::GetCopyTextureSupport();
    m_MaxCubemapSize = DeviceInfo::GetMaxCubemapSize();
    m_RenderTargetCount = DeviceInfo::GetRenderTargetCount();
}

void DeviceInfoEvent::TransferJson(JsonWriteTransfer& writer)
{
    CloudServiceEvent::TransferJson(writer);
    // The identifier decides the form, not the constructor that was used. The default constructor
    // leaves it empty, which leads to the full form below.
    if (!m_AdsId.empty())
    {
        writer.TransferString(m_AdsId, "adsid");
        writer.Transfer(m_AdsTracking, "ads_tracking");
        // Ends the advertising form here, so that none of the device values go out together with
        // the advertising identifier.
        return;
    }
    // The engine version is not among the members written here; in this part of the report it
    // shows only through device_info_hash.
    writer.TransferString(m_OsVersion, "os_ver");
    writer.TransferString(m_ApplicationVersion, "app_ver");
    writer.Transfer(m_RootedJailbroken, "rooted_jailbroken");
    writer.Transfer(m_DebugBuild, "debug_build");
    TransferStringIfNotEmpty(writer, m_XRDeviceName, "vr_device_name");
    TransferStringIfNotEmpty(writer, m_XRDeviceModel, "vr_device_model");
    TransferStringList(writer, m_XRDevices, "vr_devices");
    TransferStringList(writer, m_BuildTags, "build_tags");
    // Written only when true, so a missing member means false. The same goes for win8_ui_scaling
    // below.
    if (m_ARPluginLoaded)
        writer.Transfer(m_ARPluginLoaded, "ar_plugin_loaded");
    TransferUInt32(writer, &m_DeviceInfoHash, "device_info_hash");
    writer.TransferString(m_Model, "model");
    writer.TransferString(m_DeviceName, "device_name");
    writer.TransferString(m_Cpu, "cpu");
    TransferUInt32(writer, &m_CpuCount, "cpu_count");
    TransferUInt32(writer, &m_CpuFrequency, "cpu_freq");
    TransferUInt32(writer, &m_Ram, "ram");
    TransferUInt32(writer, &m_Vram, "vram");
    writer.TransferString(m_Screen, "screen");
    writer.TransferString(m_AppResolution, "app_resolution");
    TransferUInt32(writer, &m_Dpi, "dpi");
    writer.TransferString(m_Language, "lang");
    TransferUInt32(writer, &m_Sensors, "sensors");
    TransferUInt32(writer, &m_AppFlags, "flags");
    writer.TransferString(m_AppName, "app_name");
    writer.TransferString(m_AppInstallMode, "app_install_mode");
    writer.TransferString(m_AppInstallStore, "app_install_store");
    writer.TransferString(m_AppBuildVersion, "app_build_ver");
    // 0 stands for no known scale and leaves the member out. GetUIScale answers 0, so a report
    // filled by FillDetails has no ui_scale.
    if (m_UIScale != 0.0f)
        writer.Transfer(m_UIScale, "ui_scale");
    if (m_Win8UIScaling)
        writer.Transfer(m_Win8UIScaling, "win8_ui_scaling");
    writer.TransferInt32(m_GfxDeviceId, "gfx_device_id");
    writer.TransferInt32(m_GfxDeviceVendorId, "gfx_device_vendor_id");
    writer.TransferString(m_GfxName, "gfx_name");
    writer.TransferString(m_GfxVendor, "gfx_vendor");
    writer.TransferString(m_GfxVersion, "gfx_ver");
    writer.TransferString(m_GfxDriver, "gfx_driver");
    TransferUInt32(writer, &m_GfxShader, "gfx_shader");
    TransferUInt32(writer, &m_GfxApi, "gfx_api");
    TransferUInt32(writer, &m_GfxTex, "gfx_tex");
    TransferUInt32(writer, &m_GfxRt, "gfx_rt");
    TransferUInt32(writer, &m_GfxFlags, "gfx_flags");
    writer.TransferInt32(m_MaxTextureSize, "max_texture_size");
    TransferUInt32(writer, &m_CopyTextureSupport, "copy_texture_support");
    writer.TransferInt32(m_MaxCubemapSize, "max_cubemap_size");
    writer.TransferInt32(m_RenderTargetCount, "render_target_count");
}
}
}
