#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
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
#include "Runtime/GfxDevice/opengles/Tests/GLESTestScopes.h"
#include "Runtime/GfxDevice/opengles/Tests/MesaDevice.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Tests/ReferencePaths.h"

// What the device's tests on the machine's Mesa read the device with:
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

// A GL program of a test's own from its two stages' sources, its stages already flagged for
// deletion with it; 0, with the compiler's or linker's log as a test failure, when a stage or the
// link fails. The test deletes the program.
inline GLuint BuildTestProgram(const char* vertexSource, const char* fragmentSource)
{
    auto compile = [](GLenum type, const char* source) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint compiled = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled == 0)
        {
            char log[1024] = {};
            glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
            ADD_FAILURE() << log;
        }
        return shader;
    };
    const GLuint program = glCreateProgram();
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource), fragment = compile(GL_FRAGMENT_SHADER, fragmentSource);
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == 0)
    {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        ADD_FAILURE() << log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// The state of a test's own draws: no blending, depth, scissor or culling, every channel written,
// the viewport over width x height.
inline void UsePlainDrawState(int width, int height)
{
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, width, height);
}

// The vertex stage of a test's draws over the whole viewport: four vertices, by their index, a
// strip from corner (0, 0) to (1, 1).
inline constexpr char kViewportQuadVertexSource[] = R"(#version 300 es
void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Draws the 2D texture, on unit 0 as the program's sampler "source", over width x height of the
// bound framebuffer in the plain draw state; setUniforms, when given, sets the program's other
// values. Leaves no program, vertex array or texture bound.
inline void DrawSourceQuad(GLuint program, GLuint texture, int width, int height, const std::function<void(GLuint)>& setUniforms = {})
{
    GLuint vertexArray = 0;
    glGenVertexArrays(1, &vertexArray);
    UsePlainDrawState(width, height);
    glUseProgram(program);
    glBindVertexArray(vertexArray);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, 0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(glGetUniformLocation(program, "source"), 0);
    if (setUniforms)
        setUniforms(program);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    glDeleteVertexArrays(1, &vertexArray);
}

inline RenderTargetSetup OneTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    return GLESFramebufferManager::MakeSetup(color, depth);
}

// One level of one face or layer of a GL texture as RGBA8, bottom row first, read through a
// framebuffer of its own (the layer's bindings are given back).
inline std::vector<uint8_t> ReadTextureLevel(GLESApiLayer& api, GLuint texture, GLenum target, int level, int layer, int width, int height)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    const GLESContextBoundName previous = api.GetBoundFramebuffer(1);
    GLESContextBoundName framebuffer = api.GenerateFramebuffer();
    api.BindFramebuffer(1, framebuffer);
    if (target == GL_TEXTURE_2D)
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level);
    else if (target == GL_TEXTURE_CUBE_MAP)
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + layer), texture, level);
    else
        glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture, level, layer);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    api.BindFramebuffer(1, previous);
    api.DeleteFramebuffer(framebuffer, previous);
    return pixels;
}

// A side x side RGBA8 image of four colours, bottom row first: red bottom left, green bottom
// right, blue top left, white top right.
inline std::vector<uint8_t> MakeQuadrants(int side)
{
    static const uint8_t kColors[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    std::vector<uint8_t> pixels(size_t(side) * size_t(side) * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            memcpy(&pixels[(size_t(y) * size_t(side) + size_t(x)) * 4], kColors[(y >= side / 2 ? 2 : 0) + (x >= side / 2 ? 1 : 0)], 4);
    return pixels;
}

// The pixel at (x, y) of a bottom-first RGBA8 image.
inline std::vector<int> PixelAt(const std::vector<uint8_t>& pixels, int width, int x, int y)
{
    const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Whether the device's test left no GL error and logged nothing.
inline ::testing::AssertionResult EndedCleanly(MesaDevice& device)
{
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        return ::testing::AssertionFailure() << "GL error 0x" << std::hex << error;
    if (!device.log.Text().empty())
        return ::testing::AssertionFailure() << "logged:\n" << device.log.Text();
    return ::testing::AssertionSuccess();
}

// A test on the Mesa device: the body runs only when the device could be made.
class MesaDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(device.device, nullptr) << device.log.Text(); }

    MesaDevice device;
};
