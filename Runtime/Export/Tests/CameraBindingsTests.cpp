// The camera's view and projection reach scripts: the projection of its settings over the
// screen's aspect, a script's own projection, the world-to-camera matrix of its transform and the
// screen rays through pixels, perspective and orthographic.
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
namespace Z = ZelkoEngine;

// Gives each test a 640 x 480 screen and a new camera at z = -10 looking along +z. The tests
// change settings through the native pointer and read the results through the managed wrapper of
// the same camera.
class CameraBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        m_Width = GetScreenManagerPtr()->GetWidth();
        m_Height = GetScreenManagerPtr()->GetHeight();
        // The expected numbers rest on this 4:3 aspect. The screen manager is shared, so its
        // former size is kept above and restored in TearDown.
        GetScreenManagerPtr()->SetRenderingSize(640, 480);
        // The component names are a variable argument list that ends at the nullptr.
        m_Object = CreateGameObject("Eye", true, "Transform", "Camera", nullptr);
        m_Native = m_Object->QueryComponent<Camera>();
        m_Object->GetTransformPtr()->SetPosition(Vector3f(0, 0, -10));
        // The cast is unchecked; it holds because the wrapper is made for a Camera.
        m_Camera = static_cast<Z::Camera*>(GetOrCreateScriptingWrapper(m_Native));
    }
    void TearDown() override
    {
        DestroyObjectImmediately(m_Object);
        GetScreenManagerPtr()->SetRenderingSize(m_Width, m_Height);
    }

    // Compares each component with an absolute tolerance of 1e-4, which leaves room for float
    // rounding in the matrix inverse and the normalisation.
    static void ExpectNear(Z::Vector3 actual, Vector3f expected, const char* what)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
        EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
    }

    GameObject* m_Object = nullptr;
    Camera* m_Native = nullptr;
    Z::Camera* m_Camera = nullptr;
    int m_Width = 0, m_Height = 0;
};

TEST_F(CameraBindingsTest, TheProjectionFollowsTheSettingsUntilAScriptSetsItsOwn)
{
    Matrix4x4f perspective;
    // The test has set nothing yet, so these are the values a new camera starts with: 60 degrees,
    // near 0.3 and far 1000.
    perspective.SetPerspective(60.0f, 640.0f / 480.0f, 0.3f, 1000.0f);
    const Z::Matrix4x4 read = m_Camera->get_projectionMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(read.get_Item(i), perspective[i]) << i;

    m_Native->SetOrthographic(true);
    m_Native->SetOrthographicSize(2.0f);
    const Z::Matrix4x4 ortho = m_Camera->get_projectionMatrix();
    // The scale is one over the half extent: a half height of 2 gives 0.5, and a half width of 2 x
    // 640 / 480 = 2.667 gives 0.375.
    EXPECT_FLOAT_EQ(ortho.m11, 0.5f) << "half height 2";
    EXPECT_FLOAT_EQ(ortho.m00, 0.5f * 480.0f / 640.0f) << "half width 2 x aspect";
    EXPECT_FLOAT_EQ(ortho.m33, 1.0f);

    Z::Matrix4x4 own = read;
    // This entry makes the matrix differ from what the settings would produce, so the comparison
    // below cannot pass by chance.
    own.m20 = 0.25f;
    m_Camera->set_projectionMatrix(own);
    m_Native->SetFieldOfView(90.0f);
    EXPECT_TRUE(m_Camera->get_projectionMatrix().Equals(own)) << "a script's projection outlives setting changes";
    m_Native->ResetProjectionMatrix();
    // The camera is still orthographic, so the reset brings back 0.375; the field of view set in
    // between plays no part.
    EXPECT_FLOAT_EQ(m_Camera->get_projectionMatrix().m00, 0.5f * 480.0f / 640.0f) << "back to the settings";
}

TEST_F(CameraBindingsTest, TheWorldToCameraMatrixPutsWhatTheCameraFacesAtNegativeZ)
{
    // View space looks along -z while the camera looks along +z in the world, so the matrix flips
    // z as well as moving the eye to the origin.
    const Z::Matrix4x4 view = m_Camera->get_worldToCameraMatrix();
    ExpectNear(view.MultiplyPoint(Z::Vector3{0, 0, 0}), Vector3f(0, 0, -10), "ten ahead");
    ExpectNear(view.MultiplyPoint(Z::Vector3{1, 2, -10}), Vector3f(1, 2, 0), "beside the eye");

    // Turned a quarter about y the camera faces +x; its scale does not reach the view.
    m_Object->GetTransformPtr()->SetRotation(EulerToQuaternion(Vector3f(0, kPI / 2, 0)));
    m_Object->GetTransformPtr()->SetLocalScale(Vector3f(3, 3, 3));
    const Z::Matrix4x4 turned = m_Camera->get_worldToCameraMatrix();
    // Had the scale of 3 reached the view, the distance of 5 would come out as 5 / 3.
    ExpectNear(turned.MultiplyPoint(Z::Vector3{5, 0, -10}), Vector3f(0, 0, -5), "five along +x");
}

TEST_F(CameraBindingsTest, ScreenRaysLeaveTheNearPlaneThroughThePixel)
{
    // Half the field of view is 30 degrees, so at the top edge y is sin 30 = 0.5 and z is cos 30 =
    // 0.866. At the right edge the slope is tan 30 x 4 / 3 = 0.770.
    const struct
    {
        const char* what;
        float x, y;
        Vector3f direction;
    } cases[] = {
        {"the centre", 320, 240, Vector3f(0, 0, 1)},
        {"the top edge, half the field of view up", 320, 480, Vector3f(0, 0.5f, std::sqrt(3.0f) / 2)},
        {"the bottom edge", 320, 0, Vector3f(0, -0.5f, std::sqrt(3.0f) / 2)},
        {"the right edge, over the aspect", 640, 240,
         Normalize(Vector3f(std::tan(kPI / 6) * 640.0f / 480.0f, 0, 1))},
    };
    for (const auto& c : cases)
    {
        // The z of the screen point is 55 here and must not matter: no expected value depends on
        // it.
        const Z::Ray ray = m_Camera->ScreenPointToRay(Z::Vector3{c.x, c.y, 55.0f});
        ExpectNear(ray.get_direction(), c.direction, c.what);
        // The near plane lies 0.3 away along z, so a slanted ray travels further to reach it: at
        // the top edge 0.3 / 0.866 = 0.346.
        const float along = 0.3f / c.direction.z;
        ExpectNear(ray.get_origin(), Vector3f(0, 0, -10) + c.direction * along, c.what);
    }

    m_Native->SetOrthographic(true);
    const Z::Ray parallel = m_Camera->ScreenPointToRay(Z::Vector3{640, 480, 0});
    ExpectNear(parallel.get_direction(), Vector3f(0, 0, 1), "orthographic rays are parallel");
    // The half height is 5 without any size being set, so the corner is at x = 6.667 and y = 5,
    // and the near plane is at -10 + 0.3 = -9.7.
    ExpectNear(parallel.get_origin(), Vector3f(5.0f * 640 / 480, 5, -9.7f), "from the corner of the near plane");

    Z::Matrix4x4 singular{};
    m_Camera->set_projectionMatrix(singular);
    const Z::Ray fallback = m_Camera->ScreenPointToRay(Z::Vector3{10, 10, 0});
    ExpectNear(fallback.get_origin(), Vector3f(0, 0, -10), "a projection without inverse: the eye");
    ExpectNear(fallback.get_direction(), Vector3f(0, 0, 1), "along the view");
}
TEST_F(CameraBindingsTest, TheMouseDispatchsQueriesReadTheCamera)
{
    m_Native->SetNear(0.5f);
    m_Native->SetFar(80.0f);
    // The two masks differ, so getters that read each other's field would be caught.
    m_Native->SetCullingMask(0x00FFu);
    m_Native->SetEventMask(0x0F0Fu);
    m_Native->SetClearFlags(Camera::kClearDepth);
    m_Native->SetNormalizedViewportRect(Rectf(0.5f, 0.25f, 0.5f, 0.5f));
    EXPECT_EQ(m_Camera->get_nearClipPlane(), 0.5f);
    EXPECT_EQ(m_Camera->get_farClipPlane(), 80.0f);
    EXPECT_EQ(m_Camera->get_cullingMask(), 0x00FF);
    EXPECT_EQ(m_Camera->get_eventMask(), 0x0F0F);
    EXPECT_EQ(m_Camera->get_clearFlags(), 3);
    EXPECT_EQ(m_Camera->get_targetDisplay(), 0);
    // The normalized rectangle is scaled by the screen: 0.5 x 640 = 320, 0.25 x 480 = 120, and a
    // size of 320 x 240.
    const Z::Rect rect = m_Camera->get_pixelRect();
    EXPECT_EQ(rect.m_XMin, 320.0f);
    EXPECT_EQ(rect.m_YMin, 120.0f);
    EXPECT_EQ(rect.m_Width, 320.0f);
    EXPECT_EQ(rect.m_Height, 240.0f);
    EXPECT_EQ(m_Camera->get_targetTexture(), nullptr);
    const Z::Ray ray{Z::Vector3{0, 0, -10}, Z::Vector3{0, 0, 1}};
    EXPECT_EQ(m_Camera->RaycastTry(ray, 0.0f, -1), nullptr) << "distance 0 hits nothing";
    EXPECT_EQ(m_Camera->RaycastTry2D(ray, 100.0f, -1), nullptr) << "no 2D physics";
    // Only a lower bound, since cameras made elsewhere in the process may count too.
    EXPECT_GE(Z::Camera::GetAllCamerasCount(), 1);
}
}
