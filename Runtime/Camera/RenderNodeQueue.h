#pragma once
// The render nodes of one camera render: a growable array of RenderNode records with the
// "RenderNodeQueue" page allocator their per-node data (material and custom-property arrays,
// type data) comes from, the number of nodes the preparation produced and the number projectors
// appended, and the job fences that must finish before the queue is reused. Clearing releases
// every node (cleanup callback, custom property and material references) and resets the pages.
// The array's room past the size is never constructed (a record is plain data, built in place by
// whoever writes it, and never read there), so a queue, new or reused, hands a preparation its
// room without writing 10,000 records on the main thread: each job builds the records it
// prepares. Invariant: size <= the array's length.
// Main thread, except that preparation jobs write disjoint ranges of the node array while the
// main thread waits for their fence.
#include <cstdint>
#include <type_traits>
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class GfxDevice;
struct AmbientAndLightmapState;
struct CullResults;
struct IndexList;
struct SceneNode;

class RenderNodeQueue
{
public:
    explicit RenderNodeQueue(MemLabelId label = kMemTempJobAlloc);
    ~RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    // Releases every node below the size (each node's cleanup callback, then its material and
    // property references; references on one object of consecutive nodes go back together);
    // with keepStorage the size becomes 0 and the array stays, else it is freed. The allocator's
    // pages go back either way.
    void Clear(bool keepStorage);
    void AddJobFence(const JobFence& fence);
    // Waits for every non-empty fence and empties the list.
    void SyncJobFences();

    int32_t GetSize() const { return m_Size; }
    RenderNode* GetNodes() { return reinterpret_cast<RenderNode*>(m_Nodes.data()); }
    const RenderNode* GetNodes() const { return reinterpret_cast<const RenderNode*>(m_Nodes.data()); }
    RenderNode& GetNode(int32_t index) { return GetNodes()[index]; }
    const RenderNode& GetNode(int32_t index) const { return GetNodes()[index]; }
    int32_t GetPreparedNodeCount() const { return m_PreparedNodeCount; }
    int32_t GetProjectorNodeCount() const { return m_ProjectorNodeCount; }
    int32_t GetJobFenceCount() const { return int32_t(m_JobFences.size()); }

    // What the preparation steps use: room for count more records behind the size (the size
    // stays; the records there hold whatever they held), the new size once they are written,
    // the page allocator blocks allocate from, and the counts they record.
    RenderNode* ReserveNodes(int32_t count);
    void SetSize(int32_t size);
    // One record copied behind the size, which grows by one (scenes made by hand, appended nodes).
    RenderNode& AppendNode(const RenderNode& node);
    PageAllocator& GetPageAllocator() { return m_Pages; }
    PagedLinearAllocator& GetAllocator() { return m_Allocator; }
    void SetPreparedNodeCount(int32_t count) { m_PreparedNodeCount = count; }
    void SetProjectorNodeCount(int32_t count) { m_ProjectorNodeCount = count; }
    // What a preparation found while its nodes were in its jobs' caches: nodes[begin .. end) all
    // have the cleanup callback cleanup (and keep it until Clear), so Clear need not read the
    // word in each node's last, otherwise cold line. Kept only while none is known yet.
    void NoteSharedCleanup(int32_t begin, int32_t end, void* cleanup);

private:
    friend bool ValidateRenderNodeQueue(const RenderNodeQueue& queue, core::string& problem);
    friend void CheckRenderNodeQueueBeforeRelease(const RenderNodeQueue& queue);

    // The storage of one record: growing the array constructs nothing, and relocating it copies
    // bytes, which the record allows.
    struct alignas(RenderNode) NodeRoom
    {
        unsigned char bytes[sizeof(RenderNode)];
    };
    static_assert(std::is_trivially_copyable_v<RenderNode> && std::is_trivially_destructible_v<RenderNode>,
                  "render nodes live in unconstructed room and are moved by their bytes");

    dynamic_array<NodeRoom> m_Nodes;
    int32_t m_Size = 0;
    PageAllocator m_Pages;
    PagedLinearAllocator m_Allocator;
    int32_t m_PreparedNodeCount = 0;
    int32_t m_ProjectorNodeCount = 0;
    // The range NoteSharedCleanup keeps (empty when begin == end).
    int32_t m_SharedCleanupBegin = 0;
    int32_t m_SharedCleanupEnd = 0;
    void* m_SharedCleanup = nullptr;
    dynamic_array<JobFence> m_JobFences;
};

// Clear hands each run of nodes whose cleanup callback is perNode to run instead, which releases
// what the custom data of each node of the run holds, as perNode would node by node, where equal
// references can go back together (null run forgets the pair); a perNode without a run is called
// node by node. At most 8 pairs, registered while classes initialise (a ninth is refused with a
// logged error) and read by Clear afterwards.
void RegisterRenderNodeRunCleanup(RenderNodeCleanupCallback perNode, RenderNodeRunCallback run);

// Flag bits of a preparation.
enum RenderNodePreparationFlags : uint32_t
{
    kPrepareRenderNodesAppendProjectors = 1,
    kPrepareRenderNodesFillProbes = 2
};

// The jobs' side of a preparation: each block prepares a run of the concatenated visible lists
// into its part of the queue with an allocator of its own, and lists the nodes its job prepare
// callback could not fill.
struct RenderNodeQueueBuilder
{
    struct SkippedNode
    {
        int32_t blockIndex;
        int32_t visibleIndex;
    };

    // One cache line or more apart, so that jobs writing their blocks share no line.
    struct alignas(64) JobBlock
    {
        RenderNode* nodes = nullptr;
        PagedLinearAllocator* allocator = nullptr;
        int32_t blockIndex = 0;
        int32_t start = 0;
        int32_t count = 0;
        // Nodes the block wrote, at nodes[start .. start + written).
        int32_t written = 0;
        // The concatenated visible index being prepared (what RecordSkippedNode records).
        int32_t currentVisibleIndex = 0;
        // The cleanup callback of the nodes written, when they all share one (mixedCleanup false).
        bool mixedCleanup = false;
        void* cleanup = nullptr;
        dynamic_array<SkippedNode> skipped{kMemTempJobAlloc};
    };

    // Appends (block index, current visible index) to the block's skipped list.
    static void RecordSkippedNode(JobBlock& block);
};

struct RenderNodePreparationContext;

// The visible lists' nodes and counts a preparation walks: per kind the source's nodes.
struct CullingLODDataSet;

struct RenderNodeSourceNodes
{
    const SceneNode* nodes[5] = {};
    // The cull's LOD managers' active levels and fades, by a node's LOD collection; none: no fade.
    const CullingLODDataSet* lodSets = nullptr;
    int32_t lodSetCount = 0;
};

// Schedules the preparation of the visible renderers of the five lists into the queue (null
// when no renderer is visible: nothing to prepare, queue unchanged). The lists and nodes must
// stay unchanged until FinishRenderNodePreparation returns. Main thread.
// With kPrepareRenderNodesFillProbes the renderers sample lightProbes (the frame's probe state,
// which must outlive the preparation; null samples nothing).
RenderNodePreparationContext* ScheduleRenderNodePreparation(RenderNodeQueue& queue, const RenderNodeSourceNodes& sources,
                                                            const IndexList* visibleLists, const void* sceneData,
                                                            uint32_t flags, const JobFence* dependsOn = nullptr,
                                                            const AmbientAndLightmapState* lightProbes = nullptr);
// How many job blocks the preparation was split into (0 for null).
int GetRenderNodePreparationBlockCount(const RenderNodePreparationContext* context);
// Waits for the jobs, prepares the skipped nodes again on the main thread, appends projector
// nodes, sets the queue's size and frees the context. True when the queue's size changed; false
// for a null context.
bool FinishRenderNodePreparation(RenderNodePreparationContext* context);
// Both at once for a culling result's visible lists.
bool PrepareRenderNodeQueue(CullResults& results, uint32_t flags, RenderNodeQueue& queue, const AmbientAndLightmapState* lightProbes = nullptr);

// Before a camera render: brings the renderers of the renderer scene up to date (each type's
// changed transforms). No particle module, light transform or proxy volume needs it here.
void PrepareSceneForRendering();

// Sets the object-to-world matrix with its transform-type flags on the current device.
void ApplyObjectToWorldMatrix(const Matrix4x4f& matrix, uint32_t transformType);
// Sets the node's world matrix with its transform-type flags on the device, and the inverse the
// fill worked out with it when there is one.
void ApplyRenderNodeWorldMatrix(GfxDevice& device, const RenderNode& node);
// Sets the node's custom property sheet for the submesh (GetRenderNodeCustomProperties) on the
// current device; nothing when it has none.
void ApplyRenderNodeCustomProperties(const RenderNode& node, int subMeshIndex);
