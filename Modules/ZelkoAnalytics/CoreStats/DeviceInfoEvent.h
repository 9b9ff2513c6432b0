#pragma once
#include <cstdint>
#include "Modules/CloudWebServices/CloudServiceEvent.h"

namespace ZelkoEngine
{
namespace Analytics
{
// "deviceInfo", in one of two forms with one writer. The advertising form carries only the
// advertising identifier and the tracking flag (written when the identifier is not empty). The
// full form reads the versions, the two flags and the XR names at construction and hashes them
// (the hash and these values are what the device check compares); FillDetails reads the rest of
// the report from the device queries. A value of the raising thread (the main thread).
class DeviceInfoEvent : public CloudWebService::CloudServiceEvent
{
public:
    DeviceInfoEvent();
    DeviceInfoEvent(const core::string& advertisingId, bool trackingEnabled);

    void FillDetails();
    void TransferJson(JsonWriteTransfer& writer) override;

    // XXH32 (seed 0x8f37154b) of "%s%s%s%d%d%s%s" over os version, application version, engine
    // version, the two flags and the XR device name and model.
    static uint32_t ComputeHash(const core::string& osVersion, const core::string& applicationVersion,
                                const core::string& engineVersion, bool rootedJailbroken, bool debugBuild,
                                const core::string& xrDeviceName, const core::string& xrDeviceModel);

    // The advertising form.
    core::string m_AdsId;
    bool m_AdsTracking = false;

    // Read at construction.
    core::string m_OsVersion;
    core::string m_ApplicationVersion;
    core::string m_EngineVersion;
    bool m_RootedJailbroken = false;
    bool m_DebugBuild = false;
    core::string m_XRDeviceName;
    core::string m_XRDeviceModel;
    uint32_t m_DeviceInfoHash = 0;

    // Read by FillDetails.
    dynamic_array<core::string> m_XRDevices;
    dynamic_array<core::string> m_BuildTags;
    bool m_ARPluginLoaded = false;
    core::string m_Model;
    core::string m_DeviceName;
    core::string m_Cpu;
    uint32_t m_CpuCount = 0;
    uint32_t m_CpuFrequency = 0;
    uint32_t m_Ram = 0;
    uint32_t m_Vram = 0;
    core::string m_Screen;
    core::string m_AppResolution;
    uint32_t m_Dpi = 0;
    core::string m_Language;
    uint32_t m_Sensors = 0;
    uint32_t m_AppFlags = 0;
    core::string m_AppName;
    core::string m_AppInstallMode;
    core::string m_AppInstallStore;
    core::string m_AppBuildVersion;
    float m_UIScale = 0.0f;
    bool m_Win8UIScaling = false;
    int32_t m_GfxDeviceId = 0;
    int32_t m_GfxDeviceVendorId = 0;
    core::string m_GfxName;
    core::string m_GfxVendor;
    core::string m_GfxVersion;
    core::string m_GfxDriver;
    uint32_t m_GfxShader = 0;
    uint32_t m_GfxApi = 0;
    uint32_t m_GfxTex = 0;
    uint32_t m_GfxRt = 0;
    uint32_t m_GfxFlags = 0;
    int32_t m_MaxTextureSize = 0;
    uint32_t m_CopyTextureSupport = 0;
    int32_t m_MaxCubemapSize = 0;
    int32_t m_RenderTargetCount = 0;
};
}
}
