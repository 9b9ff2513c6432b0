#pragma once
#include <cstdint>

struct BatchDescription;
class RenderNodeQueue;
struct RenderNode;

// The draws of particle render nodes, whose custom data is a copy of the renderer's draw data:
// billboard, stretched, horizontal and vertical quads from the frame's chunk with the world
// matrix at the identity (the vertices are in world space), in pieces of at most 16,384 quads that
// share the one quad index list, for a batch in one submit. Mask kind 0 to 2 sets its stencil
// first. Thread that issues device calls.
template<int MaskKind>
void DrawParticleBillboardNode(const RenderNode* nodes, int nodeIndex, uint32_t requestedChannels, int materialIndex);
template<int MaskKind>
void DrawParticleBillboardNodes(RenderNodeQueue& queue, const BatchDescription& batch, uint32_t requestedChannels);

// The draws of mesh-particle nodes: the baked copies of a batch's non-instanced nodes in one
// submit from the chunk, and for an instanced node, once its job uploaded the records, one
// instanced draw of each mesh from the instances drawn before it.
template<int MaskKind>
void DrawParticleMeshNode(const RenderNode* nodes, int nodeIndex, uint32_t requestedChannels, int materialIndex);
template<int MaskKind>
void DrawParticleMeshNodes(RenderNodeQueue& queue, const BatchDescription& batch, uint32_t requestedChannels);

// The single and batch callbacks of a mask interaction for mesh or quad nodes; interactions
// outside 0 to 2 draw as 0.
void* GetParticleSingleDrawCallback(int32_t maskInteraction, bool meshes);
void* GetParticleBatchDrawCallback(int32_t maskInteraction, bool meshes);

// The particle renderers' render-node prepare callbacks, in and out of the type table.
void RegisterParticleRenderNodeCallbacks();
void UnregisterParticleRenderNodeCallbacks();
