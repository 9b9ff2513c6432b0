#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/DynamicVBO.h"

struct BatchDescription;
class RenderNodeQueue;
struct RenderNode;

// Where one line or trail node's vertices lie this camera render: the shared dynamic chunk the
// geometry jobs filled, the byte offset of this node's vertices in it, whether they carry normals
// and tangents (52-byte vertices, else 24), and how many there are (0: nothing to draw). Plain
// data copied into the node's custom data; valid for the frame of its chunk.
struct LineRenderNodeGeometry
{
    DynamicVBOChunkHandle chunk;
    int32_t vertexOffset = 0;
    uint8_t lit = 0;
    uint64_t vertexCount = 0;
};

// The draw callbacks of nodes whose customData is a LineRenderNodeGeometry. The vertices are in
// world space, so both set the identity world matrix; each node draws its range of the chunk as
// one triangle strip with its custom properties for the material. The batched draw takes the
// vertex layout of its first node for all. Main or render thread, after the chunk's jobs were
// scheduled (the submit waits for them).
void DrawLineRenderNode(const RenderNode* nodes, int nodeIndex, uint32_t requestedChannels, int materialIndex);
void DrawLineRenderNodes(RenderNodeQueue& queue, const BatchDescription& batch, uint32_t requestedChannels);
