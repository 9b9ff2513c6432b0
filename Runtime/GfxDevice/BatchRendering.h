#pragma once
#include <cstdint>

class GfxDevice;
class Matrix4x4f;
class RenderNodeQueue;
class SharedMeshData;
class VertexData;
struct BatchDescription;
struct BatchItem;
struct DrawBuffersRange;
struct MeshBuffers;
struct RenderNode;
struct SubMesh;

// The geometry routines of dynamic batching, shared by the device's batcher and the mesh
// multi-draw: index copies rebased onto a batch, vertex copies transformed into a batch, and the
// test that marks a vertex layout as one the batcher can copy. Pure over caller memory: any thread.

// Copies count 16-bit indices read at source + sourceByteOffset to destination, each moved from
// sourceBase onto destinationBase (arithmetic modulo 65,536). With stitch (triangle strips) and a
// non-zero destinationBase, two degenerate indices first join the strip to the one before it (the
// index just before destination, then the first moved index), and an odd count repeats the last
// index so that the next strip keeps its winding. Returns the indices written.
uint32_t CopyIndicesWithOffset(uint16_t* destination, const uint16_t* source, uint32_t sourceByteOffset, uint32_t count, uint32_t sourceBase,
                               uint32_t destinationBase, bool stitch);
// The number CopyIndicesWithOffset writes for the same arguments.
uint32_t CountIndicesWithOffset(uint32_t count, uint32_t destinationBase, bool stitch);

// The packed source layout of a batched mesh: byte offset of its first copied channel (bits
// 0-31), the bytes copied per vertex (32-39), their stream's stride (40-47), stream 0's stride
// (48-55).
inline uint64_t PackBatchSourceLayout(uint32_t copyOffset, uint32_t copyBytes, uint32_t copyStride, uint32_t stride0)
{
    return uint64_t(copyOffset) | uint64_t(copyBytes & 0xFF) << 32 | uint64_t(copyStride & 0xFF) << 40 | uint64_t(stride0 & 0xFF) << 48;
}
inline uint32_t GetBatchCopyBytes(uint64_t packedLayout) { return uint32_t(packedLayout >> 32) & 0xFF; }

// Writes vertexCount batch vertices from vertexData (starting at firstVertex) to destination,
// positions, normals and tangents transformed by matrix: the flags word's bits are the batch
// transform's (TransformBatchVertices.h), extraWord its colour. Returns vertexCount.
uint32_t CopyBatchVertices(void* destination, const Matrix4x4f& matrix, const uint8_t* vertexData, uint32_t firstVertex, uint32_t vertexCount,
                           uint64_t packedLayout, uint32_t flagsWord, uint32_t extraWord);

// A layout the batcher copies: position, normal and tangent (those present) as 3, 3 and 4 floats
// packed from byte 0 of stream 0, then the present colour and texture-coordinate channels packed
// after each other in stream 0 with a byte size that is a multiple of 4.
bool IsDynamicBatchVertexLayout(const VertexData& vertexData);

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
