#include "Modules/ZelkoAnalytics/CoreStats/XRDeviceInfoEvent.h"
#include "Modules/ZelkoAnalytics/CoreStats/DeviceInfoQueries.h"

namespace ZelkoEngine
{
namespace Analytics
{
namespace
{
// The zero vector is compared component by component.
bool IsZero(const Vector3f& value)
{
    return value.x == Vector3f::zero.x && value.y == Vector3f::zero.y && value.z == Vector3f::zero.z;
}

void TransferVector(JsonWriteTransfer& writer, Vector3f& value, const char* name)
{
    if (!writer.BeginField(0))
        return;
    writer.Transfer(value.x, "x");
    writer.Transfer(value.y, "y");
    writer.Transfer(value.z, "z");
    writer.EndField(name);
}

void TransferVectorList(JsonWriteTransfer& writer, dynamic_array<Vector3f>& values, const char* name)
{
    if (values.empty() || !writer.BeginField(0))
        return;
    writer.BeginArray();
    for (Vector3f& value : values)
        TransferVector(writer, value, "data");
    writer.EndField(name);
}

void TransferFloatIfNotZero(JsonWriteTransfer& writer, float& value, const char* name)
{
    if (value != 0.0f)
        writer.Transfer(value, name);
}
}

XRDeviceInfoEvent::XRDeviceInfoEvent()
    : CloudServiceEvent("xrDeviceInfo", 2)
{
    m_DeviceName = DeviceInfo::GetXRDeviceName();
    m_DeviceModel = DeviceInfo::GetXRDeviceModel();
    m_RefreshRate = DeviceInfo::GetXRRefreshRate();
    m_PlayAreaDimension = DeviceInfo::GetXRPlayAreaDimension();
    m_TrackedAreaDimension = DeviceInfo::GetXRTrackedAreaDimension();
    DeviceInfo::GetXRPlayAreaGeometry(m_PlayAreaGeometry);
    DeviceInfo::GetXRTrackedAreaGeometry(m_TrackedAreaGeometry);
    m_RenderScale = DeviceInfo::GetXRRenderScale();
    m_AspectRatio = DeviceInfo::GetXRAspectRatio();
    m_FieldOfView = DeviceInfo::GetXRFieldOfView();
    m_UserIPD = DeviceInfo::GetXRUserIPD();
    m_MirrorMode = DeviceInfo::GetXRMirrorMode();
}

void XRDeviceInfoEvent::TransferJson(JsonWriteTransfer& writer)
{
    CloudServiceEvent::TransferJson(writer);
    if (!m_DeviceName.empty())
        writer.TransferString(m_DeviceName, "xr_device_name");
    if (!m_DeviceModel.empty())
        writer.TransferString(m_DeviceModel, "xr_device_model");
    TransferFloatIfNotZero(writer, m_RefreshRate, "vr_refresh_rate");
    if (!IsZero(m_PlayAreaDimension))
        TransferVector(writer, m_PlayAreaDimension, "vr_play_area_dimension");
    if (!IsZero(m_TrackedAreaDimension))
        TransferVector(writer, m_TrackedAreaDimension, "vr_tracked_area_dimension");
    TransferVectorList(writer, m_PlayAreaGeometry, "vr_play_area_geometry");
    TransferVectorList(writer, m_TrackedAreaGeometry, "vr_tracked_area_geometry");
    TransferFloatIfNotZero(writer, m_RenderScale, "vr_render_scale");
    if (!(m_AspectRatio < 0.0f))
        writer.Transfer(m_AspectRatio, "vr_aspectratio");
    TransferFloatIfNotZero(writer, m_FieldOfView, "vr_field_of_view");
    TransferFloatIfNotZero(writer, m_UserIPD, "vr_user_device_ipd");
    if (m_MirrorMode != -1)
        writer.TransferInt32(m_MirrorMode, "vr_device_mirror_mode");
}
}
}
