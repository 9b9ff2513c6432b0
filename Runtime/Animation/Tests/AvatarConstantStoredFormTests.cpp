/*
 * Pins the stored form of AvatarConstant and of the Human nested in it: the type tree, the exact
 * bytes, the read-back, the upgrades of older versions and the handling of damaged counts and
 * indices. The fixture builds source records in one allocator; the tests turn them into bytes and
 * read those into fresh records made in a second allocator. The binary reader takes no tree, so
 * its bytes must have the present layout, while the tolerant reader follows the tree passed with
 * the bytes. Small local structs write older layouts under the real type names, and an edited
 * version number in the tree makes present bytes count as old ones.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Animation/Tests/Support/RigBuilders.h"
#include "Runtime/Animation/Tests/Support/StoredFormSupport.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

// One namespace per test file: the test programs build their files as one unit.
namespace AvatarConstantStoredFormTests
{
namespace anim = Morvane::animation;
namespace human = Morvane::human;
namespace hand = Morvane::hand;
namespace sk = Morvane::skeleton;
using Morvane::memory::ChainedAllocator;

namespace
{
// A five-node rig whose human skeleton is three of its nodes (IDs 1001, 1002, 1004), with a left
// hand on them, and a two-node root-motion skeleton.
class AvatarConstantStoredFormTest : public ::testing::Test
{
protected:
    // Builds the parts that the tests combine. The index arrays later join skeletons by node ID,
    // not by position, so the IDs chosen here decide the arrays that the tests expect.
    void SetUp() override
    {
        // The list gives each node's parent: node 0 is the root, 1 hangs from 0, 2 and 4 hang from
        // 1, and 3 hangs from 2.
        m_Full = RigBuilders::MakeSkeleton({-1, 0, 1, 2, 1}, 0, m_Allocator);
        m_FullPose = RigBuilders::MakeRandomPose(*m_Full, 3, m_Allocator);
        sk::Skeleton* humanSkeleton = RigBuilders::MakeSkeleton({-1, 0, 1}, 1, m_Allocator);
        // IDs 1001, 1002 and 1004 belong to nodes 1, 2 and 4 of the full skeleton. Leaving out
        // nodes 0 and 3 makes a plain copy of positions differ from a match by ID: the forward
        // array must be {1, 2, 4}.
        const uint32_t ids[] = {1001, 1002, 1004};
        for (uint32_t i = 0; i < 3; ++i)
            humanSkeleton->m_ID.Get()[i] = ids[i];
        humanSkeleton->m_Node.Get()[2].m_AxesId = 0;
        m_Human = human::Human::CreateForTransfer(&m_Allocator);
        m_Human->m_Skeleton.Set(humanSkeleton);
        m_Human->m_SkeletonPose.Set(RigBuilders::MakeRandomPose(*humanSkeleton, 4, m_Allocator));
        hand::Hand* left = NewBlobRecord<hand::Hand>(&m_Allocator);
        // The first and the last of the 15 entries are set, so a hand cut short or shifted on the
        // way shows. The other entries keep the record's default of -1.
        left->m_HandBoneIndex[0] = 1;
        left->m_HandBoneIndex[14] = 2;
        m_Human->m_LeftHand.Set(left);
        m_Human->m_RightHand.Set(NewBlobRecord<hand::Hand>(&m_Allocator));
        // Bone indices count nodes of the human skeleton, which has three, not of the full one.
        // The valid range is thus 0 to 2, and -1 means no bone.
        m_Human->m_HumanBoneIndex[human::kHips] = 0;
        m_Human->m_HumanBoneIndex[human::kSpine] = 1;
        m_Human->m_HumanBoneIndex[human::kHead] = 2;
        // These values differ from the defaults of a new Human (scale 1, stretch 0.05, spacing 0,
        // flags false), so a field that the transfer drops can't pass by reading back as its
        // default.
        m_Human->m_HumanBoneMass[3] = 0.25f;
        m_Human->m_Scale = 1.5f;
        m_Human->m_LegStretch = 0.1f;
        m_Human->m_FeetSpacing = -0.2f;
        m_Human->m_HasLeftHand = true;
        m_Human->m_HasTDoF = true;
        m_RootMotion = RigBuilders::MakeSkeleton({-1, 0}, 0, m_Allocator);
        // ID 1003 is node 3 of the full skeleton, which gives the root-motion index array {0, 3}
        // when the constant has no human.
        m_RootMotion->m_ID.Get()[1] = 1003;
    }

    // The root-motion skeleton is passed in both cases, yet its index array is built only when the
    // human is null. Tests use the flag to get either the two human arrays or the one root-motion
    // array.
    anim::AvatarConstant* MakeConstant(bool withHuman)
    {
        Morvane::math::xform bone = Morvane::math::XformIdentity();
        bone.t = {0, 1, 2, 0};
        anim::AvatarConstant* c = anim::CreateAvatarConstant(m_Full, m_FullPose, m_FullPose, withHuman ? m_Human : nullptr, m_RootMotion, 3, bone, m_Allocator);
        // The pose is set by hand because the create call has no parameter for it.
        c->m_RootMotionSkeletonPose.Set(sk::CreateSkeletonPose(*m_RootMotion, m_Allocator));
        return c;
    }

    // Reads with no tree to go by: a field that is missing from the bytes or has another size
    // would shift what follows it. Use it only for bytes written from a present AvatarConstant.
    anim::AvatarConstant* ReadBinary(const std::vector<uint8_t>& bytes)
    {
        anim::AvatarConstant* read = anim::AvatarConstant::CreateForTransfer(&m_ReadInto);
        BinaryReadBytes(*read, bytes, 0, &m_ReadInto);
        return read;
    }
    // The tree must describe these very bytes, since the reader finds fields through it by name.
    // Fields that the tree lacks keep what CreateForTransfer gave them. For bytes in the other
    // order, pass kTransferSwapBytes as the flags.
    template<class T>
    T* ReadTolerantly(const std::vector<uint8_t>& bytes, const TypeTree& tree, uint32_t flags = 0)
    {
        T* read = T::CreateForTransfer(&m_ReadInto);
        SafeReadBytes(*read, bytes, tree, flags, &m_ReadInto);
        return read;
    }

    // The fixture has no TearDown, so records stay in these two allocators and must not be used
    // once the fixture is gone. Keeping source and read records apart also means that a read never
    // builds into the allocator of the record it is compared with.
    ChainedAllocator m_Allocator{8192, kMemAnimation};
    ChainedAllocator m_ReadInto{8192, kMemAnimation};
    sk::Skeleton* m_Full = nullptr;
    sk::SkeletonPose* m_FullPose = nullptr;
    human::Human* m_Human = nullptr;
    sk::Skeleton* m_RootMotion = nullptr;
};

// Copies the entries so that they compare and print as a vector. A count of 0 gives an empty
// vector; the count must not exceed the array's length, as nothing here can check it.
std::vector<int32_t> Indices(const OffsetPtr<int32_t>& array, uint32_t count)
{
    return std::vector<int32_t>(array.Get(), array.Get() + count);
}

// A "Human" as an older writer stored it: the bone indices as a plain list and one float.
struct StoredHuman
{
    // A vector can hold any number of entries, where the real record has a fixed 25. That lets the
    // tests store 20, 24 or 30 of them.
    std::vector<int32_t> m_HumanBoneIndex;
    // Differs from the default scale of 1 and is stored after the list, so reading 2 proves that
    // the reader left the list at the right place.
    float m_Scale = 2.0f;
    // A member and not a constant, because the upgrade tests store both version 1 and version 2.
    // Set it before the tree is generated, since the tree is where the reader finds it.
    int version = 2;
    static const char* GetTypeString() { return "Human"; }
    // The names must equal those of the real record for the tolerant reader to match them. The
    // order of the calls is the order of the bytes: the list first, then the float.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(m_HumanBoneIndex, "m_HumanBoneIndex");
        transfer.Transfer(m_Scale, "m_Scale");
    }
};
} // namespace

// The suite is named after what it tests.
using AvatarConstantStoredForm = AvatarConstantStoredFormTest;

// Compares the layout as text, so a field that is added, moved, renamed or retyped fails here.
// Such a change also alters the bytes, and stored data then needs a version step or a registered
// rename to stay readable.
TEST_F(AvatarConstantStoredForm, TypeTree)
{
    anim::AvatarConstant* c = MakeConstant(true);
    TypeTree tree;
    GenerateTestTypeTree(*c, tree);
    // The first number is the size in bytes, or -1 where the content varies in length. An xform
    // takes 40: 12 for t, 16 for q and 12 for s. The array counts kept in the record have no line
    // of their own, because the size inside each array carries them.
    const char* top =
        "Base (AvatarConstant) -1 0 v3\n"
        "  m_AvatarSkeleton (OffsetPtr) -1 0\n"
        "    data (Skeleton) -1 0\n"
        "  m_AvatarSkeletonPose (OffsetPtr) -1 0\n"
        "    data (SkeletonPose) -1 0\n"
        "  m_DefaultPose (OffsetPtr) -1 0\n"
        "    data (SkeletonPose) -1 0\n"
        "  m_SkeletonNameIDArray (vector) -1 0\n"
        "    Array (Array) -1 0\n"
        "  m_Human (OffsetPtr) -1 0\n"
        "    data (Human) -1 0 v2\n"
        "  m_HumanSkeletonIndexArray (vector) -1 0\n"
        "    Array (Array) -1 0\n"
        "  m_HumanSkeletonReverseIndexArray (vector) -1 0\n"
        "    Array (Array) -1 0\n"
        "  m_RootMotionBoneIndex (int) 4 0\n"
        "  m_RootMotionBoneX (xform) 40 0\n"
        "    t (float3) 12 200000\n"
        "    q (float4) 16 200000\n"
        "    s (float3) 12 200000\n"
        "  m_RootMotionSkeleton (OffsetPtr) -1 0\n"
        "    data (Skeleton) -1 0\n"
        "  m_RootMotionSkeletonPose (OffsetPtr) -1 0\n"
        "    data (SkeletonPose) -1 0\n"
        "  m_RootMotionSkeletonIndexArray (vector) -1 4000\n"
        "    Array (Array) -1 0\n";
    // Depth 2 stops at the child of each field; the nested records are looked at separately below.
    EXPECT_EQ(StoredFormSupport::Describe(tree, "", 2), top);
    const char* intArray = "m_HumanSkeletonIndexArray (vector) -1 0\n  Array (Array) -1 0\n    size (int) 4 0\n    data (int) 4 0\n";
    EXPECT_EQ(StoredFormSupport::Describe(tree, "m_HumanSkeletonIndexArray", 3), intArray);
    // Name IDs are unsigned, while the index arrays are signed because they need -1 for a node
    // without a partner.
    EXPECT_EQ(StoredFormSupport::Describe(tree, "m_SkeletonNameIDArray", 3),
              "m_SkeletonNameIDArray (vector) -1 0\n  Array (Array) -1 0\n    size (int) 4 0\n    data (unsigned int) 4 0\n");
    // The bone and mass arrays have a fixed length in memory but are stored with a count in front.
    // This is what lets a reader accept data with fewer or more entries than the record holds.
    const char* humanFields =
        "data (Human) -1 0 v2\n"
        "  m_RootX (xform) 40 0\n"
        "  m_Skeleton (OffsetPtr) -1 0\n"
        "  m_SkeletonPose (OffsetPtr) -1 0\n"
        "  m_LeftHand (OffsetPtr) -1 0\n"
        "  m_RightHand (OffsetPtr) -1 0\n"
        "  m_HumanBoneIndex (staticvector) -1 0\n"
        "  m_HumanBoneMass (staticvector) -1 0\n"
        "  m_Scale (float) 4 0\n"
        "  m_ArmTwist (float) 4 0\n"
        "  m_ForeArmTwist (float) 4 0\n"
        "  m_UpperLegTwist (float) 4 0\n"
        "  m_LegTwist (float) 4 0\n"
        "  m_ArmStretch (float) 4 0\n"
        "  m_LegStretch (float) 4 0\n"
        "  m_FeetSpacing (float) 4 0\n"
        "  m_HasLeftHand (bool) 1 0\n"
        "  m_HasRightHand (bool) 1 0\n"
        "  m_HasTDoF (bool) 1 4000\n";
    EXPECT_EQ(StoredFormSupport::Describe(tree, "m_Human.data", 1), humanFields);
    const char* handAndMasses =
        "data (Hand) -1 0\n"
        "  m_HandBoneIndex (staticvector) -1 0\n"
        "    Array (Array) -1 0\n"
        "      size (int) 4 0\n"
        "      data (int) 4 0\n";
    // The path goes through the pointer's "data" child to reach the record behind it. The hand has
    // a single field, again a counted array.
    EXPECT_EQ(StoredFormSupport::Describe(tree, "m_Human.data.m_LeftHand.data", 3), handAndMasses);
    EXPECT_EQ(StoredFormSupport::Describe(tree, "m_Human.data.m_HumanBoneMass", 3),
              "m_HumanBoneMass (staticvector) -1 0\n  Array (Array) -1 0\n    size (int) 4 0\n    data (float) 4 0\n");
}

// Fixes the exact bytes, which a round trip can't do: a writer and a reader that changed in the
// same way would still agree with each other.
TEST_F(AvatarConstantStoredForm, BinaryBytesOfASmallHuman)
{
    human::Human* h = human::Human::CreateForTransfer(&m_Allocator);
    // Slot 24 is the last of the 25, so a list that is one entry short or shifted by one can't
    // match.
    h->m_HumanBoneIndex[24] = 7;
    h->m_HasRightHand = true;
    const std::vector<uint8_t> bytes = WriteBinary(*h);
    // Root 10 floats, empty skeleton (3 counts), empty pose (1), two hands (15 and 15 entries),
    // 25 indices, 25 masses, 8 floats, 3 bools and one byte of padding.
    ByteImage expected;
    // The identity transform: three zeros for t, then 0, 0, 0, 1 for q and three ones for s. The
    // fourth float that t and s have in memory is not stored.
    for (float v : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f})
        expected.Add(v);
    expected.Add(int32_t(0)).Add(int32_t(0)).Add(int32_t(0)).Add(int32_t(0));
    for (int handIndex = 0; handIndex < 2; ++handIndex)
    {
        expected.Add(int32_t(15));
        for (int i = 0; i < 15; ++i)
            expected.Add(int32_t(-1));
    }
    expected.Add(int32_t(25));
    for (int i = 0; i < 25; ++i)
        expected.Add(int32_t(i == 24 ? 7 : -1));
    expected.Add(int32_t(25));
    // The masses are taken from the record itself, so this pins their place and number but not
    // their values.
    for (int i = 0; i < 25; ++i)
        expected.Add(h->m_HumanBoneMass[i]);
    // In order: the scale of 1, four twists of 0.5, two stretches of 0.05 and the feet spacing of
    // 0.
    for (float v : {1.5f - 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.05f, 0.05f, 0.0f})
        expected.Add(v);
    expected.Add(uint8_t(0)).Add(uint8_t(1)).Add(uint8_t(0)).Align();
    // 40 for the root, 16 for the four counts, 2 * 64 for the hands, 2 * 104 for the indices and
    // masses, 32 for the floats and 4 for the padded flags make 428. A wrong size is reported
    // first, before the long dump of a byte mismatch.
    EXPECT_EQ(bytes.size(), 428u);
    EXPECT_EQ(bytes, expected.bytes);
}

// Every writer and reader: binary, and the tolerant reader in both byte orders.
TEST_F(AvatarConstantStoredForm, ReadsBackEqualFromEveryWriter)
{
    for (bool withHuman : {true, false})
    {
        SCOPED_TRACE(withHuman);
        anim::AvatarConstant* c = MakeConstant(withHuman);
        const std::vector<uint8_t> bytes = WriteBinary(*c);
        TypeTree tree;
        GenerateTestTypeTree(*c, tree);
        anim::AvatarConstant* binary = ReadBinary(bytes);
        anim::AvatarConstant* tolerant = ReadTolerantly<anim::AvatarConstant>(bytes, tree);
        // The tree tells which bytes form a number, so that each can be reversed by its own size.
        // The flag then makes the reader turn them back.
        anim::AvatarConstant* swapped = ReadTolerantly<anim::AvatarConstant>(StoredFormSupport::OtherByteOrder(tree, bytes), tree, kTransferSwapBytes);
        for (anim::AvatarConstant* read : {binary, tolerant, swapped})
        {
            // Writing the read record again compares all stored fields at once, through any
            // pointers. It can't notice a field that the transfer leaves out altogether, hence the
            // direct checks further down.
            EXPECT_EQ(WriteBinary(*read), bytes);
            // Holds without a human too, because a default one is written in its place. The assert
            // ends the test here, before the lines below go through the pointer.
            ASSERT_FALSE(read->m_Human.IsNull());
        }
        EXPECT_EQ(Indices(binary->m_RootMotionSkeletonIndexArray, binary->m_RootMotionSkeletonIndexCount),
                  withHuman ? std::vector<int32_t>{} : (std::vector<int32_t>{0, 3}));
        if (withHuman)
        {
            EXPECT_EQ(binary->m_Human->m_Scale, 1.5f);
            EXPECT_EQ(binary->m_Human->m_LeftHand->m_HandBoneIndex[14], 2);
            // Checked on the swapped read, where an index left in the wrong byte order would come
            // out as a huge number.
            EXPECT_EQ(Indices(swapped->m_HumanSkeletonIndexArray, swapped->m_HumanSkeletonIndexCount), (std::vector<int32_t>{1, 2, 4}));
        }
        else
        {
            // A constant without a human writes a complete default one.
            const human::Human fresh;
            EXPECT_EQ(memcmp(binary->m_Human->m_HumanBoneMass, fresh.m_HumanBoneMass, sizeof(fresh.m_HumanBoneMass)), 0);
            EXPECT_EQ(binary->m_Human->m_HumanBoneIndex[0], -1);
            EXPECT_EQ(binary->m_Human->m_LegTwist, 0.5f);
            EXPECT_FALSE(binary->m_Human->m_LeftHand.IsNull());
        }
    }
}

TEST_F(AvatarConstantStoredForm, CreateBuildsTheIndexArrays)
{
    // With a human: forward and reverse arrays by ID, never the root-motion array.
    anim::AvatarConstant* c = MakeConstant(true);
    // Entry i is the full-skeleton node that has the same ID as human node i.
    EXPECT_EQ(Indices(c->m_HumanSkeletonIndexArray, c->m_HumanSkeletonIndexCount), (std::vector<int32_t>{1, 2, 4}));
    // The inverse, with one entry for each of the five full nodes: node 1 leads to human node 0,
    // node 2 to 1 and node 4 to 2, while nodes 0 and 3 have no human node and hold -1.
    EXPECT_EQ(Indices(c->m_HumanSkeletonReverseIndexArray, c->m_HumanSkeletonReverseIndexCount), (std::vector<int32_t>{-1, 0, 1, -1, 2}));
    EXPECT_EQ(c->m_RootMotionSkeletonIndexCount, 0u);
    EXPECT_TRUE(c->m_RootMotionSkeletonIndexArray.IsNull());
    EXPECT_EQ(c->m_SkeletonNameIDCount, 0u);
    EXPECT_EQ(c->m_RootMotionBoneIndex, 3);
    EXPECT_EQ(c->m_RootMotionBoneX.t.z, 2.0f);
    anim::DestroyAvatarConstant(c, m_Allocator);

    // Without: the root-motion array by ID; an empty constant holds nothing.
    c = MakeConstant(false);
    EXPECT_EQ(Indices(c->m_RootMotionSkeletonIndexArray, c->m_RootMotionSkeletonIndexCount), (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(c->m_HumanSkeletonIndexCount + c->m_HumanSkeletonReverseIndexCount, 0u);
    // Null for every part is a valid call and gives a constant with null pointers and zero counts.
    anim::AvatarConstant* empty = anim::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, Morvane::math::XformIdentity(), m_Allocator);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->m_AvatarSkeleton.IsNull() && empty->m_Human.IsNull());
    EXPECT_EQ(empty->m_HumanSkeletonIndexCount + empty->m_RootMotionSkeletonIndexCount, 0u);
    anim::DestroyAvatarConstant(empty, m_Allocator);
    // Passing null must be harmless; reaching the end of the test is the check.
    anim::DestroyAvatarConstant(nullptr, m_Allocator);
}

TEST_F(AvatarConstantStoredForm, UpgradesOfOlderVersions)
{
    anim::AvatarConstant* c = MakeConstant(true);
    // A stored reverse array that does not match the forward one, and a forward entry outside the
    // full skeleton.
    c->m_HumanSkeletonReverseIndexArray.Get()[0] = 2;
    c->m_HumanSkeletonIndexArray.Get()[0] = 40;
    // With no root-motion skeleton stored, one that has nodes after the read can only have come
    // from the upgrade.
    c->m_RootMotionSkeleton.Set(nullptr);
    c->m_RootMotionSkeletonPose.Set(nullptr);
    TypeTree tree;
    GenerateTestTypeTree(*c, tree);
    struct Case
    {
        int version;
        int32_t rootMotionBone;
        bool rootMotionBuilt, reverseRebuilt;
    };
    // Version 1 with a root-motion bone gets a root-motion skeleton; with bone -1 it doesn't.
    // Versions 1 and 2 get their reverse array rebuilt from the forward one. Version 3 is taken as
    // stored, even where its arrays disagree.
    const Case cases[] = {{1, 3, true, true}, {1, -1, false, true}, {2, 3, false, true}, {3, 3, false, false}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << k.version << " bone " << k.rootMotionBone);
        c->m_RootMotionBoneIndex = k.rootMotionBone;
        const std::vector<uint8_t> stored = WriteBinary(*c);
        TypeTree old(tree);
        // The version is kept in the tree and not in the bytes, so changing this one number makes
        // the same bytes count as older data. It also means that only the tolerant reader can show
        // the upgrade.
        old.GetNode(old.Root()).m_Version = int16_t(k.version);
        anim::AvatarConstant* read = ReadTolerantly<anim::AvatarConstant>(stored, old);
        if (k.rootMotionBuilt)
        {
            ASSERT_FALSE(read->m_RootMotionSkeleton.IsNull());
            // The built skeleton matches the full one in node count, ID and parent where checked,
            // and so its index array maps each node to itself.
            EXPECT_EQ(read->m_RootMotionSkeleton->m_Count, 5u);
            EXPECT_EQ(read->m_RootMotionSkeleton->m_ID.Get()[4], 1004u);
            EXPECT_EQ(read->m_RootMotionSkeleton->m_Node.Get()[4].m_ParentId, 1);
            ASSERT_EQ(read->m_RootMotionSkeletonPose->m_Count, 5u);
            for (uint32_t i = 0; i < 5; ++i)
            {
                const Morvane::math::xform& a = read->m_RootMotionSkeletonPose->m_X.Get()[i];
                const Morvane::math::xform& b = m_FullPose->m_X.Get()[i];
                // The fourth float of t and s is left out, because only three of each are stored.
                // The rotation is stored whole, so its 16 bytes can be compared directly.
                EXPECT_TRUE(a.t.x == b.t.x && a.t.y == b.t.y && a.t.z == b.t.z && memcmp(&a.q, &b.q, 16) == 0 && a.s.x == b.s.x && a.s.z == b.s.z) << i;
            }
            EXPECT_EQ(Indices(read->m_RootMotionSkeletonIndexArray, read->m_RootMotionSkeletonIndexCount), (std::vector<int32_t>{0, 1, 2, 3, 4}));
        }
        else
        {
            // What was stored: an empty root-motion skeleton and no index array.
            EXPECT_EQ(read->m_RootMotionSkeleton->m_Count, 0u);
            EXPECT_EQ(read->m_RootMotionSkeletonIndexCount, 0u);
        }
        // Rebuilt: the entry outside the full skeleton is ignored.
        const std::vector<int32_t> reverse = Indices(read->m_HumanSkeletonReverseIndexArray, read->m_HumanSkeletonReverseIndexCount);
        // The forward array is stored as {40, 2, 4}. A rebuild skips 40, sets node 2 to 1 and node
        // 4 to 2, and leaves the rest at -1. Without a rebuild the altered first entry, 2, and the
        // old 0 at node 1 come back unchanged.
        EXPECT_EQ(reverse, k.reverseRebuilt ? (std::vector<int32_t>{-1, -1, 1, -1, 2}) : (std::vector<int32_t>{2, 0, 1, -1, 2}));
    }
}

TEST_F(AvatarConstantStoredForm, HumanVersionOneGainsUpperChest)
{
    struct Case
    {
        int version;
        int stored;
        bool upgraded;
    };
    // The upgrade needs both version 1 and a list shorter than 25. A version 1 list that already
    // has 25 entries is left alone, and so is a short list of version 2.
    const Case cases[] = {{1, 24, true}, {1, 20, true}, {1, 25, false}, {2, 24, false}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << k.version << " stored " << k.stored);
        StoredHuman stored;
        stored.version = k.version;
        for (int i = 0; i < k.stored; ++i)
            stored.m_HumanBoneIndex.push_back(i < 3 ? i : -1);
        // Bones 9 and 12 of the old numbering, so that the move shows.
        stored.m_HumanBoneIndex[9] = 1;
        stored.m_HumanBoneIndex[12] = 2;
        TypeTree tree;
        GenerateTestTypeTree(stored, tree);
        human::Human* read = human::Human::CreateForTransfer(&m_ReadInto);
        // StoredHuman writes no skeleton, and the bone indices are checked against the one in the
        // record. It must therefore be set before the read, with three nodes so that 0 to 2 are
        // valid.
        read->m_Skeleton.Set(RigBuilders::MakeSkeleton({-1, 0, 1}, 0, m_ReadInto));
        SafeReadBytes(*read, WriteBinary(stored), tree, 0, &m_ReadInto);
        EXPECT_EQ(read->m_Scale, 2.0f);
        // Fields not stored keep the new record's values.
        EXPECT_EQ(read->m_ArmTwist, 0.5f);
        EXPECT_FLOAT_EQ(read->m_HumanBoneMass[0], 12.0f / 82.5f);
        EXPECT_EQ(read->m_HumanBoneIndex[0], 0);
        // One slot is inserted at 9. The old entry 9 moves to 10 and the old 12 to 13; slot 12
        // then holds the old 11, which was -1. Entries below 9 stay where they were.
        EXPECT_EQ(read->m_HumanBoneIndex[9], k.upgraded ? -1 : 1);
        EXPECT_EQ(read->m_HumanBoneIndex[10], k.upgraded ? 1 : -1);
        EXPECT_EQ(read->m_HumanBoneIndex[13], k.upgraded ? 2 : -1);
        EXPECT_EQ(read->m_HumanBoneIndex[12], k.upgraded ? -1 : 2);
    }
}

TEST_F(AvatarConstantStoredForm, OversizedAndDamagedStaticArrays)
{
    // Tolerant: 30 stored keep the first 25.
    StoredHuman stored;
    for (int i = 0; i < 30; ++i)
        stored.m_HumanBoneIndex.push_back(i % 3);
    // The pattern would put 0 here, so the 2 marks the last slot that is kept. The 99 after it is
    // the first to be dropped.
    stored.m_HumanBoneIndex[24] = 2;
    stored.m_HumanBoneIndex[25] = 99;
    TypeTree tree;
    GenerateTestTypeTree(stored, tree);
    human::Human* tolerant = human::Human::CreateForTransfer(&m_ReadInto);
    tolerant->m_Skeleton.Set(RigBuilders::MakeSkeleton({-1, 0, 1}, 0, m_ReadInto));
    SafeReadBytes(*tolerant, WriteBinary(stored), tree, 0, &m_ReadInto);
    EXPECT_EQ(tolerant->m_HumanBoneIndex[24], 2);
    // The scale follows the list, so it is right only if the five surplus entries were skipped and
    // not just left unread.
    EXPECT_EQ(tolerant->m_Scale, 2.0f);

    // Binary: a hand stored with 17 entries keeps 15 and the stream stays in step (the next
    // hand reads right); a negative count or one the bytes cannot hold damages the stream.
    human::Human* h = human::Human::CreateForTransfer(&m_Allocator);
    h->m_Skeleton.Set(RigBuilders::MakeSkeleton({-1, 0, 1, 2}, 0, m_Allocator));
    std::vector<uint8_t> bytes = WriteBinary(*h);
    // Root, a skeleton of 4 nodes (60 bytes), an empty pose; then the left hand.
    const size_t leftHandAt = 40 + 60 + 4;
    ASSERT_EQ(bytes.size(), 428u - 12u + 60u);
    ByteImage oversized;
    oversized.Add(int32_t(17));
    // The entries to be kept cycle through 0 to 3, all valid for four nodes, and the last of them
    // is 14 % 4 = 2. The two surplus entries are 3.
    for (int i = 0; i < 17; ++i)
        oversized.Add(int32_t(i < 15 ? i % 4 : 3));
    std::vector<uint8_t> longer(bytes.begin(), bytes.begin() + long(leftHandAt));
    longer.insert(longer.end(), oversized.bytes.begin(), oversized.bytes.end());
    // Skips the 64 bytes of the original hand, a count and 15 entries. The replacement takes 72,
    // so the stream grows by 8 bytes.
    longer.insert(longer.end(), bytes.begin() + long(leftHandAt + 64), bytes.end());
    human::Human* read = human::Human::CreateForTransfer(&m_ReadInto);
    {
        LogCapture log;
        // The whole input must be used up without a message, as a surplus of entries does not
        // count as damage.
        EXPECT_EQ(BinaryReadBytes(*read, longer, 0, &m_ReadInto), longer.size());
        EXPECT_EQ(log.Text(), "");
    }
    EXPECT_EQ(read->m_LeftHand->m_HandBoneIndex[14], 2);
    // Had the reader stopped after 15 entries, it would have taken a surplus 3 for the right
    // hand's count.
    EXPECT_EQ(read->m_RightHand->m_HandBoneIndex[0], -1);
    EXPECT_EQ(read->m_LegTwist, 0.5f);

    // -1 is the negative count; 0x7fffffff entries of four bytes would need about 8 GB, far more
    // than the stream has.
    for (int32_t count : {-1, 0x7fffffff})
    {
        SCOPED_TRACE(count);
        std::vector<uint8_t> damaged(bytes);
        memcpy(damaged.data() + leftHandAt, &count, 4);
        human::Human* bad = human::Human::CreateForTransfer(&m_ReadInto);
        LogCapture log;
        BinaryReadBytes(*bad, damaged, 0, &m_ReadInto);
        EXPECT_NE(log.Text().find("corrupted"), std::string::npos);
        // A rejected count leaves the array at its defaults, with no entries partly filled in.
        for (int32_t index : bad->m_LeftHand->m_HandBoneIndex)
            EXPECT_EQ(index, -1);
    }
}

TEST_F(AvatarConstantStoredForm, BoneIndicesOutsideTheSkeletonBecomeAbsent)
{
    // 3 is one past the last node of the three-node human skeleton, -7 is negative but not the
    // usual -1, and 1 << 20 is far outside. The right hand's 1 is valid and must survive beside
    // them.
    m_Human->m_HumanBoneIndex[human::kJaw] = 3;
    m_Human->m_HumanBoneIndex[human::kNeck] = -7;
    m_Human->m_LeftHand->m_HandBoneIndex[5] = 1 << 20;
    m_Human->m_RightHand->m_HandBoneIndex[2] = 1;
    const std::vector<uint8_t> bytes = WriteBinary(*m_Human);
    TypeTree tree;
    GenerateTestTypeTree(*m_Human, tree);
    for (bool tolerant : {false, true})
    {
        SCOPED_TRACE(tolerant);
        LogCapture log;
        human::Human* read = human::Human::CreateForTransfer(&m_ReadInto);
        if (tolerant)
            SafeReadBytes(*read, bytes, tree, 0, &m_ReadInto);
        else
            BinaryReadBytes(*read, bytes, 0, &m_ReadInto);
        EXPECT_EQ(read->m_HumanBoneIndex[human::kJaw], -1);
        EXPECT_EQ(read->m_HumanBoneIndex[human::kNeck], -1);
        EXPECT_EQ(read->m_HumanBoneIndex[human::kHead], 2);
        EXPECT_EQ(read->m_LeftHand->m_HandBoneIndex[5], -1);
        EXPECT_EQ(read->m_LeftHand->m_HandBoneIndex[14], 2);
        EXPECT_EQ(read->m_RightHand->m_HandBoneIndex[2], 1);
        // Three bad indices, in the body and in a hand, give one message per record. The
        // comparison is with the full text, so a second message would fail.
        EXPECT_EQ(log.Text(), "A stored Human has a bone index outside its skeleton; that bone is read as absent.\n");
    }
    // A well-formed record reads without a word.
    LogCapture log;
    // -1 is the regular mark for an absent bone and must not be reported like the -7 before it.
    m_Human->m_HumanBoneIndex[human::kJaw] = -1;
    m_Human->m_HumanBoneIndex[human::kNeck] = -1;
    m_Human->m_LeftHand->m_HandBoneIndex[5] = -1;
    human::Human* read = human::Human::CreateForTransfer(&m_ReadInto);
    BinaryReadBytes(*read, WriteBinary(*m_Human), 0, &m_ReadInto);
    EXPECT_EQ(log.Text(), "");
}

namespace
{
// An "AvatarConstant" as written before its two full-skeleton fields were renamed.
struct RenamedConstant
{
    sk::Skeleton* skeleton = nullptr;
    sk::SkeletonPose* pose = nullptr;
    static const char* GetTypeString() { return "AvatarConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The present version, so that no upgrade runs and the renamed fields are the one
        // difference under test.
        transfer.SetVersion(3);
        // The wrappers are locals, so this struct can be written but not read: values read into
        // them would be lost on return.
        OffsetPtr<sk::Skeleton> s;
        OffsetPtr<sk::SkeletonPose> p;
        s.Set(skeleton);
        p.Set(pose);
        transfer.Transfer(s, "m_Skeleton");
        transfer.Transfer(p, "m_SkeletonPose");
    }
};
} // namespace

TEST_F(AvatarConstantStoredForm, FormerFieldNames)
{
    // Has to come before the read, which otherwise has no link from the stored names to the
    // present ones.
    anim::AvatarConstant::RegisterFieldRenames();
    const FieldRenameRegistry::OldNames* names = FieldRenameRegistry::Find(GetFieldRenameRegistry(), "AvatarConstant", "m_AvatarSkeleton");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->count("m_Skeleton"), 1u);
    RenamedConstant stored;
    stored.skeleton = m_Full;
    stored.pose = m_FullPose;
    TypeTree tree;
    GenerateTestTypeTree(stored, tree);
    anim::AvatarConstant* read = ReadTolerantly<anim::AvatarConstant>(WriteBinary(stored), tree);
    ASSERT_FALSE(read->m_AvatarSkeleton.IsNull());
    EXPECT_EQ(read->m_AvatarSkeleton->m_Count, 5u);
    ASSERT_FALSE(read->m_AvatarSkeletonPose.IsNull());
    EXPECT_EQ(read->m_AvatarSkeletonPose->m_Count, 5u);
    // Fields not stored keep the new record's values.
    EXPECT_TRUE(read->m_Human.IsNull());
    EXPECT_EQ(read->m_RootMotionBoneIndex, -1);
}
} // namespace AvatarConstantStoredFormTests
