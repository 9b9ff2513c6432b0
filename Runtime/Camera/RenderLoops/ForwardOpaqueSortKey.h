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

// The whole opaque forward order of one pass draw of an object that is not statically batched,
// packed into five words that compare in turn as unsigned numbers: sorting value and queue, first
// pass and bucket; lightmap word and shader; material key and pass index; instancing key and sort
// distance (each flipped so that the larger comes first, every NaN last and tied); the node's
// priority flipped and the draw's index in its list. A list's draws are made in list order, so the
// draw index orders as the position the order ends on. A comparison reads one record, never the
// object or its node.
struct ForwardOpaqueDrawKey
{
    uint64_t words[5];

    uint32_t GetDrawIndex() const { return uint32_t(words[4]); }
};

// The same order in three words for a list whose objects share their lightmap word and shader,
// instancing key and priority (one shader, no lightmaps, the usual case): sorting value and queue,
// first pass and bucket; material key and pass index; sort distance and the draw's index. A
// smaller record moves faster through the sort.
struct ForwardOpaqueCompactDrawKey
{
    uint64_t words[3];

    uint32_t GetDrawIndex() const { return uint32_t(words[2]); }
};
