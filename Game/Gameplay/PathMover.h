#pragma once
// Behaviours that ride a path of nodes laid out as the children of a path object, ordered by the
// number after the first "-" of each child's name (node k in slot k - 1): the rail camera, which
// keeps itself and a look-at marker on two paths at one fraction and steps node by node; the path
// mover, which starts one move along its path at scene start; and the path slider, which keeps its
// object at a fraction and tweens it to a node on request. The tweening kit does the timing in
// scaled game time. A child name without a number after a "-" raises FormatException, a number
// outside 1 to the child count IndexOutOfRangeException, and the rider then has no path. A path of
// fewer than two nodes has node fraction 0. Main thread.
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
