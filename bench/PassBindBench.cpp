// Binding a material pass for a draw. Ours: 1,000 procedural draws of a 3-vertex triangle into
// the 64 x 64 back buffer on the OpenGL ES device, alternating two materials of one pass that
// differ in a colour and in their blend state; each draw is a Tessik::Pass::BindForDraw (variant
// cache hits in both stages, both stages' parameter bytes, the material's state record) and a
// GfxDevice::DrawProcedural. The anchor: a plain GLES loop over the same linked program making by
// hand the GL calls that leave the same state for each draw (glUseProgram once, glUniform4fv of
// the colour that changed, glEnable/glDisable(GL_BLEND) and glBlendFunc on changes,
// glDrawArrays). glFinish ends each loop on both sides, and the two frames' pixels are compared
// once. A third benchmark, not a pair, times the binding alone: the same 1,000 binds over the null
// device, whose device calls do nothing, with the C-heap calls and the engine blocks kept by its
// steady state as counters (both 0).
#include <benchmark/benchmark.h>
#include <GLES3/gl32.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESFramebufferManager.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/Program.h"
#include "Runtime/Shaders/Tessik/SerializedSubProgram.h"
#include "Runtime/Shaders/Tessik/SubProgram.h"
#include "bench/AllocationCounter.h"
#include "bench/GLESBenchDevice.h"

// ratio-target: PassBind <= 1.1

namespace
{
constexpr int kDraws = 1000;
constexpr int kSide = 64;
constexpr int kSecondColorKeyword = 70;

const char kProgramText[] = "#version 300 es\n"
                            "#ifdef VERTEX\n"
                            "void main() {\n"
                            "    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
                            "    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
                            "}\n"
                            "#endif\n"
                            "#ifdef FRAGMENT\n"
                            "uniform highp vec4 _Color;\n"
                            "layout(location = 0) out highp vec4 SV_Target0;\n"
                            "void main() { SV_Target0 = _Color; }\n"
                            "#endif\n";

const float kColors[2][4] = {{0.2f, 0.4f, 0.6f, 1.0f}, {0.6f, 0.2f, 0.4f, 0.5f}};

// A pass of one vertex and one fragment program whose variants are made by make(stage, keywords);
// a second, unused keyword variant makes the choice a real one. Opaque depth and cull state;
// the blend factors are the materials' "_SrcBlend" and "_DstBlend".
template<class MakeVariant>
Tessik::Pass* MakePass(MakeVariant make)
{
    Tessik::Pass* pass = ZELKO_NEW(Tessik::Pass, kMemShader)(Tessik::Pass::kKindNormal, 0);
    ShaderKeywordSet second;
    second.Enable(kSecondColorKeyword);
    for (int stage : {1, 2})
    {
        Tessik::Program* program = ZELKO_NEW(Tessik::Program, kMemShader)(kMemShader, 2, stage);
        program->SetGpuProgramID(0);
        program->AddSubProgram(make(ShaderKeywordSet()));
        program->AddSubProgram(make(second));
        pass->GetState().SetProgram(stage, program);
        program->Release();
    }
    Tessik::ShaderState::Values& v = pass->GetState().GetValues();
    v.rtBlend[0].srcBlend = v.rtBlend[0].srcBlendAlpha = Tessik::ShaderFloatValue::Property(FastPropertyName::Make("_SrcBlend"));
    v.rtBlend[0].destBlend = v.rtBlend[0].destBlendAlpha = Tessik::ShaderFloatValue::Property(FastPropertyName::Make("_DstBlend"));
    v.rtBlend[0].colMask = Tessik::ShaderFloatValue(15.0f);
    v.zTest = Tessik::ShaderFloatValue(8.0f);
    v.zWrite = Tessik::ShaderFloatValue(0.0f);
    v.culling = Tessik::ShaderFloatValue(0.0f);
    return pass;
}

// The two materials: opaque (one, zero) and alpha blended (source alpha, one minus it), with
// state keys 1 and 2 and their records.
struct Materials
{
    ShaderPropertySheet sheets[2] = {ShaderPropertySheet(kMemShader), ShaderPropertySheet(kMemShader)};
    Materials()
    {
        const float factors[2][2] = {{1.0f, 0.0f}, {5.0f, 10.0f}};
        for (int m = 0; m < 2; ++m)
        {
            sheets[m].SetVector(FastPropertyName(FastPropertyName::Make("_Color")),
                                Vector4f(kColors[m][0], kColors[m][1], kColors[m][2], kColors[m][3]), 0);
            sheets[m].SetFloat(FastPropertyName(FastPropertyName::Make("_SrcBlend")), 0, factors[m][0]);
            sheets[m].SetFloat(FastPropertyName(FastPropertyName::Make("_DstBlend")), 0, factors[m][1]);
        }
    }
    void AddRecords(Tessik::Pass& pass, const ShaderContext& context)
    {
        for (int m = 0; m < 2; ++m)
            pass.GetState().AddStateObjects(m + 1, &sheets[m], &context.m_Properties);
    }
};

struct Scene
{
    GLESBenchDevice gles;
    GfxDeviceGLES* device = gles.device;
    ShaderContext context;
    Materials materials;
    Tessik::Pass* pass = nullptr;
    GLuint program = 0;
    GLint colorLocation = -1;
    bool ready = false;

    Scene()
    {
        if (device == nullptr)
            return;
        device->SetBackBufferActive();
        pass = MakePass([](const ShaderKeywordSet& keywords) {
            return ZELKO_NEW(Tessik::SubProgram, kMemShader)(keywords, 4, reinterpret_cast<const uint8_t*>(kProgramText), sizeof(kProgramText) - 1,
                                                             "Bench/PassBind", nullptr, 0);
        });
        materials.AddRecords(*pass, context);
        Draws();
        Tessik::SubProgram* vertex = pass->GetState().GetProgram(1)->GetSubProgram(0);
        GlslGpuProgramGLES* glsl = static_cast<GlslGpuProgramGLES*>(vertex->GetGpuProgram());
        if (glsl == nullptr || !glsl->IsSupported() || glsl->GetVariantCount() == 0)
            return;
        program = glsl->GetVariant(0).program;
        colorLocation = glGetUniformLocation(program, "_Color");
        ready = colorLocation >= 0;
    }
    ~Scene()
    {
        if (pass != nullptr)
            pass->Release();
    }

    void Draws()
    {
        device->BeginFrame();
        device->SetViewport(GfxDisplayRect{0, 0, kSide, kSide});
        device->Clear(kGfxClearColor, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0);
        for (int d = 0; d < kDraws; ++d)
        {
            const int m = d & 1;
            pass->BindForDraw(m + 1, &materials.sheets[m], context, nullptr, nullptr, nullptr, nullptr);
            device->DrawProcedural(0, 3, 1);
        }
        device->EndFrame();
        device->PresentFrame();
        glFinish();
    }

    void DrawsByHand()
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, device->GetFramebuffers().GetCurrentFramebuffer().name);
        glViewport(0, 0, kSide, kSide);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_STENCIL_TEST);
        glUseProgram(program);
        bool blending = glIsEnabled(GL_BLEND) != GL_FALSE;
        for (int d = 0; d < kDraws; ++d)
        {
            const int m = d & 1;
            glUniform4fv(colorLocation, 1, kColors[m]);
            if (m == 1 && !blending)
            {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                blending = true;
            }
            else if (m == 0 && blending)
            {
                glDisable(GL_BLEND);
                blending = false;
            }
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        glFinish();
        // The device's shadow no longer describes the bindings.
        device->InvalidateState();
    }


    // Both loops drawn once: whether they leave the same pixels, and not just the clear.
    bool FramesAgree()
    {
        Draws();
        const std::vector<uint8_t> ours = ReadBenchFramebuffer();
        DrawsByHand();
        const std::vector<uint8_t> anchor = ReadBenchFramebuffer();
        if (!BenchFramesMatch(ours, anchor, 2))
            return false;
        return ours[0] != 26;
    }
};

Scene& TheScene() { return BenchScene<Scene>(); }
bool Prepared(benchmark::State& state) { return BenchScenePrepared<Scene>(state); }

void BM_PassBind_Ours(benchmark::State& state)
{
    if (!Prepared(state))
        return;
    Scene& scene = TheScene();
    for (auto _ : state)
        scene.Draws();
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_PassBind_Ours)->Unit(benchmark::kMicrosecond);

void BM_PassBind_Anchor(benchmark::State& state)
{
    if (!Prepared(state))
        return;
    Scene& scene = TheScene();
    for (auto _ : state)
        scene.DrawsByHand();
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_PassBind_Anchor)->Unit(benchmark::kMicrosecond);

// The binding alone over the null device: subprograms made from a stored form with the colour
// parameter, so both stages write their bytes.
void BM_PassBindOnly(benchmark::State& state)
{
    GfxDevice* previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    {
        NullGfxDevice device;
        SetGfxDevice(&device);
        ShaderContext context;
        Materials materials;
        Tessik::Pass* pass = MakePass([](const ShaderKeywordSet& keywords) {
            SerializedSubProgram stored;
            VectorParameter color;
            color.m_Name = "_Color";
            color.m_Dim = 4;
            stored.m_VectorParams.push_back(color);
            stored.m_KeywordSet = keywords;
            // An OpenGL ES type: the null device makes no program for it, without a message.
            stored.m_GpuProgramType = 4;
            Tessik::SubProgram* made = Tessik::SubProgram::CreateFromSerialized(stored, nullptr, nullptr);
            return made;
        });
        materials.AddRecords(*pass, context);
        auto binds = [&] {
            for (int d = 0; d < kDraws; ++d)
            {
                const int m = d & 1;
                benchmark::DoNotOptimize(pass->BindForDraw(m + 1, &materials.sheets[m], context, nullptr, nullptr, nullptr, nullptr));
            }
        };
        binds();
        const int64_t engineBefore = CountEngineLiveAllocations();
        StartCountingAllocations();
        for (auto _ : state)
            binds();
        const uint64_t heapCalls = StopCountingAllocations();
        state.counters["heap_allocations"] = double(heapCalls);
        state.counters["engine_blocks_kept"] = double(CountEngineLiveAllocations() - engineBefore);
        state.SetItemsProcessed(state.iterations() * kDraws);
        pass->Release();
    }
    SetGfxDevice(previous);
}
BENCHMARK(BM_PassBindOnly)->Unit(benchmark::kMicrosecond);
}
