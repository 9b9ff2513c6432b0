#pragma once
#include <cstdint>
#include "Runtime/Math/Vector4.h"

class GfxDevice;
class InstancingProps;
class RenderNodeQueue;
struct BatchDescription;
class ShaderPropertySheet;
struct DrawBuffersRange;
struct JobFence;
struct MeshBuffers;
struct RenderNode;
namespace Instancing
{
struct DrawAPIArgs;
}

// The per-node prepare step of an instanced draw: the buffers and the draw range of one node's
// submesh; false when it cannot be drawn.
typedef bool (*InstancedPrepareCallback)(const RenderNode& node, uint32_t channelMask, uint32_t subMeshIndex, MeshBuffers& buffers,
                                         DrawBuffersRange& range);

// What a render loop hands an instanced draw of nodes: the frame's nodes, the instance items
// (per instance a BatchItem and the light-probe, occlusion and lightmap blocks the layout asks
// for, itemBlockCount 16-byte blocks in all), the mesh identity of a node (instances of one mesh
// and submesh are drawn by one call), and where the fill jobs' fences go so that the nodes stay
// alive until the jobs have run (null: the caller waits for nothing beyond the draws).
struct InstancedNodeList
{
    const RenderNode* nodes = nullptr;
    const Vector4f* instanceItems = nullptr;
    uint32_t itemBlockCount = 0;
    int32_t (*meshIdentity)(const RenderNode& node) = nullptr;
    void (*addJobFence)(void* owner, const JobFence& fence) = nullptr;
    void* fenceOwner = nullptr;
};

// Draws the instances in groups of one mesh and submesh, cut into chunks of at most the layout's
// maximum instance count: per chunk one block per instancing buffer is reserved, filled by a job
// and uploaded by the device after the job's fence; per group one DrawBuffers call with its
// instance count and, as base instance and zelko_BaseInstanceID (+ 0.5), its offset in the chunk.
// A group whose prepare fails is not drawn, nor are the groups after it that share its setup. A
// layout without room for one instance draws nothing and says so once. Main or render thread.
void InstancedDrawNodes(InstancingProps& layout, const InstancedNodeList& list, uint32_t channelMask, InstancedPrepareCallback prepare);
// The same over a render loop's batch of instance items from the queue's nodes: the nodes'
// mesh identity words group them, and the fill jobs' fences go to the queue.
void InstancedDrawNodes(InstancingProps& layout, RenderNodeQueue& queue, const BatchDescription& batch, uint32_t channelMask,
                        InstancedPrepareCallback prepare);
// The 16-byte blocks of one instance item for the layout: the BatchItem, then 7 light-probe
// blocks, the occlusion block and the two lightmap blocks, each group when the layout has it.
uint32_t GetInstanceItemBlockCount(const InstancingProps& layout);

// Reserves the blocks of one chunk of instanceCount instances: sizes from each buffer's last
// member; in runtime-sized mode new buffer keys (sizes rounded up to 2,048 bytes unless the
// options say exact) serve the declared buffers with the chunk's array size. Answers the array
// size.
int PrepareInstanceBuffers(const InstancingProps& layout, GfxDevice& device, void** pointers, uint64_t* keys, int* sizes, int instanceCount);

// An explicit instanced draw of the range: one instance per element of the call sheet's matrix
// array zelko_ObjectToWorldArray (none without it), in chunks of at most the layout's maximum,
// each filled from the call sheet's arrays and the light-probe data by a job; the sheet's values
// the pass reads per draw (their first elements), textures and buffers are applied once.
void InstancedDrawAPI(InstancingProps& layout, ShaderPropertySheet* callSheet, const Instancing::DrawAPIArgs& lightProbes, const MeshBuffers& buffers,
                      const DrawBuffersRange& range);

// In runtime-sized mode, reserves the blocks for the layout's maximum count, writes instance 0
// (default light probes, no per-instance values) and uploads them: true. False otherwise.
bool PrepareProceduralInstancing(InstancingProps& layout);
