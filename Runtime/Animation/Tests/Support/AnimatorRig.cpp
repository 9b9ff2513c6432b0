/*
 * Builds the scene, controllers and second graphs that Animator tests run on, and steps the
 * director by hand. SetUp makes and binds the main rig; MakeRig and MakeController enter what they
 * create in m_Made, whose order decides the order of destruction in TearDown. Clips belong to
 * m_ClipMaker and are not listed there. Frame then advances time and runs the phases in a fixed
 * order.
 */
#include "Runtime/Animation/Tests/Support/AnimatorRig.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Tests/Support/TestControllerRecords.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr DirectorAudioReading kNoAudioReading{false, 0, 0, 0};
}

void AnimatorRigFixture::SetUp()
{
    DirectorGraphFixture::SetUp();
    m_Rig = &MakeRig("Rig", m_Animator);
    m_A = CreateGameObject("A", true, "Transform", nullptr);
    m_A->GetTransformPtr()->SetParent(m_Rig->GetTransformPtr(), false);
    m_B = CreateGameObject("B", true, "Transform", nullptr);
    m_B->GetTransformPtr()->SetParent(m_Rig->GetTransformPtr(), false);
    // The controller clips keep y and z at 0, so this position cannot be mistaken for one of
    // theirs.
    m_A->GetTransformPtr()->SetLocalPosition(Vector3f(7.0f, 8.0f, 9.0f));
    // Comes after the children are attached, since the Animator was created on a rig that had
    // none.
    m_Animator->Rebind();
}

void AnimatorRigFixture::TearDown()
{
    // Backwards, so that rigs go before the controllers, which MakeController puts at the front:
    // [controller, Rig, second rig] is destroyed from the second rig down to the controller. A and
    // B are not listed, as they go with their parent.
    for (size_t i = m_Made.size(); i-- > 0;)
        DestroyObjectImmediately(m_Made[i]);
    m_Made.clear();
    DirectorGraphFixture::TearDown();
    GetDirectorManager().ProcessGraphOperations();
}

GameObject& AnimatorRigFixture::MakeRig(const char* name, Animator*& animator)
{
    GameObject* rig = CreateGameObject(name, true, "Transform", "Animator", nullptr);
    animator = rig->QueryComponent<Animator>();
    m_Made.push_back(rig);
    return *rig;
}

const std::vector<AnimationClip*>& AnimatorRigFixture::ControllerClips()
{
    // Filled on first use, so controllers made without a clip list share the same three clips.
    if (m_ControllerClips.empty())
        for (int i = 0; i < 3; ++i)
            m_ControllerClips.push_back(m_ClipMaker.AddClip(Vector3f(0, 0, 0), Vector3f(float(i + 1), 0, 0)));
    return m_ControllerClips;
}

AnimatorController* AnimatorRigFixture::MakeController(bool oneLayer, const std::vector<AnimationClip*>* clips)
{
    AnimatorController* controller = CreateObject<AnimatorController>();
    m_Made.insert(m_Made.begin(), controller);
    AnimatorController::Records records = TestControllerRecords::Make(clips != nullptr ? *clips : ControllerClips());
    records.behaviours.clear();
    if (oneLayer)
        TestControllerRecords::KeepBaseLayerOnly(records);
    controller->SetRecords(std::move(records));
    return controller;
}

AnimationClip* AnimatorRigFixture::StillClip(const Vector3f& position)
{
    return m_ClipMaker.AddStillClip(position);
}

AnimationClip* AnimatorRigFixture::MovingClip(const Vector3f& from, const Vector3f& to, bool root)
{
    return m_ClipMaker.AddClip(from, to, root);
}

AnimationPlayableOutput* AnimatorRigFixture::AddClipOutput(Animator& animator, AnimationClip* clip, float weight, AnimationClipPlayable** made)
{
    PlayableGraph* graph = NewGraph();
    AnimationClipPlayable* playable = AnimationClipPlayable::Create(graph);
    playable->SetClip(clip);
    AnimationPlayableOutput* output = AnimationPlayableOutput::Create(graph, "Second");
    output->SetWeight(weight);
    output->SetSourcePlayable(playable);
    output->SetTarget(&animator);
    // Game time, as the Animator's own graph runs.
    graph->SetTimeUpdateMode(1);
    // Read once here: changing the Animator's update mode afterwards leaves this graph in its old
    // phase.
    graph->SetUpdatePhase(animator.GetUpdateMode() == Animator::kUpdateAnimatePhysics ? kDirectorFixedUpdate : kDirectorAnimationBegin);
    graph->Play();
    if (made != nullptr)
        *made = playable;
    return output;
}

void AnimatorRigFixture::Frame(float deltaTime)
{
    DirectorManager& director = GetDirectorManager();
    // Both clocks get the same delta, so one call is one fixed step and one game step.
    director.SampleFixedTime(1.0f, deltaTime, deltaTime);
    director.RunPhase(kDirectorFixedUpdate);
    director.RunPhase(kDirectorFixedUpdatePostPhysics);
    director.SampleTime(1.0f, deltaTime, deltaTime, kNoAudioReading);
    director.RunPhase(kDirectorAnimationBegin);
    director.RunPhase(kDirectorAnimationEnd);
}

Vector3f AnimatorRigFixture::APosition() const
{
    // Local to the parent, so motion of the rig itself does not show here.
    return m_A->GetTransformPtr()->GetLocalPosition();
}
