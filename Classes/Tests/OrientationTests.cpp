/*
 * Checks the arithmetic that maps orientations 1 to 4 onto rotations, screen origins and view
 * sizes, then drives an application controller through orientation requests. A request is stored
 * in the shared ScreenManager and acts when CheckOrientationRequest runs, which may swap the root
 * view controller, resize the shell's main view and pass the new size to the screen in pixels. A
 * fixed root holds one orientation, while an autorotating one follows DeviceDidRotate. Screen and
 * main view are shared by the whole process, so the fixture sets them up before each of its tests
 * and restores them afterwards.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/ZelkoViewController.h"
#include "Classes/ZelkoAppController.h"
#include "Platform/Shell/ShellTouches.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
// The angle is in radians between -pi and pi, so a half turn may come back with either sign and
// callers must allow for both.
double AngleOf(const AffineTransform& t)
{
    return std::atan2(t.b, t.a);
}
}

TEST(OrientationSupport, OrientationAfterTransformFollowsTheRotationTables)
{
    // Positive degrees are the turn that takes 1 to 3. Both signs of the half turn are listed for
    // orientation 4, since 180 and -180 must agree.
    struct Case
    {
        int orientation;
        double degrees;
        int expected;
    };
    // The quarter turn left, the quarter turn right and the half turn of every orientation; the
    // table gives (3, -90) as 1.
    const Case cases[] = {
        {1, 90, 3},   {2, 90, 4},   {3, 90, 2},   {4, 90, 1},   {1, -90, 4}, {2, -90, 3},
        {3, -90, 1},  {4, -90, 2},  {1, 180, 2},  {2, 180, 1},  {3, 180, 4}, {4, 180, 3},
        {4, -180, 3}, {1, 0, 1},    {4, 0, 4},    {0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Rotation takes radians, so 90 in the table becomes about 1.5708. The lookup must
        // therefore tolerate the rounding of this conversion.
        const AffineTransform t = AffineTransform::Rotation(c.degrees * 3.141592653589793 / 180.0);
        EXPECT_EQ(OrientationAfterTransform(c.orientation, t), c.expected) << c.orientation << " by " << c.degrees;
    }
    AffineTransform zero;
    zero.a = zero.d = 0.0;
    EXPECT_EQ(OrientationAfterTransform(2, zero), 2) << "an all-zero transform is no rotation";
    // Orientation 7 is outside the table, so even an exact quarter turn leaves it unchanged and
    // prints the angle in degrees to standard output.
    testing::internal::CaptureStdout();
    EXPECT_EQ(OrientationAfterTransform(7, AffineTransform::Rotation(1.5707963267948966)), 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "rotation unhandled: 90\n");
    // Created after the orientation 7 case, so the single entry belongs to the 0.5 radian call.
    // That is about 28.6 degrees, and the orientation again comes back unchanged.
    LogCapture log;
    EXPECT_EQ(OrientationAfterTransform(1, AffineTransform::Rotation(0.5)), 1);
    EXPECT_EQ(log.Entries().size(), 1u) << "an angle that is no quarter turn is a programming error";
}

TEST(OrientationSupport, TransformsBetweenOrientationsAreTheRotationsBetweenThem)
{
    EXPECT_NEAR(AngleOf(TransformBetweenOrientations(1, 3)), 1.5707963267948966, 1e-12);
    EXPECT_NEAR(AngleOf(TransformBetweenOrientations(3, 1)), -1.5707963267948966, 1e-12);
    // The absolute value is needed because rounding decides whether atan2 reports this half turn
    // as pi or -pi.
    EXPECT_NEAR(std::fabs(AngleOf(TransformBetweenOrientations(3, 4))), 3.141592653589793, 1e-12);
    EXPECT_NEAR(AngleOf(TransformBetweenOrientations(2, 2)), 0.0, 1e-12);
    // The zero tolerance demands an angle of exactly 0, with no rounding left over from a computed
    // rotation.
    EXPECT_NEAR(AngleOf(TransformForOrientation(9)), 0.0, 0.0) << "unknown orientations do not turn";
    // Going there and back is no turn, for every pair; and the arithmetic lands where it aimed.
    for (int from = 1; from <= 4; ++from)
        for (int to = 1; to <= 4; ++to)
        {
            const AffineTransform there = TransformBetweenOrientations(from, to);
            EXPECT_NEAR(AngleOf(there.Then(TransformBetweenOrientations(to, from))), 0.0, 1e-12) << from << " " << to;
            EXPECT_EQ(OrientationAfterTransform(from, there), to) << from << " " << to;
        }
    // Values outside 0 to 4 fall back to 1, not to the nearest bound: 5 gives 1, not 4. Zero
    // passes through unchanged.
    EXPECT_EQ(ClampOrientation(5), 1);
    EXPECT_EQ(ClampOrientation(-1), 1);
    EXPECT_EQ(ClampOrientation(0), 0);
    EXPECT_EQ(ClampOrientation(4), 4);
}

TEST(OrientationSupport, TheScreensOriginInItsFixedSpaceTellsTheOrientation)
{
    for (int orientation = 1; orientation <= 4; ++orientation)
    {
        // Starts away from zero because an origin of (0, 0) reads as orientation 1, so an output
        // left unwritten could otherwise pass for a right answer.
        float x = -1.0f;
        float y = -1.0f;
        ScreenOriginForOrientation(orientation, 375.0f, 667.0f, x, y);
        EXPECT_EQ(OrientationFromScreenOrigin(x, y), orientation) << orientation;
    }
    EXPECT_EQ(OrientationFromScreenOrigin(1e-8f, -1e-8f), 1) << "within single precision's epsilon of zero";
    // Single precision's epsilon is about 1.19e-7, so 2e-7 counts as an offset where 1e-8 above
    // did not. An offset in y alone means 4, in x alone 3.
    EXPECT_EQ(OrientationFromScreenOrigin(0.0f, 2e-7f), 4);
    EXPECT_EQ(OrientationFromScreenOrigin(2e-7f, 0.0f), 3);
}

TEST(OrientationSupport, TheBoundsOfARotatedViewSwapOnAQuarterTurn)
{
    float width = 375.0f;
    float height = 667.0f;
    // The size is changed in place, so each later call starts from the result of the one before.
    RotatedBoundsSize(1, 3, width, height);
    EXPECT_FLOAT_EQ(width, 667.0f);
    EXPECT_FLOAT_EQ(height, 375.0f);
    RotatedBoundsSize(3, 4, width, height);
    EXPECT_FLOAT_EQ(width, 667.0f) << "a half turn keeps the sides";
    EXPECT_FLOAT_EQ(height, 375.0f);
    // This orders the sides for the target orientation instead of turning them: 667 x 375 becomes
    // 375 wide for 2, and asking for 1 next changes nothing.
    OrientSizeTo(2, width, height);
    EXPECT_EQ(width, 375.0f);
    OrientSizeTo(1, width, height);
    EXPECT_EQ(width, 375.0f);
}

namespace
{
// An application delegate over the shared screen and main view, which it puts back.
class OrientationControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A copy taken before the fields below are overwritten, which TearDown writes back.
        m_View = GetShellMainView();
        ScreenManager& screen = ScreenManager::Instance();
        m_Width = screen.GetWidth();
        m_Height = screen.GetHeight();
        screen.ResetState();
        screen.InitOrientationsFromSettings(true, true, true, true);
        // At scale 2 the 667 x 375 view is 1334 x 750 pixels, a landscape start that makes a turn
        // to portrait visible.
        GetShellMainView().contentScaleFactor = 2.0f;
        GetShellMainView().width = 667.0f;
        GetShellMainView().height = 375.0f;
    }
    void TearDown() override
    {
        GetShellMainView() = m_View;
        ScreenManager& screen = ScreenManager::Instance();
        screen.ResetState();
        // Restored after the reset, so the saved size is what the next test finds.
        screen.SetRenderingSize(m_Width, m_Height);
    }
    ShellView m_View;
    int m_Width = 0;
    int m_Height = 0;
};
}

TEST_F(OrientationControllerTest, AFixedRequestSwapsInItsControllerAndTurnsTheView)
{
    ZelkoAppController controller{ZelkoShellOptions()};
    ScreenManager& screen = ScreenManager::Instance();
    controller.CheckOrientationRequest();
    EXPECT_EQ(controller.GetRootTransitionCount(), 0) << "nothing is requested";

    screen.RequestOrientation(1);
    controller.CheckOrientationRequest();
    ASSERT_NE(controller.GetRootViewController(), nullptr);
    EXPECT_EQ(controller.GetRootViewController()->GetFixedOrientation(), 1);
    // Orientation n is bit n of the interface mask, so portrait, 1, gives 1 << 1 = 2.
    EXPECT_EQ(controller.GetRootViewController()->SupportedInterfaceOrientations(), 2u);
    EXPECT_FALSE(screen.HasOrientationRequest()) << "the request is cleared after it acted";
    EXPECT_EQ(GetShellMainView().width, 375.0f) << "the portrait controller lays the view out tall";
    EXPECT_EQ(GetShellMainView().height, 667.0f);
    // The view's 375 x 667 times the scale factor of 2.
    EXPECT_EQ(screen.GetWidth(), 750) << "the engine hears of the turned screen in pixels";
    EXPECT_EQ(screen.GetHeight(), 1334);
    EXPECT_EQ(screen.GetScreenOrientation(), 1);
    EXPECT_EQ(screen.GetSafeArea().width, 750.0f) << "the safe area is the whole view";
    EXPECT_EQ(screen.GetSafeArea().height, 1334.0f);
    EXPECT_FALSE(controller.ShouldRecreateView()) << "before graphics the rebuild is only forgotten";

    // Each fixed orientation has one controller, made once.
    ZelkoViewController* portrait = controller.GetRootViewController();
    screen.RequestOrientation(3);
    controller.CheckOrientationRequest();
    EXPECT_EQ(controller.GetRootViewController()->GetFixedOrientation(), 3);
    EXPECT_EQ(GetShellMainView().width, 667.0f);
    screen.RequestOrientation(1);
    controller.CheckOrientationRequest();
    EXPECT_EQ(controller.GetRootViewController(), portrait);
    // Read once the root is portrait again, so the repeated request below must add no transition.
    const int transitions = controller.GetRootTransitionCount();
    screen.RequestOrientation(1);
    controller.CheckOrientationRequest();
    EXPECT_EQ(controller.GetRootTransitionCount(), transitions) << "already there under a fixed controller";
}

TEST_F(OrientationControllerTest, AutorotationHandsTheOrientationBackToTheDevice)
{
    ZelkoAppController controller{ZelkoShellOptions()};
    ScreenManager& screen = ScreenManager::Instance();
    screen.RequestOrientation(1);
    controller.CheckOrientationRequest();
    screen.RequestOrientation(5);
    // The root is still the fixed portrait one here. The device's orientation is remembered and
    // takes effect when the pending request 5, autorotation, is handled below.
    controller.DeviceDidRotate(3);
    const int attempts = controller.GetRotationAttemptCount();
    controller.CheckOrientationRequest();
    ASSERT_TRUE(controller.GetRootViewController()->IsAutorotating());
    EXPECT_GT(controller.GetRotationAttemptCount(), attempts) << "the platform is asked to rotate to the device";
    EXPECT_EQ(controller.GetInterfaceOrientation(), 3) << "the device's landscape";
    EXPECT_EQ(GetShellMainView().width, 667.0f);
    EXPECT_EQ(screen.GetWidth(), 1334);

    // A portrait request while the autorotating root already shows portrait still swaps in the
    // portrait-only controller.
    controller.DeviceDidRotate(1);
    // No CheckOrientationRequest is needed in between: an autorotating root turns as soon as the
    // device reports it.
    EXPECT_EQ(controller.GetInterfaceOrientation(), 1);
    screen.RequestOrientation(1);
    controller.CheckOrientationRequest();
    EXPECT_FALSE(controller.GetRootViewController()->IsAutorotating());
    EXPECT_EQ(controller.GetRootViewController()->GetFixedOrientation(), 1);
    controller.DeviceDidRotate(4);
    EXPECT_EQ(controller.GetInterfaceOrientation(), 1) << "a fixed root does not follow the device";
}

TEST_F(OrientationControllerTest, DisallowingTheCurrentOrientationSwapsTheAutorotatingControllers)
{
    ZelkoAppController controller{ZelkoShellOptions()};
    ScreenManager& screen = ScreenManager::Instance();
    // Landscape comes first, so that the autorotating root starts out showing orientation 3, the
    // one disallowed later.
    screen.RequestOrientation(3);
    controller.CheckOrientationRequest();
    screen.RequestOrientation(5);
    controller.DeviceDidRotate(3);
    controller.CheckOrientationRequest();
    ZelkoViewController* first = controller.GetRootViewController();
    ASSERT_TRUE(first->IsAutorotating());
    EXPECT_EQ(EnabledOrientationMask(), 2u | 4u | 8u | 16u);

    const int transitions = controller.GetRootTransitionCount();
    const int attempts = controller.GetRotationAttemptCount();
    // Engine mask value 8 is bit 3, orientation 4, which is already enabled. The setter reaches
    // the controller at once, without a CheckOrientationRequest call.
    screen.SetOrientationEnabled(8, true);
    EXPECT_EQ(controller.GetRootTransitionCount(), transitions) << "allowed: only a rotation attempt";
    EXPECT_EQ(controller.GetRotationAttemptCount(), attempts + 1);

    // Orientation 3 is bit 2 of the engine's mask (mask value 4) and bit 3 of the interface mask.
    screen.SetOrientationEnabled(4, false);
    EXPECT_EQ(EnabledOrientationMask() & 8u, 0u);
    EXPECT_NE(controller.GetRootViewController(), first) << "the other autorotating controller takes over";
    EXPECT_TRUE(controller.GetRootViewController()->IsAutorotating());
    // Enabled again first, so that the second disabling is a real change and triggers another
    // swap.
    screen.SetOrientationEnabled(4, true);
    screen.SetOrientationEnabled(4, false);
    EXPECT_EQ(controller.GetRootViewController(), first) << "the two take turns";
}

TEST(ZelkoViewController, AnswersThePlatformsQuestionsFromTheSettings)
{
    // A controller fixed to one orientation still answers true; its mask of supported orientations
    // is what restricts it, 1 << 2 = 4 for orientation 2.
    EXPECT_TRUE(ZelkoViewController(2).ShouldAutorotate());
    EXPECT_EQ(ZelkoViewController(2).SupportedInterfaceOrientations(), 4u);
    EXPECT_EQ(ZelkoViewController(3).SupportedInterfaceOrientations(), 8u);
    EXPECT_EQ(ZelkoViewController(4).SupportedInterfaceOrientations(), 16u);
    EXPECT_TRUE(ZelkoViewController::PrefersStatusBarHidden()) << "hidden while the bundle does not say";
    EXPECT_EQ(ZelkoViewController::PreferredStatusBarStyle(), 0);
    EXPECT_EQ(ZelkoViewController::PreferredScreenEdgesDeferringSystemGestures(), 0u);
    EXPECT_FALSE(ZelkoViewController::PrefersHomeIndicatorAutoHidden());
}
