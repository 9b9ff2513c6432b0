// The API layer's shader and program operations.
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESTranslationTables.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Compiles shaders, links programs, reports failures and deletes both kinds of object. Compiling
// and linking are started in one call and checked in another, so a caller can start several before
// asking for a status. A failed check logs the driver's message, deletes the object and overwrites
// the caller's name with this value, which the delete methods treat like zero, as no object.
constexpr GLuint kNoName = 0xFFFFFFFFu;

bool IsName(GLuint name)
{
    return name != 0 && name != kNoName;
}

// A shader's or program's info log; empty when the driver has none.
template<typename GetParameter, typename GetLog>
std::string InfoLog(GLuint object, GetParameter getParameter, GetLog getLog)
{
    GLint length = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return std::string();
    // The extra zeroed byte keeps the text terminated even if the driver fills all the length it
    // reported.
    std::vector<char> log(size_t(length) + 1, '\0');
    getLog(object, length, nullptr, log.data());
    return std::string(log.data());
}
}

GLuint GLESApiLayer::CompileShader(int stage, const char* source)
{
    Assert(stage >= 0 && stage < 6);
    const GLuint shader = gl.glCreateShader(kGLESShaderStage[stage >= 0 && stage < 6 ? stage : 0]);
    // Null lengths tell GL that the source ends at its zero byte.
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    return shader;
}

bool GLESApiLayer::CheckShader(GLuint& shader, int instanceID)
{
    GLint status = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    const std::string log = InfoLog(shader, gl.glGetShaderiv, gl.glGetShaderInfoLog);
    if (!log.empty())
        PrintfConsole("%s\n", log.c_str());
    else
        DebugStringToFile("GLSL compilation failed, no infolog provided", __FILE__, __LINE__, kError, instanceID);
    DeleteShader(shader);
    return false;
}

void GLESApiLayer::DeleteShader(GLuint& shader)
{
    if (IsName(shader))
        gl.glDeleteShader(shader);
    shader = kNoName;
}

GLuint GLESApiLayer::CreateProgram(GLuint vertex, GLuint hull, GLuint domain, GLuint geometry, GLuint fragment)
{
    const GLuint program = gl.glCreateProgram();
    // The hint takes effect at the next link, so it is set here, before LinkProgram.
    if (GraphicsCaps::Instance().gles.hasProgramBinaryHint)
        gl.glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    // Zero means the stage is absent. The all-ones name left by a failed CheckShader is not
    // filtered out, so callers must not pass it on.
    for (GLuint shader : {vertex, hull, domain, geometry, fragment})
        if (shader != 0)
            gl.glAttachShader(program, shader);
    return program;
}

GLuint GLESApiLayer::CreateComputeProgram(GLuint compute)
{
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, compute);
    gl.glLinkProgram(program);
    return program;
}

GLuint GLESApiLayer::CreateEmptyProgram()
{
    return gl.glCreateProgram();
}

void GLESApiLayer::LinkProgram(GLuint program)
{
    gl.glLinkProgram(program);
}

bool GLESApiLayer::CheckProgram(GLuint& program)
{
    GLint status = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    const std::string log = InfoLog(program, gl.glGetProgramiv, gl.glGetProgramInfoLog);
    if (!log.empty())
        ErrorString(Format("-------- GLSL link error: %s\n\n", log.c_str()).c_str());
    else
        ErrorString("-------- GLSL link failed, no info log provided.");
    DeleteProgram(program);
    return false;
}

void GLESApiLayer::DeleteProgram(GLuint& program)
{
    if (!IsName(program))
        return;
    // GL keeps a program alive while it is in use, so it is released first. Clearing the shadow
    // also stops UseProgram from skipping a later program that receives the same number.
    if (program == m_Program)
    {
        m_Program = 0;
        gl.glUseProgram(0);
    }
    gl.glDeleteProgram(program);
    program = kNoName;
}

void GLESApiLayer::DetachShaders(GLuint program, GLuint vertex, GLuint hull, GLuint domain, GLuint geometry, GLuint fragment)
{
    // GL frees a shader already marked for deletion once no program holds it, so detaching after
    // the link lets its memory go.
    for (GLuint shader : {vertex, hull, domain, geometry, fragment})
        if (shader != 0)
            gl.glDetachShader(program, shader);
}
