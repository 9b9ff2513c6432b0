// The capabilities over any driver answers: the first line is the version string, the second the
// renderer, every further line one extension (also the blank-joined list of ES 2). Whatever the
// text, the level never exceeds the request, the version string starts with "OpenGL" and a driver
// name is given (the sanitizers watch the string reading and the usage decisions).
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESCapabilities.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallLog.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i)
    {
        const char c = char(data[i]);
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\0')
            lines.back() += c;
    }
    while (lines.size() < 2)
        lines.emplace_back();
    const std::vector<std::string> extensions(lines.begin() + 2, lines.end());
    for (GLESDeviceLevel requested : {kGLESDeviceLevelES20, kGLESDeviceLevelES31AEP})
    {
        GraphicsCaps caps;
        GLESApiLayer layer;
        GLCallLog log(layer);
        log.ScriptContext(3, 2, extensions);
        log.SetString(GL_VERSION, lines[0].c_str());
        log.SetString(GL_RENDERER, lines[1].c_str());
        layer.SetLevel(requested);
        GLESDeviceLevel level = requested;
        InitGLESCaps(layer, caps, &level);
        if (level > requested || caps.versionString.substr(0, 6) != core::string("OpenGL") || caps.driverName.empty())
            __builtin_trap();
    }
    return 0;
}
