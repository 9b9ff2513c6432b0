#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/BatchGeometry.h"

class GfxDevice;
class Matrix4x4f;
class RenderNodeQueue;
class SharedMeshData;
struct BatchDescription;
struct BatchItem;
struct DrawBuffersRange;
struct MeshBuffers;
struct RenderNode;
struct SubMesh;

// The multi-draw of mesh render nodes: static runs, dynamic batches and instanced draws of a render
// loop's batch, over the geometry routines it shares with the device's batcher (BatchGeometry.h).

// ---- The mesh renderers' multi-draw ----

// A static run draws at most this many indices in one call.
constexpr uint32_t kStaticBatchMaxIndices = 0x60000;
// A dynamic batch holds at most this many vertices and indices.
constexpr uint32_t kDynamicBatchMaxVertices = 65535;
constexpr uint32_t kDynamicBatchMaxIndices = 32000;

// The multi-draw callback of mesh render nodes: draws the batch's items instanced through the
// settings' instancing context when there is one (PrepareInstancedMeshNode preparing each mesh),
// else walks them in order and draws adjacent statically batched items of one combined mesh as
// one static run, small meshes that agree in topology and channels as one dynamic batch (their
// source index ranges wholly inside their index bytes), and anything else alone through the
// node's single-node draw callback. Items without a drawable mesh are passed over. The first
// item's custom properties are applied once for the list. Main or render thread.
void DrawMeshNodesBatched(RenderNodeQueue& queue, const BatchDescription& batch, uint32_t channelMask);

// Draws itemCount items of one statically combined mesh with one DrawBuffers call under the
// world matrix: adjacent triangle or quad submesh ranges of one topology merge into one range,
// others get ranges of their own; quads (or strips under tessellation) draw their triangle list.
void DrawStaticBatchRun(GfxDevice& device, const Matrix4x4f& worldMatrix, const SubMesh* subMeshes, uint32_t subMeshCount,
                        const MeshBuffers& buffers, const BatchItem* firstItem, uint32_t itemCount, uint32_t channelMask);

// Whether a submesh of vertexCount vertices from baseVertex can join a dynamic batch for the
// channel mask: at most 300 vertices and 900 vertex-channel products, CPU indices of 16 bits, a
// batchable layout, base vertex 0.
bool CanDynamicBatchMesh(const SharedMeshData& mesh, uint32_t channelMask, uint32_t vertexCount, uint32_t baseVertex);

// The per-node prepare step of an instanced draw of mesh nodes: the buffers and draw range of the
// node's mesh-rendering data for the submesh on the current device (PrepareMeshDrawBuffers).
bool PrepareInstancedMeshNode(const RenderNode& node, uint32_t channelMask, uint32_t subMeshIndex, MeshBuffers& buffers, DrawBuffersRange& range);

// The batching mask of a request: among channels 3-11, every channel from the lowest requested
// to the highest requested one.
uint32_t WidenBatchChannelMask(uint32_t channelMask);
