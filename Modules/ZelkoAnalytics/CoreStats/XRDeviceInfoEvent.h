#pragma once
#include <cstdint>
#include "Modules/CloudWebServices/CloudServiceEvent.h"
#include "Runtime/Math/Vector3.h"

namespace ZelkoEngine
{
namespace Analytics
{
// "xrDeviceInfo": the attached XR device's names, display and play-area values, read from the XR
// queries at construction. Each member is left out while it holds its absent value (empty, zero,
// the zero vector, -1 for the mirror mode, a negative aspect ratio), so without a device only
// "ts" is written. A value of the raising thread.
class XRDeviceInfoEvent : public CloudWebService::CloudServiceEvent
{
public:
    XRDeviceInfoEvent();
    void TransferJson(JsonWriteTransfer& writer) override;

    core::string m_DeviceName;
    core::string m_DeviceModel;
    float m_RefreshRate = 0.0f;
    Vector3f m_PlayAreaDimension = Vector3f::zero;
    Vector3f m_TrackedAreaDimension = Vector3f::zero;
    dynamic_array<Vector3f> m_PlayAreaGeometry;
    dynamic_array<Vector3f> m_TrackedAreaGeometry;
    float m_RenderScale = 0.0f;
    float m_AspectRatio = -1.0f;
    float m_FieldOfView = 0.0f;
    float m_UserIPD = 0.0f;
    int32_t m_MirrorMode = -1;
};
}
}
