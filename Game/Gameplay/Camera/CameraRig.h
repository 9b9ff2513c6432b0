#pragma once
// The level's main camera: flies its intro path, then follows a target from above and behind,
// fades out, celebrates and zooms, driven by a small state number. Main thread, per frame.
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
