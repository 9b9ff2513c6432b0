/*
 * Runs the animation state machine directly on hand-built constants and checks its conditions,
 * transitions, interruptions, selectors and queries. TestParameters holds the parameter table and
 * its values, while TestMachine collects states, transitions and selectors and links them by
 * offsets in Finish, which has to come after the last addition. StateMachineFixture takes that
 * constant in Start, builds memory, workspace and mixers around it, and steps the machine with
 * Frame. Tests change parameters, the goto request or the memory between frames, and the next
 * frame sees the change because its input is built from the same fixture fields.
 */
#include <gtest/gtest.h>
#include <deque>
#include <memory>
#include <vector>
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/Director/AnimationBlendTreePlayable.h"
#include "Runtime/Animation/Director/AnimationPosePlayable.h"
#include "Runtime/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Runtime/Animation/Director/Tests/AnimationPlayableTestSupport.h"
#include "Runtime/Animation/Morvane/BlendTree.h"
#include "Runtime/Animation/Morvane/StateMachine.h"
#include "Runtime/Animation/Morvane/ValueArray.h"
#include "Runtime/Animation/StateMachineBehaviourSender.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
namespace anim = Morvane::animation;

// The parameters every test reads: a float, an int, two bools and a trigger.
enum TestParameter : uint32_t
{
    // These are identifiers, not indices: a value's place comes from the table in TestParameters,
    // so kOtherBool, 15, sits at index 2 of the bool values.
    kFloat = 11,
    kInt = 12,
    kBool = 13,
    kTrigger = 14,
    kOtherBool = 15,
    kThirdBool = 16
};

// Owns the table and the value array. The constant refers to m_Entries and the destructor frees
// m_Values, so a copy would refer to storage that is not its own and free the values twice; hence
// the deleted copy operations.
class TestParameters
{
public:
    TestParameters()
    {
        // The index counts within one kind of value. The trigger shares the bool values, so it
        // takes index 1 between kBool at 0 and kOtherBool at 2, while the float and the int each
        // start at 0. SetBool repeats these indices and has to change with them.
        const struct
        {
            uint32_t id, type, index;
        } entries[] = {{kFloat, anim::kFloatType, 0}, {kInt, anim::kIntType, 0},      {kBool, anim::kBoolType, 0},
                       {kTrigger, anim::kTriggerType, 1}, {kOtherBool, anim::kBoolType, 2}, {kThirdBool, anim::kBoolType, 3}};
        for (const auto& e : entries)
        {
            anim::ValueConstant value;
            value.m_ID = e.id;
            value.m_Type = e.type;
            value.m_Index = e.index;
            m_Entries.push_back(value);
        }
        // The table is linked after the last push_back, since a growing vector moves its elements
        // and would leave the constant pointing at freed storage. CreateValueArray reads the
        // finished constant, so it comes last.
        m_Constant.m_Count = uint32_t(m_Entries.size());
        m_Constant.m_ValueArray.Set(m_Entries.data());
        m_Values = anim::CreateValueArray(m_Constant, m_Heap);
    }
    ~TestParameters() { anim::DestroyValueArray(m_Values, m_Heap); }
    TestParameters(const TestParameters&) = delete;
    TestParameters& operator=(const TestParameters&) = delete;

    const anim::ValueArrayConstant* Constant() const { return &m_Constant; }
    anim::ValueArray* Values() const { return m_Values; }
    // The setters write straight into the array that the machine reads through a pointer, so a new
    // value counts from the next evaluation with no further call.
    void SetFloat(float v) { m_Values->m_FloatValues.Get()[0] = v; }
    void SetInt(int32_t v) { m_Values->m_IntValues.Get()[0] = v; }
    void SetBool(uint32_t id, bool v)
    {
        // Callers pass one of the four bool or trigger identifiers; the last branch takes whatever
        // is left and treats it as kThirdBool, index 3.
        const uint32_t index = id == kBool ? 0 : id == kTrigger ? 1 : id == kOtherBool ? 2 : 3;
        m_Values->m_BoolValues.Get()[index] = v ? 1 : 0;
    }

private:
    Morvane::memory::HeapAllocator m_Heap{kMemAnimation};
    std::vector<anim::ValueConstant> m_Entries;
    anim::ValueArrayConstant m_Constant;
    anim::ValueArray* m_Values = nullptr;
};

anim::ConditionConstant Condition(uint32_t mode, uint32_t parameter, float threshold = 0.0f)
{
    anim::ConditionConstant condition;
    condition.m_ConditionMode = mode;
    condition.m_ParameterID = parameter;
    condition.m_Threshold = threshold;
    return condition;
}

// An array of offsets to the targets, or null for none; the array never moves once made.
template<class T>
class PointerArray
{
public:
    // Replaces the array each time, so a second call frees what the first one returned. The caller
    // keeps the targets alive: this class owns the offsets, not what they lead to.
    OffsetPtr<T>* Make(const std::vector<T*>& targets)
    {
        // The offsets are set after the allocation, in their final slots, because an offset is
        // good only for the place where it was set. An empty list gives null, to go with a count
        // of 0.
        m_Pointers = targets.empty() ? nullptr : std::make_unique<OffsetPtr<T>[]>(targets.size());
        for (size_t i = 0; i < targets.size(); ++i)
            m_Pointers[i].Set(targets[i]);
        return m_Pointers.get();
    }

private:
    std::unique_ptr<OffsetPtr<T>[]> m_Pointers;
};

// A state-machine constant in the test's own storage, which never moves once Finish has set the
// offsets: states play one single-leaf tree per synchronized layer (clip index, or none).
class TestMachine
{
public:
    // The layer count decides how many tree indices each state gets, so it is fixed before the
    // first state is added.
    explicit TestMachine(uint32_t synchronizedLayers = 1) : m_Layers(synchronizedLayers) {}
    TestMachine(const TestMachine&) = delete;

    // The state's identifiers are {id, id + 1000, id + 2000}; FindStateByID looks for the last.
    uint32_t State(uint32_t id, std::vector<int32_t> clipPerLayer = {0})
    {
        // Records live in deques, whose emplace_back leaves earlier elements where they are. That
        // keeps the pointers between records, and the references handed to tests, valid while more
        // are added.
        StateRecord& record = m_States.emplace_back();
        record.state.m_StateIdentifiers[0] = id;
        record.state.m_StateIdentifiers[1] = id + 1000;
        record.state.m_StateIdentifiers[2] = id + 2000;
        record.state.m_Speed = 1.0f;
        record.state.m_KeepValuesFlag = true;
        for (uint32_t k = 0; k < m_Layers; ++k)
        {
            // A layer past the end of the list plays nothing, like a negative clip. With two
            // layers, {1, 2} gives the tree indices {0, 1} and two trees; with one layer, {-1}
            // gives the index -1 and no tree.
            const int32_t clip = k < clipPerLayer.size() ? clipPerLayer[k] : -1;
            if (clip < 0)
            {
                record.treeIndices.push_back(-1);
                continue;
            }
            // Taken before the push below, so it is the position the new tree will have in this
            // state's own list, not in m_Trees.
            record.treeIndices.push_back(int32_t(record.trees.size()));
            TreeRecord& tree = m_Trees.emplace_back();
            tree.leaf.clipIndex = uint32_t(clip);
            record.trees.push_back(&tree);
        }
        return uint32_t(m_States.size() - 1);
    }
    anim::StateConstant& StateAt(uint32_t index) { return m_States[index].state; }
    // A transition of the state's list (or of the any-state list for -1), in priority order.
    anim::TransitionConstant& Transition(int32_t from, uint32_t destination, std::vector<anim::ConditionConstant> conditions = {})
    {
        // The order of calls is the order of the list. The returned reference stays valid, so
        // tests go on to set exit time, duration and interruption fields through it; the
        // conditions are linked later, in Finish.
        TransitionRecord& record = m_Transitions.emplace_back();
        record.transition.m_Destination = destination;
        record.conditions = std::move(conditions);
        if (from < 0)
            m_AnyState.push_back(&record);
        else
            m_States[size_t(from)].transitions.push_back(&record);
        return record.transition;
    }
    // Returns a destination code, not a plain index: the first selector gives
    // kSelectorStateEncoding + 0, the second + 1. Such a code can be used as a transition's
    // destination just like a state index.
    uint32_t Selector(bool entry, uint32_t stateMachineID)
    {
        SelectorRecord& record = m_Selectors.emplace_back();
        record.selector.m_IsEntry = entry;
        record.selector.m_StateMachineID = stateMachineID;
        return anim::kSelectorStateEncoding + uint32_t(m_Selectors.size() - 1);
    }
    void SelectorTransition(uint32_t selector, uint32_t destination, std::vector<anim::ConditionConstant> conditions = {})
    {
        // Takes the encoding off again, so the argument must be a value that Selector returned; a
        // plain state index would land outside m_Selectors.
        SelectorRecord& record = m_Selectors[selector - anim::kSelectorStateEncoding];
        SelectorTransitionRecord& transition = record.transitions.emplace_back();
        transition.transition.m_Destination = destination;
        transition.conditions = std::move(conditions);
    }
    // Counts and offsets are fixed here, so nothing may be added afterwards: a vector that grew
    // would move its elements away from the offsets. The result refers to storage inside this
    // object, which therefore has to outlive its use.
    const anim::StateMachineConstant& Finish(uint32_t defaultState = 0)
    {
        // Each tree is a single node. Its one-element pointer list is a member of the record, so
        // no PointerArray is needed.
        for (TreeRecord& tree : m_Trees)
        {
            tree.pointer.Set(&tree.leaf);
            tree.tree.nodeCount = 1;
            tree.tree.nodes.Set(&tree.pointer);
        }
        for (TransitionRecord& record : m_Transitions)
            SetConditions(record.conditions, record.pointers, record.transition.m_ConditionCount, record.transition.m_ConditionArray);
        // The local vectors hold addresses just long enough for Make to turn them into offsets;
        // what the constant goes on using lies in the records and the PointerArray members.
        std::vector<anim::StateConstant*> states;
        for (StateRecord& record : m_States)
        {
            std::vector<anim::BlendTreeConstant*> trees;
            for (TreeRecord* tree : record.trees)
                trees.push_back(&tree->tree);
            std::vector<anim::TransitionConstant*> transitions;
            for (TransitionRecord* transition : record.transitions)
                transitions.push_back(&transition->transition);
            // Two lists describe the motion: one index per layer, with -1 for none, and the trees
            // those indices select. The counts differ when a layer plays nothing, for example 1
            // index and 0 trees for {-1}.
            record.state.m_BlendTreeIndexCount = uint32_t(record.treeIndices.size());
            record.state.m_BlendTreeIndexArray.Set(record.treeIndices.data());
            record.state.m_BlendTreeCount = uint32_t(trees.size());
            record.state.m_BlendTreeArray.Set(record.treePointers.Make(trees));
            record.state.m_TransitionCount = uint32_t(transitions.size());
            record.state.m_TransitionArray.Set(record.transitionPointers.Make(transitions));
            states.push_back(&record.state);
        }
        std::vector<anim::TransitionConstant*> anyState;
        for (TransitionRecord* transition : m_AnyState)
            anyState.push_back(&transition->transition);
        std::vector<anim::SelectorStateConstant*> selectors;
        for (SelectorRecord& record : m_Selectors)
        {
            // Selector transitions belong to their selector and not to m_Transitions, so the
            // earlier pass did not reach them and their conditions are linked here.
            std::vector<anim::SelectorTransitionConstant*> transitions;
            for (SelectorTransitionRecord& transition : record.transitions)
            {
                SetConditions(transition.conditions, transition.pointers, transition.transition.m_ConditionCount, transition.transition.m_ConditionArray);
                transitions.push_back(&transition.transition);
            }
            record.selector.m_TransitionCount = uint32_t(transitions.size());
            record.selector.m_TransitionArray.Set(record.pointers.Make(transitions));
            selectors.push_back(&record.selector);
        }
        m_Constant.m_StateCount = uint32_t(m_States.size());
        m_Constant.m_StateArray.Set(m_StatePointers.Make(states));
        m_Constant.m_AnyStateTransitionCount = uint32_t(m_AnyState.size());
        m_Constant.m_AnyStateTransitionArray.Set(m_AnyStatePointers.Make(anyState));
        m_Constant.m_SelectorStateCount = uint32_t(m_Selectors.size());
        m_Constant.m_SelectorStateArray.Set(m_SelectorPointers.Make(selectors));
        // Stored unchecked, which lets a test pass 7 for a machine of three states and see it
        // start in state 0.
        m_Constant.m_DefaultState = defaultState;
        m_Constant.m_SynchronizedLayerCount = m_Layers;
        return m_Constant;
    }
    const anim::StateMachineConstant& Constant() const { return m_Constant; }

private:
    // Count and array come by reference because the offset has to be set in the constant's own
    // member. The template lets state transitions and selector transitions share the code without
    // naming the member's type.
    template<class Array>
    static void SetConditions(std::vector<anim::ConditionConstant>& conditions, PointerArray<anim::ConditionConstant>& pointers, uint32_t& count,
                              Array& array)
    {
        std::vector<anim::ConditionConstant*> targets;
        for (anim::ConditionConstant& condition : conditions)
            targets.push_back(&condition);
        count = uint32_t(conditions.size());
        array.Set(pointers.Make(targets));
    }
    struct TreeRecord
    {
        anim::BlendTreeNodeConstant leaf;
        OffsetPtr<anim::BlendTreeNodeConstant> pointer;
        anim::BlendTreeConstant tree;
    };
    // Keeps a transition together with the conditions and offsets it refers to, so that they share
    // one lifetime and one fixed place in the deque.
    struct TransitionRecord
    {
        anim::TransitionConstant transition;
        std::vector<anim::ConditionConstant> conditions;
        PointerArray<anim::ConditionConstant> pointers;
    };
    struct StateRecord
    {
        anim::StateConstant state;
        // The constant points straight into this vector, so it must not grow after Finish.
        std::vector<int32_t> treeIndices;
        std::vector<TreeRecord*> trees;
        PointerArray<anim::BlendTreeConstant> treePointers;
        std::vector<TransitionRecord*> transitions;
        PointerArray<anim::TransitionConstant> transitionPointers;
    };
    struct SelectorTransitionRecord
    {
        anim::SelectorTransitionConstant transition;
        std::vector<anim::ConditionConstant> conditions;
        PointerArray<anim::ConditionConstant> pointers;
    };
    struct SelectorRecord
    {
        anim::SelectorStateConstant selector;
        std::deque<SelectorTransitionRecord> transitions;
        PointerArray<anim::SelectorTransitionConstant> pointers;
    };
    uint32_t m_Layers;
    // m_Trees and m_Transitions own the records of the whole machine; the states and m_AnyState
    // hold plain pointers into them.
    std::deque<TreeRecord> m_Trees;
    std::deque<TransitionRecord> m_Transitions;
    std::deque<StateRecord> m_States;
    std::deque<SelectorRecord> m_Selectors;
    std::vector<TransitionRecord*> m_AnyState;
    PointerArray<anim::StateConstant> m_StatePointers;
    PointerArray<anim::TransitionConstant> m_AnyStatePointers;
    PointerArray<anim::SelectorStateConstant> m_SelectorPointers;
    anim::StateMachineConstant m_Constant;
};

// A sender that stays valid and holds no behaviours: the state machine then tests its lists.
class QuietSender : public IStateMachineBehaviourSender
{
public:
    bool IsValid() const override { return m_Valid; }
    bool HasBehaviours() const override { return false; }
    const dynamic_array<InstanceID>& GetBehaviours() const override { return m_None; }
    const StateMachineBehaviourTable* GetBehaviourTable() const override { return nullptr; }
    // A switch for tests: cleared between frames, it plays a sender that has turned invalid while
    // the context still points to it.
    bool m_Valid = true;

private:
    dynamic_array<InstanceID> m_None{kMemTempAlloc};
};

// The comparisons are strict: with the float at 2.5, Greater 2.5 fails and Greater 2.0 holds. A
// mode used on the wrong kind of value gives false, so Equals fails on the float even at the same
// value, and Less 5 fails on a bool. Identifier 99 is not in the table and gives false as well.
TEST(StateMachineConditions, ModesHoldOnlyForTheirKinds)
{
    TestParameters parameters;
    parameters.SetFloat(2.5f);
    parameters.SetInt(3);
    parameters.SetBool(kBool, true);
    parameters.SetBool(kTrigger, true);
    parameters.SetBool(kOtherBool, false);
    const struct
    {
        uint32_t mode, parameter;
        float threshold;
        bool holds;
    } cases[] = {
        {anim::kConditionModeIf, kBool, 0, true},          {anim::kConditionModeIf, kTrigger, 0, true},
        {anim::kConditionModeIf, kOtherBool, 0, false},    {anim::kConditionModeIf, kFloat, 0, false},
        {anim::kConditionModeIfNot, kOtherBool, 0, true},  {anim::kConditionModeIfNot, kBool, 0, false},
        {anim::kConditionModeIfNot, kTrigger, 0, false},   {anim::kConditionModeGreater, kFloat, 2.0f, true},
        {anim::kConditionModeGreater, kFloat, 2.5f, false}, {anim::kConditionModeGreater, kInt, 3.0f, false},
        {anim::kConditionModeGreater, kInt, 2.0f, true},   {anim::kConditionModeLess, kFloat, 3.0f, true},
        {anim::kConditionModeLess, kInt, 3.0f, false},     {anim::kConditionModeLess, kBool, 5.0f, false},
        {anim::kConditionModeEquals, kInt, 3.0f, true},    {anim::kConditionModeEquals, kFloat, 2.5f, false},
        {anim::kConditionModeNotEqual, kInt, 3.0f, false}, {anim::kConditionModeNotEqual, kInt, 4.0f, true},
        {5, kInt, 3.0f, false},                            {anim::kConditionModeIf, 99, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(anim::EvaluateCondition(Condition(c.mode, c.parameter, c.threshold), parameters.Constant(), parameters.Values()), c.holds)
            << "mode " << c.mode << " parameter " << c.parameter << " threshold " << c.threshold;
}

// The exit time 0.75 is met in each cycle: from 1.7 to 1.8 it is crossed at 1.75, with an
// overshoot of 0.05. The exit time 2.5 is absolute, so 3.4 to 3.6 does not meet it. A step leaves
// out its start and includes its end: 0.7 to 0.75 passes, 0.75 to 0.8 does not, so landing exactly
// on the time does not count in two frames running.
TEST(StateMachineConditions, ExitTimesWithinAndAcrossCyclesAndAbsolute)
{
    TestParameters parameters;
    const struct
    {
        float exitTime, previous, current, speed;
        bool passes;
        float overshoot;
    } cases[] = {
        {0.75f, 0.7f, 0.8f, 1, true, 0.05f},  {0.75f, 1.7f, 1.8f, 1, true, 0.05f},  {0.75f, 0.95f, 1.8f, 1, true, 0.05f},
        {0.75f, 0.8f, 0.9f, 1, false, 0},     {0.75f, 0.7f, 0.75f, 1, true, 0.0f},  {0.75f, 0.75f, 0.8f, 1, false, 0},
        {0.75f, 0.8f, 0.7f, -1, true, -0.05f}, {2.5f, 2.4f, 2.6f, 1, true, 0.1f},   {2.5f, 3.4f, 3.6f, 1, false, 0},
        {2.5f, 0.4f, 0.6f, 1, false, 0},      {2.5f, 2.6f, 2.4f, -1, true, -0.1f},
    };
    for (const auto& c : cases)
    {
        anim::TransitionConstant transition;
        transition.m_HasExitTime = true;
        transition.m_ExitTime = c.exitTime;
        anim::TransitionTestInput input;
        input.values = parameters.Values();
        input.previousTime = c.previous;
        input.currentTime = c.current;
        // The sign gives the direction. Backwards from 0.8 to 0.7 the exit time 0.75 is crossed
        // too, and the overshoot is 0.7 - 0.75 = -0.05.
        input.speed = c.speed;
        anim::TransitionTestResult result;
        anim::TestTransition(transition, parameters.Constant(), input, result);
        EXPECT_EQ(result.passed, c.passes) << c.exitTime << " from " << c.previous << " to " << c.current;
        // The overshoot is compared just for the rows that pass; the 0 in the other rows is a
        // filler, not an expected value.
        if (c.passes)
        {
            EXPECT_NEAR(result.overshoot, c.overshoot, 1e-5f) << c.exitTime << " from " << c.previous << " to " << c.current;
        }
    }

    // Conditions alone pass; nothing at all never passes; an exit time also needs its conditions.
    anim::TransitionTestInput input;
    input.values = parameters.Values();
    input.previousTime = 0.7f;
    input.currentTime = 0.8f;
    anim::TransitionTestResult result;
    anim::TransitionConstant bare;
    anim::TestTransition(bare, parameters.Constant(), input, result);
    EXPECT_FALSE(result.passed) << "no exit time, no conditions";
    std::vector<anim::ConditionConstant> conditions = {Condition(anim::kConditionModeIf, kBool)};
    PointerArray<anim::ConditionConstant> pointers;
    anim::TransitionConstant conditional;
    conditional.m_ConditionCount = 1;
    conditional.m_ConditionArray.Set(pointers.Make({&conditions[0]}));
    anim::TestTransition(conditional, parameters.Constant(), input, result);
    EXPECT_FALSE(result.passed);
    // The input needs no rebuilding: its values pointer leads to the live array, so the same input
    // now gives the other answer.
    parameters.SetBool(kBool, true);
    anim::TestTransition(conditional, parameters.Constant(), input, result);
    EXPECT_TRUE(result.passed);
    // The condition still holds, but the step from 0.7 to 0.8 does not reach 0.9; both have to be
    // met in the same test.
    conditional.m_HasExitTime = true;
    conditional.m_ExitTime = 0.9f;
    anim::TestTransition(conditional, parameters.Constant(), input, result);
    EXPECT_FALSE(result.passed) << "the exit time is not reached";
}

// The flags are addressed by bool value index, so the trigger's is flags[1]. The list names the
// trigger twice, under If and under IfNot, and the result is still a single mark of 1.
TEST(StateMachineConditions, TriggersAreMarkedWithinTheFlagsOnly)
{
    TestParameters parameters;
    std::vector<anim::ConditionConstant> conditions = {Condition(anim::kConditionModeIf, kTrigger), Condition(anim::kConditionModeIf, kBool),
                                                      Condition(anim::kConditionModeIfNot, kTrigger)};
    PointerArray<anim::ConditionConstant> pointers;
    OffsetPtr<anim::ConditionConstant>* array = pointers.Make({&conditions[0], &conditions[1], &conditions[2]});
    uint8_t flags[4] = {0, 0, 0, 0};
    anim::StateMachineWorkspace workspace;
    workspace.valueConstant = parameters.Constant();
    workspace.consumedTriggers = flags;
    workspace.consumedTriggerCount = 4;
    anim::ConsumeTriggers(array, 3, workspace);
    EXPECT_EQ(flags[1], 1) << "the trigger, at its value index";
    EXPECT_EQ(flags[0], 0) << "a bool is never consumed";
    // Cleared by hand so that a write by the second call would show. With a count of 1, the
    // trigger's index 1 is already out of range.
    flags[1] = 0;
    // Flags too few for the trigger's index: nothing is written past them.
    workspace.consumedTriggerCount = 1;
    anim::ConsumeTriggers(array, 3, workspace);
    EXPECT_EQ(flags[1], 0);
}

// One state machine over a graph of the controller playable's shape: per synchronized layer a
// state-machine mixer over two blend-tree playables (one clip input each and a pose) and a pose.
class StateMachineFixture : public AnimationPlayableFixture
{
protected:
    // By now the test's TestMachine, a local of the test body, is gone, so nothing here may read
    // m_Constant. A test that never calls Start arrives with both pointers null, which the destroy
    // functions therefore have to accept.
    void TearDown() override
    {
        anim::DestroyStateMachineWorkspace(m_Workspace, m_Heap);
        anim::DestroyStateMachineMemory(m_Memory, m_Heap);
        AnimationPlayableFixture::TearDown();
    }
    // Clip i lasts m_ClipLengths[i] seconds.
    void Start(const anim::StateMachineConstant& constant, bool initialize = true)
    {
        // Nothing is reset here. A test that starts a second machine first destroys the old
        // workspace and memory, which would otherwise leak, and clears m_Mixers, since Mixer()
        // would otherwise return the earlier one. Clips may stay: new entries go behind the old,
        // so the indices 0 to 2 still find the right lengths.
        m_Constant = &constant;
        for (float length : m_ClipLengths)
        {
            anim::ClipMuscleConstant& clip = m_Clips.emplace_back();
            clip.m_StartTime = 0.0f;
            clip.m_StopTime = length;
        }
        for (anim::ClipMuscleConstant& clip : m_Clips)
            m_ClipPointers.push_back(&clip);
        m_Memory = anim::CreateStateMachineMemory(constant, m_Heap);
        m_Workspace = anim::CreateStateMachineWorkspace(constant, 4, m_Heap);
        m_Workspace->valueConstant = m_Parameters.Constant();
        // Four flags match the four bool value slots of TestParameters, whose highest index is 3.
        m_Workspace->consumedTriggers = m_Consumed;
        m_Workspace->consumedTriggerCount = 4;
        for (uint32_t k = 0; k < constant.m_SynchronizedLayerCount; ++k)
        {
            // The trees are connected before the pose, so inputs 0 and 1 are the trees of the
            // current and the next state, the numbers the weight checks use.
            AnimationStateMachineMixerPlayable* mixer = Add<AnimationStateMachineMixerPlayable>();
            for (int side = 0; side < 2; ++side)
            {
                AnimationBlendTreePlayable* tree = Add<AnimationBlendTreePlayable>();
                AnimationPlayable::ConnectQuiet(tree, mixer, -1, -1);
                tree->CreateClipInputs(m_Graph, 1);
                AnimationPlayable::ConnectQuiet(Add<AnimationPosePlayable>(), tree, -1, -1);
            }
            AnimationPlayable::ConnectQuiet(Add<AnimationPosePlayable>(), mixer, -1, -1);
            mixer->SetMixerState(2);
            m_Mixers.push_back(mixer);
        }
        // Handed over after the loop, because m_Mixers may move its elements while it grows.
        m_Output.mixers = m_Mixers.data();
        m_Context.sender = &m_Sender;
        // Initialization goes through Input too, so m_FirstEval, m_WithContext, the layer weights
        // and the parameters have to be set before Start if they are to count in it.
        if (initialize)
            anim::InitializeStateMachine(constant, Input(0.0f), m_Output, *m_Memory, *m_Workspace);
    }
    // Values and goto request go in as pointers, so later changes show through an input that
    // already exists. The time step, firstEval and the choice of context are fixed at the call.
    anim::StateMachineInput Input(float deltaTime)
    {
        anim::StateMachineInput input;
        input.deltaTime = deltaTime;
        input.values = m_Parameters.Values();
        input.motionSetWeights = m_MotionSetWeights;
        input.gotoRequest = &m_Request;
        input.firstEval = m_FirstEval;
        input.messageContext = m_WithContext ? &m_Context : nullptr;
        input.clips = m_ClipPointers.data();
        input.clipCount = uint32_t(m_ClipPointers.size());
        return input;
    }
    // Returns m_Output itself, not a snapshot: a reference kept from one frame shows the results
    // of the next. The memory carries the state from call to call, so the order of frames matters.
    const anim::StateMachineOutput& Frame(float deltaTime)
    {
        const anim::StateMachineInput input = Input(deltaTime);
        anim::EvaluateStateMachine(*m_Constant, input, m_Output, *m_Memory, *m_Workspace);
        return m_Output;
    }
    anim::StateMachineMemory& Memory() { return *m_Memory; }
    AnimationStateMachineMixerPlayable& Mixer(uint32_t k = 0) { return *m_Mixers[k]; }

    TestParameters m_Parameters;
    // Tests derive their times from these lengths: 0.5 s is 0.25 of a state that plays clip 0 and
    // 0.5 of one that plays clip 1.
    std::vector<float> m_ClipLengths = {2.0f, 1.0f, 3.0f};
    std::deque<anim::ClipMuscleConstant> m_Clips;
    std::vector<const anim::ClipMuscleConstant*> m_ClipPointers;
    // One weight per synchronized layer. Layer 1 starts at 0, so a test with two layers has to
    // raise it before that layer's clip counts in the duration.
    float m_MotionSetWeights[2] = {1.0f, 0.0f};
    uint8_t m_Consumed[4] = {0, 0, 0, 0};
    anim::GotoStateRequest m_Request;
    int32_t m_FirstEval = 0;
    bool m_WithContext = true;
    QuietSender m_Sender;
    StateMachineMessageContext m_Context;
    const anim::StateMachineConstant* m_Constant = nullptr;
    anim::StateMachineMemory* m_Memory = nullptr;
    anim::StateMachineWorkspace* m_Workspace = nullptr;
    anim::StateMachineOutput m_Output;
    std::vector<AnimationStateMachineMixerPlayable*> m_Mixers;
};

using StateMachineTransitions = StateMachineFixture;
using StateMachineEvaluation = StateMachineFixture;

// With firstEval at 1, initialization alone already reports the state as entered, before a frame
// has run. Half a second of clip 0's 2 s then moves the time to 0.25, and with no transition the
// first input keeps the full weight.
TEST_F(StateMachineEvaluation, TheFirstEvaluationAndPlainFramesReportTheirCodes)
{
    TestMachine machine;
    machine.State(1);
    m_FirstEval = 1;
    Start(machine.Finish());
    EXPECT_EQ(m_Output.stateCode, anim::kStateMachineEntered) << "first evaluation";
    EXPECT_FLOAT_EQ(Memory().m_CurrentStateDuration, 2.0f);
    EXPECT_EQ(Memory().m_SynchronizedLayerAutoWeightArray.Get()[0], 1.0f);
    m_FirstEval = 2;
    const anim::StateMachineOutput& output = Frame(0.5f);
    EXPECT_EQ(output.stateCode, anim::kStateMachineUpdated);
    EXPECT_EQ(output.transitionCode, anim::kStateMachineNothing);
    EXPECT_EQ(output.interruptionCode, anim::kStateMachineNothing);
    EXPECT_FLOAT_EQ(Memory().m_CurrentStatePreviousTime, 0.25f);
    EXPECT_EQ(Mixer().GetInputWeight(0), 1.0f);
    EXPECT_EQ(Mixer().GetInputWeight(1), 0.0f);
}

// The parameter multiplies the state's speed, and the duration is the length divided by the
// magnitude of the product. A negative speed thus still gives a positive duration, and a product
// of 0 an infinite one.
TEST_F(StateMachineEvaluation, SpeedParametersAndAStateWithoutMotion)
{
    TestMachine machine;
    const uint32_t a = machine.State(1, {-1});
    machine.StateAt(a).m_Speed = -2.0f;
    machine.StateAt(a).m_SpeedParameterID = kFloat;
    m_Parameters.SetFloat(0.5f);
    Start(machine.Finish());
    // No tree: duration 1; speed |−2| × 0.5.
    Frame(0.5f);
    EXPECT_FLOAT_EQ(Memory().m_CurrentStateSpeedModifier, 0.5f);
    EXPECT_FLOAT_EQ(Memory().m_CurrentStateDuration, 1.0f);
    EXPECT_FLOAT_EQ(Memory().m_CurrentStatePreviousTime, 0.5f);
    EXPECT_EQ(Memory().m_SynchronizedLayerAutoWeightArray.Get()[0], 0.0f) << "nothing plays";
    m_Parameters.SetFloat(0.0f);
    Frame(0.5f);
    EXPECT_TRUE(std::isinf(Memory().m_CurrentStateDuration)) << "speed 0";
}

// No frame runs here: the duration is already computed during initialization, which is why the
// weight is raised before Start. Clip 1 brings 0.5 s and clip 2 brings 1.5 s.
TEST_F(StateMachineEvaluation, TwoSynchronizedLayersShareTheStateDuration)
{
    TestMachine machine(2);
    machine.State(1, {1, 2});
    m_MotionSetWeights[1] = 0.5f;
    Start(machine.Finish());
    // 0.5 x 1 s (layer 0's share less layer 1's weight) + 1 x 0.5 x 3 s.
    EXPECT_FLOAT_EQ(Memory().m_CurrentStateDuration, 2.0f);
}

// Both rows describe the same half second, once as 0.25 of the source state's 2 s and once in
// seconds, so one set of expectations serves both.
TEST_F(StateMachineTransitions, AnExitTimeTransitionRunsItsDurationAndEnds)
{
    const struct
    {
        bool fixed;
        float duration;
    } cases[] = {{false, 0.25f}, {true, 0.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fixed ? "fixed" : "normalized");
        TestMachine machine;
        const uint32_t a = machine.State(1);
        const uint32_t b = machine.State(2, {1});
        anim::TransitionConstant& t = machine.Transition(int32_t(a), b);
        t.m_HasExitTime = true;
        t.m_ExitTime = 0.75f;
        t.m_Duration = c.duration;
        t.m_HasFixedDuration = c.fixed;
        t.m_Offset = 0.1f;
        // The fixture lives on through both rows, so what the previous one built is dropped before
        // Start builds it anew. In the first row the workspace and memory pointers are still null.
        m_Mixers.clear();
        anim::DestroyStateMachineWorkspace(m_Workspace, m_Heap);
        anim::DestroyStateMachineMemory(m_Memory, m_Heap);
        m_Clips.clear();
        m_ClipPointers.clear();
        Start(machine.Finish());
        // Puts the state just short of its exit time directly instead of running frames up to it,
        // which keeps the overshoot a round number.
        Memory().m_CurrentStatePreviousTime = 0.7f;
        // 0.2 s of a 2 s state: 0.7 to 0.8, the exit time passed by 0.05.
        const anim::StateMachineOutput& taken = Frame(0.2f);
        EXPECT_EQ(taken.transitionCode, anim::kStateMachineEntered);
        EXPECT_EQ(taken.stateCode, anim::kStateMachineUpdated);
        EXPECT_TRUE(Memory().m_InTransition);
        EXPECT_EQ(Memory().m_NextStateIndex, b);
        EXPECT_EQ(Memory().m_TransitionSourceStateIndex, int32_t(a));
        EXPECT_EQ(Memory().m_TransitionIndex, 0);
        EXPECT_FLOAT_EQ(Memory().m_TransitionStartTime, 0.75f);
        // The overshoot counts as time already spent in the transition: 0.05 of 2 s is 0.1 s, and
        // that is 0.2 of the half second. The weights checked below, 0.8 and 0.2, follow from it.
        EXPECT_NEAR(Memory().m_TransitionTime, 0.2f, 1e-5f);
        // The next state starts at the offset plus the overshoot's 0.1 s of its 1 s.
        EXPECT_NEAR(Memory().m_NextStatePreviousTime, 0.2f, 1e-5f);
        EXPECT_NEAR(Mixer().GetInputWeight(0), 0.8f, 1e-5f);
        EXPECT_NEAR(Mixer().GetInputWeight(1), 0.2f, 1e-5f);
        int frames = 1;
        // The limit of 10 keeps a transition that does not end from hanging the test. Frames of
        // 0.1 s lead through 0.4, 0.6 and 0.8 to the end in frame 5.
        while (!m_Output.transitionEnded && frames < 10)
        {
            Frame(0.1f);
            ++frames;
            if (!m_Output.transitionEnded)
            {
                EXPECT_NEAR(Memory().m_TransitionTime, 0.2f * float(frames), 1e-4f) << "frame " << frames;
            }
        }
        EXPECT_EQ(frames, 5) << "0.2 a frame";
        EXPECT_EQ(m_Output.stateCode, anim::kStateMachineEnded);
        // The next state has taken over as the current one and the old one is kept as the exit
        // state. The mixer inputs still have their old order, which m_CleanAfterTransition
        // records.
        EXPECT_EQ(Memory().m_CurrentStateIndex, b);
        EXPECT_EQ(Memory().m_ExitStateIndex, a);
        EXPECT_FALSE(Memory().m_InTransition);
        EXPECT_TRUE(Memory().m_CleanAfterTransition);
        EXPECT_EQ(Memory().m_TransitionIndex, -1);
        // The mixers are cleaned at the start of the next frame: the next tree becomes input 0.
        Playable* nextTree = Mixer().GetInput(1);
        Frame(0.1f);
        EXPECT_EQ(Mixer().GetInput(0), nextTree);
        EXPECT_FALSE(Memory().m_CleanAfterTransition);
        EXPECT_EQ(m_Output.stateCode, anim::kStateMachineUpdated);
    }
}

// The self transition stands first in the list and its condition stays true to the end, so the
// last step also shows that a transition that may not fire does not hold back the one behind it.
TEST_F(StateMachineTransitions, ConditionsSelfTransitionsTriggersAndAZeroDuration)
{
    TestMachine machine;
    const uint32_t a = machine.State(1);
    const uint32_t b = machine.State(2, {1});
    machine.Transition(int32_t(a), a, {Condition(anim::kConditionModeIf, kOtherBool)});
    // Both conditions have to hold. The float is not above 0.5 until the last step, so the trigger
    // alone starts nothing in the second frame.
    machine.Transition(int32_t(a), b, {Condition(anim::kConditionModeIf, kTrigger), Condition(anim::kConditionModeGreater, kFloat, 0.5f)});
    Start(machine.Finish());

    // The self transition does not fire without m_CanTransitionToSelf.
    m_Parameters.SetBool(kOtherBool, true);
    Frame(0.1f);
    EXPECT_FALSE(Memory().m_InTransition);
    // The trigger of a transition that does not fire is not consumed.
    m_Parameters.SetBool(kTrigger, true);
    Frame(0.1f);
    EXPECT_FALSE(Memory().m_InTransition);
    EXPECT_EQ(m_Consumed[1], 0);
    // It fires with a zero duration: it ends in the same frame, after the next state's evaluation.
    m_Parameters.SetFloat(1.0f);
    const anim::StateMachineOutput& output = Frame(0.1f);
    EXPECT_EQ(m_Consumed[1], 1);
    EXPECT_EQ(output.transitionCode, anim::kStateMachineEntered);
    EXPECT_TRUE(output.transitionEnded);
    EXPECT_EQ(output.stateCode, anim::kStateMachineEnded);
    // State b plays clip 1, so the duration of 1 s shows that the new state was evaluated before
    // the frame ended.
    EXPECT_EQ(Memory().m_CurrentStateIndex, b);
    EXPECT_NEAR(Memory().m_CurrentStateDuration, 1.0f, 1e-6f);
}

// The current state is a before and after, so the ended flag and the entered code are what prove
// that the transition ran.
TEST_F(StateMachineTransitions, ASelfTransitionFiresWhenAllowed)
{
    TestMachine machine;
    const uint32_t a = machine.State(1);
    machine.Transition(int32_t(a), a, {Condition(anim::kConditionModeIf, kBool)}).m_CanTransitionToSelf = true;
    Start(machine.Finish());
    m_Parameters.SetBool(kBool, true);
    Frame(0.1f);
    EXPECT_TRUE(m_Output.transitionEnded);
    EXPECT_EQ(m_Output.transitionCode, anim::kStateMachineEntered);
    EXPECT_EQ(Memory().m_CurrentStateIndex, a);
}

// A from A to B running (condition kBool) between a higher-priority (kOtherBool) and a lower-
// priority (kThirdBool) transition of A to C, and an any-state transition (kInt equal 1) to C.
class InterruptionCase
{
public:
    // The running transition leads to b and the others to c, so the next state tells whether an
    // interruption took place. The order of the calls for state a is its priority order:
    // kOtherBool, kBool, kThirdBool.
    InterruptionCase(uint32_t source, bool ordered)
    {
        a = machine.State(1);
        b = machine.State(2, {1});
        c = machine.State(3, {2});
        Long(machine.Transition(-1, c, {Condition(anim::kConditionModeEquals, kInt, 1.0f)}));
        Long(machine.Transition(int32_t(a), c, {Condition(anim::kConditionModeIf, kOtherBool)}));
        anim::TransitionConstant& running = machine.Transition(int32_t(a), b, {Condition(anim::kConditionModeIf, kBool)});
        Long(running);
        running.m_InterruptionSource = source;
        running.m_OrderedInterruption = ordered;
        Long(machine.Transition(int32_t(a), c, {Condition(anim::kConditionModeIf, kThirdBool)}));
        machine.Finish();
    }
    // Ten seconds: nothing ends while the test looks.
    static void Long(anim::TransitionConstant& transition)
    {
        transition.m_Duration = 10.0f;
        transition.m_HasFixedDuration = true;
    }
    // The fixture keeps a pointer to this machine's constant, so an InterruptionCase has to live
    // as long as frames are run on it.
    TestMachine machine;
    uint32_t a, b, c;
};

// Under ordering, the later kThirdBool transition cannot break in while the earlier kOtherBool one
// can; without ordering the later one can too. The any-state transition interrupts in the ordered
// source row, but not under kInterruptionNone.
TEST_F(StateMachineTransitions, InterruptionSourcesWithAndWithoutOrdering)
{
    const struct
    {
        uint32_t source;
        bool ordered;
        TestParameter cause;
        bool interrupts;
    } cases[] = {
        {anim::kInterruptionNone, false, kOtherBool, false}, {anim::kInterruptionNone, false, kInt, false},
        {anim::kInterruptionSource, true, kThirdBool, false}, {anim::kInterruptionSource, true, kOtherBool, true},
        {anim::kInterruptionSource, true, kInt, true},        {anim::kInterruptionSource, false, kThirdBool, true},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "source " << test.source << (test.ordered ? " ordered" : "") << " cause " << test.cause);
        InterruptionCase machine(test.source, test.ordered);
        m_Mixers.clear();
        anim::DestroyStateMachineWorkspace(m_Workspace, m_Heap);
        anim::DestroyStateMachineMemory(m_Memory, m_Heap);
        // Parameters carry over from the previous row; a bool left true could start or interrupt a
        // transition on its own.
        m_Parameters.SetBool(kBool, false);
        m_Parameters.SetBool(kOtherBool, false);
        m_Parameters.SetBool(kThirdBool, false);
        m_Parameters.SetInt(0);
        Start(machine.machine.Constant());
        m_Parameters.SetBool(kBool, true);
        Frame(0.1f);
        // Asserted, because the checks that follow are about interrupting this very transition and
        // mean nothing if it is not running.
        ASSERT_TRUE(Memory().m_InTransition);
        ASSERT_EQ(Memory().m_NextStateIndex, machine.b);
        // Back to false, so that the cause set next is the only parameter that can open a
        // transition in the second frame.
        m_Parameters.SetBool(kBool, false);
        if (test.cause == kInt)
            m_Parameters.SetInt(1);
        else
            m_Parameters.SetBool(test.cause, true);
        const anim::StateMachineOutput& output = Frame(0.1f);
        EXPECT_EQ(output.interrupted, test.interrupts);
        EXPECT_EQ(Memory().m_NextStateIndex, test.interrupts ? machine.c : machine.b);
        EXPECT_EQ(output.interruptionCode, test.interrupts ? anim::kStateMachineEnded : anim::kStateMachineNothing);
        EXPECT_EQ(Memory().m_InInterruptedTransition, test.interrupts);
        if (test.interrupts)
        {
            EXPECT_EQ(Mixer().GetMixerState(), 0) << "the running blend is frozen as the pose in input 0";
            EXPECT_EQ(Memory().m_InterruptedStateIndex, machine.b);
            EXPECT_EQ(output.stateCode, anim::kStateMachineUpdated);
        }
    }
}

// m_Request describes the jump and m_ActiveGotoState in the memory arms it; the machine clears
// that flag once it has taken a request.
TEST_F(StateMachineTransitions, GotoRequestsFoundNotFoundAndDuringATransition)
{
    InterruptionCase machine(anim::kInterruptionSource, false);
    Start(machine.machine.Constant());
    // Not found: ignored and still pending.
    m_Request.stateID = 999;
    Memory().m_ActiveGotoState = true;
    Frame(0.1f);
    EXPECT_FALSE(Memory().m_InTransition);
    EXPECT_TRUE(Memory().m_ActiveGotoState);
    // Withdrawn by hand, since the unknown request stays pending and the next step is meant to
    // start an ordinary transition.
    Memory().m_ActiveGotoState = false;

    m_Parameters.SetBool(kBool, true);
    Frame(0.1f);
    ASSERT_TRUE(Memory().m_InTransition);
    m_Parameters.SetBool(kBool, false);
    // A goto during the transition: a dynamic transition that no list interrupts.
    m_Request = anim::GotoStateRequest();
    // State c was added with the identifier 3, so 2003 is its third identifier, 3 + 2000.
    m_Request.stateID = 2003;
    m_Request.normalizedTime = 0.25f;
    m_Request.transitionDuration = 0.5f;
    Memory().m_ActiveGotoState = true;
    const anim::StateMachineOutput& output = Frame(0.1f);
    EXPECT_TRUE(output.interrupted);
    EXPECT_EQ(output.transitionCode, anim::kStateMachineEntered);
    EXPECT_EQ(output.interruptionCode, anim::kStateMachineEnded);
    EXPECT_TRUE(Memory().m_InDynamicTransition);
    EXPECT_EQ(Memory().m_NextStateIndex, machine.c);
    // The transition comes from the request and stands in no list, so it has no index.
    EXPECT_EQ(Memory().m_TransitionIndex, -1);
    EXPECT_FALSE(Memory().m_ActiveGotoState);
    // These two causes interrupt a listed transition in the test above; here they leave the next
    // state as it is.
    m_Parameters.SetBool(kOtherBool, true);
    m_Parameters.SetInt(1);
    Frame(0.1f);
    EXPECT_EQ(Memory().m_NextStateIndex, machine.c) << "nothing interrupts a dynamic transition";
    EXPECT_EQ(m_Output.interruptionCode, anim::kStateMachineNothing);
}

// The condition stays true in both frames, so the transition is ready to fire. What holds it back
// is first the null context and then a context whose sender reports itself invalid.
TEST_F(StateMachineTransitions, WithoutAMessageContextNoListIsTested)
{
    TestMachine machine;
    const uint32_t a = machine.State(1);
    const uint32_t b = machine.State(2);
    machine.Transition(int32_t(a), b, {Condition(anim::kConditionModeIf, kBool)});
    m_WithContext = false;
    Start(machine.Finish());
    m_Parameters.SetBool(kBool, true);
    Frame(0.1f);
    EXPECT_FALSE(Memory().m_InTransition);
    // A sender that turns invalid stops the evaluation before the lists.
    m_WithContext = true;
    m_Sender.m_Valid = false;
    Frame(0.1f);
    EXPECT_FALSE(Memory().m_InTransition);
}

// The entry selector leads to b unless the trigger is set; then its first transition goes on to
// the exit selector and from there to c. A selector transition without conditions is open, unlike
// a state's transition, which passes only with a condition or an exit time.
TEST_F(StateMachineTransitions, SelectorsLeadThroughEntryAndExitAndBadIndicesGiveStateZero)
{
    TestMachine machine;
    const uint32_t a = machine.State(1);
    const uint32_t b = machine.State(2);
    const uint32_t c = machine.State(3);
    const uint32_t entry = machine.Selector(true, 77);
    const uint32_t exit = machine.Selector(false, 78);
    machine.SelectorTransition(entry, exit, {Condition(anim::kConditionModeIf, kTrigger)});
    machine.SelectorTransition(entry, b);
    machine.SelectorTransition(exit, c);
    // Two selectors whose unconditional transitions lead back to each other.
    const uint32_t loopA = machine.Selector(true, 79);
    const uint32_t loopB = machine.Selector(true, 80);
    machine.SelectorTransition(loopA, loopB);
    machine.SelectorTransition(loopB, loopA);
    machine.Transition(int32_t(a), entry, {Condition(anim::kConditionModeIf, kBool)});
    Start(machine.Finish(7));
    EXPECT_EQ(Memory().m_CurrentStateIndex, 0u) << "a default state beyond the states";

    anim::StateMachineInput input = Input(0.0f);
    // Set by hand because ResolveDestination adds its flags to those already there: the result is
    // the list flag with the entry flag on top.
    Memory().m_TransitionType = anim::kTransitionFromList;
    EXPECT_EQ(anim::ResolveDestination(machine.Constant(), entry, input, Memory(), *m_Workspace), b);
    EXPECT_EQ(Memory().m_TransitionType, uint32_t(anim::kTransitionFromList | anim::kTransitionThroughEntry));
    m_Parameters.SetBool(kTrigger, true);
    EXPECT_EQ(anim::ResolveDestination(machine.Constant(), entry, input, Memory(), *m_Workspace), c);
    EXPECT_EQ(Memory().m_TransitionType & anim::kTransitionThroughExit, uint32_t(anim::kTransitionThroughExit));
    EXPECT_EQ(m_Consumed[1], 1) << "the selector's trigger";

    // Bad destinations end in state 0. The machine has three states and four selectors, so index 7
    // and selector position 9 both lie beyond the end.
    const struct
    {
        uint32_t destination;
        const char* what;
    } failures[] = {{7, "a state index beyond the states"}, {anim::kSelectorStateEncoding + 9, "a selector beyond the selectors"},
                    {0xFFFFFFFFu, "none"}};
    for (const auto& f : failures)
        EXPECT_EQ(anim::ResolveDestination(machine.Constant(), f.destination, input, Memory(), *m_Workspace), 0u) << f.what;
    {
        // The capture lives in this block, so it covers just this call. The walk between the two
        // selectors would go round for ever; it is broken off with a single message and state 0.
        LogCapture log;
        EXPECT_EQ(anim::ResolveDestination(machine.Constant(), loopA, input, Memory(), *m_Workspace), 0u);
        ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
        EXPECT_NE(log.Entries()[0].message.find("lead back to each other"), std::string::npos);
    }

    // Through the list: the transition to the entry selector (of no duration) ends in b.
    m_Parameters.SetBool(kTrigger, false);
    // With the trigger cleared, the entry selector leads to b again, and kBool opens the
    // transition of a into that selector.
    m_Parameters.SetBool(kBool, true);
    Frame(0.1f);
    EXPECT_TRUE(m_Output.transitionEnded);
    EXPECT_EQ(Memory().m_CurrentStateIndex, b);
    EXPECT_NE(Memory().m_TransitionType & anim::kTransitionThroughEntry, 0u);
}

// Needs no Start: these queries read the constant and a plain memory object, and no mixer or
// workspace takes part.
TEST_F(StateMachineEvaluation, QueriesAndInterruptionListPositions)
{
    TestMachine machine;
    const uint32_t a = machine.State(1);
    const uint32_t b = machine.State(2);
    machine.Transition(-1, b);
    machine.Transition(int32_t(a), b);
    const anim::StateMachineConstant& constant = machine.Finish();
    EXPECT_EQ(anim::FindStateByID(constant, 2002), int32_t(b)) << "third identifier";
    EXPECT_EQ(anim::FindStateByID(constant, 1002), int32_t(b)) << "second";
    EXPECT_EQ(anim::FindStateByID(constant, 1), int32_t(a)) << "first";
    EXPECT_EQ(anim::FindStateByID(constant, 5), -1);
    // The source index picks the list: without one the any-state list is read, with a's index the
    // list of a. A fresh memory has no transition and gives null, as does index 3 in a list of
    // one.
    anim::StateMachineMemory memory;
    EXPECT_EQ(anim::GetCurrentTransition(constant, memory), nullptr);
    memory.m_TransitionIndex = 0;
    EXPECT_EQ(anim::GetCurrentTransition(constant, memory), machine.Constant().m_AnyStateTransitionArray.Get()[0].Get());
    memory.m_TransitionSourceStateIndex = int32_t(a);
    EXPECT_EQ(anim::GetCurrentTransition(constant, memory), machine.StateAt(a).m_TransitionArray.Get()[0].Get());
    memory.m_TransitionIndex = 3;
    EXPECT_EQ(anim::GetCurrentTransition(constant, memory), nullptr) << "beyond the list";
    // The machine has one layer, so layer index 1 lies past the state's tree indices.
    EXPECT_EQ(anim::GetStateBlendTree(machine.StateAt(a), 1), nullptr);

    // Rows are interruption sources, columns the kinds of list, and -1 means the kind has no
    // position. Kind 0 comes first in each row; source 3 puts kind 1 ahead of kind 2, and source 4
    // swaps them.
    const int32_t positions[5][3] = {{0, -1, -1}, {0, 1, -1}, {0, -1, 1}, {0, 1, 2}, {0, 2, 1}};
    for (uint32_t source = 0; source < 5; ++source)
        for (int32_t kind = 0; kind < 3; ++kind)
            EXPECT_EQ(anim::InterruptionListPosition(source, kind), positions[source][kind]) << source << " " << kind;
}
} // namespace
