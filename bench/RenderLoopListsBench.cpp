// The render loop's opaque and transparent lists built from 10,000 visible render nodes of 16
// materials (half of the nodes drawn transparent by a queue override, one in eight with an
// instanced material, one in four in a sorting group) by a perspective camera, against a plain
// loop that computes the same entries (sort distance and view depth, the queue from the material
// entry or the shader, the batching and instancing keys, the sorting group) into two std::vectors
// reserved in advance. Ours builds into the context's lists as a render does: emptied, growing
// from the capacity they kept.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopContext.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderReplacement.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Transform/Transform.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
constexpr int kNodes = 10000;
constexpr int kMaterials = 16;

// Fixture shared by both sides. Nodes point into entries, and entries point at the materials, so
// these must stay in place for as long as the scene is read.
struct ListScene
{
    GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
    Shader* shader = nullptr;
    std::vector<SharedMaterialData*> materials;
    // Sized once before the first node is built: each node keeps a raw pointer to its element,
    // which a later reallocation would leave dangling.
    std::vector<RenderNodeMaterial> entries;
    SharedRendererScene* scene = nullptr;
    CullResults results;

    ListScene()
    {
        cameraObject = CreateGameObject("Bench camera", true, "Transform", "Camera", nullptr);
        camera = cameraObject->QueryComponent<Camera>();
        cameraObject->GetTransformPtr()->SetPosition(Vector3f(0.5f, 1.0f, 2.0f));
        shader = CreateShaderWithPasses("Bench/RenderLoopLists", 1);
        for (int m = 0; m < kMaterials; ++m)
        {
            SharedMaterialData* material = ZELKO_NEW(SharedMaterialData, kMemShader)(kMemShader);
            material->shader = shader;
            material->owningMaterial = 1000 + m;
            // Materials 7 and 15 are instanced. Both reach only odd nodes, which also carry the
            // 3000 override, so no instanced node lands in the opaque list.
            material->flags = m % 8 == 7 ? SharedMaterialData::kFlagInstancing : 0;
            materials.push_back(material);
        }
        scene = ZELKO_NEW(SharedRendererScene, kMemTempJobAlloc)(kMemTempJobAlloc);
        for (int g = 0; g < 8; ++g)
            scene->sortingGroups.push_back(SortingGroupRecord{AABB(Vector3f(float(g), 0.0f, -10.0f), Vector3f(1, 1, 1)), uint32_t(g)});
        entries.resize(kNodes);
        for (int i = 0; i < kNodes; ++i)
        {
            SharedMaterialData* material = materials[size_t(i % kMaterials)];
            // Each entry takes its own reference: 10,000 entries over 16 materials add 625 to
            // each.
            material->AddRef();
            // -1 means no override, so the queue comes from the shader; 3000 is above the 2500
            // limit and sends the node to the transparent list.
            entries[size_t(i)] = RenderNodeMaterial{material, i % 2 == 0 ? -1 : 3000};
            RenderNode node;
            // A grid 100 wide with staggered depth: node 1234 gets x = 34 - 50 = -16, y = 12 * 0.1
            // = 1.2 and z = -5 - 13 = -18.
            node.worldAABB = AABB(Vector3f(float(i % 100) - 50.0f, float(i / 100) * 0.1f, -5.0f - float(i % 37)), Vector3f(0.5f, 0.5f, 0.5f));
            node.sortKey = uint32_t(i % 5);
            // The group index sits above the low 12 bits, and 0xFFFFF there means no group. Node
            // 12 gets group 4, stored as 0x4000; as only multiples of 4 are grouped, only groups 0
            // and 4 are used.
            node.sortingGroupWord = (i % 4 == 0 ? uint32_t(i % 8) : 0xFFFFFu) << 12;
            // Puts 1 in the two-bit field at bits 6 and 7; the plain loop skips a node only when
            // that field is 3, so none is dropped.
            node.rendererFlags = 1u << 6;
            node.customPropertiesHash = uint32_t(i * 2654435761u) & ~1u;
            node.meshHandle = uint32_t(i % 64);
            node.materialCount = 1;
            node.materials = &entries[size_t(i)];
            scene->renderNodes.AppendNode(node);
        }
    }
    ~ListScene()
    {
        // The scene is let go first, while the materials and entries its nodes refer to still
        // exist.
        scene->Release();
        for (SharedMaterialData* material : materials)
            material->Release();
        DestroyObjectImmediately(cameraObject);
    }
};

ListScene& GetListScene()
{
    // Built on the first call, before that benchmark's timed loop, and never deleted, so both
    // sides read the same nodes.
    static ListScene* s_Scene = new ListScene();
    return *s_Scene;
}

void BM_RenderLoopLists_Ours(benchmark::State& state)
{
    ListScene& s = GetListScene();
    CameraRenderLoop& loop = s.camera->GetRenderLoop();
    RenderLoopContext* context = CreateRenderLoopContext(*s.camera, s.scene, loop.context);
    context->SetupCameraData(false, false);
    for (auto _ : state)
    {
        context->opaque.resize_uninitialized(0);
        context->transparent.resize_uninitialized(0);
        BuildRenderLoopObjectLists(*context, s.results);
        benchmark::DoNotOptimize(context->opaque.data());
        benchmark::DoNotOptimize(context->transparent.data());
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    ReleaseRenderLoopContext(loop);
}

void BM_RenderLoopLists_Anchor(benchmark::State& state)
{
    ListScene& s = GetListScene();
    const Matrix4x4f view = s.camera->GetWorldToCameraMatrix();
    const Vector3f eye = s.cameraObject->GetTransformPtr()->GetPosition();
    const RenderNodeQueue& queue = s.scene->renderNodes;
    const RenderNode* nodes = queue.GetNodes();
    const int32_t count = queue.GetSize();
    const SortingGroupRecord* groups = s.scene->sortingGroups.data();
    const uint32_t groupCount = uint32_t(s.scene->sortingGroups.size());
    std::vector<RenderLoopObject> opaque, transparent;
    opaque.reserve(kNodes);
    transparent.reserve(kNodes);
    for (auto _ : state)
    {
        // Clearing keeps the reserved capacity. With one material per node a pass adds at most
        // 10,000 entries, so push_back never reallocates.
        opaque.clear();
        transparent.clear();
        for (int32_t i = 0; i < count; ++i)
        {
            const RenderNode& node = nodes[i];
            if (((node.rendererFlags >> 6) & 3u) == 3u)
                continue;
            Vector3f p = node.worldAABB.m_Center;
            int32_t sortingValue = int32_t(node.sortKey);
            const uint32_t group = node.sortingGroupWord >> 12;
            // An index past the end of the table is treated as no group, which keeps the lookup
            // below in bounds.
            if (group != 0xFFFFFu && group < groupCount)
            {
                // Every node of a group takes the group's centre and key, so they share one
                // distance and depth. For group 4 the centre (4, 0, -10) seen from (0.5, 1, 2)
                // gives 12.25 + 1 + 144 = 157.25 squared.
                p = groups[group].bounds.m_Center;
                sortingValue = int32_t(groups[group].sortKey);
            }
            const float z = view.Get(2, 0) * p.x + view.Get(2, 1) * p.y + view.Get(2, 2) * p.z + view.Get(2, 3);
            const float dx = p.x - eye.x, dy = p.y - eye.y, dz = p.z - eye.z;
            const float squared = dx * dx + dy * dy + dz * dz;
            // Negated so that nearer objects get the larger value; staying squared avoids a root
            // when there is no offset.
            float distance = -squared;
            if (node.sortDistanceOffset != 0.0f)
            {
                // The offset applies to the true distance, hence the root. Squaring again would
                // lose the sign, so it is put back: squared 9 with offset -5 gives h = -2 and a
                // result of 4, nearer than anything at distance 0.
                const float h = std::sqrt(squared) + node.sortDistanceOffset;
                distance = -(h * h * (h < 0.0f ? -1.0f : 1.0f));
            }
            for (int j = 0; j < node.materialCount; ++j)
            {
                const SharedMaterialData* material = node.materials[j].sharedData;
                int32_t renderQueue = node.materials[j].renderQueue;
                if (renderQueue < 0)
                    renderQueue = GetSubShaderRenderQueue(*material->shader, material->shader->GetActiveSubShaderIndex());
                const bool instanced = (material->flags & SharedMaterialData::kFlagInstancing) != 0;
                RenderLoopObject o;
                o.shader = material->shader;
                // Material id in the top 12 bits, 20 bits of the property hash below: id 1000
                // gives 0x3E800000 before the hash. Instanced materials leave the hash out, so
                // differing properties don't split their key.
                o.batchingKey = uint32_t(material->owningMaterial) << 20 | (instanced ? 0u : (node.customPropertiesHash >> 1) & 0xFFFFFu);
                o.nodeIndex = uint32_t(i);
                o.renderQueue = uint16_t(renderQueue);
                // Materials beyond the sub-mesh count reuse the last sub-mesh: first 2, count 3
                // and j = 4 give 4. A count of 0 turns the clamp off.
                const uint32_t subMesh = node.firstSubMesh + (node.subMeshCount != 0 && j >= node.subMeshCount ? node.subMeshCount - 1 : j);
                o.subMesh = uint16_t(subMesh);
                o.subShader = -1;
                o.materialSlot = uint16_t(j << 1);
                o.sortDistance = distance;
                o.viewDepth = -z;
                // Mesh in the high half, sub-mesh in the low half: mesh 5 with sub-mesh 0 gives
                // 0x50000.
                o.instancingKey = instanced ? node.meshHandle << 16 | (subMesh & 0xFFFFu) : 0u;
                o.sortingValue = sortingValue;
                o.sortingGroup = node.sortingGroupWord;
                (renderQueue <= 2500 ? opaque : transparent).push_back(o);
            }
        }
        benchmark::DoNotOptimize(opaque.data());
        benchmark::DoNotOptimize(transparent.data());
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
}

// ratio-target: RenderLoopLists <= 1.3
BENCHMARK(BM_RenderLoopLists_Ours)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderLoopLists_Anchor)->UseRealTime()->Unit(benchmark::kMicrosecond);
