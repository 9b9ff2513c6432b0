// The legacy animation component on a small hierarchy: its states' curves sampled and blended by
// layer and weight onto transforms and activity, additive states on top, bindings dropped when a
// target dies, and the play, queue and stop requests with the queue's turn-taking and the
// clean-up of clones.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Tests/Support/StoredFormSupport.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Two equal keys, so the curve gives the same value at any time within its length and a test need
// not care when it is sampled.
AnimationCurveVec3 ConstantVector(const Vector3f& value, float length = 1.0f)
{
    AnimationCurveVec3 curve;
    curve.AddKey(KeyframeTpl<Vector3f>(0.0f, value));
    curve.AddKey(KeyframeTpl<Vector3f>(length, value));
    return curve;
}

AnimationCurveVec3 LinearVector(const Vector3f& from, const Vector3f& to, float length = 1.0f)
{
    AnimationCurveVec3 curve;
    KeyframeTpl<Vector3f> a(0.0f, from);
    KeyframeTpl<Vector3f> b(length, to);
    // Gives the slopes between the two keys the slope of the line through them, which makes the
    // curve straight: from y 0 to y 1 in one second the slope is 1, and at 0.5 the value is 0.5.
    // The length must not be 0.
    a.outSlope = b.inSlope = (to - from) * (1.0f / length);
    curve.AddKey(a);
    curve.AddKey(b);
    return curve;
}

AnimationCurveQuat ConstantRotation(const Quaternionf& q)
{
    AnimationCurveQuat curve;
    curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, q));
    curve.AddKey(KeyframeTpl<Quaternionf>(1.0f, q));
    return curve;
}

AnimationCurve ConstantFloat(float value)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, value));
    curve.AddKey(Keyframe(1.0f, value));
    return curve;
}

void ExpectVector(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// "Actor" (with the Animation) over "Body", "Arm" and "Flag"; clips made by the test are legacy,
// one second long, and destroyed with the fixture.
class AnimationFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The component names form a list that ends at nullptr.
        m_Root = CreateGameObject("Actor", true, "Transform", "Animation", nullptr);
        m_Animation = m_Root->QueryComponent<Animation>();
        m_Body = Child("Body");
        m_Arm = Child("Arm");
        m_Flag = Child("Flag");
    }
    void TearDown() override
    {
        // The root goes first, so the component is gone before the clips it plays. The clip list
        // keeps its dead pointers, so a test that calls SetUp again has to clear it.
        DestroyObjectImmediately(m_Root);
        for (AnimationClip* clip : m_Clips)
            DestroyObjectImmediately(clip);
    }
    GameObject* Child(const char* name)
    {
        GameObject* child = CreateGameObject(name, true, "Transform", nullptr);
        child->GetTransformPtr()->SetParent(m_Root->GetTransformPtr());
        return child;
    }
    AnimationClip* NewClip(const char* name, int32_t wrapMode = 0)
    {
        AnimationClip* clip = CreateObject<AnimationClip>();
        clip->SetName(name);
        clip->SetLegacy(true);
        clip->SetWrapMode(wrapMode);
        m_Clips.push_back(clip);
        return clip;
    }
    // Hands over the clips made so far, so it belongs after the last NewClip and before Pose,
    // which looks states up by clip name.
    void Attach(AnimationClip* defaultClip = nullptr) { m_Animation->SetClips(defaultClip, m_Clips); }
    // Enables the named state at the given weight, layer and time.
    AnimationState* Pose(const char* name, float weight, int32_t layer = 0, float time = 0.5f, int32_t blendMode = 0)
    {
        AnimationState* state = m_Animation->GetState(core::string(name));
        // ASSERT_ macros need a function that returns void, so this one reports the failure and
        // returns null by hand.
        EXPECT_NE(state, nullptr) << name;
        if (state == nullptr)
            return nullptr;
        state->SetEnabled(true, At(0.0));
        state->SetWeightImmediate(weight, false);
        state->SetLayer(layer);
        state->SetBlendMode(blendMode);
        state->SetTime(time);
        return state;
    }
    // The time manager's clock does not move in these tests: steps are measured from it, as states
    // that start restart their clocks on it.
    static double At(double seconds) { return AnimationState::GetGlobalTime() + seconds; }
    Vector3f Position(GameObject* object) { return object->GetTransformPtr()->GetLocalPosition(); }

    GameObject *m_Root = nullptr, *m_Body = nullptr, *m_Arm = nullptr, *m_Flag = nullptr;
    Animation* m_Animation = nullptr;
    std::vector<AnimationClip*> m_Clips;
};
// Adds nothing to the fixture; the two derived classes only sort the tests into two suites.
class LegacyPoseBlendingApply : public AnimationFixture
{
};
class AnimationComponent : public AnimationFixture
{
};
}

TEST_F(LegacyPoseBlendingApply, LayersOverrideAndStatesShareByWeight)
{
    struct Posed
    {
        const char* name;
        float weight;
        int32_t layer;
    };
    struct Case
    {
        const char* what;
        std::vector<Posed> poses;
        Vector3f body;
        Vector3f arm;
    };
    // A and B move Body to x and y, C (meant for a higher layer) moves Body to z; only A moves Arm.
    const Case cases[] = {
        {"two equal states share", {{"A", 1.0f, 0}, {"B", 1.0f, 0}}, Vector3f(0.5f, 0.5f, 0.0f), Vector3f(2.0f, 0.0f, 0.0f)},
        {"light equal states are normalized", {{"A", 0.2f, 0}, {"B", 0.2f, 0}}, Vector3f(0.5f, 0.5f, 0.0f), Vector3f(2.0f, 0.0f, 0.0f)},
        {"a full upper layer hides the lower where it animates", {{"A", 1.0f, 0}, {"C", 1.0f, 1}}, Vector3f(0.0f, 0.0f, 1.0f),
         Vector3f(2.0f, 0.0f, 0.0f)},
        {"a partial upper layer leaves the rest", {{"A", 1.0f, 0}, {"C", 0.4f, 1}}, Vector3f(0.6f, 0.0f, 0.4f), Vector3f(2.0f, 0.0f, 0.0f)},
        {"a lone light state applies in full", {{"B", 0.3f, 0}}, Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        NewClip("A")->AddPositionCurve(ConstantVector(Vector3f(1.0f, 0.0f, 0.0f)), core::string("Body"));
        // The list's last entry is the clip NewClip has just made, so A gets a second curve here.
        m_Clips.back()->AddPositionCurve(ConstantVector(Vector3f(2.0f, 0.0f, 0.0f)), core::string("Arm"));
        NewClip("B")->AddPositionCurve(ConstantVector(Vector3f(0.0f, 1.0f, 0.0f)), core::string("Body"));
        NewClip("C")->AddPositionCurve(ConstantVector(Vector3f(0.0f, 0.0f, 1.0f)), core::string("Body"));
        Attach();
        for (const Posed& pose : c.poses)
            Pose(pose.name, pose.weight, pose.layer);
        m_Animation->UpdateAnimation(At(0.0));
        // Equal weights split Body evenly: half of (1, 0, 0) and half of (0, 1, 0). Weights of 0.2
        // each are scaled up to the same halves. C at 0.4 on the upper layer takes 0.4 and leaves
        // 0.6 to A. Arm is animated by A alone, so it gets the full 2 whatever B and C do, and
        // stays at 0 when only B plays.
        ExpectVector(Position(m_Body), c.body, c.what);
        ExpectVector(Position(m_Arm), c.arm, c.what);
        // Builds a new hierarchy for the next case, so no position or state carries over. The
        // clear in between keeps the destroyed clips out of the next Attach.
        TearDown();
        m_Clips.clear();
        SetUp();
    }
}

TEST_F(LegacyPoseBlendingApply, RotationsAlignHemispheresAndBoolsFollowTheBoolRule)
{
    const float h = std::sqrt(0.5f);
    // A turn of 90 degrees about y: the sine and cosine of the half angle, 45 degrees, are both h,
    // about 0.7071.
    const Quaternionf quarter(0.0f, h, 0.0f, h);
    NewClip("Near")->AddRotationCurve(ConstantRotation(quarter), core::string("Body"));
    m_Clips.back()->AddFloatCurve(ConstantFloat(0.0f), core::string("Flag"), GameObject::GetTypeStatic(), core::string("m_IsActive"));
    // The negated quaternion is the same rotation. Summed with the first at equal weight and
    // without aligning signs, it would cancel to zero.
    NewClip("Far")->AddRotationCurve(ConstantRotation(-quarter), core::string("Body"));
    m_Clips.back()->AddFloatCurve(ConstantFloat(1.0f), core::string("Flag"), GameObject::GetTypeStatic(), core::string("m_IsActive"));
    // Euler degrees in the scripting order: a quarter turn about y.
    NewClip("Euler")->AddEulerCurve(ConstantVector(Vector3f(0.0f, 90.0f, 0.0f)), core::string("Arm"));
    Attach();
    // Starts inactive, so the active flag checked at the end can only come from the blend.
    m_Flag->SetSelfActive(false);
    Pose("Near", 1.0f);
    Pose("Far", 1.0f);
    Pose("Euler", 1.0f);
    m_Animation->UpdateAnimation(At(0.0));

    const Quaternionf body = m_Body->GetTransformPtr()->GetLocalRotation();
    // Absolute values, because either sign stands for the same rotation and the blend may give
    // either one.
    EXPECT_NEAR(std::fabs(body.y), h, 1e-5f) << "q and -q blend to q, not to nothing";
    EXPECT_NEAR(std::fabs(body.w), h, 1e-5f);
    const Quaternionf arm = m_Arm->GetTransformPtr()->GetLocalRotation();
    EXPECT_NEAR(std::fabs(arm.y), h, 1e-5f);
    EXPECT_NEAR(std::fabs(arm.w), h, 1e-5f);
    EXPECT_TRUE(m_Flag->IsSelfActive()) << "0 and 1 at equal weights sum to 0.5, outside the bool rule's band";
}

TEST_F(LegacyPoseBlendingApply, AdditiveStatesAddTheirClampedOffsetOnTop)
{
    NewClip("Base")->AddPositionCurve(ConstantVector(Vector3f(1.0f, 0.0f, 0.0f)), core::string("Body"));
    // The 5 in x must not show up: an additive state contributes its difference from the first
    // key, here at most (0, 1, 0), so Body keeps the x of 1 from Base.
    NewClip("Nod")->AddPositionCurve(LinearVector(Vector3f(5.0f, 0.0f, 0.0f), Vector3f(5.0f, 1.0f, 0.0f)), core::string("Body"));
    Attach();
    Pose("Base", 1.0f);
    // Blend mode 1 is the additive one. At time 1 the offset is the full (0, 1, 0); the weight of
    // 2 is clamped to 1, otherwise y would come out as 2.
    AnimationState* nod = Pose("Nod", 2.0f, 0, 1.0f, 1);
    m_Animation->UpdateAnimation(At(0.0));
    ExpectVector(Position(m_Body), Vector3f(1.0f, 1.0f, 0.0f), "weight 2 adds the offset from the first key once");

    nod->SetWeightImmediate(0.5f, false);
    // Half a second along the straight curve the offset is 0.5, and at weight 0.5 it adds 0.25 to
    // y.
    nod->SetTime(0.5f);
    m_Animation->UpdateAnimation(At(0.0));
    ExpectVector(Position(m_Body), Vector3f(1.0f, 0.25f, 0.0f), "half the offset at half the clip");
}

TEST_F(LegacyPoseBlendingApply, ManyStatesBlendOverTheWholeListAsTheSlotsDo)
{
    // State k moves Body to (k, 0, 0); at equal weights the blend is their mean either way.
    for (int count : {32, 33})
    {
        for (int k = 0; k < count; ++k)
        {
            // Counting from 100 gives names of equal length, S100 to S132, so their text order is
            // also their number order.
            const std::string name = "S" + std::to_string(100 + k);
            NewClip(name.c_str())->AddPositionCurve(ConstantVector(Vector3f(float(k), 0.0f, 0.0f)), core::string("Body"));
        }
        Attach();
        for (int k = 0; k < count; ++k)
            Pose(("S" + std::to_string(100 + k)).c_str(), 1.0f);
        m_Animation->UpdateAnimation(At(0.0));
        // The mean of 0 to count - 1 is 15.5 for 32 states and 16 for 33. Losing the last of the
        // 33 would give 15.5 again, far outside the tolerance.
        EXPECT_NEAR(Position(m_Body).x, float(count - 1) * 0.5f, 1e-4f) << count << " states";
        TearDown();
        m_Clips.clear();
        SetUp();
    }
}

TEST_F(LegacyPoseBlendingApply, ADestroyedTargetDropsTheBindingsAndTheRestStillPlays)
{
    NewClip("A")->AddPositionCurve(ConstantVector(Vector3f(1.0f, 0.0f, 0.0f)), core::string("Body"));
    m_Clips.back()->AddPositionCurve(ConstantVector(Vector3f(2.0f, 0.0f, 0.0f)), core::string("Arm"));
    Attach();
    Pose("A", 1.0f);
    m_Animation->UpdateAnimation(At(0.0));
    EXPECT_EQ(m_Animation->GetBoundCurves().size(), 2u);
    DestroyObjectImmediately(m_Arm);
    m_Arm = nullptr;
    // Moved away from the animated value, so the check below proves a new write and not the
    // position left by the first update.
    m_Body->GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
    m_Animation->UpdateAnimation(At(0.0));
    EXPECT_EQ(m_Animation->GetBoundCurves().size(), 1u) << "rebound without the dead target";
    ExpectVector(Position(m_Body), Vector3f(1.0f, 0.0f, 0.0f), "the living target is still written");
}

TEST_F(AnimationComponent, QueuedClonesWaitForClampedStatesAndGoWhenTheyFinish)
{
    NewClip("Loop", AnimationState::kWrapLoop)->AddPositionCurve(ConstantVector(Vector3f(1.0f, 0.0f, 0.0f)), core::string("Body"));
    NewClip("Once", AnimationState::kWrapClamp)->AddPositionCurve(LinearVector(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f)),
                                                                 core::string("Body"));
    Attach();
    AnimationState* loop = Pose("Loop", 1.0f, 0, 0.0f);
    // Taken before the clone exists, because this is the count the component must return to once
    // the clone has finished.
    const int states = m_Animation->GetStateCount();
    AnimationState* clone = m_Animation->PlayQueued(core::string("Once"), Animation::kCompleteOthers, Animation::kStopSameLayer);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetName(), core::string("Once - Queued Clone"));
    // The last step lies beyond the clip's one second, where a clamped state would have ended and
    // let the clone start.
    for (double t : {0.25, 0.5, 2.0})
    {
        m_Animation->UpdateAnimation(At(t));
        EXPECT_FALSE(clone->IsEnabled()) << "a looping state never finishes";
    }
    loop->Stop();
    m_Animation->UpdateAnimation(At(2.25));
    EXPECT_TRUE(clone->IsEnabled()) << "with no enabled state the clone starts at once";
    EXPECT_EQ(m_Animation->GetQueuedCount(), 0);
    // The clone's clock started on the time manager's, which stands still here.
    m_Animation->UpdateAnimation(At(0.5));
    // Half a second into the straight line from y 0 to y 1. Loop has been stopped, so the clone
    // alone sets the position.
    EXPECT_NEAR(Position(m_Body).y, 0.5f, 1e-5f);
    // Past the end of the one-second clamped clip, so the clone stops in this update.
    m_Animation->UpdateAnimation(At(1.5));
    EXPECT_EQ(m_Animation->GetStateCount(), states) << "the finished clone is destroyed in the update it stops";
    EXPECT_FALSE(m_Animation->IsPlaying(core::string("Once")));
}

TEST_F(AnimationComponent, PlayModeOneQueuesAndStopDropsClonesThatNeverStarted)
{
    NewClip("Walk", AnimationState::kWrapLoop)->AddPositionCurve(ConstantVector(Vector3f(1.0f, 0.0f, 0.0f)), core::string("Body"));
    NewClip("Jump", AnimationState::kWrapClamp)->AddPositionCurve(ConstantVector(Vector3f(0.0f, 1.0f, 0.0f)), core::string("Body"));
    Attach();
    const int states = m_Animation->GetStateCount();
    // The request is queued even though nothing else is playing; a queued clone is started by an
    // update and not by the call.
    m_Animation->Play(core::string("Jump"), Animation::kPlayModeQueue);
    EXPECT_EQ(m_Animation->GetQueuedCount(), 1);
    EXPECT_EQ(m_Animation->GetStateCount(), states + 1);
    EXPECT_TRUE(m_Animation->GetState(core::string("Jump - Queued Clone")) != nullptr);

    // The way a controller switches states each frame: play, queue, stop.
    for (int i = 0; i < 1000; ++i)
    {
        m_Animation->Play(core::string("Walk"), Animation::kStopSameLayer);
        // Each round leaves a clone that has not started when Stop comes. If Stop let it stay, the
        // rounds would pile up a thousand extra states.
        m_Animation->PlayQueued(core::string("Jump"), Animation::kCompleteOthers, Animation::kStopSameLayer);
        m_Animation->Stop();
        m_Animation->UpdateAnimation(At(double(i) * 0.01));
    }
    EXPECT_EQ(m_Animation->GetQueuedCount(), 0);
    // The count dates from before the first queued Play, so that clone has to be gone as well.
    EXPECT_EQ(m_Animation->GetStateCount(), states) << "stopped clones are destroyed";
}

TEST_F(AnimationComponent, CrossFadesMoveWeightsOverTheFadeAndPlayingAStrangerFails)
{
    NewClip("Idle", AnimationState::kWrapLoop)->AddPositionCurve(ConstantVector(Vector3f(0.0f, 0.0f, 0.0f)), core::string("Body"));
    NewClip("Run", AnimationState::kWrapLoop)->AddPositionCurve(ConstantVector(Vector3f(4.0f, 0.0f, 0.0f)), core::string("Body"));
    Attach();
    AnimationState* idle = m_Animation->GetState(core::string("Idle"));
    AnimationState* run = m_Animation->GetState(core::string("Run"));
    idle->SetEnabled(true, At(0.0));
    // A fade of length 0 brings Idle to full weight at once, so the one-second fade to Run starts
    // from weights 1 and 0.
    m_Animation->CrossFadeState(*idle, Animation::kStopSameLayer, true, 0.0f);
    m_Animation->UpdateAnimation(At(0.0));
    m_Animation->CrossFadeState(*run, Animation::kStopSameLayer, true, 1.0f);
    m_Animation->UpdateAnimation(At(0.5));
    EXPECT_NEAR(run->GetWeight(), 0.5f, 1e-4f);
    EXPECT_NEAR(idle->GetWeight(), 0.5f, 1e-4f);
    // Halfway through the fade both weigh 0.5: 0.5 * 0 + 0.5 * 4 = 2.
    EXPECT_NEAR(Position(m_Body).x, 2.0f, 1e-3f);
    m_Animation->UpdateAnimation(At(1.5));
    EXPECT_FALSE(idle->IsEnabled()) << "the faded-out state stops";
    EXPECT_NEAR(Position(m_Body).x, 4.0f, 1e-3f) << "its pose at the stop is applied once, at the floor weight";
    // One update later Idle no longer contributes, so x has to meet the tighter tolerance.
    m_Animation->UpdateAnimation(At(1.75));
    EXPECT_NEAR(Position(m_Body).x, 4.0f, 1e-5f);

    LogCapture log;
    // Made on the stack and never added to the component, so the request must be refused with a
    // message in the log.
    AnimationState stranger;
    m_Animation->CrossFadeState(stranger, Animation::kStopSameLayer, true, 0.0f);
    EXPECT_NE(log.Text().find("could not be played because it is not attached to the animation component!"), std::string::npos);
}

TEST_F(AnimationComponent, TheManagerUpdatesListedComponentsAndCullingWaitsForARenderer)
{
    ASSERT_NE(GetAnimationManagerPtr(), nullptr) << "made by the class's set-up";
    // A constant curve, so the expected pose does not depend on the time at which the manager
    // samples it.
    NewClip("Walk", AnimationState::kWrapLoop)->AddPositionCurve(ConstantVector(Vector3f(1.0f, 2.0f, 3.0f)), core::string("Body"));
    Attach(m_Clips[0]);
    EXPECT_FALSE(m_Animation->IsInManager()) << "no states yet";
    m_Animation->OnAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_TRUE(m_Animation->IsPlaying(core::string("Walk"))) << "the default clip plays when made";
    EXPECT_TRUE(m_Animation->IsInManager());
    GetAnimationManagerPtr()->Update();
    ExpectVector(Position(m_Body), Vector3f(1.0f, 2.0f, 3.0f), "the late step's list samples it");

    m_Animation->SetEnabled(false);
    EXPECT_FALSE(m_Animation->IsInManager());
    m_Animation->SetEnabled(true);
    EXPECT_TRUE(m_Animation->IsInManager());

    // Culling by renderers with none in the hierarchy: never listed, never animated.
    m_Animation->SetCullingType(Animation::kCullingBasedOnRenderers);
    m_Animation->OnAfterLoad(kDefaultAwakeFromLoad);
    // Asks directly to be listed. The request must be turned down while culling goes by renderers
    // and there are none.
    m_Animation->AddToManager();
    EXPECT_FALSE(m_Animation->IsInManager());
    // Reset so that a write by the manager would show; the animated position is (1, 2, 3).
    m_Body->GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
    GetAnimationManagerPtr()->Update();
    ExpectVector(Position(m_Body), Vector3f(0.0f, 0.0f, 0.0f), "a culled component is not sampled");

    // A renderer that becomes visible lists it and brings the pose up to date at once.
    AddComponentByName(*m_Arm, "MeshRenderer", nullptr);
    // Loaded again after the renderer was added, so that the component takes it up and follows its
    // visibility.
    m_Animation->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_FALSE(m_Animation->IsInManager()) << "the renderer is not visible";
    Renderer* renderer = m_Arm->QueryComponent<Renderer>();
    ASSERT_NE(renderer, nullptr);
    // Sent by hand, as nothing is drawn in this test. No manager update comes before the position
    // check, so the event itself must have sampled the pose.
    Object::InvokeEvent(renderer, kBecameVisibleEvent);
    EXPECT_TRUE(m_Animation->IsInManager());
    ExpectVector(Position(m_Body), Vector3f(1.0f, 2.0f, 3.0f), "sampled as it became visible");
    Object::InvokeEvent(renderer, kBecameInvisibleEvent);
    EXPECT_FALSE(m_Animation->IsInManager());
    DestroyObjectImmediately(renderer);
    m_Animation->OnAfterLoad(kDefaultAwakeFromLoad); // walks the culling renderers: the dead one is gone
    EXPECT_FALSE(m_Animation->IsInManager());
}

namespace
{
// The Animation as version 2 stored it: an animate-only-if-visible flag before the culling type.
struct OldAnimation
{
    uint8_t m_Enabled = 1;
    PPtr<Object> m_Animation;
    dynamic_array<PPtr<Object>> m_Animations{kMemTempAlloc};
    int32_t m_WrapMode = 2;
    // The test reads this back as false in every case, which also shows that the fields before the
    // culling data stay in step.
    bool m_PlayAutomatically = false;
    bool m_AnimatePhysics = true;
    bool m_AnimateOnlyIfVisible = true;
    int32_t m_CullingType = 0;
    int version = 2;

    static const char* GetTypeString() { return "Animation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(m_Animation, "m_Animation");
        transfer.Transfer(m_Animations, "m_Animations");
        transfer.Align();
        transfer.Transfer(m_WrapMode, "m_WrapMode");
        transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically");
        transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
        // Each version stores just one form of the culling setting: version 2 the flag, ahead of
        // the padding, and other versions the number, behind it.
        if (version == 2)
            transfer.Transfer(m_AnimateOnlyIfVisible, "m_AnimateOnlyIfVisible");
        transfer.Align();
        if (version != 2)
            transfer.Transfer(m_CullingType, "m_CullingType");
    }
};
}

TEST_F(AnimationComponent, OldStoredFormsReadTheirCullingAsTypeOne)
{
    TypeTree tree;
    SerializedFile::GenerateTypeTree(*m_Animation, tree, 0);
    EXPECT_NE(StoredFormSupport::Describe(tree, "", 1).find("Base (Animation)"), std::string::npos);
    EXPECT_NE(StoredFormSupport::Describe(tree, "", 1).find(" v3\n"), std::string::npos);

    struct Case
    {
        const char* what;
        int version;
        bool onlyIfVisible;
        int32_t culling;
        int32_t expected;
    };
    // The old flag becomes type 1 when set and 0 when not. Stored types 2 and 3 both turn into 1,
    // while 0 stays 0.
    const Case cases[] = {
        {"version 2 animating only if visible", 2, true, 0, 1},
        {"version 2 always animating", 2, false, 0, 0},
        {"stored culling type 3", 3, false, 3, 1},
        {"stored culling type 2", 3, false, 2, 1},
        {"stored culling type 0", 3, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        OldAnimation old;
        old.version = c.version;
        old.m_AnimateOnlyIfVisible = c.onlyIfVisible;
        old.m_CullingType = c.culling;
        TypeTree stored;
        // Made anew for each case, because the version decides which fields the tree holds.
        GenerateTestTypeTree(old, stored);
        // 7 is not an expected result of any case, so a read that left the type untouched would
        // fail.
        m_Animation->SetCullingType(7);
        SafeReadBytes(*m_Animation, WriteBinary(old), stored);
        EXPECT_EQ(m_Animation->GetCullingType(), c.expected) << c.what;
        EXPECT_FALSE(m_Animation->GetPlayAutomatically()) << c.what;
    }
}
