/*
 * Writes clip constants to bytes and checks that the strict binary reader and the tolerant,
 * type-tree-driven reader give them back. Most tests take one constant with non-default fields,
 * store it with WriteBinary, describe it with a generated type tree, then read into a fresh
 * constant and compare fields, re-written bytes or blobs. Source and read constants live in
 * separate chained allocators, so their pointees stay valid until the test ends. The remaining
 * tests change the stored version, leave fields out, or damage a count, and pin what the reader
 * then leaves in the constant.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/Tests/Support/StoredFormSupport.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/BlobWriteTransfer.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

namespace anim = Morvane::animation;
namespace human = Morvane::human;
using Morvane::math::float3;
using Morvane::memory::ChainedAllocator;

namespace
{
// Compares bytes rather than values, so the fourth lanes of the vectors count too, and a -0.0f in
// place of 0.0f fails although the two compare equal as floats.
bool IsIdentity(const Morvane::math::xform& x)
{
    const Morvane::math::xform identity = Morvane::math::XformIdentity();
    return memcmp(&x, &identity, sizeof(x)) == 0;
}

// Copies the values into memory of the allocator and sets pointer and count together, because a
// reader trusts the count for the length of the array. The array lives as long as the allocator,
// not as long as the vector passed in.
template<class T>
T* Fill(RuntimeBaseAllocator& allocator, OffsetPtr<T>& pointer, uint32_t& count, std::vector<T> values)
{
    T* elements = allocator.AllocateArray<T>(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        elements[i] = values[i];
    pointer.Set(elements);
    count = uint32_t(values.size());
    return elements;
}

// Holds the two allocators the tests share and the builder of the fully set constant. Pointers
// returned by the helpers belong to these allocators, so nothing is deleted one by one.
class ClipMuscleConstantStoredFormTest : public ::testing::Test
{
protected:
    // A constant with every kind of field set, its pieces in a chained allocator.
    anim::ClipMuscleConstant* MakeConstant()
    {
        anim::ClipMuscleConstant* c = anim::ClipMuscleConstant::CreateForTransfer(&m_Allocator);
        // The array writes below go to the last elements: goal 3 of 4, hand muscle 19 of 20,
        // muscle 54 of 55 and translation 20 of 21. A transfer that stops one element short
        // therefore loses a value the tests can see.
        c->m_DeltaPose.m_RootX.t = {1, 2, 3, 0};
        c->m_DeltaPose.m_GoalArray[3].m_WeightR = 0.5f;
        c->m_DeltaPose.m_RightHandPose.m_DoFArray[19] = -0.25f;
        c->m_DeltaPose.m_DoFArray[54] = 0.75f;
        c->m_DeltaPose.m_TDoFArray[20] = {4, 5, 6, 0};
        // A unit quaternion: 0.36 + 0.64 = 1.
        c->m_StopX.q = {0, 0.6f, 0, 0.8f};
        c->m_AverageSpeed = {0.5f, 0, 1.5f, 0};
        anim::Clip* clip = anim::Clip::CreateForTransfer(&m_Allocator);
        Fill<uint32_t>(m_Allocator, clip->m_StreamedClip.data, clip->m_StreamedClip.dataSize, {7, 8, 9});
        clip->m_StreamedClip.curveCount = 2;
        // The sample array holds frames times curves, here 2 * 2 = 4 floats, so these two counts
        // and the list below must change together.
        clip->m_DenseClip.m_FrameCount = 2;
        clip->m_DenseClip.m_CurveCount = 2;
        clip->m_DenseClip.m_SampleRate = 30;
        clip->m_DenseClip.m_BeginTime = 0.5f;
        Fill<float>(m_Allocator, clip->m_DenseClip.m_SampleArray, clip->m_DenseClip.m_SampleArraySize, {1, 2, 3, 4});
        Fill<float>(m_Allocator, clip->m_ConstantClip.data, clip->m_ConstantClip.curveCount, {-1, -2});
        anim::ValueArrayConstant* binding = anim::ValueArrayConstant::CreateForTransfer(&m_Allocator);
        // Each entry is ID, type, index. The three records differ in ID and type, so a swapped
        // field or a shifted record shows up in the reads.
        Fill<anim::ValueConstant>(m_Allocator, binding->m_ValueArray, binding->m_Count, {{11, 1, 0}, {12, 4, 0}, {13, 9, 1}});
        clip->m_Binding.Set(binding);
        c->m_Clip.Set(clip);
        c->m_StartTime = 0.25f;
        c->m_StopTime = 2;
        c->m_AverageAngularSpeed = 3;
        // Each entry holds its own position, which makes the shift done for older versions
        // readable straight from the values.
        for (size_t i = 0; i < anim::ClipMuscleConstant::kIndexCount; ++i)
            c->m_IndexArray[i] = int32_t(i);
        Fill<anim::ValueDelta>(m_Allocator, c->m_ValueArrayDelta, c->m_ValueArrayCount, {{1, 2}, {3, 4}});
        Fill<float>(m_Allocator, c->m_ValueArrayReferencePose, c->m_ValueArrayReferencePoseCount, {5, 6, 7});
        // m_LoopTime stays false while the loop blend is true. FixUpsOfOlderVersions needs the two
        // to differ, or copying one to the other could not be seen.
        c->m_LoopBlend = true;
        c->m_HeightFromFeet = true;
        return c;
    }

    // Reads bytes described by tree tolerantly into a fresh constant.
    anim::ClipMuscleConstant* ReadTolerantly(const std::vector<uint8_t>& bytes, const TypeTree& tree, uint32_t flags = 0)
    {
        // The target starts from the defaults, so a field absent from the tree keeps its default.
        // The allocator is handed to the reader as well, since the clip, its binding and the
        // arrays need memory that outlives the call.
        anim::ClipMuscleConstant* read = anim::ClipMuscleConstant::CreateForTransfer(&m_ReadInto);
        SafeReadBytes(*read, bytes, tree, flags, &m_ReadInto);
        return read;
    }

    ChainedAllocator m_Allocator{4096, kMemAnimation};
    ChainedAllocator m_ReadInto{4096, kMemAnimation};
};
} // namespace

// The suite is named after what it tests.
class ClipMuscleConstantStoredForm : public ClipMuscleConstantStoredFormTest
{
};

// Pins the defaults and both sizes. The pose takes 1088 bytes of the stream: 40 + 12 + 16 for root
// and look-at, 4 + 4 * 64 for goals, 2 * 140 for hands, 4 + 55 * 4 for muscles and 4 + 21 * 12 for
// translations. The 4s are array counts.
TEST_F(ClipMuscleConstantStoredForm, DefaultStateAndBlobSize)
{
    anim::ClipMuscleConstant* c = anim::ClipMuscleConstant::CreateForTransfer(&m_Allocator);
    EXPECT_EQ(c->m_StopTime, 1.0f);
    EXPECT_EQ(c->m_StartTime, 0.0f);
    // -1 marks a position no curve is bound to; 0 would bind it to the first value.
    for (int32_t index : c->m_IndexArray)
        EXPECT_EQ(index, -1);
    EXPECT_TRUE(IsIdentity(c->m_StartX) && IsIdentity(c->m_StopX) && IsIdentity(c->m_LeftFootStartX) && IsIdentity(c->m_RightFootStartX));
    EXPECT_TRUE(IsIdentity(c->m_DeltaPose.m_RootX) && IsIdentity(c->m_DeltaPose.m_GoalArray[3].m_X) && IsIdentity(c->m_DeltaPose.m_LeftHandPose.m_GrabX));
    // A null clip still takes room in the binary stream: it is written as an empty clip of 36
    // bytes, whereas in the blob it is a zero slot without a block.
    EXPECT_TRUE(c->m_Clip.IsNull() && c->m_ValueArrayDelta.IsNull() && c->m_ValueArrayReferencePose.IsNull());
    EXPECT_TRUE(c->m_StartAtOrigin && c->m_KeepOriginalPositionY && !c->m_LoopTime && !c->m_Mirror && !c->m_HeightFromFeet);

    BlobSizeTransfer size(true);
    size.Transfer(*c);
    EXPECT_EQ(size.GetSize(), 2400u);
    // The binary stream of the default constant: every staticvector at its full capacity.
    EXPECT_EQ(WriteBinary(*c).size(), 2144u);
}

// Pins names, types, sizes, flags and versions of the stored layout. Data already written is
// matched against these, so a change here changes what can be read back.
TEST_F(ClipMuscleConstantStoredForm, TypeTree)
{
    anim::ClipMuscleConstant* c = MakeConstant();
    TypeTree tree;
    GenerateTestTypeTree(*c, tree);
    using StoredFormSupport::Describe;
    // After the type come the byte size, -1 where it depends on an array inside, then the meta
    // flags and a version where one is set. The last argument of Describe is the depth: 1 lists
    // direct children.
    EXPECT_EQ(Describe(tree, "", 1),
              "Base (ClipMuscleConstant) -1 0 v3\n"
              "  m_DeltaPose (HumanPose) -1 0 v2\n"
              "  m_StartX (xform) 40 0\n"
              "  m_StopX (xform) 40 0\n"
              "  m_LeftFootStartX (xform) 40 0\n"
              "  m_RightFootStartX (xform) 40 0\n"
              "  m_AverageSpeed (float3) 12 200000\n"
              "  m_Clip (OffsetPtr) -1 0\n"
              "  m_StartTime (float) 4 0\n"
              "  m_StopTime (float) 4 0\n"
              "  m_OrientationOffsetY (float) 4 0\n"
              "  m_Level (float) 4 0\n"
              "  m_CycleOffset (float) 4 0\n"
              "  m_AverageAngularSpeed (float) 4 0\n"
              "  m_IndexArray (staticvector) -1 0\n"
              "  m_ValueArrayDelta (vector) -1 0\n"
              "  m_ValueArrayReferencePose (vector) -1 0\n"
              "  m_Mirror (bool) 1 0\n"
              "  m_LoopTime (bool) 1 0\n"
              "  m_LoopBlend (bool) 1 0\n"
              "  m_LoopBlendOrientation (bool) 1 0\n"
              "  m_LoopBlendPositionY (bool) 1 0\n"
              "  m_LoopBlendPositionXZ (bool) 1 0\n"
              "  m_StartAtOrigin (bool) 1 0\n"
              "  m_KeepOriginalOrientation (bool) 1 0\n"
              "  m_KeepOriginalPositionY (bool) 1 0\n"
              "  m_KeepOriginalPositionXZ (bool) 1 0\n"
              "  m_HeightFromFeet (bool) 1 4000\n");
    // The pose carries its own version 2, apart from the constant's 3. The upgrade of the
    // translation entries depends on this one.
    EXPECT_EQ(Describe(tree, "m_DeltaPose", 1),
              "m_DeltaPose (HumanPose) -1 0 v2\n"
              "  m_RootX (xform) 40 0\n"
              "  m_LookAtPosition (float3) 12 200000\n"
              "  m_LookAtWeight (float4) 16 200000\n"
              "  m_GoalArray (staticvector) -1 0\n"
              "  m_LeftHandPose (HandPose) -1 0\n"
              "  m_RightHandPose (HandPose) -1 0\n"
              "  m_DoFArray (staticvector) -1 0\n"
              "  m_TDoFArray (staticvector) -1 0\n");
    // A goal has a fixed size because it holds no array: 40 + 4 + 4 + 12 + 4 = 64.
    EXPECT_EQ(Describe(tree, "m_DeltaPose.m_GoalArray.Array.data", 1),
              "data (HumanGoal) 64 0\n"
              "  m_X (xform) 40 0\n"
              "  m_WeightT (float) 4 0\n"
              "  m_WeightR (float) 4 0\n"
              "  m_HintT (float3) 12 200000\n"
              "  m_HintWeightT (float) 4 0\n");
    // An xform is stored as 12 + 16 + 12 = 40 bytes. Translation and scale have four lanes in
    // memory, but three are stored.
    EXPECT_EQ(Describe(tree, "m_DeltaPose.m_LeftHandPose", 2),
              "m_LeftHandPose (HandPose) -1 0\n"
              "  m_GrabX (xform) 40 0\n"
              "    t (float3) 12 200000\n"
              "    q (float4) 16 200000\n"
              "    s (float3) 12 200000\n"
              "  m_DoFArray (staticvector) -1 0\n"
              "    Array (Array) -1 0\n"
              "  m_Override (float) 4 0\n"
              "  m_CloseOpen (float) 4 0\n"
              "  m_InOut (float) 4 0\n"
              "  m_Grab (float) 4 0\n");
    // A pointee is stored in place under a child called "data". The word, sample, constant and
    // binding counts have no node of their own, since each vector stores its length; the curve
    // counts of the streamed and dense clips do have one, as no array length gives them.
    EXPECT_EQ(Describe(tree, "m_Clip", 4),
              "m_Clip (OffsetPtr) -1 0\n"
              "  data (Clip) -1 0\n"
              "    m_StreamedClip (StreamedClip) -1 0\n"
              "      data (vector) -1 0\n"
              "        Array (Array) -1 0\n"
              "      curveCount (unsigned int) 4 0\n"
              "    m_DenseClip (DenseClip) -1 0\n"
              "      m_FrameCount (int) 4 0\n"
              "      m_CurveCount (unsigned int) 4 0\n"
              "      m_SampleRate (float) 4 0\n"
              "      m_BeginTime (float) 4 0\n"
              "      m_SampleArray (vector) -1 0\n"
              "        Array (Array) -1 0\n"
              "    m_ConstantClip (ConstantClip) -1 0\n"
              "      data (vector) -1 0\n"
              "        Array (Array) -1 0\n"
              "    m_Binding (OffsetPtr) -1 0\n"
              "      data (ValueArrayConstant) -1 0\n"
              "        m_ValueArray (vector) -1 0\n");
    EXPECT_EQ(Describe(tree, "m_Clip.data.m_Binding.data.m_ValueArray.Array.data", 1),
              "data (ValueConstant) 12 0\n"
              "  m_ID (unsigned int) 4 0\n"
              "  m_Type (unsigned int) 4 0\n"
              "  m_Index (unsigned int) 4 0\n");
}

// Reads the same constant in three ways: kind 0 by the strict reader, kind 1 by the tolerant
// reader from the same bytes, kind 2 by the tolerant reader from bytes in the other byte order.
TEST_F(ClipMuscleConstantStoredForm, EveryReaderGivesBackWhatWasWritten)
{
    anim::ClipMuscleConstant* c = MakeConstant();
    const std::vector<uint8_t> bytes = WriteBinary(*c);
    TypeTree tree;
    GenerateTestTypeTree(*c, tree);
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        LogCapture log;
        anim::ClipMuscleConstant* read;
        if (kind == 0)
        {
            read = anim::ClipMuscleConstant::CreateForTransfer(&m_ReadInto);
            BinaryReadBytes(*read, bytes, 0, &m_ReadInto);
        }
        else
            read = ReadTolerantly(kind == 1 ? bytes : StoredFormSupport::OtherByteOrder(tree, bytes), tree, kind == 1 ? 0u : uint32_t(kTransferSwapBytes));
        // Bytes that match their tree must be read without a single message, in either byte order.
        EXPECT_TRUE(log.Messages().empty());
        // Asserted rather than expected, because the checks below read through both pointers.
        ASSERT_FALSE(read->m_Clip.IsNull());
        ASSERT_FALSE(read->m_Clip->m_Binding.IsNull());
        EXPECT_EQ(read->m_Clip->m_Binding->m_Count, 3u);
        EXPECT_EQ(read->m_Clip->m_Binding->m_ValueArray.Get()[2].m_Type, 9u);
        EXPECT_EQ(read->m_Clip->m_DenseClip.m_SampleArray.Get()[3], 4.0f);
        EXPECT_EQ(read->m_ValueArrayDelta.Get()[1].m_Stop, 4.0f);
        EXPECT_EQ(read->m_IndexArray[199], 199);
        EXPECT_EQ(read->m_DeltaPose.m_TDoFArray[20].z, 6.0f);
        EXPECT_TRUE(read->m_LoopBlend && !read->m_LoopTime && read->m_HeightFromFeet);
        // Everything else through a second write: the same bytes.
        EXPECT_EQ(WriteBinary(*read), bytes);
    }
    // Blobs of two reads are the same bytes.
    anim::ClipMuscleConstant* a = ReadTolerantly(bytes, tree);
    // The two reads sit at different addresses, so equal blobs show that slots hold distances and
    // not addresses, and that no unset padding gets into the bytes.
    anim::ClipMuscleConstant* b = ReadTolerantly(bytes, tree);
    dynamic_array<uint8_t> blobA(kMemTempAlloc), blobB(kMemTempAlloc);
    BlobWriteTransfer writeA(0, &blobA, -2), writeB(0, &blobB, -2);
    writeA.Transfer(*a);
    writeB.Transfer(*b);
    ASSERT_EQ(blobA.size(), blobB.size());
    EXPECT_EQ(memcmp(blobA.data(), blobB.data(), blobA.size()), 0);

    // The blob is usable where its bytes are copied.
    std::vector<uint64_t> copy(blobA.size() / 8 + 2);
    // The copy is made of 64-bit words so that the 8-byte slots are aligned, and dividing by 8 and
    // adding 2 leaves room when the length is not a multiple of 8.
    memcpy(copy.data(), blobA.data(), blobA.size());
    // Taken by reference: a slot holds the distance from itself to its pointee, so copying the
    // constant out of the buffer would leave its slots pointing elsewhere.
    const anim::ClipMuscleConstant& moved = *reinterpret_cast<const anim::ClipMuscleConstant*>(copy.data());
    const BlobBounds bounds(copy.data(), blobA.size());
    // Resolve gets the number of elements as well as the slot, so the whole array is checked
    // against the blob. Each result is asserted before the next slot is read through it.
    const anim::Clip* clip = bounds.Resolve(moved.m_Clip, 1);
    ASSERT_NE(clip, nullptr);
    const anim::ValueArrayConstant* binding = bounds.Resolve(clip->m_Binding, 1);
    ASSERT_NE(binding, nullptr);
    const anim::ValueConstant* values = bounds.Resolve(binding->m_ValueArray, binding->m_Count);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values[1].m_ID, 12u);
    EXPECT_EQ(bounds.Resolve(moved.m_ValueArrayReferencePose, moved.m_ValueArrayReferencePoseCount)[2], 7.0f);
}

TEST_F(ClipMuscleConstantStoredForm, FixUpsOfOlderVersions)
{
    anim::ClipMuscleConstant* c = MakeConstant();
    const std::vector<uint8_t> bytes = WriteBinary(*c);
    TypeTree tree;
    GenerateTestTypeTree(*c, tree);
    // Version 1: the loop time follows the loop blend; version 2 and older: indices from 48 move up three.
    for (int version : {1, 2, 3})
    {
        SCOPED_TRACE(version);
        TypeTree old(tree);
        // Only the version in the root node changes; the bytes stay the same, so differences in
        // the result come from the upgrade alone.
        old.GetNode(old.Root()).m_Version = int16_t(version);
        anim::ClipMuscleConstant* read = ReadTolerantly(bytes, old);
        // Stored were loop blend true and loop time false, so true here can only have been copied
        // by the version 1 upgrade.
        EXPECT_EQ(read->m_LoopTime, version == 1);
        for (int32_t i = 0; i < 200; ++i)
        {
            // For versions 1 and 2, position 51 receives the stored 48 and 199 receives 196.
            // Positions 48 to 50 keep their stored values, so 48 appears twice, and the stored 197
            // to 199 drop out.
            const int32_t expected = version == 3 || i <= 50 ? i : i - 3;
            ASSERT_EQ(read->m_IndexArray[i], expected) << i;
        }
    }
}

namespace
{
// Stored forms of older writers: a "HumanPose" with only some of its fields.
struct PartialPose
{
    std::vector<human::HumanGoal> m_GoalArray;
    std::vector<float3> m_TDoFArray;
    bool withTDoF = true;
    int version = 1;
    // The tree then names the type as the real pose does, although the C++ type is another.
    static const char* GetTypeString() { return "HumanPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Goes into the generated tree, where the reader finds it and decides on the upgrade.
        transfer.SetVersion(version);
        transfer.Transfer(m_GoalArray, "m_GoalArray");
        if (withTDoF)
            transfer.Transfer(m_TDoFArray, "m_TDoFArray", Morvane::math::kVectorMetaFlags);
    }
};

// A "ClipMuscleConstant" of two fields, without "m_Clip".
struct ConstantWithoutClip
{
    // Differs from the default 0 of a fresh constant, so a start time that was not read would
    // show.
    float m_StartTime = 0.5f;
    std::vector<anim::ValueDelta> m_ValueArrayDelta;
    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The current version, which keeps the upgrades of loop time and indices out of this test.
        transfer.SetVersion(3);
        transfer.Transfer(m_StartTime, "m_StartTime");
        transfer.Transfer(m_ValueArrayDelta, "m_ValueArrayDelta");
    }
};

// Tree and bytes must come from the same state of the stored pose, because its version and
// withTDoF change both. That is why the tree is generated anew for each call.
void ReadPose(PartialPose& stored, human::HumanPose& pose)
{
    TypeTree tree;
    GenerateTestTypeTree(stored, tree);
    SafeReadBytes(pose, WriteBinary(stored), tree);
}
} // namespace

TEST_F(ClipMuscleConstantStoredForm, TolerantReadsOfPartialPosesAndConstants)
{
    // Goals: six stored fill the four; two stored leave goals 2 and 3 as they were.
    PartialPose stored;
    stored.withTDoF = false;
    // Weights 1 to 6, so the four goals must read 1 to 4 and the last two are dropped.
    for (int i = 0; i < 6; ++i)
    {
        human::HumanGoal goal;
        goal.m_WeightT = float(i + 1);
        stored.m_GoalArray.push_back(goal);
    }
    human::HumanPose pose;
    ReadPose(stored, pose);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pose.m_GoalArray[i].m_WeightT, float(i + 1));
    stored.m_GoalArray.resize(2);
    human::HumanPose kept;
    // Marks the goals past the stored two; a reader that cleared or rebuilt the array would lose
    // the 30 and 40.
    kept.m_GoalArray[2].m_WeightT = 30;
    kept.m_GoalArray[3].m_WeightT = 40;
    ReadPose(stored, kept);
    EXPECT_EQ(kept.m_GoalArray[1].m_WeightT, 2.0f);
    EXPECT_EQ(kept.m_GoalArray[2].m_WeightT, 30.0f);
    EXPECT_EQ(kept.m_GoalArray[3].m_WeightT, 40.0f);

    // Version 1 with 8 translation entries: 8..20 zero, then 17, 13, 9, 5 from 7, 6, 5, 4.
    stored.withTDoF = true;
    stored.m_GoalArray.clear();
    for (int i = 0; i < 8; ++i)
        stored.m_TDoFArray.push_back(float3{float(i + 1), 0, 0, 0});
    human::HumanPose upgraded;
    // The 99s show that entries past the stored eight are really zeroed by the upgrade, not just
    // left alone.
    for (float3& t : upgraded.m_TDoFArray)
        t = float3{99, 0, 0, 0};
    ReadPose(stored, upgraded);
    std::vector<float> xs;
    for (const float3& t : upgraded.m_TDoFArray)
        xs.push_back(t.x);
    // Entry 5 is both a source and a target: its 6 has to move to 9 before the 5 from entry 4
    // overwrites it. In the opposite order entry 9 would end up as 5.
    EXPECT_EQ(xs, (std::vector<float>{1, 2, 3, 4, 5, 5, 7, 8, 0, 6, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0}));
    // The same stored at version 2 is read as it is.
    stored.version = 2;
    human::HumanPose current;
    ReadPose(stored, current);
    EXPECT_EQ(current.m_TDoFArray[5].x, 6.0f);
    EXPECT_EQ(current.m_TDoFArray[8].x, 0.0f);

    // A constant stored without "m_Clip" keeps it null; no stored deltas give none.
    ConstantWithoutClip partial;
    TypeTree tree;
    GenerateTestTypeTree(partial, tree);
    anim::ClipMuscleConstant* read = ReadTolerantly(WriteBinary(partial), tree);
    EXPECT_TRUE(read->m_Clip.IsNull());
    EXPECT_EQ(read->m_StartTime, 0.5f);
    // No elements means count 0 together with a null pointer, not a pointer to an empty array.
    EXPECT_EQ(read->m_ValueArrayCount, 0u);
    EXPECT_TRUE(read->m_ValueArrayDelta.IsNull());
}

TEST_F(ClipMuscleConstantStoredForm, DamagedCountsAreRefusedBeforeAllocating)
{
    anim::ClipMuscleConstant* c = anim::ClipMuscleConstant::CreateForTransfer(&m_Allocator);
    // The delta count lies at 2124 = 1088 pose + 160 for four xforms + 12 speed + 36 empty clip +
    // 24 for six floats + 804 index table. Two counts and 11 bools follow, 2143 bytes in total,
    // padded to 2144.
    const std::vector<uint8_t> good = WriteBinary(*c);
    // Offsets in the default stream: the delta count at 2124, the reference pose count at 2128.
    for (const auto& [at, value] : {std::pair<size_t, int32_t>{2124, -1}, {2124, 1 << 30}, {2128, -5}, {2128, 100000}})
    {
        SCOPED_TRACE(value);
        std::vector<uint8_t> bytes = good;
        // The cases cover negative counts and counts larger than the stream can hold: 100000
        // floats would need 400000 bytes, with 12 left after the count.
        memcpy(bytes.data() + at, &value, 4);
        // A new allocator for each case, so that the block count below belongs to this read alone.
        ChainedAllocator into(4096, kMemAnimation);
        anim::ClipMuscleConstant* read = anim::ClipMuscleConstant::CreateForTransfer(&into);
        LogCapture log;
        BinaryReadBytes(*read, bytes, 0, &into);
        // One damaged count gives one message; what follows it must not add more.
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_NE(log.Messages()[0].find("corrupted"), std::string::npos);
        // Both counts have to be 0 whichever of them was damaged, so no count is left without its
        // array.
        EXPECT_EQ(read->m_ValueArrayCount, 0u);
        EXPECT_EQ(read->m_ValueArrayReferencePoseCount, 0u);
        EXPECT_EQ(into.GetBlockCount(), 1u); // the constant, its clip and binding: nothing sized by the count
    }
}
