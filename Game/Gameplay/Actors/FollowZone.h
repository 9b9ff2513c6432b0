#pragma once
// FollowZone, the child trigger, reports the balls entering and leaving it. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/Actors/MovingFollower.h"

namespace ZelkoEngine
{
    struct Collider;
}

struct FollowZone : ZelkoEngine::MonoBehaviour
{
    MovingFollower* follower;
    ZelkoEngine::Vector3 startPosition;

    void Start();
    void ResetPosition();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerExit(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};
