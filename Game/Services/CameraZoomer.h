#pragma once
// Small behaviours beside the touch controls, each working on its own object once per frame after
// the others moved (late update): TransformTracker glues an object to another one, Camera2DTracker
// follows a target smoothly in x and y, CameraZoomer slides a camera along its view within limits
// and keeps it in front of obstacles, AxisClamp limits a local rotation about one axis,
// NearPlaneSkew makes its camera clip at a horizontal plane by an oblique projection. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// zoom is the wanted distance along the view from the rest position; the camera eases toward a
// nearer target (an obstacle between the origin and the wanted position, or a smaller zoom) and
// jumps to a farther one unless smoothForward is set.
struct CameraZoomer : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::Transform* origin;
    float zoom;
    float zoomMin;
    float zoomMax;
    float smoothTime;
    bool smoothForward;
    ZelkoEngine::Vector3 restLocal;
    ZelkoEngine::Transform* ownTransform;
    float currentZoom;
    float targetZoom;
    float zoomVelocity;

    void Ctor();
    void Start();
    void LateUpdate();
    void Placeholder() {}
    ZELKO_MANAGED_CLASS();
};
