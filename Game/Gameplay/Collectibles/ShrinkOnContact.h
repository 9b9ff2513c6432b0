#pragma once
// ShrinkOnContact shrinks away when a lit ball touches it. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Collision;
}

struct ShrinkOnContact : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ZelkoEngine::GameObject*>* ignoreList;

    void Start();
    void OnCollisionEnter(ZelkoEngine::Collision* collision);
    void ShrinkAway();
    void DestroySelf();
    ZELKO_MANAGED_CLASS();
};
