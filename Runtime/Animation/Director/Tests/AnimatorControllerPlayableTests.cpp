#include <gtest/gtest.h>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Director/AnimationClipEventRecord.h"
#include "Runtime/Animation/Director/AnimationBlendTreePlayable.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationPosePlayable.h"
#include "Runtime/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/Tests/AnimationPlayableTestSupport.h"
#include "Runtime/Animation/Morvane/ControllerConstant.h"
#include "Runtime/Animation/Morvane/ControllerMemory.h"
#include "Runtime/Animation/Morvane/StateMachine.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Animation/Tests/Support/AnimatorRig.h"
#include "Runtime/Animation/Tests/Support/TestControllerRecords.h"
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Utilities/CRC32.h"

namespace
{
namespace anim = Morvane::animation;

uint32_t ParameterID(const char* name)
{
    return ComputeCRC32(name, strlen(name));
}

// A controller playable in the fixture's graph over the shared test controller.
class ControllerPlayableFixture : public AnimationPlayableFixture
{
protected:
    void TearDown() override
    {
        for (AnimatorController* controller : m_Controllers)
            DeleteObject(controller);
        AnimationPlayableFixture::TearDown();
    }
    AnimatorController* Controller(bool oneLayer = false)
    {
        if (m_Clips.empty())
        {
            for (int i = 0; i < 3; ++i)
                m_Clips.push_back(m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(float(i + 1), 0, 0)));
            m_Bindings.Build();
        }
        AnimatorController* controller = CreateObject<AnimatorController>();
        m_Controllers.push_back(controller);
        AnimatorController::Records records = TestControllerRecords::Make(m_Clips);
        records.behaviours.clear();
        if (oneLayer)
            TestControllerRecords::KeepBaseLayerOnly(records);
        controller->SetRecords(std::move(records));
        return controller;
    }
    AnimatorControllerPlayable* Playable()
    {
        AnimatorControllerPlayable* playable = Add<AnimatorControllerPlayable>();
        return playable;
    }
    // A playable of the one-layer test controller whose clip playables are bound to the record.
    AnimatorControllerPlayable* BoundPlayable()
    {
        AnimatorControllerPlayable* playable = Playable();
        playable->SetAnimatorController(Controller(true));
        dynamic_array<AnimationClipPlayable*> clips(kMemTempAlloc);
        playable->CollectClipPlayables(clips);
        for (AnimationClipPlayable* clip : clips)
            clip->Bind(Record());
        return playable;
    }
    void Frame(AnimatorControllerPlayable& playable, float deltaTime)
    {
        FrameData frame{};
        frame.deltaTime = deltaTime;
        VisitContext context{};
        context.frameData = &frame;
        playable.PrepareFrame(frame, context);
    }
    static const anim::StateMachineOutput& Output(const AnimatorControllerPlayable& playable, uint32_t machine = 0)
    {
        return *playable.GetMemory().workspace->m_StateMachineOutput[machine];
    }

    std::vector<AnimationClip*> m_Clips;
    std::vector<AnimatorController*> m_Controllers;
};

using AnimatorControllerPlayableTest = ControllerPlayableFixture;
using ControllerParameters = ControllerPlayableFixture;

TEST_F(AnimatorControllerPlayableTest, AOneLayerControllerBuildsTheFixedSubGraph)
{
    AnimatorControllerPlayable* playable = Playable();
    EXPECT_FALSE(playable->IsValid());
    EXPECT_EQ(playable->GetCreationTag(), AnimatorControllerPlayable::kCreationTag);
    const int before = m_Graph->GetPlayableCount();
    playable->SetAnimatorController(Controller(true));
    ASSERT_TRUE(playable->IsValid());
    ASSERT_EQ(playable->GetInputCount(), 1);
    AnimationLayerMixerPlayable* layers = dynamic_cast<AnimationLayerMixerPlayable*>(playable->GetInput(0));
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->GetCreationTag(), AnimatorControllerPlayable::kSubGraphCreationTag);
    ASSERT_EQ(layers->GetInputCount(), 1);
    AnimationStateMachineMixerPlayable* mixer = dynamic_cast<AnimationStateMachineMixerPlayable*>(layers->GetInput(0));
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(playable->GetStateMachineMixer(0, 0), mixer);
    ASSERT_EQ(mixer->GetInputCount(), 3);
    EXPECT_EQ(mixer->GetMixerState(), 2);
    EXPECT_NE(dynamic_cast<AnimationPosePlayable*>(mixer->GetInput(2)), nullptr);
    // The machine's largest tree has three nodes: three clip inputs and a pose per side.
    const int clipInputs = 3;
    for (int side = 0; side < 2; ++side)
    {
        AnimationBlendTreePlayable* tree = dynamic_cast<AnimationBlendTreePlayable*>(mixer->GetInput(side));
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->GetInputCount(), clipInputs + 1);
        for (int i = 0; i < clipInputs; ++i)
            EXPECT_NE(dynamic_cast<AnimationClipPlayable*>(tree->GetInput(i)), nullptr);
        EXPECT_NE(dynamic_cast<AnimationPosePlayable*>(tree->GetInput(clipInputs)), nullptr);
    }
    EXPECT_EQ(m_Graph->GetPlayableCount() - before, 1 + 1 + 2 * (1 + clipInputs + 1) + 1);
    EXPECT_EQ(mixer->GetInputWeight(0), 1.0f);
    // The default state plays: the current tree weighs its leaves by Speed 0.5 between clips 0 and 1.
    AnimationBlendTreePlayable* current = dynamic_cast<AnimationBlendTreePlayable*>(mixer->GetInput(0));
    EXPECT_FLOAT_EQ(current->GetInputWeight(0), 0.5f);
    EXPECT_FLOAT_EQ(current->GetInputWeight(1), 0.5f);
    EXPECT_EQ(dynamic_cast<AnimationClipPlayable*>(current->GetInput(1))->GetClip(), m_Clips[1]);

    // The same controller again changes nothing.
    playable->SetAnimatorController(playable->GetAnimatorController());
    EXPECT_EQ(playable->GetInput(0), layers);
    EXPECT_EQ(m_Graph->GetPlayableCount() - before, 1 + 1 + 2 * (1 + clipInputs + 1) + 1);
}

TEST_F(AnimatorControllerPlayableTest, LayerWeightsFollowTheStoredWeightsButLayerZeroIsAlwaysOne)
{
    AnimatorControllerPlayable* playable = Playable();
    playable->SetAnimatorController(Controller());
    ASSERT_TRUE(playable->IsValid());
    AnimationLayerMixerPlayable* layers = playable->GetLayerMixer();
    ASSERT_EQ(layers->GetInputCount(), 2);
    EXPECT_EQ(layers->GetInputWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(layers->GetInputWeight(1), 0.5f) << "weight 0.5 x the synchronized layer's auto weight 1";
    float* weights = playable->GetMemory().memory->m_LayerWeights.Get();
    weights[0] = 0.3f;
    weights[1] = 0.2f;
    Frame(*playable, 0.1f);
    EXPECT_EQ(layers->GetInputWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(layers->GetInputWeight(1), 0.2f);
    EXPECT_EQ(playable->GetMemory().memory->m_FirstEval, 1) << "a first frame with time";
    // The synchronized layer's tree of Move plays clip 2.
    AnimationStateMachineMixerPlayable* upper = playable->GetStateMachineMixer(0, 1);
    ASSERT_NE(upper, nullptr);
    AnimationBlendTreePlayable* tree = dynamic_cast<AnimationBlendTreePlayable*>(upper->GetInput(0));
    EXPECT_EQ(dynamic_cast<AnimationClipPlayable*>(tree->GetInput(0))->GetClip(), m_Clips[2]);

    // A layer's weights set on the mixer from outside are the controller's again after a frame,
    // whichever of them was changed.
    for (int which = 0; which < 2; ++which)
    {
        if (which == 0)
            layers->SetInputWeight(1, 0.9f);
        else
            layers->SetLayerWeight(1, 0.9f);
        Frame(*playable, 0.1f);
        EXPECT_FLOAT_EQ(layers->GetInputWeight(1), 0.2f) << which;
        EXPECT_FLOAT_EQ(layers->GetLayerWeight(1), 0.2f) << which;
    }
}

TEST_F(AnimatorControllerPlayableTest, FramesRunTheTransitionsAndConsumedTriggersReadFalseAfterwards)
{
    AnimatorControllerPlayable* playable = Playable();
    playable->SetAnimatorController(Controller(true));
    ASSERT_TRUE(playable->IsValid());
    // Move lasts 1 s at speed 0.5: 2 s, leaving at 0.75 (1.5 s).
    int frame = 0;
    while (!playable->IsInTransition(0) && frame < 40)
    {
        Frame(*playable, 0.1f);
        // The Animator acknowledges the first evaluation; later frames report updates.
        playable->AcknowledgeFirstEvaluation();
        ++frame;
    }
    // 0.05 a frame reaches 0.75 in the fifteenth (or, rounded below, the sixteenth).
    EXPECT_TRUE(frame == 15 || frame == 16) << frame;
    EXPECT_EQ(playable->GetMemory().memory->m_FirstEval, 2);
    EXPECT_EQ(Output(*playable).transitionCode, anim::kStateMachineEntered);
    EXPECT_EQ(Output(*playable).stateCode, anim::kStateMachineUpdated);
    AnimatorStateInfo next;
    ASSERT_TRUE(playable->GetAnimatorStateInfo(0, 1, next));
    EXPECT_EQ(next.stateIdentifiers[2], ParameterID("Base.Idle"));
    while (playable->IsInTransition(0) && frame < 60)
    {
        Frame(*playable, 0.1f);
        ++frame;
    }
    EXPECT_EQ(Output(*playable).stateCode, anim::kStateMachineEnded);
    AnimatorStateInfo current, exit;
    ASSERT_TRUE(playable->GetAnimatorStateInfo(0, 0, current));
    EXPECT_EQ(current.stateIdentifiers[2], ParameterID("Base.Idle"));
    EXPECT_FALSE(playable->GetAnimatorStateInfo(0, 1, next)) << "no next state outside a transition";
    ASSERT_TRUE(playable->GetAnimatorStateInfo(0, 2, exit));
    EXPECT_EQ(exit.stateIdentifiers[2], ParameterID("Base.Move"));

    // The trigger fires Idle's transition and reads false after the frame.
    EXPECT_EQ(playable->SetTrigger(ParameterID("Jump")), kParameterSuccess);
    Frame(*playable, 0.1f);
    EXPECT_TRUE(playable->IsInTransition(0));
    bool jump = true;
    EXPECT_EQ(playable->GetBool(ParameterID("Jump"), jump), kParameterSuccess);
    EXPECT_FALSE(jump);
    // Jump's landing interrupts nothing (Idle's transition is interruptible from Idle only) and ends.
    while (playable->IsInTransition(0) && frame < 100)
    {
        Frame(*playable, 0.1f);
        ++frame;
    }
    AnimatorStateInfo landed;
    ASSERT_TRUE(playable->GetAnimatorStateInfo(0, 0, landed));
    EXPECT_EQ(landed.stateIdentifiers[2], ParameterID("Base.Jump"));

    // Count 3 goes through the entry selector to Idle (Grounded holds).
    EXPECT_EQ(playable->SetBool(ParameterID("Grounded"), false), kParameterSuccess);
    EXPECT_EQ(playable->SetInteger(ParameterID("Count"), 3), kParameterSuccess);
    Frame(*playable, 0.1f);
    EXPECT_TRUE(Output(*playable).transitionEnded) << "a transition of no duration";
    EXPECT_EQ(playable->GetLayerStateMachineMemory(0)->m_CurrentStateIndex, 0u) << "through the exit selector to Move";
    EXPECT_NE(playable->GetLayerStateMachineMemory(0)->m_TransitionType & anim::kTransitionThroughExit, 0u);
}

// The director evaluates the controller playable as any graph: the graph's frames advance the
// state machines (on a job worker, the controller having no behaviours), the trigger a transition
// consumed reads false after its frame, and a controller with behaviours keeps the graph on the
// main thread.
TEST_F(AnimatorControllerPlayableTest, ADirectorGraphEvaluatesTheControllerFrameByFrame)
{
    AnimatorControllerPlayable* playable = Playable();
    playable->SetAnimatorController(Controller(true));
    ASSERT_TRUE(playable->IsValid());
    AddOutput(m_Graph, playable);
    m_Graph->SetTimeUpdateMode(1);
    m_Graph->SetUpdatePhase(kDirectorUpdate);
    m_Graph->UpdateJobSafety();
    EXPECT_TRUE(m_Graph->HasFlag(kGraphJobEvaluation)) << "no behaviours: the graph may run on a worker";
    m_Graph->Play();
    DirectorManager& director = GetDirectorManager();
    const DirectorAudioReading noAudio{false, 0, 0, 0};
    const auto frame = [&] {
        director.SampleTime(1.0f, 0.1f, 0.1f, noAudio);
        director.RunPhase(kDirectorUpdate);
        playable->AcknowledgeFirstEvaluation();
    };
    int frames = 0;
    while (!playable->IsInTransition(0) && frames < 40)
    {
        frame();
        ++frames;
    }
    EXPECT_TRUE(frames == 15 || frames == 16) << frames;
    EXPECT_EQ(playable->GetMemory().memory->m_FirstEval, 2);
    EXPECT_EQ(Output(*playable).transitionCode, anim::kStateMachineEntered);
    while (playable->IsInTransition(0) && frames < 60)
    {
        frame();
        ++frames;
    }
    EXPECT_EQ(Output(*playable).stateCode, anim::kStateMachineEnded);
    EXPECT_EQ(playable->SetTrigger(ParameterID("Jump")), kParameterSuccess);
    frame();
    EXPECT_TRUE(playable->IsInTransition(0)) << "Idle leaves for Jump on the trigger";
    bool jump = true;
    EXPECT_EQ(playable->GetBool(ParameterID("Jump"), jump), kParameterSuccess);
    EXPECT_FALSE(jump) << "consumed in its frame";

    // Behaviours keep the graph on the main thread.
    AnimatorController* withBehaviour = Controller(true);
    AnimatorController::Records records = withBehaviour->GetRecords();
    records.behaviours.push_back(AnimatorBehaviourRecord());
    withBehaviour->SetRecords(std::move(records));
    playable->SetAnimatorController(withBehaviour);
    EXPECT_FALSE(playable->CanEvaluateInJob());
    EXPECT_FALSE(m_Graph->HasFlag(kGraphJobEvaluation));
}

TEST_F(AnimatorControllerPlayableTest, EventsAreCollectedFromTheWeightedLeavesOfThePlayingState)
{
    // The clip holds its event before the controller takes its constant.
    m_Clips.push_back(m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(1, 0, 0)));
    AnimationEvent event;
    event.time = 0.02f;
    event.functionName = "Step";
    m_Clips[0]->AddEvent(event);
    m_Clips[0]->EnsureClipConstant();
    for (int i = 1; i < 3; ++i)
        m_Clips.push_back(m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(float(i + 1), 0, 0)));
    m_Bindings.Build();
    AnimatorControllerPlayable* playable = BoundPlayable();
    ASSERT_TRUE(playable->IsValid());
    Frame(*playable, 0.1f);
    playable->AcknowledgeFirstEvaluation();
    Frame(*playable, 0.1f);
    dynamic_array<AnimationClipEventRecord> events(kMemTempAlloc);
    playable->CollectAnimationEvents(events, 1.0f);
    // Move blends clips 0 and 1 by half each; only clip 0 holds an event.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].clip, m_Clips[0]);
    EXPECT_FLOAT_EQ(events[0].weight, 0.5f);
    EXPECT_EQ(events[0].stateInfo.stateIdentifiers[2], ParameterID("Base.Move"));
    EXPECT_GT(events[0].time, events[0].previousTime);
    events.clear();
    // A plain update (code 28) of no weight visits no leaf.
    playable->CollectAnimationEvents(events, 0.0f);
    EXPECT_TRUE(events.empty());
}

// Events a clip gains after binding, or loses, count from the next collection on: nothing about
// a clip's events is kept from one frame to the next.
TEST_F(AnimatorControllerPlayableTest, EventsAddedToAClipAfterBindingAreCollectedFromThenOn)
{
    AnimatorControllerPlayable* playable = BoundPlayable();
    ASSERT_TRUE(playable->IsValid());
    dynamic_array<AnimationClipEventRecord> events(kMemTempAlloc);
    const auto frameAndCollect = [&] {
        Frame(*playable, 0.1f);
        playable->AcknowledgeFirstEvaluation();
        events.clear();
        playable->CollectAnimationEvents(events, 1.0f);
    };
    frameAndCollect();
    frameAndCollect();
    EXPECT_TRUE(events.empty()) << "no clip has events yet";

    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "Step";
    m_Clips[1]->AddEvent(event);
    frameAndCollect();
    // Move blends clips 0 and 1 by half each; clip 1 now holds an event.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].clip, m_Clips[1]);
    EXPECT_FLOAT_EQ(events[0].weight, 0.5f);
    EXPECT_EQ(events[0].stateInfo.stateIdentifiers[2], ParameterID("Base.Move"));

    m_Clips[1]->ClearEvents();
    frameAndCollect();
    EXPECT_TRUE(events.empty()) << "the event went with the clip's list";
}

// A state without a transition out, in a machine without any-state transitions, tests no list;
// a parameter changed between frames still reweighs its tree, and a goto request still starts a
// transition out of it, which runs to its end.
TEST_F(AnimatorControllerPlayableTest, AStateWithoutTransitionsFollowsItsParametersAndGotoRequests)
{
    Controller(true);
    AnimatorController* controller = CreateObject<AnimatorController>();
    m_Controllers.push_back(controller);
    AnimatorController::Records records = TestControllerRecords::Make(m_Clips);
    records.behaviours.clear();
    TestControllerRecords::KeepBaseLayerOnly(records);
    records.machines[0].m_States[0].m_Transitions.clear();
    records.machines[0].m_AnyStateTransitions.clear();
    controller->SetRecords(std::move(records));
    AnimatorControllerPlayable* playable = Playable();
    playable->SetAnimatorController(controller);
    ASSERT_TRUE(playable->IsValid());
    AnimationStateMachineMixerPlayable* mixer = playable->GetStateMachineMixer(0, 0);
    ASSERT_NE(mixer, nullptr);
    const auto currentTree = [&] { return dynamic_cast<AnimationBlendTreePlayable*>(mixer->GetInput(0)); };
    for (int i = 0; i < 3; ++i)
    {
        Frame(*playable, 0.1f);
        playable->AcknowledgeFirstEvaluation();
    }
    ASSERT_NE(currentTree(), nullptr);
    EXPECT_FLOAT_EQ(currentTree()->GetInputWeight(0), 0.5f);
    EXPECT_FLOAT_EQ(currentTree()->GetInputWeight(1), 0.5f);

    // Speed 1 weighs clip 1 alone from the next frame, and also doubles the state's speed.
    const float before = playable->GetLayerStateMachineMemory(0)->m_CurrentStatePreviousTime;
    EXPECT_EQ(playable->SetFloat(ParameterID("Speed"), 1.0f), kParameterSuccess);
    Frame(*playable, 0.1f);
    EXPECT_FLOAT_EQ(currentTree()->GetInputWeight(0), 0.0f);
    EXPECT_FLOAT_EQ(currentTree()->GetInputWeight(1), 1.0f);
    EXPECT_FLOAT_EQ(playable->GetLayerStateMachineMemory(0)->m_CurrentStatePreviousTime - before, 0.1f);
    // Move's exit time no longer leads anywhere: past several cycles it still plays.
    for (int i = 0; i < 30; ++i)
        Frame(*playable, 0.1f);
    EXPECT_FALSE(playable->IsInTransition(0));
    EXPECT_EQ(Output(*playable).transitionCode, anim::kStateMachineNothing);

    anim::GotoStateRequest& request = playable->GetMemory().input->m_GotoStateRequests[0];
    request.stateID = ParameterID("Base.Idle");
    request.transitionDuration = 0.25f;
    playable->GetLayerStateMachineMemory(0)->m_ActiveGotoState = true;
    Frame(*playable, 0.1f);
    EXPECT_TRUE(playable->IsInTransition(0));
    EXPECT_EQ(Output(*playable).transitionCode, anim::kStateMachineEntered);
    int frames = 0;
    while (playable->IsInTransition(0) && frames < 20)
    {
        Frame(*playable, 0.1f);
        ++frames;
    }
    EXPECT_EQ(Output(*playable).stateCode, anim::kStateMachineEnded);
    AnimatorStateInfo current;
    ASSERT_TRUE(playable->GetAnimatorStateInfo(0, 0, current));
    EXPECT_EQ(current.stateIdentifiers[2], ParameterID("Base.Idle"));
}

// While a transition runs, both states' trees are evaluated every frame into the layer's one set
// of tree records: each side keeps its own weights frame after frame, and a parameter changed in
// the middle of the transition reweighs the tree that reads it.
TEST_F(AnimatorControllerPlayableTest, BothSidesOfATransitionKeepTheirOwnTreeWeights)
{
    AnimatorControllerPlayable* playable = Playable();
    playable->SetAnimatorController(Controller(true));
    ASSERT_TRUE(playable->IsValid());
    AnimationStateMachineMixerPlayable* mixer = playable->GetStateMachineMixer(0, 0);
    ASSERT_NE(mixer, nullptr);
    int frame = 0;
    while (!playable->IsInTransition(0) && frame < 40)
    {
        Frame(*playable, 0.1f);
        playable->AcknowledgeFirstEvaluation();
        ++frame;
    }
    ASSERT_TRUE(playable->IsInTransition(0));
    const auto tree = [&](int side) { return dynamic_cast<AnimationBlendTreePlayable*>(mixer->GetInput(side)); };
    // Move (clips 0 and 1 by Speed) stays current, Idle (clip 0 alone) is next; the transition
    // lasts a quarter of Move's 2 s.
    for (int i = 0; i < 2; ++i)
    {
        Frame(*playable, 0.05f);
        ASSERT_TRUE(playable->IsInTransition(0));
        EXPECT_FLOAT_EQ(tree(0)->GetInputWeight(0), 0.5f) << "frame " << i;
        EXPECT_FLOAT_EQ(tree(0)->GetInputWeight(1), 0.5f) << "frame " << i;
        EXPECT_FLOAT_EQ(tree(1)->GetInputWeight(0), 1.0f) << "frame " << i;
        EXPECT_FLOAT_EQ(tree(1)->GetInputWeight(1), 0.0f) << "frame " << i;
    }
    EXPECT_EQ(playable->SetFloat(ParameterID("Speed"), 0.25f), kParameterSuccess);
    Frame(*playable, 0.05f);
    ASSERT_TRUE(playable->IsInTransition(0));
    EXPECT_FLOAT_EQ(tree(0)->GetInputWeight(0), 0.75f);
    EXPECT_FLOAT_EQ(tree(0)->GetInputWeight(1), 0.25f);
    EXPECT_FLOAT_EQ(tree(1)->GetInputWeight(0), 1.0f);
}

TEST_F(AnimatorControllerPlayableTest, AnInvalidControllerWarnsAndASecondControllerReplacesTheFirst)
{
    AnimatorController* broken = Controller(true);
    AnimatorController::Records records = broken->GetRecords();
    records.machines[0].m_States[0].m_Transitions[0].m_Destination = 9;
    broken->SetRecords(std::move(records));
    AnimatorControllerPlayable* playable = Playable();
    {
        LogCapture log;
        playable->SetAnimatorController(broken);
        const std::string text = log.Text();
        EXPECT_NE(text.find("The Animator Controller () you have used is not valid. Animations will not play"), std::string::npos) << text;
    }
    EXPECT_FALSE(playable->IsValid());
    EXPECT_EQ(playable->GetInputCount(), 0) << "no sub-graph";
    float value = 1.0f;
    EXPECT_EQ(playable->GetFloat(ParameterID("Speed"), value), kParameterControllerInvalid);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(playable->GetLayerCount(), 0);

    AnimatorController* first = Controller(true);
    AnimatorController* second = Controller();
    playable->SetAnimatorController(first);
    ASSERT_TRUE(playable->IsValid());
    EXPECT_EQ(playable->GetLayerCount(), 1);
    playable->SetAnimatorController(second);
    ASSERT_TRUE(playable->IsValid());
    EXPECT_EQ(playable->GetLayerCount(), 2);
    EXPECT_EQ(playable->GetLayerMixer()->GetInputCount(), 2);
    EXPECT_EQ(playable->GetInputCount(), 1) << "the new layer mixer took input 0";
    EXPECT_TRUE(playable->CanEvaluateInJob()) << "no behaviours";
}

TEST_F(ControllerParameters, ResultCodesByKindAndPresence)
{
    AnimatorControllerPlayable* playable = Playable();
    float f = 0;
    EXPECT_EQ(playable->SetFloat(ParameterID("Speed"), 1.0f), kParameterControllerInvalid) << "before a controller";
    playable->SetAnimatorController(Controller(true));
    const struct
    {
        const char* what;
        int32_t result, expected;
    } cases[] = {
        {"float on a float", playable->SetFloat(ParameterID("Speed"), 0.75f), kParameterSuccess},
        {"float on an int", playable->SetFloat(ParameterID("Count"), 1.0f), kParameterTypeMismatch},
        {"float on nothing", playable->SetFloat(ParameterID("Nothing"), 1.0f), kParameterNotFound},
        {"int on an int", playable->SetInteger(ParameterID("Count"), 2), kParameterSuccess},
        {"int on a bool", playable->SetInteger(ParameterID("Grounded"), 2), kParameterTypeMismatch},
        {"reset trigger on a float", playable->ResetTrigger(ParameterID("Speed")), kParameterTypeMismatch},
        {"trigger on a bool", playable->SetTrigger(ParameterID("Grounded")), kParameterSuccess},
        {"bool on a trigger", playable->SetBool(ParameterID("Jump"), true), kParameterSuccess},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    EXPECT_EQ(playable->GetFloat(ParameterID("Speed"), f), kParameterSuccess);
    EXPECT_EQ(f, 0.75f);
    int32_t i = 5;
    EXPECT_EQ(playable->GetInteger(ParameterID("Speed"), i), kParameterTypeMismatch);
    EXPECT_EQ(i, 0) << "a failed getter writes 0";
    EXPECT_EQ(playable->GetInteger(ParameterID("Count"), i), kParameterSuccess);
    EXPECT_EQ(i, 2);

    AnimatorStateInfo info;
    EXPECT_FALSE(playable->GetAnimatorStateInfo(0, 4, info));
    ASSERT_TRUE(playable->GetAnimatorStateInfo(0, 0, info));
    EXPECT_EQ(info.stateIdentifiers[0], ParameterID("Move"));
    EXPECT_EQ(info.loop, 1);
    EXPECT_FLOAT_EQ(info.speedModifier, 0.5f) << "Move's speed parameter as the last evaluation read it";
    LogCapture log;
    EXPECT_FALSE(playable->ValidateLayerIndex(-1));
    EXPECT_FALSE(playable->GetAnimatorStateInfo(1, 0, info));
    ASSERT_EQ(log.Entries().size(), 2u) << log.Text();
    EXPECT_EQ(log.Entries()[0].message, "Invalid Layer Index '-1'");
    EXPECT_EQ(log.Entries()[1].message, "Invalid Layer Index '1'");
}

// Which of the Animator's float bindings drive a parameter: plain Animator curves of the root whose
// attribute names one, the later of two for the same parameter.
TEST_F(ControllerParameters, TheCurveDrivenMapTakesRootAnimatorCurvesAndTheLaterOfTwo)
{
    AnimatorControllerPlayable* playable = Playable();
    AnimatorController* controller = Controller(true);
    playable->SetAnimatorController(controller);
    ASSERT_TRUE(playable->IsValid());
    const int32_t animatorClass = Animator::GetTypeStatic()->persistentTypeID;
    GenericBinding bindings[6];
    const struct
    {
        const char* what;
        uint32_t path;
        const char* attribute;
        int32_t typeID;
        uint8_t customType;
    } rows[] = {
        {"Speed, first", 0, "Speed", animatorClass, 0},
        {"Count: an int parameter", 0, "Count", animatorClass, 0},
        {"below the root", ParameterID("A"), "Grounded", animatorClass, 0},
        {"another class", 0, "Grounded", animatorClass + 1, 0},
        {"a muscle", 0, "Grounded", animatorClass, kMuscleBindingCustomType},
        {"Speed, later", 0, "Speed", animatorClass, 0},
    };
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        bindings[i].path = rows[i].path;
        bindings[i].attribute = ParameterID(rows[i].attribute);
        bindings[i].typeID = rows[i].typeID;
        bindings[i].customType = rows[i].customType;
    }
    Morvane::memory::HeapAllocator heap(kMemAnimation);
    anim::ValueArrayConstant* layout = anim::CreateValueArrayConstant(anim::kFloatType, uint32_t(std::size(rows)), heap);
    anim::ValueArray* defaults = anim::CreateValueArray(*layout, heap);
    AnimatorBindingRecord record = Record();
    record.valueConstant = layout;
    record.defaultValues = defaults;
    record.floatBindings = bindings;
    record.floatBindingCount = uint32_t(std::size(rows));

    const anim::ValueArrayConstant& parameters = *playable->GetMemory().constant->m_Values.Get();
    const auto indexOf = [&](const char* name) { return uint32_t(anim::FindValueIndex(&parameters, ParameterID(name))); };
    EXPECT_EQ(playable->GetCurveDrivingParameter(indexOf("Speed")), -1) << "no map before binding";
    EXPECT_EQ(playable->SetFloat(ParameterID("Speed"), 0.5f), kParameterSuccess);
    playable->Bind(record);
    EXPECT_EQ(playable->GetCurveDrivingParameter(indexOf("Speed")), 5) << "the later binding";
    EXPECT_EQ(playable->GetCurveDrivingParameter(indexOf("Count")), 1);
    EXPECT_EQ(playable->GetCurveDrivingParameter(indexOf("Grounded")), -1);
    EXPECT_EQ(playable->GetCurveDrivingParameter(indexOf("Jump")), -1);
    EXPECT_EQ(playable->SetFloat(ParameterID("Speed"), 0.25f), kParameterControlledByCurve);
    EXPECT_EQ(playable->SetInteger(ParameterID("Count"), 2), kParameterControlledByCurve) << "a setter is refused before its type is checked";
    EXPECT_EQ(playable->SetFloat(ParameterID("Count"), 2), kParameterControlledByCurve);
    EXPECT_EQ(playable->SetBool(ParameterID("Grounded"), false), kParameterSuccess);
    float speed = 0.0f;
    EXPECT_EQ(playable->GetFloat(ParameterID("Speed"), speed), kParameterSuccess) << "getters read as before";
    EXPECT_EQ(speed, 0.5f);

    // The first pass hands the curve's value (here the pass's own values) to the float parameter.
    // A new controller's parameters are not the old map's: none is driven until the next binding.
    playable->SetAnimatorController(Controller(true));
    EXPECT_EQ(playable->GetCurveDrivingParameter(indexOf("Speed")), -1);
    EXPECT_EQ(playable->SetFloat(ParameterID("Speed"), 0.25f), kParameterSuccess);
    playable->Unbind();
    playable->Bind(record);
    EXPECT_EQ(playable->SetFloat(ParameterID("Speed"), 0.25f), kParameterControlledByCurve) << "bound again";

    AnimatorBindingRecord unbound = Record();
    playable->Unbind();
    EXPECT_EQ(playable->GetCurveDrivingParameter(indexOf("Speed")), -1) << "unbinding drops the map";
    EXPECT_EQ(playable->SetFloat(ParameterID("Speed"), 0.5f), kParameterSuccess);
    playable->Bind(unbound);
    EXPECT_EQ(playable->GetCurveDrivingParameter(indexOf("Speed")), -1) << "a record without float bindings drives nothing";
    playable->Unbind();
    anim::DestroyValueArray(defaults, heap);
    anim::DestroyValueArrayConstant(layout, heap);
}

// An Animator whose clips carry a curve for Speed: after the first pass the parameter holds the
// curve's value, the state machine blends by it, and the setter is refused.
using ControllerCurveParameters = AnimatorRigFixture;

TEST_F(ControllerCurveParameters, ACurveDrivenParameterKeepsTheCurvesValueAfterTheFirstPass)
{
    std::vector<AnimationClip*> clips = ControllerClips();
    // Speed rises from 0.2 to 0.8 over the clips' second: the value sampled at the state's time.
    AnimationCurve curve;
    KeyframeTpl<float> first(0.0f, 0.2f), last(1.0f, 0.8f);
    first.inSlope = first.outSlope = last.inSlope = last.outSlope = 0.6f;
    curve.AddKey(first);
    curve.AddKey(last);
    for (AnimationClip* clip : clips)
    {
        clip->AddFloatCurve(curve, core::string(""), Animator::GetTypeStatic(), core::string("Speed"));
        clip->ClearClipConstant();
        clip->EnsureClipConstant();
    }
    m_Animator->SetController(MakeController(true, &clips));
    AnimatorControllerPlayable* playable = m_Animator->GetControllerPlayable();
    ASSERT_NE(playable, nullptr);
    ASSERT_TRUE(playable->IsValid());
    float speed = 0.0f;
    for (int frame = 0; frame < 4; ++frame)
    {
        Frame(0.1f);
        ASSERT_EQ(playable->GetFloat(ParameterID("Speed"), speed), kParameterSuccess);
        // Move is a tree of 1 s clips at the state's speed 0.5 by Speed: the leaves sample the
        // normalised time the state reached.
        AnimationBlendTreePlayable* tree = dynamic_cast<AnimationBlendTreePlayable*>(playable->GetStateMachineMixer(0, 0)->GetInput(0));
        ASSERT_NE(tree, nullptr);
        const float t = dynamic_cast<AnimationClipPlayable*>(tree->GetInput(0))->GetSampledTime();
        EXPECT_NEAR(speed, 0.2f + 0.6f * t, 1e-4f) << "frame " << frame;
    }
    EXPECT_GT(speed, 0.2f) << "the curve moved on";
    EXPECT_EQ(playable->SetFloat(ParameterID("Speed"), 0.5f), kParameterControlledByCurve);
    EXPECT_EQ(playable->SetInteger(ParameterID("Count"), 1), kParameterSuccess);
    // The next frame's state machine blends by the curve's value: clip 1 weighs Speed.
    const float driven = speed;
    Frame(0.1f);
    AnimationBlendTreePlayable* tree = dynamic_cast<AnimationBlendTreePlayable*>(playable->GetStateMachineMixer(0, 0)->GetInput(0));
    EXPECT_NEAR(tree->GetInputWeight(1), driven, 1e-4f);
}
} // namespace

