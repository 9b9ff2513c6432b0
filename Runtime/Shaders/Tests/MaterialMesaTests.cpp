// Materials drawing on the OpenGL ES device on Mesa through their passes (Material::SetPass):
// a grab pass over a drawn pattern followed by a pass that samples the grab at an offset, and the
// stencil-write material followed by a stencil-tested pass. Each frame is compared with its
// reference, and each is also checked against what trusts no reference: the grab output equals
// the pattern read back before the grab at the shader's offset; outside the stencil only the
// cleared colour remains.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/Tests/MesaDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Program.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Tessik/SubProgram.h"
#include "Runtime/Shaders/Tests/Support/MesaPassPrograms.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

using Tessik::Program;
using Tessik::ShaderFloatValue;
using Tessik::ShaderState;
using Tessik::SubProgram;

namespace
{
constexpr int kSide = kMesaScreen;
constexpr int kOffsetX = 5, kOffsetY = 3;

// Six vertices: two triangles over the left half of the target.
const char kLeftHalfVertex[] = "#ifdef VERTEX\n"
                               "const vec2 corners[6] = vec2[6](vec2(-1.0, -1.0), vec2(0.0, -1.0), vec2(0.0, 1.0),\n"
                               "                                vec2(-1.0, -1.0), vec2(0.0, 1.0), vec2(-1.0, 1.0));\n"
                               "void main() { gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0); }\n"
                               "#endif\n";

std::string ProgramText(const char* vertex, const std::string& declarations, const std::string& body)
{
    return std::string("#version 300 es\n") + vertex + "#ifdef FRAGMENT\nprecision highp float;\n" + declarations +
           "layout(location = 0) out highp vec4 SV_Target0;\nvoid main() {\n" + body + "}\n#endif\n";
}

// A pattern whose every pixel differs from its neighbours: 8-pixel checks in red, a ramp in blue.
const std::string kPatternBody = "    vec2 cell = floor(gl_FragCoord.xy / 8.0);\n"
                                 "    SV_Target0 = vec4(mod(cell.x + cell.y, 2.0), gl_FragCoord.y / 64.0, gl_FragCoord.x / 64.0, 1.0);\n";

void SetProgram(Tessik::Pass& pass, const std::string& text)
{
    SetMesaStagePrograms(pass, {{ShaderKeywordSet(), text}});
}

// A shader of passCount drawable passes; grabAt (when not -1) is a grab pass into "_GrabTexture".
Shader* MakeShader(const char* name, int passCount, int grabAt, std::initializer_list<const char*> floats = {})
{
    Shader* shader = CreateObject<Shader>();
    shader->SetName(name);
    SerializedShader& form = *shader->GetParsedForm();
    FillShaderFormWithPasses(form, name, passCount, {});
    for (const char* property : floats)
    {
        SerializedProperty declared;
        declared.m_Name = declared.m_Description = property;
        declared.m_Type = kSerializedPropertyVector;
        form.m_PropInfo.m_Props.push_back(declared);
    }
    if (grabAt >= 0)
    {
        SerializedPass& grab = form.m_SubShaders[0].m_Passes[size_t(grabAt)];
        grab = SerializedPass();
        grab.m_Type = kSerializedPassGrab;
    }
    BuildRuntimeModel(*shader);
    EnsureScriptMapper().GetShaders().Add(PPtr<Shader>(shader->GetInstanceID()), core::string(name));
    return shader;
}

Tessik::Pass& PassOf(Shader* shader, int index)
{
    return *shader->GetRuntimeShader()->GetSubShaders()[0]->GetPass(index);
}

class MaterialOnMesa : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The models are made before the device, so their codeless programs stay untouched; the
        // passes drawn get their programs once it exists.
        Shader::CleanupBuiltinShaders();
        // A grab pass runs where render textures of any size do; the caps before the device say.
        m_Caps = std::make_unique<GraphicsCapsScope>();
        m_Caps->Caps().npotRenderTextureSupport = 1;
        m_Error = CreateShaderWithPasses("Hidden/Test Material Mesa Error", 1);
        Shader::SetErrorShader(m_Error);
        m_Grab = MakeShader("Test/Grab Offset", 3, 1, {"_GrabOffset"});
        m_StencilWrite = MakeShader("Hidden/Internal-StencilWrite", 1, -1);
        m_StencilTested = MakeShader("Test/Stencil Tested", 1, -1);
        ASSERT_TRUE(m_Grab->IsSupported());
        ASSERT_EQ(PassOf(m_Grab, 1).GetKind(), Tessik::Pass::kKindGrab);
        Material::CleanupClass();
        m_Mesa = std::make_unique<MesaDevice>();
        if (m_Mesa->device == nullptr)
            GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa: " << m_Mesa->log.Text();
        m_Mesa->device->SetBackBufferActive();
        Tessik::Pass& error = PassOf(m_Error, 0);
        SetMesaOpaqueState(error.GetState());
        SetProgram(error, ProgramText(MesaFullScreenTriangleVertex(), "", "    SV_Target0 = vec4(1.0, 0.0, 1.0, 1.0);\n"));

        m_HadScreen = GetScreenManagerPtr() != nullptr;
        if (!m_HadScreen)
            CreateScreenManager();
        m_ScreenWidth = ScreenManager::Instance().GetWidth();
        m_ScreenHeight = ScreenManager::Instance().GetHeight();
        ScreenManager::Instance().SetRenderingSize(kSide, kSide);
        m_CameraObject = CreateGameObject("Mesa camera", true, "Transform", "Camera", nullptr);
        GetRenderBufferManager();
    }
    void TearDown() override
    {
        GrabPass::ReleaseFrameTextures();
        if (GetRenderBufferManagerPtr() != nullptr)
            GetRenderBufferManager().Cleanup();
        GetRenderManager().SetCurrentCamera(nullptr);
        for (Material* material : m_Materials)
            DeleteObject(material);
        Material::CleanupClass();
        Material::InitializeClass();
        Shader::ProcessQueuedShaders();
        for (Shader* shader : {m_Grab, m_StencilWrite, m_StencilTested})
            DeleteObject(shader);
        Shader::CleanupBuiltinShaders();
        DeleteObject(m_Error);
        if (m_CameraObject != nullptr)
        {
            DestroyGameObjectHierarchy(*m_CameraObject);
            ScreenManager::Instance().SetRenderingSize(m_ScreenWidth, m_ScreenHeight);
            if (!m_HadScreen)
                DestroyScreenManager();
        }
        m_Mesa.reset();
        m_Caps.reset();
    }

    Material* Keep(Material* material)
    {
        m_Materials.push_back(material);
        return material;
    }
    void BeginFrame(const ColorRGBAf& background)
    {
        GfxDeviceGLES& device = **m_Mesa;
        device.BeginFrame();
        device.SetViewport(GfxDisplayRect{0, 0, kSide, kSide});
        device.Clear(kGfxClearColor | kGfxClearDepthStencil, background, 1.0f, 0);
    }
    // Binds the pass of the material's shader, then draws vertexCount vertices (none for a grab).
    void DrawPass(Material& material, int pass, int vertexCount)
    {
        material.SetPassWithShader(pass, GetGlobalShaderContext(), 0);
        if (vertexCount > 0)
            (*m_Mesa)->DrawProcedural(0, vertexCount, 1);
    }
    // The target's pixels, rows bottom-up as GL reads them.
    std::vector<uint8_t> Read()
    {
        std::vector<uint8_t> rows(size_t(kSide) * kSide * 4);
        EXPECT_TRUE((*m_Mesa)->ReadbackImage(0, 0, kSide, kSide, rows.data()));
        return rows;
    }
    static std::vector<int> Pixel(const std::vector<uint8_t>& rows, int x, int y)
    {
        const uint8_t* p = &rows[(size_t(y) * kSide + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    static std::string Reference(const char* name)
    {
        std::string path = ZELKO_SHADER_REFERENCES_FOLDER;
        path += '/';
        path += name;
        return path;
    }

    Shader* m_Error = nullptr;
    Shader* m_Grab = nullptr;
    Shader* m_StencilWrite = nullptr;
    Shader* m_StencilTested = nullptr;
    std::unique_ptr<GraphicsCapsScope> m_Caps;
    std::unique_ptr<MesaDevice> m_Mesa;
    std::vector<Material*> m_Materials;
    GameObject* m_CameraObject = nullptr;
    bool m_HadScreen = false;
    int m_ScreenWidth = 0, m_ScreenHeight = 0;
};
}

// The pattern, grabbed, then sampled at (x + 5, y + 3): every pixel whose source is on the target
// holds the pattern's pixel there, exactly.
TEST_F(MaterialOnMesa, AGrabPassShowsThePatternBehindAtTheShadersOffset)
{
    Tessik::Pass& pattern = PassOf(m_Grab, 0);
    SetMesaOpaqueState(pattern.GetState());
    SetProgram(pattern, ProgramText(MesaFullScreenTriangleVertex(), "", kPatternBody));
    Tessik::Pass& sampling = PassOf(m_Grab, 2);
    SetMesaOpaqueState(sampling.GetState());
    SetProgram(sampling, ProgramText(MesaFullScreenTriangleVertex(), "uniform highp sampler2D _GrabTexture;\nuniform highp vec4 _GrabOffset;\n",
                                     "    SV_Target0 = texelFetch(_GrabTexture, ivec2(gl_FragCoord.xy) + ivec2(_GrabOffset.xy), 0);\n"));
    Material* material = Keep(Material::CreateFromShader(m_Grab, 0));
    material->SetVector(FastPropertyName(FastPropertyName::Make("_GrabOffset")), Vector4f(float(kOffsetX), float(kOffsetY), 0, 0));
    GetRenderManager().SetCurrentCamera(m_CameraObject->QueryComponent<Camera>());

    BeginFrame(ColorRGBAf(0, 0, 0, 1));
    DrawPass(*material, 0, 3);
    const std::vector<uint8_t> before = Read();
    const int grabs = (*m_Mesa)->GetGrabCount();
    DrawPass(*material, 1, 0);
    EXPECT_EQ((*m_Mesa)->GetGrabCount(), grabs + 1);
    DrawPass(*material, 2, 3);
    const std::vector<uint8_t> after = Read();
    (*m_Mesa)->EndFrame();

    EXPECT_NE(Pixel(before, 0, 0), Pixel(before, 8, 0)) << "the pattern is not one colour";
    int compared = 0;
    for (int y = 0; y + kOffsetY < kSide; ++y)
        for (int x = 0; x + kOffsetX < kSide; ++x, ++compared)
            ASSERT_EQ(Pixel(after, x, y), Pixel(before, x + kOffsetX, y + kOffsetY)) << x << ", " << y;
    EXPECT_EQ(compared, (kSide - kOffsetX) * (kSide - kOffsetY));
    EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kSide, kSide, after.data()), Reference("MaterialGrabOffset.png")));
    EXPECT_EQ(m_Mesa->log.Text(), "");
}

// The stencil-write material marks the left half without touching its colour; a pass testing the
// mark draws red there only: the right half keeps the cleared colour exactly.
TEST_F(MaterialOnMesa, TheStencilWriteMaterialLimitsAStencilTestedPass)
{
    Tessik::Pass& write = PassOf(m_StencilWrite, 0);
    SetMesaOpaqueState(write.GetState());
    ShaderState::Values& w = write.GetState().GetValues();
    w.rtBlend[0].colMask = ShaderFloatValue(0.0f);
    w.stencilRef = ShaderFloatValue(1.0f);
    w.stencilOp.comp = w.stencilOpFront.comp = w.stencilOpBack.comp = ShaderFloatValue(8.0f);   // always
    w.stencilOp.pass = w.stencilOpFront.pass = w.stencilOpBack.pass = ShaderFloatValue(2.0f);   // replace
    SetProgram(write, ProgramText(kLeftHalfVertex, "", "    SV_Target0 = vec4(0.0, 1.0, 0.0, 1.0);\n"));
    Tessik::Pass& tested = PassOf(m_StencilTested, 0);
    SetMesaOpaqueState(tested.GetState());
    ShaderState::Values& t = tested.GetState().GetValues();
    t.stencilRef = ShaderFloatValue(1.0f);
    t.stencilOp.comp = t.stencilOpFront.comp = t.stencilOpBack.comp = ShaderFloatValue(3.0f);   // equal
    SetProgram(tested, ProgramText(MesaFullScreenTriangleVertex(), "", "    SV_Target0 = vec4(1.0, 0.0, 0.0, 1.0);\n"));

    Material* stencilWrite = Material::GetStencilWriteMaterial();
    ASSERT_NE(stencilWrite, nullptr);
    Keep(stencilWrite);
    ASSERT_EQ(stencilWrite->GetShader(), m_StencilWrite);
    Material* stencilTested = Keep(Material::CreateFromShader(m_StencilTested, 0));

    const ColorRGBAf background(0.0f, 0.2f, 0.4f, 1.0f);
    BeginFrame(background);
    DrawPass(*stencilWrite, 0, 6);
    const std::vector<uint8_t> written = Read();
    DrawPass(*stencilTested, 0, 3);
    const std::vector<uint8_t> frame = Read();
    (*m_Mesa)->EndFrame();

    const std::vector<int> cleared{0, 51, 102, 255};
    EXPECT_EQ(Pixel(written, kSide / 4, kSide / 2), cleared) << "the stencil write leaves the colour";
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            ASSERT_EQ(Pixel(frame, x, y), (x < kSide / 2 ? std::vector<int>{255, 0, 0, 255} : cleared)) << x << ", " << y;
    EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kSide, kSide, frame.data()), Reference("MaterialStencilWrite.png")));
    EXPECT_EQ(m_Mesa->log.Text(), "");
}
