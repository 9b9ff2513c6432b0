#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include "PlatformDependent/dEviruVuzido/GLESContexts.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/GLESShellEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/MesaDevice.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Tests/ReferencePaths.h"

// What the GLSL program tests share: a device on Mesa at a selected API with a square system
// framebuffer, the test shader texts, programs made from texts, and property buffers written by
// hand in the value-stream layout.
namespace glsltest
{
// The device tests' Mesa device, 128 pixels square unless asked, with the back buffer active and
// its screen read top row first.
struct GlslMesaDevice : MesaDevice
{
    explicit GlslMesaDevice(int selectedAPI = kZelkoApiOpenGLES3, int side = 128) : MesaDevice(selectedAPI, side)
    {
        if (device != nullptr)
            device->SetBackBufferActive();
    }

    // The system framebuffer, top row first.
    RGBAImage ReadScreen()
    {
        int width = 0, height = 0;
        std::vector<uint8_t> pixels;
        if (!ZelkoReadSystemFramebufferGLES(&width, &height, pixels))
            return RGBAImage();
        return RGBAImage::FromBottomUpRows(width, height, pixels.data());
    }
};

// Paths are appended in steps: GCC's bounds warning misreads a chain of concatenations.
inline std::string ShaderText(const char* name)
{
    std::string path = ZELKO_GLSL_TEST_SHADERS_FOLDER;
    path += '/';
    path += name;
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

using ::ReferencePath;

// A program made through the device from a text, destroyed through it.
struct Program
{
    GpuProgramCreateRecord record;
    GpuProgramParameters::UsedNames usedNames;
    GlslGpuProgramGLES* program = nullptr;

    explicit Program(const std::string& text, uint32_t flags = 0, const char* name = "TestShader")
    {
        record.usedNames = &usedNames;
        record.shaderName = name;
        record.flags = flags;
        program = static_cast<GlslGpuProgramGLES*>(GetGfxDevice().CreateGpuProgram(2, text.c_str(), text.size(), record));
    }
    ~Program()
    {
        if (program != nullptr)
            GetGfxDevice().DestroyGpuProgram(program);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    GlslGpuProgramGLES* operator->() const { return program; }
    const GpuProgramParameters& Parameters() const { return *record.createdParameters; }
    GfxShaderSet Set() const
    {
        GfxShaderSet set;
        set.programs[kShaderVertex] = program;
        set.params[kShaderVertex] = record.createdParameters;
        return set;
    }
};

// A colour channel of 0-1 as the byte a frame holds.
inline uint8_t Byte(float v)
{
    return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Whether the pixel at (x, y) (top row 0) is within 2 of the colour in every channel.
inline ::testing::AssertionResult PixelIs(const RGBAImage& image, int x, int y, const uint8_t expected[4])
{
    const uint8_t* p = image.At(x, y);
    for (int c = 0; c < 4; ++c)
        if (std::abs(int(p[c]) - int(expected[c])) > 2)
            return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int(p[0]) << "," << int(p[1]) << "," << int(p[2])
                                                 << "," << int(p[3]) << ", expected " << int(expected[0]) << "," << int(expected[1]) << ","
                                                 << int(expected[2]) << "," << int(expected[3]);
    return ::testing::AssertionSuccess();
}

// The position of a parameter in a value list, -1 when absent.
inline int IndexOf(const std::vector<ValueParam>& list, const char* name)
{
    const int32_t id = FastPropertyName::Make(name);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].nameID == id)
            return int(i);
    return -1;
}

// A property buffer in the value-stream layout: value parts (each ended by End), the texture
// part, the buffer part and the sampler part.
class PropertyBuffer
{
public:
    PropertyBuffer& Values(int index, int count, const std::vector<float>& data)
    {
        Word((uint32_t(count) << 16) | uint32_t(index));
        for (float f : data)
            Float(f);
        return *this;
    }
    PropertyBuffer& End()
    {
        Word(0xFFFF);
        return *this;
    }
    PropertyBuffer& Textures(const std::vector<TextureBinding>& bindings)
    {
        Word(uint32_t(bindings.size()));
        for (const TextureBinding& b : bindings)
        {
            const size_t at = m_Bytes.size();
            m_Bytes.resize(at + sizeof(b));
            memcpy(&m_Bytes[at], &b, sizeof(b));
        }
        return *this;
    }
    // Buffer-part entries {buffer parameter, compute-buffer handle}, before Finish.
    PropertyBuffer& Buffers(const std::vector<std::pair<uint32_t, uint32_t>>& entries)
    {
        for (const auto& entry : entries)
        {
            Word(entry.first);
            Word(entry.second);
        }
        return *this;
    }
    // The end of the buffer part and an empty sampler part.
    PropertyBuffer& Finish()
    {
        Word(0xFFFFFFFFu);
        Word(0);
        return *this;
    }
    const uint8_t* Data() const { return m_Bytes.data(); }
    uint32_t Size() const { return uint32_t(m_Bytes.size()); }

private:
    void Word(uint32_t w)
    {
        const size_t at = m_Bytes.size();
        m_Bytes.resize(at + 4);
        memcpy(&m_Bytes[at], &w, 4);
    }
    void Float(float f)
    {
        uint32_t w;
        memcpy(&w, &f, 4);
        Word(w);
    }
    std::vector<uint8_t> m_Bytes;
};

// The device's projection, view and world matrices set and the values of
// BuiltinMatrices.glsl: a white tint and the device's view-projection, which is returned.
inline Matrix4x4f SetBuiltinMatricesValues(GfxDevice& device, const std::vector<ValueParam>& values, const Matrix4x4f& view,
                                           const Matrix4x4f& projection, const Matrix4x4f& world, PropertyBuffer& properties)
{
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    const Matrix4x4f viewProjection = device.GetBuiltinParamValues().matrices[kShaderMatViewProj];
    properties.Values(IndexOf(values, "_Tint"), 1, {1, 1, 1, 1})
        .Values(IndexOf(values, "zelko_MatrixVP"), 1, std::vector<float>(viewProjection.GetPtr(), viewProjection.GetPtr() + 16))
        .End()
        .Textures({})
        .Finish();
    return viewProjection;
}

// The side of the images the compute tests write.
constexpr int kImageSide = 16;

// A 16 x 16 texture of immutable storage in the format, known to the device under the id.
struct ImageTexture
{
    GfxDeviceGLES& device;
    TextureID id;

    ImageTexture(GfxDeviceGLES& d, TextureID textureID, GLenum format) : device(d), id(textureID)
    {
        const GLESEntryPoints& gl = device.GetApi().gl;
        TextureRecordGLES* record = GetOrCreateTextureRecordGLES(id);
        gl.glGenTextures(1, &record->name);
        record->target = GL_TEXTURE_2D;
        record->width = record->height = kImageSide;
        record->imageFormat = format;
        const GLuint previous = device.GetApi().GetBoundTexture(device.GetApi().GetActiveTextureUnit());
        gl.glBindTexture(GL_TEXTURE_2D, record->name);
        gl.glTexStorage2D(GL_TEXTURE_2D, 1, format, kImageSide, kImageSide);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glBindTexture(GL_TEXTURE_2D, previous);
    }
    ~ImageTexture() { device.DeleteTexture(id); }
    ImageTexture(const ImageTexture&) = delete;
    ImageTexture& operator=(const ImageTexture&) = delete;

    // The texels, bottom row first.
    std::vector<uint8_t> Read()
    {
        GLESApiLayer& api = device.GetApi();
        const GLESEntryPoints& gl = api.gl;
        const GLESContextBoundName framebuffer = api.GenerateFramebuffer();
        const GLESContextBoundName previous = api.GetBoundFramebuffer(1);
        api.BindFramebuffer(1, framebuffer);
        gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GetTextureRecordGLES(id)->name, 0);
        std::vector<uint8_t> texels(kImageSide * kImageSide * 4);
        gl.glReadPixels(0, 0, kImageSide, kImageSide, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        api.BindFramebuffer(1, previous);
        GLESContextBoundName doomed = framebuffer;
        api.DeleteFramebuffer(doomed, previous);
        return texels;
    }
};

// The GUI-quads scene's geometry: two chunks of two quads each (position, colour, first texture
// coordinate), written through a device's dynamic buffer and drawn with the declaration.
struct GuiQuadVertex
{
    float x, y, z;
    uint8_t rgba[4];
    float u, v;
};
static_assert(sizeof(GuiQuadVertex) == 24, "the streaming layout of position, colour and texture coordinate");
struct GuiQuad
{
    float left, bottom, right, top;
    uint8_t rgba[4];
};
inline const GuiQuad kGuiQuadChunks[2][2] = {{{-0.9f, -0.9f, -0.1f, -0.2f, {230, 90, 60, 255}}, {0.1f, -0.9f, 0.9f, -0.2f, {60, 200, 90, 255}}},
                                             {{-0.9f, 0.1f, 0.9f, 0.8f, {70, 110, 230, 255}}, {-0.4f, 0.3f, 0.4f, 0.6f, {250, 230, 120, 255}}}};

inline void DrawGuiQuadChunks(DynamicVBO& vbo, VertexDeclaration* declaration)
{
    for (const auto& chunk : kGuiQuadChunks)
    {
        DynamicVBOChunkHandle handle;
        ASSERT_TRUE(vbo.AcquireChunk16(sizeof(GuiQuadVertex), 8, 12, kDynamicVBOTriangles, handle));
        GuiQuadVertex* out = static_cast<GuiQuadVertex*>(handle.vertexPointer);
        uint16_t* indexMemory = static_cast<uint16_t*>(handle.indexPointer);
        for (int q = 0; q < 2; ++q)
        {
            const GuiQuad& r = chunk[q];
            const GuiQuadVertex corners[4] = {
                {r.left, r.bottom, 0, {}, 0, 0}, {r.right, r.bottom, 0, {}, 1, 0}, {r.left, r.top, 0, {}, 0, 1}, {r.right, r.top, 0, {}, 1, 1}};
            for (int k = 0; k < 4; ++k)
            {
                out[q * 4 + k] = corners[k];
                memcpy(out[q * 4 + k].rgba, r.rgba, 4);
            }
            const uint16_t base = uint16_t(q * 4);
            const uint16_t quadIndices[6] = {base, uint16_t(base + 2), uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 3), uint16_t(base + 1)};
            memcpy(indexMemory + q * 6, quadIndices, sizeof(quadIndices));
        }
        vbo.CommitChunk(handle, 8, 12);
        vbo.SubmitChunk(handle, declaration, nullptr, 0);
    }
}

// A device buffer of the bytes (target 1 vertex, 2 index).
inline GfxBuffer* MakeBuffer(GfxDevice& device, uint32_t target, const void* data, size_t size, uint32_t stride)
{
    GfxBufferDesc desc;
    desc.size = uint32_t(size);
    desc.stride = stride;
    desc.target = target;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    device.UpdateBuffer(buffer, data, 0);
    return buffer;
}

inline VertexChannelsInfo Layout(std::initializer_list<std::pair<int, VertexChannelsInfo::Channel>> channels)
{
    VertexChannelsInfo info;
    for (const auto& [channel, description] : channels)
        info.channels[channel] = description;
    return info;
}

// Binds the program with the buffer as its properties, as a material pass does.
inline void Apply(GfxDeviceGLES& device, const Program& program, const PropertyBuffer& buffer)
{
    const uint8_t* streams[kShaderTypeCount] = {};
    streams[kShaderVertex] = buffer.Data();
    device.SetShadersThreadable(program.Set(), streams);
}
}
