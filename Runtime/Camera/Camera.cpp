#include "Runtime/Camera/Camera.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

RTTI Camera::s_TypeRecord;

Camera::Camera(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_NormalizedViewPortRect(0, 0, 1, 1), m_NearClip(0.3f), m_FarClip(1000.0f),
      m_CullingMask(0xFFFFFFFFu), m_RenderFlags(0)
{
}

void Camera::Reset()
{
    Super::Reset();
    m_NormalizedViewPortRect = Rectf(0, 0, 1, 1);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_CullingMask = 0xFFFFFFFFu;
}

template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(Camera)

Rectf Camera::GetScreenViewportRect() const
{
    const ScreenManager* screen = GetScreenManagerPtr();
    const float w = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
    const float h = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
    const Rectf& n = m_NormalizedViewPortRect;
    return Rectf(n.x * w, n.y * h, n.width * w, n.height * h);
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& p) const
{
    const Rectf r = GetScreenViewportRect();
    if (r.width == 0.0f || r.height == 0.0f)
        return Vector3f(0, 0, p.z);
    return Vector3f((p.x - r.x) / r.width, (p.y - r.y) / r.height, p.z);
}

void Camera::RenderGUIElements()
{
    GUILayer* layer = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<GUILayer>() : nullptr;
    if (layer == nullptr || !layer->IsAddedToManager())
        return;
    Rectf rect = GetScreenViewportRect();
    if ((m_RenderFlags & kRenderFlagsUseDeviceViewport) != 0 && IsGfxDevice())
    {
        const GfxDisplayRect viewport = GetGfxDevice().GetViewport();
        rect = Rectf(float(viewport.x), float(viewport.y), float(viewport.width), float(viewport.height));
    }
    RenderGUIElementsForCamera(*layer, m_CullingMask, rect);
}

void Camera::AddToManager()
{
    GetRenderManager().AddCamera(this);
}

void Camera::RemoveFromManager()
{
    GetRenderManager().RemoveCamera(this);
}

void Camera::RegisterClass()
{
    RegisterObjectClassOf<Camera>("Camera", "", "Core", 20, kClassFlagSealed);
}
