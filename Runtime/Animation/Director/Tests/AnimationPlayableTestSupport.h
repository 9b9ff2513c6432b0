/*
 * Runs animation playables through their two evaluation passes and reads the results back by slot.
 * The binding record fixes the layout: node outputs, the full mask and the slot lookup all come
 * from its value constant, so the bindings must be built before any of them is used. A typical
 * test adds a playable to the graph, evaluates it into a NodeOutput and compares vectors or mask
 * flags.
 */
#pragma once
// What the animation playables' tests share: a graph, a binding record over the test scene, node
// outputs made from it, a pass input that evaluates everything, and readers of the value of "A"'s
// position, which every test clip animates.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationPassRecords.h"
#include "Runtime/Animation/Morvane/AnimationNodeOutput.h"
#include "Runtime/Animation/Morvane/AnimationSet.h"
#include "Runtime/Animation/Morvane/MotionOutput.h"
#include "Runtime/Animation/Morvane/ValueArray.h"
#include "Runtime/Animation/Tests/Support/AnimationBindingRecord.h"
#include "Runtime/Director/Core/Tests/DirectorTestSupport.h"
#include "Runtime/Utilities/CRC32.h"

// A node output of the record's layout, freed with the helper.
class NodeOutput
{
public:
    // The record's value constant is dereferenced here, so the record must already have its
    // layout.
    explicit NodeOutput(const AnimatorBindingRecord& record)
        : m_Output(Morvane::animation::CreateAnimationNodeOutput(*record.valueConstant, record.hasGenericRootMotion, record.isHuman != 0, 1, Heap()))
    {
    }
    ~NodeOutput() { Morvane::animation::DestroyAnimationNodeOutput(m_Output, Heap()); }
    // The source is left with null, so one helper alone holds the output and it is not freed
    // twice. With copy assignment deleted and no move assignment declared, a helper can be
    // returned from a function but not assigned over.
    NodeOutput(NodeOutput&& other) noexcept : m_Output(other.m_Output) { other.m_Output = nullptr; }
    NodeOutput(const NodeOutput&) = delete;
    NodeOutput& operator=(const NodeOutput&) = delete;
    Morvane::animation::AnimationNodeOutput* Get() const { return m_Output; }

private:
    static Morvane::memory::HeapAllocator& Heap()
    {
        // One heap serves all helpers, because after a move the output is freed by another helper
        // than the one that allocated it.
        static Morvane::memory::HeapAllocator heap(kMemAnimation);
        return heap;
    }
    Morvane::animation::AnimationNodeOutput* m_Output;
};

class AnimationPlayableFixture : public DirectorGraphFixture
{
protected:
    void SetUp() override
    {
        DirectorGraphFixture::SetUp();
        m_Graph = NewGraph();
    }
    void TearDown() override
    {
        // The mask goes back to the heap it came from while that member is still alive; gtest
        // destroys the fixture only after TearDown.
        Morvane::animation::DestroyValueArrayMask(m_FullMask, m_Heap);
        m_FullMask = nullptr;
        DirectorGraphFixture::TearDown();
    }
    const AnimatorBindingRecord& Record() const { return m_Bindings.Record(); }
    AnimationClipPlayable* AddClip(AnimationClip* clip)
    {
        AnimationClipPlayable* playable = AnimationClipPlayable::Create(m_Graph);
        playable->SetClip(clip);
        return playable;
    }
    template<class T>
    T* Add()
    {
        T* playable = ZELKO_NEW(T, kMemDirector)();
        m_Graph->AddPlayable(playable);
        return playable;
    }
    // Every value evaluated, nothing additive, no avatar.
    AnimationPassInput PassInput()
    {
        // Made on the first call and shared by later inputs. The mask keeps the layout the record
        // had then, so the layout must not change afterwards in the same test. The input carries
        // just the pointer, which is good until TearDown.
        if (m_FullMask == nullptr)
        {
            m_FullMask = Morvane::animation::CreateValueArrayMask(*Record().valueConstant, m_Heap);
            Morvane::animation::ValueArrayMaskFill(*m_FullMask, true);
        }
        AnimationPassInput input;
        input.evaluateGenerics = 1;
        input.valueMask = m_FullMask;
        return input;
    }
    NodeOutput EvaluateBoth(AnimationPlayable& playable)
    {
        NodeOutput output(Record());
        const AnimationPassInput input = PassInput();
        playable.EvaluateFirstPass(Record(), input, *output.Get());
        AnimationPassOutput pass;
        // The second pass gets the same node output the first pass was given, so it works on top
        // of what that pass left there.
        pass.nodeOutput = output.Get();
        playable.EvaluateSecondPass(Record(), input, pass);
        return output;
    }
    // The position slot of "A" in the record's layout.
    uint32_t APositionSlot() const
    {
        const Morvane::animation::ValueArrayConstant& constant = *Record().valueConstant;
        const uint32_t hash = ComputeCRC32("A", 1);
        // Both hash and type must match, as the hash alone does not tell the kind of value. The
        // result is m_Index, the place among the positions, not i: a matching entry at i = 4 with
        // m_Index 1 gives 1.
        for (uint32_t i = 0; i < constant.m_Count; ++i)
        {
            const Morvane::animation::ValueConstant& entry = constant.m_ValueArray.Get()[i];
            if (entry.m_ID == hash && entry.m_Type == Morvane::animation::kPositionType)
                return entry.m_Index;
        }
        // This marks the test as failed without stopping it, so callers carry on with slot 0.
        ADD_FAILURE() << "no position of A";
        return 0;
    }
    Vector3f APosition(const Morvane::animation::AnimationNodeOutput& output) const
    {
        const Morvane::math::float4& v = output.m_Values->m_PositionValues.Get()[APositionSlot()];
        return Vector3f(v.x, v.y, v.z);
    }
    bool APositionFlag(const Morvane::animation::AnimationNodeOutput& output) const
    {
        return output.m_ValueMask->m_PositionValues.Get()[APositionSlot()] != 0;
    }
    void SetAPosition(Morvane::animation::AnimationNodeOutput& output, const Vector3f& p) const
    {
        // Only the value is written; the mask flag that APositionFlag reads stays as it was.
        output.m_Values->m_PositionValues.Get()[APositionSlot()] = Morvane::math::float4{p.x, p.y, p.z, 0.0f};
    }
    static bool MaskIsEmpty(const Morvane::animation::ValueArrayMask& mask)
    {
        // Stops at the first set flag. A kind with a count of 0 passes as empty without its
        // pointer being read.
        const auto none = [](const uint8_t* flags, uint32_t count) {
            for (uint32_t i = 0; i < count; ++i)
                if (flags[i] != 0)
                    return false;
            return true;
        };
        return none(mask.m_PositionValues.Get(), mask.m_PositionCount) && none(mask.m_QuaternionValues.Get(), mask.m_QuaternionCount) &&
               none(mask.m_ScaleValues.Get(), mask.m_ScaleCount) && none(mask.m_FloatValues.Get(), mask.m_FloatCount) &&
               none(mask.m_IntValues.Get(), mask.m_IntCount);
    }
    // The tolerance is absolute. Neighbouring floats from 128 upwards are more than 1e-5 apart, so
    // the default then demands exact equality and larger values need a wider one.
    static void ExpectVector(const Vector3f& actual, const Vector3f& expected, const char* what, float tolerance = 1e-5f)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
        EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
        EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
    }

    PlayableGraph* m_Graph = nullptr;
    TestAnimationBindings m_Bindings;
    Morvane::memory::HeapAllocator m_Heap{kMemAnimation};
    Morvane::animation::ValueArrayMask* m_FullMask = nullptr;
};
