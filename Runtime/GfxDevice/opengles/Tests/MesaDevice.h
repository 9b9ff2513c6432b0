#pragma once
#include "PlatformDependent/dEviruVuzido/GLESContexts.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESShellEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestScopes.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"

// The OpenGL ES device on the machine's Mesa, as the device's tests make it.
constexpr int kMesaScreen = 64;

// The shell's API for the factory, for one test.
class SelectedAPIScope
{
public:
    explicit SelectedAPIScope(int api) { ZelkoSetSelectedRenderingAPIForTests(api); }
    ~SelectedAPIScope() { ZelkoSetSelectedRenderingAPIForTests(-1); }
};

// A device made by the factory for renderer 11 at the selected API (3: ES 3.0, 4: ES 3.1, 5: ES 3.1
// with the extension pack) on the shell's headless master context, with a system framebuffer of
// side x side pixels (kMesaScreen unless asked) or of width x height, installed as the current
// device.
struct MesaDevice
{
    GraphicsCapsScope caps;
    SelectedAPIScope api;
    LogCapture log;
    GfxDeviceGLES* device = nullptr;
    int size;

    explicit MesaDevice(int selectedAPI = kZelkoApiOpenGLES3, int side = kMesaScreen) : MesaDevice(selectedAPI, side, side) {}
    MesaDevice(int selectedAPI, int width, int height) : api(selectedAPI), size(width)
    {
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
        if (device == nullptr)
            return;
        SetGfxDevice(device);
        ZelkoRecreateSystemFramebufferGLES(width, height, false);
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
