#pragma once

class Matrix4x4f;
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
