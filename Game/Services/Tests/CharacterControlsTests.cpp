// The character controls on a floor, driven by scripted sticks (their own updates off, values,
// taps and holding finger set by the test) and tilt: speeds and directions, jumps and their
// re-arming, camera turns, the pivot's slide, the spawn placement and the rolling ball.
#include <cmath>
#include "Game/Services/AccelRollControl.h"
#include "Game/Services/PivotRelativeControl.h"
#include "Game/Services/StickCharacterControl.h"
#include "Game/Services/StickCharacterControlB.h"
#include "Game/Services/TiltCharacterControl.h"
#include "Game/Services/Tests/TouchControlsTestSupport.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace TouchControlsTestSupport;
namespace Z = ZelkoEngine;

namespace
{
// Runs the character controls frame by frame and reads position, velocity and rotation back from
// the scene objects. The helpers build that scene: a walker with a controller, sticks that keep
// whatever the test writes into them, and a pivot that doubles as the camera. A test sets stick
// fields or queues a tilt, calls Step so the control can react, then measures. Thirty steps make
// one second, which is how 50 degrees a second becomes 50 degrees after Step(30). Tests that
// measure a walker's speed or height take 10 steps first, so that it has landed.
class CharacterControlsTest : public TouchControlsTest
{
protected:
    void SetUp() override
    {
        TouchControlsTest::SetUp();
        MakeFloor();
    }

    // A stick whose value the test sets: its own update is off.
    TouchStick* ScriptedStick(const char* name)
    {
        Z::GameObject* object = Make(name);
        object->get_transform()->set_localScale(Z::Vector3{0, 0, 1});
        AddNative<GUITexture>(object, "GUITexture");
        TouchStick* stick = object->AddComponent<TouchStick>();
        // With the stick's own update running, it could overwrite the value, taps and finger that
        // a test has written.
        stick->set_enabled(false);
        return stick;
    }
    // Any tap count may go with the finger: the camera-relative control needs two taps for a jump,
    // while the side scroller's jump stick works with 0.
    static void Hold(TouchStick* stick, int32_t taps)
    {
        stick->activeFinger = 1;
        stick->taps = taps;
    }
    // A finger of -1 means that nobody holds the stick. Follow it with a Step before the next
    // Hold, or the control never sees the release.
    static void Let(TouchStick* stick)
    {
        stick->activeFinger = -1;
        stick->taps = 0;
    }

    // A standing character: a controller of height 2 whose feet are just above the floor.
    Z::GameObject* Character(const char* name)
    {
        Z::GameObject* object = Make(name);
        // Half the height of 2 is 1, so the feet start at 0.1 and the walker has to fall a little
        // before it is grounded.
        object->get_transform()->set_position(Z::Vector3{0, 1.1f, 0});
        AddNative<::CharacterController>(object, "CharacterController");
        return object;
    }
    // The camera-relative control with scripted sticks, its camera the pivot.
    StickCharacterControl* StickControl(Z::GameObject* walker)
    {
        StickCharacterControl* control = walker->AddComponent<StickCharacterControl>();
        control->moveStick = ScriptedStick("Move");
        control->rotateStick = ScriptedStick("Rotate");
        control->cameraPivot = Make("Pivot")->get_transform();
        // Movement is relative to the camera, so sharing one transform means that a turned pivot
        // also turns the walking direction.
        control->cameraTransform = control->cameraPivot;
        return control;
    }
    static Z::CharacterController* ControllerOf(Z::GameObject* object) { return object->GetComponent<Z::CharacterController>(); }
    // Drops the height, so that falling or jumping does not count towards a walking speed; the
    // world's z becomes the vector's y.
    static Z::Vector2 Flat(Z::Vector3 v) { return Z::Vector2{v.x, v.z}; }
};

TEST_F(CharacterControlsTest, TheStickControlWalksCameraRelativeAtOneSpeedAndTurnsThePivot)
{
    Z::GameObject* walker = Character("Walker");
    StickCharacterControl* control = StickControl(walker);
    Z::GameObject* pivot = control->cameraPivot->get_gameObject();
    Step(10);
    EXPECT_TRUE(ControllerOf(walker)->get_isGrounded()) << "settled on the floor";

    // The larger axis sets the speed: 5 x 0.8 = 4.0. The stick's length of about 0.854 would give
    // 4.27, outside the tolerance.
    control->moveStick->value = Z::Vector2{0.3f, -0.8f};
    Step(10);
    const Z::Vector3 velocity = ControllerOf(walker)->get_velocity();
    EXPECT_NEAR(Flat(velocity).get_magnitude(), 4.0f, 0.05f) << "5 x 0.8";
    // The quotient, -0.375, compares directions without depending on the speed.
    EXPECT_NEAR(velocity.x / velocity.z, 0.3f / -0.8f, 0.01f) << "backward-right";
    const Z::Vector3 facing = walker->get_transform()->get_forward();
    EXPECT_NEAR(facing.x / facing.z, 0.3f / -0.8f, 0.01f) << "the character faces its movement";

    control->moveStick->value = Z::Vector2{0, 0};
    control->rotateStick->value = Z::Vector2{1.0f, 0.5f};
    // Starting from zero angles makes the angles read one second later equal to the amounts
    // turned.
    pivot->get_transform()->set_eulerDegrees(Z::Vector3{0, 0, 0});
    Step(30);
    const Z::Vector3 turned = pivot->get_transform()->get_eulerDegrees();
    EXPECT_NEAR(turned.y, 50.0f, 0.1f) << "50 degrees a second about the world's up axis";
    EXPECT_NEAR(turned.x, 12.5f, 0.1f) << "25 x 0.5 about its own x axis";
}

TEST_F(CharacterControlsTest, ADoubleTapJumpsOnceUntilTheStickIsLetGoOnTheGround)
{
    Z::GameObject* walker = Character("Walker");
    StickCharacterControl* control = StickControl(walker);
    // The default 8 is below the gravity the step adds to every move (10 here): no lift-off.
    control->jumpSpeed = 16.0f;
    Step(10);
    const float ground = walker->get_transform()->get_position().y;

    // The finger stays down from here to the release further below; at first only the tap count
    // changes, so the jump is caused by the second tap and not by a new touch.
    Hold(control->rotateStick, 1);
    Step();
    EXPECT_NEAR(walker->get_transform()->get_position().y, ground, 0.01f) << "one tap does not jump";
    control->rotateStick->taps = 2;
    Step(5);
    EXPECT_GT(walker->get_transform()->get_position().y, ground + 0.3f) << "a double tap does";
    // Two seconds are enough to rise and land again. The stick still reports two taps on landing,
    // which is the state that must not start another jump.
    Step(60);
    EXPECT_TRUE(ControllerOf(walker)->get_isGrounded()) << "down again";
    Step(5);
    EXPECT_NEAR(walker->get_transform()->get_position().y, ground, 0.01f) << "still held: no second jump";
    Let(control->rotateStick);
    // This step shows the control a released stick while the walker stands on the ground. Without
    // it, the release and the new double tap would fall into the same frame and the jump would
    // stay locked.
    Step();
    Hold(control->rotateStick, 2);
    Step(5);
    EXPECT_GT(walker->get_transform()->get_position().y, ground + 0.3f) << "re-armed by letting go";
}

TEST_F(CharacterControlsTest, TheTiltControlWalksCharacterRelativeWithThreeSpeeds)
{
    Z::GameObject* walker = Character("Walker");
    TiltCharacterControl* control = walker->AddComponent<TiltCharacterControl>();
    control->moveStick = ScriptedStick("Move");
    control->cameraPivot = Make("Pivot")->get_transform();
    Step(10);
    const struct
    {
        Z::Vector2 stick;
        // Forward is 4, backward 1 and sideways 1, scaled by the larger axis: {0.2, 0.6} gives 4 x
        // 0.6 = 2.4, and {-1, 0.2} counts as sideways and gives 1 x 1. In {0.5, -0.5} the axes
        // tie, and either speed gives 0.5.
        float speed;
    } cases[] = {{{0.5f, -0.5f}, 0.5f}, {{0, 1}, 4.0f}, {{0, -1}, 1.0f}, {{0.2f, 0.6f}, 2.4f}, {{-1, 0.2f}, 1.0f}};
    for (const auto& c : cases)
    {
        control->moveStick->value = c.stick;
        // The walker is not reset between cases, so these steps also let the velocity of the
        // previous case give way to the new one.
        Step(6);
        EXPECT_NEAR(Flat(ControllerOf(walker)->get_velocity()).get_magnitude(), c.speed, 0.03f) << c.stick.x << ", " << c.stick.y;
    }
}

TEST_F(CharacterControlsTest, WithoutARotationStickTheTiltTurnsTheCharacterWhileGrounded)
{
    // Only its tilt reading is asked for: its object stays inactive.
    Z::GameObject* probe = Make("Probe");
    // Deactivated before the component is added, so the control gets no frame callbacks and can do
    // without a controller, a stick or a pivot.
    probe->SetActive(false);
    TiltCharacterControl* control = probe->AddComponent<TiltCharacterControl>();
    const struct
    {
        Z::Vector3 a;
        // The x turn takes 0.1 off the signed a.y, reverses the sign and divides by 0.9, so the
        // two sides differ: 0.5 gives -0.444 and -0.5 gives 0.667, while 0.05 gives none. In these
        // rows the y turn is zero at a.x = -0.5, positive at -0.7 and negative at -0.2, and it
        // vanishes once a.x or a.z is positive.
        float x, y;
    } cases[] = {
        {{0, 0.5f, 0}, -0.4f / 0.9f, 0},   {{0, -0.5f, 0}, 0.6f / 0.9f, 0}, {{0, 0.05f, 0}, 0, 0},
        {{-0.7f, 0, -0.5f}, 0, 0.25f},     {{-0.2f, 0, -0.5f}, 0, -0.5f},   {{-0.5f, 0, -0.5f}, 0, 0},
        {{0.7f, 0, -0.5f}, 0, 0},          {{-0.7f, 0, 0.5f}, 0, 0},
    };
    for (const auto& c : cases)
    {
        const Z::Vector2 turn = control->TiltTurn(c.a);
        EXPECT_NEAR(turn.x, c.x, 1e-5f) << c.a.x << ", " << c.a.y << ", " << c.a.z;
        EXPECT_NEAR(turn.y, c.y, 1e-5f) << c.a.x << ", " << c.a.y << ", " << c.a.z;
    }

    Z::GameObject* walker = Character("Walker");
    TiltCharacterControl* tilted = walker->AddComponent<TiltCharacterControl>();
    // No rotation stick is assigned, and that alone hands the turning to the tilt and the jump to
    // the move stick.
    tilted->moveStick = ScriptedStick("Move");
    tilted->cameraPivot = Make("Pivot")->get_transform();
    tilted->jumpSpeed = 16.0f;
    Step(10);
    walker->get_transform()->set_eulerDegrees(Z::Vector3{0, 0, 0});
    // The same reading as the second row of the table, so the turn is 0.667 and one second adds
    // about 33.3 degrees to the zeroed heading.
    PlayEvents("1 tilt 0 -0.5 0\n");
    Step(30);
    EXPECT_NEAR(walker->get_transform()->get_eulerDegrees().y, 0.6f / 0.9f * 50.0f, 0.2f) << "+0.667 x 50 degrees in a second";

    // Two taps on the move stick jump when there is no rotation stick.
    const float ground = walker->get_transform()->get_position().y;
    // A zero reading ends the turning before the jump is tested.
    ZelkoQueueAccelerationEvent(0.0f, 0.0f, 0.0f, VirtualClockTimeManager::Now());
    Hold(tilted->moveStick, 2);
    Step(5);
    EXPECT_GT(walker->get_transform()->get_position().y, ground + 0.3f);
}

TEST_F(CharacterControlsTest, ThePivotControlSlidesThePivotWithTheMovement)
{
    Z::GameObject* walker = Character("Walker");
    Z::GameObject* pivot = Make("Pivot");
    pivot->get_transform()->set_localPosition(Z::Vector3{0, 2, 0});
    PivotRelativeControl* control = walker->AddComponent<PivotRelativeControl>();
    control->moveStick = ScriptedStick("Move");
    control->rotateStick = ScriptedStick("Rotate");
    control->cameraPivot = pivot->get_transform();
    Step(10);
    // The pivot slides to the side opposite the movement: full right ends at x = -0.5. It needs
    // time to arrive, hence the three seconds of steps.
    control->moveStick->value = Z::Vector2{1, 0};
    Step(90);
    EXPECT_NEAR(Flat(ControllerOf(walker)->get_velocity()).get_magnitude(), 1.0f, 0.03f) << "sideways speed";
    EXPECT_NEAR(pivot->get_transform()->get_localPosition().x, -0.5f, 0.01f);
    // Compared exactly, because the slide works on x and z and must leave y untouched.
    EXPECT_EQ(pivot->get_transform()->get_localPosition().y, 2.0f) << "its height stays";
    // Changing direction must also undo the old offset: x returns to 0 while z moves to -0.75.
    control->moveStick->value = Z::Vector2{0, -1};
    Step(120);
    EXPECT_NEAR(pivot->get_transform()->get_localPosition().x, 0.0f, 0.01f);
    EXPECT_NEAR(pivot->get_transform()->get_localPosition().z, -0.75f, 0.01f);
}

TEST_F(CharacterControlsTest, TheSideScrollerRunsAlongXAndHoldingJumpJumpsOnce)
{
    Z::GameObject* runner = Character("Runner");
    StickCharacterControlB* control = runner->AddComponent<StickCharacterControlB>();
    control->moveStick = ScriptedStick("Move");
    control->jumpStick = ScriptedStick("Jump");
    Step(10);
    // The y value is deliberately the larger one. A control that scaled by the larger axis would
    // run at the wrong speed, but here x alone counts: 4 x -0.5 = -2.0.
    control->moveStick->value = Z::Vector2{-0.5f, 0.9f};
    Step(6);
    const Z::Vector3 velocity = ControllerOf(runner)->get_velocity();
    EXPECT_NEAR(velocity.x, -2.0f, 0.03f);
    EXPECT_NEAR(velocity.z, 0.0f, 1e-4f) << "the stick's y does nothing";

    control->moveStick->value = Z::Vector2{0, 0};
    const float ground = runner->get_transform()->get_position().y;
    // With no taps at all, only the finger can start this jump.
    Hold(control->jumpStick, 0);
    Step(5);
    EXPECT_GT(runner->get_transform()->get_position().y, ground + 0.3f) << "held is enough";
    Step(90);
    EXPECT_TRUE(ControllerOf(runner)->get_isGrounded());
    Step(5);
    EXPECT_NEAR(runner->get_transform()->get_position().y, ground, 0.01f) << "held on landing: no new jump";
    Let(control->jumpStick);
    // One frame with the stick released on the ground re-arms the jump; the finger had stayed down
    // through the landing.
    Step();
    Hold(control->jumpStick, 0);
    Step(5);
    EXPECT_GT(runner->get_transform()->get_position().y, ground + 0.3f);
}

TEST_F(CharacterControlsTest, ControlsStartAtTheSpawnAndShutDownWithTheirSticks)
{
    // The spawn object has to exist before the control's first step, since the control moves its
    // walker there when it starts. The walker is built at x = 0 and z = 0, so 3 and 4 can only
    // come from the spawn.
    Make(GameNames::CharacterSpawnObjectName)->get_transform()->set_position(Z::Vector3{3, 1.1f, 4});
    Z::GameObject* walker = Character("Walker");
    StickCharacterControl* control = StickControl(walker);
    Step();
    EXPECT_NEAR(walker->get_transform()->get_position().x, 3.0f, 1e-3f);
    EXPECT_NEAR(walker->get_transform()->get_position().z, 4.0f, 1e-3f);

    control->Shutdown();
    EXPECT_FALSE(control->get_enabled());
    // The stick components were already disabled by the helper, so the check is on their objects,
    // which Shutdown must deactivate.
    EXPECT_FALSE(control->moveStick->get_gameObject()->get_activeInHierarchy());
    EXPECT_FALSE(control->rotateStick->get_gameObject()->get_activeInHierarchy());
}

TEST_F(CharacterControlsTest, TheRollControlPushesWithTheTiltAndRollsByTheDistanceMoved)
{
    // Without gravity, the push from the tilt is the only thing that sets the ball moving.
    m_Physics->SetGravity(Vector3f(0, 0, 0));
    Z::GameObject* ball = Make("Rolling");
    ball->get_transform()->set_position(Z::Vector3{0, 5, 0});
    // A radius of 1/pi makes the circumference 2 x pi x r = 2, a round number for the rolling
    // check below.
    AddNative<SphereCollider>(ball, "SphereCollider")->SetRadius(1.0f / 3.1415927f);
    Rigidbody* body = AddNative<Rigidbody>(ball, "Rigidbody");
    AccelRollControl* roll = ball->AddComponent<AccelRollControl>();
    roll->pushScale = 30.0f;
    Step();
    EXPECT_NEAR(roll->circumference, 2.0f, 1e-4f);

    ZelkoQueueAccelerationEvent(0.5f, 0.25f, 0.0f, VirtualClockTimeManager::Now());
    Step();
    // The push holds the bare tilt, without pushScale: a = (0.5, 0.25, 0) gives x = -0.25 and z =
    // 0.5.
    EXPECT_FLOAT_EQ(roll->push.x, -0.25f);
    EXPECT_FLOAT_EQ(roll->push.z, 0.5f);
    m_Physics->Simulate(0.02f);
    const Vector3f pushed = body->GetVelocity();
    EXPECT_LT(pushed.x, 0.0f);
    // 0.5 / -0.25 = -2, whatever the mass, the push scale or the simulated time.
    EXPECT_NEAR(pushed.z / pushed.x, -2.0f, 1e-3f) << "along (-a.y, 0, a.x)";

    ZelkoQueueAccelerationEvent(0.0f, 0.0f, 0.0f, VirtualClockTimeManager::Now());
    // A kinematic body ignores forces, so from here on the ball moves only where the test puts it.
    body->SetIsKinematic(true);
    ball->get_transform()->set_rotation(Z::Quaternion::get_identity());
    // Lets the control take the current position as its starting point, so that the next step sees
    // a move of exactly one unit.
    Step();
    const Z::Vector3 at = ball->get_transform()->get_position();
    ball->get_transform()->set_position(Z::Vector3{at.x, at.y, at.z + 1.0f});
    Step();
    const Z::Vector3 up = Z::Quaternion::op_Multiply(ball->get_transform()->get_rotation(), Z::Vector3{0, 1, 0});
    EXPECT_NEAR(up.y, -1.0f, 1e-4f) << "one unit over a circumference of 2 is half a turn about x";
    EXPECT_NEAR(up.x, 0.0f, 1e-3f);

    // A collider without extent: no turn, and no NaN in the rotation.
    Z::GameObject* flat = Make("Flat");
    // A switched-off collider has no shape: its bounds are the transform's point.
    AddNative<BoxCollider>(flat, "BoxCollider")->SetEnabled(false);
    AddNative<Rigidbody>(flat, "Rigidbody")->SetIsKinematic(true);
    AccelRollControl* still = flat->AddComponent<AccelRollControl>();
    Step();
    EXPECT_EQ(still->circumference, 0.0f);
    // A move of 2 units over a circumference of 0 would divide by zero, so the control has to skip
    // the turn and leave the identity rotation, whose w is 1.
    flat->get_transform()->set_position(Z::Vector3{2, 0, 0});
    Step();
    const Z::Quaternion rotation = flat->get_transform()->get_rotation();
    EXPECT_FALSE(std::isnan(rotation.w));
    EXPECT_FLOAT_EQ(rotation.w, 1.0f);
}
}
