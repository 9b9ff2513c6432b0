// On-screen touch sticks: the stick follows its finger inside its bounds, a pad measures the
// finger's travel, taps count inside their window, a finger belongs to one stick at a time, and
// the dead band zeroes or rescales each axis.
#include <cmath>
#include "Game/Services/Tests/TouchControlsTestSupport.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

using namespace TouchControlsTestSupport;
namespace Z = ZelkoEngine;

namespace
{
// Checks sticks and pads through their value, tap count, finger and the pixel inset or colour of
// their graphic. MakeStick builds the object and sets its mode; start-up runs in the first Step,
// so a test finishes its setup before that and queues touches after it. The sticks share a static
// list and its collected flag, which the base fixture resets around each test. Through that list
// one stick's new finger makes another let go.
class TouchStickTest : public TouchControlsTest
{
protected:
    TouchStick* MakeStick(const char* name, Rectf inset, bool padMode = false)
    {
        Z::GameObject* object = Make(name);
        // Screen-space elements are sized by their pixel inset alone.
        object->get_transform()->set_localScale(Z::Vector3{0, 0, 1});
        // Holds the graphic of the stick made last; a second call replaces it.
        m_Graphic = AddNative<GUITexture>(object, "GUITexture");
        m_Graphic->SetPixelInset(inset);
        TouchStick* stick = object->AddComponent<TouchStick>();
        stick->padMode = padMode;
        return stick;
    }

    GUITexture* m_Graphic = nullptr;
};

TEST(TouchStickDeadBand, InsideTheBandReadsZeroAndOutsideItRescalesWhenAsked)
{
    // With rescaling, what lies beyond the band is stretched to the full range and keeps its sign:
    // (0.6 - 0.2) / (1 - 0.2) = 0.5. Without it the raw value passes unchanged. A value equal to
    // the band counts as outside, as the last case shows.
    const struct
    {
        float raw, band;
        bool rescale;
        float expected;
    } cases[] = {
        {0.6f, 0.2f, true, 0.5f},   {-0.1f, 0.2f, true, 0.0f}, {-0.6f, 0.2f, true, -0.5f}, {0.6f, 0.2f, false, 0.6f},
        {0.0f, 0.0f, true, 0.0f},   {1.0f, 0.0f, true, 1.0f},  {0.19f, 0.2f, false, 0.0f},
        // A band of 1 or more leaves nothing to rescale: 0 rather than a division by zero.
        {1.0f, 1.0f, true, 0.0f},   {-1.0f, 1.0f, true, 0.0f}, {1.0f, 1.0f, false, 1.0f},
    };
    for (const auto& c : cases)
    {
        const float value = TouchStick::ApplyDeadBand(c.raw, c.band, c.rescale);
        EXPECT_FALSE(std::isnan(value));
        EXPECT_NEAR(value, c.expected, 1e-6f) << c.raw << " band " << c.band << " rescale " << c.rescale;
    }
}

TEST_F(TouchStickTest, TheStickFollowsItsFingerWithinItsBoundsAndGoesBackWhenReleased)
{
    // The negative offset of half the size centres the graphic on its position.
    TouchStick* stick = MakeStick("Stick", Rectf(-50, -50, 100, 100));
    stick->get_transform()->set_position(Z::Vector3{0.25f, 0.5f, 3.0f});
    Step();
    const Z::Vector3 placed = stick->get_transform()->get_position();
    EXPECT_EQ(placed.x, 0.0f) << "placed by pixels alone";
    EXPECT_EQ(placed.z, 3.0f);
    // 0.25 x 640 - 50 = 110 and 0.5 x 480 - 50 = 190. Start-up moves the position into the inset,
    // and this becomes the place the stick returns to.
    EXPECT_EQ(m_Graphic->GetPixelInset(), Rectf(110, 190, 100, 100)) << "a quarter and a half of 640 x 480 added";

    Touch(1, kShellTouchBegan, 170, 240);
    Step();
    EXPECT_TRUE(stick->IsHeld());
    // The finger is 10 pixels right of the centre at (160, 240), and full deflection is half the
    // width: 10 / 50 = 0.2.
    EXPECT_NEAR(stick->value.x, 0.2f, 1e-5f);
    EXPECT_NEAR(stick->value.y, 0.0f, 1e-5f);

    Touch(1, kShellTouchMoved, 1000, -400);
    Step();
    // The graphic may move 50 pixels from its place on each axis: 110 + 50 = 160, and 190 - 50 =
    // 140 below.
    EXPECT_EQ(m_Graphic->GetPixelInset().x, 160.0f) << "no farther than the bounds";
    EXPECT_EQ(m_Graphic->GetPixelInset().y, 140.0f);
    EXPECT_FLOAT_EQ(stick->value.x, 1.0f);
    EXPECT_FLOAT_EQ(stick->value.y, -1.0f);

    Touch(1, kShellTouchEnded, 1000, -400);
    Step();
    EXPECT_FALSE(stick->IsHeld());
    EXPECT_EQ(m_Graphic->GetPixelInset(), Rectf(110, 190, 100, 100));
    EXPECT_EQ(stick->value.x, 0.0f);
}

TEST_F(TouchStickTest, TapsCountInsideTheirWindowAndANewWindowStartsAfterIt)
{
    TouchStick* stick = MakeStick("Stick", Rectf(0, 0, 100, 100));
    Step();
    // Presses come frameGap + 1 frames after the one before, so tap(5) is 6 frames or 0.2 s later.
    // The lift is only queued here and arrives with the next Step, so tap(0) cannot follow another
    // tap.
    auto tap = [&](int frameGap) {
        Step(frameGap);
        Touch(7, kShellTouchBegan, 50, 50);
        Step();
        Touch(7, kShellTouchEnded, 50, 50);
    };
    tap(0);
    EXPECT_EQ(stick->taps, 1);
    tap(5); // 0.2 s after the first
    EXPECT_EQ(stick->taps, 2);
    tap(4); // 0.35 s after the first: the window is over
    EXPECT_EQ(stick->taps, 1);
    Step(12);
    EXPECT_EQ(stick->taps, 0) << "falls to 0 once the window ran out";

    // A touch's own tap count wins when it is larger.
    Touch(8, kShellTouchBegan, 50, 50, 3);
    // The stick's own count would be 1 in this fresh window; the touch reports 3.
    Step();
    EXPECT_EQ(stick->taps, 3);
}

TEST_F(TouchStickTest, AFingerBelongsToOneStickAtATimeAndANewFingerStealsAHeldStick)
{
    TouchStick* left = MakeStick("Left", Rectf(0, 0, 100, 100));
    TouchStick* right = MakeStick("Right", Rectf(300, 0, 100, 100));
    Step();
    Touch(1, kShellTouchBegan, 350, 50);
    Step();
    // Finger numbers are read back from the stick, not assumed to equal the scripted ids.
    const int32_t first = right->activeFinger;
    EXPECT_TRUE(right->IsHeld());
    Touch(2, kShellTouchBegan, 50, 50);
    Step();
    const int32_t second = left->activeFinger;
    EXPECT_TRUE(left->IsHeld());
    EXPECT_NE(second, first);

    // Finger 2 is still down inside the left stick when this one lands.
    Touch(3, kShellTouchBegan, 60, 60);
    Step();
    EXPECT_NE(left->activeFinger, second) << "any new finger inside takes the stick";
    EXPECT_NE(left->activeFinger, first);
    EXPECT_TRUE(left->IsHeld());

    // Every finger inside that is not the holding one takes the stick, so the others lift first.
    Touch(2, kShellTouchEnded, 50, 50);
    Touch(3, kShellTouchEnded, 60, 60);
    Step();
    EXPECT_FALSE(left->IsHeld());
    EXPECT_EQ(right->activeFinger, first);
    // From the right stick's area into the left one's without lifting.
    Touch(1, kShellTouchMoved, 40, 40);
    Step();
    EXPECT_EQ(left->activeFinger, first) << "the finger slid onto the other stick";
    EXPECT_FALSE(right->IsHeld()) << "and the stick it held let go of it";
    EXPECT_EQ(right->value.x, 0.0f);

    right->Disable();
    EXPECT_FALSE(right->get_gameObject()->get_activeInHierarchy());
    EXPECT_FALSE(TouchStick::sticksCollected) << "the next update collects the sticks again";
    Step();
    EXPECT_TRUE(TouchStick::sticksCollected);
    // The disabled stick is left out of the new list, so just the left one remains.
    EXPECT_EQ(TouchStick::allSticks->length, 1);
}

TEST_F(TouchStickTest, APadMeasuresTheFingersTravelOverHalfItsZoneAndBrightensWhileHeld)
{
    TouchStick* pad = MakeStick("Pad", Rectf(0, 0, 10, 10), true);
    // Spans x 100 to 300 and y 100 to 200, away from the small graphic, so a touch at (120, 150)
    // can be caught by the zone alone.
    pad->padZone = Z::Rect{100, 100, 200, 100};
    Step();
    EXPECT_EQ(pad->padZone.m_Width, 200.0f) << "without a texture the scene's zone stays";

    Touch(4, kShellTouchBegan, 120, 150);
    Step();
    EXPECT_FLOAT_EQ(m_Graphic->GetColor().a, 0.15f);
    // Travel counts from where the finger landed: 50 / 100 = 0.5 across and -20 / 50 = -0.4 down,
    // each over half the zone's extent.
    Touch(4, kShellTouchMoved, 170, 130);
    Step();
    EXPECT_FLOAT_EQ(pad->value.x, 0.5f) << "50 pixels of a 200-pixel zone";
    EXPECT_NEAR(pad->value.y, -0.4f, 1e-5f);
    // The finger is now above the zone, yet the pad keeps it until it lifts.
    Touch(4, kShellTouchMoved, 270, 300);
    Step();
    EXPECT_FLOAT_EQ(pad->value.x, 1.0f) << "150 pixels, clamped";
    EXPECT_FLOAT_EQ(pad->value.y, 1.0f);

    // A zone that lost its extent while held reads 0 on that axis instead of dividing by zero.
    pad->padZone.m_Width = 0.0f;
    Touch(4, kShellTouchMoved, 260, 300);
    Step();
    EXPECT_EQ(pad->value.x, 0.0f);
    EXPECT_FLOAT_EQ(pad->value.y, 1.0f);

    Touch(4, kShellTouchEnded, 260, 300);
    Step();
    // The alpha falls back from 0.15 to 0.025 on release.
    EXPECT_FLOAT_EQ(m_Graphic->GetColor().a, 0.025f);
    EXPECT_EQ(pad->value.y, 0.0f);
}

TEST_F(TouchStickTest, AStickWithoutWidthReadsZeroOnThatAxisAndOneWithoutTextureFailsToStart)
{
    // No touch is needed: the value is worked out in the first frame even for an idle stick.
    TouchStick* flat = MakeStick("Flat", Rectf(100, 100, 0, 50));
    Step();
    EXPECT_EQ(flat->value.x, 0.0f) << "not the NaN of 0 / 0";
    EXPECT_EQ(flat->value.y, 0.0f);

    TouchStick* bare = Make("Bare")->AddComponent<TouchStick>();
    // Set up before the Step, because the start-up exception ends in the log and does not reach
    // the test.
    LogCapture log;
    Step();
    EXPECT_NE(log.Text().find("NullReferenceException"), std::string::npos) << log.Text();
    EXPECT_EQ(bare->graphic, nullptr);
}
}
