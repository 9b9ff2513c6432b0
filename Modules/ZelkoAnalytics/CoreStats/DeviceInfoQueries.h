#pragma once
#include <cstdint>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// The values the analytics client reports about the application, the device, the graphics device
// and an XR device: one query per value, each asking its engine or platform source anew and
// keeping nothing. Main thread (the build settings, the screen and the graphics device are read).
namespace ZelkoEngine
{
namespace Analytics
{
namespace DeviceInfo
{
// ---- Application and build ----
const char* GetEngineVersion();
core::string GetApplicationVersion();
core::string GetApplicationName();
core::string GetInstallModeText();
core::string GetInstallStore();
// The build settings' values; empty (or false) without build settings.
core::string GetBuildVersion();
core::string GetBuildGUIDText();
void GetBuildTags(dynamic_array<core::string>& tags);
bool IsDebugBuild();
void GetEnabledXRDevices(dynamic_array<core::string>& devices);
bool IsARPluginLoaded();
float GetUIScale();
bool IsWin8UIScaling();
// No source on this system says whether the device was opened up: always false.
bool IsRootedOrJailbroken();

// ---- Device and system ----
core::string GetOperatingSystem();
core::string GetModel();
core::string GetDeviceName();
core::string GetProcessorType();
uint32_t GetProcessorCount();
uint32_t GetProcessorFrequency();
uint32_t GetSystemMemory();
uint32_t GetVideoMemory();
// "<width> x <height>" of the screen manager.
core::string GetScreen();
core::string GetApplicationResolution();
uint32_t GetDPI();
core::string GetLanguage();
uint32_t GetSensorFlags();
uint32_t GetFlags();

// ---- Graphics ----
core::string GetGraphicsRendererName();
core::string GetGraphicsVendorName();
// The version text with the driver text (and the character before it) cut out, when the driver
// text starts at position 2 or later.
core::string GetGraphicsAPIVersion();
core::string GetGraphicsDriver();
int32_t GetGraphicsDeviceId();
int32_t GetGraphicsVendorId();
uint32_t GetGraphicsShaderLevel();
uint32_t GetGraphicsAPI();
uint32_t GetTextureFormatFlags();
uint32_t GetRenderTargetFormatFlags();
uint32_t GetGraphicsFlags();
int32_t GetMaxTextureSize();
int32_t GetMaxCubemapSize();
int32_t GetRenderTargetCount();
uint32_t GetCopyTextureSupport();

// ---- XR device: none is ever created here, so each answers its fallback ----
core::string GetXRDeviceName();
core::string GetXRDeviceModel();
float GetXRRefreshRate();
Vector3f GetXRPlayAreaDimension();
Vector3f GetXRTrackedAreaDimension();
// Leave the caller's list as it is without a device.
void GetXRPlayAreaGeometry(dynamic_array<Vector3f>& points);
void GetXRTrackedAreaGeometry(dynamic_array<Vector3f>& points);
float GetXRRenderScale();
float GetXRAspectRatio();
float GetXRFieldOfView();
float GetXRUserIPD();
int32_t GetXRMirrorMode();

// The API version rule over given texts (GetGraphicsAPIVersion applies it to the capabilities).
core::string CutDriverFromVersion(const core::string& version, const core::string& driver);
}
}
}
