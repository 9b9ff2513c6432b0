// Binding an avatar to a scene: the test humanoid rig made as game objects whose skeleton IDs are
// their path hashes, bound with the hierarchy present and optimised away, the pose written back
// with its change marks, and bound transforms destroyed while bound.
#include <gtest/gtest.h>
#include <pthread.h>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimatedTransformWriter.h"
#include "Runtime/Animation/AvatarBinding.h"
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Animation/Tests/Support/ChangeWatch.h"
#include "Runtime/Animation/Tests/Support/HumanoidRig.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/CRC32.h"

namespace AvatarBindingTests
{
namespace anim = Morvane::animation;
namespace sk = Morvane::skeleton;
using Morvane::memory::ChainedAllocator;

namespace
{
uint32_t PathHash(const std::string& path)
{
    return ComputeCRC32(path.data(), path.size());
}

// A transform before its children, in their order (the rig is shallow enough to recurse).
void PreOrder(Transform& transform, std::vector<Transform*>& out)
{
    out.push_back(&transform);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        PreOrder(transform.GetChild(i), out);
}

// The test humanoid rig as game objects: node i is "B<i>" under its parent's object, the root
// "Rig"; every node's ID is its path hash, so the rig's constant binds to the scene.
class AvatarBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const sk::Node* nodes = m_Rig.skeleton->m_Node.Get();
        for (uint32_t i = 0; i < m_Rig.skeleton->m_Count; ++i)
        {
            const int32_t parent = nodes[i].m_ParentId;
            const std::string name = i == 0 ? "Rig" : "B" + std::to_string(i);
            GameObject* object = CreateGameObject(name.c_str(), true, "Transform", nullptr);
            object->GetTransformPtr()->SetLocalPosition(Vector3f(0.1f * float(i), 0.0f, 0.0f));
            if (parent >= 0)
                object->GetTransformPtr()->SetParent(m_Objects[size_t(parent)]->GetTransformPtr(), false);
            m_Objects.push_back(object);
            m_Paths.push_back(parent < 0 ? "" : (parent == 0 ? name : m_Paths[size_t(parent)] + "/" + name));
            m_Rig.skeleton->m_ID.Get()[i] = PathHash(m_Paths.back());
        }
        m_Human = anim::CreateAvatarConstant(m_Rig.skeleton, m_Rig.tPose, m_Rig.tPose, m_Rig.human, nullptr, -1, Morvane::math::XformIdentity(), m_Allocator);
        m_Generic = anim::CreateAvatarConstant(m_Rig.skeleton, m_Rig.tPose, m_Rig.tPose, nullptr, nullptr, -1, Morvane::math::XformIdentity(), m_Allocator);
    }
    void TearDown() override { DestroyObjectImmediately(m_Objects[0]); }

    Transform& RootTransform() { return *m_Objects[0]->GetTransformPtr(); }
    Transform& Node(int32_t i) { return *m_Objects[size_t(i)]->GetTransformPtr(); }
    GameObject* Child(const char* name, Transform& parent)
    {
        GameObject* object = CreateGameObject(name, true, "Transform", nullptr);
        object->GetTransformPtr()->SetParent(&parent, false);
        return object;
    }

    ChainedAllocator m_Allocator{65536, kMemAnimation};
    HumanoidRig::Rig m_Rig = HumanoidRig::Make(m_Allocator);
    anim::AvatarConstant* m_Human = nullptr;
    anim::AvatarConstant* m_Generic = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<std::string> m_Paths;
};
} // namespace

using AvatarBinding = AvatarBindingTest;

TEST_F(AvatarBinding, TheWalkHashesPathsInPreOrder)
{
    dynamic_array<TransformWalkRecord> records(kMemTempAlloc);
    WalkTransformHierarchy(RootTransform(), CRC32Init(), records, m_Human, true);
    ASSERT_EQ(records.size(), m_Objects.size());
    EXPECT_EQ(records[0].pathHash, 0u) << "the root's path is empty";
    std::vector<Transform*> preOrder;
    PreOrder(RootTransform(), preOrder);
    for (size_t i = 0; i < records.size(); ++i)
    {
        EXPECT_EQ(records[i].transform, preOrder[i]) << i;
        const int32_t node = records[i].skeletonIndex;
        ASSERT_GE(node, 0);
        EXPECT_EQ(records[i].transform, &Node(node));
        EXPECT_EQ(records[i].pathHash, PathHash(m_Paths[size_t(node)])) << m_Paths[size_t(node)];
    }
    // Without the skeleton the name-ID array decides, and this constant has none.
    records.clear();
    WalkTransformHierarchy(RootTransform(), CRC32Init(), records, m_Human, false);
    for (const TransformWalkRecord& record : records)
        EXPECT_EQ(record.skeletonIndex, -1);
}

TEST_F(AvatarBinding, AHumanoidBindsTheFirstTransformOfEachPathAndCopiesItsPose)
{
    // A later sibling with a bone's name hashes alike and loses; a transform of no node is left.
    GameObject* duplicate = Child("B2", Node(1));
    Child("Prop", Node(3));
    ::AvatarBinding* binding = CreateAvatarBinding(RootTransform(), *m_Human, m_Allocator);
    ASSERT_NE(binding, nullptr);
    ASSERT_EQ(binding->nodeCount, HumanoidRig::Rig::kNodeCount);
    EXPECT_EQ(binding->rootObjectID, m_Objects[0]->GetInstanceID());
    EXPECT_EQ(binding->exposedCount, 0);
    for (int32_t i = 0; i < binding->nodeCount; ++i)
    {
        EXPECT_EQ(binding->transforms[i], &Node(i)) << i;
        const Morvane::math::xform& x = binding->pose->m_X.Get()[i];
        EXPECT_FLOAT_EQ(x.t.x, 0.1f * float(i));
        EXPECT_EQ(x.s.x, 1.0f);
        EXPECT_EQ(x.q.w, 1.0f);
    }
    (void)duplicate;
    DestroyAvatarBinding(binding, m_Allocator);
    DestroyAvatarBinding(nullptr, m_Allocator);
}

TEST_F(AvatarBinding, AGenericAvatarBindsNothingAndKeepsTheIdentityPose)
{
    ::AvatarBinding* binding = CreateAvatarBinding(RootTransform(), *m_Generic, m_Allocator);
    ASSERT_NE(binding, nullptr);
    for (int32_t i = 0; i < binding->nodeCount; ++i)
    {
        EXPECT_EQ(binding->transforms[i], nullptr);
        EXPECT_EQ(binding->pose->m_X.Get()[i].t.x, 0.0f);
    }
    DestroyAvatarBinding(binding, m_Allocator);
}

TEST_F(AvatarBinding, WritesMarkOnlyWhatChangedAndSkipTheRootAndDestroyedTransforms)
{
    ChangeWatch watch;
    watch.Interest(RootTransform());
    ::AvatarBinding* binding = CreateAvatarBinding(RootTransform(), *m_Human, m_Allocator);
    ASSERT_NE(binding, nullptr);
    watch.Collect();
    sk::SkeletonPose& pose = *binding->pose;

    WriteSkeletonPoseToTransforms(*binding, pose, 1, watch.ExtraBit());
    EXPECT_TRUE(watch.Collect().empty()) << "the pose the binding copied changes nothing";

    // One leaf moves and one node turns to a zero quaternion, the root's pose is not written.
    const int32_t leaf = HumanoidRig::Rig::NodeOfPhalange(0, 4, 2);
    const int32_t turned = HumanoidRig::Rig::NodeOfBone(Morvane::human::kHead);
    ASSERT_EQ(Node(leaf).GetChildrenCount(), 0);
    pose.m_X.Get()[leaf].t = {5.0f, 6.0f, 7.0f, 0.0f};
    pose.m_X.Get()[turned].q = {0.0f, 0.0f, 0.0f, 0.0f};
    pose.m_X.Get()[0].t = {9.0f, 9.0f, 9.0f, 0.0f};
    WriteSkeletonPoseToTransforms(*binding, pose, 1, watch.ExtraBit());
    EXPECT_EQ(Node(leaf).GetLocalPosition(), Vector3f(5.0f, 6.0f, 7.0f));
    EXPECT_EQ(Node(turned).GetLocalRotation(), Quaternionf(0, 0, 0, 1)) << "a zero quaternion is written as the identity";
    EXPECT_EQ(RootTransform().GetLocalPosition(), Vector3f(0, 0, 0));
    std::map<Transform*, uint64_t> changed = watch.Collect();
    ASSERT_EQ(changed.size(), 1u) << "the identity was already there, so only the leaf changed";
    EXPECT_EQ(changed.begin()->first, &Node(leaf));
    EXPECT_EQ(changed.begin()->second, watch.MovesBit() | watch.ExtraBit());

    // A turn of a node with children marks them too; the extra mask reaches them as well.
    pose.m_X.Get()[turned].q = {0.0f, 0.6f, 0.0f, 0.8f};
    WriteSkeletonPoseToTransforms(*binding, pose, 1, 0);
    changed = watch.Collect();
    EXPECT_EQ(changed.size(), size_t(Node(turned).CountSubtree()));
    EXPECT_EQ(changed.count(&Node(turned)), 1u);
    EXPECT_EQ(changed[&Node(turned)], watch.MovesBit());

    // A destroyed bound transform is forgotten and later writes go on without it.
    DestroyObjectImmediately(m_Objects[size_t(leaf)]);
    EXPECT_EQ(binding->transforms[leaf], nullptr);
    pose.m_X.Get()[leaf].t = {1.0f, 1.0f, 1.0f, 0.0f};
    pose.m_X.Get()[1].t = {0.0f, 3.0f, 0.0f, 0.0f};
    WriteSkeletonPoseToTransforms(*binding, pose, 1, 0);
    EXPECT_EQ(Node(1).GetLocalPosition(), Vector3f(0.0f, 3.0f, 0.0f));
    DestroyAvatarBinding(binding, m_Allocator);
}

// The position-only write must mark exactly what the general write with a position marks.
TEST_F(AvatarBinding, APositionOnlyWriteMarksAsTheGeneralWriteOfAPosition)
{
    ChangeWatch watch;
    watch.Interest(RootTransform());
    watch.Collect();
    Transform& node = Node(HumanoidRig::Rig::NodeOfBone(Morvane::human::kHead));
    ASSERT_GT(node.GetChildrenCount(), 0) << "the marks must reach descendants";
    const Vector3f same = node.GetLocalPosition();
    const Vector3f moved(1.0f, 2.0f, 3.0f);

    AnimatedTransformWriter general(watch.ExtraBit());
    general.Write(node, &moved, nullptr, nullptr);
    const std::map<Transform*, uint64_t> expected = watch.Collect();
    ASSERT_EQ(expected.size(), size_t(node.CountSubtree()));
    node.SetLocalPosition(same);
    watch.Collect();

    AnimatedTransformWriter positions(watch.ExtraBit());
    positions.WritePosition(node, same);
    EXPECT_TRUE(watch.Collect().empty()) << "an unchanged position marks nothing";
    positions.WritePosition(node, moved);
    EXPECT_EQ(node.GetLocalPosition(), moved);
    EXPECT_EQ(watch.Collect(), expected);
}

TEST_F(AvatarBinding, TwoBindingsOfOneTransformBothForgetItWhenItGoes)
{
    ::AvatarBinding* first = CreateAvatarBinding(RootTransform(), *m_Human, m_Allocator);
    ::AvatarBinding* second = CreateAvatarBinding(RootTransform(), *m_Human, m_Allocator);
    DestroyAvatarBinding(first, m_Allocator);
    const int32_t node = HumanoidRig::Rig::NodeOfBone(Morvane::human::kLeftHand);
    DestroyObjectImmediately(m_Objects[size_t(node)]);
    EXPECT_EQ(second->transforms[node], nullptr);
    EXPECT_NE(second->transforms[node - 1], nullptr);
    DestroyAvatarBinding(second, m_Allocator);
}

TEST_F(AvatarBinding, TheOptimisedVariantExposesTheRootsChildrenThatNameNodes)
{
    // The name IDs of an optimised rig: the hash of each node's bare name.
    uint32_t* nameIDs = m_Allocator.AllocateArray<uint32_t>(HumanoidRig::Rig::kNodeCount);
    for (int32_t i = 0; i < HumanoidRig::Rig::kNodeCount; ++i)
    {
        const std::string name = i == 0 ? "" : "B" + std::to_string(i);
        nameIDs[i] = PathHash(name);
    }
    m_Human->m_SkeletonNameIDArray.Set(nameIDs);
    m_Human->m_SkeletonNameIDCount = HumanoidRig::Rig::kNodeCount;

    // Under the root: the rig's own child, a child named after a deep node, one of no node, one
    // with a skinned mesh rooted at a node, and one whose mesh names no node.
    const int32_t deep = HumanoidRig::Rig::NodeOfBone(Morvane::human::kRightFoot);
    GameObject* named = Child(("B" + std::to_string(deep)).c_str(), RootTransform());
    Child("Prop", RootTransform());
    Mesh* rooted = CreateObject<Mesh>();
    rooted->SetRootBoneNameHash(nameIDs[5]);
    Mesh* unknown = CreateObject<Mesh>();
    unknown->SetRootBoneNameHash(12345u);
    GameObject* skin = CreateGameObject("Body", true, "Transform", "SkinnedMeshRenderer", nullptr);
    skin->GetTransformPtr()->SetParent(&RootTransform(), false);
    skin->QueryComponent<SkinnedMeshRenderer>()->SetSharedMesh(rooted->GetInstanceID());
    GameObject* other = CreateGameObject("Cloak", true, "Transform", "SkinnedMeshRenderer", nullptr);
    other->GetTransformPtr()->SetParent(&RootTransform(), false);
    other->QueryComponent<SkinnedMeshRenderer>()->SetSharedMesh(unknown->GetInstanceID());

    ::AvatarBinding* binding = CreateExposedTransforms(RootTransform(), *m_Human, m_Allocator);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->nodeCount, 0);
    EXPECT_EQ(binding->pose, nullptr);
    ASSERT_EQ(binding->exposedCount, 3);
    EXPECT_EQ(binding->exposed[0].transform, &Node(1));
    EXPECT_EQ(binding->exposed[0].skeletonIndex, 1);
    EXPECT_EQ(binding->exposed[0].skinningRootIndex, 1);
    EXPECT_EQ(binding->exposed[1].transform, named->GetTransformPtr());
    EXPECT_EQ(binding->exposed[1].skeletonIndex, deep);
    EXPECT_EQ(binding->exposed[2].transform, skin->GetTransformPtr());
    EXPECT_EQ(binding->exposed[2].skeletonIndex, -1);
    EXPECT_EQ(binding->exposed[2].skinningRootIndex, 5);

    DestroyObjectImmediately(named);
    EXPECT_EQ(binding->exposed[1].transform, nullptr);
    DestroyAvatarBinding(binding, m_Allocator);
    DestroyObjectImmediately(rooted);
    DestroyObjectImmediately(unknown);
}

namespace
{
struct ChainWalk
{
    Transform* root;
    dynamic_array<TransformWalkRecord>* records;
};
void* WalkChain(void* argument)
{
    ChainWalk& walk = *static_cast<ChainWalk*>(argument);
    WalkTransformHierarchy(*walk.root, CRC32Init(), *walk.records, nullptr, true);
    return nullptr;
}
} // namespace

TEST_F(AvatarBinding, ADeepChainIsWalkedOnASmallStack)
{
    // 4,000 levels on a 128 KiB stack: a walk that recursed per level would overrun it.
    std::vector<GameObject*> chain;
    for (int i = 0; i < 4000; ++i)
    {
        chain.push_back(CreateGameObject("L", true, "Transform", nullptr));
        if (i > 0)
            chain.back()->GetTransformPtr()->SetParent(chain[size_t(i) - 1]->GetTransformPtr(), false);
    }
    // Not a temporary label: the array grows on the walking thread and is freed on this one.
    dynamic_array<TransformWalkRecord> records(kMemAnimation);
    ChainWalk walk{chain[0]->GetTransformPtr(), &records};
    // The main thread waits for the walk, so the transforms are not touched meanwhile.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 128 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, &WalkChain, &walk), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(records.size(), chain.size());
    EXPECT_EQ(records.back().transform, chain.back()->GetTransformPtr());
    EXPECT_EQ(records[2].pathHash, PathHash("L/L"));
    EXPECT_EQ(records.back().skeletonIndex, -1);
    DestroyObjectImmediately(chain[0]);
}
} // namespace AvatarBindingTests
