// Shadows received on the OpenGL ES device on Mesa with the data's own programs, from shadow maps
// the tests fill by hand (a depth map cleared far, with a square cleared near, sampled through a
// world-to-shadow matrix the test chooses, so that the square's shadow falls on a known part of
// the ground): immediate-mode quads carry three components on both texture units; the collector
// turns the camera depth texture and the map into the screen-space shadow texture; "Standard"
// darkens the lit scene's plate by that texture (SHADOWS_SCREEN) and by a spot's own map
// (SHADOWS_DEPTH). Each frame is checked against its reference and, at one pixel in the shadow
// and one outside it, against the colour computed here.
#include <gtest/gtest.h>
// First: it declares the GL functions the test calls by name.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Tests/CameraOnMesaScope.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/Camera/Tests/LitTestScene.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormatManager.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Shaders/Tests/Support/MesaPassPrograms.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

// A namespace of its own: the test program compiles its files as one unit, beside other frame
// tests' helpers of the same names.
namespace shadow_receivers_on_mesa
{
constexpr int kSide = kMesaScreen;
constexpr int kQuadTopology = 2;
constexpr int kMapSide = 64;
// The shadow strength of the lights: a shadowed pixel keeps a quarter of the light's term.
constexpr float kStrength = 0.75f;
// The map covers the ground from -4 to 4 in x and z; the square cleared near is its texels 16 to
// 31 in both axes: the ground from -2 to 0. Every point of the ground lies at map depth 0.5.
constexpr float kMapHalf = 4.0f;
constexpr int kSquareFirst = 16, kSquareSide = 16;
const Vector3f kInShadow(-1.0f, 0.0f, -1.0f);
const Vector3f kOutOfShadow(2.0f, 0.0f, 1.5f);
// The spot above the plate and its colour.
const Vector3f kSpotPosition(0.5f, 6.0f, 0.5f);
constexpr float kSpot[3] = {0.6f, 0.7f, 0.9f};

std::string ReadText(const char* name)
{
    std::string path = ZELKO_ASSETS_FOLDER;
    path += "/Content/Shaders/";
    path += name;
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The text with the defines put after its version line, as the data builder makes a variant.
std::string WithDefines(std::string text, std::initializer_list<const char*> defines)
{
    const size_t firstLine = text.find('\n');
    std::string lines;
    for (const char* define : defines)
        lines += std::string("#define ") + define + "\n";
    text.insert(firstLine + 1, lines);
    return text;
}

ShaderKeywordSet Keywords(std::initializer_list<int> keywords)
{
    ShaderKeywordSet set;
    for (int keyword : keywords)
        set.Enable(keyword);
    return set;
}

// A program of the test's own: unit 1's three components as the colour, unit 0's third as alpha.
const char* const kTexCoordProgram = "#version 300 es\n"
                                     "#ifdef VERTEX\n"
                                     "uniform highp mat4 zelko_ObjectToWorld;\n"
                                     "uniform highp mat4 zelko_MatrixVP;\n"
                                     "in highp vec4 in_POSITION0;\n"
                                     "in highp vec3 in_TEXCOORD0;\n"
                                     "in highp vec3 in_TEXCOORD1;\n"
                                     "out highp vec3 vs_TEXCOORD0;\n"
                                     "out highp vec3 vs_TEXCOORD1;\n"
                                     "void main() {\n"
                                     "    gl_Position = zelko_MatrixVP * (zelko_ObjectToWorld * in_POSITION0);\n"
                                     "    vs_TEXCOORD0 = in_TEXCOORD0;\n"
                                     "    vs_TEXCOORD1 = in_TEXCOORD1;\n"
                                     "}\n"
                                     "#endif\n"
                                     "#ifdef FRAGMENT\n"
                                     "precision highp float;\n"
                                     "in highp vec3 vs_TEXCOORD0;\n"
                                     "in highp vec3 vs_TEXCOORD1;\n"
                                     "layout(location = 0) out highp vec4 SV_Target0;\n"
                                     "void main() { SV_Target0 = vec4(vs_TEXCOORD1, vs_TEXCOORD0.z); }\n"
                                     "#endif\n";

void SetVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    int slot = -1;
    ASSERT_TRUE(FindBuiltinVector(name, slot)) << name;
    device.GetBuiltinParamValues().vectors[slot] = value;
    device.GetBuiltinParamValues().dirty = 1;
}

void SetMatrix(GfxDevice& device, const char* name, const Matrix4x4f& value)
{
    int slot = -1;
    ASSERT_TRUE(FindBuiltinMatrix(name, slot)) << name;
    device.GetBuiltinParamValues().matrices[slot] = value;
    device.GetBuiltinParamValues().dirty = 1;
}

// World (x, z) to the map's (u, v), every ground point at depth 0.5.
Matrix4x4f GroundToShadow()
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 0.5f / kMapHalf;
    m.Get(0, 3) = 0.5f;
    m.Get(1, 1) = 0.0f;
    m.Get(1, 2) = 0.5f / kMapHalf;
    m.Get(1, 3) = 0.5f;
    m.Get(2, 2) = 0.0f;
    m.Get(2, 3) = 0.5f;
    return m;
}

uint8_t ToByte(float value)
{
    return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// The device on Mesa with the lit scene's camera over a kSide square screen, the collector in the
// graphics settings' slot, "Standard" (its base and additive passes with the data's program) and a
// white texture for its albedo and the spot's attenuation. Skips without an OpenGL ES device.
class ShadowReceiversOnMesa : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shaders' models are made before the device, so their codeless programs stay
        // untouched; the passes get the data's programs once the device exists.
        Shader::CleanupBuiltinShaders();
        m_Collector = CreateShaderWithPasses("Hidden/Internal-ScreenSpaceShadows", 1, {"_ShadowMapTexture"});
        m_Standard = CreateShaderWithProperties("Standard", 2, {"_MainTex"}, {"_Glossiness"}, {"_Color"});
        m_Plain = CreateShaderWithPasses("Hidden/Test Three Component Coordinates", 1);
        Material::CleanupClass();
        m_Mesa = std::make_unique<MesaDevice>();
        if (m_Mesa->device == nullptr)
            GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa: " << m_Mesa->log.Text();
        m_Mesa->device->SetBackBufferActive();

        const std::string collector = ReadText("Internal-ScreenSpaceShadows.glsl");
        const std::string standard = ReadText("Standard.glsl");
        ASSERT_FALSE(collector.empty());
        ASSERT_FALSE(standard.empty());
        Tessik::Pass& collectorPass = Pass(m_Collector, 0);
        SetMesaOpaqueState(collectorPass.GetState());
        SetMesaStagePrograms(collectorPass, {{ShaderKeywordSet(), collector}});
        Tessik::Pass& base = Pass(m_Standard, 0);
        SetMesaOpaqueState(base.GetState());
        SetMesaStagePrograms(base, {{ShaderKeywordSet(), WithDefines(standard, {"FORWARD_BASE"})},
                                    {Keywords({kShaderKeywordShadowsScreen}), WithDefines(standard, {"FORWARD_BASE", "SHADOWS_SCREEN"})},
                                    {Keywords({kShaderKeywordShadowsScreen, GetShaderKeywordIndex("FLAT_FACES")}),
                                     WithDefines(standard, {"FORWARD_BASE", "SHADOWS_SCREEN", "FLAT_FACES"})},
                                    {Keywords({kShaderKeywordShadowsDepth}), WithDefines(standard, {"FORWARD_BASE", "SHADOWS_DEPTH"})}});
        Tessik::Pass& add = Pass(m_Standard, 1);
        SetMesaOpaqueState(add.GetState());
        // Added over the base pass, as the data's pass blends.
        add.GetState().GetValues().rtBlend[0].destBlend = add.GetState().GetValues().rtBlend[0].destBlendAlpha = Tessik::ShaderFloatValue(1.0f);
        SetMesaStagePrograms(add, {{Keywords({kShaderKeywordShadowsDepth}), WithDefines(standard, {"FORWARD_ADD", "SHADOWS_DEPTH"})}});
        Tessik::Pass& plain = Pass(m_Plain, 0);
        SetMesaOpaqueState(plain.GetState());
        SetMesaStagePrograms(plain, {{ShaderKeywordSet(), kTexCoordProgram}});

        m_World = std::make_unique<CameraOnMesaScope>(kSide);
        BuiltinShaderSettings slot;
        slot.m_Mode = 1;
        slot.m_Shader = PPtr<Shader>(m_Collector->GetInstanceID());
        GetGraphicsSettingsPtr()->SetBuiltinShaderSettings(3, slot);

        m_White = CreateObject<Texture2D>();
        ASSERT_TRUE(m_White->ValidateAndAllocate(2, 2, kTexFormatRGBA32, 0, 1, -1));
        const ColorRGBA32 white[4] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                      ColorRGBA32(255, 255, 255, 255)};
        m_White->SetPixels32(0, white, 4);
        m_White->Apply();

        GameObject* eye = CreateGameObject("Eye", false, "Transform", "Camera", nullptr);
        m_Objects.push_back(eye);
        m_Camera = eye->QueryComponent<Camera>();
        m_Camera->SetRenderingPath(1);
        m_Camera->SetHDR(false);
        m_Camera->SetAllowMSAA(false);
        eye->Activate();
        LitTestScene::PlaceEye(*m_Camera);
        GetRenderManager().SetCurrentCamera(m_Camera);
    }
    void TearDown() override
    {
        if (m_Mesa != nullptr && m_Mesa->device != nullptr)
        {
            RenderManager& manager = GetRenderManager();
            manager.SetCurrentCamera(nullptr);
            for (GameObject* object : m_Objects)
                DestroyObjectImmediately(object);
            manager.ApplyPendingCameraChanges();
            RenderTexture::SetBackBufferActive();
            GetRenderBufferManager().Cleanup();
            for (Object* object : m_Owned)
                DestroyObjectImmediately(object);
            if (Material* collector = GetScreenSpaceShadowCollector())
                DestroyObjectImmediately(collector);
            m_World.reset();
        }
        GetGlobalShaderContext().m_Keywords = ShaderKeywordSet();
        Material::CleanupClass();
        Material::InitializeClass();
        // The shaders' render states are the device's: they go first.
        for (Shader* shader : {m_Collector, m_Standard, m_Plain})
            DestroyObjectImmediately(shader);
        Shader::CleanupBuiltinShaders();
        m_Mesa.reset();
    }

    static Tessik::Pass& Pass(Shader* shader, int index) { return *shader->GetRuntimeShader()->GetSubShaders()[0]->GetPass(index); }
    GfxDeviceGLES& Device() { return **m_Mesa; }

    // A pooled depth map of the shadow-map format cleared far, with the square cleared near
    // (both on the ground's side of 0.5 that lights or shadows it).
    RenderTexture* MakeShadowMap(float far = 1.0f, float near = 0.0f)
    {
        RenderTexture* map = GetRenderBufferManager().GetTempBuffer(kMapSide, kMapSide, 1, kRTFormatShadowMap, 1, 0, 1, 0);
        EXPECT_NE(map, nullptr);
        if (map == nullptr)
            return nullptr;
        EXPECT_TRUE(RenderTexture::SetActive(map));
        Device().Clear(kGfxClearDepthStencil, ColorRGBAf(0, 0, 0, 0), far, 0);
        Device().SetScissorRect(GfxDisplayRect{kSquareFirst, kSquareFirst, kSquareSide, kSquareSide});
        Device().Clear(kGfxClearDepthStencil, ColorRGBAf(0, 0, 0, 0), near, 0);
        Device().DisableScissor();
        return map;
    }
    // The camera's depth texture: every pixel at the ground's depth (the camera looks straight
    // down at it), bound where the collector reads it.
    void MakeCameraDepth()
    {
        RenderTexture* depth = CreateObject<RenderTexture>();
        m_Owned.push_back(depth);
        RenderTextureDescriptor desc;
        desc.width = kSide;
        desc.height = kSide;
        desc.colorFormat = kRTFormatDepth;
        desc.depthFormat = 2;
        depth->SetRenderTextureDesc(desc);
        ASSERT_TRUE(depth->Create());
        ASSERT_TRUE(RenderTexture::SetActive(depth));
        const float z = LitTestScene::kEyePosition.y, n = LitTestScene::kEyeNear, f = LitTestScene::kEyeFar;
        Device().Clear(kGfxClearDepthStencil, ColorRGBAf(0, 0, 0, 0), f * (z - n) / (z * (f - n)), 0);
        GetGlobalShaderContext().m_Properties.SetTexture(TexturePropertyName(FastPropertyName(FastPropertyName::Make("_CameraDepthTexture"))), depth);
    }
    // The camera's matrices and values on the device, and the shadow values of one light whose
    // only cascade covers the view: strength kStrength, no fade.
    void SetUpCameraAndShadowValues()
    {
        m_Camera->SetupRender(GetGlobalShaderContext(), m_Camera->GetRenderMatrices(), 0);
        GfxDevice& device = Device();
        SetMatrix(device, "zelko_WorldToShadow0", GroundToShadow());
        SetVector(device, "_LightSplitsNear", Vector4f(0.0f, 1e9f, 1e9f, 1e9f));
        SetVector(device, "_LightSplitsFar", Vector4f(LitTestScene::kEyeFar, 1e9f, 1e9f, 1e9f));
        SetVector(device, "_LightShadowData", Vector4f(1.0f - kStrength, 0.0f, 0.0f, 0.0f));
        SetVector(device, "zelko_ShadowFadeCenterAndType", Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    }
    // Standard's material of the lit scene's plate colour on the white albedo, without gloss.
    Material* PlateMaterial()
    {
        Material* material = Material::CreateFromShader(m_Standard, 0);
        m_Owned.push_back(material);
        material->SetFloat(FastPropertyName(FastPropertyName::Make("_Glossiness")), 0.0f);
        material->SetTexture(FastPropertyName(FastPropertyName::Make("_MainTex")), m_White);
        material->SetColor(FastPropertyName(FastPropertyName::Make("_Color")),
                           ColorRGBAf(LitTestScene::kAlbedo[0], LitTestScene::kAlbedo[1], LitTestScene::kAlbedo[2], LitTestScene::kAlbedoAlpha));
        return material;
    }
    // The plate: the ground from -5 to 5 in x and z facing up, drawn with the pass bound.
    void DrawPlate(uint32_t channels)
    {
        VertexChannelsInfo layout;
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
        layout.channels[kShaderChannelNormal] = ChannelInfo{0, 12, kVertexFormatFloat, 3};
        layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 24, kVertexFormatFloat, 2};
        MeshVertexFormat* format = MeshVertexFormatManager::GetMeshVertexFormat(layout);
        ASSERT_NE(format, nullptr);
        const float corners[4][2] = {{-5, -5}, {-5, 5}, {5, 5}, {5, -5}};
        float vertices[4][8];
        for (int i = 0; i < 4; ++i)
        {
            const float v[8] = {corners[i][0], 0.0f, corners[i][1], 0.0f, 1.0f, 0.0f, 0.5f, 0.5f};
            std::copy(v, v + 8, vertices[i]);
        }
        DynamicVBO& vbo = Device().GetDynamicVBO();
        DynamicVBOChunkHandle chunk;
        ASSERT_TRUE(vbo.AcquireChunk16(sizeof(vertices[0]), 4, 0, kQuadTopology, chunk));
        std::memcpy(chunk.vertexPointer, vertices, sizeof(vertices));
        vbo.CommitChunk(chunk, 4, 0);
        vbo.SubmitChunk(chunk, format->GetVertexDeclaration(Device(), channels), nullptr, 0);
    }
    // The base pass of the lit scene's sun and ambient (sunScale of the sun's colour) with the
    // shadow keywords and texture the caller set in the global context.
    void DrawPlateBase(Material& material, float sunScale)
    {
        GfxDevice& device = Device();
        // Toward the sun: up by its elevation, so that N.L on the plate is its sine.
        const float elevation = LitTestScene::kSunElevationDegrees * LitTestScene::kDegrees;
        const Vector3f toSun(0.0f, std::sin(elevation), -std::cos(elevation));
        SetVector(device, "_WorldSpaceLightPos0", Vector4f(toSun.x, toSun.y, toSun.z, 0.0f));
        SetVector(device, "_LightColor0",
                  Vector4f(LitTestScene::kSun[0] * sunScale, LitTestScene::kSun[1] * sunScale, LitTestScene::kSun[2] * sunScale, 1.0f));
        const char* const constant[3] = {"zelko_SHAr", "zelko_SHAg", "zelko_SHAb"};
        for (int c = 0; c < 3; ++c)
            SetVector(device, constant[c], Vector4f(0.0f, 0.0f, 0.0f, LitTestScene::kAmbient[c]));
        for (const char* name : {"zelko_SHBr", "zelko_SHBg", "zelko_SHBb", "zelko_SHC"})
            SetVector(device, name, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        device.SetWorldMatrix(Matrix4x4f::identity);
        const int channels = material.SetPassWithShader(0, GetGlobalShaderContext(), 0);
        ASSERT_GE(channels, 0);
        DrawPlate(uint32_t(channels));
    }
    // The back buffer cleared to the lit scene's background, ready for the camera's draws.
    void BeginFrame()
    {
        Device().BeginFrame();
        RenderTexture::SetBackBufferActive();
        Device().SetViewport(GfxDisplayRect{0, 0, kSide, kSide});
        const float* b = LitTestScene::kBackground;
        Device().Clear(kGfxClearColor | kGfxClearDepthStencil, ColorRGBAf(b[0], b[1], b[2], 1.0f), 1.0f, 0);
        m_Camera->SetupRender(GetGlobalShaderContext(), m_Camera->GetRenderMatrices(), 0);
    }
    RGBAImage EndFrame()
    {
        std::vector<uint8_t> rows(size_t(kSide) * kSide * 4);
        EXPECT_TRUE(Device().ReadbackImage(0, 0, kSide, kSide, rows.data()));
        Device().EndFrame();
        return RGBAImage::FromBottomUpRows(kSide, kSide, rows.data());
    }
    // The frame's pixel where the camera sees the world point, against the expected colour.
    void ExpectPixel(const RGBAImage& frame, const Vector3f& world, const float expected[3], const char* what)
    {
        const LitTestScene::Pixel p = LitTestScene::PixelOf(*m_Camera, world, kSide);
        ASSERT_TRUE(p.x >= 0 && p.x < kSide && p.row >= 0 && p.row < kSide) << what;
        const uint8_t* pixel = frame.At(p.x, p.row);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(int(pixel[c]), int(ToByte(expected[c])), 3) << what << ", channel " << c;
    }

    Shader* m_Collector = nullptr;
    Shader* m_Standard = nullptr;
    Shader* m_Plain = nullptr;
    std::unique_ptr<MesaDevice> m_Mesa;
    std::unique_ptr<CameraOnMesaScope> m_World;
    Texture2D* m_White = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<Object*> m_Owned;
};

// A quad whose corners carry three components on unit 1 (and a third on unit 0): each corner's
// pixel shows its own vector, which a device keeping two components or unit 0 alone would lose.
TEST_F(ShadowReceiversOnMesa, AnImmediateQuadCarriesThreeComponentsOnBothUnits)
{
    GfxDeviceGLES& device = Device();
    device.BeginFrame();
    RenderTexture::SetBackBufferActive();
    device.SetViewport(GfxDisplayRect{0, 0, kSide, kSide});
    device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    SavedDeviceMatrices saved;
    saved.Save(device);
    LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);
    Material* material = Material::CreateFromShader(m_Plain, 0);
    m_Owned.push_back(material);
    const int channels = material->SetPassWithShader(0, GetGlobalShaderContext(), 0);
    ASSERT_GE(channels, 0);
    struct Corner
    {
        float x, y;
        float ray[3];
        int column, row;
    };
    const Corner corners[4] = {{0, 0, {1.0f, 0.0f, 0.2f}, 0, 0},
                               {1, 0, {0.0f, 1.0f, 0.4f}, kSide - 1, 0},
                               {1, 1, {0.6f, 0.2f, 1.0f}, kSide - 1, kSide - 1},
                               {0, 1, {0.8f, 0.8f, 0.8f}, 0, kSide - 1}};
    device.ImmediateBegin(kQuadTopology, uint32_t(channels));
    for (const Corner& c : corners)
    {
        device.ImmediateTexCoord(0, c.x, c.y, 0.25f);
        device.ImmediateTexCoord(1, c.ray[0], c.ray[1], c.ray[2]);
        device.ImmediateVertex(c.x, c.y, 0.1f);
    }
    device.ImmediateEnd();
    saved.Restore();
    std::vector<uint8_t> rows(size_t(kSide) * kSide * 4);
    ASSERT_TRUE(device.ReadbackImage(0, 0, kSide, kSide, rows.data()));
    device.EndFrame();
    // A corner pixel's centre lies half a pixel in: the vector there differs from the corner's by
    // at most a pixel's share of the largest difference between corners.
    const int tolerance = 255 / kSide + 2;
    for (const Corner& c : corners)
    {
        const std::vector<int> pixel = PixelAt(rows, kSide, c.column, c.row);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(pixel[size_t(i)], int(ToByte(c.ray[i])), tolerance) << "corner " << c.x << ", " << c.y << " component " << i;
        EXPECT_NEAR(pixel[3], int(ToByte(0.25f)), 1) << "unit 0's third component";
    }
    EXPECT_EQ(m_Mesa->log.Text(), "");
}

// The collector writes 1 - strength where the square's shadow falls on the ground and 1 elsewhere;
// the plate's base pass then keeps ambient plus a quarter of the sun's term in that shadow and
// the whole of it outside, as the reference shows.
TEST_F(ShadowReceiversOnMesa, TheCollectedShadowDarkensThePlateWhereTheMapsSquareFalls)
{
    Device().BeginFrame();
    MakeCameraDepth();
    RenderTexture* map = MakeShadowMap();
    ASSERT_NE(map, nullptr);
    SetUpCameraAndShadowValues();
    RenderTexture* collected = RenderScreenSpaceShadows(*m_Camera, nullptr, map, 1, 0, GetGlobalShaderContext(), 0);
    ASSERT_NE(collected, nullptr) << m_Mesa->log.Text();
    EXPECT_EQ(collected->GetName(), std::string("Screenspace ShadowMap"));
    EXPECT_EQ(collected->GetWidth(), kSide);
    EXPECT_TRUE(GetGlobalShaderContext().m_Keywords.IsEnabled(kShaderKeywordShadowsScreen));
    EXPECT_FALSE(GetGlobalShaderContext().m_Keywords.IsEnabled(kShaderKeywordShadowsDepth));
    std::vector<uint8_t> rows(size_t(kSide) * kSide * 4);
    ASSERT_TRUE(Device().ReadbackImage(0, 0, kSide, kSide, rows.data()));
    Device().EndFrame();
    const RGBAImage mask = RGBAImage::FromBottomUpRows(kSide, kSide, rows.data());
    const float shadowed[3] = {1.0f - kStrength, 1.0f - kStrength, 1.0f - kStrength}, lit[3] = {1.0f, 1.0f, 1.0f};
    ExpectPixel(mask, kInShadow, shadowed, "the collected shadow");
    ExpectPixel(mask, kOutOfShadow, lit, "the collected light");

    float inShadow[3], outside[3];
    for (int c = 0; c < 3; ++c)
    {
        const float albedo = LitTestScene::kAlbedo[c], sunTerm = LitTestScene::SunNDotL() * LitTestScene::kSun[c];
        inShadow[c] = albedo * (LitTestScene::kAmbient[c] + (1.0f - kStrength) * sunTerm);
        outside[c] = LitTestScene::SunLit(c);
    }
    // A flat plate lights the same with the keyword that takes its normal flat and its ambient
    // from the vertices.
    for (const char* keywords : {"", "FLAT_FACES"})
    {
        SCOPED_TRACE(std::string("material keywords \"") + keywords + "\"");
        Material* material = PlateMaterial();
        material->SetShaderKeywords(keywords);
        BeginFrame();
        GetGlobalShaderContext().m_Properties.SetTexture(TexturePropertyName(FastPropertyName(FastPropertyName::Make("_ShadowMapTexture"))), collected);
        DrawPlateBase(*material, 1.0f);
        const RGBAImage frame = EndFrame();
        ExpectPixel(frame, kInShadow, inShadow, "the plate in the shadow");
        ExpectPixel(frame, kOutOfShadow, outside, "the plate in the sun");
        EXPECT_TRUE(MatchesReference(frame, ZELKO_CAMERA_REFERENCES_FOLDER "/ShadowCollectedOnPlate.png"));
    }
    GetRenderBufferManager().ReleaseTempBuffer(collected);
    EXPECT_EQ(m_Mesa->log.Text(), "");
}

// Where the tier collects no cascades the base pass compares the sun's own map at the point's
// coordinate: the plate shows the same shadow as the collected one (the same reference); with the
// fade at its end (distance x z + w at least 1 everywhere) the shadow is gone and the plate is
// lit as in the sun.
TEST_F(ShadowReceiversOnMesa, TheSunsOwnDepthMapDarkensThePlatesBasePassAndFadesOut)
{
    Device().BeginFrame();
    RenderTexture* map = MakeShadowMap();
    ASSERT_NE(map, nullptr);
    Device().EndFrame();
    float inShadow[3], outside[3];
    for (int c = 0; c < 3; ++c)
    {
        const float albedo = LitTestScene::kAlbedo[c], sunTerm = LitTestScene::SunNDotL() * LitTestScene::kSun[c];
        inShadow[c] = albedo * (LitTestScene::kAmbient[c] + (1.0f - kStrength) * sunTerm);
        outside[c] = LitTestScene::SunLit(c);
    }
    ShaderContext& context = GetGlobalShaderContext();
    context.m_Properties.SetTexture(TexturePropertyName(FastPropertyName(FastPropertyName::Make("_ShadowMapTexture"))), map);
    context.m_Keywords.Enable(kShaderKeywordShadowsDepth);
    Material* material = PlateMaterial();
    for (const bool faded : {false, true})
    {
        SCOPED_TRACE(faded ? "faded out" : "not faded");
        BeginFrame();
        SetUpCameraAndShadowValues();
        if (faded)
            SetVector(Device(), "_LightShadowData", Vector4f(1.0f - kStrength, 0.0f, 0.0f, 1.0f));
        DrawPlateBase(*material, 1.0f);
        const RGBAImage frame = EndFrame();
        ExpectPixel(frame, kInShadow, faded ? outside : inShadow, "the plate in the shadow");
        ExpectPixel(frame, kOutOfShadow, outside, "the plate in the sun");
        if (!faded)
        {
            EXPECT_TRUE(MatchesReference(frame, ZELKO_CAMERA_REFERENCES_FOLDER "/ShadowCollectedOnPlate.png"));
        }
    }
    GetRenderBufferManager().ReleaseTempBuffer(map);
    EXPECT_EQ(m_Mesa->log.Text(), "");
}

// A map the pool hands back, refiltered as the map drawing does, still compares: the collector's
// terms are the lit and shadowed ones, not the map's depths 0.7 and 0.3 read as terms (the
// device's sampler update once switched comparison off, so every frame after a map's first read
// depths as shadows).
TEST_F(ShadowReceiversOnMesa, APooledMapHandedBackAndRefilteredStillCompares)
{
    Device().BeginFrame();
    MakeCameraDepth();
    RenderTexture* first = MakeShadowMap(0.7f, 0.3f);
    ASSERT_NE(first, nullptr);
    first->SetFilterMode(kTexFilterBilinear);
    GetRenderBufferManager().ReleaseTempBuffer(first);
    RenderTexture* map = MakeShadowMap(0.7f, 0.3f);
    ASSERT_EQ(map, first) << "the pool gives the same map back";
    map->SetFilterMode(kTexFilterBilinear);
    SetUpCameraAndShadowValues();
    RenderTexture* collected = RenderScreenSpaceShadows(*m_Camera, nullptr, map, 1, 0, GetGlobalShaderContext(), 0);
    ASSERT_NE(collected, nullptr) << m_Mesa->log.Text();
    std::vector<uint8_t> rows(size_t(kSide) * kSide * 4);
    ASSERT_TRUE(Device().ReadbackImage(0, 0, kSide, kSide, rows.data()));
    Device().EndFrame();
    GetRenderBufferManager().ReleaseTempBuffer(collected);
    const RGBAImage mask = RGBAImage::FromBottomUpRows(kSide, kSide, rows.data());
    const float shadowed[3] = {1.0f - kStrength, 1.0f - kStrength, 1.0f - kStrength}, lit[3] = {1.0f, 1.0f, 1.0f};
    ExpectPixel(mask, kInShadow, shadowed, "the collected shadow");
    ExpectPixel(mask, kOutOfShadow, lit, "the collected light");
    EXPECT_EQ(m_Mesa->log.Text(), "");
}

// A spot above the plate adds its light through the additive pass's depth-map variant: ambient
// alone (the base pass without sun) plus (1 - strength) of the spot's term in the square's shadow,
// the whole term outside it.
TEST_F(ShadowReceiversOnMesa, ASpotsDepthMapShadowsItsAdditiveLightOnThePlate)
{
    Device().BeginFrame();
    RenderTexture* map = MakeShadowMap();
    ASSERT_NE(map, nullptr);
    Device().EndFrame();

    BeginFrame();
    SetUpCameraAndShadowValues();
    Material* material = PlateMaterial();
    DrawPlateBase(*material, 0.0f);
    GfxDevice& device = Device();
    SetVector(device, "_WorldSpaceLightPos0", Vector4f(kSpotPosition.x, kSpotPosition.y, kSpotPosition.z, 1.0f));
    SetVector(device, "_LightColor0", Vector4f(kSpot[0], kSpot[1], kSpot[2], 1.0f));
    // The attenuation lookup at 0: the white texture's full light everywhere.
    Matrix4x4f zero;
    std::fill(zero.m_Data, zero.m_Data + 16, 0.0f);
    SetMatrix(device, "zelko_WorldToLight", zero);
    ShaderContext& context = GetGlobalShaderContext();
    context.m_Properties.SetTexture(TexturePropertyName(FastPropertyName(FastPropertyName::Make("_LightTexture0"))), m_White);
    context.m_Properties.SetTexture(TexturePropertyName(FastPropertyName(FastPropertyName::Make("_ShadowMapTexture"))), map);
    context.m_Keywords.Enable(kShaderKeywordShadowsDepth);
    const int channels = material->SetPassWithShader(1, context, 0);
    ASSERT_GE(channels, 0);
    DrawPlate(uint32_t(channels));
    const RGBAImage frame = EndFrame();
    GetRenderBufferManager().ReleaseTempBuffer(map);

    auto expected = [](const Vector3f& world, float shadow, float out[3]) {
        const Vector3f toSpot = Normalize(kSpotPosition - world);
        for (int c = 0; c < 3; ++c)
            out[c] = LitTestScene::kAlbedo[c] * (LitTestScene::kAmbient[c] + shadow * toSpot.y * kSpot[c]);
    };
    float inShadow[3], outside[3];
    expected(kInShadow, 1.0f - kStrength, inShadow);
    expected(kOutOfShadow, 1.0f, outside);
    ExpectPixel(frame, kInShadow, inShadow, "the plate in the spot's shadow");
    ExpectPixel(frame, kOutOfShadow, outside, "the plate in the spot's light");
    EXPECT_TRUE(MatchesReference(frame, ZELKO_CAMERA_REFERENCES_FOLDER "/SpotShadowOnPlate.png"));
    EXPECT_EQ(m_Mesa->log.Text(), "");
}

// With the graphics settings' slot off there is nothing to collect with: no texture, the map goes
// back to the pool, and the message is said once however often the loops ask.
TEST_F(ShadowReceiversOnMesa, WithTheCollectorSlotOffTheMapGoesBackAndTheMessageIsSaidOnce)
{
    BuiltinShaderSettings off;
    off.m_Mode = 0;
    off.m_Shader = PPtr<Shader>(m_Collector->GetInstanceID());
    GetGraphicsSettingsPtr()->SetBuiltinShaderSettings(3, off);
    ClearLogOnceMessages();
    Device().BeginFrame();
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        RenderTexture* map = MakeShadowMap();
        ASSERT_NE(map, nullptr);
        const size_t inUse = GetRenderBufferManager().GetInUseTextureCount();
        EXPECT_EQ(RenderScreenSpaceShadows(*m_Camera, nullptr, map, 1, 0, GetGlobalShaderContext(), 0), nullptr);
        EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), inUse - 1) << "attempt " << attempt;
    }
    Device().EndFrame();
    EXPECT_EQ(m_Mesa->log.Text(), "Screenspace cascaded shadow map support is disabled in graphics settings\n");
    ClearLogOnceMessages();
}
} // namespace shadow_receivers_on_mesa
