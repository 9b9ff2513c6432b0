#pragma once
// The shader inputs of camera-facing billboards: the keyword "BILLBOARD_FACE_CAMERA_POS" (the
// quality level's switch between facing the camera position and lying in the view plane) and the
// built-in vectors "zelko_BillboardNormal", "zelko_BillboardTangent" and
// "zelko_BillboardCameraParams", set once per camera render when the camera sets up its matrices.
// No billboard geometry is drawn by this system; only these inputs exist. Main thread.
#include "Runtime/Math/Vector3.h"

class Matrix4x4f;
class ShaderKeywordSet;
struct BuiltinShaderParamValues;

// Sets the keyword and the three vectors from the view matrix and the camera position, marks the
// block changed and answers the billboards' angle about the up axis (radians, 0 to 2 pi).
float SetBillboardParams(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values, bool faceCameraPosition,
                         const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition);
