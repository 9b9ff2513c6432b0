#pragma once
// The camera component as the legacy GUI layer and scripts read it: near and far clip distances,
// the viewport as a part of the screen, the culling mask of the layers it shows, the render flags
// of the render loop, and the view and projection it would render with (perspective from the
// field of view or orthographic from the size, over the viewport's aspect, unless a script set a
// projection of its own). Enabled cameras are in the render manager's list. After a camera
// renders, RenderGUIElements draws the screen-space GUI elements for it when its game object has
// an enabled GUI layer. Main thread only.
#include <cstdint>
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class RenderTexture;
struct RenderSurfaceBase;

class Camera : public Behaviour
{
    ZELKO_DECLARE_OBJECT_CLASS(Camera, Behaviour)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    // Render flags that make the GUI elements use the device's current viewport.
    static constexpr uint32_t kRenderFlagsUseDeviceViewport = 0x302;

    Camera(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float GetNear() const { return m_NearClip; }
    void SetNear(float value) { m_NearClip = value; }
    float GetFar() const { return m_FarClip; }
    void SetFar(float value) { m_FarClip = value; }
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float degrees) { m_FieldOfView = degrees; }
    bool GetOrthographic() const { return m_Orthographic != 0; }
    void SetOrthographic(bool value) { m_Orthographic = value ? 1 : 0; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value) { m_OrthographicSize = value; }
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect) { m_NormalizedViewPortRect = rect; }
    uint32_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_CullingMask = mask; }
    uint32_t GetRenderFlags() const { return m_RenderFlags; }
    void SetRenderFlags(uint32_t flags) { m_RenderFlags = flags; }

    // The viewport in screen pixels: the normalized rect over the screen manager's size (empty
    // without a screen).
    Rectf GetScreenViewportRect() const;
    // (x - rect.x) / rect.width, (y - rect.y) / rect.height over the screen viewport rect, z kept;
    // an empty viewport gives (0, 0, z).
    Vector3f ScreenToViewportPoint(const Vector3f& screenPoint) const;

    // Width over height of the screen viewport; 1 for an empty viewport.
    float GetAspect() const;
    // The projection a script set, or the one of the settings: perspective of the vertical field
    // of view, or orthographic of half height the orthographic size; clip depth -1 to 1.
    Matrix4x4f GetProjectionMatrix() const;
    // A script's projection: kept until ResetProjectionMatrix, whatever the settings become.
    void SetProjectionMatrix(const Matrix4x4f& projection);
    void ResetProjectionMatrix() { m_ImplicitProjectionMatrix = true; }
    bool IsProjectionMatrixImplicit() const { return m_ImplicitProjectionMatrix; }
    // World to camera space: the inverse of the transform's position and rotation (scale does not
    // reach the view), with z negated, so the camera looks down its space's -z.
    Matrix4x4f GetWorldToCameraMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    // The ray from the near plane through the screen point (pixels, origin bottom left) toward
    // the far plane, direction of unit length. A projection that cannot be inverted gives the
    // camera's position and forward direction.
    Ray ScreenPointToRay(const Vector2f& screenPoint) const;

    // Draws the GUI elements for this camera when its game object has an enabled GUI layer; the
    // render loop calls it after the camera rendered.
    void RenderGUIElements();

    // The render texture the camera draws into (null: the screen), kept by instance ID so a
    // destroyed texture is never reached; the target buffers set directly (no texture needed).
    RenderTexture* GetTargetTexture() const;
    void SetTargetTexture(RenderTexture* texture);
    void SetTargetBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    RenderSurfaceBase* GetTargetColorBuffer() const { return m_TargetColorBuffer; }
    RenderSurfaceBase* GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    // The viewport in pixels of the target: the target texture's size, else the screen's.
    Rectf GetPixelRect() const;
    int GetPixelWidth() const;
    int GetPixelHeight() const;
    // A render texture being destroyed: cameras targeting it lose it (enabled ones log an error).
    static void DetachRenderTexture(const RenderTexture* texture);
    // A render surface being destroyed: cameras whose target buffers hold it drop them (enabled
    // ones without a target texture warn with their name).
    static void DetachRenderSurface(const RenderSurfaceBase* surface);

    void AddToManager() override;
    void RemoveFromManager() override;

private:
    Rectf m_NormalizedViewPortRect;
    float m_NearClip;
    float m_FarClip;
    float m_FieldOfView;
    uint8_t m_Orthographic;
    float m_OrthographicSize;
    uint32_t m_CullingMask;
    // Set by the render loop for the frame; not stored.
    uint32_t m_RenderFlags;
    // Run-time only: a script's projection replaces the settings' one while not implicit.
    bool m_ImplicitProjectionMatrix;
    Matrix4x4f m_ProjectionMatrix;
    int32_t m_TargetTextureID = 0;
    RenderSurfaceBase* m_TargetColorBuffer = nullptr;
    RenderSurfaceBase* m_TargetDepthBuffer = nullptr;
};

// A rectangle's edges rounded to whole pixels (size from the rounded edges).
Rectf RoundRectToPixels(const Rectf& rect);
// The render-texture format a camera target takes by default: the device's HDR default with
// hdr, else its plain default.
int ChooseDefaultRenderTextureFormat(bool hdr);
