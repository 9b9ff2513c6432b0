#pragma once
// Slides a camera along its view within [zoomMin, zoomMax] and keeps it in front of obstacles,
// each frame in the late update. Main thread.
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
