// The camera's projection by mode (perspective, orthographic, explicit, physical), its property
// setters and their dirty-flag rules, the explicit target buffers, the image filters' order and
// the animatable lens properties.
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/Animation/Tests/RecordingAnimation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

namespace
{
class CameraPropertiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Width = GetScreenManagerPtr()->GetWidth();
        m_Height = GetScreenManagerPtr()->GetHeight();
        GetScreenManagerPtr()->SetRenderingSize(1334, 750);
        m_Object = CreateGameObject("Lens", true, "Transform", "Camera", nullptr);
        m_Camera = m_Object->QueryComponent<Camera>();
    }
    void TearDown() override
    {
        DestroyObjectImmediately(m_Object);
        GetScreenManagerPtr()->SetRenderingSize(m_Width, m_Height);
    }
    static void ExpectMatrixNear(const Matrix4x4f& actual, const Matrix4x4f& expected, const char* what)
    {
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " element " << i;
    }

    GameObject* m_Object = nullptr;
    Camera* m_Camera = nullptr;
    int m_Width = 0, m_Height = 0;
};
const float kAspect = 1334.0f / 750.0f;
}

TEST_F(CameraPropertiesTest, TheProjectionFollowsItsMode)
{
    Matrix4x4f perspective;
    perspective.SetPerspective(60.0f, kAspect, 0.3f, 1000.0f);
    ExpectMatrixNear(m_Camera->GetProjectionMatrix(), perspective, "perspective of the pixel rect's aspect");

    m_Camera->SetOrthographic(true);
    m_Camera->SetOrthographicSize(3.0f);
    Matrix4x4f ortho;
    ortho.SetOrtho(-3.0f * kAspect, 3.0f * kAspect, -3.0f, 3.0f, 0.3f, 1000.0f);
    ExpectMatrixNear(m_Camera->GetProjectionMatrix(), ortho, "orthographic over (-size x aspect, size x aspect, -size, size)");
    m_Camera->SetOrthographic(false);

    // Explicit: kept whatever the lens becomes; without jitter terms it is also the non-jittered one.
    Matrix4x4f own = perspective;
    own[0] = 0.5f;
    m_Camera->SetProjectionMatrix(own);
    m_Camera->SetFieldOfView(30.0f);
    ExpectMatrixNear(m_Camera->GetProjectionMatrix(), own, "explicit");
    ExpectMatrixNear(m_Camera->GetNonJitteredProjectionMatrix(), own, "explicit without jitter");
    Matrix4x4f jittered = own;
    jittered[2] = 0.01f; // the jitter terms: elements 2 and 6
    m_Camera->SetProjectionMatrix(jittered);
    ExpectMatrixNear(m_Camera->GetNonJitteredProjectionMatrix(), own, "a jittered matrix leaves the non-jittered one");
    m_Camera->ResetProjectionMatrix();
    perspective.SetPerspective(30.0f, kAspect, 0.3f, 1000.0f);
    ExpectMatrixNear(m_Camera->GetProjectionMatrix(), perspective, "implicit again with the new field of view");

    // Physical: the field of view of the sensor and focal length, the lens shift in elements 8, 9.
    m_Camera->SetProjectionMatrixMode(Camera::kProjectionPhysical);
    m_Camera->SetLensShift(Vector2f(0.1f, 0.2f));
    const float physicalFov = 114.59156f * std::atan(36.0f / kAspect * 0.5f / 50.0f);
    Matrix4x4f physical;
    physical.SetPerspective(physicalFov, kAspect, 0.3f, 1000.0f);
    physical[8] = 0.2f;
    physical[9] = 2.0f * 0.2f * kAspect * 24.0f / 36.0f;
    ExpectMatrixNear(m_Camera->GetProjectionMatrix(), physical, "physical");
    EXPECT_NEAR(m_Camera->GetFieldOfView(), 114.59156f * std::atan(12.0f / 50.0f), 1e-4f) << "vertical from the sensor height";
}

TEST_F(CameraPropertiesTest, PhysicalFocalLengthIsClampedToOneDegree)
{
    m_Camera->SetProjectionMatrixMode(Camera::kProjectionPhysical);
    m_Camera->SetFocalLength(2000.0f);
    EXPECT_FLOAT_EQ(m_Camera->GetFocalLength(), 12.0f / 0.008726868f);
    EXPECT_NEAR(m_Camera->GetFieldOfView(), 1.0f, 1e-3f);
    m_Camera->SetFocalLength(0.01f);
    EXPECT_NEAR(m_Camera->GetFieldOfView(), 179.0f, 1e-2f);
}

TEST_F(CameraPropertiesTest, NearAndFarOfAnObliqueProjectionAreItsPlaneDistances)
{
    EXPECT_FLOAT_EQ(m_Camera->GetProjectionNear(), 0.3f) << "implicit: the clip distances";
    Matrix4x4f oblique;
    oblique.SetPerspective(60.0f, kAspect, 2.0f, 50.0f);
    m_Camera->SetProjectionMatrix(oblique);
    EXPECT_NEAR(m_Camera->GetProjectionNear(), 2.0f, 1e-4f);
    EXPECT_NEAR(m_Camera->GetProjectionFar(), 50.0f, 1e-2f);
    // Tilting the near plane (third row) changes its distance.
    oblique.Get(2, 1) = 0.5f;
    m_Camera->SetProjectionMatrix(oblique);
    const float m23 = oblique.Get(2, 3), m33 = oblique.Get(3, 3);
    const Vector3f nearNormal(oblique.Get(3, 0) + oblique.Get(2, 0), oblique.Get(3, 1) + oblique.Get(2, 1),
                              oblique.Get(3, 2) + oblique.Get(2, 2));
    EXPECT_NEAR(m_Camera->GetProjectionNear(), -(m33 + m23) / Magnitude(nearNormal), 1e-4f);
    EXPECT_TRUE(HasOffDiagonal3x3(oblique));
    Matrix4x4f plain;
    plain.SetPerspective(60.0f, kAspect, 2.0f, 50.0f);
    EXPECT_FALSE(HasOffDiagonal3x3(plain));
}

TEST_F(CameraPropertiesTest, SettersClampAndTheSameOrthographicValueChangesNothing)
{
    m_Camera->SetFieldOfView(0.5f);
    EXPECT_EQ(m_Camera->GetFieldOfView(), 1.0f);
    m_Camera->SetFieldOfView(200.0f);
    EXPECT_EQ(m_Camera->GetFieldOfView(), 179.0f);

    Matrix4x4f own;
    own.SetPerspective(10.0f, 1.0f, 1.0f, 2.0f);
    m_Camera->SetProjectionMatrix(own);
    m_Camera->SetOrthographic(false);
    ExpectMatrixNear(m_Camera->GetProjectionMatrix(), own, "the same value leaves the explicit projection");
    m_Camera->SetOrthographic(true);
    EXPECT_TRUE(m_Camera->IsProjectionMatrixImplicit()) << "a change makes it implicit";
}

TEST_F(CameraPropertiesTest, TargetBuffersMoveTheCameraBetweenTheListsAndRefuseBadCounts)
{
    RenderManager& manager = GetRenderManager();
    auto onscreen = [&] {
        const RenderManager::CameraList& list = manager.GetOnscreenCameras();
        return std::find(list.begin(), list.end(), m_Camera->GetInstanceID()) != list.end();
    };
    ASSERT_TRUE(onscreen());
    RenderTextureDescriptor desc;
    desc.width = 64;
    desc.height = 32;
    RenderTexture* texture = CreateObject<RenderTexture>();
    texture->SetRenderTextureDesc(desc);
    m_Camera->SetTargetTexture(texture);
    EXPECT_FALSE(onscreen()) << "a target texture makes it off-screen";
    EXPECT_EQ(m_Camera->GetPixelWidth(), 64);
    EXPECT_FLOAT_EQ(m_Camera->GetAspect(), 2.0f) << "the aspect follows the target";
    m_Camera->SetTargetTexture(nullptr);
    EXPECT_TRUE(onscreen());

    RenderSurfaceBase color{}, depth{};
    color.width = 16;
    color.height = 16;
    RenderSurfaceBase* colors[9] = {&color};
    m_Camera->SetTargetBuffers(nullptr, 1, colors, &depth, nullptr);
    EXPECT_EQ(m_Camera->GetTargetColorBuffer(), &color);
    EXPECT_EQ(m_Camera->GetPixelWidth(), 16) << "the buffers' size";
    m_Camera->SetTargetBuffers(nullptr, 1, colors, &depth, nullptr);
    EXPECT_EQ(m_Camera->GetTargetColorBuffer(), &color) << "the same buffers twice change nothing";
    {
        LogCapture log;
        m_Camera->SetTargetBuffers(nullptr, 9, colors, nullptr, nullptr);
        m_Camera->SetTargetBuffers(nullptr, -1, colors, nullptr, nullptr);
        EXPECT_EQ(log.Entries().size(), 2u) << "counts outside 0-8 are refused with an error";
    }
    EXPECT_EQ(m_Camera->GetTargetColorBuffer(), &color) << "a refused count keeps the buffers";
    EXPECT_EQ(m_Camera->GetTargetDepthBuffer(), &depth);
    m_Camera->SetTargetBuffers(nullptr, 0, colors, nullptr, nullptr);
    DestroyObjectImmediately(texture);
}

TEST_F(CameraPropertiesTest, ADestroyedTargetTextureIsLetGoSilentlyByADisabledCamera)
{
    RenderTextureDescriptor desc;
    desc.width = 8;
    desc.height = 8;
    RenderTexture* texture = CreateObject<RenderTexture>();
    texture->SetRenderTextureDesc(desc);
    m_Camera->SetTargetTexture(texture);
    m_Camera->SetEnabled(false);
    {
        LogCapture log;
        DestroyObjectImmediately(texture);
        EXPECT_TRUE(log.Entries().empty()) << log.Text();
    }
    EXPECT_EQ(m_Camera->GetTargetTexture(), nullptr);
    m_Camera->SetEnabled(true);
    const RenderManager::CameraList& list = GetRenderManager().GetOnscreenCameras();
    EXPECT_NE(std::find(list.begin(), list.end(), m_Camera->GetInstanceID()), list.end());
}

TEST_F(CameraPropertiesTest, ImageFiltersKeepOrderClassThenComponentOrder)
{
    // Four components on the camera's object stand for four scripts, in component order.
    AddComponentsByName(*m_Object, "BoxCollider", "SphereCollider", "CapsuleCollider", nullptr);
    Object* first = m_Object->QueryComponent<Camera>();
    Object* second = m_Object->GetComponentAtIndex(2);
    Object* third = m_Object->GetComponentAtIndex(3);
    Object* fourth = m_Object->GetComponentAtIndex(4);
    int callback = 0;
    typedef Camera::ImageFilter F;
    m_Camera->AddImageFilter(F{third, &callback, false, 1});
    m_Camera->AddImageFilter(F{fourth, &callback, false, 2});
    m_Camera->AddImageFilter(F{second, &callback, true, 1});
    m_Camera->AddImageFilter(F{first, &callback, false, 0});
    m_Camera->AddImageFilter(F{second, &callback, true, 1});
    m_Camera->AddImageFilter(F{first, &callback, false, 1});
    ASSERT_EQ(m_Camera->GetOpaqueImageFilters().size(), 0u) << "the filter of the first moved to the second list";
    const std::vector<F>& filters = m_Camera->GetImageFilters();
    ASSERT_EQ(filters.size(), 4u) << "a filter added twice is stored once";
    EXPECT_EQ(filters[0].component, first);
    EXPECT_EQ(filters[1].component, second);
    EXPECT_TRUE(filters[1].transformsToLDR);
    EXPECT_EQ(filters[2].component, third);
    EXPECT_EQ(filters[3].component, fourth) << "after-scale effects come last";
    m_Camera->AddImageFilter(F{fourth, &callback, false, 0});
    EXPECT_EQ(m_Camera->GetOpaqueImageFilters().size(), 1u);
    m_Camera->RemoveImageFilter(F{fourth, &callback, false, 0});
    m_Camera->RemoveImageFilter(F{first, &callback, false, 1});
    EXPECT_EQ(m_Camera->GetImageFilters().size(), 2u);
    EXPECT_TRUE(m_Camera->GetOpaqueImageFilters().empty());
}

TEST(CameraAnimation, TheLensBindingRegistersWithTheAnimationAndRespectsPhysicalMode)
{
    // The class is set up again over the double, whether or not start-up loaded the animation
    // module (which then holds the class's binding until the class is set up again below).
    Camera::CleanupClass();
    {
        RecordingAnimation animation;
        Camera::InitializeClass();
        const RTTI* type = nullptr;
        IAnimationBinding* binding = animation.Find(37, &type);
        ASSERT_NE(binding, nullptr) << "custom binding 37";
        EXPECT_EQ(type, Camera::GetTypeStatic());
        Camera::InitializeClass();
        EXPECT_EQ(animation.registrations.size(), 1u) << "made once";

        GameObject* object = CreateGameObject("Animated", true, "Transform", "Camera", nullptr);
        Camera* camera = object->QueryComponent<Camera>();
        GenericBinding fieldOfView, focalLength;
        ASSERT_TRUE(binding->GenerateBinding(core::string("field of view"), false, fieldOfView));
        ASSERT_TRUE(binding->GenerateBinding(core::string("m_FocalLength"), false, focalLength));
        BoundCurve fovCurve, focalCurve;
        ASSERT_NE(binding->BindValue(*camera, fieldOfView, fovCurve.index), nullptr);
        ASSERT_NE(binding->BindValue(*camera, focalLength, focalCurve.index), nullptr);
        fovCurve.targetObject = focalCurve.targetObject = camera;

        binding->SetFloatValue(fovCurve, 40.0f);
        EXPECT_EQ(camera->GetFieldOfView(), 40.0f);
        EXPECT_EQ(binding->GetFloatValue(fovCurve), 40.0f);
        camera->SetProjectionMatrixMode(Camera::kProjectionPhysical);
        const float physical = camera->GetFieldOfView();
        binding->SetFloatValue(fovCurve, 80.0f);
        EXPECT_EQ(camera->GetFieldOfView(), physical) << "ignored on a physical camera";
        binding->SetFloatValue(focalCurve, 24.0f);
        EXPECT_NEAR(camera->GetFieldOfView(), 2.0f * std::atan(0.5f) * 57.29578f, 1e-3f) << "the focal length moves it";
        EXPECT_EQ(binding->GetFloatValue(focalCurve), 24.0f);
        DestroyObjectImmediately(object);
        Camera::CleanupClass();
    }
    Camera::InitializeClass();
}
