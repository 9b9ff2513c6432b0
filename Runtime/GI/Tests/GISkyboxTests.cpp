// The environment cube realtime GI is sent, over the recording device: the ambient modes that fill
// it without rendering, the face conversion, the six face renders of a skybox material (the pass
// each face draws, the sun's values, the device state given back, the failures), and the manager
// making and sending it only when its hash changes.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/GISkybox.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"

namespace giskybox_tests
{
constexpr int kN = 4;
// Six faces of 4 x 4 texels with four channels each: 6 * 16 * 4 = 384 floats.
constexpr size_t kFloats = size_t(6) * kN * kN * 4;

float Linear(float c)
{
    return ShaderPropertySheet::GammaToLinear(c);
}

// Every texel of face f equals (r, g, b, a).
::testing::AssertionResult FaceIs(const std::vector<float>& cube, int face, const float expected[4])
{
    for (int t = 0; t < kN * kN; ++t)
        for (int c = 0; c < 4; ++c)
        {
            // Faces lie one after another with interleaved channels: face 3, texel 5, channel 2 is
            // at (3 * 16 + 5) * 4 + 2 = 214.
            const float value = cube[(size_t(face) * kN * kN + size_t(t)) * 4 + size_t(c)];
            if (std::fabs(value - expected[c]) > 1e-6f)
                return ::testing::AssertionFailure() << "face " << face << " texel " << t << " channel " << c << " is " << value << ", not " << expected[c];
        }
    return ::testing::AssertionSuccess();
}

class GISkyboxRecorded : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Device.SetCreatesRecordedPrograms(true);
        m_Device.SetBackBufferSize(64, 64);
        // Remembers whether the registry was there already, so that TearDown destroys it only if
        // this fixture made it.
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        RenderTexture::SetBackBufferActive();
        // The sky's alpha of 0.5 differs from the 1.0 of the other two, which lets a test tell an
        // alpha that was carried over from one that was set to 1.
        m_Settings->SetAmbientColors(ColorRGBAf(0.6f, 0.35f, 0.8f, 0.5f), ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f), ColorRGBAf(0.9f, 0.1f, 0.3f, 1.0f));
    }
    void TearDown() override
    {
        // The back buffer is made active before the buffers are released, so no face target is
        // still the active one when it goes away.
        RenderTexture::SetBackBufferActive();
        ReleaseSkyboxBuffers();
        // The face targets are this device's: none stays pooled for a later test's device.
        GetRenderBufferManager().Cleanup();
        // The settings may still refer to these objects by instance ID here, as m_Settings is
        // destroyed only after TearDown.
        for (Object* object : m_Objects)
            DestroyObjectImmediately(object);
        if (!m_HadRegistry)
            DestroyRenderTextureRegistry();
    }
    // Makes a material whose shader has passCount passes and installs it as the skybox under
    // ambient mode 0, the mode in which these tests expect a skybox to be rendered. The shader and
    // the material go into m_Objects, so callers must not destroy the result. A second call
    // replaces the skybox, but the earlier material lives until TearDown.
    Material* Sky(int passCount)
    {
        Shader* shader = CreateShaderWithPasses(("Test/GI Sky " + std::to_string(passCount)).c_str(), passCount);
        m_Objects.push_back(shader);
        Material* material = Material::CreateFromShader(shader, 61);
        m_Objects.push_back(material);
        m_Settings->SetSkyboxMaterial(PPtr<Material>(material->GetInstanceID()));
        m_Settings->SetAmbientMode(0);
        return material;
    }

    // Members are destroyed in reverse order, so the settings and the device scope go before the
    // device they were set up over. Keep m_Device declared ahead of m_Scope, which takes a
    // reference to it.
    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    ManagerScope<RenderSettings> m_Settings{kRenderSettingsSlot};
    std::vector<Object*> m_Objects;
    bool m_HadRegistry = false;
};

TEST_F(GISkyboxRecorded, AmbientModesWithoutASkyboxFillTheCubeWithoutRendering)
{
    const ColorRGBAf sky = m_Settings->GetAmbientSkyColor();
    // The three colour channels are made linear, but alpha is expected as it stands, 0.5 here.
    const float flat[4] = {Linear(sky.r), Linear(sky.g), Linear(sky.b), sky.a};
    // Trilight faces go through 8-bit colours, read as gamma values.
    const auto through8Bit = [](const ColorRGBAf& c, float out[4]) {
        // The 8-bit step changes the result: the sky's green of 0.35 becomes 89 / 255, about
        // 0.349, which is outside FaceIs's tolerance of 1e-6 if the step is left out.
        const ColorRGBA32 bytes = ConvertToColorRGBA(c);
        out[0] = Linear(bytes.r / 255.0f);
        out[1] = Linear(bytes.g / 255.0f);
        out[2] = Linear(bytes.b / 255.0f);
        out[3] = 1.0f;
    };
    float equator[4], skyFace[4], ground[4];
    through8Bit(m_Settings->GetAmbientEquatorColor(), equator);
    through8Bit(sky, skyFace);
    through8Bit(m_Settings->GetAmbientGroundColor(), ground);
    // Faces run +X, -X, +Y, -Y, +Z, -Z, so the sky colour is at index 2, the ground at 3 and the
    // equator on the four sides.
    const float* trilight[6] = {equator, equator, skyFace, ground, equator, equator};

    const struct
    {
        const char* name;
        int mode;
        bool trilight;
    } cases[] = {{"mode 4 (custom) is the flat sky colour, not a probe", 4, false},
                 {"mode 3 (flat)", 3, false},
                 {"mode 0 without a skybox material", 0, false},
                 {"an unknown mode", 9, false},
                 {"trilight", 1, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Settings->SetAmbientMode(c.mode);
        // -7 cannot come out of these colours, so a texel that was left unwritten fails the
        // comparison.
        std::vector<float> cube(kFloats, -7.0f);
        m_Device.ClearCalls();
        ASSERT_TRUE(ProcessSkyboxForGI(kN, cube.data()));
        for (int face = 0; face < 6; ++face)
            EXPECT_TRUE(FaceIs(cube, face, c.trilight ? trilight[face] : flat));
        EXPECT_TRUE(m_Device.FindCalls("ReadPixels").empty()) << "nothing is rendered";
    }
    // A null destination is reported as a failure instead of being written through.
    EXPECT_FALSE(ProcessSkyboxForGI(kN, nullptr));
}

TEST_F(GISkyboxRecorded, AFaceConvertsByItsFormatIntensityAndColourSpace)
{
    // A white 8-bit face in linear space with intensity 1 is 1.0 everywhere.
    OwnedImage white(kN, kN, kTexFormatARGB32);
    white.Clear(ColorRGBA32(255, 255, 255, 255), 3);
    std::vector<float> cube(kFloats, -7.0f);
    ConvertGIEnvironmentFace(GIEnvironmentFace{cube.data(), 1.0f}, white, 3, false);
    const float one[4] = {1, 1, 1, 1};
    EXPECT_TRUE(FaceIs(cube, 3, one));
    // cube[0] belongs to face 0, while the call wrote face 3, which starts at float 3 * 16 * 4 =
    // 192.
    EXPECT_EQ(cube[0], -7.0f) << "only its own face is written";

    // A float face: A, R, G, B texels; linear values go through gamma, are scaled, and made linear.
    OwnedImage floats(kN, kN, kTexFormatARGBFloat);
    for (int y = 0; y < kN; ++y)
        for (int x = 0; x < kN; ++x)
        {
            // Alpha comes first in this format, so red is the second float. Its value of 0.3 is
            // not carried over: the converted faces are expected to have alpha 1.
            const float argb[4] = {0.3f, 0.5f, 0.25f, 0.125f};
            std::memcpy(floats.GetRow(y) + x * 16, argb, sizeof(argb));
        }
    const float intensity = 1.5f;
    ConvertGIEnvironmentFace(GIEnvironmentFace{cube.data(), intensity}, floats, 1, false);
    // The intensity is applied to the gamma value, so 1.5 does more than scale the linear one:
    // green at 0.25 is about 0.54 in gamma, 0.81 after scaling and about 0.61 when linear again,
    // not 0.375.
    const float linear[4] = {Linear(intensity * ShaderPropertySheet::LinearToGamma(0.5f)), Linear(intensity * ShaderPropertySheet::LinearToGamma(0.25f)),
                             Linear(intensity * ShaderPropertySheet::LinearToGamma(0.125f)), 1.0f};
    EXPECT_TRUE(FaceIs(cube, 1, linear));
    // With the last argument true the texels are taken as gamma values already, so red is only
    // scaled, 0.5 * 1.5 = 0.75, and then made linear.
    ConvertGIEnvironmentFace(GIEnvironmentFace{cube.data(), intensity}, floats, 5, true);
    const float gamma[4] = {Linear(intensity * 0.5f), Linear(intensity * 0.25f), Linear(intensity * 0.125f), 1.0f};
    EXPECT_TRUE(FaceIs(cube, 5, gamma));

    // Other formats write nothing.
    OwnedImage rgba(kN, kN, kTexFormatRGBA32);
    std::vector<float> untouched(kFloats, -7.0f);
    // RGBA32 has four 8-bit channels just like the ARGB32 face above, yet it is not accepted, and
    // the destination keeps its -7 values.
    ConvertGIEnvironmentFace(GIEnvironmentFace{untouched.data(), 1.0f}, rgba, 0, true);
    EXPECT_EQ(untouched, std::vector<float>(kFloats, -7.0f));
}

TEST_F(GISkyboxRecorded, ASixPassSkyboxDrawsOnePassPerFaceWithoutASunAndGivesTheDeviceBack)
{
    Material* six = Sky(6);
    m_Device.BeginFrame();
    // The viewport, projection, backface mode and light position get unusual values here, so that
    // the checks at the end can tell a restored state from a default one.
    const GfxDisplayRect viewport{3, 4, 50, 60};
    m_Device.SetViewport(viewport);
    Matrix4x4f projection;
    projection.SetOrtho(-1, 1, -1, 1, 0.5f, 9.0f);
    m_Device.SetProjectionMatrix(projection);
    BuiltinShaderParamValues& builtins = m_Device.GetBuiltinParamValues();
    builtins.vectors[kBuiltinVecWorldSpaceLightPos0] = Vector4f(1, 2, 3, 4);
    m_Device.SetUserBackfaceMode(false);
    // Draws are compared against this starting count, so the new ones begin at index drawsBefore.
    const size_t drawsBefore = m_Device.GetBufferDraws().size();
    m_Device.ClearCalls();

    std::vector<float> cube(kFloats, -7.0f);
    EXPECT_TRUE(ProcessSkyboxForGI(kN, cube.data()));

    const std::vector<RecordingGfxDevice::BufferDraw>& all = m_Device.GetBufferDraws();
    ASSERT_EQ(all.size() - drawsBefore, 6u);
    // This is (face + 2) % 6: face 0 draws pass 2, and face 4 wraps round to pass 0.
    const int expectedPass[6] = {2, 3, 4, 5, 0, 1};
    for (int face = 0; face < 6; ++face)
    {
        const RecordingGfxDevice::BufferDraw& draw = all[drawsBefore + size_t(face)];
        EXPECT_EQ(draw.passIndex, expectedPass[face]) << "face " << face << " (pass 4 for +Y, 0 for +Z)";
        // The vector's w of 0 marks a direction and not a position. It replaces the (1, 2, 3, 4)
        // set above for the length of the render only.
        EXPECT_EQ(draw.builtinVectors[kBuiltinVecWorldSpaceLightPos0], Vector4f(0, 0, -1, 0)) << "no sun: straight down -z";
        EXPECT_EQ(draw.builtinVectors[kBuiltinVecMainLightColor0], Vector4f(0, 0, 0, 0));
    }
    // One clear and one read back for each face.
    EXPECT_EQ(m_Device.FindCalls("ReadPixels").size(), 6u);
    EXPECT_EQ(m_Device.FindCalls("Clear").size(), 6u);
    // Given back as it was.
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(m_Device.GetViewport().x, viewport.x);
    EXPECT_EQ(m_Device.GetViewport().width, viewport.width);
    // Compared byte for byte, so the matrix has to be put back from a saved copy and not merely
    // rebuilt to nearly the same values.
    EXPECT_EQ(std::memcmp(&m_Device.GetProjectionMatrix(), &projection, sizeof(projection)), 0);
    EXPECT_FALSE(m_Device.GetUserBackfaceFlip());
    EXPECT_EQ(m_Device.GetBuiltinParamValues().vectors[kBuiltinVecWorldSpaceLightPos0], Vector4f(1, 2, 3, 4));
    EXPECT_TRUE(m_Device.IsInsideFrame()) << "the caller's frame goes on";
    m_Device.EndFrame();

    // Any other pass count draws every pass for each face; outside a frame one is begun and ended.
    Sky(2);
    const size_t before = m_Device.GetBufferDraws().size();
    EXPECT_TRUE(ProcessSkyboxForGI(kN, cube.data()));
    // Two passes on each of six faces make 12 draws. Only a count of exactly six passes is treated
    // as one pass per face.
    EXPECT_EQ(m_Device.GetBufferDraws().size() - before, 12u);
    EXPECT_FALSE(m_Device.IsInsideFrame());
    (void)six;
}

TEST_F(GISkyboxRecorded, ASunGivesItsDirectionAndOneWithoutAHierarchyStopsTheRender)
{
    Sky(6);
    GameObject* object = CreateGameObject("GI sun", true, "Transform", "Light", nullptr);
    m_Objects.push_back(object);
    Light* sun = object->QueryComponent<Light>();
    sun->SetLightType(Light::kDirectional);
    // A quarter turn about y: sin 45 and cos 45 degrees are both 0.70710678. It takes +z to +x,
    // and therefore -z to -x.
    object->GetTransformPtr()->SetRotation(Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    m_Settings->SetSun(PPtr<Light>(sun->GetInstanceID()));
    const size_t before = m_Device.GetBufferDraws().size();
    std::vector<float> cube(kFloats, -7.0f);
    EXPECT_TRUE(ProcessSkyboxForGI(kN, cube.data()));
    ASSERT_GT(m_Device.GetBufferDraws().size(), before);
    // The first draw after the starting count is face 0's.
    const Vector4f direction = m_Device.GetBufferDraws()[before].builtinVectors[kBuiltinVecWorldSpaceLightPos0];
    EXPECT_NEAR(direction.x, -1.0f, 1e-5f) << "-z turned a quarter about y";
    EXPECT_NEAR(direction.z, 0.0f, 1e-5f);
    EXPECT_EQ(direction.w, 0.0f);

    // A light whose transform has no hierarchy yet.
    Light* bare = CreateObject<Light>();
    m_Objects.push_back(bare);
    m_Settings->SetSun(PPtr<Light>(bare->GetInstanceID()));
    // Capturing starts only now, so the single entry expected below comes from the render with the
    // bare light.
    LogCapture log;
    const size_t drawn = m_Device.GetBufferDraws().size();
    // The sun is set but its direction cannot be read, which fails the whole call. It does not
    // fall back to the direction used when there is no sun.
    EXPECT_FALSE(ProcessSkyboxForGI(kN, cube.data()));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Transform hierarchy isn't initialized yet, ProcessSkybox will not render the skybox.");
    EXPECT_EQ(m_Device.GetBufferDraws().size(), drawn) << "nothing drawn";
    // The failed call must leave no face target active either.
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
}
} // namespace giskybox_tests


namespace giskybox_tests
{
// Stands in for the bake type query and accepts whatever type it is asked about, so realtime
// environment lighting counts as computed.
bool GIInputsRealtimeSupported(int32_t)
{
    return true;
}
// The opposite answer, swapped in during a test to make the manager drop its environment.
bool GIInputsNothingSupported(int32_t)
{
    return false;
}

// The environment the manager keeps and sends: made again only when its hash changes, removed when
// realtime GI does not compute it, set whole by scripts.
class GIEnvironment : public GISkyboxRecorded
{
protected:
    void SetUp() override
    {
        // The base comes first because it sets up the device state, the render texture registry
        // and the ambient colours that the manager's updates draw on.
        GISkyboxRecorded::SetUp();
        LightmapSettings::SetBakeTypeQuery(&GIInputsRealtimeSupported);
        m_Manager.CreateUpdateManager();
    }
    void TearDown() override
    {
        // Commands still queued in the update manager are flushed while the device and settings
        // are in place. The query is a global function pointer, so it is put back to null for
        // later tests.
        m_Manager.GetUpdateManager()->FlushCommands();
        LightmapSettings::SetBakeTypeQuery(nullptr);
        GISkyboxRecorded::TearDown();
    }
    // Marks every value of the kept environment, so that a later rewrite shows.
    void Poison()
    {
        // Writes straight into the manager's own buffer behind its back. The hashes stay as they
        // were, so the next update has no reason to rewrite the values unless an input changed. It
        // needs an environment that was already made: on null the ASSERT leaves only this helper,
        // not the calling test.
        float* values = const_cast<float*>(m_Manager.GetEnvironmentValues());
        ASSERT_NE(values, nullptr);
        for (int i = 0; i < kValues; ++i)
            values[i] = -3.0f;
    }
    // Samples the first and last value only, and reads through the pointer without a check, so it
    // may be called only once an environment exists.
    bool Poisoned() const { return m_Manager.GetEnvironmentValues()[0] == -3.0f && m_Manager.GetEnvironmentValues()[kValues - 1] == -3.0f; }

    // The manager's cube has 8 x 8 faces, not the kN of 4 used above: 6 faces * 64 texels * 4
    // channels = 1536 floats.
    static constexpr int kValues = 24 * 8 * 8;
    // As a member of the derived fixture it is destroyed before the device and settings of the
    // base.
    EnlightenRuntimeManager m_Manager;
};

TEST_F(GIEnvironment, TheEnvironmentIsSentOnceEachChangeAndRemovedWithoutRealtimeEnvironmentLighting)
{
    // Mode 3 is the flat colour, so the first value can be worked out from the sky colour without
    // a render.
    m_Settings->SetAmbientMode(3);
    m_Manager.UpdateEnvironment();
    ASSERT_NE(m_Manager.GetEnvironmentValues(), nullptr);
    // A zero hash is how the manager shows that no environment has been sent, so it must differ
    // from that before equality with the kept hash means anything.
    EXPECT_NE(m_Manager.GetSentEnvironmentHash(), Hash128());
    EXPECT_EQ(m_Manager.GetSentEnvironmentHash(), m_Manager.GetEnvironmentHash());
    EXPECT_FLOAT_EQ(m_Manager.GetEnvironmentValues()[0], Linear(m_Settings->GetAmbientSkyColor().r));
    Poison();
    m_Manager.UpdateEnvironment();
    EXPECT_TRUE(Poisoned()) << "an unchanged environment is not made again";

    // A changed ambient colour is made and sent once.
    m_Settings->SetAmbientColors(ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f), m_Settings->GetAmbientEquatorColor(), m_Settings->GetAmbientGroundColor());
    m_Manager.UpdateEnvironment();
    // The new value also proves that the -3 marks were overwritten, so the next Poison starts from
    // a fresh environment.
    EXPECT_FLOAT_EQ(m_Manager.GetEnvironmentValues()[0], Linear(0.1f));
    Poison();
    m_Manager.UpdateEnvironment();
    EXPECT_TRUE(Poisoned());

    // A skybox is rendered once, and again when one of its inputs (the intensity) changes.
    Sky(6);
    // Read backs are counted from zero here, six for each time the cube is rendered: 6 for the new
    // skybox, 12 after the intensity change and 18 after the invalidation.
    m_Device.ClearCalls();
    m_Manager.UpdateEnvironment();
    // The second update in each pair must find the hash unchanged and render nothing, otherwise
    // the counts would double.
    m_Manager.UpdateEnvironment();
    EXPECT_EQ(m_Device.FindCalls("ReadPixels").size(), 6u);
    m_Settings->SetAmbientIntensity(0.5f);
    m_Manager.UpdateEnvironment();
    m_Manager.UpdateEnvironment();
    EXPECT_EQ(m_Device.FindCalls("ReadPixels").size(), 12u);
    // Invalidated, it is made again although nothing changed.
    m_Manager.InvalidateEnvironment();
    // Invalidating makes the two hashes differ, and that difference is what makes the next update
    // send again.
    EXPECT_NE(m_Manager.GetSentEnvironmentHash(), m_Manager.GetEnvironmentHash());
    m_Manager.UpdateEnvironment();
    EXPECT_EQ(m_Device.FindCalls("ReadPixels").size(), 18u);

    // Realtime GI that does not compute the environment: removed, hash zero.
    LightmapSettings::SetBakeTypeQuery(&GIInputsNothingSupported);
    // The skybox is still set, but the query now refuses it: the sent hash goes back to zero and
    // the count stays at 18, so nothing is rendered just to be dropped.
    m_Manager.UpdateEnvironment();
    EXPECT_EQ(m_Manager.GetSentEnvironmentHash(), Hash128());
    EXPECT_EQ(m_Device.FindCalls("ReadPixels").size(), 18u);
}

TEST_F(GIEnvironment, SetEnvironmentDataTakesOnlyAWholeCubeAndNeedsAnUpdateManager)
{
    dynamic_array<float> whole(kMemTempAlloc);
    whole.resize_initialized(size_t(kValues), 0.25f);
    EXPECT_TRUE(m_Manager.SetEnvironmentData(whole));
    EXPECT_EQ(m_Manager.GetEnvironmentValues()[kValues - 1], 0.25f);
    // Data from a script updates both hashes together, as an update does.
    EXPECT_EQ(m_Manager.GetSentEnvironmentHash(), m_Manager.GetEnvironmentHash());

    // The refused calls below are checked against this copy, since comparing the manager's two
    // hashes with each other would not notice if both had changed.
    const Hash128 sent = m_Manager.GetSentEnvironmentHash();
    // A single float, one float short at 1535, and one whole texel too many at 1540. The last
    // shows that a larger array is refused and not cut down to size.
    for (size_t count : {size_t(1), size_t(kValues - 1), size_t(kValues + 4)})
    {
        dynamic_array<float> wrong(kMemTempAlloc);
        wrong.resize_initialized(count, 9.0f);
        EXPECT_FALSE(m_Manager.SetEnvironmentData(wrong)) << count << " floats";
        EXPECT_EQ(m_Manager.GetEnvironmentValues()[0], 0.25f) << "nothing changed";
        EXPECT_EQ(m_Manager.GetSentEnvironmentHash(), sent);
    }
    // An empty array is not treated as a wrong size: it succeeds and clears what was sent.
    EXPECT_TRUE(m_Manager.SetEnvironmentData(dynamic_array<float>(kMemTempAlloc)));
    EXPECT_EQ(m_Manager.GetSentEnvironmentHash(), Hash128()) << "no values: the hash is cleared";

    // Without an update manager there is nothing to send to: refused, nothing changed.
    EnlightenRuntimeManager bare;
    // The array has the right size, so the missing update manager is the only ground for the
    // refusal.
    whole.resize_initialized(size_t(kValues), 0.75f);
    EXPECT_FALSE(bare.SetEnvironmentData(whole));
    // Still null: the refusal comes before any values are stored.
    EXPECT_EQ(bare.GetEnvironmentValues(), nullptr);
}
} // namespace giskybox_tests
