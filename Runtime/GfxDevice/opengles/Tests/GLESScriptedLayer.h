#pragma once
#include <string>
#include <vector>
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESContextTable.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallLog.h"

// A layer initialised over a scripted driver of the given version, every entry point recording,
// switched to one context (so the shadow is valid), the log cleared. Capabilities are the test's
// own and put back afterwards.
struct GLESScriptedLayer
{
    static constexpr uint64_t kContext = 0x1234;
    static constexpr uint64_t kOtherContext = 0x5678;

    GraphicsCapsScope caps;
    GLESApiLayer layer;
    GLCallLog log{layer};
    GLESContextTable contexts;

    GLESScriptedLayer(GLESDeviceLevel level, int major, int minor, const std::vector<std::string>& extensions = {})
    {
        log.ScriptContext(major, minor, extensions);
        layer.Init(level, &GLCallLog::Resolve);
        log.WrapEveryEntryPoint();
        contexts.SwitchToContext(layer, kContext);
        log.Clear();
    }
    explicit GLESScriptedLayer(GLESDeviceLevel level = kGLESDeviceLevelES31) : GLESScriptedLayer(level, 3, 1) {}
    ~GLESScriptedLayer() { GLESApiLayer::SetCurrent(nullptr); }
    GraphicsCaps& Caps() { return caps.Caps(); }
};
