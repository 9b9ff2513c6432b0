#pragma once
// Starts one move of its object along its path of nodes at scene start, timed by the tweening kit
// in scaled game time. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct PathMover : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* path;
    float tweenTime;
    int32_t easing;
    int32_t loopMode;
    bool pathOption; // the path move starts where the object is and joins the path
    ManagedArrayOf<ZelkoEngine::Transform*>* nodes;
    float lastValue;

    void Ctor();
    void Start();
    void Update() {}
    void TweenValue(float target);
    void SetValue(float value) { lastValue = value; }
    ZELKO_MANAGED_CLASS();
};
