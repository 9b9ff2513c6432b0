/*
 * Drives the transform system through real game objects and hand-built storage blocks, and checks
 * change tracking, hierarchy notifications, world-space maths, reparenting, path search, loading
 * and serialization. A tree's nodes share one block of arrays indexed by slot, with the root on
 * slot 0 and nextIndex chaining the nodes, so many tests read those arrays directly beside the
 * transform calls. Tests on the global dispatches register systems, mark nodes as interested,
 * collect once to drop what the setup raised, then act and collect again. Fixture tests keep their
 * root objects in a list that must match the real roots when the test ends, because teardown
 * destroys exactly those.
 */
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include <cmath>
#include <functional>
#include <map>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Transform/RectTransform/RectTransform.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyCheck.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformWorldSpace.h"
#include "Runtime/Serialization/MemoryCacher.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

namespace
{
// An absolute tolerance that suits the small coordinates used here; the long-chain matrix test
// scales it by magnitude instead.
constexpr float kTolerance = 1e-4f;

void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance = kTolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Rotations q and -q are the same rotation.
void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b)
{
    // Both arguments must be unit length for this to mean anything. The dot product is the cosine
    // of half the angle between the rotations, so a tolerance of 1e-4 accepts a difference of up
    // to about 0.028 radians, or 1.6 degrees.
    EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, kTolerance) << a.x << " " << a.y << " " << a.z << " " << a.w;
}

// Fetches the transform afresh on each call, which matters where a test exchanges the transform
// object: a reference kept from before the exchange would name the old one.
Transform& T(GameObject& go)
{
    return *go.GetTransformPtr();
}

// The storage of the tree agrees with the transforms' own links (the engine's own check).
void ExpectConsistentTree(Transform& anyNode)
{
    core::string problem;
    EXPECT_TRUE(ValidateTransformHierarchy(anyNode, problem)) << problem.c_str();
}

// A change system per kind (translation, rotation, scale, self) on the global dispatch, with
// every node of the given trees interested.
class ChangeSystems
{
public:
    // The order of registration fixes the meaning of the index taken by Bit: 0 translation, 1
    // rotation, 2 scale, 3 self.
    ChangeSystems()
    {
        TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
        ids[0] = dispatch.RegisterSystem("TestTranslation", 1u << kTransformChangeTranslation);
        ids[1] = dispatch.RegisterSystem("TestRotation", 1u << kTransformChangeRotation);
        ids[2] = dispatch.RegisterSystem("TestScale", 1u << kTransformChangeScale);
        ids[3] = dispatch.RegisterSystem("TestSelf", 1u << kTransformChangeSelf);
    }
    // Runs when the test body ends, before the fixture destroys its objects. The loop takes
    // references because unregistering writes -1 back into the id.
    ~ChangeSystems()
    {
        for (int32_t& id : ids)
            GetTransformChangeDispatch().UnregisterSystem(id);
    }
    // The one must be 64 bits wide before the shift, since ids run up to 63.
    uint64_t Bit(int kind) const { return uint64_t(1) << ids[kind]; }
    uint64_t All() const { return Bit(0) | Bit(1) | Bit(2) | Bit(3); }
    // Expects the root of a tree: the walk starts at slot 0 whatever node is passed, and follows
    // nextIndex to the -1 at the end. Nodes added after the call are not marked by it.
    void Interest(Transform& root)
    {
        TransformAccess access = root.GetTransformAccess();
        for (int32_t slot = 0; slot != -1; slot = access.hierarchy->nextIndex[slot])
            for (int32_t id : ids)
                GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, uint32_t(slot), id, true);
    }
    // What each node collected for these systems, by transform.
    std::map<Transform*, uint64_t> Collect()
    {
        // Collecting consumes the bits: a second call with no change in between returns an empty
        // map. Only these four systems are asked for, so bits pending for others stay queued.
        dynamic_array<TransformAccess> accesses(kMemTempAlloc);
        dynamic_array<uint64_t> masks(kMemTempAlloc);
        uint32_t count = GetTransformChangeDispatch().GetChangedTransformsAndMasks(All(), accesses, masks);
        std::map<Transform*, uint64_t> result;
        // A missing key starts at zero, so the masks of a transform that is handed out more than
        // once are merged.
        for (uint32_t i = 0; i < count; ++i)
            result[accesses[i].hierarchy->transforms[accesses[i].index]] |= masks[i];
        return result;
    }
    // Ids as given by the global dispatch, each one the position of the system's bit in a change
    // mask.
    int32_t ids[4];
};

// Holds the objects a test creates as roots. Destroying a root takes its subtree along, so a test
// that gives a root a parent must remove it from the list, and one that detaches a child for good
// must add it.
class TransformTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (GameObject* go : m_Roots)
            DestroyGameObject(*go);
    }
    GameObject& Root(const char* name)
    {
        GameObject& go = MakeGameObject(name);
        m_Roots.push_back(&go);
        return go;
    }
    // Each entry has to be a live root object when TearDown runs; an object that is listed and
    // also lies below another entry would be destroyed twice.
    std::vector<GameObject*> m_Roots;
};
}

TEST(TransformHierarchy, ScaleKindsAndTheirCombination)
{
    // Kind 0 is a scale of about one, 1 is equal on all axes and 2 is non-uniform. An odd number
    // of negative axes adds 4: (-1, 1, 1) gives 2 + 4 = 6, while (-1, -1, 1) is a plain 2 because
    // the two mirrorings cancel.
    struct Case
    {
        Vector3f scale;
        uint32_t kind;
    } cases[] = {
        {{1, 1, 1.00005f}, 0}, {{1.00008f, 1.00016f, 1.00016f}, 0}, {{2, 2, 2}, 1},
        {{1, 2, 1}, 2},        {{-1, 1, 1}, 6},                     {{-1, -1, 1}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransformHierarchy::ClassifyScale(c.scale), c.kind) << c.scale.x << " " << c.scale.y << " " << c.scale.z;

    // The block is used without any Transform objects, so the nodes have to be taken and linked by
    // hand. Without the parent link node 1 would have no parent scale to combine with.
    TransformHierarchy* block = TransformHierarchy::Create(2, kMemTransform);
    TransformHierarchy::TakeFreeNodes(*block, 1);
    block->parentIndex[1] = 0;
    // Combining is not a plain OR of the kinds: non-uniform with uniform (2 and 1) gives 2, not 3,
    // and two mirrored scales lose the 4 again but stay non-uniform.
    struct Combined
    {
        Vector3f parent, child;
        uint32_t kind;
    } combined[] = {{{1, 2, 1}, {2, 2, 2}, 2}, {{-1, 1, 1}, {-1, 1, 1}, 2}, {{2, 2, 2}, {3, 3, 3}, 1}, {{-1, 1, 1}, {1, 1, 1}, 6}};
    for (const Combined& c : combined)
    {
        // Both nodes are rewritten in each pass, so no case depends on the one before it.
        TransformHierarchy::SetNodeTRS(*block, 0, Vector3f(), Quaternionf(), c.parent);
        TransformHierarchy::SetNodeTRS(*block, 1, Vector3f(), Quaternionf(), c.child);
        EXPECT_EQ(TransformHierarchy::GetCombinedScaleKind(*block, 1), c.kind);
    }
    TransformHierarchy::Destroy(block);
}

TEST(TransformChangeDispatch, SixtyFourSystemsThenAnErrorAndFreedBitsAreReused)
{
    // A private dispatch rather than the global one, so ids start at 0 and all 64 places are free.
    TransformChangeDispatch dispatch;
    // Ids come in ascending order. The assertion is fatal because the steps below need a dispatch
    // that is exactly full.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(dispatch.RegisterSystem("s", 1), i);
    LogCapture log;
    EXPECT_EQ(dispatch.RegisterSystem("extra", 1), -1);
    EXPECT_NE(log.Text().find("Only up to 64 systems are supported in TransformChangeDispatch"), std::string::npos);
    // Unregistering takes the id by reference and resets it to -1, hence a variable rather than a
    // literal.
    int32_t five = 5;
    dispatch.UnregisterSystem(five);
    EXPECT_EQ(five, -1);
    EXPECT_EQ(dispatch.GetSystemsForChangeTypes(1) & (uint64_t(1) << 5), 0u);
    // The only free bit is 5. The newcomer asks for change type 2 while the other 63 asked for
    // type 1, so the systems for type 2 are exactly 1 << 5 = 32.
    EXPECT_EQ(dispatch.RegisterSystem("again", 2), 5);
    EXPECT_EQ(dispatch.GetSystemsForChangeTypes(2), uint64_t(1) << 5);
}

TEST(TransformChangeDispatch, DestroyingAQueuedBlockKeepsTheOthersPositions)
{
    // The global queue may already hold blocks of its own, so sizes are compared with the count
    // taken here instead of with zero.
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    size_t before = dispatch.GetQueue().size();
    TransformHierarchy* blocks[4];
    for (TransformHierarchy*& block : blocks)
    {
        block = TransformHierarchy::Create(1, kMemTransform);
        block->changedSummary = uint64_t(1) << 62;
        dispatch.QueueHierarchy(*block);
    }
    // Taking the second of four leaves a hole in the middle of the queue, the case in which
    // another block's stored position has to be corrected.
    TransformHierarchy::Destroy(blocks[1]);
    const dynamic_array<TransformHierarchy*>& queue = dispatch.GetQueue();
    EXPECT_EQ(queue.size(), before + 3);
    // The rule under test: each queued block knows its own position in the queue. It is checked
    // over the whole queue and does not depend on how the hole was closed.
    for (size_t i = 0; i < queue.size(); ++i)
        EXPECT_EQ(queue[i]->queueIndex, int32_t(i));
    // Index 1 is left out because that block is already destroyed.
    for (int i : {0, 2, 3})
        TransformHierarchy::Destroy(blocks[i]);
    EXPECT_EQ(queue.size(), before);
}

TEST(TransformHierarchyChangeDispatch, ThirtyOneSlotsThenAnErrorAndFreedSlotsAreReused)
{
    TransformHierarchyChangeDispatch dispatch;
    // A null callback is accepted at registration; nothing is notified in this test.
    for (int i = 0; i < 31; ++i)
        ASSERT_EQ(dispatch.RegisterSystem("s", 1, nullptr), i);
    LogCapture log;
    EXPECT_EQ(dispatch.RegisterSystem("extra", 1, nullptr), -1);
    EXPECT_NE(log.Text().find("TransformHierarchyChangeDispatch only supports up to 31 systems"), std::string::npos);
    // The freed slot is 3, so the next registration must return 3 although its kind mask differs.
    int32_t three = 3;
    dispatch.UnregisterSystem(three);
    EXPECT_EQ(dispatch.RegisterSystem("again", 2, nullptr), 3);
}

TEST(TransformHierarchyChangeDispatch, KindMasksSelectTheNotifications)
{
    // Static because the callback is a lambda without captures; it is reset on the next line so
    // that a repeated run starts from zero.
    static int s_Calls;
    s_Calls = 0;
    TransformHierarchyChangeDispatch dispatch;
    // 15 is 1 + 2 + 4 + 8, so the system asks for four kinds and not for 16, the replacement of a
    // transform.
    int32_t id = dispatch.RegisterSystem("fifteen", 15, [](const TransformAccess*, uint32_t) { ++s_Calls; });
    TransformHierarchy* block = TransformHierarchy::Create(1, kMemTransform);
    TransformHierarchy::TakeFreeNodes(*block, 0);
    // The block has no Transform to maintain it, so the size of the one-node subtree is written by
    // hand.
    block->subtreeSize[0] = 1;
    TransformHierarchyChangeDispatch::SetSystemInterested(*block, 0, id, true);
    // Five kinds are sent and four match the mask, which gives four calls.
    for (uint32_t kind : {1u, 2u, 4u, 8u, 16u})
        dispatch.NotifyNode(TransformAccess{block, 0}, kind);
    EXPECT_EQ(s_Calls, 4) << "not told about replaced transforms";
    // The kind mask also filters the subtree and ancestor forms, so the count stays at four.
    dispatch.NotifySubtree(*block, 0, 16);
    dispatch.NotifyAncestors(*block, 0, 16);
    EXPECT_EQ(s_Calls, 4);
    // Slot 0 has no parent, yet the call is heard: the walk over the ancestors includes the node
    // it starts from. The count goes from four to five.
    dispatch.NotifyAncestors(*block, 0, 2);
    EXPECT_EQ(s_Calls, 5);
    TransformHierarchy::Destroy(block);
}

TEST_F(TransformTest, EachSetterRaisesExactlyItsChangeBits)
{
    GameObject& parent = Root("P");
    GameObject& child = MakeGameObject("C", &parent);
    GameObject& grandchild = MakeGameObject("G", &child);
    ChangeSystems systems;
    systems.Interest(T(parent));
    // Drops whatever creating the objects and marking them left pending, so the first case sees
    // only its own bits.
    systems.Collect();
    const uint64_t t = systems.Bit(0), r = systems.Bit(1), s = systems.Bit(2), self = systems.Bit(3);
    // The cases run in order on the same parent, so each value meant as a change must differ from
    // what the earlier cases left behind. The self bit belongs only to the node that was set.
    // Rotating the parent also moves its descendants, which therefore get translation as well as
    // rotation, and a scale raises all three on them.
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*set)(Transform&);
        uint64_t node, descendants;
    } cases[] = {
        {"position", [](Transform& x) { x.SetLocalPosition(Vector3f(1, 2, 3)); }, self | t, t},
        {"rotation", [](Transform& x) { x.SetLocalRotation(Quaternionf(0, 0.6f, 0, 0.8f)); }, self | r, t | r},
        {"scale", [](Transform& x) { x.SetLocalScale(Vector3f(2, 1, 1)); }, self | s, t | r | s},
        {"world position", [](Transform& x) { x.SetPosition(Vector3f(4, 0, 0)); }, self | t, t},
        {"world rotation", [](Transform& x) { x.SetRotation(Quaternionf(0.6f, 0, 0, 0.8f)); }, self | r, t | r},
        {"position and rotation", [](Transform& x) { x.SetPositionAndRotation(Vector3f(5, 0, 0), Quaternionf(0, 0, 0.6f, 0.8f)); },
         self | t | r, t | r},
        {"same position", [](Transform& x) { x.SetLocalPosition(x.GetLocalPosition()); }, 0, 0},
        {"negative zero", [](Transform& x) { x.SetLocalPosition(Vector3f(0, 0, 0)); }, 0, 0},
    };
    for (const Case& c : cases)
    {
        // The parent is first put at -0 and that change is collected. Setting +0 afterwards must
        // raise nothing, since the two compare equal although their bits differ.
        if (std::string(c.name) == "negative zero")
        {
            T(parent).SetLocalPosition(Vector3f(-0.0f, 0.0f, 0.0f));
            systems.Collect();
        }
        c.set(T(parent));
        // Looking up a transform that was not collected yields 0, which is what the two cases
        // without a change rely on.
        std::map<Transform*, uint64_t> got = systems.Collect();
        EXPECT_EQ(got[&T(parent)], c.node) << c.name;
        EXPECT_EQ(got[&T(child)], c.descendants) << c.name;
        EXPECT_EQ(got[&T(grandchild)], c.descendants) << c.name;
        EXPECT_TRUE(systems.Collect().empty()) << c.name << ": a second collection finds nothing";
    }
}

TEST_F(TransformTest, RotationsAreStoredNormalisedAndUnchangedValuesQueueNothing)
{
    GameObject& go = Root("R");
    // The has-changed system must exist, because the two checks below are about a block on which
    // no other system has raised a bit.
    ASSERT_NE(Transform::GetHasChangedSystem(), -1);
    EXPECT_EQ(T(go).GetTransformAccess().hierarchy->queueIndex, -1) << "only the has-changed bit is raised: never queued";
    EXPECT_EQ(GetTransformChangeDispatch().CountPotentiallyChanged(~GetTransformChangeDispatch().GetHasChangedSystems()), 0u);
    ChangeSystems systems;
    systems.Interest(T(go));
    // A quaternion of length zero cannot be normalised and is stored as the identity.
    T(go).SetLocalRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(T(go).GetLocalRotation(), Quaternionf::identity());
    // Emptied before the queue is measured, so that an entry left from the first set cannot hide
    // one added by the second.
    systems.Collect();
    size_t queued = GetTransformChangeDispatch().GetQueue().size();
    // (0, 0, 0, 2) normalises to (0, 0, 0, 1), which is already stored. The comparison has to
    // happen after normalising, or this would count as a change.
    T(go).SetLocalRotation(Quaternionf(0, 0, 0, 2));
    EXPECT_EQ(T(go).GetLocalRotation(), Quaternionf::identity());
    EXPECT_EQ(GetTransformChangeDispatch().GetQueue().size(), queued);
    EXPECT_TRUE(systems.Collect().empty());
}

TEST_F(TransformTest, CollectionInJobsKeepsOtherSystemsBitsQueued)
{
    ChangeSystems systems;
    std::vector<GameObject*> trees;
    // Enough blocks for several jobs and enough nodes that the walk is worth them.
    for (int i = 0; i < 12; ++i)
    {
        trees.push_back(&Root("tree"));
        systems.Interest(T(*trees.back()));
        for (int k = 0; k < 700; ++k)
            MakeGameObject("leaf", trees.back());
    }
    // Clears the setup so that only the moves below are pending.
    systems.Collect();
    for (GameObject* go : trees)
        T(*go).SetLocalPosition(Vector3f(1, 1, 1));
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    dynamic_array<TransformAccess> out(kMemTempAlloc);
    // 12 and not 12 times 701: the leaves were created after Interest walked each tree, so only
    // the roots are marked. The second call finds nothing because the first consumed the
    // translation bits.
    EXPECT_EQ(dispatch.GetChangedTransforms(systems.ids[0], out), 12u);
    EXPECT_EQ(dispatch.GetChangedTransforms(systems.ids[0], out), 0u);
    for (GameObject* go : trees)
        EXPECT_GE(go->GetTransformPtr()->GetHierarchyNoSync()->queueIndex, 0) << "the self system has not collected yet";
    // Asking also consumes: the first call reports the pending self bits and clears them, so the
    // same question then gets the answer no.
    EXPECT_TRUE(dispatch.AnyChanged(systems.Bit(3)));
    EXPECT_FALSE(dispatch.AnyChanged(systems.Bit(3)));
}

TEST_F(TransformTest, CallingThreadCollectionHandsOutInQueueOrderAndClearingKeepsOtherSystems)
{
    ChangeSystems systems;
    std::vector<Transform*> moved;
    for (int i = 0; i < 40; ++i)
    {
        moved.push_back(&T(Root("tree")));
        systems.Interest(*moved.back());
    }
    // Starts from nothing pending, so the queue order comes from the moves alone. Their x is i + 1
    // and never zero, so tree 0 changes as well.
    systems.Collect();
    // Queued in reverse creation order: the hand-out follows the queue, not the creation.
    for (size_t i = moved.size(); i-- > 0;)
        moved[i]->SetLocalPosition(Vector3f(float(i) + 1.0f, 0, 0));
    // Passed through the userData pointer because the callback cannot capture locals.
    struct Received
    {
        std::vector<Transform*> transforms;
        std::vector<uint64_t> masks;
        int batches = 0;
    } received;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // Everything runs as job 0 on this thread, so the callback may append to the vectors without a
    // lock.
    dispatch.GetChangedOnCallingThread(systems.Bit(0), [](void* userData, int job, const TransformAccess* accesses, const uint64_t* masks, int count) {
        Received& into = *static_cast<Received*>(userData);
        EXPECT_EQ(job, 0);
        EXPECT_LE(count, TransformChangeDispatch::kBatchSize);
        ++into.batches;
        for (int i = 0; i < count; ++i)
        {
            into.transforms.push_back(accesses[i].hierarchy->transforms[accesses[i].index]);
            into.masks.push_back(masks[i]);
        }
    }, &received);
    // Forty single-node trees fill two batches only while kBatchSize is between 20 and 39; a
    // change to that constant has to be followed here.
    EXPECT_EQ(received.batches, 2);
    ASSERT_EQ(received.transforms.size(), moved.size());
    for (size_t i = 0; i < moved.size(); ++i)
    {
        // The moves ran from the last tree to the first, so entry 0 must be moved[39] and entry 39
        // must be moved[0].
        EXPECT_EQ(received.transforms[i], moved[moved.size() - 1 - i]);
        // The self bit is pending on the same nodes, but the masks carry only the bits that were
        // asked for.
        EXPECT_EQ(received.masks[i], systems.Bit(0));
    }
    // The self system still has every move; clearing it hands nothing out and leaves the
    // rotation system (with nothing of its own) and a later move unaffected.
    for (Transform* transform : moved)
        EXPECT_GE(transform->GetHierarchyNoSync()->queueIndex, 0);
    // The self bits were the last ones pending, so clearing them also takes each block out of the
    // queue and its index returns to -1.
    dispatch.ClearChanged(systems.Bit(3));
    for (Transform* transform : moved)
        EXPECT_EQ(transform->GetHierarchyNoSync()->queueIndex, -1);
    EXPECT_TRUE(systems.Collect().empty());
    // Tree 7 stood at x = 8, so 100 is a real change. It must be queued and collected normally
    // after the clear.
    moved[7]->SetLocalPosition(Vector3f(100, 0, 0));
    const std::map<Transform*, uint64_t> after = systems.Collect();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after.begin()->first, moved[7]);
    EXPECT_EQ(after.begin()->second, systems.Bit(0) | systems.Bit(3));
}

TEST_F(TransformTest, WorldSpaceRoundTripsUnderNonUniformAndNegativeScale)
{
    GameObject& parent = Root("P");
    GameObject& child = MakeGameObject("C", &parent);
    GameObject& grandchild = MakeGameObject("G", &child);
    T(parent).SetLocalPosition(Vector3f(1, -2, 3));
    // This quaternion is not unit length (its squared length is 1.02); the setter normalises it.
    T(parent).SetLocalRotation(Quaternionf(0.2f, 0.4f, -0.1f, 0.9f));
    T(child).SetLocalPosition(Vector3f(0.5f, 1, -1));
    T(child).SetLocalRotation(Quaternionf(-0.3f, 0.1f, 0.5f, 0.8f));
    T(grandchild).SetLocalPosition(Vector3f(2, 0, 1));
    // The three scales cover no mirroring, one mirrored axis and two. The child's scale mirrors z
    // as well, so mirrorings are combined along the chain.
    for (Vector3f scale : {Vector3f(2, 3, 0.5f), Vector3f(-1, 2, 2), Vector3f(-2, -1, 3)})
    {
        T(parent).SetLocalScale(scale);
        T(child).SetLocalScale(Vector3f(scale.z, 1, -1.5f));
        // Both matrices are read after the two scales are set. The pose given to the grandchild
        // further down carries over into the next pass, so later passes start from a different
        // local pose.
        Matrix4x4f toWorld = T(grandchild).GetLocalToWorldMatrix();
        Matrix4x4f toLocal = T(grandchild).GetWorldToLocalMatrix();
        Vector3f point(0.3f, -0.7f, 1.1f);
        Vector3f world = T(grandchild).TransformPoint(point);
        ExpectNear(toWorld.MultiplyPoint3(point), world);
        ExpectNear(toLocal.MultiplyPoint3(world), point);
        // The origin maps to the translation column, so the position must agree with the matrix.
        ExpectNear(T(grandchild).GetPosition(), toWorld.MultiplyPoint3(Vector3f()));
        // The two matrices without scale must be inverses of each other even where the parents are
        // mirrored.
        ExpectNear(T(grandchild).GetWorldToLocalMatrixNoScale().MultiplyPoint3(T(grandchild).GetLocalToWorldMatrixNoScale().MultiplyPoint3(point)),
                   point);

        Vector3f target(4, 5, -6);
        // Setting a world position runs the target back through the parents' scales. None of these
        // is zero, so the target can be reached within the tolerance.
        T(grandchild).SetPosition(target);
        ExpectNear(T(grandchild).GetPosition(), target);
        // Normalised first because the comparison below needs unit quaternions.
        Quaternionf rotation = NormalizeSafeRotation(Quaternionf(0.1f, 0.7f, 0.2f, 0.6f));
        T(grandchild).SetRotation(rotation);
        ExpectSameRotation(T(grandchild).GetRotation(), rotation);
        Vector3f direction = Normalize(Vector3f(1, 2, 3));
        ExpectNear(T(grandchild).InverseTransformDirection(T(grandchild).TransformDirection(direction)), direction);

        // The lossy scale is the scale matrix's diagonal bit for bit, at the root and below it.
        for (GameObject* node : {&parent, &child, &grandchild})
        {
            Matrix3x3f m;
            T(*node).GetWorldScaleMatrix(m);
            const Vector3f lossy = T(*node).GetApproximateWorldScale();
            // Exact equality is intended: both values must come out of the same arithmetic, so
            // even a reordering of the operations on one side can break this.
            EXPECT_EQ(lossy.x, m.Get(0, 0)) << node->GetName();
            EXPECT_EQ(lossy.y, m.Get(1, 1)) << node->GetName();
            EXPECT_EQ(lossy.z, m.Get(2, 2)) << node->GetName();
        }
    }
}

// The one-pass matrices follow the tree list, not the slot order: after a detach the freed slot
// goes to a newcomer below a node of a higher slot, so a child's slot precedes its parent's.
TEST_F(TransformTest, OnePassWorldMatricesMatchThePerNodeWalk)
{
    GameObject& a = Root("A");
    GameObject& b = MakeGameObject("B", &a);
    GameObject& c = MakeGameObject("C", &a);
    GameObject& d = MakeGameObject("D", &c);
    // A chain of a hundred: rounding differences must stay small along it.
    Transform* deepest = &T(d);
    for (int i = 0; i < 100; ++i)
        deepest = MakeGameObject("chain", &deepest->GetGameObject()).GetTransformPtr();
    // Frees B's slot, which lies below the slots of C and D.
    ASSERT_TRUE(T(b).SetParent(nullptr, false));
    m_Roots.push_back(&b);
    GameObject& e = MakeGameObject("E", &d);
    // Guards the setup: E took the freed slot and now precedes its parent D. If slots were handed
    // out differently, the test would no longer cover a child that comes before its parent.
    ASSERT_LT(T(e).GetNodeIndexNoSync(), T(d).GetNodeIndexNoSync());
    T(a).SetLocalPosition(Vector3f(1, -2, 3));
    T(a).SetLocalRotation(Quaternionf(0.2f, 0.4f, -0.1f, 0.9f));
    T(a).SetLocalScale(Vector3f(-1, 2, 0.5f));
    T(c).SetLocalPosition(Vector3f(0.5f, 1, -1));
    T(c).SetLocalRotation(Quaternionf(-0.3f, 0.1f, 0.5f, 0.8f));
    T(c).SetLocalScale(Vector3f(2, 2, 2));
    // A zero on x makes D's matrix singular, which the pass must carry down to E and the chain.
    T(d).SetLocalScale(Vector3f(0, 1, -3));
    T(e).SetLocalPosition(Vector3f(2, 0, 1));
    T(e).SetLocalRotation(Quaternionf(0.1f, 0.7f, 0.2f, 0.6f));
    // Each link turns about y by 2 * atan(0.01), about 0.02 radians, so the hundred links add up
    // to roughly 2 radians and any drift has room to show.
    for (Transform* t = deepest; t != &T(d); t = t->GetParent())
        t->SetLocalRotation(Quaternionf(0.0f, 0.01f, 0.0f, 1.0f));

    TransformAccess access = T(a).GetTransformAccess();
    const TransformHierarchy& block = *access.hierarchy;
    // A marker value that no matrix here is expected to produce, used to tell written slots from
    // untouched ones.
    Matrix4x4f untouched;
    for (int i = 0; i < 16; ++i)
        untouched.m_Data[i] = 12345.0f;
    // Sized by capacity and not by node count, since the result is indexed by slot and free slots
    // lie among the used ones.
    std::vector<Matrix4x4f> matrices(block.capacity, untouched);
    CalculateLocalToWorldMatrices(block, matrices.data());

    uint32_t visited = 0;
    for (int32_t slot = 0; slot != -1; slot = block.nextIndex[slot], ++visited)
    {
        Matrix4x4f expected = block.transforms[slot]->GetLocalToWorldMatrix();
        // Relative above a magnitude of one: an element of 50 may differ by 0.005, while one below
        // 1 keeps the plain 1e-4.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(matrices[size_t(slot)].m_Data[i], expected.m_Data[i], 1e-4f * std::max(1.0f, std::fabs(expected.m_Data[i])))
                << "slot " << slot << " element " << i;
    }
    // Proves that the list reached each node of the tree, without which the comparison above could
    // pass on a short list.
    EXPECT_EQ(visited, block.subtreeSize[0]);
    // Free slots are chained through the same nextIndex array, starting at firstFreeIndex.
    for (int32_t slot = block.firstFreeIndex; slot != -1; slot = block.nextIndex[slot])
        EXPECT_EQ(matrices[size_t(slot)].m_Data[0], 12345.0f) << "free slot " << slot << " was written";
}

TEST_F(TransformTest, NegativeAndZeroParentScales)
{
    GameObject& parent = Root("P");
    GameObject& child = MakeGameObject("C", &parent);
    // Mirroring on x reverses the sense of a turn about y: the child's local y of 0.7071 appears
    // as -0.7071 in the world, with w unchanged.
    T(parent).SetLocalScale(Vector3f(-1, 1, 1));
    T(child).SetLocalRotation(Quaternionf(0, 0.7071068f, 0, 0.7071068f));
    Quaternionf world = T(child).GetRotation();
    EXPECT_NEAR(world.y, -0.7071068f, 1e-6f);
    EXPECT_NEAR(world.w, 0.7071068f, 1e-6f);

    // Directions keep the sign of a scale and drop its size: with -2 on x, (1, 0, 0) becomes (-1,
    // 0, 0) and not (-2, 0, 0).
    T(parent).SetLocalScale(Vector3f(-2, 1, 1));
    T(child).SetLocalRotation(Quaternionf::identity());
    ExpectNear(T(child).TransformDirection(Vector3f(1, 0, 0)), Vector3f(-1, 0, 0));
    T(parent).SetLocalScale(Vector3f(2, 2, 2));
    // (0.6, 0.8, 0) has length 1 and must keep it under a scale of two.
    EXPECT_NEAR(Magnitude(T(child).TransformDirection(Vector3f(0.6f, 0.8f, 0))), 1.0f, kTolerance);

    // With a zero scale no local x can reach world x = 5. The result must be 0 rather than an
    // infinity from dividing by the scale.
    T(parent).SetLocalScale(Vector3f(0, 1, 1));
    T(child).SetPosition(Vector3f(5, 1, 1));
    EXPECT_EQ(T(child).GetLocalPosition().x, 0.0f);
    Matrix4x4f toLocal = T(child).GetWorldToLocalMatrix();
    // The inverse gets a row of zeros for the collapsed axis, again instead of infinities.
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(toLocal.Get(0, column), 0.0f);
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPoseOrTheLocalPose)
{
    GameObject& a = Root("A");
    GameObject& b = Root("B");
    GameObject& moving = MakeGameObject("M", &a);
    GameObject& below = MakeGameObject("N", &moving);
    T(a).SetLocalPosition(Vector3f(1, 2, 3));
    T(a).SetLocalRotation(NormalizeSafeRotation(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)));
    // Both parents are scaled uniformly, so moving between them introduces no shear and the world
    // scale can be kept.
    T(a).SetLocalScale(Vector3f(2, 2, 2));
    T(b).SetLocalPosition(Vector3f(-4, 0, 1));
    T(b).SetLocalRotation(NormalizeSafeRotation(Quaternionf(0.5f, -0.2f, 0.1f, 0.8f)));
    T(b).SetLocalScale(Vector3f(0.5f, 0.5f, 0.5f));
    T(moving).SetLocalPosition(Vector3f(1, 1, 0));
    T(moving).SetLocalScale(Vector3f(1, 3, 2));
    T(below).SetLocalPosition(Vector3f(0, 2, 0));

    // World values are saved before the move; below is included because a child must follow
    // without being touched itself.
    Vector3f position = T(moving).GetPosition();
    Quaternionf rotation = T(moving).GetRotation();
    Vector3f scale = T(moving).GetApproximateWorldScale();
    Vector3f belowPosition = T(below).GetPosition();
    Vector3f belowLocal = T(below).GetLocalPosition();
    ASSERT_TRUE(T(moving).SetParent(&T(b), true));
    ExpectNear(T(moving).GetPosition(), position);
    ExpectSameRotation(T(moving).GetRotation(), rotation);
    // The world scale is 2 * (1, 3, 2) = (2, 6, 4). Under B's 0.5 the local scale has to become
    // (4, 12, 8) to keep it.
    ExpectNear(T(moving).GetApproximateWorldScale(), scale);
    ExpectNear(T(below).GetPosition(), belowPosition);
    // Exact: only the moved node's local values are rewritten, never those of its children.
    EXPECT_EQ(T(below).GetLocalPosition(), belowLocal);
    // Shows that the world pose was kept by rewriting the local position, not by chance.
    EXPECT_FALSE(T(moving).GetLocalPosition() == Vector3f(1, 1, 0));

    Vector3f local = T(moving).GetLocalPosition();
    // With false the local values are carried over unchanged, so the world pose is allowed to
    // jump.
    ASSERT_TRUE(T(moving).SetParent(&T(a), false));
    EXPECT_EQ(T(moving).GetLocalPosition(), local);
    ExpectConsistentTree(T(a));
    ExpectConsistentTree(T(b));
}

TEST_F(TransformTest, StorageSplitsMergesAndReusesFreedSlots)
{
    GameObject& a = Root("A");
    // A lone transform has a block with no spare slot.
    EXPECT_EQ(T(a).GetTransformAccess().hierarchy->capacity, 1u);
    GameObject& b = Root("B");
    ASSERT_TRUE(T(b).SetParent(&T(a), false));
    // B is no root now: A's destruction takes it, and destroying it again would touch a freed object.
    m_Roots.pop_back();
    EXPECT_EQ(T(a).GetHierarchyNoSync()->capacity, 4u) << "two nodes needed, doubled";
    GameObject& c = MakeGameObject("C", &b);
    GameObject& d = MakeGameObject("D", &c);
    MakeGameObject("E", &a);
    ExpectConsistentTree(T(a));

    // Detach B's subtree of three: a block of exactly three with B on slot 0.
    uint32_t freedSlot = T(b).GetNodeIndexNoSync();
    // B's slot was read just before this call because detaching gives B a new block and a new
    // index.
    ASSERT_TRUE(T(b).SetParent(nullptr, false));
    m_Roots.push_back(&b);
    EXPECT_EQ(T(b).GetHierarchyNoSync()->capacity, 3u);
    EXPECT_EQ(T(b).GetNodeIndexNoSync(), 0u);
    EXPECT_EQ(T(b).GetHierarchyNoSync()->parentIndex[0], -1);
    ExpectConsistentTree(T(b));
    ExpectConsistentTree(T(a));
    // B's old slot must be at the head of the free list, since the next newcomer takes the head.
    EXPECT_EQ(T(a).GetHierarchyNoSync()->firstFreeIndex, int32_t(freedSlot));

    // A newcomer takes the freed slot first.
    GameObject& f = Root("F");
    ASSERT_TRUE(T(f).SetParent(&T(a), false));
    m_Roots.pop_back();
    EXPECT_EQ(T(f).GetNodeIndexNoSync(), freedSlot);
    ExpectConsistentTree(T(a));

    // Moves within one tree, into another tree and back; the storage follows every time.
    ASSERT_TRUE(T(d).SetParent(&T(b), false));
    // D now hangs beside C instead of below it, so the next step moves C alone.
    ExpectConsistentTree(T(b));
    ASSERT_TRUE(T(c).SetParent(&T(f), true));
    ExpectConsistentTree(T(a));
    ExpectConsistentTree(T(b));
    // Puts B, with D below it, under C in A's tree. B stops being a root and has to leave the
    // list, or TearDown would destroy it twice.
    ASSERT_TRUE(T(b).SetParent(&T(c), true));
    m_Roots.erase(std::find(m_Roots.begin(), m_Roots.end(), &b));
    ExpectConsistentTree(T(a));
    // A, E, F, C, B and D: everything is back in one tree. D lies below B, C, F and A, which makes
    // the next call an attempt to close a cycle.
    EXPECT_EQ(T(a).GetRoot()->CountSubtree(), 6u);
    EXPECT_FALSE(T(a).SetParent(&T(d), true)) << "a transform cannot go below its own descendant";
    ExpectConsistentTree(T(a));
}

// Each broken rule of the storage is found and named; restored, the tree passes again.
TEST_F(TransformTest, TheHierarchyCheckNamesEachBrokenRule)
{
    GameObject& a = Root("A");
    GameObject& b = MakeGameObject("B", &a);
    GameObject& c = MakeGameObject("C", &b);
    MakeGameObject("D", &a);
    // The arrays are written directly, past the calls that keep them in agreement.
    TransformHierarchy& block = *T(a).GetHierarchyNoSync();
    const uint32_t bSlot = T(b).GetNodeIndexNoSync();
    const uint32_t cSlot = T(c).GetNodeIndexNoSync();
    struct Case
    {
        const char* name;
        std::function<void(bool)> breakOrRestore; // true breaks, false restores
        const char* rule;
    };
    // The right values are read before any case runs. The lambdas capture by reference, so these
    // must live as long as the cases do.
    const int32_t cParent = block.parentIndex[cSlot];
    const uint32_t bSize = block.subtreeSize[bSlot];
    const int32_t bNext = block.nextIndex[bSlot];
    // For instance, the first case names slot 0 (A) as C's parent although C is linked to B, and
    // the last ends the list at B so that the remaining nodes are never reached.
    Case cases[] = {
        {"parent slot", [&](bool on) { block.parentIndex[cSlot] = on ? 0 : cParent; }, "parent slot"},
        {"subtree size", [&](bool on) { block.subtreeSize[bSlot] = on ? bSize + 1 : bSize; }, "subtree size"},
        {"slot's transform", [&](bool on) { block.transforms[cSlot] = on ? &T(b) : &T(c); }, "names another transform"},
        {"tree list", [&](bool on) { block.nextIndex[bSlot] = on ? -1 : bNext; }, "tree list ends"},
    };
    for (Case& k : cases)
    {
        core::string problem;
        // The tree has to be intact before each break; otherwise a rule left broken by an earlier
        // case could be reported in place of this one.
        ASSERT_TRUE(ValidateTransformHierarchy(T(c), problem)) << k.name << ": " << problem.c_str();
        k.breakOrRestore(true);
        EXPECT_FALSE(ValidateTransformHierarchy(T(c), problem)) << k.name;
        EXPECT_NE(std::string(problem.c_str()).find(k.rule), std::string::npos) << k.name << ": " << problem.c_str();
        if (std::string(k.name) == "subtree size")
        {
            // The check that runs after each reparenting reports it as an assertion, where the
            // engine was built with assertions (always in the sanitized build); a Release engine
            // leaves the check out and says nothing.
#if defined(ZELKO_SANITIZED_BUILD)
            EXPECT_TRUE(IsTransformHierarchyCheckedAfterMutation());
#endif
            LogCapture log;
            CheckTransformHierarchyAfterMutation(T(a));
            // Exactly one report when the check is compiled in, so that a single broken block does
            // not flood the log.
            EXPECT_EQ(CountOccurrences(log.Text(), "The transform hierarchy is inconsistent: slot"),
                      IsTransformHierarchyCheckedAfterMutation() ? 1 : 0)
                << log.Text();
        }
        // Restored before the next case and before TearDown, which destroys the objects through
        // these same links.
        k.breakOrRestore(false);
        EXPECT_TRUE(ValidateTransformHierarchy(T(c), problem)) << k.name << ": " << problem.c_str();
    }
}

// A transform under itself or under one of its descendants is refused without a log entry and
// leaves the tree as it was.
TEST_F(TransformTest, ReparentingUnderItselfOrADescendantIsRefusedSilently)
{
    GameObject& a = Root("A");
    GameObject& b = MakeGameObject("B", &a);
    GameObject& c = MakeGameObject("C", &b);
    // Started after the setup, so the log must be completely empty and not merely free of one
    // message.
    LogCapture log;
    EXPECT_FALSE(T(a).SetParent(&T(a), false));
    EXPECT_FALSE(T(a).SetParent(&T(b), false));
    EXPECT_FALSE(T(a).SetParent(&T(c), true));
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
    EXPECT_EQ(T(a).GetParent(), nullptr);
    EXPECT_EQ(T(c).GetParent(), &T(b));
    ExpectConsistentTree(T(c));
}

TEST_F(TransformTest, HierarchySystemsHearStorageAndParentChanges)
{
    // Records a letter for the system and the number of nodes per call, so that both the order and
    // the batching of notifications can be compared. Static because the callbacks capture nothing.
    static std::vector<std::pair<char, uint32_t> > calls;
    calls.clear();
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    int32_t storage = dispatch.RegisterSystem("TestStorage", kHierarchyChangeStorage,
                                              [](const TransformAccess*, uint32_t n) { calls.push_back({'s', n}); });
    int32_t parentChanged = dispatch.RegisterSystem("TestParent", kHierarchyChangeParent,
                                                    [](const TransformAccess*, uint32_t n) { calls.push_back({'p', n}); });
    int32_t children = dispatch.RegisterSystem("TestChildren", kHierarchyChangeChildren,
                                               [](const TransformAccess*, uint32_t n) { calls.push_back({'c', n}); });
    GameObject& a = Root("A");
    GameObject& b = MakeGameObject("B", &a);
    GameObject& c = MakeGameObject("C", &b);
    GameObject& other = Root("O");
    GameObject& x = MakeGameObject("X", &other);
    // Storage and parent interest goes on all five nodes, children interest only on A. The 'c'
    // entries below therefore count how often a walk up the ancestors passes A.
    for (Transform* t : {&T(a), &T(b), &T(c), &T(other), &T(x)})
    {
        TransformAccess access = t->GetTransformAccess();
        for (int32_t id : {storage, parentChanged})
            TransformHierarchyChangeDispatch::SetSystemInterested(*access.hierarchy, access.index, id, true);
    }
    TransformAccess grand = T(a).GetTransformAccess();
    TransformHierarchyChangeDispatch::SetSystemInterested(*grand.hierarchy, grand.index, children, true);

    calls.clear();
    ASSERT_TRUE(T(c).SetParent(&T(a), false));
    // A hears the children change twice: once above the old parent B and once as the new parent
    // itself. The storage system is silent because the block did not change.
    EXPECT_EQ(calls, (std::vector<std::pair<char, uint32_t> >{{'p', 1}, {'c', 1}, {'c', 1}})) << "within one tree: parent only";
    calls.clear();
    ASSERT_TRUE(T(b).SetParent(&T(x), false));
    // C left B in the step before, so B moves alone and the counts are 1. Only the old side passes
    // A, which gives a single 'c'.
    EXPECT_EQ(calls, (std::vector<std::pair<char, uint32_t> >{{'s', 1}, {'p', 1}, {'c', 1}})) << "into another tree";
    for (int32_t* id : {&storage, &parentChanged, &children})
        dispatch.UnregisterSystem(*id);
}

// A system told about replacements keeps its mark on the node when the transform object is
// exchanged, and hears the transform that took the node, once.
TEST_F(TransformTest, ReplacementSystemsHearTheTransformThatTookTheNode)
{
    static std::vector<Transform*> heard;
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    int32_t replaced = dispatch.RegisterSystem("TestReplaced", kHierarchyChangeTransformReplaced, [](const TransformAccess* accesses, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            heard.push_back(accesses[i].hierarchy->transforms[accesses[i].index]);
    });
    // The mark belongs to the node in the block, not to the Transform object, which is why it can
    // outlast an exchange of the object.
    auto mark = [replaced](Transform& transform) {
        TransformAccess access = transform.GetTransformAccess();
        TransformHierarchyChangeDispatch::SetSystemInterested(*access.hierarchy, access.index, replaced, true);
    };
    auto marked = [replaced](Transform& transform) {
        TransformAccess access = transform.GetTransformAccess();
        return TransformHierarchyChangeDispatch::IsSystemInterested(*access.hierarchy, access.index, replaced);
    };

    // Adding a rect transform exchanges the plain one in place.
    GameObject& parent = Root("Parent");
    GameObject& item = MakeGameObject("Item", &parent);
    GameObject& child = MakeGameObject("Child", &item);
    GameObject& unmarked = MakeGameObject("Unmarked", &parent);
    mark(T(item));
    heard.clear();
    core::string error;
    // From here on T(item) names the new rect transform; a reference taken before this call would
    // not.
    ASSERT_NE(AddComponentByName(item, "RectTransform", &error), nullptr) << error.c_str();
    ASSERT_NE(AddComponentByName(unmarked, "RectTransform", &error), nullptr) << error.c_str();
    // Both items were exchanged, but only the marked one is heard, and it is heard as the new
    // object.
    EXPECT_EQ(heard, std::vector<Transform*>{&T(item)});
    EXPECT_EQ(T(item).GetType(), UI::RectTransform::GetTypeStatic());
    EXPECT_TRUE(marked(T(item)));
    EXPECT_FALSE(marked(T(unmarked)));
    EXPECT_EQ(T(item).GetParent(), &T(parent));
    EXPECT_EQ(T(child).GetParent(), &T(item));
    ExpectConsistentTree(T(parent));

    // The merge of extra transforms after loading: a plain extra merges into the kept one; a rect
    // transform extra replaces a plain kept one.
    for (bool rectExtra : {false, true})
    {
        GameObject& go = Root("Merged");
        Transform* kept = &T(go);
        Transform* extra = rectExtra ? CreateObject<UI::RectTransform>() : CreateObject<Transform>();
        // The extra is put into the container directly, since the test needs a game object holding
        // two transforms, as loading can produce.
        go.GetComponentContainer().push_back(ComponentPair::FromComponent(extra));
        extra->SetGameObjectInternal(&go);
        // The mark goes on the transform that is about to disappear, so finding it on the survivor
        // proves that it was carried over.
        mark(rectExtra ? *kept : *extra);
        heard.clear();
        // The return value is false when there was something to merge.
        EXPECT_FALSE(go.EnsureSingleTransform());
        Transform* survivor = rectExtra ? extra : kept;
        ASSERT_EQ(go.GetComponentCount(), 1);
        EXPECT_EQ(go.GetTransformPtr(), survivor);
        EXPECT_EQ(heard, std::vector<Transform*>{survivor}) << (rectExtra ? "rect transform extra" : "plain extra");
        EXPECT_TRUE(marked(*survivor));
    }
    dispatch.UnregisterSystem(replaced);
}

TEST_F(TransformTest, RelativeAndGlobalPathSearch)
{
    GameObject& root = Root("Root");
    GameObject& a = MakeGameObject("A", &root);
    GameObject& b = MakeGameObject("B", &root);
    GameObject& deep = MakeGameObject("Deep", &b);
    // Going up from A returns to the starting transform, from which B is found.
    EXPECT_EQ(T(root).FindRelativeTransformWithPath("A/../B", false), &T(b));
    EXPECT_EQ(T(root).FindRelativeTransformWithPath("B/Deep", false), &T(deep));
    // The starting transform has no parent, so the upward step fails and so does the whole search.
    EXPECT_EQ(T(root).FindRelativeTransformWithPath("../A", false), nullptr);
    EXPECT_EQ(T(root).FindRelativeTransformWithPath("", false), &T(root));
    EXPECT_EQ(FindGameObjectByPath("/Root/B/Deep"), &T(deep));
    EXPECT_EQ(FindGameObjectByPath("/A"), nullptr) << "a leading slash finds roots only";
    // Without a leading slash a name is matched below the roots as well.
    EXPECT_EQ(FindGameObjectByPath("A"), &T(a));
    EXPECT_EQ(FindGameObjectByPath("Root1"), nullptr);
    EXPECT_EQ(CalculateTransformPath(T(deep), nullptr), "Root/B/Deep");
    // The path excludes the name of the transform it is relative to, so a transform relative to
    // itself has an empty path.
    EXPECT_EQ(CalculateTransformPath(T(deep), &T(root)), "B/Deep");
    EXPECT_EQ(CalculateTransformPath(T(deep), &T(deep)), "");

    GameObject& first = Root("Twin");
    Root("Twin");
    EXPECT_EQ(FindGameObjectByPath("Twin"), &T(first)) << "the one linked earlier";
}

TEST_F(TransformTest, PathSearchStopsBelowTwoThousandNestedLevels)
{
    GameObject& root = Root("n");
    GameObject* last = &root;
    std::string path;
    // Builds 2000 levels below the root and a path with as many names; one more level is added
    // after the loop.
    for (int i = 0; i < 2000; ++i)
    {
        last = &MakeGameObject("n", last, false);
        path += i == 0 ? "n" : "/n";
    }
    MakeGameObject("n", last, false);
    // 2000 names still resolve. With 2001 the search gives null although the object exists, so the
    // limit and not a missing object decides.
    EXPECT_EQ(T(root).FindRelativeTransformWithPath(path.c_str(), false), &T(*last));
    path += "/n";
    EXPECT_EQ(T(root).FindRelativeTransformWithPath(path.c_str(), false), nullptr);
}

TEST_F(TransformTest, CheckConsistencyRepairsLoadedLinksAndRotations)
{
    GameObject& parent = Root("P");
    GameObject& a = MakeGameObject("A", &parent);
    GameObject& elsewhere = Root("Q");
    GameObject& b = MakeGameObject("B", &elsewhere);
    Transform& p = T(parent);
    // Written past SetParent to reproduce what a damaged file could load. The list becomes A,
    // null, A again, and B, which belongs to another parent.
    dynamic_array<Transform*>& children = const_cast<dynamic_array<Transform*>&>(p.GetChildrenInternal());
    children.push_back(nullptr);
    children.push_back(&T(a));
    children.push_back(&T(b));
    LogCapture log;
    p.CheckConsistency();
    std::string text = log.Text();
    // Only the first link to A survives; each of the other three entries is removed for a reason
    // of its own and logged as such.
    ASSERT_EQ(p.GetChildrenCount(), 1);
    EXPECT_EQ(&p.GetChild(0), &T(a));
    for (const char* message : {"CheckConsistency: Transform child can't be loaded", "CheckConsistency: Transform child has another parent",
                                "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent"})
        EXPECT_NE(text.find(message), std::string::npos) << message;

    // A w of 0.999995 is close enough to unit length to be kept bit for bit, 0.9 is normalised to
    // the identity, and 1e-6 is too short to give a direction and is replaced by the identity.
    struct Case
    {
        float w;
        Quaternionf expected;
    } cases[] = {{0.999995f, Quaternionf(0, 0, 0, 0.999995f)}, {0.9f, Quaternionf::identity()}, {1e-6f, Quaternionf::identity()}};
    for (const Case& c : cases)
    {
        Transform* loaded = CreateObject<Transform>();
        std::vector<uint8_t> bytes = WriteObjectBytes(*loaded, kTransferSkipHierarchy);
        // The pose is the last 40 bytes, with the rotation first. Skipping x, y and z (12 bytes)
        // lands on w.
        memcpy(bytes.data() + bytes.size() - 40 + 12, &c.w, 4);
        ReadObjectBytes(*loaded, bytes, kTransferSkipHierarchy);
        loaded->CheckConsistency();
        // Comes after the check, so that the storage read by GetLocalRotation receives the
        // repaired rotation and not the loaded one.
        loaded->CopyTRSToHierarchy();
        EXPECT_EQ(loaded->GetLocalRotation(), c.expected) << c.w;
        DeleteObject(loaded);
    }
}

TEST_F(TransformTest, BinaryFormRoundTripsThePoseAndTheLinks)
{
    GameObject& parent = Root("P");
    GameObject& child = MakeGameObject("C", &parent);
    T(parent).SetLocalPosition(Vector3f(1, 2, 3));
    T(parent).SetLocalRotation(Quaternionf(0, 0.6f, 0, 0.8f));
    T(parent).SetLocalScale(Vector3f(4, 5, 6));
    // With the hierarchy skipped only the pose is written: four floats of rotation, three of
    // position and three of scale, at 4 bytes each.
    std::vector<uint8_t> pose = WriteObjectBytes(T(parent), kTransferSkipHierarchy);
    ASSERT_EQ(pose.size(), 40u) << "ten raw floats";
    float floats[10];
    memcpy(floats, pose.data(), sizeof(floats));
    // The order is part of the stored format: rotation, then position, then scale.
    const float expected[10] = {0, 0.6f, 0, 0.8f, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(floats[i], expected[i]) << i;

    std::vector<uint8_t> bytes = WriteObjectBytes(T(parent), 0);
    Transform* copy = CreateObject<Transform>();
    // The links resolve to objects still in memory, so the copy lists the very same child as the
    // original.
    ReadObjectBytes(*copy, bytes, kTransferResolveFromMemory);
    ASSERT_EQ(copy->GetChildrenCount(), 1);
    EXPECT_EQ(&copy->GetChild(0), &T(child));
    EXPECT_EQ(copy->GetParent(), nullptr);
    // The child still belongs to the original parent and the game object to the original
    // transform. Both links are dropped so that deleting the copy does not act on them.
    copy->ClearChildrenInternal();
    copy->SetGameObjectInternal(nullptr);
    EXPECT_EQ(copy->GetLocalScale(), Vector3f(4, 5, 6));
    EXPECT_EQ(copy->GetLocalRotation(), Quaternionf(0, 0.6f, 0, 0.8f));
    DeleteObject(copy);
}

TEST_F(TransformTest, DestroyingALoadedTransformBeforeItsCheckSkipsChildrenThatDidNotResolve)
{
    GameObject& parent = Root("P");
    GameObject& child = MakeGameObject("C", &parent);
    // Written while the child is alive, so the bytes hold a link that no longer resolves once the
    // child is destroyed.
    std::vector<uint8_t> bytes = WriteObjectBytes(T(parent), 0);
    DestroyGameObject(child);
    Transform* loaded = CreateObject<Transform>();
    ReadObjectBytes(*loaded, bytes, kTransferResolveFromMemory);
    // The entry stays in the list as null, because CheckConsistency, which would remove it, has
    // not run.
    ASSERT_EQ(loaded->GetChildrenCount(), 1);
    EXPECT_EQ(loaded->GetChildrenInternal()[0], nullptr);
    loaded->SetGameObjectInternal(nullptr);
    // Deleting must step over the null entry; the original parent is unaffected.
    DeleteObject(loaded);
    EXPECT_EQ(T(parent).GetChildrenCount(), 0);
}

TEST_F(TransformTest, LookAtAndChildAccess)
{
    GameObject& go = Root("L");
    GameObject& child = MakeGameObject("C", &go);
    T(go).SetLocalPosition(Vector3f(1, 1, 1));
    T(go).SetLocalRotation(Quaternionf(0, 0.6f, 0, 0.8f));
    // The target is the transform's own position, which gives no direction, so the rotation must
    // stay exactly as it was.
    Transform::LookAt(T(go), Vector3f(1, 1, 1), Vector3f(0, 1, 0));
    EXPECT_EQ(T(go).GetLocalRotation(), Quaternionf(0, 0.6f, 0, 0.8f));
    // Looking straight up is parallel to the up vector, so up cannot settle the roll. Forward must
    // still reach the target.
    Transform::LookAt(T(go), Vector3f(1, 5, 1), Vector3f(0, 1, 0));
    ExpectNear(T(go).TransformDirection(Vector3f(0, 0, 1)), Vector3f(0, 1, 0));
    // (4, 1, 1) minus (1, 1, 1) is (3, 0, 0), so forward becomes (1, 0, 0).
    Transform::LookAt(T(go), Vector3f(4, 1, 1), Vector3f(0, 1, 0));
    ExpectNear(T(go).TransformDirection(Vector3f(0, 0, 1)), Vector3f(1, 0, 0));

    EXPECT_EQ(Transform::GetChild(T(go), 0, nullptr), &T(child));
    // With one child only index 0 is valid; -1 and the count itself both give null.
    EXPECT_EQ(Transform::GetChild(T(go), -1, nullptr), nullptr);
    EXPECT_EQ(Transform::GetChild(T(go), 1, nullptr), nullptr);
}

TEST_F(TransformTest, ComponentsBringAndTakeTheirTypeBoundInterests)
{
    GameObject& go = Root("G");
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // Tied to a component type: a node becomes interested when such a component, or one derived
    // from it, is added to its object.
    int32_t bound = dispatch.RegisterSystemForType("TestComponentSystem", *TestComponent::GetTypeStatic(), 1);
    TransformAccess access = T(go).GetTransformAccess();
    EXPECT_FALSE(dispatch.IsSystemInterested(*access.hierarchy, access.index, bound));
    Zelko::Component* added = AddComponentWithRequirements(go, DerivedTestComponent::GetTypeStatic(), nullptr, nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(dispatch.IsSystemInterested(*access.hierarchy, access.index, bound)) << "bound to a base of the added type";
    // The interest goes with the component, while the has-changed system, which is not tied to it,
    // keeps its own.
    go.RemoveComponentAtIndex(go.GetComponentIndex(added));
    DeleteObject(added);
    EXPECT_FALSE(dispatch.IsSystemInterested(*access.hierarchy, access.index, bound));
    EXPECT_TRUE(dispatch.IsSystemInterested(*access.hierarchy, access.index, Transform::GetHasChangedSystem()));
    dispatch.UnregisterSystem(bound);
}

TEST_F(TransformTest, TransformAccessEntriesFollowMovesAndDestruction)
{
    GameObject& a = Root("A");
    GameObject& other = Root("O");
    GameObject& moving = MakeGameObject("M", &a);
    TransformAccess array[1] = {T(moving).GetTransformAccess()};
    bool dirty = false;
    uint32_t entries = GetTransformAccessArrayEntryCount();
    // The entry keeps pointers to the local array and flag, so both must outlive it. Destroying
    // the transform removes the entry before they go out of scope.
    AddTransformAccessArrayEntry(TransformAccessArrayEntry{T(moving).GetInstanceID(), array, 0, &dirty});
    ASSERT_TRUE(T(moving).SetParent(&T(other), false));
    EXPECT_TRUE(dirty);
    // The array element is rewritten in place for the new block and slot, and the flag tells its
    // owner that this happened.
    EXPECT_EQ(array[0].hierarchy, T(other).GetHierarchyNoSync());
    EXPECT_EQ(array[0].index, T(moving).GetNodeIndexNoSync());
    // Reset so that the destruction has to raise the flag by itself.
    dirty = false;
    DestroyGameObject(moving);
    EXPECT_TRUE(dirty);
    // A destroyed transform leaves a null hierarchy in its place instead of a stale pointer.
    EXPECT_EQ(array[0].hierarchy, nullptr);
    EXPECT_EQ(GetTransformAccessArrayEntryCount(), entries);
    ExpectConsistentTree(T(other));
}

TEST_F(TransformTest, ParentMessagesSceneRootsAndDetachingForDestruction)
{
    ZelkoScene scene(77);
    GameObject& a = Root("A");
    GameObject& b = MakeGameObject("B", &a);
    GameObject& c = MakeGameObject("C", &b);
    scene.AddRootTransform(T(a));
    AddTestComponent<TestComponent>(b, "b");
    // Drops the events from adding the component, so the log shows only what reparenting sends.
    TestEventLog().clear();
    EXPECT_TRUE(T(b).SetParent(&T(a), true));
    EXPECT_TRUE(TestEventLog().empty()) << "the current parent: nothing happens";

    ASSERT_TRUE(T(b).SetParent(nullptr, true));
    m_Roots.push_back(&b);
    // One message for the one real change of parent; the call with the current parent returned
    // true and sent none.
    EXPECT_EQ(TestEventLog(), std::vector<std::string>{"b.message"});
    EXPECT_EQ(T(b).GetScene(), &scene) << "a detached subtree joins the scene of its old tree";
    EXPECT_EQ(T(c).GetScene(), &scene);
    ASSERT_TRUE(T(b).SetParent(&T(a), true));
    m_Roots.pop_back();
    // Having a parent again, B must have left the scene's list of roots.
    EXPECT_FALSE(T(b).GetSceneRootNode().IsInList());

    // Cuts the link to the parent on both sides. B was taken off the root list above, so it has to
    // be destroyed by hand at the end.
    T(b).DetachForDestroy();
    EXPECT_EQ(T(a).GetChildrenCount(), 0);
    EXPECT_EQ(T(b).GetParent(), nullptr);
    ExpectConsistentTree(T(a));
    ExpectConsistentTree(T(b));
    DestroyGameObject(b);
}

TEST_F(TransformTest, ReparentingDuringDeactivationIsRefusedWithAnError)
{
    static Transform* s_Child;
    static bool s_Result;
    GameObject& parent = Root("P");
    GameObject& child = MakeGameObject("C", &parent);
    s_Child = &T(child);
    // Starts as true, so a false afterwards proves both that the callback ran and that the call
    // was refused.
    s_Result = true;
    TestComponent& component = AddTestComponent<TestComponent>(parent, "p");
    component.onDeactivate = [](TestComponent&) { s_Result = s_Child->SetParent(nullptr, true); };
    LogCapture log;
    parent.SetSelfActive(false);
    EXPECT_FALSE(s_Result);
    EXPECT_NE(log.Text().find("Cannot change GameObject hierarchy while activating or deactivating the parent."), std::string::npos);
    EXPECT_EQ(T(child).GetParent(), &T(parent));
    // Removed so that destroying the parent in TearDown cannot run it again.
    component.onDeactivate = nullptr;
    ExpectConsistentTree(T(parent));
}


TEST_F(TransformTest, TypeTreeNamesTheFieldsAndTolerantReadRestoresThePose)
{
    GameObject& go = Root("T");
    T(go).SetLocalPosition(Vector3f(1, 2, 3));
    T(go).SetLocalScale(Vector3f(4, 5, 6));
    TypeTree tree;
    // The tree is recorded by running the transform's own transfer function, between a begin and
    // an end that form the root node.
    TypeTreeTransfer types(0, tree, &T(go), int32_t(sizeof(Transform)));
    types.BeginTransfer("Base", "Transform", &T(go), 0);
    T(go).VirtualTransferTypeTree(types);
    types.EndTransfer();
    struct Field
    {
        const char* path;
        const char* type;
        uint32_t meta;
    } fields[] = {{"m_LocalRotation", "Quaternionf", 0x200000}, {"m_LocalPosition", "Vector3f", 0x200000},
                  {"m_LocalScale", "Vector3f", 0x200000},       {"m_Children", "vector", 65},
                  {"m_Children.Array.data", "PPtr<Transform>", 0}, {"m_Father", "PPtr<Transform>", 1}};
    for (const Field& field : fields)
    {
        TypeTreeCursor node = tree.Root().FindChildByPath(field.path);
        EXPECT_STREQ(node.Type(), field.type) << field.path;
        // Only the listed bits have to be set and others are ignored, so an expected 0 always
        // passes and that row checks the type alone. 65 asks for the bits 64 and 1.
        EXPECT_EQ(node.GetNode().m_MetaFlag & field.meta, field.meta) << field.path;
    }

    std::vector<uint8_t> bytes = WriteObjectBytes(T(go));
    // The buffer gets 16 spare bytes at the end. The reader is told the length without them as the
    // data size and the full length as the block size.
    bytes.resize(bytes.size() + 16);
    uint8_t* block = bytes.data();
    MemoryCacherReadBlocks reader(&block, int32_t(bytes.size() - 16), bytes.size());
    Transform* copy = CreateObject<Transform>();
    SafeReadTransfer transfer;
    // Reads by matching names and types against the recorded tree, not by a fixed byte order.
    transfer.Prepare(tree.Root(), 0, 0, kMemTempAlloc).Init(reader, 0, bytes.size() - 16);
    transfer.Transfer(*copy, "Base");
    transfer.GetCache().End();
    // The bytes carry the original's game object, so the link is dropped before the copy is
    // deleted.
    copy->SetGameObjectInternal(nullptr);
    EXPECT_EQ(copy->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(copy->GetLocalScale(), Vector3f(4, 5, 6));
    DeleteObject(copy);
}
