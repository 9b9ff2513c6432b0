#pragma once
// The render-state helpers the passes, the GUI and the texture code use around full-screen and
// off-screen drawing: frustum planes of a matrix, pixel viewports, orthographic loads, the
// device's matrices saved and restored, and its stereo constants protected over a scope. The
// device operations without a device argument act on the current device and do nothing without
// one. Main thread, except the pure plane extraction (any thread).
#include "Runtime/GfxDevice/SavedDeviceMatrices.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

class GfxDevice;
struct Plane;

enum FrustumPlane
{
    kPlaneFrustumLeft = 0,
    kPlaneFrustumRight,
    kPlaneFrustumBottom,
    kPlaneFrustumTop,
    kPlaneFrustumNear,
    kPlaneFrustumFar,
    kPlaneFrustumNum
};

// The six frustum planes of a matrix in FrustumPlane order (row 3 plus or minus rows 0, 1, 2),
// normals pointing inwards and of unit length.
void ExtractFrustumPlanes(const Matrix4x4f& matrix, Plane outPlanes[kPlaneFrustumNum]);
// The same, the entry point of the shadow-caster culling job.
void ExtractProjectionPlanes(const Matrix4x4f& worldToClip, Plane outPlanes[kPlaneFrustumNum]);

// A rectangle's edges rounded to whole pixels (size from the rounded edges).
Rectf RoundRectToPixels(const Rectf& rect);
// The device viewport of the rect rounded to whole pixels.
void SetViewportFromRect(const Rectf& rect);
// Projection = orthographic over the rect (near -1, far 100); view = identity when resetView.
void LoadOrthoForRect(const Rectf& rect, GfxDevice& device, bool resetView);
// LoadOrthoForRect with the view reset, and with setWorld an identity world matrix as well.
void LoadPixelMatrix(const Rectf& rect, bool setWorld);
// The viewport of the screen manager's display rounded to pixels, and LoadOrthoForRect over it.
void SetupPixelViewportForDisplay(int displayIndex);
// Intersects rect with other in place; sizes below 0 become 0.
void ClipRect(Rectf& rect, const Rectf& other);

// The device's view and projection matrices, taken at Save and put back at Restore.
struct SavedViewProjection
{
    GfxDevice* device = nullptr;
    Matrix4x4f view;
    Matrix4x4f projection;

    void Save(GfxDevice& from);
    void Restore() const;
};

// Saves the device's stereo constants for the scope when single-pass stereo is on and restores
// them at its end.
class StereoConstantsScope
{
public:
    explicit StereoConstantsScope(GfxDevice& device);
    ~StereoConstantsScope();
    StereoConstantsScope(const StereoConstantsScope&) = delete;
    StereoConstantsScope& operator=(const StereoConstantsScope&) = delete;

private:
    GfxDevice& m_Device;
    bool m_Saved;
};
