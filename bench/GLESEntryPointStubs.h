#pragma once
#include <GLES3/gl32.h>
#include <type_traits>
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

// A no-op of each entry point's own signature, answering zero.
template<typename Slot>
struct NoOpEntry;
template<typename Result, typename... Arguments>
struct NoOpEntry<Result(GL_APIENTRY*)(Arguments...)>
{
    static Result GL_APIENTRY Call(Arguments...)
    {
        if constexpr (!std::is_void_v<Result>)
            return Result{};
    }
};

// While it lives, the OpenGL ES layer's every slot holds its no-op, so a frame costs only the CPU
// work in front of GL; the old entries come back after, and the device's shadow, which then
// describes nothing GL has, is invalidated. Main thread, with no draw job running.
class StubbedEntryPoints
{
public:
    explicit StubbedEntryPoints(GfxDeviceGLES& device) : m_Device(device), m_Saved(device.GetApi().gl)
    {
        GLESEntryPoints& gl = device.GetApi().gl;
#define ZELKO_STUB_ENTRY(name, type) gl.name = &NoOpEntry<type>::Call;
        GLES_ENTRY_POINTS(ZELKO_STUB_ENTRY)
#undef ZELKO_STUB_ENTRY
    }
    ~StubbedEntryPoints()
    {
        m_Device.GetApi().gl = m_Saved;
        m_Device.InvalidateState();
    }
    StubbedEntryPoints(const StubbedEntryPoints&) = delete;
    StubbedEntryPoints& operator=(const StubbedEntryPoints&) = delete;

private:
    GfxDeviceGLES& m_Device;
    GLESEntryPoints m_Saved;
};
