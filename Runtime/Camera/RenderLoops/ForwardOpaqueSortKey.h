#pragma once
#include <cstdint>

// What the opaque forward order reads of an object, taken out of the object and its node once a
// list so that the sort's comparisons read one small record: the sorting value and render queue as one
// word that orders as they do, the distance bucket (0 without the rough flag), whether the node is
// statically batched, the lightmap word and the shader's ID as one word that orders as they do,
// and the object's own keys, distance and node priority.
struct ForwardOpaqueSortKey
{
    uint64_t sortingValueAndQueue;
    uint64_t lightmapAndShader;
    uint32_t bucket;
    uint32_t batchingKey;
    uint32_t instancingKey;
    float sortDistance;
    uint16_t priority;
    uint8_t staticallyBatched;
};
