// Passes bound for a draw on the OpenGL ES device on Mesa: a full-screen triangle made from
// gl_VertexID, drawn procedurally into the 64 x 64 back buffer and read back through the device.
// Keyword off and on pick the variant of each colour, a blend state comes from material
// properties, and a pass whose program Mesa refuses draws the error shader's magenta. Each frame
// is compared with its reference, and its pixels are checked against exact 8-bit values.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <string>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/Tests/MesaDevice.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Program.h"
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
constexpr int kSecondColorKeyword = 70;

std::string ProgramText(const std::string& fragmentBody, bool second = false)
{
    return std::string("#version 300 es\n") + (second ? "#define SECOND_COLOR 1\n" : "") + MesaFullScreenTriangleVertex() +
           "#ifdef FRAGMENT\n"
           "precision highp float;\n"
           "uniform highp vec4 _Color;\n"
           "uniform highp vec4 _SecondColor;\n"
           "layout(location = 0) out highp vec4 SV_Target0;\n"
           "void main() {\n" +
           fragmentBody +
           "}\n"
           "#endif\n";
}

const char kColorBody[] = "#ifdef SECOND_COLOR\n    SV_Target0 = _SecondColor;\n#else\n    SV_Target0 = _Color;\n#endif\n";

int32_t Id(const char* name)
{
    return FastPropertyName::Make(name);
}

void SetStagePrograms(Tessik::Pass& pass, std::initializer_list<std::pair<ShaderKeywordSet, std::string>> variants)
{
    SetMesaStagePrograms(pass, variants);
}

void SetOpaqueState(ShaderState& state)
{
    SetMesaOpaqueState(state);
}

class PassBindingOnMesa : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shaders' models are made before the device, so their codeless programs stay
        // untouched; the passes drawn get their programs once it exists.
        Shader::CleanupBuiltinShaders();
        m_Error = CreateShaderWithPasses("Hidden/Test Mesa Error", 1);
        Shader::SetErrorShader(m_Error);
        m_Drawn = CreateShaderWithPasses("Test/Mesa Drawn", 1);
        m_Mesa = std::make_unique<MesaDevice>();
        if (m_Mesa->device == nullptr)
            GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa: " << m_Mesa->log.Text();
        m_Mesa->device->SetBackBufferActive();
        Tessik::Pass& error = *m_Error->GetRuntimeShader()->GetSubShaders()[0]->GetPass(0);
        SetOpaqueState(error.GetState());
        SetStagePrograms(error, {{ShaderKeywordSet(), ProgramText("    SV_Target0 = vec4(1.0, 0.0, 1.0, 1.0);\n")}});
        const ShaderPropertySheet* global = &m_Context.m_Properties;
        ASSERT_TRUE(error.GetState().AddStateObjects(0, global, global));

        m_Pass = ZELKO_NEW(Tessik::Pass, kMemShader)(Tessik::Pass::kKindNormal, 0);
        SetOpaqueState(m_Pass->GetState());
        m_Material.SetVector(FastPropertyName(Id("_Color")), Vector4f(0.2f, 0.4f, 0.6f, 1.0f), 0);
        m_Material.SetVector(FastPropertyName(Id("_SecondColor")), Vector4f(0.6f, 0.2f, 0.4f, 1.0f), 0);
    }
    void TearDown() override
    {
        // A failed bind queued the drawn shader: the queue is emptied before the shaders go, so
        // no later test meets the entry.
        Shader::ProcessQueuedShaders();
        if (m_Pass != nullptr)
            m_Pass->Release();
        // Programs the device made go while it exists.
        DeleteObject(m_Drawn);
        Shader::CleanupBuiltinShaders();
        DeleteObject(m_Error);
        m_Mesa.reset();
    }

    RGBAImage Draw(int32_t stateKey, const ColorRGBAf& background)
    {
        GfxDeviceGLES& device = **m_Mesa;
        device.BeginFrame();
        device.SetViewport(GfxDisplayRect{0, 0, kSide, kSide});
        device.Clear(kGfxClearColor, background, 1.0f, 0);
        m_Pass->BindForDraw(stateKey, &m_Material, m_Context, m_Drawn, nullptr, nullptr, nullptr);
        device.DrawProcedural(0, 3, 1);
        std::vector<uint8_t> rows(size_t(kSide) * kSide * 4);
        EXPECT_TRUE(device.ReadbackImage(0, 0, kSide, kSide, rows.data()));
        device.EndFrame();
        return RGBAImage::FromBottomUpRows(kSide, kSide, rows.data());
    }
    static std::string Reference(const char* name)
    {
        std::string path = ZELKO_SHADER_REFERENCES_FOLDER;
        path += '/';
        path += name;
        return path;
    }
    static std::vector<int> Pixel(const RGBAImage& image, int x, int y)
    {
        const uint8_t* p = image.At(x, y);
        return {p[0], p[1], p[2], p[3]};
    }

    Shader* m_Error = nullptr;
    Shader* m_Drawn = nullptr;
    std::unique_ptr<MesaDevice> m_Mesa;
    ShaderContext m_Context;
    ShaderPropertySheet m_Material{kMemShader};
    Tessik::Pass* m_Pass = nullptr;
};
}

// The keyword picks the variant; the colours are exact in 8 bits (0.2, 0.4, 0.6 give 51, 102,
// 153) over the whole frame.
TEST_F(PassBindingOnMesa, TheKeywordPicksTheVariantsColour)
{
    ShaderKeywordSet second;
    second.Enable(kSecondColorKeyword);
    SetStagePrograms(*m_Pass, {{ShaderKeywordSet(), ProgramText(kColorBody)}, {second, ProgramText(kColorBody, true)}});
    ASSERT_TRUE(m_Pass->GetState().AddStateObjects(0, &m_Context.m_Properties, &m_Context.m_Properties));

    const RGBAImage off = Draw(0, ColorRGBAf(0, 0, 0, 1));
    EXPECT_EQ(Pixel(off, kSide / 2, kSide / 2), (std::vector<int>{51, 102, 153, 255}));
    EXPECT_EQ(Pixel(off, 0, 0), Pixel(off, kSide - 1, kSide - 1)) << "the triangle covers the frame";
    EXPECT_TRUE(MatchesReference(off, Reference("PassKeywordOff.png")));

    m_Context.m_Keywords = second;
    const RGBAImage on = Draw(0, ColorRGBAf(0, 0, 0, 1));
    EXPECT_EQ(Pixel(on, kSide / 2, kSide / 2), (std::vector<int>{153, 51, 102, 255}));
    EXPECT_TRUE(MatchesReference(on, Reference("PassKeywordOn.png")));
    EXPECT_EQ(m_Mesa->log.Text(), "");
}

// Source-alpha blending from the material's properties over a cleared background: the material's
// state key selects the record its values made; each channel within 1 of the factors' result.
TEST_F(PassBindingOnMesa, ABlendStateFromMaterialPropertiesBlendsOverTheBackground)
{
    SetStagePrograms(*m_Pass, {{ShaderKeywordSet(), ProgramText(kColorBody)}});
    ShaderState::Values& v = m_Pass->GetState().GetValues();
    v.rtBlend[0].srcBlend = v.rtBlend[0].srcBlendAlpha = ShaderFloatValue::Property(Id("_SrcBlend"));
    v.rtBlend[0].destBlend = v.rtBlend[0].destBlendAlpha = ShaderFloatValue::Property(Id("_DstBlend"));
    ASSERT_TRUE(m_Pass->GetState().AddStateObjects(0, &m_Context.m_Properties, &m_Context.m_Properties));
    m_Material.SetFloat(FastPropertyName(Id("_SrcBlend")), 0, 5.0f);   // source alpha
    m_Material.SetFloat(FastPropertyName(Id("_DstBlend")), 0, 10.0f);  // one minus source alpha
    m_Material.SetVector(FastPropertyName(Id("_Color")), Vector4f(0.2f, 0.4f, 0.6f, 0.4f), 0);
    ASSERT_TRUE(m_Pass->GetState().AddStateObjects(1, &m_Material, &m_Context.m_Properties));

    const RGBAImage frame = Draw(1, ColorRGBAf(0.8f, 0.6f, 0.0f, 1.0f));
    const int source[4] = {51, 102, 153, 102};
    const int background[4] = {204, 153, 0, 255};
    const double alpha = source[3] / 255.0;
    const std::vector<int> center = Pixel(frame, kSide / 2, kSide / 2);
    for (int c = 0; c < 4; ++c)
    {
        const double expected = source[c] * alpha + background[c] * (1.0 - alpha);
        EXPECT_LE(std::fabs(center[c] - expected), 1.0) << "channel " << c << " expected " << expected;
    }
    EXPECT_TRUE(MatchesReference(frame, Reference("PassMaterialBlend.png")));

    // Key 0, the record made at load from the global sheet (factors 0): nothing but black.
    const RGBAImage unkeyed = Draw(0, ColorRGBAf(0.8f, 0.6f, 0.0f, 1.0f));
    EXPECT_EQ(Pixel(unkeyed, kSide / 2, kSide / 2), (std::vector<int>{0, 0, 0, 0}));
}

// A program Mesa's compiler refuses: every variant fails, and the error shader's pass draws its
// magenta over every pixel; the shader is queued and takes the error model at the next step.
TEST_F(PassBindingOnMesa, AFailingProgramDrawsTheErrorShadersMagenta)
{
    SetStagePrograms(*m_Pass, {{ShaderKeywordSet(), ProgramText("    SV_Target0 = this is not a shader;\n")}});
    ASSERT_TRUE(m_Pass->GetState().AddStateObjects(0, &m_Context.m_Properties, &m_Context.m_Properties));
    const RGBAImage frame = Draw(0, ColorRGBAf(0, 0, 0, 1));
    int wrong = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            wrong += Pixel(frame, x, y) != std::vector<int>{255, 0, 255, 255} ? 1 : 0;
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(MatchesReference(frame, Reference("PassErrorShader.png")));
    EXPECT_TRUE(m_Pass->GetState().IsInvalid());
}
