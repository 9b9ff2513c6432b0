/*
 * Builds shader text for the device level, links it into one program and uses that program to draw
 * a texture over the current viewport. Init must succeed first: Draw does nothing while m_Program
 * is 0, and DrawFull and DrawToRectangle both end in Draw. The vertex layout, the attribute bound
 * to location 0 and the uvOffsetAndScale uniform form one contract between MakeVertexSource, Init
 * and Draw, so a change to one needs the others changed too. Draw leaves its program, texture and
 * render states set; DrawToRectangle puts back only the viewport and scissor.
 */
#include "Runtime/GfxDevice/opengles/GLESBlitter.h"
#include <cstdio>
#include <vector>
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
constexpr uint32_t kMaxTextureID = 0xFFFFF;
constexpr int kVertexStage = 0;
constexpr int kFragmentStage = 4;
constexpr int kTriangles = 0;
constexpr int kVertexFormatFloat = 0;
constexpr int kElementArrayBinding = 0;
constexpr int kArrayBinding = 1;
constexpr uint8_t kCompareDisabled = 0;
constexpr uint8_t kCullOff = 0;

// The ES 2.0 text gets no version line, since GLSL ES takes a shader without one as version 1.00,
// the dialect that has attribute, varying and gl_FragColor.
const char* VersionLine(int level)
{
    if (IsGLESDeviceLevelDesktop(uint32_t(level)))
        return "#version 150";
    return level == kGLESDeviceLevelES20 ? "" : "#version 300 es";
}

// Lets one shader body serve both dialects. DECLARE_FRAG_COLOR is defined only outside ES 2.0, and
// the fragment source tests for it before declaring an output, because ES 2.0 writes to the
// built-in gl_FragColor.
const char* Defines(int level)
{
    if (level == kGLESDeviceLevelES20)
        return "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n#define FRAG_COLOR gl_FragColor\n"
               "#define SAMPLE_TEXTURE_2D texture2D\n";
    return "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n#define DECLARE_FRAG_COLOR out vec4 fragColor\n"
           "#define FRAG_COLOR fragColor\n#define SAMPLE_TEXTURE_2D texture\n";
}

std::string Printed(const char* format, const char* a, const char* b, const char* c = "", const char* d = "")
{
    // The first pass only measures, the second writes, with one more byte for the terminator that
    // the returned string leaves out. A format with two conversions ignores the spare c and d
    // arguments.
    const int size = std::snprintf(nullptr, 0, format, a, b, c, d);
    std::vector<char> text(size_t(size) + 1);
    std::snprintf(text.data(), text.size(), format, a, b, c, d);
    return std::string(text.data(), size_t(size));
}
}

std::string GLESBlitter::MakeVertexSource(int level)
{
    return Printed("%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\nVARYING_OUT vec2 texCoord;\n"
                   "void main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n    texCoord = vertex.zw * uvOffsetAndScale.zw + "
                   "uvOffsetAndScale.xy;\n}\n",
                   VersionLine(level), Defines(level));
}

// Only colorMode 1 keeps alpha; other values write 1.0. In LinearToSRGB, step picks the branch for
// each channel: 0.002 lies below 0.00313 and gives 0.002 * 12.92 = 0.026, while 0.5 takes the
// power curve and gives about 0.735.
std::string GLESBlitter::MakeFragmentSource(int level, int colorMode, bool convertToSRGB)
{
    const char* function = convertToSRGB ? "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * 1.055 - "
                                           "vec3(0.055), step(vec3(0.003130), c));\n}\n"
                                         : "";
    const bool keepAlpha = colorMode == 1;
    const char* color = convertToSRGB ? (keepAlpha ? "vec4(LinearToSRGB(c.rgb), c.a)" : "vec4(LinearToSRGB(c.rgb), 1.0)")
                                      : (keepAlpha ? "c" : "vec4(c.rgb, 1.0)");
    return Printed("%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n    DECLARE_FRAG_COLOR;\n#endif\n"
                   "uniform sampler2D tex;\n%svoid main()\n{\n    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = %s;\n}\n",
                   VersionLine(level), Defines(level), function, color);
}

// Turns a texel rectangle into fractions of the texture, so both texture sizes must be non-zero. A
// 128x64 region at (64, 32) of a 256x128 texture gives offset 0.25, 0.25 and scale 0.5, 0.5.
void GLESBlitter::ComputeUVOffsetAndScale(int textureWidth, int textureHeight, int x, int y, int width, int height, float out[4])
{
    const float w = float(textureWidth);
    const float h = float(textureHeight);
    out[0] = float(x) / w;
    out[1] = float(y) / h;
    out[2] = float(width) / w;
    out[3] = float(height) / h;
}

bool GLESBlitter::Init(GfxDeviceGLES& device, int colorMode, bool convertToSRGB)
{
    // A second call keeps the first program, even if it asks for another colour mode or sRGB
    // choice; Destroy has to come between to change them.
    if (m_Program != 0)
        return true;
    GLESApiLayer& api = device.GetApi();
    const int level = int(api.GetLevel());
    const std::string vertexSource = MakeVertexSource(level);
    const std::string fragmentSource = MakeFragmentSource(level, colorMode, convertToSRGB);
    GLuint vertex = api.CompileShader(kVertexStage, vertexSource.c_str());
    GLuint fragment = api.CompileShader(kFragmentStage, fragmentSource.c_str());
    GLuint program = api.CreateProgram(vertex, 0, 0, 0, fragment);
    // Attribute locations take effect at link time, so this has to come before LinkProgram. Draw
    // feeds the vertices through location 0.
    api.gl.glBindAttribLocation(program, 0, "vertex");
    api.LinkProgram(program);
    api.DeleteShader(vertex);
    api.DeleteShader(fragment);
    // A program that did not link would only draw GL errors: it goes, and the blitter stays empty.
    if (!api.CheckProgram(program))
    {
        // Buffers and states are not made yet at this point, so a later Init starts again from the
        // shaders.
        m_Program = 0;
        return false;
    }
    m_Program = program;
    m_TextureLocation = api.gl.glGetUniformLocation(m_Program, "tex");
    m_UVOffsetAndScaleLocation = api.gl.glGetUniformLocation(m_Program, "uvOffsetAndScale");

    // One triangle over the whole viewport, its texture coordinates 0-1 across the viewport.
    const float vertices[12] = {-1.0f, 3.0f, 0.0f, 2.0f, -1.0f, -1.0f, 0.0f, 0.0f, 3.0f, -1.0f, 2.0f, 0.0f};
    // Along x the texture coordinate is (x + 1) / 2: 0 at the left edge, 1 at the right edge and 2
    // at the far corner x = 3, which is clipped away. The y axis works the same way.
    const uint16_t indices[3] = {0, 1, 2};
    m_VertexBuffer = api.CreateBuffer(kArrayBinding, sizeof(vertices), vertices, GL_STATIC_DRAW);
    m_IndexBuffer = api.CreateBuffer(kElementArrayBinding, sizeof(indices), indices, GL_STATIC_DRAW);

    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = kCompareDisabled;
    // The stencil and blend descriptors' defaults: stencil off, no blending, all channels written.
    GfxStencilState stencil;
    GfxBlendState blend;
    GfxRasterState raster;
    // With culling off the triangle shows whatever winding the device counts as front-facing.
    raster.cullMode = kCullOff;
    m_Depth = device.CreateDepthState(depth);
    m_Stencil = device.CreateStencilState(stencil);
    m_Blend = device.CreateBlendState(blend);
    m_Raster = device.CreateRasterState(raster);
    return true;
}

void GLESBlitter::Destroy(GfxDeviceGLES& device)
{
    GLESApiLayer& api = device.GetApi();
    if (m_Program != 0)
        api.DeleteProgram(m_Program);
    if (m_VertexBuffer != 0)
        api.DeleteBuffer(m_VertexBuffer);
    if (m_IndexBuffer != 0)
        api.DeleteBuffer(m_IndexBuffer);
    // The cleared names make a second Destroy harmless and let Init build everything anew. The
    // state objects came from the device and are only forgotten here.
    m_Program = m_VertexBuffer = m_IndexBuffer = 0;
    m_TextureLocation = m_UVOffsetAndScaleLocation = -1;
    m_Depth = nullptr;
    m_Stencil = nullptr;
    m_Blend = nullptr;
    m_Raster = nullptr;
}

void GLESBlitter::Draw(GfxDeviceGLES& device, TextureID texture, const float uvOffsetAndScale[4])
{
    if (m_Program == 0)
        return;
    GLESApiLayer& api = device.GetApi();
    GLESStateRecord& state = device.GetStateRecord();
    // The program has to be current before the glUniform calls below, which write to whichever
    // program is in use.
    state.SetProgram(m_Program, false, 0, 0);
    // Four floats a vertex, 16 bytes apart: position in xy, texture coordinate in zw, as the
    // vertex shader reads them.
    api.SetVertexAttribute(0, m_VertexBuffer, kVertexFormatFloat, 4, 16, 0);
    api.BindElementArrayBuffer(m_IndexBuffer);
    if (texture > kMaxTextureID)
    {
        ErrorString(Format("Resource ID out of range in %s: %u (max is %u)", "GetResource", unsigned(texture), unsigned(kMaxTextureID)).c_str());
        api.BindElementArrayBuffer(0);
        return;
    }
    // An ID without a record is drawn with texture name 0 on the 2D target instead of being
    // refused.
    const TextureRecordGLES* record = GetTextureRecordGLES(texture);
    const GLuint name = record != nullptr ? record->name : 0;
    state.SetTexture(name, record != nullptr && name != 0 ? record->target : GL_TEXTURE_2D, 0, GLESStateRecord::kNone);
    api.gl.glUniform1i(m_TextureLocation, 0);
    api.gl.glUniform4fv(m_UVOffsetAndScaleLocation, 1, uvOffsetAndScale);
    device.SetBlendState(m_Blend);
    device.SetDepthState(m_Depth);
    device.SetStencilState(m_Stencil, 0);
    device.SetRasterState(m_Raster);
    api.DrawElements(kTriangles, 0, 3, 0, 1, 2);
    // The index buffer is unbound on this path and on the error return, so later code does not
    // find it still bound.
    api.BindElementArrayBuffer(0);
}

void GLESBlitter::DrawFull(GfxDeviceGLES& device, TextureID texture)
{
    const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    Draw(device, texture, whole);
}

void GLESBlitter::DrawToRectangle(GfxDeviceGLES& device, int textureWidth, int textureHeight, TextureID texture, int x, int y, int width,
                                  int height, const GfxDisplayRect& destination)
{
    float uvOffsetAndScale[4];
    ComputeUVOffsetAndScale(textureWidth, textureHeight, x, y, width, height, uvOffsetAndScale);
    // Viewport and scissor are read before either is changed. The scissor goes off for the draw
    // because it could cut into the destination, and its rectangle is set again only if it was on.
    const bool scissor = device.IsScissorEnabled();
    const GfxDisplayRect scissorRect = device.GetScissorRect();
    const GfxDisplayRect viewport = device.GetViewport();
    device.SetViewport(destination);
    device.DisableScissor();
    Draw(device, texture, uvOffsetAndScale);
    device.SetViewport(viewport);
    if (scissor)
        device.SetScissorRect(scissorRect);
}
