// Generic binding sets on a small scene: transform bindings found by path, trailing constants
// trimmed when the scene already holds them, root indices, defaults taken from the scene, the
// optimised variant over an avatar's pose, and the writes with destroyed targets.
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationSetBuilder.h"
#include "Runtime/Animation/AvatarBinding.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Animation/GenericBindingSet.h"
#include "Runtime/Animation/Morvane/AnimationSet.h"
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Animation/Morvane/ValueArray.h"
#include "Runtime/Animation/Tests/Support/ChangeWatch.h"
#include "Runtime/Animation/Tests/Support/RigBuilders.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/CRC32.h"

namespace GenericBindingSetTests
{
namespace anim = Morvane::animation;
namespace sk = Morvane::skeleton;
using Morvane::memory::ChainedAllocator;

namespace
{
// Hashes the characters without the terminator. Binding paths and the skeleton's node IDs both go
// through here, so a binding and its node match by equal hashes.
uint32_t Hash(const char* path)
{
    return ComputeCRC32(path, strlen(path));
}

// One transform binding as a test writes it down. The path is empty for the root itself, and an
// empty constant list means that the binding varies.
struct TransformEntry
{
    const char* path;
    uint32_t kind;
    // Constant bindings carry their default floats (3, or 4 for a quaternion).
    std::vector<float> constant;
};

// An animation set as the set builder lays it out: the float bindings' values first, then one
// value per transform binding by kind, the constant bindings after the varying ones.
class SetUnderTest
{
public:
    // Entries must list the varying bindings ahead of the constant ones, because the varying count
    // is set to the position just after the last varying entry. For Entries(), with A and the
    // root's rotation first, it becomes 2; a varying entry behind a constant would count that
    // constant as varying too.
    SetUnderTest(const std::vector<TransformEntry>& transforms, const std::vector<GenericBinding>& floats, RuntimeBaseAllocator& allocator)
        : m_Floats(floats)
    {
        for (const TransformEntry& entry : transforms)
        {
            m_Keys.push_back(TransformBindingKey{Hash(entry.path), entry.kind});
            if (entry.constant.empty())
                m_Bindings.varyingTransformCount = uint32_t(m_Keys.size());
            m_Constants.insert(m_Constants.end(), entry.constant.begin(), entry.constant.end());
        }
        // The pointers are taken once the loop is done, since adding to a vector may move its
        // storage. They point into this object's own vectors, so the object has to stay alive and
        // in place while its bindings are read.
        m_Bindings.transformBindingCount = uint32_t(m_Keys.size());
        m_Bindings.transformBindings = m_Keys.data();
        m_Bindings.constantValueCount = uint32_t(m_Constants.size());
        m_Bindings.constantValues = m_Constants.data();
        m_Bindings.floatBindingCount = uint32_t(m_Floats.size());
        m_Bindings.floatBindings = m_Floats.data();
        m_Bindings.set = anim::CreateAnimationSet(0, allocator);
        // One value per binding: the depth binding and the five of Entries() make 1 + 5 = 6. The
        // loops below give each value its own type and index.
        const uint32_t count = uint32_t(m_Floats.size() + m_Keys.size());
        m_Bindings.set->values = anim::CreateValueArrayConstant(anim::kFloatType, count, allocator);
        anim::ValueConstant* values = m_Bindings.set->values->m_ValueArray.Get();
        uint32_t v = 0;
        for (uint32_t i = 0; i < m_Floats.size(); ++i)
            values[v++] = anim::ValueConstant{m_Floats[i].attribute, anim::kFloatType, i};
        // One counter per value type, so an index is a slot among values of the same type, not a
        // place in the binding list. Entries() gives the positions of A, B and the root the slots
        // 0, 1 and 2, while the root's rotation and C's scale each get slot 0.
        uint32_t next[anim::kLastType] = {};
        for (const TransformBindingKey& key : m_Keys)
        {
            // Whatever is neither a position nor a scale becomes a quaternion, so Euler and
            // quaternion rotations draw from the same counter.
            const uint32_t type = key.attribute == kBindTransformPosition ? anim::kPositionType
                                                                          : (key.attribute == kBindTransformScale ? anim::kScaleType : anim::kQuaternionType);
            values[v++] = anim::ValueConstant{key.path, type, next[type]++};
        }
    }
    const AnimationSetBindings& Get() const { return m_Bindings; }

private:
    std::vector<TransformBindingKey> m_Keys;
    std::vector<float> m_Constants;
    // A copy of the caller's list: the tests pass a temporary, and the bindings point at this
    // storage afterwards.
    std::vector<GenericBinding> m_Floats;
    AnimationSetBindings m_Bindings;
};

// "Root" over "A", "B" (over "C") and "Lens" with a camera.
class GenericBindingSetTest : public ::testing::Test
{
protected:
    // B's position and C's scale are set to the constants that Entries(2.0f) lists, so trimming
    // finds them already in the scene.
    void SetUp() override
    {
        m_Root = CreateGameObject("Root", true, "Transform", nullptr);
        m_A = Child("A", *m_Root);
        m_B = Child("B", *m_Root);
        m_C = Child("C", *m_B);
        m_Lens = CreateGameObject("Lens", true, "Transform", "Camera", nullptr);
        m_Lens->GetTransformPtr()->SetParent(m_Root->GetTransformPtr(), false);
        m_Lens->QueryComponent<Camera>()->SetDepth(3.0f);
        m_B->GetTransformPtr()->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
        m_C->GetTransformPtr()->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    }
    // The set is freed before the objects it targets, and is still null in a test that never calls
    // BindPositionsOfABAndC. Destroying the root does not reach objects moved to another tree, so
    // a test that moves some destroys that tree itself.
    void TearDown() override
    {
        DestroyGenericBindings(m_PositionSet, m_Allocator);
        DestroyObjectImmediately(m_Root);
    }
    GameObject* Child(const char* name, GameObject& parent)
    {
        GameObject* child = CreateGameObject(name, true, "Transform", nullptr);
        child->GetTransformPtr()->SetParent(parent.GetTransformPtr(), false);
        return child;
    }
    Transform& RootTransform() { return *m_Root->GetTransformPtr(); }
    GenericBinding DepthBinding() const
    {
        return GetGenericBindingCache()->CreateGenericBinding(core::string("Lens"), Camera::GetTypeStatic(), 0, core::string("m_Depth"), false);
    }
    // A and the root's rotation animated, then B's position, C's scale and the root's position
    // constant at the given values.
    std::vector<TransformEntry> Entries(float cScale, float rootY = 0.0f) const
    {
        // The two varying entries come first, as SetUnderTest needs. The root's position comes
        // last, so a difference there is enough to keep the matching constants before it.
        return {{"A", kBindTransformPosition, {}},
                {"", kBindTransformRotation, {}},
                {"B", kBindTransformPosition, {1.0f, 2.0f, 3.0f}},
                {"B/C", kBindTransformScale, {2.0f, cScale, 2.0f}},
                {"", kBindTransformPosition, {0.0f, rootY, 0.0f}}};
    }

    // A's, B's and C's positions bound, in that order, on a set the fixture frees.
    ::GenericBindingSet* BindPositionsOfABAndC()
    {
        // Held by the fixture so that the source outlives the set made from it: TearDown frees the
        // set before the members are destroyed.
        m_PositionSource = std::make_unique<SetUnderTest>(
            std::vector<TransformEntry>{{"A", kBindTransformPosition, {}}, {"B", kBindTransformPosition, {}}, {"B/C", kBindTransformPosition, {}}},
            std::vector<GenericBinding>{}, m_Allocator);
        // No trimming is asked for, so the three bindings stay and take position slots 0, 1 and 2,
        // which the tests index directly.
        m_PositionSet = CreateGenericBindings(m_PositionSource->Get(), RootTransform(), nullptr, false, m_Allocator);
        return m_PositionSet;
    }

    ChainedAllocator m_Allocator{65536, kMemAnimation};
    std::unique_ptr<SetUnderTest> m_PositionSource;
    ::GenericBindingSet* m_PositionSet = nullptr;
    GameObject* m_Root = nullptr;
    GameObject* m_A = nullptr;
    GameObject* m_B = nullptr;
    GameObject* m_C = nullptr;
    GameObject* m_Lens = nullptr;
};
} // namespace

using GenericBindingSet = GenericBindingSetTest;

// Trimming drops constants from the end of the list back to the last one that differs from the
// scene, so an equal constant ahead of a differing one stays. The two varying bindings remain in
// each case, which makes 2 the lowest count.
TEST_F(GenericBindingSet, TrimmingKeepsTheAnimatedBindingsWhenTheSceneHoldsEveryConstant)
{
    ASSERT_NE(GetGenericBindingCache(), nullptr);
    struct Case
    {
        const char* name;
        float cScale;
        float rootY;
        bool trim;
        uint32_t kept;
        // Also false when trimming is off, even though the constants of that case equal the
        // scene's.
        bool allMatch;
    };
    // B's position matches throughout, so the outcome rests on the last two entries. With C's
    // scale at 2.5 the fourth binding differs: four stay and the root's matching position behind
    // it goes. With the root's y at 2e-5 the fifth differs, and all five stay.
    const Case cases[] = {
        {"every constant equal to the scene", 2.0f, 0.0f, true, 2, true},
        {"a difference of exactly 1e-5 counts as equal", 2.0f, 1e-5f, true, 2, true},
        {"a larger difference keeps the bindings up to it", 2.5f, 0.0f, true, 4, false},
        {"a difference on the last binding keeps them all", 2.0f, 2e-5f, true, 5, false},
        {"without trimming every binding stays", 2.0f, 0.0f, false, 5, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUnderTest source(Entries(c.cScale, c.rootY), {DepthBinding()}, m_Allocator);
        ::GenericBindingSet* set = CreateGenericBindings(source.Get(), RootTransform(), nullptr, c.trim, m_Allocator);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->transformBindingCount, c.kept);
        EXPECT_EQ(set->allConstantsMatch, c.allMatch);
        // The 1 is the camera's depth: two kept transform bindings make 3 values, all five make 6.
        EXPECT_EQ(set->values->constant->m_Count, 1 + c.kept) << "the dropped bindings leave the value layout";
        EXPECT_EQ(set->transformBindings[0].targetObject, m_A->GetTransformPtr());
        EXPECT_EQ(set->transformBindings[1].targetObject, &RootTransform());
        // An index counts within its kind: the root's rotation is the second binding but the first
        // quaternion.
        EXPECT_EQ(set->rootRotationIndex, 0);
        // The root's position is the last binding, so it survives only when nothing was dropped,
        // and then sits in slot 2 behind A and B.
        EXPECT_EQ(set->rootPositionIndex, c.kept == 5 ? 2 : -1);
        // The scene's values as the defaults.
        const anim::ValueArray& defaults = *set->values->defaults;
        EXPECT_EQ(defaults.m_FloatValues.Get()[0], 3.0f);
        ASSERT_EQ(set->floatBindingCount, 1u);
        EXPECT_EQ(set->floatBindings[0].targetObject, m_Lens->QueryComponent<Camera>());
        EXPECT_EQ(defaults.m_QuaternionValues.Get()[0].w, 1.0f);
        // Position slot 1 belongs to B, whose binding is the third and is gone when just two are
        // kept.
        if (c.kept >= 3)
        {
            EXPECT_EQ(defaults.m_PositionValues.Get()[1].y, 2.0f);
        }
        DestroyGenericBindings(set, m_Allocator);
    }
    // A null set is accepted, which TearDown relies on in the tests that leave m_PositionSet
    // unset.
    DestroyGenericBindings(nullptr, m_Allocator);
}

TEST_F(GenericBindingSet, TwoRootBindingsOfOneKindKeepTheLaterIndex)
{
    // The positions take slot 0 for the root, 1 for A and 2 for the root again, so an index of 2
    // tells the later root binding from the earlier one.
    SetUnderTest source({{"", kBindTransformPosition, {}}, {"A", kBindTransformPosition, {}}, {"", kBindTransformPosition, {}}, {"", kBindTransformEuler, {}}},
                        {}, m_Allocator);
    ::GenericBindingSet* set = CreateGenericBindings(source.Get(), RootTransform(), nullptr, false, m_Allocator);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->rootPositionIndex, 2);
    EXPECT_EQ(set->rootRotationIndex, 0) << "an Euler rotation counts among the rotations";
    EXPECT_EQ(set->rootScaleIndex, -1);
    EXPECT_TRUE(HasRootTransformBinding(*set, false));
    EXPECT_FALSE(HasRootTransformBinding(*set, true)) << "with root motion only a scale counts";
    DestroyGenericBindings(set, m_Allocator);
}

TEST_F(GenericBindingSet, WritesReachTheSceneAndSkipDestroyedTargets)
{
    // Left untrimmed, so the constant bindings can still be written although their values match
    // the scene.
    SetUnderTest source(Entries(2.0f), {DepthBinding()}, m_Allocator);
    ::GenericBindingSet* set = CreateGenericBindings(source.Get(), RootTransform(), nullptr, false, m_Allocator);
    ASSERT_NE(set, nullptr);
    // The set's own defaults serve as the values to write, since they already have the right
    // layout. Slots not changed below, such as B's position in slot 1, keep what was taken from
    // the scene.
    anim::ValueArray& values = *set->values->defaults;
    values.m_PositionValues.Get()[0] = {4.0f, 5.0f, 6.0f, 0.0f};
    values.m_PositionValues.Get()[2] = {7.0f, 0.0f, 0.0f, 0.0f};
    values.m_QuaternionValues.Get()[0] = {0.0f, 0.0f, 0.0f, 0.0f};
    values.m_ScaleValues.Get()[0] = {3.0f, 3.0f, 3.0f, 0.0f};
    values.m_FloatValues.Get()[0] = 42.0f;

    // The root is passed as the transform to skip, so the x of 7 in its slot 2 must not arrive
    // yet. The root has its own write below.
    WriteTransformBindings(*set, values, &RootTransform(), 0);
    EXPECT_EQ(m_A->GetTransformPtr()->GetLocalPosition(), Vector3f(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(m_C->GetTransformPtr()->GetLocalScale(), Vector3f(3.0f, 3.0f, 3.0f));
    EXPECT_EQ(RootTransform().GetLocalPosition(), Vector3f(0, 0, 0)) << "the skipped transform";
    WriteRootTransformBindings(*set, values, RootTransform(), true, false);
    EXPECT_EQ(RootTransform().GetLocalPosition(), Vector3f(0, 0, 0)) << "root motion applied";
    // Both flags are flipped against the call above, and now slot 2 reaches the root.
    WriteRootTransformBindings(*set, values, RootTransform(), false, true);
    EXPECT_EQ(RootTransform().GetLocalPosition(), Vector3f(7.0f, 0.0f, 0.0f));
    EXPECT_EQ(RootTransform().GetLocalRotation(), Quaternionf(0, 0, 0, 1)) << "a zero quaternion is written as the identity";

    Morvane::math::xform motion = Morvane::math::XformIdentity();
    motion.t = {0.0f, 0.0f, 9.0f, 0.0f};
    // Slot 2 still holds x = 7, so a result of (0, 0, 9) shows that the position came from the
    // motion and not from the values.
    WriteRootMotionTransform(*set, values, motion, RootTransform(), 0);
    EXPECT_EQ(RootTransform().GetLocalPosition(), Vector3f(0.0f, 0.0f, 9.0f));

    WriteFloatBindings(*set, values);
    EXPECT_EQ(m_Lens->QueryComponent<Camera>()->GetDepth(), 42.0f);
    // A destroyed property target and transform target are skipped from then on.
    DestroyObjectImmediately(m_Lens);
    m_Lens = nullptr;
    DestroyObjectImmediately(m_A);
    // Destroying an object clears the set's pointer to it, so the two writes below run into null
    // targets.
    EXPECT_EQ(set->floatBindings[0].targetObject, nullptr);
    EXPECT_EQ(set->transformBindings[0].targetObject, nullptr);
    values.m_FloatValues.Get()[0] = 1.0f;
    WriteFloatBindings(*set, values);
    WriteTransformBindings(*set, values, nullptr, 0);
    DestroyGenericBindings(set, m_Allocator);
}

// Position slots run on across bindings of other kinds: A has 0, the root 1, B 2 and C 3. A
// skipped target still uses up its slot; otherwise B would receive the root's value.
TEST_F(GenericBindingSet, PositionRunsBetweenOtherKindsEachTakeTheirOwnSlots)
{
    // Two runs of positions around a rotation, one of them through the skipped root, a scale last.
    SetUnderTest source({{"A", kBindTransformPosition, {}},
                         {"", kBindTransformPosition, {}},
                         {"B", kBindTransformEuler, {}},
                         {"B", kBindTransformPosition, {}},
                         {"B/C", kBindTransformPosition, {}},
                         {"B/C", kBindTransformScale, {}}},
                        {}, m_Allocator);
    ::GenericBindingSet* set = CreateGenericBindings(source.Get(), RootTransform(), nullptr, false, m_Allocator);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->transformBindingCount, 6u);
    anim::ValueArray& values = *set->values->defaults;
    ASSERT_EQ(values.m_PositionCount, 4u);
    // Slot i gets (i + 1, 10 * (i + 1), 0), so a misplaced value tells which slot it came from:
    // (3, 30, 0) is slot 2.
    for (uint32_t i = 0; i < 4; ++i)
        values.m_PositionValues.Get()[i] = {float(i + 1), 10.0f * float(i + 1), 0.0f, 0.0f};
    values.m_QuaternionValues.Get()[0] = {0.0f, 0.0f, 1.0f, 0.0f};
    values.m_ScaleValues.Get()[0] = {5.0f, 5.0f, 5.0f, 0.0f};
    Transform& c = *m_C->GetTransformPtr();

    // With one position fewer in the values than bindings, C's position binding is left alone.
    values.m_PositionCount = 3;
    // A count of 3 covers slots 0 to 2, and C's position in slot 3 lies past it. C's scale has its
    // own array and still arrives.
    WriteTransformBindings(*set, values, &RootTransform(), 0);
    values.m_PositionCount = 4;
    EXPECT_EQ(m_A->GetTransformPtr()->GetLocalPosition(), Vector3f(1.0f, 10.0f, 0.0f));
    EXPECT_EQ(RootTransform().GetLocalPosition(), Vector3f(0, 0, 0)) << "the skipped transform";
    EXPECT_EQ(m_B->GetTransformPtr()->GetLocalPosition(), Vector3f(3.0f, 30.0f, 0.0f)) << "the second run starts at its own slot";
    EXPECT_EQ(m_B->GetTransformPtr()->GetLocalRotation(), Quaternionf(0, 0, 1, 0));
    EXPECT_EQ(c.GetLocalPosition(), Vector3f(0, 0, 0)) << "past the values' count";
    EXPECT_EQ(c.GetLocalScale(), Vector3f(5.0f, 5.0f, 5.0f));

    // With the count back at 4 and nothing skipped, the two positions held back before arrive:
    // slot 1 at the root and slot 3 at C.
    WriteTransformBindings(*set, values, nullptr, 0);
    EXPECT_EQ(RootTransform().GetLocalPosition(), Vector3f(2.0f, 20.0f, 0.0f));
    EXPECT_EQ(c.GetLocalPosition(), Vector3f(4.0f, 40.0f, 0.0f));
    DestroyGenericBindings(set, m_Allocator);
}

TEST_F(GenericBindingSet, TheOptimisedVariantTakesItsDefaultsAndTrimmingFromTheAvatarPose)
{
    // Root "" with nodes "A" and "B", and "B/C" under B, posed at known values.
    sk::Skeleton* skeleton = RigBuilders::MakeSkeleton({-1, 0, 0, 2}, 0, m_Allocator);
    const char* paths[] = {"", "A", "B", "B/C"};
    for (uint32_t i = 0; i < 4; ++i)
        skeleton->m_ID.Get()[i] = Hash(paths[i]);
    sk::SkeletonPose* pose = sk::CreateSkeletonPose(*skeleton, m_Allocator);
    // These two pose values equal the constants bound below, which is what lets both constants be
    // trimmed.
    pose->m_X.Get()[2].t = {1.0f, 2.0f, 3.0f, 0.0f};
    pose->m_X.Get()[3].s = {2.0f, 2.0f, 2.0f, 0.0f};
    anim::AvatarConstant* avatar = anim::CreateAvatarConstant(skeleton, pose, pose, nullptr, nullptr, -1, Morvane::math::XformIdentity(), m_Allocator);
    uint32_t* names = m_Allocator.AllocateArray<uint32_t>(4);
    // The skeleton's IDs hash full paths, while this table hashes plain node names. The two differ
    // just for node 3, whose path is B/C and whose name is C.
    for (uint32_t i = 0; i < 4; ++i)
        names[i] = Hash(i == 3 ? "C" : paths[i]);
    avatar->m_SkeletonNameIDArray.Set(names);
    avatar->m_SkeletonNameIDCount = 4;

    ::AvatarBinding* exposed = CreateExposedTransforms(RootTransform(), *avatar, m_Allocator);
    ASSERT_NE(exposed, nullptr);
    ASSERT_EQ(exposed->exposedCount, 2) << "A and B name nodes, Lens does not";
    // B's scale animates, so B's child C is scaled too; A is not.
    SetUnderTest source({{"B", kBindTransformScale, {}}, {"B/C", kBindTransformScale, {2.0f, 2.0f, 2.0f}}, {"B", kBindTransformPosition, {1.0f, 2.0f, 3.0f}}},
                        {}, m_Allocator);
    ::GenericBindingSet* set = CreateGenericBindingsOptimized(source.Get(), RootTransform(), *avatar, *exposed, true, m_Allocator);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->transformBindingCount, 0u);
    EXPECT_EQ(set->rootPositionIndex, -1);
    EXPECT_TRUE(set->allConstantsMatch);
    // Of the three bindings B's animated scale is left; both constants behind it match the pose.
    EXPECT_EQ(set->values->constant->m_Count, 1u);
    ASSERT_EQ(set->exposedCount, 2u);
    EXPECT_EQ(set->scaleAnimated[0], 0) << "A";
    EXPECT_EQ(set->scaleAnimated[1], 1) << "B";
    // A node holds the slot of its value within the kind, or -1 for none. B's scale is the first
    // scale, so its slot is 0.
    EXPECT_EQ(set->values->nodes[2].scale, 0);
    EXPECT_EQ(set->values->nodes[3].scale, -1) << "trimmed";
    EXPECT_EQ(set->values->defaults->m_ScaleValues.Get()[0].x, 1.0f) << "B's pose scale";
    DestroyGenericBindings(set, m_Allocator);
    DestroyAvatarBinding(exposed, m_Allocator);
}

// The write finds its targets' storage places once and keeps them while no transform's storage
// moves: each change that moves storage between two writes must still land every value on its
// own transform, in whichever tree the transform now lives.
TEST_F(GenericBindingSet, WritesFollowTargetsMovedOrDestroyedBetweenWrites)
{
    ::GenericBindingSet* set = BindPositionsOfABAndC();
    ASSERT_NE(set, nullptr);
    anim::ValueArray& values = *set->values->defaults;
    ASSERT_EQ(values.m_PositionCount, 3u);
    // Entry i is the target of position slot i. An entry set to null is no longer checked, though
    // its value is still handed to the write.
    Transform* targets[] = {m_A->GetTransformPtr(), m_B->GetTransformPtr(), m_C->GetTransformPtr()};
    GameObject* other = CreateGameObject("Other", true, "Transform", nullptr);
    // Writes base, base + 1 and base + 2. The base rises by 10 per step, so the second step writes
    // 11, 12 and 13, and a value left over from the first cannot pass for a new one.
    const auto writeAndCheck = [&](float base) {
        for (uint32_t i = 0; i < 3; ++i)
            values.m_PositionValues.Get()[i] = {base + float(i), 0.0f, 0.0f, 0.0f};
        WriteTransformBindings(*set, values, nullptr, 0);
        for (uint32_t i = 0; i < 3; ++i)
        {
            if (targets[i] != nullptr)
            {
                EXPECT_EQ(targets[i]->GetLocalPosition(), Vector3f(base + float(i), 0.0f, 0.0f)) << "binding " << i << " at " << base;
            }
        }
    };
    // The steps run in order on one set and build on each other. C goes under A first, so moving A
    // takes C along; the run then alternates between trees, with A and C in one and B in the
    // other.
    const struct
    {
        const char* change;
        std::function<void()> apply;
    } steps[] = {
        {"nothing moved", [] {}},
        {"C moved under A, in the same tree", [&] { m_C->GetTransformPtr()->SetParent(m_A->GetTransformPtr(), false); }},
        {"A moved to a tree of its own, the run spanning two trees", [&] { m_A->GetTransformPtr()->SetParent(other->GetTransformPtr(), false); }},
        {"a new child of the root taking storage", [&] { Child("D", *m_Root); }},
        {"B destroyed with C", [&] {
             DestroyObjectImmediately(m_B);
             m_B = m_C = nullptr;
             targets[1] = targets[2] = nullptr;
         }},
    };
    float base = 1.0f;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.change);
        step.apply();
        writeAndCheck(base);
        base += 10.0f;
    }
    // A now lives under this object and outside the root's tree, where TearDown would not reach
    // it.
    DestroyObjectImmediately(other);
}

// The marks of a run of position writes, with its targets in one tree and in two: a position equal
// to the stored one marks nothing, a changed one marks its node and the node's descendants for the
// interested systems and the writer's extra systems; a write that changes nothing leaves every
// tree without marks.
TEST_F(GenericBindingSet, PositionWritesMarkChangedNodesAndDescendantsInEveryTree)
{
    GameObject* other = CreateGameObject("Other", true, "Transform", nullptr);
    // Not bound itself, so it can be marked only as a descendant of A.
    GameObject* below = Child("BelowA", *m_A);
    ::GenericBindingSet* set = BindPositionsOfABAndC();
    ASSERT_NE(set, nullptr);
    anim::ValueArray& values = *set->values->defaults;
    for (const bool twoTrees : {false, true})
    {
        SCOPED_TRACE(twoTrees ? "A moved to a tree of its own" : "one tree");
        if (twoTrees)
            m_A->GetTransformPtr()->SetParent(other->GetTransformPtr(), false);
        ChangeWatch watch;
        watch.Interest(RootTransform());
        watch.Interest(*other->GetTransformPtr());
        // Empties what has gathered so far, so that the next Collect returns the marks of the
        // write alone.
        watch.Collect();
        Transform& a = *m_A->GetTransformPtr();
        Transform& b = *m_B->GetTransformPtr();
        Transform& c = *m_C->GetTransformPtr();
        const uint64_t both = watch.MovesBit() | watch.ExtraBit();
        // Values the first pass did not leave behind.
        const float base = twoTrees ? 10.0f : 0.0f;
        // The first pass moves A and C to x = 5 and 6 and the second to 15 and 16. B's slot gets
        // B's present position, so that it counts as unchanged.
        values.m_PositionValues.Get()[0] = {base + 5.0f, 0.0f, 0.0f, 0.0f};
        values.m_PositionValues.Get()[1] = {b.GetLocalPosition().x, b.GetLocalPosition().y, b.GetLocalPosition().z, 0.0f};
        values.m_PositionValues.Get()[2] = {base + 6.0f, 0.0f, 0.0f, 0.0f};
        WriteTransformBindings(*set, values, nullptr, watch.ExtraBit());
        // The maps are compared whole, so B's absence is part of the check.
        const std::map<Transform*, uint64_t> expected = {{&a, both}, {below->GetTransformPtr(), both}, {&c, both}};
        EXPECT_EQ(watch.Collect(), expected) << "B kept its position: only A with its child and C are marked";

        // A and C are written again with the positions they already have. C is marked all the same
        // because it hangs under B, and without an extra mask just the interest bit shows.
        values.m_PositionValues.Get()[1] = {base + 9.0f, 0.0f, 0.0f, 0.0f};
        WriteTransformBindings(*set, values, nullptr, 0);
        const std::map<Transform*, uint64_t> moved = {{&b, watch.MovesBit()}, {&c, watch.MovesBit()}};
        EXPECT_EQ(watch.Collect(), moved) << "B moved, its child C marked with it";

        // Repeats the values of the write before. Even with the extra bit passed, no mark may come
        // of it.
        WriteTransformBindings(*set, values, nullptr, watch.ExtraBit());
        EXPECT_TRUE(watch.Collect().empty()) << "nothing changed";
    }
    DestroyObjectImmediately(other);
}
} // namespace GenericBindingSetTests
