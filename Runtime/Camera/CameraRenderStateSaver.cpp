/*
 * Captures device and camera state on construction and puts it back once, through an explicit
 * Restore or else from the destructor. The active texture and current camera are held as instance
 * IDs and looked up again on restore, since either may be destroyed in between. The matrices,
 * viewport, scissor and two light vectors are held as values.
 */
#include "Runtime/Camera/CameraRenderStateSaver.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"

CameraRenderStateSaver::CameraRenderStateSaver() : m_Device(&GetGfxDevice())
{
    GfxDevice& device = *m_Device;
    m_Viewport = device.GetViewport();
    m_ScissorEnabled = device.IsScissorEnabled();
    m_Scissor = device.GetScissorRect();
    RenderTexture* active = RenderTexture::GetActive();
    // ID 0 stands for no active texture; Restore then skips the lookup and activates null.
    m_ActiveTextureID = active != nullptr ? active->GetInstanceID() : 0;
    m_SRGBWrite = device.GetSRGBWrite();
    Camera* camera = GetRenderManager().GetCurrentCamera();
    m_CurrentCameraID = camera != nullptr ? camera->GetInstanceID() : 0;
    m_World = device.GetWorldMatrix();
    m_View = device.GetViewMatrix();
    m_Projection = device.GetProjectionMatrix();
    const BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    m_LightPosition = builtins.vectors[kBuiltinVecWorldSpaceLightPos0];
    m_LightColor = builtins.vectors[kBuiltinVecMainLightColor0];
}

CameraRenderStateSaver::~CameraRenderStateSaver()
{
    Restore();
}

void CameraRenderStateSaver::Restore()
{
    if (m_Restored)
        return;
    // Set before the work, so the destructor does nothing after an explicit Restore and cannot
    // overwrite state set since then.
    m_Restored = true;
    GfxDevice& device = *m_Device;
    // Activating a target sets the viewport: the saved one goes back after it.
    // A target destroyed while the state was held leaves the back buffer active.
    RenderTexture* active = m_ActiveTextureID != 0 ? dynamic_pptr_cast<RenderTexture>(Object::IDToPointer(m_ActiveTextureID)) : nullptr;
    RenderTexture::SetActive(active);
    device.SetViewport(m_Viewport);
    if (m_ScissorEnabled)
        device.SetScissorRect(m_Scissor);
    else
        device.DisableScissor();
    device.SetSRGBWrite(m_SRGBWrite);
    // The camera may have gone while the state was held: then there is none.
    Camera* camera = m_CurrentCameraID != 0 ? dynamic_pptr_cast<Camera>(Object::IDToPointer(m_CurrentCameraID)) : nullptr;
    GetRenderManager().SetCurrentCamera(camera);
    device.SetWorldMatrix(m_World);
    // A surviving camera supplies its matrices as they are now, including changes made since the
    // save. The saved pair serves only when there is no camera to ask.
    if (camera != nullptr)
    {
        device.SetProjectionMatrix(camera->GetProjectionMatrix());
        device.SetViewMatrix(camera->GetWorldToCameraMatrix());
    }
    else
    {
        device.SetProjectionMatrix(m_Projection);
        device.SetViewMatrix(m_View);
    }
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    builtins.vectors[kBuiltinVecWorldSpaceLightPos0] = m_LightPosition;
    builtins.vectors[kBuiltinVecMainLightColor0] = m_LightColor;
    // The vectors were written straight into the block, so it is flagged as changed by hand.
    builtins.dirty = 1;
}
