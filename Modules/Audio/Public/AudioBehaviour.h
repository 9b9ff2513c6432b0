#pragma once
// The common base of the audio components (sources and the listener): a behaviour that the audio
// manager updates through its own lists instead of the behaviour update managers.
#include "Runtime/GameCode/Behaviour.h"

class AudioBehaviour : public Behaviour
{
    ZELKO_DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour)
public:
    AudioBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// Whether the object or one of its transform's ancestors carries a rigid body: audio components
// under one follow it in the fixed step.
bool IsUnderRigidbody(GameObject& object);
