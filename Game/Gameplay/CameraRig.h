#pragma once
// The level's main camera: flies its intro path when the level starts, then follows a target (the
// first ball, a new explosive piece, a prop) from above and behind with smoothed position and
// pitch, fades the screen out on request, flies toward an object for a celebration and zooms
// between a near and a far distance. The camera never yaws or rolls. Driven by a small state number
// (0 follow, 1 follow the default target, 2 fade out, 3 celebration, 5 intro flight). FollowCamera
// always follows its one target the same way. CameraZone is the trigger that travels with the
// target and asks for the zooms. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct CameraHeightSlider;
struct SceneRegistry;
struct CameraZone;

struct CameraRig : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::Transform* defaultTarget;
    ZelkoEngine::Transform* target;
    ZelkoEngine::Transform* targetMarker;
    float slowFollowSpeed;
    float fastFollowSpeed;
    float followSpeed;
    float heightSpeed;
    float pitchSpeed;
    float startHeight;
    float height;
    ManagedString* pathName;
    float introFlightTime;
    float distanceFar;
    float distance;
    float distanceNear;
    CameraHeightSlider* heightSlider;
    float heightOffset;
    CameraZone* zoomZone;
    int32_t state;
    SceneRegistry* registry;
    ZelkoEngine::Vector3 euler;
    float pitchGoal;
    float pitch;
    float dz;
    float dy;

    void Ctor();
    void Start();
    void Update() { FrameStep(); }
    void FrameStep();
    void SetState(int32_t value);
    int32_t GetState() { return state; }
    void SetTarget(ZelkoEngine::GameObject* object);
    float GetIntroFlightTime() { return introFlightTime; }
    void FlyTo(ZelkoEngine::GameObject* object, float atHeight);
    void FlyToKeepHeight(ZelkoEngine::GameObject* object);
    void LookDown();
    void ZoomIn();
    void ZoomOut();
    void SetDistance(float value) { distance = value; }
    // The intro flight's completion message: nothing more happens until the first ball comes.
    void IntroFlightDone() {}

private:
    void FollowStep();

public:
    ZELKO_MANAGED_CLASS();
};
