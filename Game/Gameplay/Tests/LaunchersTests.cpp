// The launchers over real rigid bodies and balls: the plain launcher pushes and gives state 3, a
// switching one alternates on 5 s and off 3 s (first on in its first update) and pushes only while
// on, one of another mode never pushes, and the state pickup gives its state and goes. What stays
// inside a switching launcher by kind: actors thrown or slowed, pickups broken or pushed.
#include <string>
#include <vector>
#include "Game/Gameplay/Actors/ActorController.h"
#include "Game/Gameplay/Balls/BallBody.h"
#include "Game/Gameplay/Collectibles/Collectible.h"
#include "Game/Gameplay/Movers/SwingBase.h"
#include "Game/Gameplay/Launchers/Launcher.h"
#include "Game/Gameplay/Launchers/StatePickup.h"
#include "Game/Gameplay/Launchers/SwitchingLauncherBase.h"
#include "Game/Gameplay/Tests/PropsTestSupport.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"

using namespace PropsTestSupport;
using ZelkoEngine::Vector3;

namespace
{
// Enter and Stay deliver trigger messages by hand, Frame advances the scripts by 0.25 s and
// StepPhysics turns the pushes into velocity. A speed is therefore read only after a physics step,
// while a ball's state can be read right after the message.
class LaunchersTest : public PropsTest
{
protected:
    void TearDown() override
    {
        // The base teardown comes first, so that the materials are not destroyed while the balls'
        // renderers may still be using them.
        PropsTest::TearDown();
        for (::Object* object : m_Natives)
            DestroyObjectImmediately(object);
    }

    ::GameObject* Native(ZGameObject* object) { return static_cast<::GameObject*>(object->GetNativePointer()); }

    // A ball with its body, renderer (one material) and state light, started.
    BallBody* Ball(Vector3 at)
    {
        ZGameObject* ball = Body(GameNames::BallName, GameNames::BallTag);
        ball->get_transform()->set_position(at);
        AddComponentsByName(*Native(ball), "MeshRenderer", nullptr);
        ::Material* material = ::Material::CreateFromShader(nullptr, 0);
        // The material is created natively and belongs to the test; without this entry TearDown
        // would not destroy it.
        m_Natives.push_back(material);
        ::Renderer* renderer = Native(ball)->QueryComponent<::Renderer>();
        // The slot has to exist before a material can be put at index 0.
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        BallBody* body = ball->AddComponent<BallBody>();
        ZGameObject* glow = Make("BallLight");
        // The light sits on an object of its own and is assigned before the tests run the ball's
        // first frame.
        body->stateLight = glow->AddComponent<ZelkoEngine::Light>();
        return body;
    }

    // The launcher's object: a trigger facing +z with an audio source.
    ZGameObject* LauncherObject(const char* name)
    {
        ZGameObject* object = Trigger(name);
        object->AddComponent<ZelkoEngine::AudioSource>();
        return object;
    }

    ZGameObject* Effect()
    {
        ZGameObject* effect = Make("LauncherEffect");
        AddComponentsByName(*Native(effect), "ParticleSystem", nullptr);
        return effect;
    }

    // Only for objects made by Effect(): the particle system is used without a null check.
    bool Playing(ZGameObject* effect) { return Native(effect)->QueryComponent<::ParticleSystem>()->IsPlaying(); }

    // The launchers here are left unturned, so their forward axis is the world's +z and this
    // component is the whole push.
    static float SpeedZ(BallBody* ball) { return Rigid(ball->get_gameObject())->get_velocity().z; }

    std::vector<::Object*> m_Natives;
};
}

TEST_F(LaunchersTest, ThePlainLauncherPushesAnEnteringBallForwardAndGivesItState3)
{
    BallBody* ball = Ball({0, 0, 0});
    ZGameObject* object = LauncherObject("Launcher");
    Launcher* launcher = object->AddComponent<Launcher>();
    Frame();
    EXPECT_FLOAT_EQ(launcher->force, 500.0f);

    Enter(object, ball->get_gameObject());
    EXPECT_EQ(ball->state, 3);
    StepPhysics();
    // Kept as the baseline: the second reading has to exceed it, which shows that staying inside
    // adds speed and does not just keep it.
    const float entered = SpeedZ(ball);
    EXPECT_GT(entered, 1.0f) << "pushed along the launcher's forward axis";
    Stay(object, ball->get_gameObject());
    StepPhysics();
    EXPECT_GT(SpeedZ(ball), entered) << "a ball staying inside is pushed on";
}

// Follows one full cycle at 0.25 s a frame. The switch falls on the frame after the period is used
// up, so each period is checked twice: still unchanged at its full length, and changed one frame
// later.
TEST_F(LaunchersTest, ASwitchingLauncherAlternatesOnAndOffAndPushesOnlyWhileOn)
{
    BallBody* ball = Ball({0, 0, 0});
    ZGameObject* object = LauncherObject("Thrower");
    ThrowingLauncher* launcher = object->AddComponent<ThrowingLauncher>();
    // Mode 1 is the alternating one. It is set before the first frame, since the first update
    // already acts on it.
    launcher->switchMode = 1;
    ZGameObject* effect = Effect();
    launcher->effect = effect;
    ZGameObject* lamp = Make("LauncherLight");
    launcher->light = lamp->AddComponent<ZelkoEngine::Light>();
    ::Light* light = static_cast<::Light*>(launcher->light->GetNativePointer());
    Frame(); // starts off with an expired timer: its first update turns it on
    EXPECT_TRUE(launcher->isOn);
    EXPECT_TRUE(Playing(effect));
    EXPECT_FLOAT_EQ(light->GetIntensity(), 2.0f);
    Enter(object, ball->get_gameObject());
    StepPhysics();
    EXPECT_EQ(ball->state, 1);
    EXPECT_GT(SpeedZ(ball), 1.0f);

    // 20 frames of 0.25 s make exactly 5 s, and the launcher is still on; the 21st frame turns it
    // off.
    Frame(20); // 5 s on
    EXPECT_TRUE(launcher->isOn);
    Frame();
    EXPECT_FALSE(launcher->isOn);
    EXPECT_FALSE(Playing(effect));
    EXPECT_FLOAT_EQ(light->GetIntensity(), 0.5f);
    // A second ball is needed because the first already has state 1 and speed from the push. A new
    // one starts at state 0 and at rest, so any effect of the launcher that is off would show.
    BallBody* late = Ball({0, 0, 3});
    // Gives the new ball its first frame and also uses 0.25 s of the off time, which the frame
    // count further down takes into account.
    Frame();
    Enter(object, late->get_gameObject());
    Stay(object, late->get_gameObject());
    StepPhysics();
    EXPECT_EQ(late->state, 0) << "off: the ball keeps its state";
    EXPECT_NEAR(SpeedZ(late), 0.0f, 1e-4f) << "and its speed";
    // With the single frame above these make 12 frames, or 3 s, and the launcher is still off; the
    // 13th turns it on.
    Frame(11); // 3 s off
    EXPECT_FALSE(launcher->isOn);
    Frame();
    EXPECT_TRUE(launcher->isOn);
}

TEST_F(LaunchersTest, ALauncherOfAnotherSwitchModeNeverPushes)
{
    BallBody* ball = Ball({0, 0, 0});
    ZGameObject* object = LauncherObject("Strong");
    StrongLauncher* launcher = object->AddComponent<StrongLauncher>();
    launcher->switchMode = 2;
    launcher->effect = Effect();
    // One second of updates: a launcher in mode 1 would have turned on in the first of them, so
    // being off here is due to the mode and not to a lack of time.
    Frame(4);
    EXPECT_FLOAT_EQ(launcher->force, 1000.0f);
    EXPECT_FALSE(launcher->isOn);
    Enter(object, ball->get_gameObject());
    Stay(object, ball->get_gameObject());
    StepPhysics();
    // Both an enter and a stay message were sent before the step, so neither path pushes while the
    // launcher is off.
    EXPECT_NEAR(SpeedZ(ball), 0.0f, 1e-4f);
}

TEST_F(LaunchersTest, AStatePickupGivesItsStateAndRemovesTheWholePickup)
{
    BallBody* ball = Ball({0, 0, 0});
    ZGameObject* pickup = Make("StatePickupRoot");
    ZGameObject* trigger = Trigger("StatePickupTrigger");
    // The component sits on a child trigger, so removing only its own object would leave the root
    // behind. The two counts at the end check that both are gone.
    trigger->get_transform()->SetParent(pickup->get_transform());
    StatePickup* state = trigger->AddComponent<StatePickup>();
    state->givesState5 = true;
    Frame();
    EXPECT_TRUE(state->initialized);
    Enter(trigger, ball->get_gameObject());
    EXPECT_EQ(ball->state, 5);
    // The state is given at once, but the removal is checked only after a frame.
    Frame();
    EXPECT_EQ(CountNamed("StatePickupRoot"), 0);
    EXPECT_EQ(CountNamed("StatePickupTrigger"), 0);
}

TEST_F(LaunchersTest, WhileOnTheThrowerThrowsActorsAndBreaksPickupsTheSlowerSlowsActorsAndPushesPickupsTheStrongOnePushesHarder)
{
    m_Effects->effectPrefab1 = Make("BigEffect");
    m_Effects->effectPrefab2 = Make("SmallEffect");
    // One scanner serves all cases and keeps counting across them, so each case compares against
    // its own starting count.
    TagScanner* scanner = Make(GameNames::TagScannerObjectName)->AddComponent<TagScanner>();
    enum Kind
    {
        kThrowing,
        kSlowing,
        kStrong
    };
    struct Case
    {
        Kind kind;
        int32_t switchMode;
        int32_t actorState;
        bool pickupBroken;
        float pickupPush; // the push of one physics step: force times step over mass 1
    };
    // Mode 0 stands for a launcher that is on, mode 2 for one that stays off. The expected pushes
    // are 8 * 0.02 = 0.16 for the slowing kind and 15 * 0.02 = 0.3 for the strong one. The push in
    // the throwing row of mode 0 is not compared, since a broken pickup's speed is skipped.
    const Case cases[] = {
        {kThrowing, 0, ActorController::kThrown, true, 0.0f},
        {kSlowing, 0, ActorController::kSlowed, false, 8.0f * 0.02f},
        {kStrong, 0, ActorController::kIdle, false, 15.0f * 0.02f},
        {kThrowing, 2, ActorController::kIdle, false, 0.0f}, // never on
        {kSlowing, 2, ActorController::kIdle, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " mode " + std::to_string(c.switchMode));
        ZGameObject* object = LauncherObject("Launcher");
        // Held by the base type, so that mode and effect are set in one place whatever the kind.
        SwitchingLauncherBase* launcher = nullptr;
        if (c.kind == kThrowing)
            launcher = object->AddComponent<ThrowingLauncher>();
        else if (c.kind == kSlowing)
            launcher = object->AddComponent<SlowingLauncher>();
        else
            launcher = object->AddComponent<StrongLauncher>();
        // Mode and effect are in place before the first frame, in which the launcher may turn on.
        launcher->switchMode = c.switchMode;
        launcher->effect = Effect();

        // An actor on its turning base, with its animation and sound source. It and the pickup stand
        // clear of the launcher's box, so that only the stay messages sent here reach the launcher.
        ZGameObject* base = Make("ActorBase");
        base->get_transform()->set_position(Vector3{30, 0, 0});
        base->AddComponent<SwingBase>();
        ZGameObject* actorObject = Body("Actor", GameNames::ActorTag);
        actorObject->get_transform()->SetParent(base->get_transform());
        AddComponentsByName(*Native(actorObject), "Animation", nullptr);
        actorObject->AddComponent<ZelkoEngine::AudioSource>();
        ActorController* actor = actorObject->AddComponent<ActorController>();

        ZGameObject* pickupObject = Body(GameNames::CollectibleObjectName, GameNames::PropATag);
        pickupObject->get_transform()->set_position(Vector3{-30, 0, 0});
        Collectible* pickup = pickupObject->AddComponent<Collectible>();
        // The pickup is handed the fixture's services and the shared scanner directly, before its
        // first frame.
        pickup->effects = m_Effects;
        pickup->points = m_Points;
        pickup->scanner = scanner;
        pickup->sounds = m_Sounds;
        const int32_t broken = scanner->GetCount();
        // This single frame starts the actor and the pickup and gives the launcher the update in
        // which it turns on.
        Frame();
        // Makes sure that a thrown or slowed state found below was caused by the stay message and
        // not by the setup.
        ASSERT_EQ(actor->state, ActorController::kIdle);

        // Stay messages alone are sent, without an enter first, so the effects on actors and
        // pickups have to come from the stay handling.
        Stay(object, actorObject);
        Stay(object, pickupObject);
        StepPhysics();
        EXPECT_EQ(actor->state, c.actorState);
        // Counts the breaks of this case only. The scanner already shows the break here, while the
        // object's removal is checked after the next frame.
        EXPECT_EQ(scanner->GetCount() - broken, c.pickupBroken ? 1 : 0);
        if (!c.pickupBroken)
        {
            EXPECT_NEAR(Rigid(pickupObject)->get_velocity().z, c.pickupPush, 1e-4f) << "along the launcher's forward axis";
        }
        Frame();
        EXPECT_EQ(ZelkoEngine::Object::op_Implicit(pickupObject), !c.pickupBroken);
        // Clears the case's objects so that the next case does not meet them; the actor goes with
        // its base, being its child.
        for (ZGameObject* gone : {object, base, pickupObject})
            Destroy(gone);
        // Tweens outlast a case unless stopped, and one still running could act during the next
        // case.
        Tween::Stop();
    }
}
