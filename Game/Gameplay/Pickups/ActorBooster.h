#pragma once
// A prop that, when BoostAll is called (by a message of the level), puts each live actor of its
// list into ball state 4 through the actor's own handler. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct ActorController;

struct ActorBooster : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ActorController*>* actors;

    void Start() {}
    void Update() {}
    void BoostAll();
    ZELKO_MANAGED_CLASS();
};
