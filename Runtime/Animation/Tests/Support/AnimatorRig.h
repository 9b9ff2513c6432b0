#pragma once
// A small generic rig for the Animator's tests: "Rig" over "A" and "B" with an Animator on "Rig",
// clips that move "A" (and scale "B") made through the playables' binding helper, the shared test
// controller over them, second graphs whose outputs target the Animator, and director frames run
// through the real phases. Everything it made is destroyed with it.
#include <vector>
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Tests/Support/AnimationBindingRecord.h"
#include "Runtime/Director/Core/Tests/DirectorTestSupport.h"
#include "Runtime/Math/Vector3.h"

class AnimationClip;
class AnimationClipPlayable;
class AnimationPlayableOutput;
class GameObject;
class Transform;

class AnimatorRigFixture : public DirectorGraphFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The three clips of the test controller: clip i moves "A" from 0 to (i + 1, 0, 0) in a second.
    const std::vector<AnimationClip*>& ControllerClips();
    // The test controller (oneLayer: its base layer alone, one motion per state), without
    // behaviours, over the controller clips or the three clips given (which may repeat).
    AnimatorController* MakeController(bool oneLayer, const std::vector<AnimationClip*>* clips = nullptr);
    // A clip holding "A" at the position; with root also the rig's own position.
    AnimationClip* StillClip(const Vector3f& position);
    AnimationClip* MovingClip(const Vector3f& from, const Vector3f& to, bool root = false);
    // A second playing graph with one clip playable whose output targets the Animator.
    AnimationPlayableOutput* AddClipOutput(Animator& animator, AnimationClip* clip, float weight, AnimationClipPlayable** playable = nullptr);
    // One frame of the director: time, then the four phases the Animators run in.
    void Frame(float deltaTime);
    // A rig of its own (a second root) with an Animator.
    GameObject& MakeRig(const char* name, Animator*& animator);

    Vector3f APosition() const;

    GameObject* m_Rig = nullptr;
    GameObject* m_A = nullptr;
    GameObject* m_B = nullptr;
    Animator* m_Animator = nullptr;
    TestAnimationBindings m_ClipMaker;
    std::vector<AnimationClip*> m_ControllerClips;
    std::vector<Object*> m_Made;
};
