#pragma once
// The light-culling tests' camera: orthographic at the origin looking down +z over -10..10 in x
// and y, clip 0.3 to 100, both eyes alike, its frustum planes extracted, shadows out to 50.
#include <algorithm>
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Geometry/GeometryUtility.h"

inline LightCullingParameters OrthographicCullingCamera()
{
    LightCullingParameters parameters;
    Matrix4x4f projection;
    projection.SetOrtho(-10.0f, 10.0f, -10.0f, 10.0f, 0.3f, 100.0f);
    Matrix4x4f view;
    view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    MultiplyMatrices4x4(projection, view, parameters.viewProjection[0]);
    parameters.viewProjection[1] = parameters.viewProjection[0];
    Plane planes[kPlaneFrustumNum];
    ExtractProjectionPlanes(parameters.viewProjection[0], planes);
    std::copy(planes, planes + kPlaneFrustumNum, parameters.cullingPlanes);
    parameters.cullingPlaneCount = kPlaneFrustumNum;
    parameters.cameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
    parameters.cameraForward = Vector3f(0.0f, 0.0f, 1.0f);
    parameters.nearPlane = 0.3f;
    parameters.farPlane = 100.0f;
    parameters.shadowDistance = 50.0f;
    return parameters;
}
