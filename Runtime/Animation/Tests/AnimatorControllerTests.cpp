/*
 * Checks how an animator controller turns its editable records into one runtime constant, how it
 * links itself to clips and users, and how it is stored and read back. A controller receives
 * records through SetRecords, and the first GetControllerConstant assembles them; the tests then
 * walk the result or expect null and a logged reason. Links run in two directions: the controller
 * listens to its clips and drops its assembly when one changes, and its own users are told of
 * that. Test objects are tracked by instance ID and destroyed at the end, and a temporary message
 * handler records what the users hear.
 */
#include <gtest/gtest.h>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Morvane/BlendTree.h"
#include "Runtime/Animation/Morvane/ControllerConstant.h"
#include "Runtime/Animation/Morvane/StateMachine.h"
#include "Runtime/Animation/Morvane/ValueArray.h"
#include "Runtime/Animation/Tests/Support/TestControllerRecords.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"
#include "Runtime/Utilities/CRC32.h"

namespace
{
namespace anim = Morvane::animation;

// The constant names parameters, states and machines by this hash, taken without the terminating
// zero, so lookups in it need the hash of exactly the same text.
uint32_t ControllerNameHash(const char* name)
{
    return ComputeCRC32(name, strlen(name));
}

// Objects made for one test and destroyed after it, last first.
class ObjectsOfTheTest
{
public:
    // Tests delete some of these objects themselves. Each ID is therefore looked up first, and one
    // that no longer names an object is passed over.
    ~ObjectsOfTheTest()
    {
        // The decrement sits in the condition, so an unsigned index reaches 0 without wrapping and
        // an empty list runs no step. Going backward destroys a controller before the clips that
        // were made ahead of it.
        for (size_t i = m_Objects.size(); i-- > 0;)
        {
            if (Object::IDToPointer(m_Objects[i]) != nullptr)
                DeleteObject(Object::IDToPointer(m_Objects[i]));
        }
    }
    template<class T>
    T* Make()
    {
        T* object = CreateObject<T>();
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

private:
    // IDs instead of pointers, since a pointer could not tell whether its object still exists.
    std::vector<InstanceID> m_Objects;
};

// Users that hear the controller's change: avatars, which hold a user list of their own.
std::vector<std::pair<Object*, size_t>> s_Heard;
// The cast holds because the handler is registered for the Avatar type. The size of the user list
// is taken at the moment of the message, which lets a test see whether the link still existed
// then.
void RecordControllerChange(Object* receiver, int32_t, MessageData*)
{
    s_Heard.push_back({receiver, static_cast<Avatar*>(receiver)->GetUserList().size()});
}
// Lives as long as the recording should. The destructor sets a null handler, so changes made by
// later tests are not recorded.
struct AvatarsHearControllerChanges
{
    AvatarsHearControllerChanges() { Set(&RecordControllerChange); }
    ~AvatarsHearControllerChanges() { Set(nullptr); }
    static void Set(MessageHandler handler)
    {
        // The list is cleared both when recording starts and when it ends, so s_Heard has to be
        // read while the guard object is alive. The dispatch table is built again after each
        // change of the handler.
        s_Heard.clear();
        GetMessageDispatchTable().AddHandler(*Avatar::GetTypeStatic(), kDidModifyAnimatorController, handler, nullptr);
        GetMessageDispatchTable().Build();
    }
};

TEST(RuntimeAnimatorController, DestructionTellsEveryUserBeforeUnlinkingThemAndItsClips)
{
    EXPECT_EQ(FindTypeByName("RuntimeAnimatorController")->factory, nullptr) << "the base is abstract";
    ObjectsOfTheTest objects;
    AnimatorController* controller = objects.Make<AnimatorController>();
    Avatar* first = objects.Make<Avatar>();
    Avatar* second = objects.Make<Avatar>();
    AnimationClip* clip = objects.Make<AnimationClip>();
    controller->AddUser(first->GetUserList());
    controller->AddUser(second->GetUserList());
    // Gives the controller a clip to listen to, so the test can see that destruction undoes this
    // link as well as the links to the users.
    AnimatorController::Records records;
    records.clips.push_back(PPtr<AnimationClip>(clip->GetInstanceID()));
    controller->SetRecords(std::move(records));
    controller->RegisterClipDependencies();
    ASSERT_EQ(clip->GetUserList().size(), 1u);
    // Declared after the setup and after the object list: linking is not recorded, and the guard
    // goes away before the remaining objects are destroyed.
    AvatarsHearControllerChanges hear;
    DeleteObject(controller);
    EXPECT_EQ(clip->GetUserList().size(), 0u) << "the clip link goes too";
    ASSERT_EQ(s_Heard.size(), 2u);
    for (const auto& [receiver, links] : s_Heard)
        EXPECT_EQ(links, 1u) << "still linked when told";
    // The order in which users are told is left open; both are accepted.
    EXPECT_TRUE((s_Heard[0].first == first && s_Heard[1].first == second) || (s_Heard[0].first == second && s_Heard[1].first == first));
    EXPECT_EQ(first->GetUserList().size(), 0u);
    EXPECT_EQ(second->GetUserList().size(), 0u);
}

TEST(RuntimeAnimatorController, ClipDependenciesAreLinkedOnceAndTheOverrideListIsNull)
{
    ObjectsOfTheTest objects;
    AnimatorController* controller = objects.Make<AnimatorController>();
    AnimationClip* a = objects.Make<AnimationClip>();
    AnimationClip* b = objects.Make<AnimationClip>();
    dynamic_array<PPtr<AnimationClip>> clips(kMemTempAlloc);
    clips.push_back(PPtr<AnimationClip>(a->GetInstanceID()));
    clips.push_back(PPtr<AnimationClip>(b->GetInstanceID()));
    // The same clip is listed twice on purpose. Links follow the list and not the distinct clips,
    // so b ends up with 2 entries in its user list.
    clips.push_back(PPtr<AnimationClip>(b->GetInstanceID()));
    // An instance ID that names nothing is passed over.
    PPtr<AnimationClip> dangling;
    dangling.SetInstanceID(123456788);
    clips.push_back(dangling);
    AnimatorController::Records records;
    records.clips = clips;
    controller->SetRecords(std::move(records));
    controller->RegisterClipDependencies();
    // Registering again replaces the links instead of adding to them. Without that the counts
    // below would double to 6, 2 and 4.
    controller->RegisterClipDependencies();
    EXPECT_EQ(controller->GetClipDependencies().size(), 3u) << "one link per listed live clip";
    EXPECT_EQ(a->GetUserList().size(), 1u);
    EXPECT_EQ(b->GetUserList().size(), 2u);
    EXPECT_EQ(controller->GetOverrideClips(), nullptr);
    // Removes the one link that belonged to a; the two to b remain.
    DeleteObject(a);
    EXPECT_EQ(controller->GetClipDependencies().size(), 2u) << "a clip that goes unlinks itself";
}

class AnimatorControllerAssetTest : public ::testing::Test
{
protected:
    AnimatorController* MakeTestController()
    {
        // Clips are made on the first call and shared by later controllers of the same test, so a
        // loop that calls this for each case does not pile up clips. They come before the
        // controller in the object list and so are destroyed after it.
        while (m_Clips.size() < 3)
            m_Clips.push_back(m_Objects.Make<AnimationClip>());
        AnimatorController* controller = m_Objects.Make<AnimatorController>();
        // Applying the records does not yet assemble anything a test depends on; tests may replace
        // the records before they ask for the constant.
        TestControllerRecords::Apply(*controller, m_Clips);
        return controller;
    }
    ObjectsOfTheTest m_Objects;
    std::vector<AnimationClip*> m_Clips;
};
using AnimatorControllerAsset = AnimatorControllerAssetTest;

// The array holds references to the states, hence one Get for the array and one for the element.
// The index is not checked and must be below m_StateCount.
const anim::StateConstant& StateOf(const anim::StateMachineConstant& machine, uint32_t index)
{
    return *machine.m_StateArray.Get()[index].Get();
}

TEST_F(AnimatorControllerAsset, AssemblesItsConstantFromTheRecords)
{
    AnimatorController* controller = MakeTestController();
    const anim::ControllerConstant* constant = controller->GetControllerConstant();
    ASSERT_NE(constant, nullptr);
    // The same pointer comes back, so a caller may ask again without paying for another assembly.
    EXPECT_EQ(controller->GetControllerConstant(), constant) << "assembled once";

    // Parameters: a kind's own index each, bools and triggers sharing theirs.
    const anim::ValueArrayConstant& values = *constant->m_Values.Get();
    ASSERT_EQ(values.m_Count, 4u);
    const struct
    {
        const char* name;
        uint32_t type, index;
    } parameters[] = {{"Speed", anim::kFloatType, 0}, {"Jump", anim::kTriggerType, 0}, {"Grounded", anim::kBoolType, 1}, {"Count", anim::kIntType, 0}};
    // The value array keeps the order of declaration, while m_Index counts within a kind of
    // storage. Jump, a trigger, takes bool place 0 and so Grounded gets 1; Speed and Count each
    // begin their own kind at 0.
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(values.m_ValueArray.Get()[i].m_ID, ControllerNameHash(parameters[i].name)) << parameters[i].name;
        EXPECT_EQ(values.m_ValueArray.Get()[i].m_Type, parameters[i].type) << parameters[i].name;
        EXPECT_EQ(values.m_ValueArray.Get()[i].m_Index, parameters[i].index) << parameters[i].name;
        EXPECT_EQ(controller->StringFromID(ControllerNameHash(parameters[i].name)), parameters[i].name);
    }
    const anim::ValueArray& defaults = *constant->m_DefaultValues.Get();
    EXPECT_EQ(defaults.m_FloatValues.Get()[0], 0.5f);
    // Grounded is read at 1, the index its value constant carries, because the trigger occupies
    // place 0 of the bools.
    EXPECT_EQ(defaults.m_BoolValues.Get()[1], 1);
    EXPECT_EQ(defaults.m_IntValues.Get()[0], 0);

    // Two layers over one machine: the second is its synchronized layer 1.
    ASSERT_EQ(constant->m_LayerCount, 2u);
    const anim::LayerConstant& base = *constant->m_LayerArray.Get()[0].Get();
    const anim::LayerConstant& upper = *constant->m_LayerArray.Get()[1].Get();
    EXPECT_EQ(base.m_StateMachineIndex, 0u);
    EXPECT_EQ(base.m_StateMachineSynchronizedLayerIndex, 0u);
    EXPECT_EQ(upper.m_StateMachineIndex, 0u);
    EXPECT_EQ(upper.m_StateMachineSynchronizedLayerIndex, 1u);
    EXPECT_EQ(upper.m_DefaultWeight, 0.5f);
    EXPECT_TRUE(upper.m_SyncedLayerAffectsTiming);
    ASSERT_EQ(constant->m_StateMachineCount, 1u);
    const anim::StateMachineConstant& machine = *constant->m_StateMachineArray.Get()[0].Get();
    // The count includes the base layer, which is synchronized layer 0 of its own machine.
    EXPECT_EQ(machine.m_SynchronizedLayerCount, 2u);
    ASSERT_EQ(machine.m_StateCount, 3u);
    EXPECT_EQ(machine.m_DefaultState, 0u);

    // "Move": a one-dimensional tree over clips 0 and 1 by Speed; clip 2 on the upper layer.
    const anim::StateConstant& move = StateOf(machine, 0);
    EXPECT_EQ(move.m_StateIdentifiers[0], ControllerNameHash("Move"));
    // Element 0 is the hash of the short name and element 2 that of the full path. FindStateByID
    // is given the full path here and returns the state's index, 1 for Idle.
    EXPECT_EQ(move.m_StateIdentifiers[2], ControllerNameHash("Base.Move"));
    EXPECT_EQ(anim::FindStateByID(machine, ControllerNameHash("Base.Idle")), 1);
    EXPECT_EQ(move.m_SpeedParameterID, ControllerNameHash("Speed"));
    EXPECT_TRUE(move.m_Loop);
    ASSERT_EQ(move.m_BlendTreeIndexCount, 2u);
    // The second argument is the synchronized layer: one state carries a motion for each, which is
    // why its tree index count is 2.
    const anim::BlendTreeConstant* tree = anim::GetStateBlendTree(move, 0);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->nodeCount, 3u);
    const anim::BlendTreeNodeConstant& root = *tree->nodes.Get()[0].Get();
    EXPECT_EQ(root.blendType, uint32_t(anim::kBlendTree1d));
    EXPECT_EQ(root.blendEventID, ControllerNameHash("Speed"));
    ASSERT_EQ(root.childCount, 2u);
    // Children are given as indices into the tree's flat node list. Node 0 is the root, so its
    // second child is node 2, and that leaf plays clip 1.
    EXPECT_EQ(root.childIndices.Get()[1], 2u);
    EXPECT_EQ(root.blend1dData.Get()->thresholds.Get()[1], 1.0f);
    EXPECT_EQ(tree->nodes.Get()[1].Get()->clipIndex, 0u);
    EXPECT_EQ(tree->nodes.Get()[2].Get()->clipIndex, 1u);
    const anim::BlendTreeConstant* upperTree = anim::GetStateBlendTree(move, 1);
    ASSERT_NE(upperTree, nullptr);
    // The upper layer's motion is a plain clip, so the tree's root is itself the leaf.
    EXPECT_EQ(upperTree->nodes.Get()[0].Get()->clipIndex, 2u);

    // Transitions: Move leaves at exit time 0.75; Idle on the trigger, interruptible from its source.
    ASSERT_EQ(move.m_TransitionCount, 1u);
    // Destination 1 is the index of Idle in the machine's state array. The destinations of
    // ordinary transitions are such plain indices; those that lead to a selector are encoded
    // differently.
    const anim::TransitionConstant& leave = *move.m_TransitionArray.Get()[0].Get();
    EXPECT_EQ(leave.m_Destination, 1u);
    EXPECT_TRUE(leave.m_HasExitTime);
    EXPECT_EQ(leave.m_ExitTime, 0.75f);
    EXPECT_EQ(leave.m_Duration, 0.25f);
    const anim::StateConstant& idle = StateOf(machine, 1);
    ASSERT_EQ(idle.m_TransitionCount, 1u);
    const anim::TransitionConstant& jump = *idle.m_TransitionArray.Get()[0].Get();
    EXPECT_EQ(jump.m_Destination, 2u);
    EXPECT_EQ(jump.m_InterruptionSource, uint32_t(anim::kInterruptionSource));
    ASSERT_EQ(jump.m_ConditionCount, 1u);
    // The condition stores the parameter's hash and not its position in the value array.
    EXPECT_EQ(jump.m_ConditionArray.Get()[0].Get()->m_ParameterID, ControllerNameHash("Jump"));
    // The any-state transition on Count 3 leads to the entry selector of "Sub", whose pair ends in
    // Idle when grounded and in Move through the exit selector otherwise.
    ASSERT_EQ(machine.m_AnyStateTransitionCount, 1u);
    // A destination at or above kSelectorStateEncoding names a selector, whose index is the
    // difference. The any-state transition leads to selector 0, the entry, and the entry's second
    // transition, with the constant plus 1, leads to selector 1.
    EXPECT_EQ(machine.m_AnyStateTransitionArray.Get()[0].Get()->m_Destination, anim::kSelectorStateEncoding);
    ASSERT_EQ(machine.m_SelectorStateCount, 2u);
    const anim::SelectorStateConstant& entry = *machine.m_SelectorStateArray.Get()[0].Get();
    EXPECT_TRUE(entry.m_IsEntry);
    EXPECT_EQ(entry.m_StateMachineID, ControllerNameHash("Sub"));
    ASSERT_EQ(entry.m_TransitionCount, 2u);
    EXPECT_EQ(entry.m_TransitionArray.Get()[1].Get()->m_Destination, anim::kSelectorStateEncoding + 1);

    // The behaviour table: by owner hash, the state's full path.
    const StateMachineBehaviourTable* table = controller->GetBehaviourTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->entries.size(), 1u);
    // The lookup needs both the owner's hash and the layer. Idle has one behaviour on layer 0, and
    // the same hash on layer 1 gives an empty range instead of an error.
    const StateMachineBehaviourRange range = FindBehaviourRange(*table, ControllerNameHash("Base.Idle"), 0);
    EXPECT_EQ(range.count, 1u);
    EXPECT_EQ(FindBehaviourRange(*table, ControllerNameHash("Base.Idle"), 1).count, 0u);
    EXPECT_FALSE(controller->CanEvaluateOffMainThread()) << "it has a behaviour";
    EXPECT_EQ(controller->GetClipConstantCount(), 3u);
    EXPECT_NE(controller->GetAnimationSetBindings(), nullptr);
}

TEST_F(AnimatorControllerAsset, AClipThatChangesDropsTheAssemblyAndTellsTheUsers)
{
    AnimatorController* controller = MakeTestController();
    // Assembly is also what links the controller to its clips. Without this call the rename below
    // would have no link to travel along.
    ASSERT_NE(controller->GetControllerConstant(), nullptr);
    EXPECT_EQ(controller->GetClipDependencies().size(), 3u) << "linked to its clips while assembled";
    Avatar* user = m_Objects.Make<Avatar>();
    controller->AddUser(user->GetUserList());
    // Recording starts after assembly and after the user is added, so the one expected message is
    // the one caused by the rename.
    AvatarsHearControllerChanges hear;
    m_Clips[1]->SetName("Renamed");
    ASSERT_EQ(s_Heard.size(), 1u);
    EXPECT_EQ(s_Heard[0].first, user);
    // Has to be checked before the constant is asked for again. GetBehaviourTable does not
    // assemble by itself, so null shows that the old assembly is gone, while GetControllerConstant
    // on the next line would bring a new one.
    EXPECT_EQ(controller->GetBehaviourTable(), nullptr) << "dropped";
    EXPECT_NE(controller->GetControllerConstant(), nullptr) << "assembled again on use";
}

TEST_F(AnimatorControllerAsset, RecordsThatDoNotHoldLeaveItWithoutAConstant)
{
    // Every case breaks one rule of records that are otherwise valid. Destination 9 lies beyond
    // the three states and clip 7 beyond the three clips. Tree 0 naming itself as a child breaks
    // the rule that an inner tree has a higher index than its holder. Pointing layer 0 at layer 1
    // leaves it following a layer that itself follows another.
    const struct
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*damage)(AnimatorController::Records&);
        // A fragment of the expected message, chosen to show that the assembly failed for this
        // reason and not for another.
        const char* message;
    } cases[] = {
        {"a transition to a state that does not exist", [](AnimatorController::Records& r) { r.machines[0].m_States[0].m_Transitions[0].m_Destination = 9; },
         "neither a state nor a selector"},
        {"an undeclared parameter", [](AnimatorController::Records& r) { r.machines[0].m_States[1].m_Transitions[0].m_Conditions[0].m_Parameter = "Fly"; },
         "'Fly'"},
        {"thresholds that do not ascend", [](AnimatorController::Records& r) { r.trees[0].m_Children[1].m_Threshold = 0.0f; }, "not ascending"},
        {"a clip beyond the list", [](AnimatorController::Records& r) { r.machines[0].m_States[2].m_Motions[0].m_Clip = 7; }, "the clip 7"},
        {"a synchronized layer of a synchronized layer", [](AnimatorController::Records& r) { r.layers[0].m_SyncedLayerIndex = 1; },
         "does not run a state machine"},
        {"an inner tree before its holder", [](AnimatorController::Records& r) { r.trees[0].m_Children[0].m_BlendTree = 0; }, "must come after"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimatorController* controller = MakeTestController();
        // The change is made on a copy and handed back through SetRecords. A fresh controller for
        // each case keeps one damage from hiding another.
        AnimatorController::Records records = controller->GetRecords();
        c.damage(records);
        controller->SetRecords(std::move(records));
        LogCapture log;
        EXPECT_EQ(controller->GetControllerConstant(), nullptr);
        // Asked twice on purpose: the failure is remembered, so the second call returns null
        // without logging the error again.
        EXPECT_EQ(controller->GetControllerConstant(), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
        EXPECT_NE(log.Entries()[0].message.find(c.message), std::string::npos) << log.Text();
        EXPECT_EQ(controller->GetBehaviourTable(), nullptr);
    }
}

// Two-dimensional trees assemble their plane data: each kind's weights at a few inputs, worked out
// by hand from the kinds' definitions (cartesian gradient bands; polar bands that weigh the angle
// twice the magnitude; the simple directional pair solve).
TEST_F(AnimatorControllerAsset, TwoDimensionalTreesWeighTheirChildrenByPosition)
{
    // One over the square root of 2, so that (k, k) has length 1 and lies halfway between the two
    // axis directions.
    const float k = 0.70710678f;
    // A cartesian child starts at 1 and loses what the input has moved toward another child, and
    // its smallest result counts. With children at (0,0), (1,0), (0,1) and input (0.5,0), child 0
    // gets min(0.5, 1) and child 1 gets min(0.5, 0.75), both 0.5. Child 2 gets 0, since the input
    // has gone the whole way from it toward child 0.
    const struct
    {
        const char* what;
        int32_t kind;
        std::vector<Vector2f> positions;
        float x, y;
        // One weight per position, in the same order. For the simple directional case with a
        // centre, (0.25, 0.25) is a quarter of each direction, and the centre takes the remaining
        // 0.5.
        std::vector<float> expected;
    } cases[] = {
        {"cartesian, a quarter along a pair", anim::kBlendTreeFreeformCartesian2d, {{0, 0}, {1, 0}}, 0.25f, 0.0f, {0.75f, 0.25f}},
        {"cartesian, three children", anim::kBlendTreeFreeformCartesian2d, {{0, 0}, {1, 0}, {0, 1}}, 0.5f, 0.0f, {0.5f, 0.5f, 0.0f}},
        {"cartesian, on a child", anim::kBlendTreeFreeformCartesian2d, {{0, 0}, {1, 0}, {0, 1}}, 0.0f, 1.0f, {0.0f, 0.0f, 1.0f}},
        {"directional, on a direction", anim::kBlendTreeFreeformDirectional2d, {{1, 0}, {0, 1}}, 1.0f, 0.0f, {1.0f, 0.0f}},
        {"directional, between two directions", anim::kBlendTreeFreeformDirectional2d, {{1, 0}, {0, 1}}, k, k, {0.5f, 0.5f}},
        {"directional, between two magnitudes", anim::kBlendTreeFreeformDirectional2d, {{1, 0}, {2, 0}}, 1.5f, 0.0f, {0.5f, 0.5f}},
        {"simple directional, between two directions", anim::kBlendTreeSimpleDirectional2d, {{1, 0}, {0, 1}}, 0.5f, 0.5f, {0.5f, 0.5f}},
        {"simple directional, a centre", anim::kBlendTreeSimpleDirectional2d, {{0, 0}, {1, 0}, {0, 1}}, 0.25f, 0.25f, {0.5f, 0.25f, 0.25f}},
    };
    // Declared outside the loop because each workspace is created from it and has to be given back
    // to the same heap.
    Morvane::memory::HeapAllocator heap(kMemAnimation);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimatorController* controller = MakeTestController();
        AnimatorController::Records records = controller->GetRecords();
        AnimatorControllerParameter turn;
        turn.m_Name = "Turn";
        turn.m_Type = anim::kFloatType;
        // The test controller declares a single float parameter, Speed. The second axis needs
        // another, and a tree that names an undeclared one would not assemble.
        records.parameters.push_back(turn);
        AnimatorBlendTreeRecord& tree = records.trees[0];
        tree.m_BlendType = c.kind;
        tree.m_Parameter = "Speed";
        tree.m_ParameterY = "Turn";
        // Fits the list to the case, two or three children. Each then plays the clip of its own
        // index, which stays within the three clips of the fixture.
        tree.m_Children.resize_initialized(c.positions.size());
        for (size_t i = 0; i < c.positions.size(); ++i)
        {
            tree.m_Children[i].m_Clip = int32_t(i);
            tree.m_Children[i].m_Position = c.positions[i];
        }
        controller->SetRecords(std::move(records));
        const anim::ControllerConstant* constant = controller->GetControllerConstant();
        ASSERT_NE(constant, nullptr);
        const anim::StateMachineConstant& machine = *constant->m_StateMachineArray.Get()[0].Get();
        const anim::BlendTreeConstant* assembled = anim::GetStateBlendTree(StateOf(machine, 0), 0);
        ASSERT_NE(assembled, nullptr);
        const anim::BlendTreeNodeConstant& root = *assembled->nodes.Get()[0].Get();
        EXPECT_EQ(root.blendType, uint32_t(c.kind));
        EXPECT_EQ(root.blendEventID, ControllerNameHash("Speed"));
        // The first parameter drives x and the second y; mixing them up would go unnoticed by the
        // symmetric cases but not by this check.
        EXPECT_EQ(root.blendEventYID, ControllerNameHash("Turn"));
        ASSERT_EQ(root.childCount, c.positions.size());
        anim::BlendTreeWorkspace* workspace = anim::CreateBlendTreeWorkspace(8, heap);
        // No case expects -1, so a child whose weight is never written fails the comparison.
        std::vector<float> weights(c.positions.size(), -1.0f);
        // The input is passed directly instead of through parameter values, so the loop tests the
        // assembled plane data and its weighing alone.
        anim::ComputeBlendNodeWeights(root, *workspace, weights.data(), c.x, c.y);
        for (size_t i = 0; i < weights.size(); ++i)
            EXPECT_NEAR(weights[i], c.expected[i], 1e-5f) << "child " << i;
        anim::DestroyBlendTreeWorkspace(workspace, heap);
    }
    // A two-dimensional tree needs its second parameter declared.
    AnimatorController* controller = MakeTestController();
    AnimatorController::Records records = controller->GetRecords();
    records.trees[0].m_BlendType = anim::kBlendTreeFreeformCartesian2d;
    // Speed still serves as the first parameter and is declared, so the missing second name is
    // what stops the assembly, and the log has to quote it.
    records.trees[0].m_ParameterY = "Sideways";
    controller->SetRecords(std::move(records));
    LogCapture log;
    EXPECT_EQ(controller->GetControllerConstant(), nullptr);
    EXPECT_NE(log.Text().find("'Sideways'"), std::string::npos) << log.Text();
}

TEST_F(AnimatorControllerAsset, TheStoredFormReadsBackToTheSameConstant)
{
    AnimatorController* controller = MakeTestController();
    const std::vector<uint8_t> bytes = WriteBinary(*controller);
    AnimatorController* read = m_Objects.Make<AnimatorController>();
    BinaryReadBytes(*read, bytes);
    // Writing the copy again and comparing bytes shows any field that reading drops or alters. It
    // cannot show a field that is missing from the stored form, which is why the assembled
    // constant is looked at further down.
    EXPECT_EQ(WriteBinary(*read), bytes);
    TypeTree tree;
    GenerateTestTypeTree(*controller, tree);
    AnimatorController* tolerant = m_Objects.Make<AnimatorController>();
    // This path reads through a type tree, here one generated from the same controller, so nothing
    // has to be converted and the bytes must match again.
    SafeReadBytes(*tolerant, bytes, tree);
    EXPECT_EQ(WriteBinary(*tolerant), bytes);
    // Assembled from the records that were read, which shows that they are complete enough to give
    // states and their full paths.
    const anim::ControllerConstant* constant = read->GetControllerConstant();
    ASSERT_NE(constant, nullptr);
    const anim::StateMachineConstant& machine = *constant->m_StateMachineArray.Get()[0].Get();
    EXPECT_EQ(machine.m_StateCount, 3u);
    EXPECT_EQ(StateOf(machine, 2).m_StateIdentifiers[2], ControllerNameHash("Base.Jump"));
    // Turning a hash back into text works for state paths as well as for parameter names, and it
    // works on a controller that was read from bytes.
    EXPECT_EQ(read->StringFromID(ControllerNameHash("Base.Jump")), "Base.Jump");
}
} // namespace
