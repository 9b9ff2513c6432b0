/*
 * Keeps the list of renderers that use streamed textures and works out which of those textures
 * each one shows, with a metric for its mapping. m_Renderers and the records in the streaming data
 * run in parallel, and the renderer stores the shared index, so adding appends to both and
 * removing moves the last entry into the gap. Activity and material changes only mark a record for
 * rebuilding. RefreshRendererSlice gathers the textures once it reaches that record, and refreshes
 * the bounds in the same pass.
 */
#include "Runtime/Graphics/TextureStreamingManager.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureStreamingData.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ZelkoPropertySheet.h"
#include "Runtime/Transform/Transform.h"

// The streaming manager's books of renderers: they keep their slot in the renderer and read its
// materials and mesh, which live above the textures, so this part of the manager is built with
// the renderers.

namespace
{
bool TextureStreamingRenderersIsActive(const Renderer& renderer)
{
    const GameObject* gameObject = renderer.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive() && renderer.GetEnabled();
}

// The mesh a renderer's textures are mapped on: its game object's mesh filter's, else its skinned
// mesh renderer's.
const Mesh* TextureStreamingRenderersMeshOf(GameObject& gameObject)
{
    // The skinned renderer is asked only when the filter is absent or holds ID 0. A filter whose
    // ID is set but resolves to no Mesh gives null.
    const MeshFilter* filter = gameObject.QueryComponent<MeshFilter>();
    InstanceID meshID = filter != nullptr ? filter->GetSharedMesh() : InstanceID(0);
    if (meshID == InstanceID(0))
    {
        const SkinnedMeshRenderer* skinned = gameObject.QueryComponent<SkinnedMeshRenderer>();
        meshID = skinned != nullptr ? skinned->GetSharedMeshInstanceID() : InstanceID(0);
    }
    return dynamic_pptr_cast<Mesh>(Object::IDToPointer(meshID));
}

// The slot is believed only when it is in range and the entry there points back to this same
// renderer, so -1 or a stale number means not owned.
bool TextureStreamingRenderersOwns(const dynamic_array<Renderer*>& renderers, const Renderer& renderer)
{
    const int32_t slot = renderer.GetTextureStreamingSlot();
    return slot >= 0 && size_t(slot) < renderers.size() && renderers[size_t(slot)] == &renderer;
}
}

void TextureStreamingManager::AddRenderer(Renderer& renderer)
{
    // Compacts once more than a fifth of the pairs are free: of 100 pairs, 20 free give 100 and
    // nothing happens, 21 free give 105 and they are compacted.
    if (m_Data->pairsFree * 5 > m_Data->pairs.size())
        CompactData();
    if (!TextureStreamingRenderersOwns(m_Renderers, renderer))
    {
        // Record and pointer are appended together, with the slot taken from the size before the
        // push, or the two arrays stop matching. A renderer already owned only has its activity
        // looked at again.
        TextureStreamingData& data = WritableData();
        TextureStreamingData::ReserveFor(data.renderers, data.renderers.size() + 1);
        data.renderers.push_back(StreamingRendererRecord{{0, 0, 0}, {0, 0, 0}, -1, 0});
        renderer.SetTextureStreamingSlot(int32_t(m_Renderers.size()));
        m_Renderers.push_back(&renderer);
    }
    ApplyActivityRule(renderer.GetTextureStreamingSlot(), false);
}

void TextureStreamingManager::RemoveRenderer(Renderer& renderer)
{
    if (!TextureStreamingRenderersOwns(m_Renderers, renderer))
    {
        renderer.SetTextureStreamingSlot(-1);
        return;
    }
    const size_t slot = size_t(renderer.GetTextureStreamingSlot());
    TextureStreamingData& data = WritableData();
    // The pairs are freed first, while the record still holds them; the move below overwrites it.
    data.FreePairs(data.renderers[slot]);
    data.renderers[slot] = data.renderers.back();
    data.renderers.pop_back();
    Renderer* last = m_Renderers.back();
    m_Renderers[slot] = last;
    last->SetTextureStreamingSlot(int32_t(slot));
    m_Renderers.pop_back();
    // Comes last because the removed renderer may itself be the last entry: the move above then
    // gives it its old slot back, and -1 has to win.
    renderer.SetTextureStreamingSlot(-1);
}

void TextureStreamingManager::RegisterRenderersInScene()
{
    // Renderers register as they join the scene; the first activation settles their activity.
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        ApplyActivityRule(int(i), false);
}

// Brings the active bit in line with the renderer and asks for a rebuild when it turns active, or
// when force is set on an active one. Active to active without force changes nothing. Turning
// inactive clears only the active bit, so a rebuild already asked for stays pending.
void TextureStreamingManager::ApplyActivityRule(int rendererIndex, bool force)
{
    const bool active = TextureStreamingRenderersIsActive(*m_Renderers[size_t(rendererIndex)]);
    const uint32_t flags = m_Data->renderers[size_t(rendererIndex)].countAndFlags;
    const bool wasActive = (flags & StreamingRendererRecord::kActiveBit) != 0;
    uint32_t next = flags;
    if (active && (!wasActive || force))
        next |= StreamingRendererRecord::kRebuildBit;
    next = active ? next | StreamingRendererRecord::kActiveBit : next & ~StreamingRendererRecord::kActiveBit;
    if (next != flags)
        WritableData().renderers[size_t(rendererIndex)].countAndFlags = next;
}

void TextureStreamingManager::NotifyMaterialTextureChanged(const Material& material)
{
    if (!m_Initialized)
        return;
    for (size_t i = 0; i < m_Renderers.size(); ++i)
    {
        const Renderer& renderer = *m_Renderers[i];
        bool owns = false;
        for (int m = 0; m < renderer.GetMaterialCount() && !owns; ++m)
            owns = renderer.GetMaterial(m) == &material;
        if (!owns)
            continue;
        TextureStreamingData& data = WritableData();
        // The old pairs go at once, even for an inactive renderer. That one gets no rebuild bit
        // here, as force counts only while active, but its next activation sets it.
        data.FreePairs(data.renderers[i]);
        ApplyActivityRule(int(i), true);
    }
}

// Rebuilds the renderer's list of texture index and metric pairs. Without a mesh, a transform or
// one of the two texture coordinate sets, an empty list is stored.
void TextureStreamingManager::GatherRendererTextures(int rendererIndex)
{
    Renderer& renderer = *m_Renderers[size_t(rendererIndex)];
    GameObject* gameObject = renderer.GetGameObjectPtr();
    const Mesh* mesh = gameObject != nullptr ? TextureStreamingRenderersMeshOf(*gameObject) : nullptr;
    Transform* transform = renderer.GetTransform();
    dynamic_array<RendererTexturePair> pairs(kMemTempAlloc);
    const bool set0 = mesh != nullptr && mesh->HasChannel(kShaderChannelTexCoord0);
    const bool set1 = mesh != nullptr && mesh->HasChannel(kShaderChannelTexCoord1);
    if (mesh != nullptr && transform != nullptr && (set0 || set1))
    {
        const Matrix4x4f matrix = transform->GetLocalToWorldMatrix();
        float axes = 1.0f;
        for (int column = 0; column < 3; ++column)
        {
            const float x = matrix.Get(0, column), y = matrix.Get(1, column), z = matrix.Get(2, column);
            // Multiplies the lengths of the three matrix columns: a scale of 2, 2, 2 gives 8.
            axes *= std::sqrt(x * x + y * y + z * z);
        }
        // A texture counts when it is streamed and registered; the same one may come more than once.
        const auto offer = [&](InstanceID textureID, float scaleX, float scaleY, float meshMetric) {
            Texture2D* texture = dynamic_pptr_cast<Texture2D>(Object::IDToPointer(textureID));
            if (texture == nullptr || !texture->IsMipStreamed())
                return;
            const int index = texture->GetStreamingIndex();
            if (GetStreamedTexture(index) != texture)
                return;
            const float s = scaleX * scaleY;
            float metric = 1.0f;
            // A mesh metric of 1 with axes 8 and a tiling of 2 x 2 gives 1 * 8 / 4 = 2. A zero or
            // negative tiling product cannot be divided by sensibly and keeps the metric at 1.
            if (s > 1e-6f)
            {
                metric = meshMetric * axes / s;
                // Negated so that NaN, which fails the comparison, also falls back to 1.
                if (!(metric >= 1e-6f))
                    metric = 1.0f;
            }
            WritableData().textures[size_t(index)].targetLevel |= StreamingTextureRecord::kRendererFoundBit;
            pairs.push_back(RendererTexturePair{index, metric});
        };
        if (set0)
        {
            const float meshMetric = mesh->GetMeshMetric(0);
            for (int m = 0; m < renderer.GetMaterialCount(); ++m)
            {
                const Material* material = renderer.GetMaterial(m);
                if (material == nullptr)
                    continue;
                for (const auto& entry : material->GetSavedProperties().m_TexEnvs)
                    offer(entry.second.m_Texture.GetInstanceID(), entry.second.m_Scale.x, entry.second.m_Scale.y, meshMetric);
            }
        }
        // Lightmaps are mapped through the second set (a mesh without one maps them through its first).
        const LightmapSettings* lightmaps = GetLightmapSettings();
        const uint16_t lightmapIndex = renderer.GetLightmapIndex();
        // An index past the list means no lightmap. This stands outside the set0 branch, so a mesh
        // with only the second set still offers its lightmaps.
        if (lightmaps != nullptr && lightmapIndex < lightmaps->GetLightmaps().size())
        {
            const LightmapData& lightmap = lightmaps->GetLightmaps()[lightmapIndex];
            const Vector4f& scaleOffset = renderer.GetLightmapTilingOffset();
            const float meshMetric = mesh->GetMeshMetric(1);
            offer(lightmap.m_Lightmap.GetInstanceID(), scaleOffset.x, scaleOffset.y, meshMetric);
            offer(lightmap.m_DirLightmap.GetInstanceID(), scaleOffset.x, scaleOffset.y, meshMetric);
        }
    }
    TextureStreamingData& data = WritableData();
    data.StorePairs(data.renderers[size_t(rendererIndex)], pairs.data(), uint32_t(pairs.size()));
}

// With 100 renderers per slice and 250 in all, slice 2 covers 200 to 249, and slice 3 begins past
// the end and does nothing.
void TextureStreamingManager::RefreshRendererSlice(int slice)
{
    const int perSlice = m_Results->renderersPerSlice;
    const size_t begin = size_t(slice) * size_t(perSlice);
    const size_t end = std::min(begin + size_t(perSlice), m_Renderers.size());
    for (size_t i = begin; i < end; ++i)
    {
        ApplyActivityRule(int(i), false);
        if ((m_Data->renderers[i].countAndFlags & StreamingRendererRecord::kRebuildBit) != 0)
        {
            GatherRendererTextures(int(i));
            WritableData().renderers[i].countAndFlags &= ~StreamingRendererRecord::kRebuildBit;
        }
        AABB bounds;
        m_Renderers[i]->GetWorldAABB(bounds);
        StreamingRendererRecord& record = WritableData().renderers[i];
        for (int axis = 0; axis < 3; ++axis)
        {
            record.center[axis] = bounds.m_Center[axis];
            record.extents[axis] = bounds.m_Extent[axis];
        }
    }
}
