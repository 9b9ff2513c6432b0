// Switching among four 256 x 256 RGBA8 render textures with depth and clearing each to its own
// colour and depth 1: through the OpenGL ES device (SetRenderTargets, then Clear of colour and
// depth, which binds the pending setup through the framebuffer cache), against glBindFramebuffer
// of the same four framebuffers made beforehand with glViewport, glClearColor, glClearDepthf and
// glClear made directly. Each iteration ends with glFinish on both sides, so both end each round
// with the same pixels in the same four targets.
#include <benchmark/benchmark.h>
#include <GLES3/gl32.h>
#include "Runtime/GfxDevice/opengles/GLESFramebufferManager.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "bench/GLESBenchDevice.h"

// ratio-target: GLESRenderTargetSwitch <= 1.25

namespace
{
constexpr int kTargets = 4;
constexpr int kSize = 256;
const float kColors[kTargets][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};

// The device on the shell's master context, its four render textures and, for the anchor, four
// framebuffers of its own with the same attachments' kinds; made once for the program.
struct Scene
{
    GLESBenchDevice owner;
    GfxDeviceGLES* device = owner.device;
    RenderSurfaceBase* colors[kTargets] = {};
    RenderSurfaceBase* depths[kTargets] = {};
    GLuint textures[kTargets] = {};
    GLuint renderbuffers[kTargets] = {};
    GLuint framebuffers[kTargets] = {};

    Scene()
    {
        if (device == nullptr)
            return;
        for (int i = 0; i < kTargets; ++i)
        {
            colors[i] = device->CreateRenderColorSurface(device->CreateTextureID(), kSize, kSize, 1, 1, 0, 0, 0);
            depths[i] = device->CreateRenderDepthSurface(0, kSize, kSize, 1, 1, GetDepthGraphicsFormatFallback(2), 0, 0);
        }
        glGenTextures(kTargets, textures);
        glGenRenderbuffers(kTargets, renderbuffers);
        glGenFramebuffers(kTargets, framebuffers);
        for (int i = 0; i < kTargets; ++i)
        {
            glBindTexture(GL_TEXTURE_2D, textures[i]);
            glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, kSize, kSize);
            glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[i]);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kSize, kSize);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[i]);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        // The GL work above went behind the device's shadow.
        device->InvalidateState();
        device->SetBackBufferActive();
    }
    ~Scene()
    {
        if (device == nullptr)
            return;
        glDeleteFramebuffers(kTargets, framebuffers);
        glDeleteRenderbuffers(kTargets, renderbuffers);
        glDeleteTextures(kTargets, textures);
        device->InvalidateState();
        device->SetBackBufferActive();
        for (int i = 0; i < kTargets; ++i)
        {
            device->DestroyRenderSurface(&colors[i]);
            device->DestroyRenderSurface(&depths[i]);
        }
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_GLESRenderTargetSwitch_Ours(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (scene.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    GfxDeviceGLES& device = *scene.device;
    device.InvalidateState();
    for (auto _ : state)
    {
        for (int i = 0; i < kTargets; ++i)
        {
            device.SetRenderTargets(GLESFramebufferManager::MakeSetup(scene.colors[i], scene.depths[i]));
            const float* c = kColors[i];
            device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(c[0], c[1], c[2], c[3]), 1.0f, 0);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_GLESRenderTargetSwitch_Ours);

void BM_GLESRenderTargetSwitch_Anchor(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (scene.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    for (auto _ : state)
    {
        for (int i = 0; i < kTargets; ++i)
        {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene.framebuffers[i]);
            glViewport(0, 0, kSize, kSize);
            const float* c = kColors[i];
            glClearColor(c[0], c[1], c[2], c[3]);
            glClearDepthf(1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kTargets);
    // The device's shadow no longer describes the bindings.
    scene.device->InvalidateState();
}
BENCHMARK(BM_GLESRenderTargetSwitch_Anchor);
}
