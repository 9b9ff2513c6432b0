/*
 * Turns the view matrix into billboard shader inputs: it switches the facing keyword, builds a
 * tangent and a normal from the camera's z axis, and writes them with the camera position and
 * angle into the built-in vectors. The angle is read from the finished tangent, so that order must
 * stay.
 */
#include "Runtime/Graphics/Billboard/BillboardRenderer.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"
#include <cmath>

namespace
{
void SetVector(BuiltinShaderParamValues& values, const char* name, const Vector4f& value)
{
    // A name the lookup does not find leaves the values as they were.
    int index = -1;
    if (FindBuiltinVector(name, index))
        values.vectors[index] = value;
}
}

float SetBillboardParams(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values, bool faceCameraPosition,
                         const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition)
{
    const int keyword = GetShaderKeywordIndex("BILLBOARD_FACE_CAMERA_POS");
    if (keyword >= 0)
    {
        if (faceCameraPosition)
            keywords.Enable(keyword);
        else
            keywords.Disable(keyword);
    }

    const Vector3f up(0.0f, 1.0f, 0.0f);
    const Vector3f cameraZ(worldToCamera.Get(2, 0), worldToCamera.Get(2, 1), worldToCamera.Get(2, 2));
    // This works out as (-z, 0, x) of the camera's axis. An unrotated view gives (-1, 0, 0), and
    // the normal below becomes (0, 0, 1).
    Vector3f tangent = Cross(cameraZ, up);
    const float tangentLengthSquared = SqrMagnitude(tangent);
    // Looking straight up or down: the camera's x axis, as it stands.
    if (tangentLengthSquared <= 0.000001f)
        tangent = Vector3f(worldToCamera.Get(0, 0), worldToCamera.Get(0, 1), worldToCamera.Get(0, 2));
    else
        tangent = tangent / std::sqrt(tangentLengthSquared);
    Vector3f normal = Cross(up, tangent);
    const float normalLength = Magnitude(normal);
    if (normalLength > 0.0f)
        normal = normal / normalLength;
    // For the unrotated view atan2(1, 0) is 1.571; a camera axis of (0, 0, -1) gives -1.571, which
    // the wrap moves to 4.712.
    float angle = std::atan2(-tangent.x, tangent.z);
    if (angle < 0.0f)
        angle += 6.2831855f;

    SetVector(values, "zelko_BillboardNormal", Vector4f(normal.x, normal.y, normal.z, 0.0f));
    SetVector(values, "zelko_BillboardTangent", Vector4f(tangent.x, tangent.y, tangent.z, 0.0f));
    SetVector(values, "zelko_BillboardCameraParams", Vector4f(cameraPosition.x, cameraPosition.y, cameraPosition.z, angle));
    values.dirty = 1;
    return angle;
}
