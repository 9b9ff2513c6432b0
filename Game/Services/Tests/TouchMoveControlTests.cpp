// Tap-to-move with scripted touches: a tap or a held finger walks the character to the tapped
// ground point, the jump button jumps, and two fingers are told apart as a pinch or a twist that
// zooms the camera or turns its pivot, until the fingers lift.
#include <cmath>
#include "Game/Services/CameraZoomer.h"
#include "Game/Services/TouchMoveControl.h"
#include "Game/Services/Tests/TouchControlsTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace TouchControlsTestSupport;
namespace Z = ZelkoEngine;

namespace
{
// Puts a walker on a floor under a pitched camera and drives its control with scripted touches.
// SetUp wires camera, pivot, jump button and speeds, then runs ten frames so that start-up is over
// before a test begins. A test queues touch changes, steps frames and reads the gesture, the
// moving flag and the target. Expected ground points come from a ray through the control's own
// camera, so they hold for the view the control uses. A queued touch has no effect until the next
// Step, so the changes of one Step arrive together.
class TouchMoveControlTest : public TouchControlsTest
{
protected:
    void SetUp() override
    {
        TouchControlsTest::SetUp();
        MakeFloor();

        // Above the character, so the zoomer's line from it to the camera meets nothing.
        m_Pivot = Make("Pivot");
        m_Pivot->get_transform()->set_position(Z::Vector3{0, 3, 0});
        m_Eye = Make("Eye");
        m_Eye->get_transform()->SetParent(m_Pivot->get_transform());
        // A world position: with the pivot at height 3 the eye hangs at (0, 7, -10) from it and
        // swings round when the pivot turns. Pitched 45 degrees down from (0, 10, -10), it looks
        // at the world origin.
        m_Eye->get_transform()->set_position(Z::Vector3{0, 10, -10});
        m_Eye->get_transform()->set_eulerDegrees(Z::Vector3{45, 0, 0});
        AddNative<Camera>(m_Eye, "Camera");
        m_Eye->AddComponent<CameraZoomer>()->origin = m_Pivot->get_transform();

        Z::GameObject* button = Make("JumpButton");
        // With no scale in x and y, the button's size is its pixel inset alone.
        button->get_transform()->set_localScale(Z::Vector3{0, 0, 1});
        // Covers x 540 to 640 and y 380 to 480, the top right corner of the screen. Taps meant for
        // the ground must stay out of it.
        AddNative<GUITexture>(button, "GUITexture")->SetPixelInset(Rectf(540, 380, 100, 100));

        m_Walker = Make("Walker");
        m_Walker->get_transform()->set_position(Z::Vector3{0, 1.1f, 0});
        AddNative<::CharacterController>(m_Walker, "CharacterController");
        m_Control = m_Walker->AddComponent<TouchMoveControl>();
        m_Control->cameraObject = m_Eye;
        m_Control->cameraPivot = m_Pivot->get_transform();
        m_Control->jumpButton = button->GetComponent<Z::GUITexture>();
        m_Control->speed = 4.0f;
        m_Control->jumpSpeed = 16.0f;
        // The two-finger tests move in steps chosen around these 20 pixels; change them together.
        m_Control->zoomThreshold = 20.0f;
        m_Control->zoomRate = 0.1f;
        // A third of a second for the start-up calls and for the walker to settle on the floor.
        // GroundUnder needs viewCamera, which the fixture leaves to the control to fill.
        Step(10);
    }

    // Where the camera's ray through the screen point meets the floor.
    Z::Vector3 GroundUnder(float x, float y)
    {
        Z::RaycastHit hit{};
        // A miss is reported but the test goes on, because a fatal assertion cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(Z::Physics::Raycast(m_Control->viewCamera->ScreenPointToRay(Z::Vector3{x, y, 0}), hit));
        return hit.get_point();
    }
    Z::Vector3 WalkerAt() { return m_Walker->get_transform()->get_position(); }
    // Height is left out: the walker's position lies above the floor point it walks to.
    float FlatDistance(Z::Vector3 a, Z::Vector3 b) { return Z::Vector2{a.x - b.x, a.z - b.z}.get_magnitude(); }

    Z::GameObject* m_Pivot = nullptr;
    Z::GameObject* m_Eye = nullptr;
    Z::GameObject* m_Walker = nullptr;
    TouchMoveControl* m_Control = nullptr;
};

TEST_F(TouchMoveControlTest, AQuickTapWalksTheCharacterToTheTappedGroundPoint)
{
    const Z::Vector3 goal = GroundUnder(420, 300);
    EXPECT_NEAR(goal.y, 0.0f, 1e-3f) << "the floor's top";
    EXPECT_GT(FlatDistance(goal, WalkerAt()), 2.0f);

    Touch(1, kShellTouchBegan, 420, 300);
    // The press gets a frame of its own, so the control sees the finger down before it sees it
    // lift.
    Step();
    EXPECT_EQ(m_Control->gesture, TouchMoveControl::kOneFinger);
    EXPECT_FALSE(m_Control->moving);
    Touch(1, kShellTouchEnded, 420, 300);
    Step();
    EXPECT_EQ(m_Control->gesture, TouchMoveControl::kMoving) << "the lifted finger is a move";
    EXPECT_TRUE(m_Control->moving);
    EXPECT_NEAR(FlatDistance(m_Control->moveTarget, goal), 0.0f, 1e-3f);
    // The ended touch was still delivered in the frame before. Now no touch is left, and the
    // gesture falls to idle while the walk goes on.
    Step();
    EXPECT_EQ(m_Control->gesture, TouchMoveControl::kIdle);

    Step(10);
    const Z::Vector3 velocity = m_Walker->GetComponent<Z::CharacterController>()->get_velocity();
    EXPECT_NEAR(FlatDistance(velocity, Z::Vector3{0, 0, 0}), 4.0f, 0.05f) << "at its walking speed";
    // Four seconds at 4 units a second cover up to 16 units. The move may end a little short of
    // the point, hence the distance of 1 below.
    Step(120);
    EXPECT_FALSE(m_Control->moving) << "arrived";
    EXPECT_LT(FlatDistance(WalkerAt(), goal), 1.0f);
}

TEST_F(TouchMoveControlTest, AnInputEventFileDrivesTheSameTapAsTheShellReadsIt)
{
    // The event line's y of 150 counts from the top, so the same point is 480 - 150 = 330 from the
    // bottom.
    const Z::Vector3 goal = GroundUnder(200, 330);
    PlayEvents("# a tap left of the middle, 150 points from the top\n"
               "1 touch 9 began 200 150 1\n"
               "2 touch 9 ended 200 150 1\n");
    // PlayEvents set the frame count back to 0, so these two steps are frames 1 and 2 of the
    // lines.
    Step(2);
    EXPECT_EQ(m_Control->gesture, TouchMoveControl::kMoving);
    EXPECT_TRUE(m_Control->moving);
    EXPECT_NEAR(FlatDistance(m_Control->moveTarget, goal), 0.0f, 1e-3f);
}

TEST_F(TouchMoveControlTest, AHeldFingerBecomesAMoveAfterTheHoldTimeAndSteersTheTarget)
{
    Touch(2, kShellTouchBegan, 300, 200);
    // The finger lands in the first frame, so 6/30 = 0.2 s have passed by the seventh. Two more
    // frames make 8/30 = 0.27 s, past the quarter second.
    Step(7);
    EXPECT_EQ(m_Control->gesture, TouchMoveControl::kOneFinger) << "not yet a quarter second";
    Step(2);
    EXPECT_EQ(m_Control->gesture, TouchMoveControl::kMoving);
    EXPECT_NEAR(FlatDistance(m_Control->moveTarget, GroundUnder(300, 200)), 0.0f, 1e-3f);
    Touch(2, kShellTouchMoved, 100, 250);
    Step();
    EXPECT_NEAR(FlatDistance(m_Control->moveTarget, GroundUnder(100, 250)), 0.0f, 1e-3f) << "the target follows the finger";
}

TEST_F(TouchMoveControlTest, TheJumpButtonJumpsFromTheGroundWithoutANewTarget)
{
    const float ground = WalkerAt().y;
    // The middle of the button's inset.
    Touch(3, kShellTouchBegan, 590, 430);
    Step();
    Touch(3, kShellTouchEnded, 590, 430);
    Step();
    EXPECT_FALSE(m_Control->moving) << "no walking target from the button";
    Step(5);
    EXPECT_GT(WalkerAt().y, ground + 0.3f);
}

TEST_F(TouchMoveControlTest, ANearTargetIsWalkedByTheRawDifferenceAndEndsTheMove)
{
    const Z::Vector3 start = WalkerAt();
    // Set directly, without a touch, to get a target closer than a tap would reliably give.
    m_Control->moveTarget = Z::Vector3{start.x + 0.5f, 0.0f, start.z};
    m_Control->moving = true;
    Step();
    EXPECT_FALSE(m_Control->moving);
    // 0.5 / 30 is about 0.017 units; the full speed of 4 would give 0.133, far outside the
    // tolerance.
    EXPECT_NEAR(WalkerAt().x - start.x, 0.5f / 30.0f, 1e-3f) << "half a unit a second for one frame, not the speed";
}

TEST_F(TouchMoveControlTest, TwoFingersThatSpreadZoomAndStayZoomingUntilTheFirstLifts)
{
    CameraZoomer* zoomer = m_Eye->GetComponent<CameraZoomer>();
    // The fingers start 100 pixels apart, and the spread is judged against that distance.
    Touch(1, kShellTouchBegan, 100, 240);
    Step();
    Touch(2, kShellTouchBegan, 200, 240);
    Step();
    EXPECT_EQ(m_Control->gesture, TouchMoveControl::kTwoFingers);
    Touch(2, kShellTouchMoved, 215, 240);
    Step();
    EXPECT_EQ(m_Control->gesture, TouchMoveControl::kTwoFingers) << "15 pixels: undecided";
    // Another 15 pixels make 30 since the start, over the threshold of 20. Neither step reaches 20
    // alone, so the spread must be measured from the start of the gesture, not from frame to
    // frame.
    Touch(2, kShellTouchMoved, 230, 240);
    Step();
    EXPECT_EQ(m_Control->gesture, TouchMoveControl::kZooming);
    EXPECT_EQ(zoomer->zoom, 0.0f) << "zooming is off";
    // This also turns the line between the fingers by about 25 degrees, which must not switch the
    // gesture to rotating.
    Touch(2, kShellTouchMoved, 230, 300);
    Step();
    EXPECT_EQ(m_Control->gesture, TouchMoveControl::kZooming) << "a decided gesture stays";

    m_Control->zoomOn = true;
    // The distance grows from about 143 to 199 pixels, now with zooming on.
    Touch(2, kShellTouchMoved, 290, 300);
    Step();
    EXPECT_GT(zoomer->zoom, 0.0f) << "spreading zooms";

    Touch(1, kShellTouchEnded, 100, 240);
    Step();
    EXPECT_EQ(m_Control->gesture, TouchMoveControl::kZooming) << "the ending touch is still finger 1";
    Step();
    EXPECT_EQ(m_Control->gesture, TouchMoveControl::kWaitRelease);
    Touch(2, kShellTouchEnded, 290, 300);
    // The first frame still carries the ending touch; the second has none and goes idle.
    Step(2);
    EXPECT_EQ(m_Control->gesture, TouchMoveControl::kIdle);
    EXPECT_FALSE(m_Control->moving) << "a two-finger gesture never walks";
}

TEST_F(TouchMoveControlTest, ATwistTurnsThePivotTheShortWayAndKeepsTheYawInsideAFullTurn)
{
    m_Control->rotateOn = true;
    Touch(1, kShellTouchBegan, 300, 240);
    Step();
    Touch(2, kShellTouchBegan, 400, 240);
    Step();
    // Ten pixels up over 100 across is a twist of 5.71 degrees, giving a yaw of 354.29. The
    // distance grows by just half a pixel, too little for a zoom.
    Touch(2, kShellTouchMoved, 400, 250);
    Step();
    EXPECT_EQ(m_Control->gesture, TouchMoveControl::kRotating);
    const float turned = m_Control->yawTarget;
    EXPECT_NEAR(turned, 360.0f - std::atan(0.1f) * 57.29578f, 1e-3f) << "counter-clockwise on screen turns the yaw down";

    // 359 and a 5-degree twist the other way: 4.
    m_Control->yawTarget = 359.0f;
    // Built by hand and passed straight to OnTwoFingers, so the angle is exact and the scripted
    // fingers stay where they are.
    Z::Touch first{};
    first.m_Position = Z::Vector2{0, 0};
    Z::Touch second{};
    const float radians = 5.0f / 57.29578f;
    second.m_Position = Z::Vector2{100.0f * std::cos(radians), -100.0f * std::sin(radians)};
    // Position minus delta gives the previous place, (100, 0), so the finger went 5 degrees
    // clockwise: 359 + 5 = 364, which wraps to 4.
    second.m_PositionDelta = Z::Vector2::op_Subtraction(second.m_Position, Z::Vector2{100, 0});
    m_Control->OnTwoFingers(first, second);
    EXPECT_NEAR(m_Control->yawTarget, 4.0f, 1e-3f);

    Touch(1, kShellTouchEnded, 300, 240);
    Touch(2, kShellTouchEnded, 400, 250);
    // yawTarget is a goal; the pivot's own angle is read after two seconds of frames that let it
    // get there.
    Step(60);
    EXPECT_NEAR(m_Pivot->get_transform()->get_eulerDegrees().y, 4.0f, 0.05f) << "the short way across 360";
}
}
