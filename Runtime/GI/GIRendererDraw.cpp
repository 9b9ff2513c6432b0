/*
 * Prepares one mesh renderer as a render node in a private queue, then replays that node's draw
 * callback for one material slot at a time. The constructor does the fallible work and stores the
 * renderer pointer last, so IsReady is true only after the node was filled. The caller binds a
 * pass before each DrawSlot and passes on its channels.
 */
#include "Runtime/GI/GIRendererDraw.h"
#include <new>
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderer.h"

namespace
{
void UploadIfChanged(Mesh* mesh)
{
    if (mesh != nullptr && (mesh->GetChangeFlags() & (Mesh::kVertexDataChanged | Mesh::kIndexDataChanged)) != 0)
        mesh->UploadToDevice();
}
}

GIRendererDraw::GIRendererDraw(MeshRenderer& renderer)
{
    if (renderer.GetCachedMesh() == nullptr || renderer.GetMaterialCount() == 0)
        return;
    renderer.EnsureTransformInfoUpToDate();
    // The node fill uploads the renderer's own mesh; the additional streams are uploaded here.
    UploadIfChanged(renderer.GetCachedAdditionalVertexStreams());
    CopyAmbientAndLightmapState(GetRenderSettings(), m_Lighting);
    RenderNodeProbeContext probes;
    probes.hasLightProbes = (m_Lighting.flags & AmbientAndLightmapState::kHasProbes) != 0;
    probes.lightProbes = &m_Lighting;
    m_Queue = std::make_unique<RenderNodeQueue>();
    RenderNode* room = m_Queue->ReserveNodes(1);
    // ReserveNodes gives room without a counted node, so the node is constructed in place and the
    // size becomes 1 only once filling succeeded.
    new (room) RenderNode();
    Renderer::FillParameters parameters;
    parameters.nodeIndex = 0;
    // Data the node refers to can come from the queue's allocator, so the queue has to live as
    // long as the slots are drawn.
    parameters.allocator = &m_Queue->GetAllocator();
    parameters.probeContext = &probes;
    if (renderer.FillRenderNode(m_Queue->GetNodes(), parameters) != 0 || room->singleDrawCallback == nullptr)
    {
        *room = RenderNode();
        m_Queue.reset();
        return;
    }
    m_Queue->SetSize(1);
    m_Renderer = &renderer;
    m_SlotCount = renderer.GetMaterialCount();
}

// Defined here because the header only forward-declares RenderNodeQueue, and unique_ptr needs the
// complete type to delete it.
GIRendererDraw::~GIRendererDraw() = default;

int GIRendererDraw::GetSlotSubMesh(int slot) const
{
    if (m_Renderer == nullptr)
        return 0;
    const int batchCount = m_Renderer->GetSubMeshCount();
    // With first submesh 5 and a batch of 2, slot 3 is limited to 1 and gives submesh 6. A batch
    // count of 0 means no limit, so the slot is added as it is.
    return m_Renderer->GetFirstSubMesh() + (batchCount != 0 && slot > batchCount - 1 ? batchCount - 1 : slot);
}

void GIRendererDraw::DrawSlot(int slot, uint32_t channels) const
{
    if (m_Renderer == nullptr || slot < 0 || slot >= m_SlotCount)
        return;
    const RenderNode& node = m_Queue->GetNode(0);
    GetGfxDevice().SetWorldMatrix(node.worldMatrix);
    reinterpret_cast<RenderNodeDrawCallback>(node.singleDrawCallback)(m_Queue->GetNodes(), 0, channels, GetSlotSubMesh(slot));
}
