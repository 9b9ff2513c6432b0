#pragma once
// CameraZone is the trigger that travels with the target and asks for the zooms. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/Camera/CameraRig.h"

namespace ZelkoEngine
{
    struct Collider;
}
struct SceneRegistry;
struct GameObjectList;

// A trigger that follows the camera's target: while active, the first body that enters zooms
// the camera in and the last one that leaves (or is destroyed) zooms it out.
struct CameraZone : ZelkoEngine::MonoBehaviour
{
    SceneRegistry* registry;
    CameraRig* cameraRig;
    bool active;
    GameObjectList* inside;

    void Start();
    void Update();
    void SetActive(bool value) { active = value; }
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerExit(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};
