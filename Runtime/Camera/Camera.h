#pragma once
// The camera component as the legacy GUI layer reads it: near and far clip distances, the
// viewport as a part of the screen, the culling mask of the layers it shows and the render flags
// of the render loop. Enabled cameras are in the render manager's list. After a camera renders,
// RenderGUIElements draws the screen-space GUI elements for it when its game object has an
// enabled GUI layer. Main thread only.
#include <cstdint>
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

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

    // Draws the GUI elements for this camera when its game object has an enabled GUI layer; the
    // render loop calls it after the camera rendered.
    void RenderGUIElements();

    void AddToManager() override;
    void RemoveFromManager() override;

private:
    Rectf m_NormalizedViewPortRect;
    float m_NearClip;
    float m_FarClip;
    uint32_t m_CullingMask;
    // Set by the render loop for the frame; not stored.
    uint32_t m_RenderFlags;
};
