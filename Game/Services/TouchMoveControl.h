#pragma once
// Moves a character-controller character to the point of the ground the player taps, jumps when
// the on-screen jump button is touched on the ground, and lets two fingers turn the camera pivot
// about the vertical axis (twist) or zoom the camera (pinch) through its CameraZoomer. A small
// recognizer decides per frame what the touches mean: one finger held past holdBeforeMove (or
// lifted) is a move; a second finger before that makes an undecided two-finger gesture, which
// becomes a rotation or a zoom once its threshold is passed and stays so until finger 1 lifts.
// Lifting every finger ends any gesture. No scene of the game uses it. A missing camera object,
// jump button or controller raises NullReferenceException each frame. Main thread.
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/LegacyGUIApi.h"

namespace ZelkoEngine
{
struct CharacterController;
}
struct CameraZoomer;

struct TouchMoveControl : ZelkoEngine::MonoBehaviour
{
    enum Gesture : int32_t
    {
        kIdle = 0,
        kOneFinger = 1,
        kMoving = 2,
        kTwoFingers = 3,
        kZooming = 4,
        kRotating = 5,
        kWaitRelease = 6
    };

    ZelkoEngine::GameObject* cameraObject;
    ZelkoEngine::Transform* cameraPivot;
    ZelkoEngine::GUITexture* jumpButton;
    float speed;
    float jumpSpeed;
    float airMultiplier;
    float minMoveDistance;
    float holdBeforeMove;
    bool zoomOn;
    float zoomThreshold;
    float zoomRate;
    bool rotateOn;
    float rotateThreshold;
    CameraZoomer* zoomer;
    ZelkoEngine::Camera* viewCamera;
    ZelkoEngine::Transform* ownTransform;
    ZelkoEngine::CharacterController* character;
    ZelkoEngine::Vector3 moveTarget;
    bool moving;
    float yawTarget;
    float yawVelocity;
    ZelkoEngine::Vector3 velocity;
    int32_t gesture;
    ManagedArrayOf<int32_t>* fingerIds;
    ManagedArrayOf<ZelkoEngine::Vector2>* fingerStarts;
    ManagedArrayOf<int32_t>* fingerFrames;
    float firstTouchTime;

    void Ctor();
    void Start();
    void Update();
    void LateUpdate();
    void Shutdown() { set_enabled(false); }
    void Placeholder() {}
    void FaceMovement();
    void OnTwoFingers(ZelkoEngine::Touch first, ZelkoEngine::Touch second);
    void MoveCharacter();
    void ResetGesture();

private:
    void TrackTwoFingers(int32_t count);
    void FollowTwoFingerGesture(int32_t count);

public:
    ZELKO_MANAGED_CLASS();
};
