// A frame of 1,000 small triangles drawn with materials. Ours: 5 materials of one shader, each
// with 4 properties ("_Color", "_Place", "_Size", "_Fade") and a texture of its own, taken in turn;
// every draw sets its colour with Material::SetColor, binds with Material::SetPass and draws with
// GfxDevice::DrawProcedural on the OpenGL ES device into the 64 x 64 back buffer. The anchor: a
// plain GLES loop over the same linked program and textures making by hand the GL calls that
// leave the same state (glUseProgram once, glBindTexture on a change, glUniform4fv / glUniform1f
// of every value that changed, glDrawArrays). glFinish ends both, and their pixels are compared
// once. A third benchmark, not a pair, is our part alone: the same frame over the null device,
// whose device calls do nothing, with the C-heap calls and engine blocks of its steady state as
// counters (both 0); per draw it is held to a tenth of the anchor's.
#include <benchmark/benchmark.h>
#include <GLES3/gl32.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESFramebufferManager.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Tessik/SerializedSubProgram.h"
#include "Runtime/Shaders/Tessik/SubProgram.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Shaders/Tests/Support/MesaPassPrograms.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "bench/AllocationCounter.h"
#include "bench/GLESBenchDevice.h"

// ratio-target: MaterialFrame <= 1.1

namespace
{
constexpr int kDraws = 1000;
constexpr int kMaterials = 5;
constexpr int kSide = 64;

// A triangle of _Size at _Place in clip space, the texture times _Color times _Fade.
const char kProgramText[] = "#version 300 es\n"
                            "#ifdef VERTEX\n"
                            "uniform highp vec4 _Place;\n"
                            "uniform highp float _Size;\n"
                            "out highp vec2 uv;\n"
                            "void main() {\n"
                            "    vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
                            "    uv = p;\n"
                            "    gl_Position = vec4(_Place.xy + p * _Size, 0.0, 1.0);\n"
                            "}\n"
                            "#endif\n"
                            "#ifdef FRAGMENT\n"
                            "precision mediump float;\n"
                            "uniform lowp sampler2D _MainTex;\n"
                            "uniform lowp vec4 _Color;\n"
                            "uniform mediump float _Fade;\n"
                            "in highp vec2 uv;\n"
                            "layout(location = 0) out lowp vec4 SV_Target0;\n"
                            "void main() { SV_Target0 = texture(_MainTex, uv) * _Color * _Fade; }\n"
                            "#endif\n";

// The colour of draw d; the place, size and fade of material m.
void DrawColor(int d, float out[4])
{
    out[0] = float(d % 7) / 6.0f;
    out[1] = float(d % 11) / 10.0f;
    out[2] = float(d % 13) / 12.0f;
    out[3] = 1.0f;
}
void MaterialPlace(int m, float out[4])
{
    out[0] = -0.9f + 0.35f * float(m);
    out[1] = -0.5f + 0.2f * float(m);
    out[2] = out[3] = 0.0f;
}
float MaterialSize(int m)
{
    return 0.2f + 0.05f * float(m);
}
float MaterialFade(int m)
{
    return 1.0f - 0.1f * float(m);
}

const FastPropertyName& Name(int which)
{
    static const FastPropertyName names[] = {FastPropertyName(FastPropertyName::Make("_Color")), FastPropertyName(FastPropertyName::Make("_Place")),
                                             FastPropertyName(FastPropertyName::Make("_Size")), FastPropertyName(FastPropertyName::Make("_Fade"))};
    return names[which];
}

// The shader of one pass (opaque, no depth test or write, no culling) declaring the properties:
// its model is built from that form, so the state records the device makes follow it.
Shader* MakeShader(bool gl)
{
    Shader* shader = CreateObject<Shader>();
    shader->SetName("Bench/Material Frame");
    SerializedShader& form = *shader->GetParsedForm();
    FillShaderFormWithPasses(form, "Bench/Material Frame", 1, {"_MainTex"});
    for (int which = 0; which < 4; ++which)
    {
        SerializedProperty declared;
        declared.m_Name = declared.m_Description = FastPropertyName::GetName(Name(which).index);
        declared.m_Type = which < 2 ? kSerializedPropertyColor : kSerializedPropertyFloat;
        declared.m_Flags = uint32_t(kSerializedPropertyFlagLinear);
        form.m_PropInfo.m_Props.push_back(declared);
    }
    SerializedPass& pass = form.m_SubShaders[0].m_Passes[0];
    pass.m_State.zTest.val = 8;
    pass.m_State.zWrite.val = 0;
    pass.m_State.culling.val = 0;
    // Over the null device OpenGL ES programs, which it makes none of without a word; the OpenGL
    // ES device gets the program text before the first bind.
    if (!gl)
        for (int stage : {kShaderStageVertex, kShaderStageFragment})
            pass.m_Programs[stage].m_SubPrograms[0].m_GpuProgramType = kMesaGlslProgramType;
    BuildRuntimeModel(*shader);
    return shader;
}

// Over the null device the pass's programs are made from a stored form listing the parameters,
// so that binding writes their bytes as it does for the OpenGL ES program.
void GiveParameterPrograms(Tessik::Pass& pass)
{
    for (int stage : {1, 2})
    {
        SerializedSubProgram stored;
        stored.m_GpuProgramType = kMesaGlslProgramType;
        for (int which = stage == 1 ? 1 : 0; which < 4; which += 2)
        {
            VectorParameter parameter;
            parameter.m_Name = FastPropertyName::GetName(Name(which).index);
            parameter.m_Dim = which < 2 ? 4 : 1;
            stored.m_VectorParams.push_back(parameter);
        }
        if (stage == 2)
        {
            TextureParameter texture;
            texture.m_Name = "_MainTex";
            stored.m_TextureParams.push_back(texture);
        }
        Tessik::Program* program = ZELKO_NEW(Tessik::Program, kMemShader)(kMemShader, 1, stage);
        program->SetGpuProgramID(0);
        program->AddSubProgram(Tessik::SubProgram::CreateFromSerialized(stored, nullptr, nullptr));
        pass.GetState().SetProgram(stage, program);
        program->Release();
    }
}

// The shader, its five materials and their textures, made over the current device; with gl the
// pass gets the GLSL program, else programs that only list its parameters.
struct MaterialSet
{
    Shader* shader = nullptr;
    Material* materials[kMaterials] = {};
    Texture2D* textures[kMaterials] = {};

    explicit MaterialSet(bool gl)
    {
        shader = MakeShader(gl);
        Tessik::Pass& pass = *shader->GetRuntimeShader()->GetSubShaders()[0]->GetPass(0);
        if (gl)
            SetMesaStagePrograms(pass, {{ShaderKeywordSet(), std::string(kProgramText)}});
        else
            GiveParameterPrograms(pass);
        for (int m = 0; m < kMaterials; ++m)
        {
            textures[m] = CreateObject<Texture2D>();
            textures[m]->ValidateAndAllocate(8, 8, kTexFormatRGBA32, 0, 1, 1);
            std::vector<ColorRGBA32> texels(64);
            for (int i = 0; i < 64; ++i)
                texels[size_t(i)] = ColorRGBA32(uint8_t(60 + 40 * m), uint8_t((i % 8) * 30), uint8_t((i / 8) * 30), 255);
            textures[m]->SetPixels32(0, texels.data(), 64);
            textures[m]->SetFilterMode(kTexFilterNearest);
            textures[m]->Apply();
            Material* material = Material::CreateFromShader(shader, 0);
            float place[4];
            MaterialPlace(m, place);
            material->SetColor(Name(1), ColorRGBAf(place[0], place[1], place[2], place[3]));
            material->SetFloat(Name(2), MaterialSize(m));
            material->SetFloat(Name(3), MaterialFade(m));
            material->SetTexture(FastPropertyName(FastPropertyName::Make("_MainTex")), textures[m]);
            materials[m] = material;
        }
    }
    ~MaterialSet()
    {
        for (Material* material : materials)
            DeleteObject(material);
        for (Texture2D* texture : textures)
            DeleteObject(texture);
        DeleteObject(shader);
    }
    MaterialSet(const MaterialSet&) = delete;
    MaterialSet& operator=(const MaterialSet&) = delete;

    // The frame's 1,000 draws, each with its own colour.
    void Draws(GfxDevice& device)
    {
        for (int d = 0; d < kDraws; ++d)
        {
            Material& material = *materials[d % kMaterials];
            float color[4];
            DrawColor(d, color);
            material.SetColor(Name(0), ColorRGBAf(color[0], color[1], color[2], color[3]));
            material.SetPass(0);
            device.DrawProcedural(0, 3, 1);
        }
    }
};

struct Scene
{
    GLESBenchDevice gles;
    GfxDeviceGLES* device = gles.device;
    MaterialSet* set = nullptr;
    GLuint program = 0;
    GLint locations[4] = {-1, -1, -1, -1};
    GLint samplerLocation = -1;
    GLuint textures[kMaterials] = {};
    bool ready = false;

    Scene()
    {
        if (device == nullptr)
            return;
        device->SetBackBufferActive();
        set = new MaterialSet(true);
        Draws();
        Tessik::SubProgram* vertex =
            set->shader->GetRuntimeShader()->GetSubShaders()[0]->GetPass(0)->GetState().GetProgram(1)->GetSubProgram(0);
        GlslGpuProgramGLES* glsl = static_cast<GlslGpuProgramGLES*>(vertex->GetGpuProgram());
        if (glsl == nullptr || !glsl->IsSupported() || glsl->GetVariantCount() == 0)
            return;
        program = glsl->GetVariant(0).program;
        const char* names[4] = {"_Color", "_Place", "_Size", "_Fade"};
        for (int i = 0; i < 4; ++i)
            locations[i] = glGetUniformLocation(program, names[i]);
        samplerLocation = glGetUniformLocation(program, "_MainTex");
        for (int m = 0; m < kMaterials; ++m)
            textures[m] = GetOrCreateTextureRecordGLES(set->textures[m]->GetTextureID())->name;
        ready = samplerLocation >= 0 && textures[0] != 0;
        for (GLint location : locations)
            ready = ready && location >= 0;
    }
    ~Scene() { delete set; }

    void Draws()
    {
        device->BeginFrame();
        device->SetViewport(GfxDisplayRect{0, 0, kSide, kSide});
        device->Clear(kGfxClearColor | kGfxClearDepthStencil, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0);
        set->Draws(*device);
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
        glDisable(GL_BLEND);
        glUseProgram(program);
        glUniform1i(samplerLocation, 0);
        glActiveTexture(GL_TEXTURE0);
        // What the program holds: a value is sent only when it changes.
        float color[4] = {-1, -1, -1, -1}, place[4] = {-1, -1, -1, -1};
        float size = -1.0f, fade = -1.0f;
        GLuint bound = 0;
        for (int d = 0; d < kDraws; ++d)
        {
            const int m = d % kMaterials;
            if (bound != textures[m])
            {
                glBindTexture(GL_TEXTURE_2D, textures[m]);
                bound = textures[m];
            }
            float next[4];
            DrawColor(d, next);
            if (memcmp(next, color, sizeof(next)) != 0)
            {
                memcpy(color, next, sizeof(next));
                glUniform4fv(locations[0], 1, color);
            }
            MaterialPlace(m, next);
            if (memcmp(next, place, sizeof(next)) != 0)
            {
                memcpy(place, next, sizeof(next));
                glUniform4fv(locations[1], 1, place);
            }
            if (MaterialSize(m) != size)
            {
                size = MaterialSize(m);
                glUniform1f(locations[2], size);
            }
            if (MaterialFade(m) != fade)
            {
                fade = MaterialFade(m);
                glUniform1f(locations[3], fade);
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
        size_t drawn = 0;
        for (size_t i = 0; i < ours.size(); i += 4)
            drawn += ours[i] != 26 ? 1 : 0;
        return drawn > 0;
    }
};

// A fresh process draws its first frames of either loop several times slower, for about the first
// half second of drawing; whichever side the run order measures first would take that alone. Both
// loops are drawn in turn through it before either is measured.
bool WarmUp(Scene& scene)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < until)
    {
        scene.Draws();
        scene.DrawsByHand();
    }
    return true;
}

// Made at first use and kept to the process's end: its materials, shader and textures are engine
// objects, and the engine stops before static objects are destroyed.
Scene& TheScene()
{
    static Scene* scene = new Scene;
    return *scene;
}

bool Prepared(benchmark::State& state)
{
    static const bool agree = TheScene().ready && TheScene().FramesAgree() && WarmUp(TheScene());
    if (!agree)
        state.SkipWithError(TheScene().ready ? "the two frames differ" : "no OpenGL ES device or program");
    return agree;
}

void BM_MaterialFrame_Ours(benchmark::State& state)
{
    if (!Prepared(state))
        return;
    Scene& scene = TheScene();
    for (auto _ : state)
        scene.Draws();
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_MaterialFrame_Ours)->Unit(benchmark::kMicrosecond);

void BM_MaterialFrame_Anchor(benchmark::State& state)
{
    if (!Prepared(state))
        return;
    Scene& scene = TheScene();
    for (auto _ : state)
        scene.DrawsByHand();
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_MaterialFrame_Anchor)->Unit(benchmark::kMicrosecond);

// The same frame over the null device: the materials' colour writes, pass binds and draw calls,
// which are our part alone.
void BM_MaterialFrameNullDevice(benchmark::State& state)
{
    GfxDevice* previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    {
        NullGfxDevice device;
        SetGfxDevice(&device);
        {
            MaterialSet set(false);
            set.Draws(device);
            const int64_t engineBefore = CountEngineLiveAllocations();
            StartCountingAllocations();
            for (auto _ : state)
                set.Draws(device);
            const uint64_t heapCalls = StopCountingAllocations();
            state.counters["heap_allocations"] = double(heapCalls);
            state.counters["engine_blocks_kept"] = double(CountEngineLiveAllocations() - engineBefore);
            state.SetItemsProcessed(state.iterations() * kDraws);
        }
        SetGfxDevice(previous);
    }
}
BENCHMARK(BM_MaterialFrameNullDevice)->Unit(benchmark::kMicrosecond);
}
