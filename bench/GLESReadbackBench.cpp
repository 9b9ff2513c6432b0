// Reading a 256 x 256 RGBA8 render texture back into an RGBA32 image: through the OpenGL ES
// device (ReadPixels of the current render target, which applies the setup, reads straight into
// the image and gives the bindings back), against binding the same texture's framebuffer and
// glReadPixels into the same buffer made directly.
#include <benchmark/benchmark.h>
#include <GLES3/gl32.h>
#include "Runtime/GfxDevice/opengles/GLESFramebufferManager.h"
#include "Runtime/Graphics/Image.h"
#include "bench/GLESBenchDevice.h"

// ratio-target: GLESReadPixels <= 1.1

namespace
{
constexpr int kSize = 256;
constexpr int kTextureFormatRGBA32 = 4;

// The device with one render texture, cleared, as its render target; made once for the program.
struct Scene
{
    GLESBenchDevice owner;
    GfxDeviceGLES* device = owner.device;
    RenderSurfaceBase* color = nullptr;
    OwnedImage image{kSize, kSize, kTextureFormatRGBA32};

    Scene()
    {
        if (device == nullptr)
            return;
        color = device->CreateRenderColorSurface(device->CreateTextureID(), kSize, kSize, 1, 1, 0, 0, 0);
        MakeCurrent();
        device->Clear(kGfxClearColor, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0);
    }
    // The render texture bound as the device's target (again after the anchor went behind the
    // device's shadow); answers its framebuffer.
    GLuint MakeCurrent()
    {
        device->InvalidateState();
        device->SetRenderTargets(GLESFramebufferManager::MakeSetup(color, nullptr));
        device->GetFramebuffers().ApplyPending(false);
        return device->GetFramebuffers().GetCurrentFramebuffer().name;
    }
    ~Scene()
    {
        if (device == nullptr)
            return;
        device->SetBackBufferActive();
        const TextureID id = color->textureID;
        device->DestroyRenderSurface(&color);
        device->FreeTextureID(id);
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_GLESReadPixels_Ours(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (scene.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    scene.MakeCurrent();
    for (auto _ : state)
    {
        scene.device->ReadPixels(&scene.image, 0, 0, kSize, kSize, 0, 0);
        benchmark::DoNotOptimize(scene.image.GetData());
    }
    if (glGetError() != GL_NO_ERROR)
        state.SkipWithError("glReadPixels failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}
BENCHMARK(BM_GLESReadPixels_Ours);

void BM_GLESReadPixels_Anchor(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (scene.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    const GLuint framebuffer = scene.MakeCurrent();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (auto _ : state)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, scene.image.GetData());
        benchmark::DoNotOptimize(scene.image.GetData());
    }
    if (glGetError() != GL_NO_ERROR)
        state.SkipWithError("glReadPixels failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
    scene.device->InvalidateState();
}
BENCHMARK(BM_GLESReadPixels_Anchor);
}
