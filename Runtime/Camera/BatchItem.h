#pragma once
#include <cstdint>

class InstancingProps;
class RenderNodeQueue;
struct RenderNode;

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

// How a node's multi-draw callback may draw its batch: with dynamic batching or not, whether the
// object is drawn in one pass, whether per-instance probe occlusion is wanted but missing from the
// layout, and instanced through the context's layout when there is one (null otherwise).
struct DrawBatchSettings
{
    uint8_t dynamicBatchingAllowed = 0;
    uint8_t reserved = 0;
    uint8_t singlePass = 1;
    uint8_t probeOcclusionMissing = 0;
    InstancingProps* instancing = nullptr;
};

// What a render loop hands a node's multi-draw callback: items of the frame's node queue that
// share one material pass. Drawn plainly, the items are BatchItem records; drawn instanced (the
// settings carry an instancing context), each is an instance item whose first block is its
// BatchItem, followed by the blocks that context's layout asks for.
struct BatchDescription
{
    const BatchItem* items = nullptr;
    uint32_t count = 0;
    const DrawBatchSettings* settings = nullptr;
};

// A node's draw of one of its submeshes alone is RenderNodeDrawCallback (RenderNode.h).
// A node's draw of a batch of nodes of its kind.
typedef void (*RenderNodeBatchDrawCallback)(RenderNodeQueue& queue, const BatchDescription& batch, uint32_t channelMask);
