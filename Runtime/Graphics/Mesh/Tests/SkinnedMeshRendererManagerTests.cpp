// The skinned mesh renderer manager: slots and bit sets, the caches of bone hierarchies with
// their root-key hash and transform interests, bone and skin matrices from the cache against the
// transforms themselves, the cached update's batches, the motion-vector rule and the renderers that
// never get a cache. Matrices are checked against products the test builds from the transforms,
// never against what the manager wrote before.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/HashFunctions.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// A namespace of its own: the unity build compiles these beside other tests' helpers.
namespace SkinnedMeshManagerCases
{
// Runs one rendered frame: the counter moves on first, so the update that follows stamps the
// renderers with the new frame number. Tests that want a second update inside the same frame call
// UpdateAllRenderers alone.
void RenderSkinnedFrame()
{
    GetRendererTypeRegistry().AdvanceFrame();
    RenderManager::UpdateAllRenderers();
}

// Compares element by element with EXPECT, so one failure still reports the rest of the sixteen. A
// tolerance of 0 demands equal values, which the motion-vector checks use for matrices that must
// match exactly.
void ExpectSkinMatrixNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance, const std::string& what)
{
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(actual.m_Data[i], expected.m_Data[i], tolerance) << what << " element " << i;
    }
}

SkinnedMeshRendererManager& SkinManager()
{
    return GetSkinnedMeshRendererManager();
}

// Looks the transform's hierarchy and index up anew on each call, because the tests re-parent
// objects between questions and an access taken earlier could name the old place.
bool RootSystemInterested(GameObject* root)
{
    const TransformAccess access = root->GetTransformPtr()->GetTransformAccess();
    return TransformHierarchyChangeDispatch::IsSystemInterested(*access.hierarchy, access.index, SkinnedMeshRendererManager::GetRootSystem());
}

bool RendererSystemInterested(SkinnedMeshRenderer& renderer)
{
    const TransformAccess access = renderer.GetTransform()->GetTransformAccess();
    return TransformHierarchyChangeDispatch::IsSystemInterested(*access.hierarchy, access.index,
                                                                SkinnedMeshRendererManager::GetRendererSystem());
}

// A rig of boneCount bones in a binary tree under one root game object (bone i under bone
// (i - 1) / 2, each a step along x and up, turned a little), and a mesh of one vertex per bone,
// each moved by its bone alone, with the bind poses of the rig as built.
struct SkinRig
{
    GameObject* root = nullptr;
    // Position in this list is the bone index: weights, bind poses and the renderers' bone lists
    // all follow the same order.
    std::vector<GameObject*> bones;
    Mesh* mesh = nullptr;
    // IDs, not pointers: a skin parented under another rig's root is destroyed with that rig,
    // which may go first.
    std::vector<InstanceID> skinIDs;

    // With skinWeights false the mesh keeps its bind poses but gets no bone weights, which gives
    // the rigid case of the scale test.
    explicit SkinRig(int boneCount, bool skinWeights = true)
    {
        root = CreateGameObject("rig", true, "Transform", nullptr);
        for (int i = 0; i < boneCount; ++i)
        {
            GameObject* bone = CreateGameObject("bone", true, "Transform", nullptr);
            // (i - 1) / 2 is less than i, so the parent already exists: bones 1 and 2 hang from
            // bone 0, bones 3 and 4 from bone 1.
            Transform* parent = i == 0 ? root->GetTransformPtr() : bones[size_t((i - 1) / 2)]->GetTransformPtr();
            bone->GetTransformPtr()->SetParent(parent, false);
            bone->GetTransformPtr()->SetLocalPosition(Vector3f(1.0f, 0.25f * float(i % 3), 0.0f));
            bone->GetTransformPtr()->SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, 0.0f, 0.1f * float(i % 4))));
            bones.push_back(bone);
        }
        mesh = Mesh::CreateFromScript(nullptr);
        std::vector<Vector3f> positions(static_cast<size_t>(boneCount), Vector3f(0.0f, 0.5f, 0.0f));
        SetMeshVertices(*mesh, positions.data(), positions.size());
        std::vector<Matrix4x4f> poses(static_cast<size_t>(boneCount));
        std::vector<BoneWeights4> weights(static_cast<size_t>(boneCount));
        for (int i = 0; i < boneCount; ++i)
        {
            // The inverse of the bone's world matrix in the pose as built, so bone matrix times
            // bind pose is the identity until something moves. It has to be taken before Pose or a
            // root scale changes the rig.
            poses[size_t(i)] = bones[size_t(i)]->GetTransformPtr()->GetWorldToLocalMatrix();
            weights[size_t(i)] = BoneWeights4{{1.0f, 0.0f, 0.0f, 0.0f}, {i, 0, 0, 0}};
        }
        if (skinWeights)
            mesh->SetBoneWeights(weights.data(), uint32_t(weights.size()));
        mesh->SetBindPoses(poses.data(), poses.size());
        mesh->RecalculateBounds();
    }
    ~SkinRig()
    {
        // The root goes first and takes its bones and the skins below it along; skins parented
        // elsewhere are then looked up by ID, and an ID whose object is already gone gives null
        // and is skipped. The mesh goes last, after the renderers that use it.
        DestroyObjectImmediately(root);
        for (InstanceID id : skinIDs)
            if (Object* skin = Object::IDToPointer(id))
                DestroyObjectImmediately(skin);
        DestroyObjectImmediately(mesh);
    }

    // A skinned renderer under parent (the rig's root by default) using every bone.
    SkinnedMeshRenderer& AddSkin(GameObject* parent = nullptr, bool withBones = true)
    {
        GameObject* skin = CreateGameObject("skin", true, "Transform", "SkinnedMeshRenderer", nullptr);
        skin->GetTransformPtr()->SetParent((parent != nullptr ? parent : root)->GetTransformPtr(), false);
        skinIDs.push_back(skin->GetInstanceID());
        SkinnedMeshRenderer& renderer = *skin->QueryComponent<SkinnedMeshRenderer>();
        renderer.SetSharedMesh(mesh->GetInstanceID());
        if (withBones)
        {
            std::vector<PPtr<Transform> > list;
            for (GameObject* bone : bones)
                list.push_back(PPtr<Transform>(bone->GetTransformPtr()->GetInstanceID()));
            renderer.SetBones(list.data(), list.size());
        }
        // A fixed box that doesn't follow from the mesh, so the bounds tests have known numbers to
        // carry into world space.
        renderer.SetLocalBounds(AABB(Vector3f(0.5f, 0.0f, 0.0f), Vector3f(1.0f, 2.0f, 0.5f)));
        return renderer;
    }
    // Moves every bone to a pose of step.
    void Pose(float step)
    {
        // Each step sets absolute values, so poses don't add up. Step 0 is not the pose as built,
        // since it clears the bones' z rotations; step 1 turns bone 3 by (0.05, 0.3, 0.2) radians
        // and puts the root at (1, -1, 0.5). Local bone positions stay.
        for (size_t i = 0; i < bones.size(); ++i)
            bones[i]->GetTransformPtr()->SetLocalRotation(EulerToQuaternion(Vector3f(0.05f * step, 0.1f * step * float(i % 5), 0.2f * step)));
        root->GetTransformPtr()->SetLocalPosition(Vector3f(step, -step, 0.5f * step));
    }
    Matrix4x4f BoneWorld(size_t i) const { return bones[i]->GetTransformPtr()->GetLocalToWorldMatrix(); }
};
}

using namespace SkinnedMeshManagerCases;

// Walks one renderer through the state changes that decide whether it needs updating, then checks
// that a slot given up by a disabled renderer is handed out again, dirty and not visible.
TEST(SkinnedMeshRendererManager, SlotsBitsAndTheNeedsUpdateRule)
{
    ASSERT_NE(GetSkinnedMeshRendererManagerPtr(), nullptr);
    SkinnedMeshRendererManager& manager = SkinManager();
    // The manager is shared by the whole program, so counts are compared with what was there
    // before this rig.
    const int32_t registeredBefore = manager.GetRegisteredCount();
    const int32_t needsBefore = manager.GetNeedsUpdateCount();
    SkinRig rig(3);
    SkinnedMeshRenderer& a = rig.AddSkin();
    SkinnedMeshRenderer& b = rig.AddSkin();
    ASSERT_NE(a.GetManagerSlot(), -1);
    ASSERT_NE(b.GetManagerSlot(), -1);
    EXPECT_NE(a.GetManagerSlot(), b.GetManagerSlot());
    EXPECT_EQ(manager.GetRegisteredCount(), registeredBefore + 2);
    EXPECT_TRUE(manager.IsDirty(a.GetManagerSlot())) << "a new slot has no cache";
    EXPECT_EQ(manager.GetRenderer(a.GetManagerSlot()), &a);

    struct Step
    {
        const char* what;
        int change;
        bool needs;
    };
    // Needs update = root bone set, or visible, or updated offscreen; counts follow the bits.
    const Step steps[] = {{"nothing set", 0, false},        {"visible", 1, true},          {"visible again", 1, true},
                          {"invisible", 2, false},          {"update offscreen", 3, true}, {"offscreen off", 4, false},
                          {"root bone set", 5, true},       {"root bone cleared", 6, false}};
    for (const Step& step : steps)
    {
        switch (step.change)
        {
            case 1: manager.SetVisible(a, true); break;
            case 2: manager.SetVisible(a, false); break;
            case 3: a.SetUpdateWhenOffscreen(true); break;
            case 4: a.SetUpdateWhenOffscreen(false); break;
            case 5: a.SetRootBone(rig.bones[0]->GetTransformPtr()->GetInstanceID()); break;
            case 6: a.SetRootBone(0); break;
            default: break;
        }
        EXPECT_EQ(manager.NeedsUpdate(a.GetManagerSlot()), step.needs) << step.what;
        // Showing a renderer that is already visible must leave the count at one more than before,
        // not two, so the count has to move with the bit and not with the call.
        EXPECT_EQ(manager.GetNeedsUpdateCount(), needsBefore + (step.needs ? 1 : 0)) << step.what;
    }

    // Leaving the scene frees the slot, which the next renderer takes first.
    const int32_t slotOfB = b.GetManagerSlot();
    b.SetEnabled(false);
    EXPECT_EQ(b.GetManagerSlot(), -1);
    EXPECT_EQ(manager.GetRenderer(slotOfB), nullptr);
    EXPECT_EQ(manager.GetRegisteredCount(), registeredBefore + 1);
    SkinnedMeshRenderer& c = rig.AddSkin();
    EXPECT_EQ(c.GetManagerSlot(), slotOfB);
    EXPECT_TRUE(manager.IsDirty(slotOfB));
    EXPECT_FALSE(manager.IsVisible(slotOfB));
}

// Covers the life of a root interest: both caches hang on one root key, so the interest must
// outlast the first renderer that leaves and end with the second.
TEST(SkinnedMeshRendererManager, TwoRenderersOnOneRootShareTheRootInterestUntilTheLastLeaves)
{
    LogCapture log;
    SkinnedMeshRendererManager& manager = SkinManager();
    SkinRig rig(4);
    SkinnedMeshRenderer& a = rig.AddSkin();
    SkinnedMeshRenderer& b = rig.AddSkin();
    // Caches are built by the frame's update, not when a renderer registers; until then the slots
    // are dirty.
    RenderSkinnedFrame();
    const SkinnedMeshCachedData* cacheA = manager.GetCachedData(a.GetManagerSlot());
    ASSERT_NE(cacheA, nullptr) << log.Text();
    ASSERT_NE(manager.GetCachedData(b.GetManagerSlot()), nullptr);
    EXPECT_FALSE(manager.IsDirty(a.GetManagerSlot()));
    EXPECT_EQ(cacheA->m_RootKey, rig.root->GetInstanceID()) << "the rig's root is the lowest transform above every bone";
    EXPECT_EQ(cacheA->m_BoneCount, 4u);
    EXPECT_EQ(cacheA->m_EntryCount, 6u) << "base, rig root and four bones";
    EXPECT_TRUE(cacheA->m_HasValidBone);
    // Parents before children; every bone's entry chain ends at the base.
    for (uint32_t k = 1; k < cacheA->m_EntryCount; ++k)
        EXPECT_LT(cacheA->m_EntryParents[k], int32_t(k));
    EXPECT_TRUE(RootSystemInterested(rig.root));
    EXPECT_TRUE(RendererSystemInterested(a));
    dynamic_array<int32_t> bucket(kMemTempAlloc);
    manager.GetBucketSlots(rig.root->GetInstanceID(), bucket);
    EXPECT_EQ(bucket.size(), 2u);
    // Built in slot order, and each new entry goes to the front.
    EXPECT_EQ(bucket[0], std::max(a.GetManagerSlot(), b.GetManagerSlot()));

    // Disabling a drops its own transform interest at once, while the root interest is held by b's
    // cache.
    a.SetEnabled(false);
    EXPECT_TRUE(RootSystemInterested(rig.root)) << "the second renderer still caches under the root";
    EXPECT_FALSE(RendererSystemInterested(a));
    b.SetEnabled(false);
    EXPECT_FALSE(RootSystemInterested(rig.root));
    manager.GetBucketSlots(rig.root->GetInstanceID(), bucket);
    EXPECT_TRUE(bucket.empty());
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
}

// Two roots in one hash bucket are needed to show that invalidation compares the whole root key
// and not the bucket alone.
TEST(SkinnedMeshRendererManager, ARootChangeInvalidatesItsKeyOnlyAndARendererChangeItsSlot)
{
    SkinnedMeshRendererManager& manager = SkinManager();
    // Two rigs whose root keys share a bucket, found among a few candidates.
    std::vector<SkinRig*> rigs;
    SkinRig* first = nullptr;
    SkinRig* second = nullptr;
    // Instance IDs can't be chosen, so rigs are made until two land in one of the 1024 buckets.
    // With an even hash, 200 rigs give 200 * 199 / 2 = 19900 pairs, about 19 expected matches, so
    // running out of attempts is very unlikely.
    for (int attempt = 0; attempt < 200 && second == nullptr; ++attempt)
    {
        rigs.push_back(new SkinRig(2));
        const uint32_t bucket = HashInteger32(uint32_t(rigs.back()->root->GetInstanceID())) & 1023u;
        for (size_t i = 0; i + 1 < rigs.size() && second == nullptr; ++i)
            if ((HashInteger32(uint32_t(rigs[i]->root->GetInstanceID())) & 1023u) == bucket)
            {
                first = rigs[i];
                second = rigs.back();
            }
    }
    ASSERT_NE(second, nullptr);
    SkinnedMeshRenderer& onFirst = first->AddSkin();
    SkinnedMeshRenderer& onSecond = second->AddSkin();
    RenderSkinnedFrame();
    ASSERT_NE(manager.GetCachedData(onFirst.GetManagerSlot()), nullptr);
    ASSERT_NE(manager.GetCachedData(onSecond.GetManagerSlot()), nullptr);

    // A child added under the first root changes its hierarchy.
    GameObject* extra = CreateGameObject("extra", true, "Transform", nullptr);
    extra->GetTransformPtr()->SetParent(first->root->GetTransformPtr(), false);
    // No frame runs between the re-parenting and this check: the hierarchy change itself has to
    // drop the cache, along with the interest its root held for it.
    EXPECT_TRUE(manager.IsDirty(onFirst.GetManagerSlot()));
    EXPECT_EQ(manager.GetCachedData(onFirst.GetManagerSlot()), nullptr);
    EXPECT_FALSE(RootSystemInterested(first->root));
    EXPECT_NE(manager.GetCachedData(onSecond.GetManagerSlot()), nullptr) << "another key of the same bucket stays cached";
    EXPECT_TRUE(RootSystemInterested(second->root));
    RenderSkinnedFrame();
    EXPECT_NE(manager.GetCachedData(onFirst.GetManagerSlot()), nullptr) << "rebuilt at the next update";

    // The renderer's own transform moving to another tree makes its slot dirty.
    GameObject* elsewhere = CreateGameObject("elsewhere", true, "Transform", nullptr);
    onSecond.GetTransform()->SetParent(elsewhere->GetTransformPtr(), false);
    EXPECT_TRUE(manager.IsDirty(onSecond.GetManagerSlot()));
    DestroyObjectImmediately(extra);
    // The skin goes back under its rig before elsewhere is destroyed, as destroying that object
    // would take its children with it.
    onSecond.GetTransform()->SetParent(second->root->GetTransformPtr(), false);
    DestroyObjectImmediately(elsewhere);
    for (SkinRig* rig : rigs)
        delete rig;
}

TEST(SkinnedMeshRendererManager, RenderersThatGetNoCacheOrAnEmptyOne)
{
    LogCapture log;
    SkinnedMeshRendererManager& manager = SkinManager();
    // No bones and a mesh without bind poses: the bone path with the base entry alone.
    SkinRig bare(1);
    bare.mesh->SetBindPoses(nullptr, 0);
    bare.mesh->SetBoneWeights(nullptr, 0);
    SkinnedMeshRenderer& noBones = bare.AddSkin(nullptr, false);
    // Bones in another tree never get a cache.
    SkinRig rig(3);
    // Destroyed before rig, being declared later, and its root takes the split skin with it; rig's
    // destructor then finds no object for that ID.
    SkinRig other(3);
    SkinnedMeshRenderer& split = rig.AddSkin(other.root);
    // No bones but bind poses: an animator's matrices, which this program has none of.
    SkinnedMeshRenderer& animated = rig.AddSkin(nullptr, false);
    RenderSkinnedFrame();

    const SkinnedMeshCachedData* empty = manager.GetCachedData(noBones.GetManagerSlot());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_EntryCount, 1u);
    EXPECT_EQ(empty->m_BoneCount, 0u);
    EXPECT_FALSE(empty->m_HasValidBone);
    Matrix4x4f out[1];
    // A cache is there, yet with no bones the call must return false rather than hand out the base
    // entry as a bone.
    EXPECT_FALSE(manager.CalculateBoneWorldMatrices(noBones, out, 1));

    for (SkinnedMeshRenderer* renderer : {&split, &animated})
    {
        EXPECT_TRUE(manager.IsDirty(renderer->GetManagerSlot()));
        EXPECT_EQ(manager.GetCachedData(renderer->GetManagerSlot()), nullptr);
        // Its ordinary full update still runs every frame.
        EXPECT_EQ(renderer->GetTransformUpdateStamp(), GetRendererTypeRegistry().GetCurrentFrame());
    }
    Matrix4x4f matrices[3];
    EXPECT_FALSE(manager.CalculateBoneWorldMatrices(animated, matrices, 3)) << "no skin matrices without an animator";
    // The uncached bone matrices of the split renderer are its bones' own.
    ASSERT_TRUE(manager.CalculateBoneWorldMatrices(split, matrices, 3));
    // Checked against rig's bones, not other's, as the renderer's bone list decides and not the
    // tree it sits in.
    for (size_t i = 0; i < 3; ++i)
        ExpectSkinMatrixNear(matrices[i], rig.BoneWorld(i), 1e-5f, "uncached bone " + std::to_string(i));
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
}

TEST(SkinnedMeshRendererManager, BoneAndSkinMatricesOfASharedSkeletonEqualTheTransforms)
{
    LogCapture log;
    SkinnedMeshRendererManager& manager = SkinManager();
    // Forty bones make a tree six levels deep: bone 39 hangs from 19, 9, 4, 1 and 0, so an error
    // in the chain of parents would show.
    SkinRig rig(40);
    std::vector<SkinnedMeshRenderer*> renderers;
    for (int i = 0; i < 3; ++i)
        renderers.push_back(&rig.AddSkin());
    // In the second frame the third one loses its cache and answers from the transforms.
    const Matrix4x4f* bindPoses = rig.mesh->GetBindPoses().data();
    Matrix4x4f base;
    // Turned and offset, so that a product multiplied in the wrong order gives different numbers;
    // an identity base would hide that.
    base.SetTRS(Vector3f(0.0f, 1.0f, 2.0f), EulerToQuaternion(Vector3f(0.2f, 0.0f, 0.0f)), Vector3f(1.0f, 1.0f, 1.0f));
    for (int frame = 0; frame < 3; ++frame)
    {
        rig.Pose(float(frame));
        RenderSkinnedFrame();
        // Marked dirty after the update, so the cache is gone while the matrices are asked for;
        // the next frame builds it again, which the check of cached covers.
        if (frame == 1)
            manager.SetDirty(*renderers[2]);
        for (size_t r = 0; r < renderers.size(); ++r)
        {
            const bool cached = manager.GetCachedData(renderers[r]->GetManagerSlot()) != nullptr;
            EXPECT_EQ(cached, !(frame == 1 && r == 2)) << "frame " << frame << " renderer " << r;
            Matrix4x4f bones[40];
            Matrix4x4f skin[40];
            ASSERT_TRUE(manager.CalculateBoneWorldMatrices(*renderers[r], bones, 40));
            ASSERT_TRUE(manager.CalculateSkinMatrices(*renderers[r], base, bindPoses, skin, 40));
            for (size_t i = 0; i < 40; ++i)
            {
                const Matrix4x4f world = rig.BoneWorld(i);
                Matrix4x4f product, expectedSkin;
                // The bind pose takes a vertex from mesh space into the bone's space, the bone's
                // world matrix takes it out into the world, and base is applied last: base * world
                // * bindPose.
                MultiplyMatrices4x4(world, bindPoses[i], product);
                MultiplyMatrices4x4(base, product, expectedSkin);
                const std::string what = std::string(cached ? "cached" : "uncached") + " bone " + std::to_string(i);
                ExpectSkinMatrixNear(bones[i], world, 1e-5f, what);
                ExpectSkinMatrixNear(skin[i], expectedSkin, 1e-5f, "skin of " + what);
            }
        }
        // One matrix more than the rig's 40 bones, so the call has to return false.
        Matrix4x4f tooMany[41];
        EXPECT_FALSE(manager.CalculateBoneWorldMatrices(*renderers[0], tooMany, 41)) << "fewer bones than asked for";
    }
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
}

TEST(SkinnedMeshRendererManager, TransformDataScaleKindsBoundsAndTheFrameRule)
{
    LogCapture log;
    SkinnedMeshRendererManager& manager = SkinManager();
    struct Case
    {
        const char* what;
        bool skinWeights;
        Vector3f rootScale;
        uint32_t expectedKind;
        bool worldKeepsScale;
    };
    // Neither mesh has one bone a vertex (four, or none without weights), so bit 2 always joins.
    const Case cases[] = {
        {"skinned, unscaled root", true, Vector3f(1.0f, 1.0f, 1.0f), kNonUniformScaleTransform, false},
        {"skinned, scaled root drops the scale", true, Vector3f(2.0f, 2.0f, 2.0f), kNonUniformScaleTransform, false},
        {"skinned, mirrored root keeps the odd-negative bit", true, Vector3f(-1.0f, 1.0f, 1.0f),
         kNonUniformScaleTransform | kOddNegativeScaleTransform, false},
        {"rigid, scaled root keeps the scale", false, Vector3f(2.0f, 2.0f, 2.0f), kUniformScaleTransform | kNonUniformScaleTransform, true},
    };
    for (const Case& c : cases)
    {
        SkinRig rig(2, c.skinWeights);
        rig.root->GetTransformPtr()->SetLocalScale(c.rootScale);
        SkinnedMeshRenderer& renderer = rig.AddSkin();
        renderer.SetRootBone(rig.bones[0]->GetTransformPtr()->GetInstanceID());
        RenderSkinnedFrame();
        ASSERT_NE(manager.GetCachedData(renderer.GetManagerSlot()), nullptr) << c.what;
        EXPECT_EQ(renderer.GetTransformScaleKind(), c.expectedKind) << c.what;
        const Matrix4x4f rootWorld = rig.BoneWorld(0);
        Matrix4x4f expected;
        if (c.worldKeepsScale)
            expected = rootWorld;
        else
        {
            // For skinned meshes the expected matrix is rebuilt from position and rotation, so any
            // scale left in the renderer's matrix fails the comparison.
            Vector3f position;
            Quaternionf rotation;
            rig.bones[0]->GetTransformPtr()->GetPositionAndRotation(position, rotation);
            expected.SetTR(position, rotation);
        }
        ExpectSkinMatrixNear(renderer.GetCachedWorldMatrix(), expected, 1e-5f, c.what);
        // World bounds are the stored bounds under the root bone's full matrix.
        AABB expectedBounds;
        // Bounds keep the scale even where the matrix drops it. Bone 0 stands at x 1 without
        // rotation, so a root scale of 2 turns the local box with centre x 0.5 and half height 2
        // into centre x 2 + 1 = 3 and half height 4.
        TransformAABB(renderer.GetLocalBounds(), rootWorld, expectedBounds);
        EXPECT_NEAR(renderer.GetCachedWorldAABB().m_Center.x, expectedBounds.m_Center.x, 1e-4f) << c.what;
        EXPECT_NEAR(renderer.GetCachedWorldAABB().m_Extent.y, expectedBounds.m_Extent.y, 1e-4f) << c.what;
        // The scene has an array of bounds indexed by the scene handle, and the update has to have
        // written the new box there too.
        EXPECT_NEAR(GetRendererScene().GetBounds()[renderer.GetSceneHandle()].m_Center.y, expectedBounds.m_Center.y, 1e-4f) << c.what;
    }

    // The first update has no motion; the two skinned buffers swap once a frame.
    SkinRig rig(2);
    SkinnedMeshRenderer& renderer = rig.AddSkin();
    renderer.SetRootBone(rig.bones[1]->GetTransformPtr()->GetInstanceID());
    // Made-up addresses, compared but not read through here. They are taken off the renderer again
    // at the end of the test, before the rig destroys it.
    GfxBuffer* bufferA = reinterpret_cast<GfxBuffer*>(uintptr_t(0x1000));
    GfxBuffer* bufferB = reinterpret_cast<GfxBuffer*>(uintptr_t(0x2000));
    renderer.SetSkinnedVertexBuffers(bufferA, bufferB);
    RenderSkinnedFrame();
    // With no earlier frame to look back on, the previous matrix has to equal the current one
    // exactly, while the buffers already swap from A to B.
    ExpectSkinMatrixNear(renderer.GetPreviousWorldMatrix(), renderer.GetCachedWorldMatrix(), 0.0f, "first update");
    EXPECT_EQ(renderer.GetSkinnedVertexBuffer(), bufferB);
    const Matrix4x4f before = renderer.GetCachedWorldMatrix();
    rig.Pose(1.0f);
    RenderSkinnedFrame();
    ExpectSkinMatrixNear(renderer.GetPreviousWorldMatrix(), before, 0.0f, "moved: last frame's matrix");
    EXPECT_EQ(renderer.GetSkinnedVertexBuffer(), bufferA);
    // A second update in the same frame swaps nothing.
    rig.Pose(2.0f);
    // Called without advancing the frame, so both buffer and previous matrix must stay as the
    // frame's first update left them; otherwise a repeated update would lose last frame's pose.
    RenderManager::UpdateAllRenderers();
    EXPECT_EQ(renderer.GetSkinnedVertexBuffer(), bufferA);
    ExpectSkinMatrixNear(renderer.GetPreviousWorldMatrix(), before, 0.0f, "same frame");
    renderer.SetSkinnedMotionVectors(false);
    RenderSkinnedFrame();
    EXPECT_EQ(renderer.GetSkinnedVertexBuffer(), bufferA) << "no swap without skinned motion vectors";
    renderer.SetSkinnedVertexBuffers(nullptr, nullptr);
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
}

// The world box should come from the bones that vertices follow; bone 2 moves with the pose and
// could stretch the result if it were counted.
TEST(SkinnedMeshRendererManager, BoundsFromBonesIgnoreBonesThatMoveNoVertex)
{
    LogCapture log;
    SkinnedMeshRendererManager& manager = SkinManager();
    SkinRig rig(3);
    // Bone 2 moves no vertex: both vertices follow bones 0 and 1.
    const Vector3f positions[] = {Vector3f(0.0f, 0.5f, 0.0f), Vector3f(0.0f, -0.5f, 0.0f)};
    SetMeshVertices(*rig.mesh, positions, 2);
    const BoneWeights4 weights[] = {{{1.0f, 0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}}, {{1.0f, 0.0f, 0.0f, 0.0f}, {1, 0, 0, 0}}};
    rig.mesh->SetBoneWeights(weights, 2);
    // Copied out of the mesh, so SetBindPoses isn't handed the mesh's own storage and the expected
    // box below can use the same poses.
    std::vector<Matrix4x4f> poses(rig.mesh->GetBindPoses().begin(), rig.mesh->GetBindPoses().end());
    rig.mesh->SetBindPoses(poses.data(), poses.size());
    SkinnedMeshRenderer& renderer = rig.AddSkin();
    renderer.SetUpdateWhenOffscreen(true);
    rig.Pose(1.0f);
    RenderSkinnedFrame();
    const SkinnedMeshCachedData* data = manager.GetCachedData(renderer.GetManagerSlot());
    ASSERT_NE(data, nullptr) << log.Text();
    EXPECT_TRUE(data->m_BoundsFromBones);
    EXPECT_EQ(data->m_BoneBoundsCount, 2u);
    // The world box holds exactly the two skinned vertices.
    MinMaxAABB expected;
    // v names both vertex and bone, as vertex v follows bone v alone. Each bone's box is then a
    // single point, which gains no slack when turned, so the world box can be compared with the
    // exact vertices.
    for (int v = 0; v < 2; ++v)
    {
        Matrix4x4f skin;
        MultiplyMatrices4x4(rig.BoneWorld(size_t(v)), poses[size_t(v)], skin);
        expected.Encapsulate(skin.MultiplyPoint3(positions[v]));
    }
    const AABB& world = renderer.GetCachedWorldAABB();
    EXPECT_NEAR(world.GetMin().x, expected.min.x, 1e-4f);
    EXPECT_NEAR(world.GetMax().y, expected.max.y, 1e-4f);
    EXPECT_NEAR(world.GetMax().z, expected.max.z, 1e-4f);
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
}

// Checks how the cached update divides renderers: 17 that share a hierarchy stay in one batch,
// while 32 in separate hierarchies are spread over 16.
TEST(SkinnedMeshRendererManager, RenderersOfOneHierarchyStayInOneBatch)
{
    LogCapture log;
    SkinnedMeshRendererManager& manager = SkinManager();
    struct Case
    {
        int renderersOnOneRig;
        int otherRigs;
        int batches;
    };
    // Renderers that did not move are refreshed by the cached update alone.
    const Case cases[] = {{17, 0, 1}, {1, 31, 16}};
    for (const Case& c : cases)
    {
        std::vector<SkinRig*> rigs;
        rigs.push_back(new SkinRig(2));
        for (int i = 0; i < c.renderersOnOneRig; ++i)
            rigs[0]->AddSkin().SetRootBone(rigs[0]->bones[0]->GetTransformPtr()->GetInstanceID());
        for (int i = 0; i < c.otherRigs; ++i)
        {
            rigs.push_back(new SkinRig(2));
            rigs.back()->AddSkin().SetRootBone(rigs.back()->bones[0]->GetTransformPtr()->GetInstanceID());
        }
        // Two frames: the first builds the caches, and in the second nothing has moved, so the
        // batch count read below belongs to a pure cached update.
        RenderSkinnedFrame();
        RenderSkinnedFrame();
        EXPECT_EQ(manager.GetLastBatchCount(), c.batches) << c.renderersOnOneRig << " on one rig";
        // The batch count alone would not notice a renderer left out, so each one's stamp must
        // also show the current frame.
        for (SkinRig* rig : rigs)
            for (InstanceID skinID : rig->skinIDs)
                EXPECT_EQ(static_cast<GameObject*>(Object::IDToPointer(skinID))->QueryComponent<SkinnedMeshRenderer>()->GetTransformUpdateStamp(), GetRendererTypeRegistry().GetCurrentFrame());
        // Freed within the loop, so this case's renderers don't count in the next case's batches.
        for (SkinRig* rig : rigs)
            delete rig;
    }
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
}

// Drives the job steps by hand, in the order mark pending, prepare, jobs, finish, to feed them
// more entries and a higher slice number than they have room for.
TEST(SkinnedMeshRendererManager, TheChangeJobsNeverWritePastTheirQueueOrTheirBitSets)
{
    SkinnedMeshRendererManager& manager = SkinManager();
    SkinRig rig(2);
    SkinRig other(2);
    // Two renderers that stay dirty (bones in another tree), so the queue has room for two; the
    // slices report the first one twice, three appends in all.
    SkinnedMeshRenderer& first = rig.AddSkin(other.root);
    SkinnedMeshRenderer& second = rig.AddSkin(other.root);
    first.SetRootBone(rig.bones[0]->GetTransformPtr()->GetInstanceID());
    second.SetRootBone(rig.bones[0]->GetTransformPtr()->GetInstanceID());
    RenderSkinnedFrame();
    // Moves the frame on without an update, so both stamps are one frame behind and the equalities
    // at the end can hold just through the job steps below.
    GetRendererTypeRegistry().AdvanceFrame();
    const int32_t frame = GetRendererTypeRegistry().GetCurrentFrame();
    RendererScene& scene = GetRendererScene();
    SkinnedMeshRendererManager::BeginFrameMarkPending(scene, frame);
    RendererJobDataHeader* data = SkinnedMeshRendererManager::PrepareTransformChangedJobs(scene, 1);
    ASSERT_NE(data, nullptr);
    data->frame = frame;
    data->systemBit = uint64_t(1) << GetRendererTypeRegistry().GetSystemID(kRendererSkinnedMesh);
    // First, second, first again: slice 0 takes the first entry and the refused slice the other
    // two, so the queue is asked for a third place when it has two.
    const TransformAccess accesses[] = {first.GetTransform()->GetTransformAccess(), second.GetTransform()->GetTransformAccess(),
                                        first.GetTransform()->GetTransformAccess()};
    const uint64_t masks[] = {data->systemBit, data->systemBit, data->systemBit};
    {
        LogCapture log;
        // Slices 0 to 15 have bit sets; a 16th is refused and its renderers still updated.
        SkinnedMeshRendererManager::TransformChangedJob(data, 0, accesses, masks, 1);
        SkinnedMeshRendererManager::TransformChangedJob(data, SkinnedMeshRendererManager::kMaxJobSlices, accesses + 1, masks + 1, 2);
        EXPECT_EQ(log.Entries().size(), 1u) << log.Text();
    }
    // Has to pick up whatever the full queue turned away, so that no renderer stays pending
    // afterwards.
    SkinnedMeshRendererManager::FinishTransformChangedJobs(data, 1);
    EXPECT_EQ(first.GetTransformUpdateStamp(), frame);
    EXPECT_EQ(second.GetTransformUpdateStamp(), frame) << "the renderer past the queue's end is updated in the finish step";
    EXPECT_EQ(manager.GetPendingCount(), 0);
}

// Selection works from the visible and offscreen bits alone: no frame is rendered first, so none
// of the three has a cache.
TEST(SkinnedMeshRendererManager, SelectionForTheSkinningStep)
{
    SkinnedMeshRendererManager& manager = SkinManager();
    SkinRig rig(2);
    SkinnedMeshRenderer& hidden = rig.AddSkin();
    SkinnedMeshRenderer& visible = rig.AddSkin();
    SkinnedMeshRenderer& offscreen = rig.AddSkin();
    manager.SetVisible(visible, true);
    offscreen.SetUpdateWhenOffscreen(true);
    dynamic_array<SkinnedMeshRenderer*> selected(kMemTempAlloc);
    manager.UpdateVisibleSkinnedMeshes(1, &selected);
    // Looks for membership and not an exact list, as the manager is shared and may hold other
    // renderers.
    auto contains = [&selected](SkinnedMeshRenderer* r) { return std::find(selected.begin(), selected.end(), r) != selected.end(); };
    EXPECT_TRUE(contains(&visible));
    EXPECT_TRUE(contains(&offscreen));
    EXPECT_FALSE(contains(&hidden));
    // Update type 0 takes only renderers with cloth, of which there are none.
    dynamic_array<SkinnedMeshRenderer*> cloth(kMemTempAlloc);
    // The visible and offscreen renderers would qualify by their bits, so an empty list shows that
    // cloth is a condition of its own for type 0.
    manager.UpdateVisibleSkinnedMeshes(0, &cloth);
    EXPECT_TRUE(cloth.empty());
}
