#pragma once
// What a mesh draw hands the device: the index buffer, up to four vertex streams and the vertex
// declaration (MeshBuffers), and the records that fill them from a mesh's shared data: the render
// node's MeshRenderingData, the default-values stream for channels a shader asks for and the mesh
// lacks, and the sub-mesh's draw range. Main thread or render-node callbacks issued from it.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class Mesh;
class MeshVertexFormat;
class SharedMeshData;
class SharedMeshRenderingData;
class VertexDeclaration;

struct MeshBuffers
{
    static constexpr int kMaxStreams = 4;
    GfxBuffer* indexBuffer = nullptr;
    int32_t streamCount = 0;
    VertexStreamSource streams[kMaxStreams];
    VertexDeclaration* vertexDecl = nullptr;
};

// The payload of one render node of a mesh: counted references to the shared records of the mesh
// and of its additional-streams mesh, the renderer's instance ID and the skinned vertex buffers,
// which the skinned renderer owns (not counted).
struct MeshRenderingData
{
    SharedMeshData* sharedMeshData = nullptr;
    SharedMeshData* additionalSharedMeshData = nullptr;
    SharedMeshRenderingData* sharedRenderingData = nullptr;
    SharedMeshRenderingData* additionalSharedRenderingData = nullptr;
    int32_t instanceID = 0;
    GfxBuffer* skinnedVertexBuffer = nullptr;
    GfxBuffer* previousSkinnedVertexBuffer = nullptr;

    // The record of the meshes' current shared records, holding a reference on each.
    static void Init(MeshRenderingData& out, const Mesh& mesh, const Mesh* additional, int32_t instanceID, GfxBuffer* skinned,
                     GfxBuffer* previousSkinned);
    // Init without the references: the record borrows the meshes' records, whose references
    // someone takes (TakeReferences, TakeMeshRenderNodeReferences) while the meshes keep them.
    static void Borrow(MeshRenderingData& out, const Mesh& mesh, const Mesh* additional, int32_t instanceID, GfxBuffer* skinned,
                       GfxBuffer* previousSkinned);
    // One reference on each record the borrowing record names.
    void TakeReferences();
    // Drops the four references; the record is empty afterwards.
    void Release();
};

enum GetMeshBuffersFlags : uint32_t
{
    // Keep the index buffer and streams already in the buffers; add no default stream and no
    // declaration.
    kGetMeshBuffersAppend = 0x1
};

void AppendDefaultChannelStream(GfxDevice& device, MeshBuffers& buffers, uint32_t vertexCount, uint32_t requestedChannels,
                                uint32_t availableChannels);
void AppendDefaultChannelStreamForRange(GfxDevice& device, MeshBuffers& buffers, const DrawBuffersRange& range, uint32_t requestedChannels,
                                        uint32_t availableChannels);

// True when the result has an index buffer or a stream; false (buffers cleared) when the mesh has
// no uploaded format or no vertices.
bool GetMeshBuffers(MeshBuffers& buffers, const SharedMeshData* mesh, const SharedMeshData* additional, const SharedMeshRenderingData* rendering,
                    const SharedMeshRenderingData* additionalRendering, uint32_t requestedChannels, GfxBuffer* previousPositions,
                    uint32_t flags);
bool GetMeshBuffersForDraw(MeshBuffers& buffers, const MeshRenderingData& data, uint32_t requestedChannels, uint32_t flags,
                           bool withPreviousPositions);
// The buffers a multi-draw compares and draws a node's mesh with: GetMeshBuffersForDraw for the
// request, no previous positions. False when the mesh cannot be drawn.
inline bool GatherMeshBuffers(MeshBuffers& buffers, const MeshRenderingData& data, uint32_t requestedChannels)
{
    return GetMeshBuffersForDraw(buffers, data, requestedChannels, 0, false);
}
struct SubMesh;
// The range a sub-mesh draws: its own, or for quads (and strips under tessellation) the triangle
// list the upload made of it.
DrawBuffersRange GetSubMeshDrawRange(const SubMesh& subMesh, bool tessellationActive);
// The buffers and the draw range of one sub-mesh (an index past the last draws the last; a
// negative one draws nothing); false when there is nothing to draw.
bool PrepareMeshDrawBuffers(MeshBuffers& buffers, DrawBuffersRange& range, GfxDevice& device, const MeshRenderingData& data,
                            uint32_t requestedChannels, int32_t subMeshIndex, uint32_t flags);

// The functions of a mesh render node, whose customData is its MeshRenderingData. The draw
// function draws one sub-mesh with the node's custom properties for it (the caller has set the
// world matrix and the pass); nothing without a device or a record. The cleanup function drops
// the record's references. Built with the render nodes, whose record they read.
struct RenderNode;
void DrawMeshRenderNode(const RenderNode* nodes, int nodeIndex, uint32_t requestedChannels, int subMeshIndex);
// The one DrawBuffers call of DrawMeshRenderNode's common draw: the mesh's own streams (those of
// its rendering record, which the node's record holds) with every requested channel present.
struct MeshNodeDrawCall
{
    GfxBuffer* indexBuffer = nullptr;
    const VertexStreamSource* streams = nullptr;
    int32_t streamCount = 0;
    VertexDeclaration* declaration = nullptr;
    DrawBuffersRange range;
};
// The call as a caller keeps it, with what it was made for.
struct MeshNodeOwnDraw : MeshNodeDrawCall
{
    // The records (the node's two words), channels and sub-mesh the call was worked out for (0:
    // none): a node drawing the same records makes the same call.
    uintptr_t madeForRendering = 0;
    uintptr_t madeForMesh = 0;
    uint32_t madeForChannels = 0;
    int32_t madeForSubMesh = 0;

    // Whether the call was worked out for the records a node's two words name (userData, batchKey)
    // with these channels and sub-mesh: inline, as a caller asks it for every new node it draws.
    bool MadeFor(uintptr_t userData, uintptr_t batchKey, uint32_t channels, int32_t subMesh) const
    {
        return madeForRendering != 0 && madeForRendering == userData && madeForMesh == batchKey && madeForChannels == channels &&
               madeForSubMesh == subMesh;
    }
};
// The call DrawMeshRenderNode makes for the sub-mesh and channels when it is the common draw and
// the node has no custom properties for the sub-mesh: the same call for the same node, sub-mesh
// and channels while the device's program stays, and while the node's record lives. False (draw
// not to be used) otherwise, or when the draw draws nothing. A draw that holds the call of a node
// drawing the same records with the same channels and sub-mesh is kept as it is (nodes of one mesh
// draw alike): the caller keeps a draw only while the records it was made for live.
bool GetMeshNodeOwnDraw(const RenderNode* nodes, int nodeIndex, uint32_t requestedChannels, int subMeshIndex, GfxDevice& device,
                        MeshNodeOwnDraw& draw);
// Makes data the node's custom data. A record that draws the mesh's own streams alone (no
// additional streams, no skinned buffer) is also named by two of the node's own words, userData
// (its rendering record, tagged in bit 0) and batchKey (its shared mesh data), which the draw reads
// in place of the record: the node's lines are at hand when it draws, the record's usually are not.
// The words borrow the record's references and go with it.
void SetMeshRenderNodeData(RenderNode& node, MeshRenderingData* data);
void CleanupMeshRenderNode(RenderNode* nodes, int nodeIndex);
// CleanupMeshRenderNode of each of nodes[begin .. end), the references on one mesh's records given
// back together for each run of nodes that draw the same records. The records are left as they
// are: the nodes go with the queue's pages.
void CleanupMeshRenderNodes(RenderNode* nodes, int begin, int end);
// The references of nodes[begin .. end), whose records borrow the meshes' records (each node a mesh
// node), taken together for each run of nodes that draw the same records.
void TakeMeshRenderNodeReferences(RenderNode* nodes, int begin, int end);
