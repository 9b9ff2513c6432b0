/*
 * Builds the run-time records of an animator (avatar, node outputs, state machines, controller)
 * from small hand-made constants and checks their start values, their sizes, and how they are
 * copied, reset and freed. Constants mostly come from a chained allocator and last as long as
 * their owner, while the records under test come from a heap allocator and are given back one by
 * one. The fixture supplies three avatars, and ControllerRig supplies a controller constant wired
 * up the way loaded data would be. The clone tests write a record to a blob, place the bytes in
 * one block and read them through the record's type. ASSERT guards pointers and counts that later
 * lines rely on, since it leaves the test on failure.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <new>
#include <vector>
#include "Runtime/Animation/Morvane/AnimationNodeOutput.h"
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Animation/Morvane/AvatarMemory.h"
#include "Runtime/Animation/Morvane/BlendTree.h"
#include "Runtime/Animation/Morvane/ControllerConstant.h"
#include "Runtime/Animation/Morvane/ControllerMemory.h"
#include "Runtime/Animation/Morvane/MotionOutput.h"
#include "Runtime/Animation/Morvane/StateMachine.h"
#include "Runtime/Animation/Tests/Support/HumanoidRig.h"
#include "Runtime/Animation/Tests/Support/RigBuilders.h"
#include "Runtime/Serialization/BlobWriteTransfer.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"

namespace AnimatorMemoriesTests
{
using namespace Morvane::animation;
using Morvane::memory::ChainedAllocator;
using Morvane::memory::HeapAllocator;

// The clone the Animator and the recorder make: the blob writer's bytes (wide offsets, no
// sharing) copied into one block of the allocator.
template<class T>
T* CloneAsBlob(T& record, RuntimeBaseAllocator& allocator, std::vector<uint8_t>* bytes = nullptr)
{
    // The blob is only a staging buffer that dies with this function. The block is what the caller
    // keeps, and it must go back to the same allocator.
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobWriteTransfer writer(0, &blob, -2);
    writer.SetShareIdenticalBlocks(false);
    writer.Transfer(record);
    // Sixteen-byte alignment matches what the avatar memory test demands of a memory made by
    // CreateAvatarMemory.
    void* block = allocator.Allocate(blob.size(), 16);
    memcpy(block, blob.data(), blob.size());
    if (bytes != nullptr)
        bytes->assign(blob.begin(), blob.end());
    // No constructor runs for T here, so the bytes must already form a complete record. That works
    // because stored pointers are offsets from their own position, which stay right when the whole
    // block moves.
    return static_cast<T*>(block);
}

template<class T>
OffsetPtr<T>* NewPointers(uint32_t count, RuntimeBaseAllocator& allocator)
{
    // Zeroed entries read as null offsets, so a slot that is never set counts as empty rather than
    // pointing at random memory.
    return Morvane::memory::NewZeroedArray<OffsetPtr<T>>(count, 8, allocator);
}

// A controller assembled at run time: two layers (default weights 1 and 0.25) over two state
// machines, the first with two synchronized layers whose states use trees of 3 and 5 nodes, the
// second with none; parameters a float, a bool, an int and a trigger with defaults. Everything
// from one chained allocator, let go at once.
struct ControllerRig
{
    // Wires the constant to the rig's own member arrays and to blocks from its allocator, so the
    // rig has to stay in place and outlive every use of the constant. With withStateMachines false
    // only parameters and layers are filled in.
    explicit ControllerRig(bool withStateMachines = true, std::vector<uint32_t> parameterTypes = {kFloatType, kBoolType, kIntType, kTriggerType})
    {
        values = RigBuilders::MakeValueArrayConstant(parameterTypes, allocator);
        constant.m_Values.Set(values);
        // The defaults take their counts from the value constant, so that has to exist first. The
        // standard list gives one float, one int and two bools, because the trigger is stored
        // among the bools.
        defaults = CreateValueArray(*values, allocator);
        // Each write is guarded because the parameter list is the caller's choice. With only a
        // float and an int, for example, there is no bool slot 0 to write to.
        if (defaults->m_FloatCount != 0)
            defaults->m_FloatValues.Get()[0] = 2.5f;
        if (defaults->m_IntCount != 0)
            defaults->m_IntValues.Get()[0] = 7;
        if (defaults->m_BoolCount != 0)
            defaults->m_BoolValues.Get()[0] = 1;
        constant.m_DefaultValues.Set(defaults);

        OffsetPtr<LayerConstant>* layerArray = NewPointers<LayerConstant>(2, allocator);
        for (uint32_t i = 0; i < 2; ++i)
        {
            // The two weights differ, so a test can tell a per-layer copy from one value used for
            // both layers.
            layers[i].m_DefaultWeight = i == 0 ? 1.0f : 0.25f;
            // Layer i runs machine i. Without state machines both layers name index 0, which then
            // has no entry behind it.
            layers[i].m_StateMachineIndex = withStateMachines ? i : 0;
            layerArray[i].Set(&layers[i]);
        }
        constant.m_LayerCount = 2;
        constant.m_LayerArray.Set(layerArray);
        if (!withStateMachines)
            return;

        // Distinct node counts let a workspace size show which tree it was derived from: 3 means
        // tree 0 and 5 means tree 1.
        trees[0].nodeCount = 3;
        trees[1].nodeCount = 5;
        OffsetPtr<BlendTreeConstant>* treeArray = NewPointers<BlendTreeConstant>(2, allocator);
        treeArray[0].Set(&trees[0]);
        treeArray[1].Set(&trees[1]);
        // One index per synchronized layer: layer 0 picks tree 1 with its 5 nodes, layer 1 has -1
        // and so no tree. The 3-node tree is present in the array but no index names it.
        int32_t* indices = allocator.AllocateArray<int32_t>(2);
        indices[0] = 1;
        indices[1] = -1;
        states[0].m_BlendTreeIndexCount = 2;
        states[0].m_BlendTreeIndexArray.Set(indices);
        states[0].m_BlendTreeCount = 2;
        states[0].m_BlendTreeArray.Set(treeArray);
        OffsetPtr<StateConstant>* stateArray = NewPointers<StateConstant>(2, allocator);
        stateArray[0].Set(&states[0]);
        // State 1 keeps its default contents and has no trees, so sizing has to cope with a state
        // that contributes nothing.
        stateArray[1].Set(&states[1]);
        machines[0].m_StateCount = 2;
        machines[0].m_StateArray.Set(stateArray);
        // A default state other than 0 shows that the current state index is really taken from the
        // constant and is not just zeroed memory.
        machines[0].m_DefaultState = 1;
        machines[0].m_SynchronizedLayerCount = 2;
        OffsetPtr<StateMachineConstant>* machineArray = NewPointers<StateMachineConstant>(2, allocator);
        machineArray[0].Set(&machines[0]);
        // Machine 1 stays as constructed, with no states and no synchronized layers, and serves as
        // the empty case beside the full one.
        machineArray[1].Set(&machines[1]);
        constant.m_StateMachineCount = 2;
        constant.m_StateMachineArray.Set(machineArray);
    }

    // Declared first and so destroyed last: the blocks that the constant points to are still there
    // while the other members go away.
    ChainedAllocator allocator{4096, kMemAnimation};
    ControllerConstant constant;
    LayerConstant layers[2];
    StateMachineConstant machines[2];
    StateConstant states[2];
    BlendTreeConstant trees[2];
    ValueArrayConstant* values = nullptr;
    ValueArray* defaults = nullptr;
};

// Members are initialised in the order they are declared, and each initialiser uses earlier ones:
// the rig needs m_Chained, and the avatars need the rig. Reordering them would read members that
// are not yet constructed. Avatars live in m_Chained and are never freed singly, while the tests
// put their records in m_Heap.
class AnimatorMemories : public ::testing::Test
{
protected:
    HeapAllocator m_Heap{kMemAnimation};
    ChainedAllocator m_Chained{4096, kMemAnimation};
    HumanoidRig::Rig m_Rig = HumanoidRig::Make(m_Chained);
    AvatarConstant* m_Human = CreateAvatarConstant(m_Rig.skeleton, m_Rig.tPose, m_Rig.tPose, m_Rig.human, nullptr, -1, Morvane::math::XformIdentity(), m_Chained);
    // The same skeleton and poses as m_Human, but with null in place of the human, so differences
    // between the two avatars come from the human part alone.
    AvatarConstant* m_Generic = CreateAvatarConstant(m_Rig.skeleton, m_Rig.tPose, m_Rig.tPose, nullptr, nullptr, -1, Morvane::math::XformIdentity(), m_Chained);
    AvatarConstant m_Empty;
};

TEST_F(AnimatorMemories, TheAvatarMemoryStartsAtRestAndLeavesItsFirstEvaluationOnTheFirstNonZeroStep)
{
    AvatarMemory* memory = CreateAvatarMemory(*m_Human, m_Heap);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % 16, 0u);
    EXPECT_EQ(memory->m_PivotWeight, 0.5f);
    EXPECT_TRUE(memory->m_FirstEval);
    EXPECT_FALSE(memory->m_SkeletonPoseOutputReady);
    EXPECT_EQ(memory->m_AvatarX.q.w, 1.0f);
    EXPECT_EQ(memory->m_LeftFootX.s.x, 1.0f);
    // A step of zero must keep the flag. The negative step that follows clears it, which shows
    // that the condition is non-zero and not greater than zero, and a later zero step must not
    // bring the flag back.
    ClearFirstEvaluation(*memory, 0.0f);
    EXPECT_TRUE(memory->m_FirstEval);
    ClearFirstEvaluation(*memory, -0.02f);
    EXPECT_FALSE(memory->m_FirstEval);
    ClearFirstEvaluation(*memory, 0.0f);
    EXPECT_FALSE(memory->m_FirstEval);

    // The clone is the record's own bytes, one block freed like the memory itself.
    memory->m_Pivot = {1, 2, 3, 4};
    memory->m_RightFootX.t = {5, 6, 7, 0};
    std::vector<uint8_t> bytes;
    AvatarMemory* clone = CloneAsBlob(*memory, m_Heap, &bytes);
    // The avatar memory has nothing to append, so the blob is exactly as long as the struct. The
    // controller memory, which carries arrays, grows past its record.
    ASSERT_EQ(bytes.size(), sizeof(AvatarMemory));
    // The compared length ends with the one-byte m_SkeletonPoseOutputReady. Bytes behind it are
    // left out, since tail padding has no defined content.
    EXPECT_EQ(memcmp(clone, memory, offsetof(AvatarMemory, m_SkeletonPoseOutputReady) + 1), 0);
    DestroyAvatarMemory(clone, m_Heap);
    DestroyAvatarMemory(memory, m_Heap);
    // A null record must be accepted, so callers can destroy without checking first.
    DestroyAvatarMemory(nullptr, m_Heap);
}

TEST_F(AnimatorMemories, TheAvatarInputWorkspaceAndOutputHoldWhatTheConstantHas)
{
    AvatarInput* input = CreateAvatarInput(*m_Human, m_Heap);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->m_DeltaTime, 0.0f);
    EXPECT_EQ(input->m_TargetIndex, -1);
    EXPECT_EQ(input->m_TargetTime, 1.0f);
    EXPECT_EQ(input->m_FeetPivotScale, 1.0f);
    for (uint8_t flag : input->m_Flags)
        EXPECT_EQ(flag, 0);
    DestroyAvatarInput(input, m_Heap);

    // Workspace poses only with a human: identity transforms, one per human-skeleton node.
    for (AvatarConstant* avatar : {m_Generic, &m_Empty})
    {
        AvatarWorkspace* none = CreateAvatarWorkspace(*avatar, m_Heap);
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->m_BodySkeletonPoseLocal, nullptr);
        EXPECT_EQ(none->m_BodySkeletonPoseGlobal, nullptr);
        EXPECT_EQ(none->m_BodySkeletonPoseScratch, nullptr);
        DestroyAvatarWorkspace(none, m_Heap);
    }
    AvatarWorkspace* workspace = CreateAvatarWorkspace(*m_Human, m_Heap);
    ASSERT_NE(workspace->m_BodySkeletonPoseScratch, nullptr);
    EXPECT_EQ(workspace->m_BodySkeletonPoseLocal->m_Count, m_Rig.human->m_Skeleton->m_Count);
    EXPECT_EQ(workspace->m_BodySkeletonPoseGlobal->m_X.Get()[3].q.w, 1.0f);
    EXPECT_EQ(workspace->m_AvatarX.s.y, 1.0f);
    DestroyAvatarWorkspace(workspace, m_Heap);

    // The last three fields are the expected results. Matrices need a skeleton and no transform
    // hierarchy; human poses need a human whatever the hierarchy; the skeleton pose is there if
    // either of those holds. A generic avatar over a hierarchy therefore gets none of them, and
    // the empty avatar gets none even without a hierarchy.
    struct Case
    {
        const char* name;
        AvatarConstant* avatar;
        bool hasTransformHierarchy;
        bool pose, matrices, humanPoses;
    };
    const Case cases[] = {
        {"human over a hierarchy", m_Human, true, true, false, true},
        {"human, optimised", m_Human, false, true, true, true},
        {"generic over a hierarchy", m_Generic, true, false, false, false},
        {"generic, optimised", m_Generic, false, true, true, false},
        {"empty", &m_Empty, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        AvatarOutput* output = CreateAvatarOutput(*c.avatar, c.hasTransformHierarchy, m_Heap);
        ASSERT_NE(output, nullptr) << c.name;
        EXPECT_EQ(output->m_SkeletonPose != nullptr, c.pose) << c.name;
        EXPECT_EQ(output->m_SkeletonMatrixPose != nullptr, c.matrices) << c.name;
        EXPECT_EQ(output->m_HumanPose != nullptr && output->m_HumanPoseOverride != nullptr && output->m_HumanPoseIK != nullptr, c.humanPoses) << c.name;
        if (c.matrices)
        {
            // Node 1 is read instead of node 0, so filling only the first matrix would not pass.
            // Column 0 is the x axis and column 3 the translation, hence 1 and 0 for an identity.
            const Morvane::skeleton::MatrixColumns& m = output->m_SkeletonMatrixPose->m_X.Get()[1];
            EXPECT_EQ(m.m_Column[0].x, 1.0f);
            EXPECT_EQ(m.m_Column[3].x, 0.0f);
        }
        EXPECT_EQ(output->m_Values, nullptr);
        ValueArrayConstant* values = RigBuilders::MakeValueArrayConstant({kPositionType, kFloatType}, m_Chained);
        // Two rounds on the same output show that its values can be made again after being
        // destroyed. The null checks at the end of each round matter because a stale pointer would
        // look like live values.
        for (bool withMotion : {false, true})
        {
            ASSERT_TRUE(CreateAvatarOutputValues(*output, withMotion, *values, m_Heap));
            EXPECT_EQ(output->m_Values->m_PositionCount, 1u);
            EXPECT_EQ(output->m_ValueMask->m_FloatCount, 1u);
            EXPECT_EQ(output->m_MotionOutput != nullptr, withMotion);
            DestroyAvatarOutputValues(*output, m_Heap);
            EXPECT_EQ(output->m_Values, nullptr);
            EXPECT_EQ(output->m_ValueMask, nullptr);
            EXPECT_EQ(output->m_MotionOutput, nullptr);
        }
        // This time the values stay attached, so the output is destroyed while it still holds
        // them.
        ASSERT_TRUE(CreateAvatarOutputValues(*output, true, *values, m_Heap));
        DestroyAvatarOutput(output, m_Heap);
    }
    DestroyAvatarOutput(nullptr, m_Heap);
    DestroyAvatarWorkspace(nullptr, m_Heap);
    DestroyAvatarInput(nullptr, m_Heap);
}

TEST_F(AnimatorMemories, NodeOutputsAreMadeCopiedAndReset)
{
    ValueArrayConstant* constant = RigBuilders::MakeValueArrayConstant({kPositionType, kQuaternionType, kFloatType, kIntType, kBoolType}, m_Chained);
    // Inputs first, then which optional parts must exist. Motion comes with flag value 1 or with a
    // human, and flag value 2 alone does not bring it. Human outputs have two poses unless
    // singlePose is 1; the value 2 keeps both, so the rule is not simply zero against non-zero.
    struct Case
    {
        uint32_t motionFlags;
        bool isHuman;
        uint32_t singlePose;
        bool motion, first, second;
    };
    const Case cases[] = {
        {0, false, 0, false, false, false},
        {1, false, 0, true, false, false},
        {2, false, 0, false, false, false},
        {0, true, 0, true, true, true},
        {0, true, 1, true, true, false},
        {0, true, 2, true, true, true},
    };
    for (const Case& c : cases)
    {
        AnimationNodeOutput* output = CreateAnimationNodeOutput(*constant, c.motionFlags, c.isHuman, c.singlePose, m_Heap);
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(output->m_Values->m_QuaternionCount, 1u);
        EXPECT_EQ(output->m_ValueMask->m_IntCount, 1u);
        // The streamed inputs identify the failing row, as these cases have no names: the row {0,
        // true, 1} prints 0true1.
        EXPECT_EQ(output->m_MotionOutput != nullptr, c.motion) << c.motionFlags << c.isHuman << c.singlePose;
        EXPECT_EQ(output->m_HumanPose != nullptr, c.first) << c.motionFlags << c.isHuman << c.singlePose;
        EXPECT_EQ(output->m_HumanPoseOverride != nullptr, c.second) << c.motionFlags << c.isHuman << c.singlePose;
        DestroyAnimationNodeOutput(output, m_Heap);
    }
    DestroyAnimationNodeOutput(nullptr, m_Heap);

    // A copy takes values, mask, motion and the poses; the second pose only where the destination has one.
    AnimationNodeOutput* source = CreateAnimationNodeOutput(*constant, 1, true, 0, m_Heap);
    // Made with singlePose 1, so it has no second pose, while the source has both.
    AnimationNodeOutput* single = CreateAnimationNodeOutput(*constant, 1, true, 1, m_Heap);
    source->m_Values->m_FloatValues.Get()[0] = 4.5f;
    source->m_Values->m_BoolValues.Get()[0] = 1;
    source->m_ValueMask->m_PositionValues.Get()[0] = 1;
    source->m_MotionOutput->deltaTime = 0.25f;
    source->m_MotionOutput->rootX.t = {1, 2, 3, 0};
    // The two poses get different values at different indices, so a copy that swapped or merged
    // them would be noticed.
    source->m_HumanPose->m_DoFArray[10] = 0.75f;
    source->m_HumanPoseOverride->m_DoFArray[11] = -0.5f;
    const Morvane::human::HumanPoseMask full = Morvane::human::FullBodyMask();
    CopyAnimationNodeOutput(*source, *single, true, true, full);
    EXPECT_EQ(single->m_Values->m_FloatValues.Get()[0], 4.5f);
    EXPECT_EQ(single->m_Values->m_BoolValues.Get()[0], 1);
    EXPECT_EQ(single->m_ValueMask->m_PositionValues.Get()[0], 1);
    EXPECT_EQ(single->m_MotionOutput->rootX.t.y, 2.0f);
    EXPECT_EQ(single->m_HumanPose->m_DoFArray[10], 0.75f);
    // The copy must skip the missing pose, neither writing through null nor allocating one for the
    // destination.
    EXPECT_EQ(single->m_HumanPoseOverride, nullptr);

    // Without the human flag no pose moves.
    AnimationNodeOutput* other = CreateAnimationNodeOutput(*constant, 1, true, 0, m_Heap);
    CopyAnimationNodeOutput(*source, *other, true, false, full);
    EXPECT_EQ(other->m_HumanPose->m_DoFArray[10], 0.0f);
    // The poses can also be copied on their own. This call brings over the second pose that the
    // previous copy left untouched.
    CopyAnimationNodeHuman(*source, *other, full);
    EXPECT_EQ(other->m_HumanPoseOverride->m_DoFArray[11], -0.5f);

    source->m_MotionFlags = 3;
    source->m_HumanWritten = 1;
    // The motion reset returns the root to an identity transform, so q.w must be 1 and plain
    // zeroing would not do. It must leave the human part alone: the 0.75 written earlier is still
    // there until the human reset runs.
    ResetAnimationNodeMotion(*source);
    EXPECT_EQ(source->m_MotionFlags, 0u);
    EXPECT_EQ(source->m_MotionOutput->rootX.t.y, 0.0f);
    EXPECT_EQ(source->m_MotionOutput->rootX.q.w, 1.0f);
    EXPECT_EQ(source->m_HumanPose->m_DoFArray[10], 0.75f);
    ResetAnimationNodeHuman(*source);
    EXPECT_EQ(source->m_HumanWritten, 0u);
    EXPECT_EQ(source->m_HumanPose->m_DoFArray[10], 0.0f);
    EXPECT_EQ(source->m_HumanPoseOverride->m_DoFArray[11], 0.0f);
    // Goals go back to identity transforms while the degrees of freedom go to zero, so the human
    // reset is not a plain clear either.
    EXPECT_EQ(source->m_HumanPose->m_GoalArray[2].m_X.q.w, 1.0f);
    for (AnimationNodeOutput* o : {source, single, other})
        DestroyAnimationNodeOutput(o, m_Heap);
}

TEST_F(AnimatorMemories, TheControllerMemoryHoldsAMemoryPerStateMachineTheLayerWeightsAndTheDefaults)
{
    ControllerRig rig;
    ControllerMemory* memory = CreateControllerMemory(rig.constant, m_Heap);
    ASSERT_NE(memory, nullptr);
    ASSERT_EQ(memory->m_StateMachineCount, 2u);
    StateMachineMemory* first = memory->m_StateMachineMemory.Get()[0].Get();
    StateMachineMemory* second = memory->m_StateMachineMemory.Get()[1].Get();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->m_CurrentStateIndex, 1u);
    EXPECT_EQ(first->m_SynchronizedLayerCount, 2u);
    // No synchronized layers means no weight array at all, not an array of length zero.
    EXPECT_EQ(second->m_SynchronizedLayerAutoWeightArray.Get(), nullptr);
    ASSERT_EQ(memory->m_LayerCount, 2u);
    EXPECT_EQ(memory->m_LayerWeights.Get()[0], 1.0f);
    EXPECT_EQ(memory->m_LayerWeights.Get()[1], 0.25f);
    const ValueArray& values = *memory->m_Values.Get();
    EXPECT_EQ(values.m_FloatValues.Get()[0], 2.5f);
    EXPECT_EQ(values.m_IntValues.Get()[0], 7);
    // The bool parameter and the trigger share this array, which makes two entries. Slot 0 belongs
    // to the bool, whose default is 1.
    ASSERT_EQ(values.m_BoolCount, 2u);
    EXPECT_EQ(values.m_BoolValues.Get()[0], 1);
    EXPECT_EQ(memory->m_FirstEval, 0);
    EXPECT_FALSE(memory->m_InPlayback);
    DestroyControllerMemory(memory, m_Heap);
    DestroyControllerMemory(nullptr, m_Heap);

    // Without state machines: no pointer array, a full value array all the same.
    ControllerRig plain(false);
    ControllerMemory* bare = CreateControllerMemory(plain.constant, m_Heap);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->m_StateMachineCount, 0u);
    EXPECT_TRUE(bare->m_StateMachineMemory.IsNull());
    EXPECT_EQ(bare->m_Values->m_FloatCount, 1u);
    EXPECT_EQ(bare->m_Values->m_BoolCount, 2u);
    EXPECT_EQ(bare->m_LayerCount, 2u);
    DestroyControllerMemory(bare, m_Heap);
}

TEST_F(AnimatorMemories, AClonedControllerMemoryRestoresEqualAndKeepsANullEntryEmpty)
{
    ControllerRig rig;
    ControllerMemory* memory = CreateControllerMemory(rig.constant, m_Heap);
    StateMachineMemory* first = memory->m_StateMachineMemory.Get()[0].Get();
    // The values written from here on all differ from what creation gives, so a clone rebuilt from
    // defaults could not pass.
    first->m_SynchronizedLayerAutoWeightArray.Get()[1] = 0.5f;
    first->m_TransitionTime = 0.3f;
    first->m_InTransition = true;
    memory->m_Values->m_IntValues.Get()[0] = -3;
    memory->m_FirstEval = 1;
    memory->m_InPlayback = true;
    // The second entry goes: the clone keeps a 0 there and appends nothing for it.
    DestroyStateMachineMemory(memory->m_StateMachineMemory.Get()[1].Get(), m_Heap);
    // Clearing the slot is necessary after the destroy above: the writer follows entries that are
    // not null and would otherwise read freed memory.
    memory->m_StateMachineMemory.Get()[1].Set(nullptr);

    std::vector<uint8_t> bytes;
    ControllerMemory* clone = CloneAsBlob(*memory, m_Heap, &bytes);
    // The record, the two offsets, the first state-machine memory and its two weights, the layer
    // weights, then the value array with its arrays.
    const size_t machineAt = 48 + 16;
    // Worked positions: the record takes 48 bytes and the two 8-byte offsets end at 64, where the
    // machine memory starts. Its two float weights take 8 bytes, and the two layer weights another
    // 8.
    const size_t weightsAt = machineAt + sizeof(StateMachineMemory);
    const size_t layersAt = weightsAt + 8;
    const size_t valuesAt = layersAt + 8;
    // The tail is one float, one int and two one-byte bools, 4 + 4 + 2, with no padding after
    // them.
    EXPECT_EQ(bytes.size(), valuesAt + sizeof(ValueArray) + 4 + 4 + 2);
    int64_t offset = 0;
    // The second slot lies 8 bytes after the first. It is copied out with memcpy because the blob
    // is a plain byte vector.
    memcpy(&offset, bytes.data() + 48 + 8, 8);
    EXPECT_EQ(offset, 0);
    memcpy(&offset, bytes.data() + 48, 8);
    // An offset counts from the slot that holds it, not from the start of the blob: the slot is at
    // 48 and the target at 64, so 16 is stored.
    EXPECT_EQ(offset, int64_t(machineAt - 48));

    EXPECT_EQ(clone->m_StateMachineCount, 2u);
    EXPECT_TRUE(clone->m_StateMachineMemory.Get()[1].IsNull());
    const StateMachineMemory* copied = clone->m_StateMachineMemory.Get()[0].Get();
    ASSERT_NE(copied, nullptr);
    // The comparison skips the first 16 bytes and ends with m_ResetPlayableGraph. An offset's
    // stored value depends on where its target lies, so the weights are checked through the
    // pointer below and not by their raw bytes.
    EXPECT_EQ(memcmp(reinterpret_cast<const uint8_t*>(copied) + 16, reinterpret_cast<const uint8_t*>(first) + 16,
                     offsetof(StateMachineMemory, m_ResetPlayableGraph) + 1 - 16),
              0);
    EXPECT_EQ(copied->m_SynchronizedLayerAutoWeightArray.Get()[1], 0.5f);
    EXPECT_EQ(clone->m_LayerWeights.Get()[1], 0.25f);
    EXPECT_EQ(clone->m_Values->m_IntValues.Get()[0], -3);
    EXPECT_EQ(clone->m_Values->m_FloatValues.Get()[0], 2.5f);
    EXPECT_EQ(clone->m_FirstEval, 1);
    EXPECT_TRUE(clone->m_InPlayback);
    // Nothing of the clone points into the original.
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(clone);
    // Both bounds are needed: an offset left over from the original would lead outside the clone's
    // single block.
    EXPECT_TRUE(reinterpret_cast<const uint8_t*>(clone->m_Values.Get()) > begin &&
                reinterpret_cast<const uint8_t*>(clone->m_Values.Get()) < begin + bytes.size());
    // The clone is one allocation, so one Deallocate releases everything in it. The original is
    // made of separate pieces and needs DestroyControllerMemory, here with one of its entries
    // already null.
    m_Heap.Deallocate(clone);
    DestroyControllerMemory(memory, m_Heap);
}

TEST_F(AnimatorMemories, TheControllerInputAndWorkspaceAreSizedFromTheConstant)
{
    ControllerRig rig;
    ControllerInput* input = CreateControllerInput(rig.constant, m_Heap);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->m_SpeedFactor, 1.0f);
    ASSERT_EQ(input->m_LayerCount, 2u);
    EXPECT_EQ(input->m_GotoStateRequests[1].stateID, 0u);
    EXPECT_FALSE(input->m_GotoStateRequests[1].fixedDuration);
    DestroyControllerInput(input, m_Heap);

    ControllerWorkspace* workspace = CreateControllerWorkspace(rig.constant, m_Heap);
    ASSERT_NE(workspace, nullptr);
    ASSERT_EQ(workspace->m_StateMachineCount, 2u);
    // The first machine's trees: its states use the 5-node tree (the 3-node one is not referenced).
    const StateMachineWorkspace* first = workspace->m_StateMachineWorkspace[0];
    // The 5 comes from tree 1, the one named by state 0. Slot 1 of the workspaces is expected to
    // hold 5 nodes as well, although the state's index for that layer is -1, so sizes are not
    // taken from each slot's own index.
    EXPECT_EQ(first->maxLeaves, 5);
    ASSERT_EQ(first->blendTrees->count, 2u);
    EXPECT_EQ(first->blendTrees->workspaces[1]->size, 5u);
    EXPECT_EQ(first->blendTrees->outputs[0]->maxLeaves, 5u);
    // These two pointers are empty after creation, even though the controller workspace has
    // trigger bytes of its own.
    EXPECT_EQ(first->valueConstant, nullptr);
    EXPECT_EQ(first->consumedTriggers, nullptr);
    const StateMachineWorkspace* second = workspace->m_StateMachineWorkspace[1];
    EXPECT_EQ(second->blendTrees->count, 0u);
    EXPECT_EQ(second->blendTrees->inputs, nullptr);
    EXPECT_EQ(workspace->m_StateMachineOutput[1]->stateCode, kStateMachineNothing);
    ASSERT_NE(workspace->m_MotionSetWeights, nullptr);
    // Index 1 is the last entry for the two synchronized layers of machine 0. The trigger bytes
    // below likewise have two entries, one for the bool and one for the trigger.
    EXPECT_EQ(workspace->m_MotionSetWeights[1], 0.0f);
    ASSERT_NE(workspace->m_ConsumedTriggers, nullptr);
    EXPECT_EQ(workspace->m_ConsumedTriggers[1], 0);
    DestroyControllerWorkspace(workspace, m_Heap);

    // No bool or trigger values: no flag bytes; no synchronized layers anywhere: no weights.
    ControllerRig floats(false, {kFloatType, kIntType});
    ControllerWorkspace* lean = CreateControllerWorkspace(floats.constant, m_Heap);
    ASSERT_NE(lean, nullptr);
    EXPECT_EQ(lean->m_ConsumedTriggers, nullptr);
    EXPECT_EQ(lean->m_MotionSetWeights, nullptr);
    EXPECT_EQ(lean->m_StateMachineCount, 0u);
    DestroyControllerWorkspace(lean, m_Heap);
    DestroyControllerWorkspace(nullptr, m_Heap);
    DestroyControllerInput(nullptr, m_Heap);
}

TEST(AnimatorMemoriesStateMachine, TheStateMachineRecordsStartAsTheRuntimeExpects)
{
    HeapAllocator heap(kMemAnimation);
    StateMachineConstant constant;
    // No states are added, yet 3 is expected back as the current index: creation copies the
    // default state without checking it against the state count.
    constant.m_DefaultState = 3;
    constant.m_SynchronizedLayerCount = 3;
    StateMachineMemory* memory = CreateStateMachineMemory(constant, heap);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->m_CurrentStateIndex, 3u);
    // Minus one marks the absence of a transition and of a source state, since 0 would be a valid
    // index. The next state index, by contrast, starts at 0.
    EXPECT_EQ(memory->m_TransitionIndex, -1);
    EXPECT_EQ(memory->m_TransitionSourceStateIndex, -1);
    EXPECT_EQ(memory->m_TransitionType, 1u);
    EXPECT_EQ(memory->m_NextStateIndex, 0u);
    EXPECT_EQ(memory->m_CurrentStateSpeedModifier, 0.0f);
    EXPECT_FALSE(memory->m_InTransition || memory->m_ActiveGotoState || memory->m_ResetPlayableGraph);
    ASSERT_EQ(memory->m_SynchronizedLayerCount, 3u);
    for (uint32_t k = 0; k < 3; ++k)
        EXPECT_EQ(memory->m_SynchronizedLayerAutoWeightArray.Get()[k], 0.0f);
    DestroyStateMachineMemory(memory, heap);

    StateMachineConstant empty;
    StateMachineMemory* bare = CreateStateMachineMemory(empty, heap);
    EXPECT_EQ(bare->m_SynchronizedLayerCount, 0u);
    EXPECT_TRUE(bare->m_SynchronizedLayerAutoWeightArray.IsNull());
    DestroyStateMachineMemory(bare, heap);

    // Three layers without trees: records for each, workspaces of size 0, outputs of maxLeaves.
    StateMachineWorkspace* workspace = CreateStateMachineWorkspace(constant, 4, heap);
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(workspace->maxLeaves, 4);
    ASSERT_EQ(workspace->blendTrees->count, 3u);
    EXPECT_EQ(workspace->blendTrees->workspaces[2]->size, 0u);
    // The leaf limit passed in, 4, reaches every output even though the layers have no trees and
    // their workspaces have size 0.
    EXPECT_EQ(workspace->blendTrees->outputs[2]->maxLeaves, 4u);
    EXPECT_EQ(workspace->blendTrees->inputs[0]->parameters, nullptr);
    DestroyStateMachineWorkspace(workspace, heap);

    StateMachineOutput* output = CreateStateMachineOutput(heap);
    EXPECT_EQ(output->stateCode, 128);
    EXPECT_EQ(output->transitionCode, 128);
    EXPECT_EQ(output->interruptionCode, 128);
    EXPECT_FALSE(output->clipFlag || output->usesPoseInput || output->interrupted || output->transitionEnded);
    DestroyStateMachineOutput(output, heap);
    DestroyStateMachineMemory(nullptr, heap);
    DestroyStateMachineWorkspace(nullptr, heap);
    DestroyStateMachineOutput(nullptr, heap);

    // A run-time assembled machine gives back its arrays; the states are the owner's.
    StateConstant* state = new (heap.Allocate(sizeof(StateConstant), 8)) StateConstant;
    // These arrays come from the same heap that is later handed to the destroy calls, as each
    // block has to return to its own allocator.
    state->m_BlendTreeIndexArray.Set(heap.AllocateArray<int32_t>(2));
    state->m_TransitionArray.Set(NewPointers<TransitionConstant>(1, heap));
    // Placement new runs the constructor, so the counts and offsets that the test does not set
    // hold their defaults when the destroy function reads them.
    StateMachineConstant* machine = new (heap.Allocate(sizeof(StateMachineConstant), 8)) StateMachineConstant;
    machine->m_StateArray.Set(NewPointers<StateConstant>(1, heap));
    machine->m_StateArray.Get()[0].Set(state);
    // The state goes first because it is reached through the machine's state array.
    // DestroyStateMachineConstant gives that array back, and looking the state up afterwards would
    // read freed memory.
    DestroyStateConstant(machine->m_StateArray.Get()[0].Get(), heap);
    DestroyStateMachineConstant(machine, heap);
    DestroyStateConstant(nullptr, heap);
    DestroyStateMachineConstant(nullptr, heap);
}

TEST(AnimatorMemoriesStateMachine, TheStoredRenamesOfStatesAndMachinesAreRegistered)
{
    // The registry has to exist before the two registration calls and the lookups that follow.
    ASSERT_NE(GetFieldRenameRegistry(), nullptr);
    StateConstant::RegisterFieldRenames();
    StateMachineConstant::RegisterFieldRenames();
    // Each row is the type, the current field name and the old stored name. Two types rename the
    // same field, and lookups go by type and field together, so each type has to register its own
    // entry.
    const char* cases[][3] = {
        {"StateConstant", "m_PathID", "m_ID"},
        {"StateConstant", "m_SynchronizedLayerCount", "m_MotionSetCount"},
        {"StateMachineConstant", "m_SynchronizedLayerCount", "m_MotionSetCount"},
    };
    for (const auto& c : cases)
    {
        const FieldRenameRegistry::OldNames* names = FieldRenameRegistry::Find(GetFieldRenameRegistry(), c[0], c[1]);
        ASSERT_NE(names, nullptr) << c[1];
        // Finding an entry only shows that the field has old names. The count confirms that the
        // expected one is among them.
        EXPECT_EQ(names->count(c[2]), 1u) << c[1];
    }
}
} // namespace AnimatorMemoriesTests
