#pragma once
// The camera component that makes its camera draw lens flares: while enabled on a game object with
// a camera, the flare manager keeps that camera's flare visibilities and the camera's renders draw
// the flares after the render loop. No fields of its own. Main thread only.
#include "Runtime/GameCode/Behaviour.h"

class FlareLayer : public Behaviour
{
    ZELKO_DECLARE_OBJECT_CLASS(FlareLayer, Behaviour)
public:
    FlareLayer(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override;
    void RemoveFromManager() override;
};
