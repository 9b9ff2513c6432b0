#pragma once
// The fuse trigger of an explosive piece: a key object that stays inside for the fuse time while
// armed detonates the piece, once. Main thread, in trigger callbacks.
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Collider;
}

struct ExplosiveFuseZone : ZelkoEngine::MonoBehaviour
{
    float fuseTime;
    float fuseLeft;
    ExplosiveBall* ball;
    bool detonated;
    bool armed;

    void Ctor() { fuseTime = 3.0f; }
    void Start() { fuseLeft = fuseTime; }
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerStay(ZelkoEngine::Collider* other);
    void OnTriggerExit(ZelkoEngine::Collider* other);
    void SetBall(ExplosiveBall* value) { ball = value; }
    void SetArmed(bool value) { armed = value; }

private:
    // The count of a key object two levels under this zone's piece; -1 when the collider is none.
    int32_t KeyCount(ZelkoEngine::Component* other);

public:
    ZELKO_MANAGED_CLASS();
};
