#include "Runtime/Camera/Camera.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"
#include <cmath>
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/Transform.h"

RTTI Camera::s_TypeRecord;

Camera::Camera(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_NormalizedViewPortRect(0, 0, 1, 1), m_NearClip(0.3f), m_FarClip(1000.0f), m_FieldOfView(60.0f),
      m_Orthographic(0), m_OrthographicSize(5.0f), m_CullingMask(0xFFFFFFFFu), m_RenderFlags(0), m_ImplicitProjectionMatrix(true)
{
    m_ProjectionMatrix.SetIdentity();
}

void Camera::Reset()
{
    Super::Reset();
    m_NormalizedViewPortRect = Rectf(0, 0, 1, 1);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_FieldOfView = 60.0f;
    m_Orthographic = 0;
    m_OrthographicSize = 5.0f;
    m_CullingMask = 0xFFFFFFFFu;
}

template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view");
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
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

namespace
{
Vector3f NormalizedOr(const Vector3f& v, const Vector3f& fallback)
{
    const float length = Magnitude(v);
    return length > 1e-20f ? v / length : fallback;
}
}

float Camera::GetAspect() const
{
    const Rectf r = GetScreenViewportRect();
    return r.width > 0.0f && r.height > 0.0f ? r.width / r.height : 1.0f;
}

Matrix4x4f Camera::GetProjectionMatrix() const
{
    if (!m_ImplicitProjectionMatrix)
        return m_ProjectionMatrix;
    Matrix4x4f projection;
    const float aspect = GetAspect();
    if (m_Orthographic != 0)
    {
        const float halfWidth = m_OrthographicSize * aspect;
        projection.SetOrtho(-halfWidth, halfWidth, -m_OrthographicSize, m_OrthographicSize, m_NearClip, m_FarClip);
    }
    else
        projection.SetPerspective(m_FieldOfView, aspect, m_NearClip, m_FarClip);
    return projection;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& projection)
{
    m_ProjectionMatrix = projection;
    m_ImplicitProjectionMatrix = false;
}

Matrix4x4f Camera::GetWorldToCameraMatrix() const
{
    Matrix4x4f view;
    view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f worldToLocal;
    worldToLocal.SetIdentity();
    if (GetGameObjectPtr() != nullptr && GetGameObject().GetTransformPtr() != nullptr)
        worldToLocal = GetGameObject().GetTransformPtr()->GetWorldToLocalMatrixNoScale();
    view *= worldToLocal;
    return view;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f cameraToWorld;
    Matrix4x4f::Invert(GetWorldToCameraMatrix(), cameraToWorld);
    return cameraToWorld;
}

Ray Camera::ScreenPointToRay(const Vector2f& screenPoint) const
{
    const Vector3f viewport = ScreenToViewportPoint(Vector3f(screenPoint.x, screenPoint.y, 0.0f));
    const float x = viewport.x * 2.0f - 1.0f;
    const float y = viewport.y * 2.0f - 1.0f;
    Matrix4x4f worldToClip = GetProjectionMatrix();
    worldToClip *= GetWorldToCameraMatrix();
    Matrix4x4f clipToWorld;
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    if (!Matrix4x4f::Invert(worldToClip, clipToWorld))
        return Ray(cameraToWorld.GetPosition(), NormalizedOr(cameraToWorld.MultiplyVector3(Vector3f(0, 0, -1)), Vector3f(0, 0, 1)));
    auto unproject = [&clipToWorld](float clipX, float clipY, float clipZ) {
        const Vector4f p = clipToWorld.MultiplyVector4(Vector4f(clipX, clipY, clipZ, 1.0f));
        const float w = p.w != 0.0f ? p.w : 1.0f;
        return Vector3f(p.x / w, p.y / w, p.z / w);
    };
    const Vector3f nearPoint = unproject(x, y, -1.0f);
    const Vector3f farPoint = unproject(x, y, 1.0f);
    return Ray(nearPoint, NormalizedOr(farPoint - nearPoint, cameraToWorld.MultiplyVector3(Vector3f(0, 0, -1))));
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

RenderTexture* Camera::GetTargetTexture() const
{
    return m_TargetTextureID != 0 ? dynamic_pptr_cast<RenderTexture>(Object::IDToPointer(m_TargetTextureID)) : nullptr;
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    m_TargetTextureID = texture != nullptr ? texture->GetInstanceID() : 0;
}

void Camera::SetTargetBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    m_TargetColorBuffer = color;
    m_TargetDepthBuffer = depth;
}

Rectf Camera::GetPixelRect() const
{
    if (const RenderTexture* target = GetTargetTexture(); target != nullptr)
    {
        const float w = float(target->GetWidth()), h = float(target->GetHeight());
        const Rectf& n = m_NormalizedViewPortRect;
        return Rectf(n.x * w, n.y * h, n.width * w, n.height * h);
    }
    return GetScreenViewportRect();
}

int Camera::GetPixelWidth() const
{
    return int(RoundRectToPixels(GetPixelRect()).width);
}

int Camera::GetPixelHeight() const
{
    return int(RoundRectToPixels(GetPixelRect()).height);
}

namespace
{
template<class Visit>
void ForEachCamera(Visit visit)
{
    dynamic_array<Object*> cameras(kMemTempAlloc);
    Object::FindObjectsOfType(Camera::GetTypeStatic(), cameras, false);
    for (Object* object : cameras)
        visit(*static_cast<Camera*>(object));
}
}

void Camera::DetachRenderTexture(const RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    const int32_t id = texture->GetInstanceID();
    ForEachCamera([id](Camera& camera) {
        if (camera.m_TargetTextureID != id)
            return;
        if (camera.GetEnabled())
            ErrorStringObject("Releasing render texture that is set as Camera.targetTexture!", camera.GetInstanceID());
        camera.m_TargetTextureID = 0;
    });
}

void Camera::DetachRenderSurface(const RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    ForEachCamera([surface](Camera& camera) {
        if (camera.m_TargetColorBuffer != surface && camera.m_TargetDepthBuffer != surface)
            return;
        if (camera.GetEnabled() && camera.m_TargetTextureID == 0)
            DebugStringToFile(Format("Releasing a render texture which is being used as a camera target (via Camera.SetTargetBuffers) for "
                                     "camera with name '%s'.",
                                     camera.GetName())
                                  .c_str(),
                              __FILE__, __LINE__, kAssert, camera.GetInstanceID());
        camera.m_TargetColorBuffer = camera.m_TargetDepthBuffer = nullptr;
    });
}

Rectf RoundRectToPixels(const Rectf& rect)
{
    const float x = std::round(rect.x), y = std::round(rect.y);
    return Rectf(x, y, std::round(rect.x + rect.width) - x, std::round(rect.y + rect.height) - y);
}

int ChooseDefaultRenderTextureFormat(bool hdr)
{
    if (!IsGfxDevice())
        return hdr ? 2 : 0;
    return hdr ? GetGfxDevice().GetDefaultHDRRenderTextureFormat() : GetGfxDevice().GetDefaultRenderTextureFormat();
}
