// The sky around a camera over the recording device: six faces for a six-pass shader and the
// refined sphere for the others, the far plane at infinity, the sun's values, the two static
// buffers, and the clear of a camera that clears with the sky. Then a camera's renders into the
// six faces of a cube map or cube render texture: the refused targets, the face order, the
// camera's state afterwards.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CubemapFilters.h"
#include "Runtime/Camera/ReflectionProbeRenderContext.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPasses.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Mesh/SubMesh.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Transform/Transform.h"

namespace skybox_tests
{
// The sky code reads the current camera, the screen size and the settings from globals, so SetUp
// points them at a small known scene on a recording device. Cleanup belongs in TearDown and not in
// a destructor of the members, because the device must still be installed when buffers and objects
// are freed.
class SkyboxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Device.SetCreatesRecordedPrograms(true);
        // Clears go to the device, not through a drawn quad.
        m_Caps.Caps().hasScissoredClear = true;
        // The device and the screen manager get the same size. The screen manager outlives the
        // test, so its old size is kept for TearDown. A later test recognises the back buffer in
        // the recorded calls by this 320 x 240.
        m_Device.SetBackBufferSize(320, 240);
        m_ScreenWidth = GetScreenManagerPtr()->GetWidth();
        m_ScreenHeight = GetScreenManagerPtr()->GetHeight();
        GetScreenManagerPtr()->SetRenderingSize(320, 240);
        m_Eye = CreateGameObject("Sky eye", false, "Transform", "Camera", nullptr);
        m_Camera = m_Eye->QueryComponent<Camera>();
        m_Eye->QueryComponent<Transform>()->SetLocalPosition(Vector3f(1, 2, 3));
        m_Camera->SetNear(0.5f);
        m_Camera->SetFar(40.0f);
        m_Camera->SetClearFlags(Camera::kClearSkybox);
        m_Camera->SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
        GetRenderManager().SetCurrentCamera(m_Camera);
    }
    void TearDown() override
    {
        // The two sky buffers are static and were made by m_Device. Left alive, they would hand
        // the next test pointers into a destroyed device.
        ReleaseSkyboxBuffers();
        // Cleared before the camera's object is destroyed, so that the manager keeps no dangling
        // pointer.
        GetRenderManager().SetCurrentCamera(nullptr);
        for (Object* object : m_Objects)
            DestroyObjectImmediately(object);
        DestroyObjectImmediately(m_Eye);
        GetScreenManagerPtr()->SetRenderingSize(m_ScreenWidth, m_ScreenHeight);
    }
    // Makes a material whose shader has passCount passes; that count decides whether the faces or
    // the sphere are drawn. Both objects are listed for TearDown to destroy.
    Material* Sky(int passCount)
    {
        Shader* shader = CreateShaderWithPasses(("Test/Sky " + std::to_string(passCount)).c_str(), passCount);
        m_Objects.push_back(shader);
        Material* material = Material::CreateFromShader(shader, 61);
        m_Objects.push_back(material);
        return material;
    }
    // Draws the sky once and returns only the buffer draws this call added, by slicing the
    // device's list at its former length. The result is a copy, so later draws or a ClearRecords
    // don't touch it.
    std::vector<RecordingGfxDevice::BufferDraw> Draw(Material& material)
    {
        const size_t before = m_Device.GetBufferDraws().size();
        RenderSkyboxMaterial(material, *m_Camera, m_Context);
        const std::vector<RecordingGfxDevice::BufferDraw>& all = m_Device.GetBufferDraws();
        return std::vector<RecordingGfxDevice::BufferDraw>(all.begin() + long(before), all.end());
    }
    static Vector4f Vector(const RecordingGfxDevice::BufferDraw& draw, int index)
    {
        // NaN stands for a vector the draw doesn't have. It equals nothing, itself included, so a
        // comparison with it fails where a zero might pass.
        return size_t(index) < draw.builtinVectors.size() ? draw.builtinVectors[size_t(index)] : Vector4f(NAN, NAN, NAN, NAN);
    }

    GraphicsCapsScope m_Caps;
    // Declared before m_Scope, which is built from it, and therefore destroyed after it.
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    ManagerScope<GraphicsSettings> m_Graphics{kGraphicsSettingsSlot};
    ManagerScope<QualitySettings> m_Quality{kQualitySettingsSlot};
    ManagerScope<RenderSettings> m_RenderSettings{kRenderSettingsSlot};
    ShaderContext m_Context;
    GameObject* m_Eye = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<Object*> m_Objects;
    int m_ScreenWidth = 0;
    int m_ScreenHeight = 0;
};

TEST_F(SkyboxTest, SixPassesDrawTheSixFacesAndOtherShadersTheWholeSpherePerPass)
{
    Material* six = Sky(6);
    const std::vector<RecordingGfxDevice::BufferDraw> faces = Draw(*six);
    ASSERT_EQ(faces.size(), 6u);
    const SkyboxBuffer faceBuffer = GetSkyboxFaceBuffer();
    EXPECT_EQ(faceBuffer.vertexCount, 36u);
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE("face " + std::to_string(i));
        EXPECT_EQ(faces[size_t(i)].passIndex, i);
        ASSERT_EQ(faces[size_t(i)].ranges.size(), 1u);
        // Pass i draws slice i of the one buffer: pass 5 starts at vertex 30 and ends with the
        // last of the 36.
        EXPECT_EQ(faces[size_t(i)].ranges[0].firstVertex, uint32_t(6 * i));
        EXPECT_EQ(faces[size_t(i)].ranges[0].vertexCount, 6u);
        EXPECT_EQ(faces[size_t(i)].ranges[0].topology, kPrimitiveTriangles);
        ASSERT_EQ(faces[size_t(i)].streams.size(), 1u);
        EXPECT_EQ(faces[size_t(i)].streams[0].buffer, faceBuffer.buffer);
        EXPECT_EQ(faces[size_t(i)].streams[0].stride, 24u);
    }
    // Face 0 lies on z = +1 and starts at its corner A (-1, 1, 1) with texture coordinate (0, 1);
    // face 5 on y = -1.
    const auto* bytes = static_cast<const RecordingGfxDevice::Buffer*>(faceBuffer.buffer);
    // Fatal on a mismatch, because the raw reads below reach up to byte 848 of these 864.
    ASSERT_EQ(bytes->bytes.size(), 36u * 24u);
    float first[5];
    std::memcpy(first, bytes->bytes.data(), 12);
    // A vertex is 24 bytes, with the position in the first 12 and the texture coordinate in the
    // last 8. The 4 bytes between them aren't looked at.
    std::memcpy(first + 3, bytes->bytes.data() + 16, 8);
    EXPECT_EQ(std::vector<float>(first, first + 5), (std::vector<float>{-1, 1, 1, 0, 1}));
    for (int k = 0; k < 6; ++k)
    {
        float y;
        // Vertices 30 to 35 belong to face 5, and y is the second float of the position: for k = 0
        // it lies at byte 30 x 24 + 4 = 724.
        std::memcpy(&y, bytes->bytes.data() + (30 + k) * 24 + 4, 4);
        EXPECT_EQ(y, -1.0f);
    }

    // The world matrix carries the sky to the camera and scales it to ten times the far plane.
    const Matrix4x4f& world = faces[0].world;
    EXPECT_FLOAT_EQ(world.Get(0, 3), 1.0f);
    EXPECT_FLOAT_EQ(world.Get(1, 3), 2.0f);
    EXPECT_FLOAT_EQ(world.Get(2, 3), 3.0f);
    EXPECT_FLOAT_EQ(world.Get(0, 0), 400.0f);

    // Five is next to six and must still get the sphere, so a test for "at least five" or "more
    // than two" passes would fail here.
    for (int passes : {1, 2, 5})
    {
        SCOPED_TRACE(std::to_string(passes) + " passes");
        const std::vector<RecordingGfxDevice::BufferDraw> sphere = Draw(*Sky(passes));
        ASSERT_EQ(sphere.size(), size_t(passes));
        const SkyboxBuffer sphereBuffer = GetSkyboxSphereBuffer();
        for (int i = 0; i < passes; ++i)
        {
            EXPECT_EQ(sphere[size_t(i)].passIndex, i);
            EXPECT_EQ(sphere[size_t(i)].streams[0].buffer, sphereBuffer.buffer);
            // A sphere vertex is 28 bytes: position 12, colour 4 and direction 12.
            EXPECT_EQ(sphere[size_t(i)].streams[0].stride, 28u);
            EXPECT_EQ(sphere[size_t(i)].ranges[0].firstVertex, 0u);
            EXPECT_EQ(sphere[size_t(i)].ranges[0].vertexCount, sphereBuffer.vertexCount);
        }
    }
}

TEST_F(SkyboxTest, PassesOfOtherTypesOrMarkedNotToDrawAreSkipped)
{
    for (int passes : {6, 2})
    {
        SCOPED_TRACE(std::to_string(passes) + " passes");
        Material* material = Sky(passes);
        const Tessik::Pass& pass = *material->GetShader()->GetRuntimeShader()->GetActiveSubShader()->GetPass(0);
        dynamic_array<ShaderTagID> disabled;
        // Passes are disabled by their light mode tag, which the table gives for a pass type. The
        // tag of pass 0 is enough to empty the whole draw because the test shader's passes share
        // one type.
        disabled.push_back(PassLightModeTagIDs[pass.GetPassType()]);
        material->SetDisabledPasses(disabled);
        EXPECT_TRUE(Draw(*material).empty());
    }
    // The sphere draws only with passes of type 0, 1 or 4 ("ALWAYS", "VERTEX" ... by the table).
    Material* material = Sky(2);
    const int type = material->GetShader()->GetRuntimeShader()->GetActiveSubShader()->GetPass(0)->GetPassType();
    EXPECT_TRUE(type == 0 || type == 1 || type == 4) << type;
}

TEST_F(SkyboxTest, TheFarPlaneLiesAtInfinityShortOfDepthOneByTheEpsilon)
{
    // The sky has a near plane of its own; the camera's 0.5 must not appear in the result.
    const float nearPlane = 0.005f;
    for (float epsilon : {0.0f, 20.0f})
    {
        SCOPED_TRACE(epsilon);
        // The epsilon counts in millionths: 20 becomes 0.00002.
        const float e = epsilon * 1e-6f;
        const Matrix4x4f p = SkyboxProjection(*m_Camera, epsilon);
        const Matrix4x4f lens = m_Camera->GetProjectionWithNear(nearPlane);
        // A perspective matrix has -(f + n) / (f - n) and -2fn / (f - n) in these two places. As f
        // grows without limit they tend to -1 and -2n, which are the expected values for e = 0. A
        // positive e shifts both a little, so that distant points end just short of depth 1.
        EXPECT_FLOAT_EQ(p.Get(2, 2), e - 1.0f);
        EXPECT_FLOAT_EQ(p.Get(2, 3), nearPlane * (e - 2.0f));
        EXPECT_FLOAT_EQ(p.Get(3, 2), -1.0f);
        EXPECT_FLOAT_EQ(p.Get(0, 0), lens.Get(0, 0));
        EXPECT_FLOAT_EQ(p.Get(1, 1), lens.Get(1, 1));
        // A point a million units away stays inside the depth range.
        const float z = -1e6f;
        // Clip z over w, with w = -z. For e = 0.00002 that is about 999980 / 1000000 = 0.99998.
        // For e = 0 it rounds to 1 in a float, which the upper bound admits.
        const float depth = (p.Get(2, 2) * z + p.Get(2, 3)) / (-z);
        EXPECT_LE(depth, 1.0f);
        EXPECT_GT(depth, 0.99f);
    }
    m_Camera->SetOrthographic(true);
    const Matrix4x4f ortho = SkyboxProjection(*m_Camera, 0.0f);
    // An orthographic camera gets fixed entries instead of its own lens. Here w is 1 - z and so
    // still grows with distance, where an orthographic matrix would keep it at 1.
    EXPECT_EQ(ortho.Get(0, 0), 1.0f);
    EXPECT_EQ(ortho.Get(3, 2), -1.0f);
    EXPECT_EQ(ortho.Get(3, 3), 1.0f);
}

TEST_F(SkyboxTest, TheSunGivesItsColourAndDirectionAndWithoutOneBothAreOff)
{
    Material* material = Sky(1);
    // No sun is set yet. The draw must still supply both vectors, a zero colour and a fixed
    // direction of (0, 0, -1), so that the shader isn't left with values from an earlier draw.
    const std::vector<RecordingGfxDevice::BufferDraw> dark = Draw(*material);
    ASSERT_EQ(dark.size(), 1u);
    const Vector4f off = Vector(dark[0], kBuiltinVecMainLightColor0);
    EXPECT_EQ(off, Vector4f(0, 0, 0, 0));
    EXPECT_EQ(Vector(dark[0], kBuiltinVecWorldSpaceLightPos0), Vector4f(0, 0, -1, 0));

    GameObject* sunObject = CreateGameObject("Sun", false, "Transform", "Light", nullptr);
    m_Objects.push_back(sunObject);
    // Turned half a turn about y: its (0, 0, -1) points along +z in the world.
    sunObject->QueryComponent<Transform>()->SetLocalRotation(Quaternionf(0.0f, 1.0f, 0.0f, 0.0f));
    Light* sun = sunObject->QueryComponent<Light>();
    sun->SetLightType(Light::kDirectional);
    sun->SetColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    sunObject->Activate();
    GetRenderSettings()->SetSun(PPtr<Light>(sun->GetInstanceID()));
    sun->ApplyTransformChange();
    const std::vector<RecordingGfxDevice::BufferDraw> lit = Draw(*material);
    ASSERT_EQ(lit.size(), 1u);
    const ColorRGBAf& expected = sun->GetSharedLightData().shaderData.color;
    EXPECT_EQ(Vector(lit[0], kBuiltinVecMainLightColor0), Vector4f(expected.r, expected.g, expected.b, expected.a));
    const Vector4f direction = Vector(lit[0], kBuiltinVecWorldSpaceLightPos0);
    EXPECT_NEAR(direction.x, 0.0f, 1e-6f);
    EXPECT_NEAR(direction.y, 0.0f, 1e-6f);
    EXPECT_NEAR(direction.z, 1.0f, 1e-6f);
    EXPECT_EQ(direction.w, 0.0f);
    // The settings must not go on naming a light that TearDown destroys.
    GetRenderSettings()->SetSun(PPtr<Light>());
}

TEST_F(SkyboxTest, TheBuffersAreMadeOnceAndReleasedThroughTheDevice)
{
    const SkyboxBuffer faces = GetSkyboxFaceBuffer();
    const SkyboxBuffer sphere = GetSkyboxSphereBuffer();
    ASSERT_NE(faces.buffer, nullptr);
    ASSERT_NE(sphere.buffer, nullptr);
    EXPECT_EQ(GetSkyboxFaceBuffer().buffer, faces.buffer);
    EXPECT_EQ(GetSkyboxSphereBuffer().buffer, sphere.buffer);
    // Called without a buffer, the builder only returns the number of vertices it would write.
    EXPECT_EQ(sphere.vertexCount, BuildSkyboxSphereVertices(nullptr, 0));
    EXPECT_EQ(static_cast<const RecordingGfxDevice::Buffer*>(sphere.buffer)->bytes.size(), size_t(sphere.vertexCount) * 28u);
    const int deletes = m_Device.CountCalls("DeleteBuffer");
    ReleaseSkyboxBuffers();
    EXPECT_EQ(m_Device.CountCalls("DeleteBuffer"), deletes + 2);
    ReleaseSkyboxBuffers();
    EXPECT_EQ(m_Device.CountCalls("DeleteBuffer"), deletes + 2) << "forgotten once released";
    EXPECT_NE(GetSkyboxFaceBuffer().buffer, nullptr) << "made again on the next use";
}

TEST(SkyboxSphere, TheOctahedronIsSubdividedThriceAndItsHorizonSplitTwice)
{
    // The first call asks for the count and the second fills the array. Both must agree, or an
    // array sized by the first would be wrong for the second.
    const uint32_t count = BuildSkyboxSphereVertices(nullptr, 0);
    ASSERT_EQ(count % 3, 0u);
    std::vector<SkyboxSphereVertex> vertices(count);
    EXPECT_EQ(BuildSkyboxSphereVertices(vertices.data(), count), count);
    // 512 triangles before the horizon is refined; each split turns one into three.
    EXPECT_GT(count / 3, 512u);
    // The 512 are the octahedron's 8 faces x 4 x 4 x 4 from three subdivisions. Replacing one
    // triangle with three adds two, so the excess over 512 is even.
    EXPECT_EQ((count / 3 - 512) % 2, 0u);
    float bandSpan = 0.0f;
    for (uint32_t t = 0; t < count; t += 3)
    {
        float low = 2, high = -2;
        bool inBand = true;
        for (uint32_t k = 0; k < 3; ++k)
        {
            const SkyboxSphereVertex& v = vertices[t + k];
            ASSERT_NEAR(Magnitude(v.position), 1.0f, 1e-5f);
            ASSERT_EQ(v.color, 0xFFFFFFFFu);
            ASSERT_EQ(v.direction, v.position);
            low = std::min(low, v.position.y);
            high = std::max(high, v.position.y);
            inBand = inBand && std::fabs(v.position.y) <= 0.25f;
        }
        if (inBand)
            bandSpan = std::max(bandSpan, high - low);
    }
    // Rows of the subdivided octahedron are sin(pi / 16) ~ 0.195 apart; split twice, the band's
    // triangles span at most a quarter of that (up to the midpoints' normalisation).
    EXPECT_GT(bandSpan, 0.0f);
    // A quarter of 0.195 is about 0.049 and passes; a single split would leave about 0.098 and
    // fail. The lower bound above guards against an empty band, for which the span would stay 0
    // and pass this check.
    EXPECT_LT(bandSpan, 0.07f);
}

TEST_F(SkyboxTest, ASkyboxCameraClearsDepthOnlyWhenItFindsASkyUnlessTheDeviceForcesColour)
{
    struct Case
    {
        bool sky;
        bool force;
        std::string clear;  // the clear bits and colour
    };
    // The leading 7 includes the colour bit and 6 lacks it. A sky covers the whole view, so the
    // colour needn't be cleared first; where the device forces it, the clear uses zeros. Without a
    // sky the background colour is used, forced or not.
    const Case cases[] = {{false, false, "7, 0.25, 0.5, 0.75, 1"}, {true, false, "6, 0, 0, 0, 0"}, {true, true, "7, 0, 0, 0, 0"},
                          {false, true, "7, 0.25, 0.5, 0.75, 1"}};
    Material* sky = Sky(6);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.sky ? "sky" : "no sky") + (c.force ? " forced" : ""));
        GetRenderSettings()->SetSkyboxMaterial(PPtr<Material>(c.sky ? sky->GetInstanceID() : 0));
        m_Caps.Caps().forceColorClearWithSkybox = c.force;
        EXPECT_EQ(m_Camera->GetSkyboxMaterial(), c.sky ? sky : nullptr);
        m_Device.ClearRecords();
        m_Camera->ClearTarget(false);
        const std::vector<RecordingGfxDevice::Call> clears = m_Device.FindCalls("Clear");
        ASSERT_EQ(clears.size(), 1u);
        EXPECT_EQ(clears[0].args.substr(0, c.clear.size()), c.clear) << clears[0].args;
    }
    GetRenderSettings()->SetSkyboxMaterial(PPtr<Material>());
}

// What each render of the capture saw at its sky event: the camera's view and path.
struct CaptureRecord
{
    std::vector<Matrix4x4f> views;
    std::vector<int> paths;
    // Has the form the observer hook takes, a plain function with a data pointer, which here is
    // the record to fill. The filter lets one event per camera render through, so each render adds
    // one view and one path, and the two lists stay the same length.
    static void Observe(const RenderLoopStep& step, void* data)
    {
        if (step.kind != kRenderLoopStepCameraEvent || step.value != Camera::kCameraEventBeforeSkybox)
            return;
        const Camera* camera = GetRenderManager().GetCurrentCamera();
        if (camera == nullptr)
            return;
        CaptureRecord& record = *static_cast<CaptureRecord*>(data);
        record.views.push_back(camera->GetWorldToCameraMatrix());
        record.paths.push_back(camera->GetRenderingPath());
    }
};

class RenderToCubemapTest : public SkyboxTest
{
protected:
    void SetUp() override
    {
        SkyboxTest::SetUp();
        for (uint32_t& usage : m_Caps.Caps().formatUsage)
            usage = 0xFFFFFFFFu;
        m_Caps.Caps().hasRenderToCubemap = true;
        m_Caps.Caps().hasDeferredShading = true;
        m_Caps.Caps().hasPrePassRenderLoop = true;
        // Faces reach a cube texture through the data's copy shader.
        ImageFilters::CleanupBlitMaterials();
        m_Copy = CreateShaderWithPasses("Hidden/BlitCopy", 1, {"_MainTex"});
        // Remembered so that TearDown destroys the registry only if this fixture created it.
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        m_Eye->Activate();
        // The hook keeps the address of m_Record. The tests reset the record by assignment, which
        // leaves that address valid.
        SetRenderLoopStepObserver(&CaptureRecord::Observe, &m_Record);
    }
    void TearDown() override
    {
        // Comes first, since the hook points into this fixture and the cleanup below must not
        // reach it.
        SetRenderLoopStepObserver(nullptr, nullptr);
        // None of the test textures may still be the active target when it is destroyed below.
        RenderTexture::SetBackBufferActive();
        GetRenderBufferManager().Cleanup();
        for (Object* texture : m_Textures)
            DestroyObjectImmediately(texture);
        if (!m_HadRegistry)
            DestroyRenderTextureRegistry();
        // The material goes before its shader, and the cache is cleared right after the material
        // so that it doesn't keep the pointer.
        if (Material* copy = ImageFilters::GetBlitMaterial(ImageFilters::kBlitCopy))
            DestroyObjectImmediately(copy);
        ImageFilters::CleanupBlitMaterials();
        DestroyObjectImmediately(m_Copy);
        SkyboxTest::TearDown();
    }
    RenderTexture* CubeTexture(int dimension)
    {
        RenderTexture* texture = CreateObject<RenderTexture>();
        m_Textures.push_back(texture);
        RenderTextureDescriptor desc;
        desc.width = desc.height = 16;
        desc.colorFormat = kRTFormatARGB32;
        desc.dimension = dimension;
        texture->SetRenderTextureDesc(desc);
        return texture;
    }
    // An 8 x 8 cube map with six faces, destroyed in TearDown. The unreadable kind comes from the
    // second argument of Apply, which gives up the readable pixels.
    Cubemap* Cube(int32_t format, bool readable)
    {
        Cubemap* cube = CreateObject<Cubemap>();
        m_Textures.push_back(cube);
        EXPECT_TRUE(cube->ValidateAndAllocate(8, 8, format, 0, 6, 1));
        if (!readable)
            cube->Apply(false, true);
        return cube;
    }
    // The faces the recorded renders looked at, by the axis each view looks along.
    std::vector<int> FacesSeen() const
    {
        // A view that matches no face adds nothing, so a wrong view shows up as a missing entry in
        // the result.
        std::vector<int> faces;
        for (const Matrix4x4f& view : m_Record.views)
            for (int face = 0; face < 6; ++face)
            {
                // The third row of a view matrix is the camera's backward axis in world space, as
                // a camera looks along its own -z. For face 4, which looks along +Z, it is (0, 0,
                // -1).
                const Vector3f back(view.Get(2, 0), view.Get(2, 1), view.Get(2, 2));
                // A squared distance of 1e-8 allows an error of 1e-4. Two different axes are at
                // least sqrt(2) apart, so one view can't match two faces. A roll about the axis
                // goes unnoticed.
                if (SqrMagnitude(back - kCubeFaceAxesForTest(face)) < 1e-8f)
                    faces.push_back(face);
            }
        return faces;
    }
    static Vector3f kCubeFaceAxesForTest(int face)
    {
        // The negated viewing direction of each face: +X, -X, +Y, -Y, +Z, -Z looked along.
        const Vector3f looks[6] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -1)};
        return -looks[face];
    }

    CaptureRecord m_Record;
    Shader* m_Copy = nullptr;
    std::vector<Object*> m_Textures;
    bool m_HadRegistry = false;
};

TEST_F(RenderToCubemapTest, UnfitTargetsAreRefusedWithTheirTextsAndAnUnableDeviceSilently)
{
    const std::string name = "'Sky eye'";
    const struct
    {
        const char* what;
        Texture* target;
        std::string text;
    } cases[] = {
        {"no target", nullptr, "A valid cubemap texture or render texture must be provided for camera with name " + name + "."},
        {"a 2D render texture", CubeTexture(kTexDim2D), "Render texture must be a cubemap for camera with name " + name},
        {"an unreadable cube map", Cube(kTexFormatRGBA32, false),
         "Unable to render to cubemap for camera with name " + name + ". Make sure it's marked as 'Readable'."},
        {"a cube map of another format", Cube(kTexFormatAlpha8, true),
         "Unsupported texture format while rendering to cubemap for camera with name " + name +
             ". Needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_FALSE(m_Camera->RenderToCubemap(c.target, 0x3F));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.text);
        EXPECT_TRUE(m_Record.views.empty());
    }
    // The target given next is a proper cube, which leaves the missing ability as the reason for
    // the refusal, and this one logs nothing.
    m_Caps.Caps().hasRenderToCubemap = false;
    LogCapture log;
    EXPECT_FALSE(m_Camera->RenderToCubemap(CubeTexture(kTexDimCUBE), 0x3F));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(RenderToCubemapTest, TheMaskedFacesRenderInCubeOrderAndTheCameraComesBackAsItWas)
{
    // Values that no cube face uses, since a face is square and spans 90 degrees. If the capture
    // failed to restore them, the checks below would show it.
    m_Camera->SetFieldOfView(50.0f);
    m_Camera->SetAspect(1.5f);
    const Matrix4x4f before = m_Camera->GetWorldToCameraMatrix();
    for (int path : {1, 2, 3})
    {
        SCOPED_TRACE("path " + std::to_string(path));
        m_Camera->SetRenderingPath(path);
        m_Record = CaptureRecord();
        EXPECT_TRUE(m_Camera->RenderToCubemap(CubeTexture(kTexDimCUBE), 0x3F));
        EXPECT_EQ(FacesSeen(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
        // Path 2 is switched to 1 for the faces, while 1 and 3 are used as they are. The switch is
        // temporary: the stored path must be 2 again afterwards.
        for (int seen : m_Record.paths)
            EXPECT_EQ(seen, path == 2 ? 1 : path) << "a legacy deferred camera renders its faces forward";
        EXPECT_EQ(m_Camera->GetStoredRenderingPath(), path);
        EXPECT_FLOAT_EQ(m_Camera->GetFieldOfView(), 50.0f);
        EXPECT_FLOAT_EQ(m_Camera->GetAspect(), 1.5f);
        // The aspect was set by hand and must come back that way. Restoring the right number but
        // marking it as implicit would let it change with the screen later.
        EXPECT_FALSE(m_Camera->IsImplicitAspect());
        const Matrix4x4f after = m_Camera->GetWorldToCameraMatrix();
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(after[i], before[i]) << i;
    }
    // The view follows the transform again afterwards.
    m_Eye->QueryComponent<Transform>()->SetLocalPosition(Vector3f(4, 5, 6));
    // The view matrix of an unrotated camera holds the negated position, so x = 4 gives -4. A view
    // left fixed by the capture would still give -1.
    EXPECT_FLOAT_EQ(m_Camera->GetWorldToCameraMatrix().Get(0, 3), -4.0f);

    m_Record = CaptureRecord();
    // 0x12 is binary 010010, which is bits 1 and 4.
    EXPECT_TRUE(m_Camera->RenderToCubemap(CubeTexture(kTexDimCUBE), 0x12));
    EXPECT_EQ(FacesSeen(), (std::vector<int>{1, 4}));
    m_Record = CaptureRecord();
    EXPECT_TRUE(m_Camera->RenderToCubemap(CubeTexture(kTexDimCUBE), 0)) << "nothing to render is no failure";
    EXPECT_TRUE(m_Record.views.empty());
}

TEST_F(RenderToCubemapTest, ACubeMapIsReadBackFaceByFaceAndSupersamplingRendersLargerFirst)
{
    for (int factor : {1, 2})
    {
        SCOPED_TRACE("factor " + std::to_string(factor));
        Cubemap* cube = Cube(kTexFormatRGBA32, true);
        // Cleared after the cube map is made, so that only the capture's own calls are counted.
        m_Device.ClearRecords();
        m_Record = CaptureRecord();
        EXPECT_TRUE(m_Camera->RenderToCubemap(cube, 0x3F, nullptr, nullptr, factor));
        EXPECT_EQ(FacesSeen(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(m_Device.CountCalls("ReadPixels"), 6);
        bool sawLarge = false;
        // For factor 2 some colour surface must have a side of 8 x 2 = 16. Factor 1 is exempt in
        // the final check.
        for (const RecordingGfxDevice::Call& call : m_Device.FindCalls("CreateColorRenderSurfacePlatform"))
            sawLarge = sawLarge || call.args.find(std::to_string(8 * factor)) != std::string::npos;
        EXPECT_TRUE(sawLarge || factor == 1);
    }
}

// The face callback hears each rendered face, in cube order, between its culling and its render;
// the default environment capture's callback leaves the face's culling output without flags.
TEST_F(RenderToCubemapTest, TheFaceCallbackGetsEachRenderedFacesCullingOutputBeforeItsRender)
{
    struct Heard
    {
        std::vector<int> faces;
        size_t viewsBefore = 0;
        const CaptureRecord* record = nullptr;
        bool culledFirst = true;
    } heard;
    heard.record = &m_Record;
    auto callback = [](int face, CullResults& results, void* data) {
        Heard& h = *static_cast<Heard*>(data);
        h.faces.push_back(face);
        // The face was just added, so size() - 1 is the number of faces heard before it, and as
        // many renders must have been seen. At face 4 the size is 2 and one view is recorded, so
        // face 4 itself hasn't rendered yet.
        h.culledFirst = h.culledFirst && results.cullingDone && h.record->views.size() == h.faces.size() - 1;
        // Set by hand so that the call below has flags to clear, whatever the culling found.
        results.cullingFlags = kCullFlagNeedsLighting | kCullFlagNeedsReflectionProbes;
        ClearCubemapFaceCullingFlags(face, results, nullptr);
        EXPECT_EQ(results.cullingFlags, 0u);
    };
    EXPECT_TRUE(m_Camera->RenderToCubemap(CubeTexture(kTexDimCUBE), 0x12, nullptr, nullptr, 1, 2, callback, &heard));
    EXPECT_EQ(heard.faces, (std::vector<int>{1, 4}));
    EXPECT_EQ(FacesSeen(), (std::vector<int>{1, 4}));
    EXPECT_TRUE(heard.culledFirst) << "each face culled, then heard, then rendered";
}

// One realtime probe refreshed at once through the probes manager over the recording device: the
// probes camera renders the six faces once, the capture's colour is discarded first only for a
// whole cube, and the capture is mip-filtered and published.
class ReflectionProbeCaptureTest : public RenderToCubemapTest
{
protected:
    void SetUp() override
    {
        RenderToCubemapTest::SetUp();
        m_Caps.Caps().hasMipmappedRenderTextures = true;
        // The cube filters need these shaders, so they have to exist before the first refresh.
        for (const char* name : {"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur"})
            m_Filters.push_back(CreateShaderWithPasses(name, 1, {"_MainTex"}));
        m_Owner = CreateGameObject("Probe", false, "Transform", "ReflectionProbe", nullptr);
        m_Probe = m_Owner->QueryComponent<ReflectionProbe>();
        m_Probe->SetHDR(false);
        m_Probe->SetMode(1);
        m_Probe->SetRefreshMode(2);
        m_Probe->SetResolution(kSide);
        m_Owner->Activate();
    }
    void TearDown() override
    {
        // The contexts hold capture textures, so they are freed before the base class destroys the
        // render texture registry.
        if (ReflectionProbes* manager = ReflectionProbes::Get())
            manager->FreeAvailableContexts(true);
        DestroyObjectImmediately(m_Owner);
        for (int i = 0; i < kCubeFilterMaterialCount; ++i)
            if (Material* material = GetCubeFilterMaterial(CubeFilterMaterial(i)))
                DestroyObjectImmediately(material);
        for (Shader* shader : m_Filters)
            DestroyObjectImmediately(shader);
        RenderToCubemapTest::TearDown();
    }
    // A side of 16 has five mips, 16, 8, 4, 2 and 1. The quad counts expected below rest on that
    // number.
    static constexpr int kSide = 16;
    std::vector<Shader*> m_Filters;
    GameObject* m_Owner = nullptr;
    ReflectionProbe* m_Probe = nullptr;
};

TEST_F(ReflectionProbeCaptureTest, ARefreshRendersTheSixFacesOnceThenFiltersTheMipsAndPublishes)
{
    ReflectionProbes* manager = ReflectionProbes::Get();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(m_Quality->GetCurrent().realtimeReflectionProbes);
    // The request is made here and carried out by Update. Clearing the records in between leaves
    // just the calls of the refresh itself.
    manager->RenderProbe(*m_Probe, 2, 0, false);
    m_Device.ClearRecords();
    m_Record = CaptureRecord();
    ReflectionProbes::Update();
    ASSERT_TRUE(m_Probe->HasRealtimeResult());
    EXPECT_EQ(FacesSeen(), (std::vector<int>{0, 1, 2, 3, 4, 5})) << "six face renders, in cube order";
    EXPECT_EQ(m_Device.CountCalls("Clear"), 6) << "each face cleared once";
    // The filter steps' face quads, step by step (each step draws into the cube and gives the
    // back buffer back): the first pass blurs mip 1 and copies it back (2 x 6); the second blurs
    // mips 2 to 4 (3 x 6), gathers the finished chain's mips 0, 1, 2 and 4 (4 x 6) and writes the
    // glossiness levels of mips 1 to 4 back (4 x 6); the publish copies five mips of six faces.
    std::vector<int> quadsPerStep;
    // Counts the quads since the last return to the back buffer, recognised by its 320 x 240.
    // Binding it closes a step. A return with nothing drawn before it is skipped, as it would add
    // a zero to the list, and quads left at the end form a last step.
    int quads = 0;
    for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
    {
        if (call.name == "ImmediateEnd")
            ++quads;
        else if (call.name == "SetRenderTargetsImpl" && call.args.find("color 320x240") != std::string::npos && quads > 0)
        {
            quadsPerStep.push_back(quads);
            quads = 0;
        }
    }
    if (quads > 0)
        quadsPerStep.push_back(quads);
    // The sums per step are 2 x 6 = 12, then 18 + 24 + 24 = 66, then 5 x 6 = 30.
    EXPECT_EQ(quadsPerStep, (std::vector<int>{12, 66, 30}));
    EXPECT_EQ(m_Probe->GetRealtimeTexture()->GetUpdateCount(), 1);
}

TEST_F(ReflectionProbeCaptureTest, OnlyAWholeCubeDiscardsTheCapturesColour)
{
    ReflectionProbes* manager = ReflectionProbes::Get();
    ASSERT_NE(manager, nullptr);
    Camera* camera = manager->GetProbesCamera();
    ASSERT_NE(camera, nullptr);
    ReflectionProbeRenderContext* context = manager->GetRenderContext(*m_Probe);
    ASSERT_NE(context, nullptr);
    ASSERT_NE(context->captureTexture, nullptr);
    // The recorder describes a discarded target by kind and size, so these two strings pick out
    // the capture's targets from other discards.
    const std::string color = "color " + std::to_string(kSide) + "x" + std::to_string(kSide);
    const std::string depth = "depth " + std::to_string(kSide) + "x" + std::to_string(kSide);
    // 63 is all six faces, 0x12 is faces 1 and 4, and 62 is everything but face 0. A face that
    // isn't rendered must keep its old pixels, so even with five faces the colour may not be
    // discarded. Depth is discarded in each row.
    for (const auto& [mask, discarded] : {std::pair<int, std::vector<std::string>>{63, {color, depth}}, {0x12, {depth}}, {62, {depth}}})
    {
        SCOPED_TRACE("mask " + std::to_string(mask));
        m_Device.ClearRecords();
        RenderReflectionProbeFaces(*camera, *context, m_Probe, mask, false);
        std::vector<std::string> seen;
        for (const RecordingGfxDevice::Call& call : m_Device.FindCalls("DiscardContents"))
            if (call.args == color || call.args == depth)
                seen.push_back(call.args);
        // Fatal, since the next line copies that many entries from the front. Later discards are
        // allowed and ignored, but a colour discard ahead of the depth one would fail a partial
        // mask.
        ASSERT_GE(seen.size(), discarded.size());
        EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + long(discarded.size())), discarded) << "before the faces render";
    }
    // Marks the context as free again, so that FreeAvailableContexts in TearDown can release it.
    context->available = true;
}
}
