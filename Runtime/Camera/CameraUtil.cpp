#include "Runtime/Camera/CameraUtil.h"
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
