#pragma once
#include <cstdint>

// One light that reaches an object: its index in the camera's visible lights and its score (the
// importance the forward packing ranks by). An object's list is sorted by score, largest first.
// Plain data, 8 bytes, so the per-object lists are contiguous pairs the packing reads in place.
struct ForwardLightInput
{
    int32_t lightIndex;
    float importance;
};
