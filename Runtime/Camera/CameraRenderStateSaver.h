#pragma once
// The device state that a render outside the camera loop (the GI sky and albedo renders, the debug
// views) changes and must give back: viewport, scissor, active render texture, sRGB write, the
// render manager's current camera, the world, view and projection matrices, and the two built-in
// light vectors ("_WorldSpaceLightPos0", "_LightColor0") that such renders overwrite. Saved at
// construction, restored once (Restore, or the destructor); with a current camera its own view and
// projection are applied again in place of the saved ones. Main thread, with the device.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class GfxDevice;

class CameraRenderStateSaver
{
public:
    CameraRenderStateSaver();
    ~CameraRenderStateSaver();
    CameraRenderStateSaver(const CameraRenderStateSaver&) = delete;
    CameraRenderStateSaver& operator=(const CameraRenderStateSaver&) = delete;

    void Restore();

private:
    GfxDevice* m_Device;
    bool m_Restored = false;
    GfxDisplayRect m_Viewport;
    GfxDisplayRect m_Scissor;
    bool m_ScissorEnabled = false;
    int32_t m_ActiveTextureID = 0;
    bool m_SRGBWrite = false;
    int32_t m_CurrentCameraID = 0;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
    Vector4f m_LightPosition;
    Vector4f m_LightColor;
};
