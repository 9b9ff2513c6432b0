// The camera and transform utilities: trackers follow, the zoomer keeps its camera in front of
// obstacles (jumping out, easing in), the axis clamp holds a local rotation inside its range and
// the near-plane skew makes its camera clip at a horizontal plane.
#include "Game/Services/AxisClamp.h"
#include "Game/Services/Camera2DTracker.h"
#include "Game/Services/CameraZoomer.h"
#include "Game/Services/NearPlaneSkew.h"
#include "Game/Services/TransformTracker.h"
#include "Game/Services/Tests/TouchControlsTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

using namespace TouchControlsTestSupport;
namespace Z = ZelkoEngine;

namespace
{
// Adds nothing to the touch controls fixture; it only gives these tests a suite name of their own.
class CameraUtilitiesTest : public TouchControlsTest
{
};

// Compares each component on its own with an absolute tolerance, so a failure names the axis that
// is off.
void ExpectNear(Z::Vector3 actual, Z::Vector3 expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// One tracker copies position and facing in a single step, the other approaches over time and
// keeps its own z.
TEST_F(CameraUtilitiesTest, TrackersGlueToTheirTargetOrFollowItSmoothlyInXAndY)
{
    Z::GameObject* target = Make("Target");
    target->get_transform()->set_position(Z::Vector3{10, 4, 7});
    // A quarter turn about y swings forward from +z to +x, which is the facing expected of the
    // glued object below.
    target->get_transform()->set_eulerDegrees(Z::Vector3{0, 90, 0});
    TransformTracker* glued = Make("Glued")->AddComponent<TransformTracker>();
    glued->target = target->get_transform();
    glued->copyFacing = true;
    Z::GameObject* follower = Make("Follower");
    follower->get_transform()->set_position(Z::Vector3{0, 0, -5});
    Camera2DTracker* tracker = follower->AddComponent<Camera2DTracker>();
    tracker->target = target->get_transform();
    EXPECT_FLOAT_EQ(tracker->smoothTime, 0.3f);

    Step();
    ExpectNear(glued->get_transform()->get_position(), Z::Vector3{10, 4, 7}, 1e-5f, "glued on");
    ExpectNear(glued->get_transform()->get_forward(), Z::Vector3{1, 0, 0}, 1e-5f, "facing the target's way");
    const Z::Vector3 first = follower->get_transform()->get_position();
    EXPECT_GT(first.x, 0.0f);
    EXPECT_LT(first.x, 10.0f) << "eased, not jumped";
    EXPECT_GT(first.y, 0.0f);
    EXPECT_EQ(first.z, -5.0f) << "z is untouched";
    // Three seconds are ten times the smoothing time of 0.3, enough for the rest of the way to
    // fall below the tolerance.
    Step(90);
    ExpectNear(follower->get_transform()->get_position(), Z::Vector3{10, 4, -5}, 1e-2f, "arrived after three seconds");
}

// Angles read back between 0 and 360, so the lower limit of -30 appears as 330.
TEST_F(CameraUtilitiesTest, TheAxisClampPutsAnOutOfRangeAngleBackAtTheNearerLimit)
{
    Z::GameObject* object = Make("Turret");
    AxisClamp* clamp = object->AddComponent<AxisClamp>();
    clamp->axis = 1;
    clamp->minAngle = -30.0f;
    clamp->maxAngle = 30.0f;
    Step();
    // -50 lies below the range and goes to -30, read as 330. 100 is 70 away from the upper limit
    // and 130 from the lower, so it goes to 30. 10 and -20 are inside and stay, the latter read as
    // 340.
    const struct
    {
        float set, expected;
    } cases[] = {{40, 30}, {-50, 330}, {10, 10}, {-20, 340}, {100, 30}};
    for (const auto& c : cases)
    {
        object->get_transform()->set_localEulerDegrees(Z::Vector3{0, c.set, 0});
        Step();
        EXPECT_NEAR(object->get_transform()->get_localEulerDegrees().y, c.expected, 1e-3f) << c.set;
    }
}

// The two directions behave differently: moving out happens within one step, while moving in
// towards an obstacle is smoothed.
TEST_F(CameraUtilitiesTest, TheZoomerJumpsOutToAFartherTargetAndEasesInFrontOfAnObstacle)
{
    Z::GameObject* rig = Make("Rig");
    Z::GameObject* eye = Make("Eye");
    eye->get_transform()->SetParent(rig->get_transform());
    CameraZoomer* zoomer = eye->AddComponent<CameraZoomer>();
    zoomer->origin = rig->get_transform();
    zoomer->zoom = 2.0f;
    Step();
    EXPECT_NEAR(eye->get_transform()->get_localPosition().z, 2.0f, 1e-5f);

    zoomer->zoom = 8.0f;
    Step();
    EXPECT_EQ(zoomer->zoom, 5.0f) << "clamped before use";
    EXPECT_NEAR(eye->get_transform()->get_localPosition().z, 5.0f, 1e-5f) << "a farther target is reached at once";

    // A box from z 2.5 to 3.5 on the line: the target is the hit point one unit further on.
    Z::GameObject* wall = Make("Wall");
    wall->get_transform()->set_position(Z::Vector3{0, 0, 3});
    AddNative<BoxCollider>(wall, "BoxCollider");
    Step();
    // The box's near face is at 2.5, and one unit further on gives 3.5.
    EXPECT_NEAR(zoomer->targetZoom, 3.5f, 1e-4f);
    const float eased = eye->get_transform()->get_localPosition().z;
    EXPECT_LT(eased, 5.0f);
    EXPECT_GT(eased, 3.5f) << "eases in with its smoothing time";
    // The smoothed value only approaches its target, hence many steps and a wider tolerance than
    // for the jumps.
    Step(150);
    EXPECT_NEAR(eye->get_transform()->get_localPosition().z, 3.5f, 1e-2f);

    Destroy(wall);
    Step();
    EXPECT_NEAR(eye->get_transform()->get_localPosition().z, 5.0f, 1e-5f) << "the obstacle gone, straight back out";
}

// The camera stands at height 5 above a plane at height 2 and looks along +z, so the skewed near
// plane must remove what lies between them and keep what lies below.
TEST_F(CameraUtilitiesTest, TheSkewedProjectionClipsAtTheHorizontalPlaneBelowTheCamera)
{
    Z::GameObject* eye = Make("Eye");
    eye->get_transform()->set_position(Z::Vector3{0, 5, 0});
    AddNative<Camera>(eye, "Camera");
    Z::GameObject* water = Make("Water");
    water->get_transform()->set_position(Z::Vector3{0, 2, 0});
    NearPlaneSkew* skew = eye->AddComponent<NearPlaneSkew>();
    skew->plane = water->get_transform();
    Step();

    Z::Camera* camera = eye->GetComponent<Z::Camera>();
    const Z::Matrix4x4 projection = camera->get_projectionMatrix();
    const Z::Matrix4x4 view = camera->get_worldToCameraMatrix();
    // Takes a world point through view and projection and returns its signed distance from the
    // near plane in clip space, before the division by w.
    auto nearSide = [&](Z::Vector3 world) {
        const Z::Vector3 p = view.MultiplyPoint(world);
        const Z::Vector4 clip = Z::Matrix4x4::op_Multiply(projection, Z::Vector4{p.x, p.y, p.z, 1.0f});
        return clip.z + clip.w; // negative: cut away by the near plane
    };
    // Heights 2.2 and 1.8 lie just above and below the plane. Several distances are needed because
    // a wrongly tilted near plane could still be right at one of them.
    for (float z : {3.0f, 10.0f, 40.0f})
    {
        EXPECT_LT(nearSide(Z::Vector3{0, 2.2f, z}), 0.0f) << "the camera's side of the plane is cut, " << z << " ahead";
        EXPECT_GT(nearSide(Z::Vector3{1, 1.8f, z}), 0.0f) << "beyond the plane is kept, " << z << " ahead";
        EXPECT_NEAR(nearSide(Z::Vector3{-1, 2.0f, z}), 0.0f, 1e-3f) << "on it";
    }
    // The component runs every frame on a projection it has already changed, so any error that
    // added up would show here.
    Step();
    const Z::Matrix4x4 again = camera->get_projectionMatrix();
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_NEAR(again.get_Item(i), projection.get_Item(i), 1e-4f) << "skewing the skewed projection again changes nothing, " << i;

    // The exception does not reach the test: the step catches it and logs it, so the log is
    // searched instead.
    skew->plane = nullptr;
    LogCapture log;
    Step();
    EXPECT_NE(log.Text().find("NullReferenceException"), std::string::npos) << log.Text();
}
}
