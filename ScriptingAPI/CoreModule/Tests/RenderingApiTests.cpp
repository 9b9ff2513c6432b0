// The managed rendering classes whose engine side exists here: property names, the camera list,
// shader property ids, the instancing limit, the inert gizmos and the render-texture descriptor's
// checks, which run before any engine call.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace
{
namespace Z = ZelkoEngine;

ManagedString* Text(const char* text) { return static_cast<ManagedString*>(CreateScriptingString(text)); }

TEST(RenderingApi, PropertyNamesAreTheCrcOfTheirTextAndNothingIsZero)
{
    RegisterAllInternalCalls();
    Z::PropertyName empty{}, none{};
    empty.Ctor(Text(""));
    none.Ctor(static_cast<ManagedString*>(nullptr));
    EXPECT_EQ(empty.id, 0);
    EXPECT_EQ(none.id, 0);
    EXPECT_TRUE(Z::PropertyName::op_Equality(empty, none));
    const char name[] = "_MainTex";
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(name), sizeof(name) - 1));
    const Z::PropertyName texture = Z::PropertyName::op_Implicit(Text(name));
    EXPECT_EQ(uint32_t(texture.id), crc);
    EXPECT_EQ(texture.GetHashCode(), texture.id);
    EXPECT_TRUE(texture.Equals(BoxManagedValue(&Z::PropertyName::s_ManagedClass, &texture)));
    EXPECT_FALSE(texture.Equals(BoxManagedValue(&ManagedCore::g_Int32, &texture.id))) << "a boxed integer is no name";
    EXPECT_EQ(ManagedStringToUtf8(Z::PropertyName::op_Implicit(7).ToString()), "Unknown:7");
}

TEST(RenderingApi, ShaderIdsTheInstancingLimitAndGizmos)
{
    RegisterAllInternalCalls();
    EXPECT_EQ(Z::Shader::PropertyToID(nullptr), -1);
    const int32_t color = Z::Shader::PropertyToID(Text("_Color"));
    EXPECT_NE(color, -1);
    EXPECT_EQ(Z::Shader::PropertyToID(Text("_Color")), color) << "one name, one id";
    EXPECT_NE(Z::Shader::PropertyToID(Text("_OtherColor")), color);
    EXPECT_EQ(Z::Graphics::Internal_GetMaxDrawMeshInstanceCount(), 1023);
    EXPECT_EQ(RaisedBy([] {
                  Z::Gizmos::set_color(Z::Color{1, 0, 0, 1});
                  Z::Gizmos::DrawLine(Z::Vector3{0, 0, 0}, Z::Vector3{1, 1, 1});
                  Z::Gizmos::DrawWireSphere(Z::Vector3{0, 0, 0}, 2.0f);
              }),
              "returned");
}

TEST(RenderingApi, DescriptorsAreCheckedBeforeAnyRenderTextureExists)
{
    RegisterAllInternalCalls();
    auto descriptor = [](int32_t width, int32_t height, int32_t samples, int32_t volume, int32_t depthIndex) {
        Z::RenderTextureDescriptor d{};
        d.m_Width = width;
        d.m_Height = height;
        d.m_MSAASamples = samples;
        d.m_VolumeDepth = volume;
        d.m_DepthBufferBits = depthIndex;
        return d;
    };
    const struct
    {
        Z::RenderTextureDescriptor descriptor;
        const char* raised;
    } cases[] = {
        {descriptor(0, 8, 1, 1, 0), "ArgumentException: RenderTextureDesc width must be greater than zero. (desc.width)"},
        {descriptor(8, -1, 1, 1, 0), "ArgumentException: RenderTextureDesc height must be greater than zero. (desc.height)"},
        {descriptor(8, 8, 1, 0, 0), "ArgumentException: RenderTextureDesc volumeDepth must be greater than zero. (desc.volumeDepth)"},
        {descriptor(8, 8, 3, 1, 0), "ArgumentException: RenderTextureDesc msaaSamples must be 1, 2, 4, or 8. (desc.msaaSamples)"},
        {descriptor(8, 8, 1, 1, 3), "IndexOutOfRangeException: Index was outside the bounds of the array."},
    };
    auto* texture = static_cast<Z::RenderTexture*>(AllocateManagedObject(&Z::RenderTexture::s_ManagedClass));
    for (const auto& c : cases)
        EXPECT_EQ(RaisedBy([&] { texture->Ctor(c.descriptor); }), c.raised);
    EXPECT_EQ(descriptor(8, 8, 1, 1, 2).get_depthBufferBits(), 24);
    // A valid descriptor reaches the engine, whose render textures do not exist yet.
    EXPECT_EQ(RaisedBy([&] { texture->Ctor(descriptor(8, 8, 4, 1, 1)); }).find("NotImplementedException"), 0u);
}

class CameraListTest : public ScriptHostTest
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        StartHost(&BehaviourTests::Receiver::s_ManagedClass, "Cameras");
        second = &AddScriptBehaviour(*m_GameObject, &BehaviourTests::Receiver::s_ManagedClass);
        // Two behaviours stand in for enabled cameras.
        GetRenderManager().AddCamera(m_Behaviour);
        GetRenderManager().AddCamera(second);
    }
    void TearDown() override
    {
        GetRenderManager().RemoveCamera(m_Behaviour);
        GetRenderManager().RemoveCamera(second);
        ScriptHostTest::TearDown();
    }
    ManagedArrayOf<Z::Camera*>* Cameras(int32_t length)
    {
        return static_cast<ManagedArrayOf<Z::Camera*>*>(NewManagedArray(&Z::Camera::s_ManagedClass, length));
    }
    ::MonoBehaviour* second = nullptr;
};

TEST_F(CameraListTest, AShortArrayIsRefusedOnTheManagedSideAndTheEngineNeverWritesPastIt)
{
    EXPECT_EQ(Z::Camera::get_allCamerasCount(), 2);
    EXPECT_EQ(RaisedBy([&] { Z::Camera::GetAllCameras(Cameras(1)); }),
              "ArgumentException: Passing in an array that is too small to hold all cameras.");
    EXPECT_EQ(RaisedBy([] { Z::Camera::GetAllCameras(nullptr); }).find("NullReferenceException"), 0u);
    ManagedArrayOf<Z::Camera*>* exact = Cameras(2);
    EXPECT_EQ(Z::Camera::GetAllCameras(exact), 2);
    EXPECT_NE(exact->At<Z::Camera*>(0), nullptr);
    EXPECT_NE(exact->At<Z::Camera*>(1), nullptr);

    ManagedInternalCall<int32_t(ManagedObject*)> impl("ZelkoEngine.Camera::GetAllCamerasImpl(ZelkoEngine.Camera[])");
    ManagedArrayOf<Z::Camera*>* shortArray = Cameras(1);
    EXPECT_EQ(impl(shortArray), 1) << "no more cameras than the array holds";
    EXPECT_EQ(RaisedBy([&] { impl(nullptr); }), "ArgumentNullException: Value cannot be null. (cam)");

    GetRenderManager().RemoveCamera(second);
    EXPECT_EQ(Z::Camera::GetAllCamerasCount(), 1);
}
}
