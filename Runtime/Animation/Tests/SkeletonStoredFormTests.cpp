#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Animation/Morvane/Skeleton.h"
#include "Runtime/Animation/Tests/Support/RigBuilders.h"
#include "Runtime/Animation/Tests/Support/StoredFormSupport.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/BlobWriteTransfer.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

namespace sk = Morvane::skeleton;
using Morvane::math::float3;
using Morvane::math::float4;
using Morvane::math::xform;
using Morvane::memory::ChainedAllocator;

namespace
{
// A record that refers to a skeleton and a pose, as an avatar does.
struct Holder
{
    OffsetPtr<sk::Skeleton> m_Skeleton;
    OffsetPtr<sk::SkeletonPose> m_Pose;

    static const char* GetTypeString() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order of these two calls is the order in the bytes: the pose starts where the
        // skeleton ends, which is at byte 24 for one node without axes.
        transfer.Transfer(m_Skeleton, "m_Skeleton");
        transfer.Transfer(m_Pose, "m_Pose");
    }
};

// Compares only what is stored. Whole Axes records can't go through memcmp, because their
// three-component vectors carry a fourth float in memory that is not written: the fixture sets
// that float of m_Sgn to 1, and a read can't bring it back.
bool SameSkeleton(const sk::Skeleton& a, const sk::Skeleton& b)
{
    // The counts must agree before the loops run, since the loops index both sides by the counts
    // of a alone.
    if (a.m_Count != b.m_Count || a.m_AxesCount != b.m_AxesCount)
        return false;
    // A node is two 32-bit integers with no padding between them, so comparing its raw bytes is
    // exact.
    for (uint32_t i = 0; i < a.m_Count; ++i)
        if (memcmp(&a.m_Node.Get()[i], &b.m_Node.Get()[i], sizeof(sk::Node)) != 0 || a.m_ID.Get()[i] != b.m_ID.Get()[i])
            return false;
    for (uint32_t i = 0; i < a.m_AxesCount; ++i)
    {
        const sk::Axes& x = a.m_AxesArray.Get()[i];
        const sk::Axes& y = b.m_AxesArray.Get()[i];
        const float3* vx[] = {&x.m_Sgn, &x.m_Limit.m_Min, &x.m_Limit.m_Max};
        const float3* vy[] = {&y.m_Sgn, &y.m_Limit.m_Min, &y.m_Limit.m_Max};
        for (int v = 0; v < 3; ++v)
            if (vx[v]->x != vy[v]->x || vx[v]->y != vy[v]->y || vx[v]->z != vy[v]->z)
                return false;
        // All four components of the rotations are stored, so their 16 bytes are compared bit for
        // bit. Unlike the float comparisons above, this tells 0 from -0.
        if (memcmp(&x.m_PreQ, &y.m_PreQ, 16) != 0 || memcmp(&x.m_PostQ, &y.m_PostQ, 16) != 0 || x.m_Length != y.m_Length || x.m_Type != y.m_Type)
            return false;
    }
    return true;
}

// As with the skeleton, the counts come first, and the fourth floats of t and s are left out of
// the comparison because no stored form but the blob has room for them.
bool SamePose(const sk::SkeletonPose& a, const sk::SkeletonPose& b)
{
    if (a.m_Count != b.m_Count)
        return false;
    for (uint32_t i = 0; i < a.m_Count; ++i)
    {
        const xform& x = a.m_X.Get()[i];
        const xform& y = b.m_X.Get()[i];
        if (x.t.x != y.t.x || x.t.y != y.t.y || x.t.z != y.t.z || memcmp(&x.q, &y.q, 16) != 0 || x.s.x != y.s.x || x.s.y != y.s.y || x.s.z != y.s.z)
            return false;
    }
    return true;
}

// Tests write m_Source, which is built from m_Allocator, and read into m_ReadInto. The blob test
// depends on this split: it resets m_Allocator and goes on allocating from m_ReadInto.
class SkeletonStoredFormTest : public ::testing::Test
{
protected:
    // A 3-node skeleton with two joint frames and a pose over it.
    void SetUp() override
    {
        // The parents -1, 0, 1 make a single chain, which keeps the rule that a parent comes
        // before its child. Three nodes and two axes are also the counts that the later tests rely
        // on for sizes and word positions.
        sk::Skeleton* skeleton = RigBuilders::MakeSkeleton({-1, 0, 1}, 2, m_Allocator);
        skeleton->m_Node.Get()[1].m_AxesId = 0;
        skeleton->m_Node.Get()[2].m_AxesId = 1;
        // Only the second Axes record gets values of its own; the first keeps what MakeSkeleton
        // gave it. A reader that mixed up the two elements or lost a field would therefore fail
        // SameSkeleton.
        sk::Axes& axes = skeleton->m_AxesArray.Get()[1];
        axes.m_PreQ = {0.5f, 0.5f, -0.5f, 0.5f};
        axes.m_Sgn = {-1, 1, -1, 1};
        axes.m_Limit.m_Min = {-1.5f, -0.5f, -1, 0};
        axes.m_Limit.m_Max = {1.5f, 0.5f, 1, 0};
        axes.m_Length = 0.25f;
        axes.m_Type = 1;
        m_Source.m_Skeleton.Set(skeleton);
        m_Source.m_Pose.Set(RigBuilders::MakeRandomPose(*skeleton, 2, m_Allocator));
    }

    ChainedAllocator m_Allocator{4096, kMemAnimation};
    ChainedAllocator m_ReadInto{4096, kMemAnimation};
    Holder m_Source;
};
} // namespace

// The suite is named after what it tests.
using SkeletonStoredForm = SkeletonStoredFormTest;

TEST_F(SkeletonStoredForm, TypeTree)
{
    TypeTree tree;
    GenerateTestTypeTree(m_Source, tree);
    // Each line gives name, type, byte size and flags, and the size is -1 wherever an array lies
    // below. The counts of the records have no lines of their own, as the array sizes carry them.
    // An Axes element adds up to 16 + 16 + 12 + 24 + 4 + 4 = 76 bytes and an xform to 12 + 16 + 12
    // = 40. Any change here changes which stored data still matches the types.
    const char* expected =
        "Base (Holder) -1 0\n"
        "  m_Skeleton (OffsetPtr) -1 0\n"
        "    data (Skeleton) -1 0\n"
        "      m_Node (vector) -1 0\n"
        "        Array (Array) -1 0\n"
        "          size (int) 4 0\n"
        "          data (Node) 8 0\n"
        "            m_ParentId (int) 4 0\n"
        "            m_AxesId (int) 4 0\n"
        "      m_ID (vector) -1 0\n"
        "        Array (Array) -1 0\n"
        "          size (int) 4 0\n"
        "          data (unsigned int) 4 0\n"
        "      m_AxesArray (vector) -1 0\n"
        "        Array (Array) -1 0\n"
        "          size (int) 4 0\n"
        "          data (Axes) 76 0\n"
        "            m_PreQ (float4) 16 200000\n"
        "              x (float) 4 200000\n"
        "              y (float) 4 200000\n"
        "              z (float) 4 200000\n"
        "              w (float) 4 200000\n"
        "            m_PostQ (float4) 16 200000\n"
        "              x (float) 4 200000\n"
        "              y (float) 4 200000\n"
        "              z (float) 4 200000\n"
        "              w (float) 4 200000\n"
        "            m_Sgn (float3) 12 200000\n"
        "              x (float) 4 200000\n"
        "              y (float) 4 200000\n"
        "              z (float) 4 200000\n"
        "            m_Limit (Limit) 24 0\n"
        "              m_Min (float3) 12 200000\n"
        "                x (float) 4 200000\n"
        "                y (float) 4 200000\n"
        "                z (float) 4 200000\n"
        "              m_Max (float3) 12 200000\n"
        "                x (float) 4 200000\n"
        "                y (float) 4 200000\n"
        "                z (float) 4 200000\n"
        "            m_Length (float) 4 0\n"
        "            m_Type (unsigned int) 4 0\n"
        "  m_Pose (OffsetPtr) -1 0\n"
        "    data (SkeletonPose) -1 0\n"
        "      m_X (vector) -1 0\n"
        "        Array (Array) -1 0\n"
        "          size (int) 4 0\n"
        "          data (xform) 40 0\n"
        "            t (float3) 12 200000\n"
        "              x (float) 4 200000\n"
        "              y (float) 4 200000\n"
        "              z (float) 4 200000\n"
        "            q (float4) 16 200000\n"
        "              x (float) 4 200000\n"
        "              y (float) 4 200000\n"
        "              z (float) 4 200000\n"
        "              w (float) 4 200000\n"
        "            s (float3) 12 200000\n"
        "              x (float) 4 200000\n"
        "              y (float) 4 200000\n"
        "              z (float) 4 200000\n";
    EXPECT_EQ(StoredFormSupport::Describe(tree), expected);
}

TEST_F(SkeletonStoredForm, BinaryBytesOfSmallRecords)
{
    sk::Skeleton* one = RigBuilders::MakeSkeleton({-1}, 0, m_Allocator);
    sk::SkeletonPose* pose = sk::CreateSkeletonPose(*one, m_Allocator);
    // The 99 sits in the component that is not stored; were it written, the size check and the
    // values after t would both be off.
    pose->m_X.Get()[0].t = {1, 2, 3, 99};
    Holder holder;
    holder.m_Skeleton.Set(one);
    holder.m_Pose.Set(pose);
    // Skeleton: 1, (-1, -1), 1, 1000, 0; pose: 1, t, q, s (the fourth components left out).
    const std::vector<uint8_t> bytes = WriteBinary(holder);
    // The skeleton takes 4 + 8 + 4 + 4 + 4 = 24 bytes (node count, node, ID count, ID, axes count)
    // and the pose 4 + 40 = 44.
    ASSERT_EQ(bytes.size(), 24u + 44u);
    std::vector<uint32_t> words(bytes.size() / 4);
    memcpy(words.data(), bytes.data(), bytes.size());
    const std::vector<uint32_t> skeletonWords(words.begin(), words.begin() + 6);
    EXPECT_EQ(skeletonWords, (std::vector<uint32_t>{1, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 1000, 0}));
    // The first of the eleven floats overlays the pose's count, so it is skipped below and checked
    // as an integer through words[6] instead.
    float pose0[11];
    memcpy(pose0, bytes.data() + 24, sizeof(pose0));
    EXPECT_EQ(words[6], 1u);
    const std::vector<float> values(pose0 + 1, pose0 + 11);
    // After t come the rotation 0, 0, 0, 1 and the scale 1, 1, 1 that CreateSkeletonPose sets by
    // itself.
    EXPECT_EQ(values, (std::vector<float>{1, 2, 3, 0, 0, 0, 1, 1, 1, 1}));

    // Null pointers are written as empty records and read back as empty records, never null.
    Holder empty;
    const std::vector<uint8_t> emptyBytes = WriteBinary(empty);
    // Sixteen zero bytes are four zero counts: nodes, IDs and axes of the skeleton, then the
    // pose's transforms.
    EXPECT_EQ(emptyBytes, std::vector<uint8_t>(16, 0));
    Holder read;
    BinaryReadBytes(read, emptyBytes, 0, &m_ReadInto);
    ASSERT_FALSE(read.m_Skeleton.IsNull());
    ASSERT_FALSE(read.m_Pose.IsNull());
    EXPECT_EQ(read.m_Skeleton->m_Count, 0u);
    EXPECT_EQ(read.m_Skeleton->m_AxesCount, 0u);
    EXPECT_EQ(read.m_Pose->m_Count, 0u);
}

TEST_F(SkeletonStoredForm, EveryReaderGivesBackWhatWasWritten)
{
    const std::vector<uint8_t> bytes = WriteBinary(m_Source);
    TypeTree tree;
    GenerateTestTypeTree(m_Source, tree);
    struct Case
    {
        const char* what;
        // Chooses the reader. The strict one takes the bytes as they are and no tree, so swapped
        // has an effect only when this is true.
        bool tolerant;
        bool swapped;
    };
    for (const Case& c : {Case{"binary", false, false}, Case{"tolerant", true, false}, Case{"tolerant, other byte order", true, true}})
    {
        SCOPED_TRACE(c.what);
        Holder read;
        LogCapture log;
        // The swap flag and the swapped bytes have to go together: OtherByteOrder turns each value
        // round by the tree, and the flag makes the reader turn it back.
        if (c.tolerant)
            SafeReadBytes(read, c.swapped ? StoredFormSupport::OtherByteOrder(tree, bytes) : bytes, tree, c.swapped ? uint32_t(kTransferSwapBytes) : 0u, &m_ReadInto);
        else
            BinaryReadBytes(read, bytes, 0, &m_ReadInto);
        EXPECT_TRUE(log.Messages().empty());
        ASSERT_FALSE(read.m_Skeleton.IsNull());
        EXPECT_TRUE(SameSkeleton(*read.m_Skeleton, *m_Source.m_Skeleton));
        EXPECT_TRUE(SamePose(*read.m_Pose, *m_Source.m_Pose));
        // A second write of what was read is the same bytes, and so is its blob, run to run.
        EXPECT_EQ(WriteBinary(read), bytes);
    }
    // The same bytes are read twice into different memory. If a read left the fourth components
    // unset, they would hold whatever the allocator had there, and the two blobs could differ.
    Holder first, second;
    BinaryReadBytes(first, bytes, 0, &m_ReadInto);
    BinaryReadBytes(second, bytes, 0, &m_ReadInto);
    dynamic_array<uint8_t> blobA(kMemTempAlloc), blobB(kMemTempAlloc);
    BlobWriteTransfer writeA(0, &blobA, -2), writeB(0, &blobB, -2);
    writeA.Transfer(*first.m_Pose);
    writeB.Transfer(*second.m_Pose);
    // In the blob 16 bytes come before the first xform, and each xform takes 48 bytes, three
    // vectors of 16, where the binary form takes 40. The first t therefore has its fourth float at
    // 16 + 12 = 28.
    ASSERT_EQ(blobA.size(), 16u + 3 * 48u);
    EXPECT_EQ(memcmp(blobA.data(), blobB.data(), blobA.size()), 0);
    float tw;
    memcpy(&tw, blobA.data() + 16 + 12, 4);
    EXPECT_EQ(tw, 0.0f); // the fourth component of t, which no file holds
}

TEST_F(SkeletonStoredForm, ABlobOfSkeletonAndPoseIsUsableFromItsByteCopy)
{
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobWriteTransfer write(0, &blob, -2);
    write.Transfer(m_Source);
    // The 64-bit elements give the copy the 8-byte alignment that the cast to Holder needs, and
    // the extra one covers a size that is no multiple of 8: 100 bytes take 13 elements, or 104
    // bytes.
    std::vector<uint64_t> copy(blob.size() / 8 + 1);
    memcpy(copy.data(), blob.data(), blob.size());
    // The source skeleton and pose were allocated here, so m_Source must not be read after this.
    // What follows has to work from the copied bytes alone.
    m_Allocator.Reset();
    const Holder& moved = *reinterpret_cast<const Holder*>(copy.data());
    // The bounds end at the blob's size, not at the rounded-up size of the copy. Each record is
    // resolved first, and its arrays are checked with Holds before anything indexes them.
    const BlobBounds bounds(copy.data(), blob.size());
    const sk::Skeleton* skeleton = bounds.Resolve(moved.m_Skeleton, 1);
    const sk::SkeletonPose* pose = bounds.Resolve(moved.m_Pose, 1);
    ASSERT_TRUE(skeleton != nullptr && pose != nullptr);
    ASSERT_EQ(skeleton->m_Count, 3u);
    ASSERT_TRUE(bounds.Holds(skeleton->m_Node, 3) && bounds.Holds(skeleton->m_ID, 3) && bounds.Holds(skeleton->m_AxesArray, 2) && bounds.Holds(pose->m_X, 3));
    // MakeSkeleton numbers its IDs from 1000, so 1002 belongs to node 2.
    EXPECT_EQ(sk::SkeletonFindNode(*skeleton, 1002), 2);
    EXPECT_EQ(skeleton->m_AxesArray.Get()[1].m_Limit.m_Max.x, 1.5f);
    sk::SkeletonPose* global = sk::CreateSkeletonPose(*skeleton, m_ReadInto);
    sk::SkeletonPoseComputeGlobal(*skeleton, *pose, *global);
    // The root has no parent to be combined with, so its global transform must equal its local one
    // to the last bit.
    EXPECT_EQ(memcmp(&global->m_X.Get()[0], &pose->m_X.Get()[0], sizeof(xform)), 0);
}

namespace
{
// Stored forms of older or damaged writers: the same type names with fewer fields.
struct NodeWithoutAxes
{
    int32_t m_ParentId;
    static const char* GetTypeString() { return "Node"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(m_ParentId, "m_ParentId"); }
};
struct AxesWithoutLimit
{
    float4 m_PreQ{0, 0, 0, 1};
    float m_Length = 2;
    static const char* GetTypeString() { return "Axes"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PreQ, "m_PreQ", Morvane::math::kVectorMetaFlags);
        transfer.Transfer(m_Length, "m_Length");
    }
};
// Holds plain vectors where the real record has pointers and counts, yet gives the same vector
// fields in the same order. Because Transfer makes both the tree and the bytes, clearing withAxes
// takes the axes field out of both at once.
struct PartialSkeleton
{
    std::vector<NodeWithoutAxes> m_Node;
    std::vector<uint32_t> m_ID;
    std::vector<AxesWithoutLimit> m_AxesArray;
    bool withAxes = true;
    static const char* GetTypeString() { return "Skeleton"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Node, "m_Node");
        transfer.Transfer(m_ID, "m_ID");
        if (withAxes)
            transfer.Transfer(m_AxesArray, "m_AxesArray");
    }
};

// The stored tree of a holder of a partial skeleton.
struct StoredRoot
{
    PartialSkeleton* skeleton;
    static const char* GetTypeString() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Builds by hand the two levels, OffsetPtr and data, that the real holder has in its tree.
        // No m_Pose follows, so the reader finds no such field.
        transfer.BeginTransfer("m_Skeleton", "OffsetPtr", nullptr, 0);
        transfer.Transfer(*skeleton, "data");
        transfer.EndTransfer();
    }
};

// Reads a stored partial skeleton tolerantly into a fresh holder (its pose is not stored).
sk::Skeleton* ReadPartial(PartialSkeleton& stored, RuntimeBaseAllocator& allocator)
{
    StoredRoot storedRoot{&stored};
    TypeTree tree;
    {
        TypeTreeTransfer types(0, tree, &storedRoot, int32_t(sizeof(storedRoot)));
        types.Transfer(storedRoot, "Base");
    }
    // The bytes come from the skeleton itself and not from storedRoot. They still fit the tree,
    // since the holder and pointer levels add no bytes of their own.
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    // The holder and all that is read for it come from the caller's allocator, so the returned
    // skeleton stays valid after this function until that allocator is reset.
    Holder* root = new (allocator.Allocate(sizeof(Holder), 8)) Holder;
    SafeReadBytes(*root, bytes, tree, 0, &allocator);
    // A field missing from the tree leaves the pointer null, whereas the strict reader makes an
    // empty record for a pointer stored as null.
    EXPECT_TRUE(root->m_Pose.IsNull());
    return root->m_Skeleton.Get();
}
} // namespace

TEST_F(SkeletonStoredForm, TolerantReadsOfMissingFields)
{
    PartialSkeleton stored;
    stored.m_Node = {{-1}, {0}};
    stored.m_ID = {7, 8};
    stored.m_AxesArray = {AxesWithoutLimit{}, AxesWithoutLimit{}, AxesWithoutLimit{}};
    sk::Skeleton* read = ReadPartial(stored, m_ReadInto);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->m_Count, 2u);
    EXPECT_EQ(read->m_Node.Get()[1].m_ParentId, 0);
    EXPECT_EQ(read->m_Node.Get()[1].m_AxesId, -1); // the array's fill, not 0
    EXPECT_EQ(read->m_ID.Get()[1], 8u);
    ASSERT_EQ(read->m_AxesCount, 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        const sk::Axes& axes = read->m_AxesArray.Get()[i];
        EXPECT_EQ(axes.m_Length, 2.0f);
        // The missing limit keeps a minimum above its maximum, 1 against -1, and the missing type
        // reads as 3; these are defaults of the record, not zeros.
        EXPECT_EQ(axes.m_Limit.m_Min.y, 1.0f);
        EXPECT_EQ(axes.m_Limit.m_Max.y, -1.0f);
        EXPECT_EQ(axes.m_Type, 3);
    }

    // Now the axes field is absent altogether, so the count is 0 and the array pointer stays null.
    stored.withAxes = false;
    read = ReadPartial(stored, m_ReadInto);
    EXPECT_EQ(read->m_Count, 2u);
    EXPECT_EQ(read->m_AxesCount, 0u);
    EXPECT_TRUE(read->m_AxesArray.IsNull());

    // An ID array of another size than the nodes': the smaller count holds for both.
    stored.m_ID = {7};
    read = ReadPartial(stored, m_ReadInto);
    EXPECT_EQ(read->m_Count, 1u);
    stored.m_ID = {7, 8, 9, 10};
    read = ReadPartial(stored, m_ReadInto);
    EXPECT_EQ(read->m_Count, 2u);
    EXPECT_EQ(read->m_ID.Get()[1], 8u);
}

TEST_F(SkeletonStoredForm, DamagedCountsAndBadIndicesAreRefused)
{
    // The skeleton alone, without its holder: 12 words for counts, nodes and IDs, then two axes of
    // 76 bytes, 200 bytes in all. An axes count of 3 would need 228 bytes where 152 are left.
    const std::vector<uint8_t> good = WriteBinary(*m_Source.m_Skeleton);
    // Works on a fresh copy, so each case has exactly one wrong word. Node i has its parent in
    // word 1 + 2i and its axes index in word 2 + 2i: word 5 is the parent of node 2. A parent has
    // to lie in -1 to i - 1, an axes index in -1 to the axes count less one.
    auto withWord = [&](size_t word, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        memcpy(bytes.data() + word * 4, &value, 4);
        return bytes;
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* logged;
    };
    // Words: 0 node count, 1..6 nodes, 7 ID count, 8..10 IDs, 11 axes count.
    const Case cases[] = {
        {"a negative node count", withWord(0, 0xFFFFFFFFu), "corrupted"},
        {"more nodes than the bytes hold", withWord(0, 100000000u), "corrupted"},
        {"more axes than the bytes hold", withWord(11, 3), "corrupted"},
        {"a root with a parent", withWord(1, 0), "index out of range"},
        {"a parent at its own index", withWord(3, 1), "index out of range"},
        {"a parent below -1", withWord(5, uint32_t(-2)), "index out of range"},
        {"an axes index past the axes", withWord(6, 2), "index out of range"},
        {"an axes index below -1", withWord(4, uint32_t(-5)), "index out of range"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from a new empty skeleton, and the log capture begins after it is made,
        // so that only messages of the read are counted.
        sk::Skeleton* read = sk::CreateSkeleton(0, 0, m_ReadInto);
        LogCapture log;
        BinaryReadBytes(*read, c.bytes, 0, &m_ReadInto);
        // One message of the fault; a refused axes array then also leaves the nodes' axes indices
        // out of range, which empties the skeleton with the second.
        ASSERT_GE(log.Messages().size(), 1u);
        ASSERT_LE(log.Messages().size(), 2u);
        EXPECT_NE(log.Messages()[0].find(c.logged), std::string::npos) << log.Messages()[0];
        if (std::string(c.logged) == "index out of range")
        {
            EXPECT_EQ(read->m_Count, 0u);
            EXPECT_EQ(read->m_AxesCount, 0u);
            EXPECT_TRUE(read->m_Node.IsNull() && read->m_ID.IsNull() && read->m_AxesArray.IsNull());
        }
        // A case logged as corrupted may end empty or with all three nodes, but one or two nodes
        // would mean an array cut short and fails here.
        EXPECT_TRUE(read->m_Count == 0 || read->m_Count == 3);
        EXPECT_TRUE(sk::IsSkeletonWellFormed(*read));
    }
}
