// A draw's worth of GL state (program, vertex array, four texture units with texture and sampler,
// blend enable, stencil test with function, operation and mask, cull face and mode: 21 GL calls)
// set 10,000 times, the state changing once in ten draws: through the OpenGL ES layer's shadowed
// setters, against the same 21 calls made directly on Mesa. Both end in the same GL state.
#include <benchmark/benchmark.h>
#include <GLES3/gl32.h>
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESContextTable.h"
#include "Runtime/GfxDevice/opengles/GLESRenderStateRecords.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/HeadlessGLContext.h"

// ratio-target: GLStateShadow <= 0.4

namespace
{
constexpr int kDraws = 10000;
constexpr int kUnits = 4;

// One of the two states the draws alternate between.
struct DrawState
{
    GLuint program;
    GLuint vertexArray;
    GLuint textures[kUnits];
    GLuint samplers[kUnits];
    GLESStencilRecord stencil;
    GLint stencilReference;
    uint32_t cullMode;  // 1 front, 2 back
};

// The context, the layer over it and the objects both sides bind; made once for the program.
struct Scene
{
    HeadlessGLContext context{3, 64, 64};
    GLESApiLayer layer;
    GLESContextTable contexts;
    DrawState states[2];

    Scene()
    {
        layer.Init(kGLESDeviceLevelES31);
        contexts.SwitchToContext(layer, GLESContextTable::kCurrentContext);
        const char* vertex = "#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n";
        const char* fragment = "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
        for (int s = 0; s < 2; ++s)
        {
            DrawState& state = states[s];
            GLuint vs = layer.CompileShader(0, vertex), fs = layer.CompileShader(4, fragment);
            state.program = layer.CreateProgram(vs, 0, 0, 0, fs);
            layer.LinkProgram(state.program);
            layer.DeleteShader(vs);
            layer.DeleteShader(fs);
            glGenVertexArrays(1, &state.vertexArray);
            glGenTextures(kUnits, state.textures);
            for (int unit = 0; unit < kUnits; ++unit)
                state.samplers[unit] = layer.CreateSamplerObject(s, s, s, s, 0);
            const GLESStencilDescription description = {1, 0xFF, uint8_t(0x0F << (4 * s)), 0, uint8_t(3 + s), 2, 0, 0,
                                                        uint8_t(3 + s), 2, 0, 0};
            state.stencil = TranslateStencilDescription(description);
            state.stencilReference = 1 + s;
            state.cullMode = 1 + uint32_t(s);
        }
    }
    ~Scene() { GLESApiLayer::SetCurrent(nullptr); }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void SetShadowed(GLESApiLayer& layer, const DrawState& state)
{
    layer.UseProgram(state.program, false);
    layer.BindVertexArray({state.vertexArray, layer.GetContextHandle()});
    for (int unit = 0; unit < kUnits; ++unit)
    {
        layer.BindTexture(unit, state.textures[unit], GL_TEXTURE_2D);
        layer.BindSampler(unit, state.samplers[unit]);
    }
    layer.Enable(kGLESCapBlend);
    layer.SetStencilState(&state.stencil, uint32_t(state.stencilReference));
    layer.SetCullMode(state.cullMode);
}

void SetDirectly(const DrawState& state)
{
    glUseProgram(state.program);
    glBindVertexArray(state.vertexArray);
    for (int unit = 0; unit < kUnits; ++unit)
    {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, state.textures[unit]);
        glBindSampler(GLuint(unit), state.samplers[unit]);
    }
    glEnable(GL_BLEND);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(state.stencil.gl[0], state.stencilReference, state.stencil.description.readMask);
    glStencilOp(state.stencil.gl[2], state.stencil.gl[3], state.stencil.gl[1]);
    glStencilMask(state.stencil.description.writeMask);
    glEnable(GL_CULL_FACE);
    glCullFace(state.cullMode == 1 ? GL_FRONT : GL_BACK);
}

void BM_GLStateShadow_Ours(benchmark::State& benchmarkState)
{
    Scene& scene = TheScene();
    scene.layer.ResetState(scene.contexts);
    for (auto _ : benchmarkState)
        for (int draw = 0; draw < kDraws; ++draw)
            SetShadowed(scene.layer, scene.states[(draw / 10) & 1]);
    benchmarkState.SetItemsProcessed(benchmarkState.iterations() * kDraws);
}

void BM_GLStateShadow_Anchor(benchmark::State& benchmarkState)
{
    Scene& scene = TheScene();
    for (auto _ : benchmarkState)
        for (int draw = 0; draw < kDraws; ++draw)
            SetDirectly(scene.states[(draw / 10) & 1]);
    benchmarkState.SetItemsProcessed(benchmarkState.iterations() * kDraws);
    // The shadow no longer describes GL: the next user resets it.
    scene.layer.InvalidateStateCache();
}
}

BENCHMARK(BM_GLStateShadow_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GLStateShadow_Anchor)->Unit(benchmark::kMicrosecond);
