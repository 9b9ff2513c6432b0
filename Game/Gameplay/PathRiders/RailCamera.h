#pragma once
// The selection scenes' camera: keeps itself and a look-at marker on two node paths at one
// fraction, stepping node by node (Next, Previous) with a tween. Main thread, per frame.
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
