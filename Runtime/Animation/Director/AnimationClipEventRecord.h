#pragma once
// One clip's share of a frame's animation events: the clip, the span of clip time the events are
// fired over, its state and the weight and speed it plays with. Collected by the animation
// playables on the evaluating thread, fired on the main thread.
#include <cstdint>
#include "Runtime/Animation/AnimatorStateInfo.h"

class AnimationClip;

struct AnimationClipEventRecord
{
    AnimationClip* clip = nullptr;
    float time = 0;
    float previousTime = 0;
    AnimatorStateInfo stateInfo;
    int32_t instanceID = 0;
    float weight = 0;
    float speed = 1;
    uint8_t loops = 1;
};
