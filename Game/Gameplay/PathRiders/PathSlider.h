#pragma once
// Keeps its object at a fraction of its path each frame and tweens it to a node on request, each
// step taking its own time. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct PathSlider : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* path;
    ManagedString* tweenName;
    float tweenTime; // not read: the steps take their own times
    int32_t easing;
    int32_t loopMode;
    ManagedArrayOf<float>* stepTimes; // the time to node n is entry n - 1
    ManagedArrayOf<ZelkoEngine::Transform*>* nodes;
    float fraction;
    float nodeFraction;
    bool initialized;

    void Ctor();
    void Start() { Init(); }
    void Init();
    void Update();
    void SetFraction(float value) { fraction = value; }
    // Without step times raises NullReferenceException.
    void MoveToNode(int32_t node);
    ZELKO_MANAGED_CLASS();
};
