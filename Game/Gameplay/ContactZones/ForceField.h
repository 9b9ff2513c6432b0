#pragma once
// Pulls the balls (and the pulled props) inside it toward its centre; PauseFor takes it out for a
// while, re-armed by the per-frame update. Main thread, in trigger callbacks and the update.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Collider;
}

struct ForceField : ZelkoEngine::MonoBehaviour
{
    float force;
    bool active;
    float rearmDelay;
    float countdown;

    void Ctor();
    void Update();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerStay(ZelkoEngine::Collider* other);
    // The pull goes on while paused: only the re-arm timing changes.
    void PauseFor(float seconds);
    ZELKO_MANAGED_CLASS();
};
