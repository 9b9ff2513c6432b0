#pragma once
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GLESShellEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Memory/MemoryManager.h"

// The OpenGL ES device of a benchmark program: made for renderer 11 on the shell's headless
// master context with a 64 x 64 system framebuffer and installed as the current device; null when
// no GL context can be made. One per program, on the main thread.
struct GLESBenchDevice
{
    GfxDeviceGLES* device = nullptr;

    GLESBenchDevice()
    {
        ZelkoSetSelectedRenderingAPIForTests(kZelkoApiOpenGLES3);
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
        if (device == nullptr)
            return;
        SetGfxDevice(device);
        ZelkoRecreateSystemFramebufferGLES(64, 64, false);
    }
    ~GLESBenchDevice()
    {
        if (device != nullptr)
        {
            SetGfxDevice(nullptr);
            ZELKO_DELETE(device, kMemGfxDevice);
        }
        ZelkoSetSelectedRenderingAPIForTests(-1);
    }
    GLESBenchDevice(const GLESBenchDevice&) = delete;
    GLESBenchDevice& operator=(const GLESBenchDevice&) = delete;
};

// The system framebuffer's pixels, four bytes each, as the last frame left them.
inline std::vector<uint8_t> ReadBenchFramebuffer()
{
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    ZelkoReadSystemFramebufferGLES(&width, &height, pixels);
    return pixels;
}

// Whether a frame drawn by the engine and its anchor's hold the same pixels, every channel within
// tolerance; two empty read-backs do not agree.
inline bool BenchFramesMatch(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& anchor, int tolerance)
{
    if (ours.size() != anchor.size() || ours.empty())
        return false;
    for (size_t i = 0; i < ours.size(); ++i)
        if (std::abs(int(ours[i]) - int(anchor[i])) > tolerance)
            return false;
    return true;
}

// The one scene of a benchmark program, made at first use. A pair measures the same work only
// when the scene's two frames (ours and the anchor's) agree: otherwise, or without a device, the
// benchmark is skipped with the reason. Scene has `ready` and `FramesAgree()`.
template<class Scene>
Scene& BenchScene()
{
    static Scene scene;
    return scene;
}

template<class Scene>
bool BenchScenePrepared(benchmark::State& state)
{
    Scene& scene = BenchScene<Scene>();
    static const bool agree = scene.ready && scene.FramesAgree();
    if (!agree)
        state.SkipWithError(scene.ready ? "the two frames differ" : "no OpenGL ES device or program");
    return agree;
}

// The value stream SetShadersThreadable reads for a program whose every value is a 4 x 4 matrix:
// each the identity, then no textures, no buffers.
inline std::vector<uint8_t> IdentityMatrixValueStream(const GpuProgramParameters& parameters)
{
    std::vector<uint8_t> stream;
    auto word = [&stream](uint32_t w) {
        const size_t at = stream.size();
        stream.resize(at + 4);
        memcpy(&stream[at], &w, 4);
    };
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::vector<ValueParam>& values = parameters.GetValueParams();
    for (size_t i = 0; i < values.size(); ++i)
    {
        word((1u << 16) | uint32_t(i));
        for (float f : kIdentity)
        {
            uint32_t w;
            memcpy(&w, &f, 4);
            word(w);
        }
    }
    word(0xFFFF);
    word(0);
    word(0xFFFFFFFFu);
    word(0);
    return stream;
}
