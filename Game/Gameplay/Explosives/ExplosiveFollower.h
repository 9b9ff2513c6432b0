#pragma once
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Collider;
}

// Rises and falls with its ball; a prop of the ignite tag touching it lights the ball.
struct ExplosiveFollower : ZelkoEngine::MonoBehaviour
{
    ExplosiveBall* ball;
    float followRate;
    float heightOffset;

    void Ctor();
    void Update();
    void SetBall(ExplosiveBall* value) { ball = value; }
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};
