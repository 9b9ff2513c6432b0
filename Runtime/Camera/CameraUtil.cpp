/*
 * Turns matrices and rectangles into frustum planes, viewports and projections, and keeps device
 * matrices and stereo constants so they can be put back. Pixel drawing combines RoundRectToPixels
 * for the viewport with LoadOrthoForRect for the projection; when both work from the same
 * whole-pixel rect, one unit is one pixel. Nothing is held here between calls: saved values live
 * in the caller's SavedViewProjection or StereoConstantsScope.
 */
#include "Runtime/Camera/CameraUtil.h"
#include <cmath>
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"

void ExtractFrustumPlanes(const Matrix4x4f& m, Plane outPlanes[kPlaneFrustumNum])
{
    const Vector4f row3 = m.GetRow(3);
    for (int i = 0; i < 3; ++i)
    {
        // A clip-space point is inside when -w <= x <= w, so w + x >= 0 and w - x >= 0 give a pair
        // of planes per axis. With an identity matrix, row 0 gives x + 1 >= 0 (left) and 1 - x >=
        // 0 (right).
        const Vector4f row = m.GetRow(i);
        const Vector4f plus = row3 + row;
        const Vector4f minus = row3 - row;
        outPlanes[2 * i] = Plane(plus.x, plus.y, plus.z, plus.w);
        outPlanes[2 * i + 1] = Plane(minus.x, minus.y, minus.z, minus.w);
    }
    for (int i = 0; i < kPlaneFrustumNum; ++i)
        outPlanes[i].NormalizeUnsafe();
}

void ExtractProjectionPlanes(const Matrix4x4f& worldToClip, Plane outPlanes[kPlaneFrustumNum])
{
    ExtractFrustumPlanes(worldToClip, outPlanes);
}

Rectf RoundRectToPixels(const Rectf& rect)
{
    const float x = std::floor(rect.x + 0.5f), y = std::floor(rect.y + 0.5f);
    // The far edge is rounded, not the size, so neighbouring rects still meet: x 0.4 with width
    // 10.3 gives 0 and 11, and a rect starting at 10.7 starts at 11 too.
    return Rectf(x, y, float(int(rect.x + rect.width + 0.5f)) - x, float(int(rect.y + rect.height + 0.5f)) - y);
}

void SetViewportFromRect(const Rectf& rect)
{
    if (!IsGfxDevice())
        return;
    const Rectf r = RoundRectToPixels(rect);
    GetGfxDevice().SetViewport(GfxDisplayRect{int(r.x), int(r.y), int(r.width), int(r.height)});
}

void LoadOrthoForRect(const Rectf& rect, GfxDevice& device, bool resetView)
{
    Matrix4x4f ortho;
    ortho.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    device.SetProjectionMatrix(ortho);
    if (resetView)
        device.SetViewMatrix(Matrix4x4f::identity);
}

void LoadPixelMatrix(const Rectf& rect, bool setWorld)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    LoadOrthoForRect(rect, device, true);
    if (setWorld)
        device.SetWorldMatrix(Matrix4x4f::identity);
}

void SetupPixelViewportForDisplay(int displayIndex)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    if (!IsGfxDevice() || screen == nullptr)
        return;
    GfxDisplayRect display{};
    screen->GetDisplayRect(displayIndex, display);
    const Rectf rect = RoundRectToPixels(Rectf(float(display.x), float(display.y), float(display.width), float(display.height)));
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(GfxDisplayRect{int(rect.x), int(rect.y), int(rect.width), int(rect.height)});
    // The world matrix stays as the caller left it.
    LoadOrthoForRect(rect, device, true);
}

void ClipRect(Rectf& rect, const Rectf& other)
{
    // All four edges are worked out before rect is written, because GetXMax and GetYMax depend on
    // its old position. Disjoint spans 0..10 and 20..25 give position 20, size 0.
    const float x0 = rect.x > other.x ? rect.x : other.x;
    const float y0 = rect.y > other.y ? rect.y : other.y;
    const float x1 = rect.GetXMax() < other.GetXMax() ? rect.GetXMax() : other.GetXMax();
    const float y1 = rect.GetYMax() < other.GetYMax() ? rect.GetYMax() : other.GetYMax();
    rect.x = x0;
    rect.y = y0;
    rect.width = x1 - x0 > 0.0f ? x1 - x0 : 0.0f;
    rect.height = y1 - y0 > 0.0f ? y1 - y0 : 0.0f;
}

void SavedViewProjection::Save(GfxDevice& from)
{
    device = &from;
    view = from.GetViewMatrix();
    projection = from.GetProjectionMatrix();
}

void SavedViewProjection::Restore() const
{
    // Without an earlier Save there is nothing to put back.
    if (device == nullptr)
        return;
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(view);
}

StereoConstantsScope::StereoConstantsScope(GfxDevice& device) : m_Device(device), m_Saved(false)
{
    if (m_Device.GetSinglePassStereoMode() != 0)
    {
        m_Device.SaveStereoConstants();
        // Remembered so that the destructor matches this save even if the stereo mode changes
        // within the scope.
        m_Saved = true;
    }
}

StereoConstantsScope::~StereoConstantsScope()
{
    if (m_Saved)
        m_Device.RestoreStereoConstants();
}
