// A camera's conversions between world, screen and viewport points and its picking rays, checked
// against each other and against rays computed here from the camera's pose and lens alone, and
// the picking raycast into the physics scene.
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
// q v q*, the rotation a transform applies.
Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    // The vector goes in as a quaternion with w 0. The conjugate stands in for the inverse, which
    // holds only for a unit quaternion, so q has to be normalised before it comes here.
    const Quaternionf r = q * Quaternionf(v.x, v.y, v.z, 0.0f) * Conjugate(q);
    return Vector3f(r.x, r.y, r.z);
}

// Each test gets a camera at (1, 2, -3), turned on all three axes, over a 1334 x 750 screen. A
// swapped axis, a forgotten translation or a mixed-up width and height therefore changes the
// numbers the tests compare.
class CameraConversionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The screen manager outlives the test, so its size is kept here and put back in TearDown;
        // otherwise later tests would run on this fixture's screen.
        m_Width = GetScreenManagerPtr()->GetWidth();
        m_Height = GetScreenManagerPtr()->GetHeight();
        GetScreenManagerPtr()->SetRenderingSize(1334, 750);
        m_Object = CreateGameObject("Eye", true, "Transform", "Camera", nullptr);
        m_Camera = m_Object->QueryComponent<Camera>();
        // Normalised because the tests undo this rotation with its conjugate, which is the inverse
        // only at length 1.
        m_Rotation = Normalize(EulerToQuaternion(Vector3f(0.4f, -0.7f, 0.1f)));
        m_Object->GetTransformPtr()->SetPositionAndRotation(Vector3f(1, 2, -3), m_Rotation);
    }
    void TearDown() override
    {
        DestroyObjectImmediately(m_Object);
        GetScreenManagerPtr()->SetRenderingSize(m_Width, m_Height);
    }
    // The tolerance applies to each axis separately, not to the distance between the points; 0
    // asks for equal values.
    static void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance, const char* what)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
        EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
        EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
    }

    GameObject* m_Object = nullptr;
    Camera* m_Camera = nullptr;
    Quaternionf m_Rotation;
    int m_Width = 0, m_Height = 0;
};
}

TEST_F(CameraConversionTest, ScreenAndWorldPointsConvertBothWays)
{
    // x and y are pixels, z is the distance in front of the camera. The set holds the bottom left
    // corner, points near the top and right edges, and the centre (667, 375).
    const Vector3f points[] = {Vector3f(0, 0, 5), Vector3f(100, 600, 0.5f), Vector3f(1333, 10, 300), Vector3f(667, 375, 20)};
    for (bool orthographic : {false, true})
    {
        m_Camera->SetOrthographic(orthographic);
        for (const Vector3f& screen : points)
        {
            const Vector3f world = m_Camera->ScreenToWorld(screen);
            bool ok = false;
            // One tolerance covers pixels in x and y and world units in z. The flag is reset to
            // false before each call, so a true result was written by this conversion.
            ExpectNear(m_Camera->WorldToScreen(world, Camera::kMonoEye, &ok), screen, 2e-2f, orthographic ? "orthographic" : "perspective");
            EXPECT_TRUE(ok);
        }
    }
    m_Camera->SetOrthographic(false);
    // Behind the camera: a negative distance.
    const Vector3f behind = m_Object->GetTransformPtr()->GetPosition() - RotateVectorByQuat(m_Rotation, Vector3f(0, 0, 4));
    // The point was placed 4 units against the view direction, so its z comes back as -4: the sign
    // is kept, not clamped at the camera.
    EXPECT_NEAR(m_Camera->WorldToScreen(behind).z, -4.0f, 1e-4f);
    // The viewport's corners, and the viewport of an inset camera.
    m_Camera->SetNormalizedViewportRect(Rectf(0.5f, 0.25f, 0.5f, 0.5f));
    // Viewport coordinates are relative to the inset rectangle, which covers pixels 667 to 1334
    // across and 187.5 to 562.5 up. (1, 1) is therefore the inset's top right corner, not the
    // screen's.
    const Vector3f corner = m_Camera->ViewportToWorld(Vector3f(1, 1, 7));
    ExpectNear(m_Camera->WorldToViewport(corner), Vector3f(1, 1, 7), 1e-3f, "top right");
    ExpectNear(m_Camera->WorldToViewport(m_Camera->ViewportToWorld(Vector3f(0, 0, 7))), Vector3f(0, 0, 7), 1e-3f, "bottom left");
    // Pixel (667, 187.5) is 0.5 x 1334 and 0.25 x 750, the inset's bottom left corner, hence (0,
    // 0). The depth 2 passes through unchanged.
    ExpectNear(m_Camera->ScreenToViewport(Vector3f(667, 187.5f, 2)), Vector3f(0, 0, 2), 1e-4f, "screen to viewport");
}

TEST_F(CameraConversionTest, RaysMatchOnesComputedFromThePoseAndLens)
{
    // Independent of the camera code: a point's screen position from the pose and field of view.
    const float tanHalf = std::tan(60.0f * 0.5f * 3.14159265f / 180.0f);
    const float aspect = 1334.0f / 750.0f;
    const Vector3f position(1, 2, -3);
    const Vector3f target(4, -1, 6);
    // The conjugate takes the offset from world space into the camera's own axes, where z is the
    // depth along the view.
    const Vector3f local = RotateVectorByQuat(Conjugate(m_Rotation), target - position);
    ASSERT_GT(local.z, 0.0f) << "the point is in front";
    // Dividing by depth times the half extent gives -1 to 1 across the screen; adding 1 and
    // halving gives 0 to 1, then pixels. A point with local x 0 lands on 667. The aspect enters
    // only here because the field of view is the vertical one.
    const float sx = (local.x / (local.z * tanHalf * aspect) + 1.0f) * 0.5f * 1334.0f;
    const float sy = (local.y / (local.z * tanHalf) + 1.0f) * 0.5f * 750.0f;
    const Ray ray = m_Camera->ScreenPointToRay(Vector2f(sx, sy));
    const Vector3f toTarget = target - ray.origin;
    // The foot of the perpendicular from the target to the ray. The projection is right only for a
    // direction of length 1, which is checked below.
    const Vector3f closest = ray.origin + ray.direction * Dot(toTarget, ray.direction);
    // The allowed miss grows with the distance: the target is about 10 units away, so roughly
    // 0.001 is accepted.
    EXPECT_LT(Magnitude(closest - target), 1e-4f * Magnitude(toTarget) + 1e-4f);
    EXPECT_NEAR(Magnitude(ray.direction), 1.0f, 1e-5f);

    // The centre runs along the view direction from the near plane's centre.
    const Vector3f forward = RotateVectorByQuat(m_Rotation, Vector3f(0, 0, 1));
    const Ray centre = m_Camera->ScreenPointToRay(Vector2f(667, 375));
    ExpectNear(centre.direction, forward, 1e-4f, "centre direction");
    // Rays start on the near plane, not at the camera: 0.3 is the near distance the camera has
    // without this test setting one.
    ExpectNear(centre.origin, position + forward * 0.3f, 1e-4f, "near-plane centre");

    // Orthographic: every ray runs along the view direction, only the origin moves.
    m_Camera->SetOrthographic(true);
    const Ray left = m_Camera->ScreenPointToRay(Vector2f(0, 375));
    const Ray right = m_Camera->ScreenPointToRay(Vector2f(1334, 375));
    ExpectNear(left.direction, forward, 1e-4f, "orthographic left");
    ExpectNear(right.direction, forward, 1e-4f, "orthographic right");
    // The two origins lie a full view width apart: twice the half height of 5, times the aspect
    // 1.7787, or about 17.79 units.
    EXPECT_NEAR(Magnitude(right.origin - left.origin), 2.0f * 5.0f * aspect, 1e-3f);
}

TEST_F(CameraConversionTest, AMinimizedViewGivesTheFallbackSilentlyAndNeverANaN)
{
    // A screen of 0 x 0 leaves the camera an empty pixel rectangle, so any division by its width
    // or height would be a division by zero.
    GetScreenManagerPtr()->SetRenderingSize(0, 0);
    LogCapture log;
    const Ray ray = m_Camera->ScreenPointToRay(Vector2f(10, 10));
    ExpectNear(ray.origin, Vector3f(1, 2, -3), 1e-5f, "the transform's position");
    // The fallback direction is the world's +z, although the fixture's camera is turned; it does
    // not follow the camera's rotation.
    ExpectNear(ray.direction, Vector3f(0, 0, 1), 0.0f, "+z");
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
    ExpectNear(m_Camera->ScreenToViewport(Vector3f(4, 5, 6)), Vector3f(0, 0, 6), 0.0f, "an empty viewport");
    const Vector3f world = m_Camera->ScreenToWorld(Vector3f(4, 5, 6));
    ExpectNear(world, Vector3f(0, 0, 0), 0.0f, "no point to unproject");
    // One log holds the messages of the calls so far, so a count of 1 also shows that
    // ScreenToViewport said nothing. The assertion stops the test before an empty list is indexed.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Screen position out of view frustum (screen pos 4.000000, 5.000000, 6.000000) (Camera rect 0 0 0 0)");
    const Vector3f viewport = m_Camera->WorldToViewport(Vector3f(1, 1, 1));
    EXPECT_FALSE(std::isnan(viewport.x) || std::isnan(viewport.y));
}

TEST_F(CameraConversionTest, PickingRaysHitCollidersOnTheEventLayersButNeverLayerTwo)
{
    ASSERT_NE(GetIRaycast(), nullptr) << "the physics kit runs in this program";
    // The scene queries go through the physics manager, which this program makes only here.
    const bool ownManager = GetPhysicsManager() == nullptr;
    // The slot is filled only when it was empty, and the flag remembers it, so that a manager made
    // elsewhere is neither replaced nor deleted at the end.
    if (ownManager)
        SetManagerInTable(kPhysicsManagerSlot, CreateObject<PhysicsManager>());
    m_Object->GetTransformPtr()->SetPositionAndRotation(Vector3f(0, 0, -10), Quaternionf::identity());
    GameObject* box = CreateGameObject("Box", true, "Transform", "BoxCollider", nullptr);
    box->GetTransformPtr()->SetPosition(Vector3f(0, 0, 0));
    // The query looks at the physics scene, so the box's new pose has to be carried there before
    // the first ray is cast.
    if (PhysicsManager* physics = GetPhysicsManager())
        physics->SyncTransforms();
    const Ray ray = m_Camera->ScreenPointToRay(Vector2f(667, 375));
    // The mask 0 would exclude every layer if it were used, yet the box is hit.
    EXPECT_EQ(m_Camera->RaycastTry(ray, 100.0f, 0), box) << "the mask argument takes no part";
    EXPECT_EQ(m_Camera->RaycastTry(ray, 0.0f, -1), nullptr) << "distance 0";
    EXPECT_EQ(m_Camera->RaycastTry(Ray(ray.origin, Vector3f(0, 0, 0)), 100.0f, -1), nullptr) << "no direction";
    // The ray starts at z -9.7, on the near plane, so 5 units end at z -4.7, before the box around
    // the origin.
    EXPECT_EQ(m_Camera->RaycastTry(ray, 5.0f, -1), nullptr) << "short of the box";
    m_Camera->SetEventMask(~1u);
    EXPECT_EQ(m_Camera->RaycastTry(ray, 100.0f, -1), nullptr) << "layer 0 receives no events";
    // Back to all layers, so that the miss on layer 2 below comes from the layer itself and not
    // from the camera's event mask.
    m_Camera->SetEventMask(~0u);
    box->SetLayer(2);
    if (PhysicsManager* physics = GetPhysicsManager())
        physics->SyncTransforms();
    EXPECT_EQ(m_Camera->RaycastTry(ray, 100.0f, -1), nullptr) << "layer 2 is never hit";
    EXPECT_EQ(m_Camera->RaycastTry2D(ray, 100.0f, -1), nullptr) << "no 2D physics";
    // The box goes while the physics manager still exists, as its collider belongs to that
    // manager's scene.
    DestroyObjectImmediately(box);
    if (ownManager)
    {
        DeleteObject(GetManagerFromTable(kPhysicsManagerSlot));
        // The slot must not keep the deleted manager: the next test asks it for null to decide
        // whether to make its own.
        SetManagerInTable(kPhysicsManagerSlot, nullptr);
    }
}
