#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"

void ExtractProjectionPlanes(const Matrix4x4f& m, Plane outPlanes[kPlaneFrustumNum])
{
    const Vector4f row3 = m.GetRow(3);
    for (int i = 0; i < 3; ++i)
    {
        const Vector4f row = m.GetRow(i);
        const Vector4f plus = row3 + row;
        const Vector4f minus = row3 - row;
        outPlanes[2 * i] = Plane(plus.x, plus.y, plus.z, plus.w);
        outPlanes[2 * i + 1] = Plane(minus.x, minus.y, minus.z, minus.w);
    }
    for (int i = 0; i < kPlaneFrustumNum; ++i)
        outPlanes[i].NormalizeUnsafe();
}

// ---- device viewport and matrices for screen-space drawing -------------------------------------

void SetViewportFromRect(const Rectf& rect)
{
    if (!IsGfxDevice())
        return;
    GetGfxDevice().SetViewport(GfxDisplayRect{0, 0, int(rect.width), int(rect.height)});
}

void LoadPixelMatrix(const Rectf& rect, bool setWorld)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f ortho;
    ortho.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
    if (setWorld)
        device.SetWorldMatrix(Matrix4x4f::identity);
}

void LoadFullScreenOrthoMatrix(float zNear, float zFar)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, zNear, zFar);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
}

void ClipRect(Rectf& rect, const Rectf& other)
{
    const float x0 = rect.x > other.x ? rect.x : other.x;
    const float y0 = rect.y > other.y ? rect.y : other.y;
    const float x1 = rect.GetXMax() < other.GetXMax() ? rect.GetXMax() : other.GetXMax();
    const float y1 = rect.GetYMax() < other.GetYMax() ? rect.GetYMax() : other.GetYMax();
    rect.x = x0;
    rect.y = y0;
    rect.width = x1 - x0 > 0.0f ? x1 - x0 : 0.0f;
    rect.height = y1 - y0 > 0.0f ? y1 - y0 : 0.0f;
}

void SavedDeviceMatrices::Save()
{
    if (!IsGfxDevice())
    {
        world = view = projection = Matrix4x4f::identity;
        return;
    }
    const GfxDevice& device = GetGfxDevice();
    world = device.GetWorldMatrix();
    view = device.GetViewMatrix();
    projection = device.GetProjectionMatrix();
}

void SavedDeviceMatrices::Restore() const
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrix(world);
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
}
