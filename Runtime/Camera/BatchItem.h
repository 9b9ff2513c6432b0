#pragma once
#include <cstdint>

class InstancingProps;

// One item of a render loop's batch: which node of the frame's node array, which of its submeshes
// and with which of its materials (the index its renderer property block is found by). Sixteen
// bytes, the first block of an instance item when the batch draws instanced. Plain data.
struct BatchItem
{
    uint32_t nodeIndex = 0;
    uint32_t subMeshIndex = 0;
    uint32_t materialIndex = 0;
    uint32_t reserved = 0;
};
static_assert(sizeof(BatchItem) == 16, "a batch item is one 16-byte block");

// How a node's multi-draw callback may draw its batch: with dynamic batching or not, and
// instanced through the context's layout when there is one (null otherwise).
struct DrawBatchSettings
{
    uint8_t dynamicBatchingAllowed = 0;
    InstancingProps* instancing = nullptr;
};
