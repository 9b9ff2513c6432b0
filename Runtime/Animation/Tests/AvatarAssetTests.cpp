// The avatar asset: its stored form in every reader and byte order, the path table's order and
// padding, the one reserved block, the users' messages, the human index repair and the damaged
// constants a read drops.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Animation/Tests/Support/HumanoidRig.h"
#include "Runtime/Animation/Tests/Support/StoredFormSupport.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

namespace AvatarAssetTests
{
namespace anim = Morvane::animation;
namespace sk = Morvane::skeleton;
using Morvane::memory::ChainedAllocator;

namespace
{
// A vector rather than a map, so a test can state entries out of order or with a repeated key and
// have them stored exactly so.
typedef std::vector<std::pair<uint32_t, std::string> > StoredPaths;

// An avatar made for one test and destroyed after it.
struct AvatarHolder
{
    // Owned by the holder. A test that destroys the avatar itself must set this to null
    // afterwards, or the destructor would delete it a second time.
    Avatar* avatar = CreateObject<Avatar>();
    ~AvatarHolder()
    {
        if (avatar != nullptr)
            DeleteObject(avatar);
    }
    Avatar* operator->() const { return avatar; }
};

// The stream of an avatar as the writer lays it out: the name, the stated size, the constant's
// own bytes, then the path table in the given order.
std::vector<uint8_t> AvatarStream(const char* name, uint32_t size, const std::vector<uint8_t>& constant, const StoredPaths& paths)
{
    ByteImage image;
    image.AddString(name).Align().Add(size);
    // The constant goes in as it is, with no padding before or after it, so the path count follows
    // its last byte directly.
    image.bytes.insert(image.bytes.end(), constant.begin(), constant.end());
    image.Add(int32_t(paths.size()));
    for (const auto& [key, path] : paths)
        image.Add(key).AddString(path.c_str()).Align();
    return image.bytes;
}

// The tests compare constants through these stored bytes, so two constants with the same content
// are equal wherever their arrays lie in memory.
std::vector<uint8_t> ConstantBytes(const anim::AvatarConstant& constant)
{
    return WriteBinary(const_cast<anim::AvatarConstant&>(constant));
}

std::vector<int32_t> Entries(const OffsetPtr<int32_t>& array, uint32_t count)
{
    // A null array gives an empty vector whatever the count says. Otherwise the count must not
    // exceed the array's real length, since that many entries are copied.
    return array.IsNull() ? std::vector<int32_t>() : std::vector<int32_t>(array.Get(), array.Get() + count);
}

// The test humanoid rig's constant, in an allocator the fixture keeps.
class AvatarAssetTest : public ::testing::Test
{
protected:
    // Must stay declared before m_Rig: members are initialised in declaration order, and the rig
    // is built inside this allocator.
    ChainedAllocator m_Allocator{65536, kMemAnimation};
    HumanoidRig::Rig m_Rig = HumanoidRig::Make(m_Allocator);
};

// Shared by every test in the process, so a test sets it to zero just before the step whose
// messages it counts.
int s_ModifiedAvatarMessages = 0;
Object* s_LastReceiver = nullptr;
// Keeps the last receiver alone, so the receiver identifies who was told only when the count is 1.
void CountModifiedAvatar(Object* receiver, int32_t, MessageData*)
{
    ++s_ModifiedAvatarMessages;
    s_LastReceiver = receiver;
}

// Lets avatars hear the change message for the test's length; no class handles it otherwise.
struct AvatarsHearChanges
{
    AvatarsHearChanges() { Set(&CountModifiedAvatar); }
    ~AvatarsHearChanges() { Set(nullptr); }
    // Installs the handler for the Avatar type and rebuilds the table. The destructor goes the
    // same way with null, because the table is shared with other tests and must not keep calling
    // the counter.
    static void Set(MessageHandler handler)
    {
        GetMessageDispatchTable().AddHandler(*Avatar::GetTypeStatic(), kDidModifyAvatar, handler, nullptr);
        GetMessageDispatchTable().Build();
    }
};
} // namespace

using AvatarAsset = AvatarAssetTest;

TEST_F(AvatarAsset, AFreshAvatarHasNoConstantAndStoresTheEmptyOne)
{
    AvatarHolder fresh;
    EXPECT_EQ(fresh->GetAvatarConstant(), nullptr);
    EXPECT_FALSE(fresh->IsHuman());
    EXPECT_TRUE(fresh->GetPathTable().empty());
    EXPECT_EQ(fresh->GetAvatarSize(), 0u);

    // An avatar without a constant still writes a whole default-constructed one, with a stated
    // size of 0, so the stream keeps the same fields in either case.
    anim::AvatarConstant empty;
    EXPECT_EQ(WriteBinary(*fresh.avatar), AvatarStream("", 0, ConstantBytes(empty), {}));

    TypeTree tree;
    GenerateTestTypeTree(*fresh.avatar, tree);
    // Depth 1 stops at the avatar's own fields. The second description starts at m_TOS and goes
    // four levels down, which ends at the Array inside the path string.
    EXPECT_EQ(StoredFormSupport::Describe(tree, "", 1),
              "Base (Avatar) -1 0\n"
              "  m_Name (string) -1 4000\n"
              "  m_AvatarSize (unsigned int) 4 0\n"
              "  m_Avatar (AvatarConstant) -1 0 v3\n"
              "  m_TOS (map) -1 0\n");
    EXPECT_EQ(StoredFormSupport::Describe(tree, "m_TOS", 4),
              "m_TOS (map) -1 0\n"
              "  Array (Array) -1 0\n"
              "    size (int) 4 0\n"
              "    data (pair) -1 0\n"
              "      first (unsigned int) 4 0\n"
              "      second (string) -1 0\n"
              "        Array (Array) -1 4001\n");
}

TEST_F(AvatarAsset, TheRigReadsBackInEveryReaderAndByteOrder)
{
    const std::vector<uint8_t> constant = ConstantBytes(*m_Rig.avatar);
    // Out of order, with paths of every length modulo 4 and the root's empty path.
    const StoredPaths paths = {{900, "Hips/Spine/Chest"}, {5, ""}, {77, "Hips"}, {12, "Hips/L"}, {300, "Hips/LU"}, {40, "Hips/LUL"}};
    const std::vector<uint8_t> bytes = AvatarStream("Rig", uint32_t(constant.size()), constant, paths);
    // The tolerant reads need this description of the stored fields. It outlives the prototype it
    // is generated from, which is destroyed before the first read.
    TypeTree tree;
    {
        AvatarHolder prototype;
        GenerateTestTypeTree(*prototype.avatar, tree);
    }
    struct Reader
    {
        const char* name;
        bool tolerant;
        bool swapped;
    };
    // The first two readers take the same bytes. The third takes them converted to the other byte
    // order, so it must also be given the swap flag.
    for (const Reader& r : {Reader{"binary", false, false}, Reader{"tolerant", true, false}, Reader{"tolerant, other byte order", true, true}})
    {
        SCOPED_TRACE(r.name);
        AvatarHolder read;
        if (!r.tolerant)
            BinaryReadBytes(*read.avatar, bytes);
        else if (!r.swapped)
            SafeReadBytes(*read.avatar, bytes, tree);
        else
            SafeReadBytes(*read.avatar, StoredFormSupport::OtherByteOrder(tree, bytes), tree, kTransferSwapBytes);
        EXPECT_STREQ(read->GetName(), "Rig");
        EXPECT_EQ(read->GetAvatarSize(), uint32_t(constant.size()));
        ASSERT_NE(read->GetAvatarConstant(), nullptr);
        EXPECT_TRUE(read->IsHuman());
        EXPECT_EQ(ConstantBytes(*read->GetAvatarConstant()), constant) << "the constant the test made";
        // Keys are collected by iterating, which checks the table's order as well as its content:
        // 900, 5, 77, 12, 300, 40 must come out as 5, 12, 40, 77, 300, 900.
        std::vector<uint32_t> keys;
        for (const auto& entry : read->GetPathTable())
            keys.push_back(entry.first);
        EXPECT_EQ(keys, (std::vector<uint32_t>{5, 12, 40, 77, 300, 900}));
        EXPECT_EQ(read->GetPathTable().at(40), "Hips/LUL");
        EXPECT_EQ(read->GetPathTable().at(5), "");
        // Written again, in ascending key order.
        StoredPaths sorted(paths);
        // Pairs compare by key first, and the keys here are all different, so the paths never
        // decide the order.
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(WriteBinary(*read.avatar), AvatarStream("Rig", uint32_t(constant.size()), constant, sorted));
    }
}

TEST_F(AvatarAsset, ADuplicatePathKeyKeepsTheFirstAndAReadReplacesTheTable)
{
    const std::vector<uint8_t> constant = ConstantBytes(*m_Rig.avatar);
    AvatarHolder read;
    BinaryReadBytes(*read.avatar, AvatarStream("A", 0, constant, {{8, "old"}, {9, "kept"}}));
    // Three entries are stored but two remain: the second 7 is ignored, and 8 and 9 from the
    // earlier read are gone. A size of 2 proves both.
    BinaryReadBytes(*read.avatar, AvatarStream("A", 0, constant, {{7, "first"}, {3, "x"}, {7, "second"}}));
    ASSERT_EQ(read->GetPathTable().size(), 2u);
    EXPECT_EQ(read->GetPathTable().at(7), "first");
    EXPECT_EQ(read->GetPathTable().at(3), "x");
}

TEST_F(AvatarAsset, TheConstantTakesOneReservedBlockUnlessTheSizeIsImplausible)
{
    const std::vector<uint8_t> constant = ConstantBytes(*m_Rig.avatar);
    struct Case
    {
        const char* name;
        uint32_t size;
        bool oneBlockOfThatSize;
    };
    // The first size exceeds the stored bytes by 6000, and the second is 16 short of 4 GiB. Both
    // are still reported by GetAvatarSize as stored, whether or not they are reserved.
    const Case cases[] = {
        {"the stated size reserves one block of it", uint32_t(constant.size()) + 6000, true},
        {"a size beyond what the object could hold is not reserved", 0xfffffff0u, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = AvatarStream("A", c.size, constant, {});
        AvatarHolder read;
        BinaryReadBytes(*read.avatar, bytes);
        EXPECT_EQ(read->GetAvatarSize(), c.size);
        ASSERT_NE(read->GetAvatarConstant(), nullptr);
        // A single block whose capacity equals the stated size shows that the whole constant
        // fitted in the reservation. For the implausible size only a bound is checked: the tail
        // block stays under 1 MiB.
        if (c.oneBlockOfThatSize)
        {
            EXPECT_EQ(read->GetAllocator().GetBlockCount(), 1u);
            EXPECT_EQ(read->GetAllocator().GetTailCapacity(), size_t(c.size));
        }
        else
            EXPECT_LT(read->GetAllocator().GetTailCapacity(), size_t(1) << 20);
        // An avatar that already has a constant reads into it in place, its arrays anew.
        const anim::AvatarConstant* before = read->GetAvatarConstant();
        BinaryReadBytes(*read.avatar, bytes);
        EXPECT_EQ(read->GetAvatarConstant(), before);
        EXPECT_EQ(ConstantBytes(*read->GetAvatarConstant()), constant);
    }
}

TEST_F(AvatarAsset, UsersHearOfTheLoadAndOfTheDestruction)
{
    // Declared before the holders, so it is destroyed after them and the handler stays installed
    // while they go.
    AvatarsHearChanges hearing;
    AvatarHolder avatar;
    // The users are avatars too, because the counting handler is registered for that type.
    AvatarHolder user;
    AvatarHolder other;
    avatar->AddUser(user->GetUserList());
    avatar->AddUser(other->GetUserList());
    s_ModifiedAvatarMessages = 0;
    avatar->OnAfterLoad(kLoadedFromFileAwakeFromLoad);
    EXPECT_EQ(s_ModifiedAvatarMessages, 2);
    // This user goes while still registered. Its entry must leave the avatar's list with it, or
    // the avatar's destruction would send a message to a dead object.
    DeleteObject(other.avatar);
    other.avatar = nullptr;
    s_ModifiedAvatarMessages = 0;
    s_LastReceiver = nullptr;
    DeleteObject(avatar.avatar);
    avatar.avatar = nullptr;
    EXPECT_EQ(s_ModifiedAvatarMessages, 1) << "a user gone before is not told";
    EXPECT_EQ(s_LastReceiver, user.avatar);
    // The link is removed from both sides: the surviving user no longer lists the destroyed
    // avatar.
    EXPECT_EQ(user->GetUserList().size(), 0u);
}

TEST_F(AvatarAsset, AWrongHumanIndexArrayIsRebuiltFromTheIDs)
{
    // A human skeleton of its own whose node 3 has an ID the full skeleton lacks, and a stored
    // forward array of two entries.
    sk::Skeleton* humanSkeleton = sk::CreateSkeleton(m_Rig.skeleton->m_Count, m_Rig.skeleton->m_AxesCount, m_Allocator);
    sk::CopySkeleton(*m_Rig.skeleton, *humanSkeleton);
    // Changed in the copy only. The full skeleton keeps its own ID for node 3, so the human node
    // finds no match and is mapped to -1.
    humanSkeleton->m_ID.Get()[3] = 0xdeadbeefu;
    m_Rig.human->m_Skeleton.Set(humanSkeleton);
    anim::AvatarConstant* constant = anim::CreateAvatarConstant(m_Rig.skeleton, m_Rig.tPose, m_Rig.tPose, m_Rig.human, nullptr, -1,
                                                                Morvane::math::XformIdentity(), m_Allocator);
    // Taken before the count is cut below, so it holds the full mapping, one entry per human node,
    // that the read has to rebuild.
    std::vector<int32_t> expected = Entries(constant->m_HumanSkeletonIndexArray, constant->m_HumanSkeletonIndexCount);
    ASSERT_EQ(expected.size(), size_t(HumanoidRig::Rig::kNodeCount));
    ASSERT_EQ(expected[3], -1);
    // Only the count changes, so two entries are stored for a skeleton of kNodeCount nodes. The
    // read must notice the mismatch and match the IDs again.
    constant->m_HumanSkeletonIndexCount = 2;

    AvatarHolder read;
    BinaryReadBytes(*read.avatar, AvatarStream("A", 0, ConstantBytes(*constant), {}));
    const anim::AvatarConstant* c = read->GetAvatarConstant();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Entries(c->m_HumanSkeletonIndexArray, c->m_HumanSkeletonIndexCount), expected);
    // A consistent avatar, generic or human, is left as it is.
    const std::vector<uint8_t> before = ConstantBytes(*c);
    read->CheckConsistency();
    EXPECT_EQ(ConstantBytes(*read->GetAvatarConstant()), before);

    // With no human there is no index array to match, and the check must leave its count at 0
    // rather than build one.
    anim::AvatarConstant* generic = anim::CreateAvatarConstant(m_Rig.skeleton, m_Rig.tPose, m_Rig.tPose, nullptr, nullptr, -1,
                                                               Morvane::math::XformIdentity(), m_Allocator);
    AvatarHolder genericAvatar;
    BinaryReadBytes(*genericAvatar.avatar, AvatarStream("G", 0, ConstantBytes(*generic), {}));
    ASSERT_NE(genericAvatar->GetAvatarConstant(), nullptr);
    EXPECT_FALSE(genericAvatar->IsHuman());
    genericAvatar->CheckConsistency();
    EXPECT_EQ(genericAvatar->GetAvatarConstant()->m_HumanSkeletonIndexCount, 0u);
}

TEST_F(AvatarAsset, AConstantWithAnIndexOutOfRangeIsDropped)
{
    const int32_t nodes = HumanoidRig::Rig::kNodeCount;
    // One entry more than there are nodes, so the overlong case has real memory behind its last
    // entry when the constant is written.
    uint32_t* nameIDs = m_Allocator.AllocateArray<uint32_t>(size_t(nodes) + 1);
    for (int32_t i = 0; i <= nodes; ++i)
        nameIDs[i] = 7000u + uint32_t(i);
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas cannot capture; the name IDs and the node count
        // are handed in instead. A null "what" below means the constant is kept.
        void (*damage)(anim::AvatarConstant& c, uint32_t* nameIDs, int32_t nodes);
        const char* what;
    };
    // The cases sit right at the limits. With n nodes the last valid index is n - 1, so n is the
    // first one refused; -1 is allowed as "no match", so -2 is the first refused below. Name IDs
    // may number n but not n + 1, and a reverse array of n - 1 is already too short.
    const Case cases[] = {
        {"an intact constant is kept", [](anim::AvatarConstant&, uint32_t*, int32_t) {}, nullptr},
        {"a name-ID array of one entry per node is kept",
         [](anim::AvatarConstant& c, uint32_t* ids, int32_t n) {
             c.m_SkeletonNameIDArray.Set(ids);
             c.m_SkeletonNameIDCount = uint32_t(n);
         },
         nullptr},
        {"a name-ID array longer than the skeleton",
         [](anim::AvatarConstant& c, uint32_t* ids, int32_t n) {
             c.m_SkeletonNameIDArray.Set(ids);
             c.m_SkeletonNameIDCount = uint32_t(n) + 1;
         },
         "the skeleton name IDs"},
        {"a human node mapped past the skeleton", [](anim::AvatarConstant& c, uint32_t*, int32_t n) { c.m_HumanSkeletonIndexArray.Get()[4] = n; },
         "the human skeleton index array"},
        {"a human node mapped below -1", [](anim::AvatarConstant& c, uint32_t*, int32_t) { c.m_HumanSkeletonIndexArray.Get()[0] = -2; },
         "the human skeleton index array"},
        {"a reverse entry past the human skeleton", [](anim::AvatarConstant& c, uint32_t*, int32_t n) { c.m_HumanSkeletonReverseIndexArray.Get()[2] = n; },
         "the human skeleton reverse index array"},
        {"a reverse array shorter than the skeleton", [](anim::AvatarConstant& c, uint32_t*, int32_t n) { c.m_HumanSkeletonReverseIndexCount = uint32_t(n) - 1; },
         "the human skeleton reverse index array"},
        {"a root-motion bone past the skeleton", [](anim::AvatarConstant& c, uint32_t*, int32_t n) { c.m_RootMotionBoneIndex = n; },
         "the root-motion bone index"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case damages a rig of its own, so no damage carries over into the next.
        ChainedAllocator scratch(65536, kMemAnimation);
        HumanoidRig::Rig rig = HumanoidRig::Make(scratch);
        c.damage(*rig.avatar, nameIDs, nodes);
        LogCapture log;
        AvatarHolder read;
        BinaryReadBytes(*read.avatar, AvatarStream("Broken Rig", 0, ConstantBytes(*rig.avatar), {{1, "Hips"}}));
        // The table follows the constant in the stream, so finding its entry shows that a dropped
        // constant was still read to its end.
        EXPECT_EQ(read->GetPathTable().size(), 1u) << "the path table is read either way";
        if (c.what == nullptr)
        {
            EXPECT_NE(read->GetAvatarConstant(), nullptr);
            EXPECT_TRUE(read->IsHuman());
            EXPECT_TRUE(log.Entries().empty());
            continue;
        }
        EXPECT_EQ(read->GetAvatarConstant(), nullptr);
        EXPECT_FALSE(read->IsHuman());
        // Must stop the test on failure, since the next checks index the first entry. It also ends
        // the loop, so later cases do not run.
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, std::string("Avatar 'Broken Rig' has ") + c.what +
                                                " out of range of its skeleton; it is loaded without its runtime constant.");
        EXPECT_EQ(log.Entries()[0].instanceID, read->GetInstanceID());
    }
}
} // namespace AvatarAssetTests
