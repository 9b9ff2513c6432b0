#pragma once
// What a layer's state looks like from outside its state machine: its three identifiers, time,
// duration, speed, speed modifier, tag and whether it loops. Plain record, copied by value.
#include <cstdint>

struct AnimatorStateInfo
{
    uint32_t stateIdentifiers[3] = {0, 0, 0};
    float time = 0;
    float duration = 0;
    float speed = 0;
    float speedModifier = 0;
    uint32_t tag = 0;
    int32_t loop = 0;
};
