#include <gtest/gtest.h>
// First: it declares the GL functions the test calls by name.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Platform/GIKit/GIKit.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GI/Enlighten/AtlasTextures.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/ZelkoGPUTexture.h"
#include "Runtime/GI/Tests/GIFixtureScene.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/GI/GIKitServices.h"
#include "Runtime/GI/GITextures.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GI/GIImageProcessing.h"
#include "Runtime/GI/GIMetaPass.h"
#include "Runtime/Camera/Tests/MesaTestMeshes.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/Support/MesaPassPrograms.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/GI/GIDebugViews.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/DataBuilder/Tests/BuiltGUIShaders.h"

// A kit update written through the output targets into the CPU pixels of an irradiance atlas made
// by BuildSystemTexture, uploaded and read back through the OpenGL ES device on Mesa: a texel
// fetch draws every atlas texel into an 8-bit render texture. Every texel is checked against the
// value the test computes from the environment colour (its shared-exponent round trip); no
// reference frame is involved.
namespace gioutputtargetsonmesa_tests
{
using namespace gikit;

const char kFragmentSource[] = R"(#version 300 es
precision highp float;
uniform highp sampler2D source;
out vec4 color;
void main()
{
    color = vec4(texelFetch(source, ivec2(gl_FragCoord.xy), 0).rgb, 1.0);
}
)";

// The channel values a shared-exponent texel holds, as the device decodes them.
void DecodeRGB9E5(uint32_t bits, float out[3])
{
    const float scale = std::ldexp(1.0f, int(bits >> 27) - 15 - 9);
    for (int c = 0; c < 3; ++c)
        out[c] = float((bits >> (9 * c)) & 0x1ffu) * scale;
}

// Synchronous frames of the manager until its albedo render queue is empty (the meta-pass renders
// of a frame stop at its 8 ms budget, and a frame that leaves renders queued ends before the
// environment and the kit update); at most 20.
void RunGIFramesUntilAlbedoRendered(EnlightenRuntimeManager& manager)
{
    manager.SetSynchronousMode(true);
    for (int frame = 0; frame < 20; ++frame)
    {
        manager.Update();
        if (manager.GetPendingAlbedoRenders().empty() && manager.GetPendingAlbedoApplies().empty())
            return;
    }
    ADD_FAILURE() << "the albedo queues did not empty in 20 frames";
}

// Every texel of the texture as the device samples it, drawn by a texel fetch into an 8-bit
// render texture (kept in objects) and read back (bottom row first); empty, with a failure, when
// that fails.
std::vector<uint8_t> ReadBackTexture(MesaDevice& device, Texture2D* source, int width, int height, std::vector<Object*>& objects)
{
    const TextureRecordGLES* sourceRecord = GetTextureRecordGLES(TextureID(source->GetTextureID()));
    if (sourceRecord == nullptr)
    {
        ADD_FAILURE() << "the texture has no device record";
        return {};
    }
    RenderTexture* target = CreateObject<RenderTexture>();
    objects.push_back(target);
    RenderTextureDescriptor d;
    d.width = width;
    d.height = height;
    d.colorFormat = kRTFormatARGB32;
    d.depthFormat = 0;
    d.antiAliasing = 1;
    target->SetRenderTextureDesc(d);
    target->OnAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if (!RenderTexture::SetActive(target))
    {
        ADD_FAILURE() << device.log.Text();
        return {};
    }
    device->Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    const GLuint program = BuildTestProgram(kViewportQuadVertexSource, kFragmentSource);
    EXPECT_NE(program, 0u);
    DrawSourceQuad(program, sourceRecord->name, width, height);
    RenderTexture::SetBackBufferActive();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glDeleteProgram(program);
    const TextureRecordGLES* targetRecord = GetTextureRecordGLES(target->GetColorSurface()->textureID);
    if (targetRecord == nullptr)
    {
        ADD_FAILURE() << "the render texture has no device record";
        return {};
    }
    return ReadTextureLevel(device->GetApi(), targetRecord->name, GL_TEXTURE_2D, 0, 0, width, height);
}

class GIOutputTargets : public MesaDeviceTest
{
protected:
    void SetUp() override
    {
        MesaDeviceTest::SetUp();
        InstallGIKitServices();
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        // Pooled temporaries of an earlier test's device are not this device's.
        GetRenderBufferManager().Cleanup();
    }
    void TearDown() override
    {
        GetRenderBufferManager().Cleanup();
        RenderTexture::SetBackBufferActive();
        for (Object* object : m_Objects)
            DeleteObject(object);
        if (!m_HadRegistry)
            DestroyRenderTextureRegistry();
    }

    std::vector<uint8_t> ReadBack(Texture2D* source, int width, int height) { return ReadBackTexture(device, source, width, height, m_Objects); }

    std::vector<Object*> m_Objects;
    bool m_HadRegistry = false;
};

TEST_F(GIOutputTargets, AKitUpdateLandsInTheAtlasPixelsOnMesa)
{
    constexpr int kAtlasWidth = 16, kAtlasHeight = 8;
    constexpr int kColumn = 3, kRow = 1, kWidth = 8, kHeight = 4;
    Texture2D* atlas = BuildSystemTexture(kAtlasWidth, kAtlasHeight, kGITextureIrradiance, nullptr);
    ASSERT_NE(nullptr, atlas);
    m_Objects.push_back(atlas);
    ASSERT_EQ(kTexFormatRGB9e5Float, atlas->GetTextureFormat()) << "the device samples the shared-exponent format";

    // The system's output rectangle inside the atlas's CPU pixels.
    uint8_t* pixels = const_cast<uint8_t*>(atlas->GetImageData());
    ASSERT_NE(nullptr, pixels);
    const int rowPitch = GetTextureFormatRowBytes(kAtlasWidth, kTexFormatRGB9e5Float);
    ZelkoGPUTexture* output = CreateGPUTexture(CreateGPUTextureUpdater(GetSystemOutputKitFormat(0, atlas->GetTextureFormat()), rowPitch,
                                                                       pixels + kRow * rowPitch + kColumn * 4, kWidth, kHeight, 0, 0));
    ASSERT_NE(nullptr, output);

    std::vector<uint8_t> points(4, 0);
    Enlighten::InputWorkspace workspace;
    Enlighten::InitialiseInputWorkspace(&workspace);
    workspace.m_SystemId = Geo::GeoGuid{21, 22};
    workspace.m_Blocks[0] = Enlighten::DataBlock{points.data(), 4, 0, 5};
    Enlighten::RadSystemCore core;
    Enlighten::InitialiseRadSystemCore(&core);
    core.m_SystemId = workspace.m_SystemId;
    core.m_OutputWidth = kWidth;
    core.m_OutputHeight = kHeight;

    Enlighten::UpdateManagerProperties properties;
    properties.m_IrradianceOutputFormat = 5;
    Enlighten::MultithreadCpuUpdateManager* manager = Enlighten::CreateMultithreadCpuUpdateManager(properties);
    ASSERT_NE(nullptr, manager);
    Enlighten::BaseSystem* system = manager->AllocateSystem(&workspace, nullptr, 1);
    Enlighten::IGpuTexture* textures[4] = {output, nullptr, nullptr, nullptr};
    Enlighten::SystemSolutionSpace* space = manager->AllocateSystemSolutionSpace(&core, textures, properties.m_IrradianceOutputFormat);
    ASSERT_NE(nullptr, space);
    ASSERT_EQ(output, space->m_Textures[0]);
    system->SetSolutionSpaces(&space, 1);
    ASSERT_TRUE(manager->AddSystem(system));
    const float colour[3] = {0.5f, 0.25f, 0.75f};
    std::vector<float> environment;
    for (int i = 0; i < 6; ++i)
        environment.insert(environment.end(), {colour[0], colour[1], colour[2], 1.0f});
    manager->UpdateEnvironment(Geo::GeoGuid{30, 30}, 1, environment.data());
    manager->Update();
    manager->FlushCommands();
    EXPECT_EQ(1, manager->GetCompletedPassCount());
    atlas->Apply();

    const std::vector<uint8_t> frame = ReadBack(atlas, kAtlasWidth, kAtlasHeight);
    ASSERT_EQ(frame.size(), size_t(kAtlasWidth) * kAtlasHeight * 4);

    float stored[3];
    DecodeRGB9E5(Enlighten::PackRGB9E5(colour[0], colour[1], colour[2]), stored);
    int expectedInside[3];
    for (int c = 0; c < 3; ++c)
    {
        expectedInside[c] = int(std::floor(stored[c] * 255.0f + 0.5f));
        EXPECT_NEAR(colour[c], stored[c], 1.0f / 64.0f);
    }
    int mismatches = 0;
    for (int y = 0; y < kAtlasHeight; ++y)
    {
        for (int x = 0; x < kAtlasWidth; ++x)
        {
            // Rows are read back bottom row first, as the CPU pixels are stored.
            const bool inside = x >= kColumn && x < kColumn + kWidth && y >= kRow && y < kRow + kHeight;
            const std::vector<int> pixel = PixelAt(frame, kAtlasWidth, x, y);
            bool matches = pixel[3] == 255;
            for (int c = 0; c < 3; ++c)
                matches = matches && std::abs(pixel[c] - (inside ? expectedInside[c] : 0)) <= 1;
            if (!matches && ++mismatches <= 5)
                ADD_FAILURE() << "texel (" << x << ", " << y << ") reads " << pixel[0] << "," << pixel[1] << "," << pixel[2] << "," << pixel[3]
                              << (inside ? " inside" : " outside");
        }
    }
    EXPECT_EQ(0, mismatches);

    manager->ReleaseSystemSolutionSpaces(&space, 1);
    manager->Release();
    output->Release();
    EXPECT_TRUE(EndedCleanly(device));
}

// The realtime GI manager over the fixture scene with a flat ambient colour: after one frame the
// atlas's irradiance texture, read back through the device, holds in each system's rectangle the
// sky colour made linear through the shared-exponent round trip (within 1 per channel), and zero
// elsewhere. The colour is computed here; no reference frame is involved.
class EnlightenAtlas : public GIOutputTargets
{
};

bool AtlasTestSupportsEverything(int32_t)
{
    return true;
}

TEST_F(EnlightenAtlas, TheAtlasUploadHoldsTheEnvironmentColourOnMesa)
{
    LightmapSettings::SetBakeTypeQuery(&AtlasTestSupportsEverything);
    ManagerScope<RenderSettings> renderSettings(kRenderSettingsSlot);
    const ColorRGBAf sky(0.6f, 0.35f, 0.8f, 1.0f);
    renderSettings->SetAmbientMode(3);
    renderSettings->SetAmbientColors(sky, ColorRGBAf(0, 0, 0, 1), ColorRGBAf(0, 0, 0, 1));
    {
        gifixtures::FixtureScene scene;
        EnlightenRuntimeManager manager;
        EnlightenRuntimeManager::ResetAlbedoFrameCounters();
        manager.UpdateSceneSystems(5, false, core::string(scene.folder.Path().c_str()));
        ASSERT_EQ(manager.GetSystemObjects().size(), 2u);
        RunGIFramesUntilAlbedoRendered(manager);
        EXPECT_EQ(manager.GetOutputUpdateCount(), 1u) << "uploaded once";

        Texture2D* atlas = manager.GetAtlasTextureOfSystem(scene.data.systems[0], 0);
        ASSERT_NE(atlas, nullptr);
        ASSERT_EQ(kTexFormatRGB9e5Float, atlas->GetTextureFormat());
        const AtlasTextures& record = *manager.GetAtlasTextures().begin()->second;
        SharedLightmapSettingsData* shared = scene.settings->GetSharedData();
        ASSERT_EQ(shared->m_RealtimeLightmapCount, 1);
        EXPECT_EQ(shared->m_RealtimeLightmaps[0].lightmap, GetTextureIDOrBlack(atlas));
        const auto deviceID = [](int32_t id) { return GetTextureIDOrBlack(dynamic_pptr_cast<Texture2D>(Object::IDToPointer(id))); };
        EXPECT_EQ(shared->m_RealtimeLightmaps[0].directionalLightmap, deviceID(record.textureIDs[1]));
        EXPECT_EQ(shared->m_RealtimeLightmaps[0].shadowMask, deviceID(record.textureIDs[2]));
        shared->Release();

        constexpr int kSize = 64;
        const std::vector<uint8_t> frame = ReadBack(atlas, kSize, kSize);
        ASSERT_EQ(frame.size(), size_t(kSize) * kSize * 4);

        float stored[3];
        DecodeRGB9E5(Enlighten::PackRGB9E5(ShaderPropertySheet::GammaToLinear(sky.r), ShaderPropertySheet::GammaToLinear(sky.g),
                                           ShaderPropertySheet::GammaToLinear(sky.b)),
                     stored);
        int expectedInside[3];
        for (int c = 0; c < 3; ++c)
            expectedInside[c] = int(std::floor(stored[c] * 255.0f + 0.5f));
        EXPECT_GT(expectedInside[0], 50) << "not a black frame";
        int mismatches = 0;
        for (int y = 0; y < kSize; ++y)
        {
            for (int x = 0; x < kSize; ++x)
            {
                const bool inside = (x < 32 && y < 32) || (x >= 32 && x < 48 && y < 8);
                const std::vector<int> pixel = PixelAt(frame, kSize, x, y);
                bool matches = pixel[3] == 255;
                for (int c = 0; c < 3; ++c)
                    matches = matches && std::abs(pixel[c] - (inside ? expectedInside[c] : 0)) <= 1;
                if (!matches && ++mismatches <= 5)
                    ADD_FAILURE() << "texel (" << x << ", " << y << ") reads " << pixel[0] << "," << pixel[1] << "," << pixel[2] << ","
                                  << pixel[3] << (inside ? " inside" : " outside");
            }
        }
        EXPECT_EQ(0, mismatches);
    }
    LightmapSettings::SetBakeTypeQuery(nullptr);
    EXPECT_TRUE(EndedCleanly(device));
}
} // namespace gioutputtargetsonmesa_tests

namespace gioutputtargetsonmesa_tests
{
// A six-pass skybox whose passes each draw one solid colour, rendered by the GI manager's
// environment step on Mesa: each face of the environment it keeps holds the colour of the pass
// that face draws, made linear, and the kit's output over the fixture scene (the facade writes the
// environment's mean) is the mean the test computes from those colours.
class GISkybox : public GIOutputTargets
{
};

// Passes are stored +Z, -Z, +X, -X, +Y, -Y; values exact in half floats.
const float kSkyPassColours[6][3] = {{1.0f, 0.5f, 0.0f}, {0.0f, 1.0f, 0.25f}, {0.25f, 0.0f, 1.0f},
                                     {0.75f, 0.75f, 0.0f}, {0.0f, 0.5f, 0.75f}, {0.5f, 0.0f, 0.5f}};

std::string SolidSkyPassProgram(const float rgb[3])
{
    char colour[96];
    std::snprintf(colour, sizeof(colour), "vec4(%.4f, %.4f, %.4f, 1.0)", double(rgb[0]), double(rgb[1]), double(rgb[2]));
    return std::string("#version 300 es\n"
                       "#ifdef VERTEX\n"
                       "uniform highp mat4 zelko_ObjectToWorld;\n"
                       "uniform highp mat4 zelko_MatrixVP;\n"
                       "in highp vec4 in_POSITION0;\n"
                       "void main() { gl_Position = zelko_MatrixVP * (zelko_ObjectToWorld * in_POSITION0); }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "precision highp float;\n"
                       "layout(location = 0) out highp vec4 SV_Target0;\n"
                       "void main() { SV_Target0 = ") +
           colour + "; }\n#endif\n";
}

TEST_F(GISkybox, ASixPassSkyboxReachesTheKitAsItsSixFaces)
{
    Shader* shader = CreateShaderWithPasses("Test/GI Six Solid Faces", 6);
    m_Objects.push_back(shader);
    // The made passes' placeholder programs have no type the device knows (each logs that); the
    // programs set below do.
    device.log.Clear();
    for (int pass = 0; pass < 6; ++pass)
    {
        Tessik::Pass& p = *shader->GetRuntimeShader()->GetSubShaders()[0]->GetPass(pass);
        SetMesaOpaqueState(p.GetState());
        SetMesaStagePrograms(p, {{ShaderKeywordSet(), SolidSkyPassProgram(kSkyPassColours[pass])}});
    }
    Material* sky = Material::CreateFromShader(shader, 0);
    m_Objects.push_back(sky);

    // Pooled targets of earlier tests' devices are not this device's.
    GetRenderBufferManager().Cleanup();
    LightmapSettings::SetBakeTypeQuery(&AtlasTestSupportsEverything);
    ManagerScope<RenderSettings> renderSettings(kRenderSettingsSlot);
    renderSettings->SetAmbientMode(0);
    renderSettings->SetAmbientIntensity(1.0f);
    renderSettings->SetSkyboxMaterial(PPtr<Material>(sky->GetInstanceID()));
    {
        gifixtures::FixtureScene scene;
        EnlightenRuntimeManager manager;
        EnlightenRuntimeManager::ResetAlbedoFrameCounters();
        manager.UpdateSceneSystems(5, false, core::string(scene.folder.Path().c_str()));
        RunGIFramesUntilAlbedoRendered(manager);
        ReleaseSkyboxBuffers();
        GetRenderBufferManager().Cleanup();

        const int n = manager.GetEnvironmentResolution();
        const float* values = manager.GetEnvironmentValues();
        ASSERT_NE(values, nullptr);
        // Gamma space reads the rendered colours as gamma values; linear space takes them through gamma first.
        const bool gamma = GetActiveColorSpace() != kLinearColorSpace;
        const int facePass[6] = {2, 3, 4, 5, 0, 1};
        double expectedMean[3] = {0, 0, 0};
        int mismatches = 0;
        for (int face = 0; face < 6; ++face)
        {
            float expected[3];
            for (int c = 0; c < 3; ++c)
            {
                const float rendered = kSkyPassColours[facePass[face]][c];
                expected[c] = ShaderPropertySheet::GammaToLinear(gamma ? rendered : ShaderPropertySheet::LinearToGamma(rendered));
                expectedMean[c] += double(expected[c]) / 6.0;
            }
            for (int t = 0; t < n * n; ++t)
            {
                const float* texel = values + (size_t(face) * n * n + size_t(t)) * 4;
                bool matches = texel[3] == 1.0f;
                for (int c = 0; c < 3; ++c)
                    matches = matches && std::fabs(texel[c] - expected[c]) <= 1e-3f;
                if (!matches && ++mismatches <= 5)
                    ADD_FAILURE() << "face " << face << " texel " << t << " holds " << texel[0] << "," << texel[1] << "," << texel[2] << "," << texel[3]
                                  << " where pass " << facePass[face] << " gives " << expected[0] << "," << expected[1] << "," << expected[2];
            }
        }
        EXPECT_EQ(mismatches, 0);

        // The kit's output in the first system's rectangle of the atlas is the mean, packed.
        Texture2D* atlas = manager.GetAtlasTextureOfSystem(scene.data.systems[0], 0);
        ASSERT_NE(atlas, nullptr);
        uint32_t texel = 0;
        std::memcpy(&texel, atlas->GetImageData(), sizeof(texel));
        float stored[3], wanted[3];
        DecodeRGB9E5(texel, stored);
        DecodeRGB9E5(Enlighten::PackRGB9E5(float(expectedMean[0]), float(expectedMean[1]), float(expectedMean[2])), wanted);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(stored[c], wanted[c], 1.0f / 256.0f) << "channel " << c;
        EXPECT_GT(stored[0], 0.05f) << "not black";
    }
    LightmapSettings::SetBakeTypeQuery(nullptr);
    EXPECT_TRUE(EndedCleanly(device));
}
} // namespace gioutputtargetsonmesa_tests

namespace gioutputtargetsonmesa_tests
{
// A Mesa device the test makes itself, once what must exist before it is made (shader models),
// with the render-texture registry and an empty pool of temporaries. At the end the test's
// objects go, then what must go while the device exists (ReleaseBeforeDevice), then the device.
class GIOwnMesaDeviceTest : public ::testing::Test
{
protected:
    // False when this machine's Mesa has no device (the test is skipped).
    bool StartMesaDevice()
    {
        m_Mesa = std::make_unique<MesaDevice>();
        if (m_Mesa->device == nullptr)
            return false;
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        GetRenderBufferManager().Cleanup();
        return true;
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroyObjectImmediately(object);
        if (m_Mesa != nullptr && m_Mesa->device != nullptr)
        {
            GetRenderBufferManager().Cleanup();
            RenderTexture::SetBackBufferActive();
            if (!m_HadRegistry)
                DestroyRenderTextureRegistry();
        }
        ReleaseBeforeDevice();
        m_Mesa.reset();
    }
    virtual void ReleaseBeforeDevice() {}

    std::unique_ptr<MesaDevice> m_Mesa;
    std::vector<Object*> m_Objects;
    bool m_HadRegistry = false;
};

// A meta pass drawing red, placed by the named lightmap UVs through the record's scale-offset.
std::string RedMetaProgram(const char* uvInput)
{
    return std::string("#version 300 es\n"
                       "#ifdef VERTEX\n"
                       "uniform highp mat4 zelko_MatrixVP;\n"
                       "uniform highp vec4 zelko_DynamicLightmapST;\n"
                       "in highp vec4 in_POSITION0;\n"
                       "in highp vec2 ") +
           uvInput +
           ";\n"
           "void main() {\n"
           "    vec2 uv = " +
           uvInput +
           " * zelko_DynamicLightmapST.xy + zelko_DynamicLightmapST.zw;\n"
           "    gl_Position = zelko_MatrixVP * vec4(uv, in_POSITION0.z * 0.0, 1.0);\n"
           "}\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "precision highp float;\n"
           "layout(location = 0) out highp vec4 SV_Target0;\n"
           "void main() { SV_Target0 = vec4(1.0, 0.0, 0.0, 1.0); }\n"
           "#endif\n";
}

// A quad drawn red by a meta pass (pass type 11) through the mesh's UVs, placed by the record's scale-offset, into the middle
// of a 16 x 16 target, read back on Mesa: every covered texel is exactly red, the ring a dilation
// pass fills is the alpha-weighted average of each texel's covered neighbours as this test
// computes it from the read-back, and the albedo the manager is given is that dilated image's 2 x 2
// means.
class GIMetaPass : public GIOwnMesaDeviceTest
{
protected:
    void SetUp() override
    {
        // The shader's model is made before the device, so that its codeless programs stay untouched.
        m_Shader = CreateShaderWithPasses("Test/GI Red Meta", 1);
        if (!StartMesaDevice())
            GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa: " << m_Mesa->log.Text();
    }
    void ReleaseBeforeDevice() override { DestroyObjectImmediately(m_Shader); }
    // The shader's pass made the red meta pass placed by the named UVs, and a material of it.
    Material* RedMetaMaterial(const char* uvInput)
    {
        Tessik::Pass& pass = *m_Shader->GetRuntimeShader()->GetSubShaders()[0]->GetPass(0);
        SetMesaOpaqueState(pass.GetState());
        SetMesaStagePrograms(pass, {{ShaderKeywordSet(), RedMetaProgram(uvInput)}});
        pass.GetState().SetPassType(11);
        Material* material = Material::CreateFromShader(m_Shader, 0);
        m_Objects.push_back(material);
        return material;
    }

    Shader* m_Shader = nullptr;
};

TEST_F(GIMetaPass, ARedQuadRendersRedAndDilatesIntoItsNeighboursOnMesa)
{
    Material* material = RedMetaMaterial("in_TEXCOORD0");
    ASSERT_EQ(FindMetaPass(material), 0);

    // A unit quad whose realtime lightmap UVs span it; the record places it at (0.25, 0.25) to (0.75, 0.75).
    Mesh* mesh = mesa_test_meshes::MakeMesh("GI quad", {{Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector2f(0, 0)}, {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector2f(1, 0)},
                                                        {Vector3f(1, 1, 0), Vector3f(0, 0, 1), Vector2f(1, 1)}, {Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector2f(0, 1)}},
                                             {0, 1, 2, 0, 2, 3});
    m_Objects.push_back(mesh);
    GameObject* object = CreateGameObject("GI red quad", true, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    object->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
    MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material, 0);
    const GIMetaPassRenderer record{renderer->GetInstanceID(), {0.5f, 0.5f, 0.25f, 0.25f}, {1, 1, 0, 0}};

    constexpr int kSide = 16;
    OwnedImage image(kSide, kSide, kTexFormatARGB32);
    ASSERT_TRUE(RenderGIMetaPassImage(0, &record, 1, kGIMetaAlbedo, image, true));
    std::vector<uint8_t> read(size_t(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        std::memcpy(read.data() + size_t(y) * kSide * 4, image.GetRow(y), size_t(kSide) * 4);
    int covered = 0, wrong = 0;
    for (int t = 0; t < kSide * kSide; ++t)
    {
        const uint8_t* texel = &read[size_t(t) * 4];
        if (texel[3] == 0)
            continue;
        ++covered;
        if (!(texel[0] == 255 && texel[1] == 0 && texel[2] == 0 && texel[3] == 255) && ++wrong <= 3)
            ADD_FAILURE() << "texel " << t << " reads " << int(texel[0]) << "," << int(texel[1]) << "," << int(texel[2]) << "," << int(texel[3]);
        const int x = t % kSide, y = t / kSide;
        EXPECT_TRUE(x >= 3 && x <= 12 && y >= 3 && y <= 12) << "covered outside the quad's place: " << x << "," << y;
    }
    EXPECT_EQ(wrong, 0);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            EXPECT_EQ(read[(size_t(y) * kSide + size_t(x)) * 4 + 3], 255) << "inside the quad " << x << "," << y;
    EXPECT_GE(covered, 64);

    // One dilation pass, against this test's own average of each empty texel's covered neighbours.
    std::vector<uint8_t> dilated(read.size());
    DilateGIImage8(read.data(), dilated.data(), kSide, kSide, nullptr);
    int ring = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            const uint8_t* before = &read[(size_t(y) * kSide + size_t(x)) * 4];
            const uint8_t* after = &dilated[(size_t(y) * kSide + size_t(x)) * 4];
            if (before[3] != 0)
            {
                EXPECT_EQ(std::memcmp(before, after, 4), 0);
                continue;
            }
            float weight = 0.0f, red = 0.0f;
            int count = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const int nx = x + dx, ny = y + dy;
                    if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= kSide || ny >= kSide)
                        continue;
                    const uint8_t* n = &read[(size_t(ny) * kSide + size_t(nx)) * 4];
                    if (n[3] == 0)
                        continue;
                    const float a = n[3] / 255.0f;
                    ++count;
                    weight += a;
                    red += n[0] / 255.0f * a;
                }
            if (count == 0)
            {
                EXPECT_EQ(after[3], 0) << "no covered neighbour: stays empty at " << x << "," << y;
                continue;
            }
            ++ring;
            EXPECT_EQ(after[0], uint8_t(red / weight * 255.0f)) << x << "," << y;
            EXPECT_EQ(after[1], 0);
            EXPECT_EQ(after[3], uint8_t(weight / float(count) * 255.0f)) << x << "," << y;
        }
    EXPECT_GE(ring, 36) << "the ring around an 8 x 8 quad";

    // The albedo the manager is given: rendered again, dilated and box-filtered to 8 x 8.
    std::vector<uint8_t> albedo(size_t(kSide / 2) * (kSide / 2) * 4, 0x55);
    ASSERT_TRUE(RenderGIAlbedo(kSide, kSide, &record, 1, albedo.data(), 1, 1, kGIMetaAlbedo, true, nullptr));
    DownsampleGIImage8(dilated.data(), kSide, kSide);
    EXPECT_EQ(std::memcmp(albedo.data(), dilated.data(), albedo.size()), 0);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_FALSE(m_Mesa->device->GetWireframe());

    DestroyObjectImmediately(object);
    EXPECT_TRUE(EndedCleanly(*m_Mesa));
}

// A meta pass placed by the realtime lightmap UVs (the third set), which only the renderer's
// additional vertex-stream mesh carries: drawn as the render loops draw the renderer, the quad
// covers the record's square of the target; drawn from its own mesh alone it would collapse to
// one corner.
TEST_F(GIMetaPass, TheAdditionalVertexStreamsMeshCarriesTheRealtimeUVsOnMesa)
{
    Material* material = RedMetaMaterial("in_TEXCOORD2");

    // The renderer's own mesh: positions, normals and first UVs only, those all (0, 0) (the
    // device stands them in for missing realtime UVs).
    Mesh* mesh = mesa_test_meshes::MakeMesh("GI streamed quad", {{Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector2f(0, 0)}, {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector2f(0, 0)},
                                                                 {Vector3f(1, 1, 0), Vector3f(0, 0, 1), Vector2f(0, 0)}, {Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector2f(0, 0)}},
                                             {0, 1, 2, 0, 2, 3});
    m_Objects.push_back(mesh);
    // The additional streams: the realtime UVs spanning the quad.
    Mesh* streams = Mesh::CreateFromScript(nullptr);
    m_Objects.push_back(streams);
    const uint32_t channels = 1u << kShaderChannelTexCoord2;
    streams->ResizeVertices(4, channels);
    StrideIterator<Vector2f> uv = streams->GetChannelBegin<Vector2f>(kShaderChannelTexCoord2, kVertexFormatFloat, 2);
    const Vector2f corners[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    for (int v = 0; v < 4; ++v)
        uv[v] = corners[v];
    streams->SetChannelsDirty(channels, false);
    GameObject* object = CreateGameObject("GI streamed", true, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    object->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
    MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material, 0);
    renderer->SetAdditionalVertexStreams(streams->GetInstanceID());
    ASSERT_NE(renderer->GetCachedAdditionalVertexStreams(), nullptr);
    const GIMetaPassRenderer record{renderer->GetInstanceID(), {0.5f, 0.5f, 0.25f, 0.25f}, {1, 1, 0, 0}};

    constexpr int kSide = 16;
    OwnedImage image(kSide, kSide, kTexFormatARGB32);
    ASSERT_TRUE(RenderGIMetaPassImage(0, &record, 1, kGIMetaAlbedo, image, true));
    int covered = 0, outside = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            const uint8_t* texel = image.GetRow(y) + x * 4;
            if (texel[3] == 0)
                continue;
            ++covered;
            EXPECT_TRUE(texel[0] == 255 && texel[1] == 0 && texel[2] == 0) << x << "," << y;
            outside += x >= 3 && x <= 12 && y >= 3 && y <= 12 ? 0 : 1;
        }
    EXPECT_GE(covered, 64) << "the record's 8 x 8 square";
    EXPECT_EQ(outside, 0);
    DestroyObjectImmediately(object);
    EXPECT_TRUE(EndedCleanly(*m_Mesa));
}
} // namespace gioutputtargetsonmesa_tests

namespace gioutputtargetsonmesa_tests
{
// The fixture scene's two systems, added by the manager, are rendered through the meta pass on
// Mesa (the scene maps no renderer, so the albedo is the cleared target), applied to the kit and
// followed by a full update; the kit's systems then hold the buffers.
class GIInputs : public GIOutputTargets
{
};

TEST_F(GIInputs, AnAddedSystemsAlbedoIsRenderedAppliedAndFullyUpdated)
{
    GetRenderBufferManager().Cleanup();
    LightmapSettings::SetBakeTypeQuery(&AtlasTestSupportsEverything);
    ManagerScope<RenderSettings> renderSettings(kRenderSettingsSlot);
    renderSettings->SetAmbientMode(3);
    {
        gifixtures::FixtureScene scene;
        EnlightenRuntimeManager manager;
        EnlightenRuntimeManager::ResetAlbedoFrameCounters();
        manager.UpdateSceneSystems(5, false, core::string(scene.folder.Path().c_str()));
        ASSERT_EQ(manager.GetPendingAlbedoRenders().size(), 2u) << "each added system is queued";
        const uint32_t updatesBefore = manager.GetAlbedoUpdateCount();
        RunGIFramesUntilAlbedoRendered(manager);
        EXPECT_TRUE(manager.GetPendingAlbedoRenders().empty());
        EXPECT_TRUE(manager.GetPendingAlbedoApplies().empty()) << "both applied";
        EXPECT_GE(manager.GetAlbedoUpdateCount(), updatesBefore + 1) << "applied, then a full update asked";
        manager.GetUpdateManager()->FlushCommands();
        for (int i = 0; i < 2; ++i)
        {
            SCOPED_TRACE(i);
            RadiosityData* data = manager.GetDataCache().FindSystemData(scene.data.systems[i]);
            ASSERT_NE(data, nullptr);
            ASSERT_NE(data->PeekAlbedoTextureData(), nullptr) << "rendered";
            const Enlighten::BaseSystem* system = manager.GetUpdateManager()->GetWorker()->FindSystem(GuidFromHash(gifixtures::FixtureScene::SystemGuid(i)));
            ASSERT_NE(system, nullptr);
            EXPECT_EQ(system->GetAlbedoData().m_Valid, 1);
            EXPECT_EQ(system->GetAlbedoData().m_AlbedoBuffer, data->albedoBuffer);
            EXPECT_EQ(system->GetAlbedoData().m_EmissiveBuffer, data->emissiveBuffer);
        }
    }
    LightmapSettings::SetBakeTypeQuery(nullptr);
    GetRenderBufferManager().Cleanup();
    EXPECT_TRUE(EndedCleanly(device));
}
} // namespace gioutputtargetsonmesa_tests

namespace gioutputtargetsonmesa_tests
{
// The fixture scene's irradiance system texture, made by the manager after a kit update, and its
// debug view drawn over a frame with the debug shaders the data builder makes from the
// repository's sources, each against a reference; what trusts no reference: every texel of the
// texture is the sky colour made linear through the shared-exponent round trip, the view's frame
// is white, the texture shows that colour, the renderer's UVs blend the overlay colour into the
// texture's middle (OpenGL ES has no wireframe: the device fills the quad) and the bounds box is
// drawn in the overlay colour beside it.
class GIDebugViewsOnMesa : public GIOwnMesaDeviceTest
{
protected:
    static constexpr int kFrameWidth = 160, kFrameHeight = 120;

    void SetUp() override
    {
        // The shaders are built before the device, as the player loads them.
        m_Built = std::make_unique<BuiltGUIShaders>(std::initializer_list<const char*>{"GIDebugTextureUV.shader", "GIDebugUV1sAsPositions.shader", "UnlitColor.shader"});
        if (!StartMesaDevice())
            GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa: " << m_Mesa->log.Text();
        ASSERT_TRUE(m_Built->Built());
        for (Shader* shader : m_Built->Shaders())
        {
            m_Registered.push_back(PPtr<Shader>(shader->GetInstanceID()));
            EnsureScriptMapper().GetShaders().Add(m_Registered.back(), shader->GetShaderName());
        }
        ASSERT_EQ(m_Registered.size(), 3u);
        InstallGIKitServices();
    }
    void TearDown() override
    {
        GIOwnMesaDeviceTest::TearDown();
        m_Built.reset();
    }
    void ReleaseBeforeDevice() override
    {
        NameToObjectMap& names = EnsureScriptMapper().GetShaders();
        for (const PPtr<Shader>& shader : m_Registered)
            names.GetObjectToName().erase(shader);
        names.RebuildNameIndex();
        // The shaders' programs go while the device that made them exists.
        if (m_Built != nullptr)
            m_Built->Unload();
    }

    // A quad whose realtime lightmap UVs (the third set) span it, its corners at two depths so
    // that its bounds are a box.
    Mesh* MakeRealtimeUVQuad()
    {
        Mesh* mesh = Mesh::CreateFromScript(nullptr);
        m_Objects.push_back(mesh);
        const uint32_t channels = kMeshChannelPosition | (1u << kShaderChannelTexCoord2);
        mesh->ResizeVertices(4, channels);
        StrideIterator<Vector3f> position = mesh->GetChannelBegin<Vector3f>(kShaderChannelVertex, kVertexFormatFloat, 3);
        StrideIterator<Vector2f> uv = mesh->GetChannelBegin<Vector2f>(kShaderChannelTexCoord2, kVertexFormatFloat, 2);
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int v = 0; v < 4; ++v)
        {
            position[v] = Vector3f(corners[v][0], corners[v][1], v % 2 == 0 ? 0.0f : 0.5f);
            uv[v] = Vector2f(corners[v][0], corners[v][1]);
        }
        mesh->SetChannelsDirty(channels, false);
        mesh->SetSubMeshCount(1, false);
        const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles, kMeshIndicesSource16Bit, 0));
        mesh->RecalculateBounds();
        return mesh;
    }

    std::unique_ptr<BuiltGUIShaders> m_Built;
    std::vector<PPtr<Shader>> m_Registered;
};

TEST_F(GIDebugViewsOnMesa, TheIrradianceSystemTextureAndItsDebugViewMatchTheirReferences)
{
    LightmapSettings::SetBakeTypeQuery(&AtlasTestSupportsEverything);
    ManagerScope<RenderSettings> renderSettings(kRenderSettingsSlot);
    const ColorRGBAf sky(0.6f, 0.35f, 0.8f, 1.0f);
    renderSettings->SetAmbientMode(3);
    renderSettings->SetAmbientColors(sky, ColorRGBAf(0, 0, 0, 1), ColorRGBAf(0, 0, 0, 1));
    Mesh* quad = MakeRealtimeUVQuad();
    GameObject* object = CreateGameObject("GI viewed quad", true, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    m_Objects.insert(m_Objects.begin(), object);
    object->QueryComponent<Transform>()->SetPosition(Vector3f(1.2f, -0.5f, 0.0f));
    object->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(quad->GetInstanceID()));
    MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(m_Built->MaterialOf("Unlit/Color"), 0);
    {
        gifixtures::FixtureScene scene;
        scene.MapRenderer(renderer->GetInstanceID(), Vector4f(0.5f, 0.5f, 0.25f, 0.25f));
        EnlightenRuntimeManager manager;
        EnlightenRuntimeManager::ResetAlbedoFrameCounters();
        manager.UpdateSceneSystems(5, false, core::string(scene.folder.Path().c_str()));
        RunGIFramesUntilAlbedoRendered(manager);
        manager.GetUpdateManager()->FlushCommands();
        const int32_t made = manager.CreateGISystemTexture(GuidFromHash(gifixtures::FixtureScene::SystemGuid(0)), kGITextureIrradiance);
        Texture2D* texture = dynamic_pptr_cast<Texture2D>(Object::IDToPointer(made));
        ASSERT_NE(texture, nullptr);
        m_Objects.push_back(texture);
        const int w = texture->GetWidth(), h = texture->GetHeight();
        ASSERT_EQ(w, 32);
        ASSERT_EQ(h, 32);

        // The texture, every texel the sky colour, linear, through the shared-exponent round trip.
        float stored[3];
        DecodeRGB9E5(Enlighten::PackRGB9E5(ShaderPropertySheet::GammaToLinear(sky.r), ShaderPropertySheet::GammaToLinear(sky.g),
                                           ShaderPropertySheet::GammaToLinear(sky.b)),
                     stored);
        const std::vector<uint8_t> texels = ReadBackTexture(*m_Mesa, texture, w, h, m_Objects);
        ASSERT_EQ(texels.size(), size_t(w) * h * 4);
        int wrong = 0;
        for (int t = 0; t < w * h; ++t)
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(texels[size_t(t) * 4 + size_t(c)]) - int(std::floor(stored[c] * 255.0f + 0.5f))) > 1 && ++wrong <= 3)
                    ADD_FAILURE() << "texel " << t << " channel " << c << " reads " << int(texels[size_t(t) * 4 + size_t(c)]);
        EXPECT_EQ(wrong, 0);
        EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(w, h, texels.data()), std::string(ZELKO_GI_REFERENCES_FOLDER) + "/GIIrradianceSystemTexture.png"));

        // The view over a frame, as the visualiser draws it: the bounds box, then the texture.
        RenderTexture* frame = CreateObject<RenderTexture>();
        m_Objects.push_back(frame);
        RenderTextureDescriptor d;
        d.width = kFrameWidth;
        d.height = kFrameHeight;
        d.colorFormat = kRTFormatARGB32;
        d.depthFormat = 2;
        frame->SetRenderTextureDesc(d);
        frame->OnAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        GfxDevice& gfx = **m_Mesa;
        gfx.BeginFrame();
        ASSERT_TRUE(RenderTexture::SetActive(frame));
        gfx.SetViewport(GfxDisplayRect{0, 0, kFrameWidth, kFrameHeight});
        const ColorRGBAf background(0.1f, 0.12f, 0.2f, 1.0f);
        gfx.Clear(kGfxClearColor | kGfxClearDepthStencil, background, 1.0f, 0);
        Matrix4x4f projection, view;
        projection.SetPerspective(60.0f, float(kFrameWidth) / float(kFrameHeight), 0.3f, 100.0f);
        view.SetTranslate(Vector3f(0.0f, 0.0f, -3.0f));
        gfx.SetProjectionMatrix(projection);
        gfx.SetViewMatrix(view);
        AABB bounds;
        renderer->GetWorldAABB(bounds);
        DrawGIDebugBounds(bounds);
        DrawGIDebugTexture(*texture, renderer, kGITextureIrradiance, 1.0f);
        gfx.EndFrame();
        const TextureRecordGLES* record = GetTextureRecordGLES(frame->GetColorSurface()->textureID);
        ASSERT_NE(record, nullptr);
        const std::vector<uint8_t> rows = ReadTextureLevel(m_Mesa->device->GetApi(), record->name, GL_TEXTURE_2D, 0, 0, kFrameWidth, kFrameHeight);
        RenderTexture::SetBackBufferActive();
        ASSERT_EQ(rows.size(), size_t(kFrameWidth) * kFrameHeight * 4);
        const RGBAImage image = RGBAImage::FromBottomUpRows(kFrameWidth, kFrameHeight, rows.data());
        EXPECT_TRUE(MatchesReference(image, std::string(ZELKO_GI_REFERENCES_FOLDER) + "/GIDebugViewOverAFrame.png"));

        // The layout of a 32 x 32 texture on 160 x 120: (5, 5, 110, 110) framed by (4, 4, 112, 112),
        // counted from the bottom row as the viewport is.
        GIDebugTextureLayout layout;
        ASSERT_TRUE(ComputeGIDebugTextureLayout(w, h, kFrameWidth, kFrameHeight, 1.0f, layout));
        ASSERT_EQ(layout.texture.width, 110);
        const bool gamma = GetActiveColorSpace() == kGammaColorSpace;
        int shown[3];
        for (int c = 0; c < 3; ++c)
            shown[c] = int(std::floor((gamma ? std::pow(stored[c], 1.0f / 2.2f) : stored[c]) * 255.0f + 0.5f));
        const auto near = [&](int x, int y, const int rgb[3], int tolerance) {
            const std::vector<int> p = PixelAt(rows, kFrameWidth, x, y);
            return std::abs(p[0] - rgb[0]) <= tolerance && std::abs(p[1] - rgb[1]) <= tolerance && std::abs(p[2] - rgb[2]) <= tolerance;
        };
        const int white[3] = {255, 255, 255};
        const ColorRGBAf o = GetGIDebugOverlayColor();
        const int overlay[3] = {125, 176, 250};
        int blended[3];
        for (int c = 0; c < 3; ++c)
            blended[c] = int(std::floor((o.a * (&o.r)[c] + (1.0f - o.a) * float(shown[c]) / 255.0f) * 255.0f + 0.5f));
        int frameWrong = 0, textureWrong = 0, overlaid = 0, boxPixels = 0;
        const GfxDisplayRect& f = layout.frame;
        const GfxDisplayRect& t = layout.texture;
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x)
            {
                const bool inFrame = x >= f.x && x < f.x + f.width && y >= f.y && y < f.y + f.height;
                const bool inTexture = x >= t.x && x < t.x + t.width && y >= t.y && y < t.y + t.height;
                if (inFrame && !inTexture)
                    frameWrong += near(x, y, white, 0) ? 0 : 1;
                // The renderer's UVs lie in the middle half of the texture; its rim shows the texture alone.
                const float u = (float(x - t.x) + 0.5f) / float(t.width), v = (float(y - t.y) + 0.5f) / float(t.height);
                const bool middle = u > 0.2f && u < 0.8f && v > 0.2f && v < 0.8f;
                if (inTexture && !middle)
                    textureWrong += near(x, y, shown, 2) ? 0 : 1;
                if (inTexture && middle && near(x, y, blended, 3))
                    ++overlaid;
                if (x >= f.x + f.width && near(x, y, overlay, 1))
                    ++boxPixels;
            }
        EXPECT_EQ(frameWrong, 0) << "the frame is white";
        EXPECT_EQ(textureWrong, 0) << "the texture shows " << shown[0] << "," << shown[1] << "," << shown[2];
        EXPECT_GE(overlaid, 50) << "the quad's UVs, blended";
        EXPECT_GE(boxPixels, 20) << "the bounds box beside the view";
    }
    LightmapSettings::SetBakeTypeQuery(nullptr);
    EXPECT_TRUE(EndedCleanly(*m_Mesa));
}
} // namespace gioutputtargetsonmesa_tests
