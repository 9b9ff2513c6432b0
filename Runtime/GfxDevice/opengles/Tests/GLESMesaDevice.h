#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <vector>
// Called by name here, to read back what the device made.
#include <GLES3/gl32.h>
#include "PlatformDependent/dEviruVuzido/GLESContexts.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESFramebufferManager.h"
#include "Runtime/GfxDevice/opengles/GLESShellEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

// The OpenGL ES device of the device tests on the machine's Mesa, and what they read back with.
namespace gles_test
{
constexpr int kScreen = 64;

// The shell's API for the factory, for one test.
class SelectedAPIScope
{
public:
    explicit SelectedAPIScope(int api) { ZelkoSetSelectedRenderingAPIForTests(api); }
    ~SelectedAPIScope() { ZelkoSetSelectedRenderingAPIForTests(-1); }
};

// A device made by the factory for renderer 11 on the shell's headless master context, with a
// system framebuffer of kScreen x kScreen, installed as the current device.
struct MesaDevice
{
    GraphicsCapsScope caps;
    SelectedAPIScope api;
    LogCapture log;
    GfxDeviceGLES* device = nullptr;

    explicit MesaDevice(int selectedAPI = kZelkoApiOpenGLES3) : api(selectedAPI)
    {
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
        if (device == nullptr)
            return;
        SetGfxDevice(device);
        ZelkoRecreateSystemFramebufferGLES(kScreen, kScreen, false);
    }
    ~MesaDevice()
    {
        if (device == nullptr)
            return;
        SetGfxDevice(nullptr);
        ZELKO_DELETE(device, kMemGfxDevice);
    }
    MesaDevice(const MesaDevice&) = delete;
    MesaDevice& operator=(const MesaDevice&) = delete;
    GfxDeviceGLES& operator*() { return *device; }
    GfxDeviceGLES* operator->() { return device; }
};

// The framebuffer's colour, bottom row first, as GL reads it.
inline std::vector<uint8_t> ReadFramebuffer(GLESApiLayer& api, GLESContextBoundName framebuffer, int width, int height)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    const GLESContextBoundName previous = api.GetBoundFramebuffer(1);
    api.BindFramebuffer(1, framebuffer);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    api.BindFramebuffer(1, previous);
    return pixels;
}

// Whether every pixel is that colour; the first one that is not, in the message.
inline ::testing::AssertionResult AllPixelsAre(const std::vector<uint8_t>& pixels, const uint8_t rgba[4])
{
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        if (memcmp(&pixels[i], rgba, 4) != 0)
            return ::testing::AssertionFailure() << "pixel " << i / 4 << " is " << int(pixels[i]) << "," << int(pixels[i + 1]) << ","
                                                 << int(pixels[i + 2]) << "," << int(pixels[i + 3]);
    return ::testing::AssertionSuccess() << pixels.size() / 4 << " pixels";
}

inline RenderTargetSetup OneTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    return GLESFramebufferManager::MakeSetup(color, depth);
}
}
