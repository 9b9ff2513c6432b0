// Skinning on the CPU and the skinned renderers' cached transform update against plain loops
// doing the same work.
//
// CpuSkinning: 10,000 vertices (position, normal, tangent), four bones each out of a palette of 40,
// through the architecture's skinning kernel; the anchor is a plain scalar loop over the same
// palette products, weights and output layout.
// SkinnedTransformUpdate: 2,000 skinned renderers (200 skeletons of 40 bones, 10 renderers each,
// bounds from the bones' boxes) refreshed by SkinnedMeshRendererManager::UpdateCachedTransformInfos
// on one worker; the anchor is the uncached update written plainly: each bone's world matrix read
// from its transform, times its bind pose, the world box of the bone boxes, the root bone's matrix.
// The same matrices are checked once, outside the timing.
#include "JobWorkers.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/VertexTransformKernels.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/BitSetWords.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// ---- CpuSkinning ----

constexpr int kVertices = 10000;
// Bone indices in the weights are taken modulo the literal 40, so the palette must hold at least
// that many matrices; a smaller value would let both skinning loops read past its end.
constexpr int kPaletteBones = 40;

// One input shared by both CpuSkinning benchmarks. A vertex is ten packed floats: position at 0 to
// 2, normal at 3 to 5, tangent at 6 to 8 and one extra tangent float at 9. The output has the same
// size and layout.
struct SkinInput
{
    std::vector<Matrix4x4f> palette;
    std::vector<float> vertices;
    std::vector<BoneWeights4> weights;
    std::vector<float> out;

    SkinInput() : palette(kPaletteBones), vertices(size_t(kVertices) * 10), weights(kVertices), out(size_t(kVertices) * 10)
    {
        // Scale stays at one, so each matrix is a rotation plus a translation, and its upper 3x3
        // part can be applied to normals directly.
        for (int b = 0; b < kPaletteBones; ++b)
            palette[size_t(b)].SetTRS(Vector3f(float(b), 0.5f, -1.0f), EulerToQuaternion(Vector3f(0.01f * float(b), 0.2f, 0.0f)),
                                      Vector3f(1.0f, 1.0f, 1.0f));
        // A fixed sine pattern keeps runs repeatable with values between -1 and 1. Normals and
        // tangents are therefore not unit length, and the anchor does not normalize them either.
        for (size_t i = 0; i < vertices.size(); ++i)
            vertices[i] = std::sin(float(i) * 0.37f);
        // The weights sum to one. The factors 7, 13 and 29 share no divisor with 40, so each
        // influence slot walks through the whole palette every 40 vertices. Vertex 41, for
        // example, uses bones 1, 7, 13 and 29.
        for (int v = 0; v < kVertices; ++v)
            weights[size_t(v)] = BoneWeights4{{0.4f, 0.3f, 0.2f, 0.1f}, {v % 40, (v * 7) % 40, (v * 13) % 40, (v * 29) % 40}};
    }
};

SkinInput& GetSkinInput()
{
    // Built on the first call, which both benchmarks make before their loop, so filling the arrays
    // is not timed.
    static SkinInput input;
    return input;
}

void BM_CpuSkinning_Ours(benchmark::State& state)
{
    SkinInput& input = GetSkinInput();
    for (auto _ : state)
    {
        SkinPositionsNormalsTangents4(input.palette.data(), input.vertices.data(), input.vertices.data() + input.vertices.size(),
                                      input.weights.data(), input.out.data());
        // Makes the compiler treat the written output as observed, so the stores are not dropped
        // as unused.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void BM_CpuSkinning_Anchor(benchmark::State& state)
{
    SkinInput& input = GetSkinInput();
    for (auto _ : state)
    {
        const float* in = input.vertices.data();
        float* out = input.out.data();
        for (int v = 0; v < kVertices; ++v, in += 10, out += 10)
        {
            // The four matrices are blended first and the vertex is transformed once by the
            // result, instead of transforming it four times and blending the outcomes.
            const BoneWeights4& w = input.weights[size_t(v)];
            float m[16];
            for (int e = 0; e < 16; ++e)
                m[e] = input.palette[size_t(w.boneIndex[0])].m_Data[e] * w.weight[0];
            // Starts at the second influence because the loop above assigned the first, which is
            // why m needs no clearing.
            for (int b = 1; b < 4; ++b)
                for (int e = 0; e < 16; ++e)
                    m[e] += input.palette[size_t(w.boneIndex[b])].m_Data[e] * w.weight[b];
            for (int r = 0; r < 3; ++r)
            {
                // Matrices are stored by column, so row r is m[r], m[4 + r], m[8 + r], with its
                // translation in m[12 + r]. Only the position adds the translation; normal and
                // tangent are directions and must not move with the bone.
                out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r];
                out[3 + r] = m[r] * in[3] + m[4 + r] * in[4] + m[8 + r] * in[5];
                out[6 + r] = m[r] * in[6] + m[4 + r] * in[7] + m[8 + r] * in[8];
            }
            // The tenth float is carried over unchanged, since it is not part of the direction
            // being rotated.
            out[9] = in[9];
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
// ratio-target: CpuSkinning <= 0.8
BENCHMARK(BM_CpuSkinning_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CpuSkinning_Anchor)->Unit(benchmark::kMicrosecond);

// ---- SkinnedTransformUpdate ----

constexpr int kSkeletons = 200;
constexpr int kRenderersPerSkeleton = 10;
// Also the vertex count of the test mesh, which has one vertex per bone.
constexpr int kBones = 40;

// Builds everything in its constructor, in dependency order: the mesh, then the skeletons, then
// the renderers that refer to both, and last the slot bits, which need the renderers' manager
// slots.
struct SkinnedScene
{
    Mesh* mesh = nullptr;
    std::vector<GameObject*> roots;
    std::vector<std::vector<Transform*> > bones;
    std::vector<SkinnedMeshRenderer*> renderers;
    std::vector<uint32_t> allSlots;

    SkinnedScene()
    {
        mesh = Mesh::CreateFromScript(nullptr);
        std::vector<Vector3f> positions(kBones);
        std::vector<BoneWeights4> weights(kBones);
        for (int b = 0; b < kBones; ++b)
        {
            positions[size_t(b)] = Vector3f(float(b), 0.5f, 0.0f);
            // Each vertex follows a single bone with full weight, so each bone of the mesh
            // influences exactly one vertex.
            weights[size_t(b)] = BoneWeights4{{1.0f, 0.0f, 0.0f, 0.0f}, {b, 0, 0, 0}};
        }
        mesh->ResizeVertices(kBones, 1u << kShaderChannelVertex);
        StrideIterator<Vector3f> at = mesh->GetChannelBegin<Vector3f>(kShaderChannelVertex, kVertexFormatFloat, 3);
        for (int b = 0; b < kBones; ++b)
            at[b] = positions[size_t(b)];
        // The positions were written straight into the channel through the iterator, so the mesh
        // has to be told that they changed.
        mesh->SetChannelsDirty(1u << kShaderChannelVertex, false);
        mesh->SetBoneWeights(weights.data(), kBones);
        std::vector<Matrix4x4f> poses(kBones);
        // The bind pose undoes the vertex's offset along x: vertex 7 at (7, 0.5, 0) lands at (0,
        // 0.5, 0) in the space of bone 7.
        for (int b = 0; b < kBones; ++b)
            poses[size_t(b)].SetTranslate(Vector3f(-float(b), 0.0f, 0.0f));
        mesh->SetBindPoses(poses.data(), poses.size());
        mesh->RecalculateBounds();
        bones.resize(kSkeletons);
        for (int s = 0; s < kSkeletons; ++s)
        {
            GameObject* root = CreateGameObject("skeleton", true, "Transform", nullptr);
            root->GetTransformPtr()->SetLocalPosition(Vector3f(float(s), 0.0f, 0.0f));
            roots.push_back(root);
            std::vector<PPtr<Transform> > list;
            for (int b = 0; b < kBones; ++b)
            {
                GameObject* bone = CreateGameObject("bone", true, "Transform", nullptr);
                // The bones form a binary tree under bone 0, which hangs from the skeleton root. A
                // parent's index is lower than its child's, so it is already in the list: bones 5
                // and 6 both attach to bone 2, and bone 39 reaches bone 0 through 19, 9, 4 and 1.
                Transform* parent = b == 0 ? root->GetTransformPtr() : bones[size_t(s)][size_t((b - 1) / 2)];
                bone->GetTransformPtr()->SetParent(parent, false);
                bone->GetTransformPtr()->SetLocalPosition(Vector3f(1.0f, 0.1f, 0.0f));
                bone->GetTransformPtr()->SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, 0.0f, 0.05f * float(b % 5))));
                bones[size_t(s)].push_back(bone->GetTransformPtr());
                list.push_back(PPtr<Transform>(bone->GetTransformPtr()->GetInstanceID()));
            }
            for (int r = 0; r < kRenderersPerSkeleton; ++r)
            {
                GameObject* skin = CreateGameObject("skin", true, "Transform", "SkinnedMeshRenderer", nullptr);
                skin->GetTransformPtr()->SetParent(root->GetTransformPtr(), false);
                SkinnedMeshRenderer* renderer = skin->QueryComponent<SkinnedMeshRenderer>();
                renderer->SetSharedMesh(mesh->GetInstanceID());
                // All ten renderers of a skeleton get the same bone list, so the same 40
                // transforms serve each of them.
                renderer->SetBones(list.data(), list.size());
                renderer->SetRootBone(list[0].GetInstanceID());
                renderer->SetUpdateWhenOffscreen(true);
                // The plain update does not read this box; it derives its bounds from the mesh's
                // bone boxes alone.
                renderer->SetLocalBounds(AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)));
                renderers.push_back(renderer);
            }
        }
        GetRendererTypeRegistry().AdvanceFrame();
        GetRendererTypeRegistry().UpdateAll(GetRendererScene());
        SkinnedMeshRendererManager& manager = GetSkinnedMeshRendererManager();
        // One bit per manager slot in 32-bit words, sized from the slot count so that it covers
        // each slot set below. Words start at zero, so only this scene's renderers are selected.
        allSlots.assign(size_t(BitWordCount(manager.GetSlotCount())), 0u);
        for (SkinnedMeshRenderer* renderer : renderers)
            SetBit(allSlots.data(), uint32_t(renderer->GetManagerSlot()));
    }
};

SkinnedScene& GetSkinnedScene()
{
    static SkinnedScene scene;
    return scene;
}

// The uncached update written plainly: the bone matrices from the transforms, the world box of
// the bone boxes, the root bone's position and rotation as the matrix.
void PlainUpdate(SkinnedMeshRenderer& renderer, Mesh& mesh, std::vector<Matrix4x4f>& scratch, Matrix4x4f& world, AABB& worldBounds)
{
    // The bone list, bind poses, bone boxes and scratch are all indexed by the same b, so the last
    // three need at least as many entries as the list.
    const dynamic_array<PPtr<Transform> >& list = renderer.GetBones();
    const dynamic_array<Matrix4x4f>& poses = mesh.GetBindPoses();
    const dynamic_array<MinMaxAABB>& boxes = mesh.GetCachedBonesBounds();
    MinMaxAABB box;
    for (size_t b = 0; b < list.size(); ++b)
    {
        // Each bone is looked up by instance ID on each pass, and that lookup is part of the
        // measured cost.
        Transform* bone = static_cast<Transform*>(Object::IDToPointer(list[b].GetInstanceID()));
        const Matrix4x4f boneWorld = bone->GetLocalToWorldMatrix();
        // The bind pose applies first, taking a mesh-space vertex into bone space, and the bone's
        // matrix then takes it to the world. The next renderer overwrites scratch.
        MultiplyMatrices4x4(boneWorld, poses[b], scratch[b]);
        AABB moved;
        // The box is moved by the bone's matrix without the bind pose, because it is already
        // expressed in bone space.
        TransformAABB(AABB(boxes[b]), boneWorld, moved);
        // The moved box is axis-aligned, so its two extreme corners are enough to enclose it.
        box.Encapsulate(moved.GetMin());
        box.Encapsulate(moved.GetMax());
    }
    Vector3f position;
    Quaternionf rotation;
    static_cast<Transform*>(Object::IDToPointer(renderer.GetRootBoneInstanceID()))->GetPositionAndRotation(position, rotation);
    world.SetTR(position, rotation);
    worldBounds = AABB(box);
}

void BM_SkinnedTransformUpdate_Ours(benchmark::State& state)
{
    RestartJobSystem(1);
    SkinnedScene& scene = GetSkinnedScene();
    SkinnedMeshRendererManager& manager = GetSkinnedMeshRendererManager();
    RendererScene& rendererScene = GetRendererScene();
    // Checked once: the cached update gives the plain update's matrix and bounds.
    {
        GetRendererTypeRegistry().AdvanceFrame();
        manager.UpdateCachedTransformInfos(scene.allSlots.data(), rendererScene.GetBounds(), rendererScene.GetTransformStamps(),
                                           GetRendererTypeRegistry().GetCurrentFrame());
        std::vector<Matrix4x4f> scratch(kBones);
        Matrix4x4f world;
        AABB bounds;
        // Renderer 17 belongs to skeleton 1, whose root sits at x = 1, so the comparison does not
        // run on a skeleton placed at the origin.
        PlainUpdate(*scene.renderers[17], *scene.mesh, scratch, world, bounds);
        const AABB& cached = scene.renderers[17]->GetCachedWorldAABB();
        // Samples three values within 0.001: the x of the bounds' center, the y of their extent
        // and the matrix's x translation, which is element 12. A mismatch ends the benchmark
        // before its timed loop.
        if (std::fabs(cached.m_Center.x - bounds.m_Center.x) > 1e-3f || std::fabs(cached.m_Extent.y - bounds.m_Extent.y) > 1e-3f ||
            std::fabs(scene.renderers[17]->GetCachedWorldMatrix().m_Data[12] - world.m_Data[12]) > 1e-3f)
        {
            state.SkipWithError("the cached update differs from the plain one");
            return;
        }
    }
    for (auto _ : state)
    {
        // Advancing the frame is bookkeeping for the next update, so it stays off the clock.
        state.PauseTiming();
        GetRendererTypeRegistry().AdvanceFrame();
        const int32_t frame = GetRendererTypeRegistry().GetCurrentFrame();
        state.ResumeTiming();
        manager.UpdateCachedTransformInfos(scene.allSlots.data(), rendererScene.GetBounds(), rendererScene.GetTransformStamps(), frame);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(scene.renderers.size()));
}

void BM_SkinnedTransformUpdate_Anchor(benchmark::State& state)
{
    SkinnedScene& scene = GetSkinnedScene();
    std::vector<Matrix4x4f> scratch(kBones);
    // Results are allocated once per renderer before the loop, which keeps allocation out of the
    // timing.
    std::vector<Matrix4x4f> worlds(scene.renderers.size());
    std::vector<AABB> bounds(scene.renderers.size());
    for (auto _ : state)
    {
        for (size_t r = 0; r < scene.renderers.size(); ++r)
            PlainUpdate(*scene.renderers[r], *scene.mesh, scratch, worlds[r], bounds[r]);
        // Exposes the matrix array to the compiler as used, so that the clobber below also covers
        // the writes into it.
        benchmark::DoNotOptimize(worlds.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(scene.renderers.size()));
}
// ratio-target: SkinnedTransformUpdate/real_time <= 0.6
BENCHMARK(BM_SkinnedTransformUpdate_Ours)->UseRealTime()->Unit(benchmark::kMicrosecond);
// Wall time is used for both sides because work done on a job worker would not show in the calling
// thread's CPU time.
BENCHMARK(BM_SkinnedTransformUpdate_Anchor)->UseRealTime()->Unit(benchmark::kMicrosecond);
}
