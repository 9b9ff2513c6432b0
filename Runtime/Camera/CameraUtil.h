#pragma once
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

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

// The six frustum planes of a world-to-clip matrix in FrustumPlane order, normals pointing inwards
// and of unit length. A pure function: any thread.
void ExtractProjectionPlanes(const Matrix4x4f& worldToClip, Plane outPlanes[kPlaneFrustumNum]);

// ---- device viewport and matrices for screen-space drawing (GUI, splash) -----------------------
// The device viewport of a rect: (0, 0, width, height) in whole pixels.
void SetViewportFromRect(const Rectf& rect);
// Orthographic projection over the rect (near -1, far 100), view identity, and with setWorld an
// identity world matrix as well.
void LoadPixelMatrix(const Rectf& rect, bool setWorld);
// The projection over the whole target, left 0, right 1, bottom 0, top 1, with the given depth
// range; the view becomes identity.
void LoadFullScreenOrthoMatrix(float zNear, float zFar);
// Intersects rect with other in place; sizes below 0 become 0.
void ClipRect(Rectf& rect, const Rectf& other);

// The device's world, view and projection matrices, taken at Save and put back at Restore.
struct SavedDeviceMatrices
{
    Matrix4x4f world;
    Matrix4x4f view;
    Matrix4x4f projection;

    void Save();
    void Restore() const;
};
