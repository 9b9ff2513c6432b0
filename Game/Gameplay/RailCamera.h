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

struct RailCamera : ZelkoEngine::MonoBehaviour
{
    using Nodes = ManagedArrayOf<ZelkoEngine::Transform*>;

    ZelkoEngine::GameObject* cameraPath;
    ZelkoEngine::GameObject* lookPath;
    ZelkoEngine::GameObject* lookMarker;
    float tweenTime;
    Nodes* cameraNodes;
    Nodes* lookNodes;
    float fraction;
    float nodeFraction;
    int32_t nodeIndex;

    void Ctor() { tweenTime = 2.0f; }
    void Start();
    void Update();
    void Next();
    void Previous();
    void TweenTo(float target);
    void SetFraction(float value) { fraction = value; }
    ZELKO_MANAGED_CLASS();
};
