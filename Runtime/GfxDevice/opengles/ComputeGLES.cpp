// The OpenGL ES device's compute programs, random-write targets and image bindings.
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include <algorithm>
#include <string>
#include "Runtime/GfxDevice/ComputeResources.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
bool ComputeSupported()
{
    return (GraphicsCaps::Instance().shaderCapsFlags & 0x4000u) != 0;
}

// Indices come from scripts: both ends are refused alike.
bool IsRandomWriteIndex(int index)
{
    if (index >= 0 && index < GLESRandomWriteTargets::kCount)
        return true;
    AssertString("Random write target index out of bounds");
    return false;
}
}

// The record is made only after the link has succeeded, so a compile or link failure returns null
// and a non-null result holds a linked program. DestroyComputeProgram is its counterpart and frees
// both the GL program and the record.
ComputeProgram* GfxDeviceGLES::CreateComputeProgram(const uint8_t* code, size_t codeSize)
{
    if (!ComputeSupported() || code == nullptr || codeSize == 0)
        return nullptr;
    // The code comes as bytes with a length and need not end in a zero; the copy supplies the
    // terminated string that c_str() hands to CompileShader.
    const std::string source(reinterpret_cast<const char*>(code), codeSize);
    GLuint shader = m_Api.CompileShader(5, source.c_str());
    if (!m_Api.CheckShader(shader, 0))
        return nullptr;
    GLuint program = m_Api.CreateComputeProgram(shader);
    // The linked program no longer needs the shader object. GL keeps a deleted shader alive while
    // it is attached, so the detach comes first.
    m_Api.DetachShaders(program, shader, 0, 0, 0, 0);
    m_Api.DeleteShader(shader);
    // Starting at GL_FALSE makes a status query that writes nothing count as a failed link.
    GLint linked = GL_FALSE;
    m_Api.gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        ErrorString("ERROR: Unable to link compute shader!");
        m_Api.DeleteProgram(program);
        return nullptr;
    }
    ComputeProgram* record = ZELKO_NEW(ComputeProgram, kMemGfxDevice)();
    record->program = program;
    return record;
}

// Takes the pointer by reference and nulls it, so a second call through the same variable does
// nothing. Other copies of the pointer dangle afterwards.
void GfxDeviceGLES::DestroyComputeProgram(ComputeProgram*& program)
{
    if (program == nullptr)
        return;
    GLuint name = program->program;
    m_Api.DeleteProgram(name);
    ZELKO_DELETE(program, kMemGfxDevice);
    program = nullptr;
}

void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (!IsRandomWriteIndex(index))
        return;
    // Between clears highestIndex only grows, and it bounds the loops that bind and clear. Setting
    // index 5 and then index 2 leaves it at 5, so unset slots in between are visited too and have
    // to hold 0 and null.
    m_RandomWriteTargets.highestIndex = std::max(m_RandomWriteTargets.highestIndex, int32_t(index));
    m_RandomWriteTargets.textures[index] = texture;
    m_RandomWriteTargets.buffers[index] = nullptr;
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer)
{
    if (!IsRandomWriteIndex(index))
        return;
    m_RandomWriteTargets.highestIndex = std::max(m_RandomWriteTargets.highestIndex, int32_t(index));
    m_RandomWriteTargets.buffers[index] = buffer;
    // BindRandomWriteTargets looks at the texture first, so a texture id left here would hide the
    // buffer just set.
    m_RandomWriteTargets.textures[index] = 0;
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    // Slots above highestIndex have not been set since the last clear, so stopping there still
    // empties the table. At -1 the loop does not run.
    for (int i = 0; i <= m_RandomWriteTargets.highestIndex; ++i)
    {
        m_RandomWriteTargets.textures[i] = 0;
        m_RandomWriteTargets.buffers[i] = nullptr;
    }
    m_RandomWriteTargets.highestIndex = -1;
}

bool GfxDeviceGLES::HasRandomWriteTargets() const
{
    return m_RandomWriteTargets.highestIndex != -1;
}

// Binds mip level 0 with all its layers, for writing only. A texture without a record or a GL name
// leaves the unit as it was.
void GfxDeviceGLES::BindImageTexture(TextureID texture, int unit)
{
    TextureRecordGLES* record = GetTextureRecordGLES(texture);
    if (record == nullptr || record->name == 0)
        return;
    GLuint name = record->name;
    GLenum format = record->imageFormat;
    if (format == GL_SRGB8 || format == GL_SRGB8_ALPHA8)
    {
        // Images take no sRGB formats: the texture is written through a linear view of itself.
        format = format == GL_SRGB8 ? GL_RGB8 : GL_RGBA8;
        // The view is made on first use and kept in the record for later binds. It shares the
        // texture's storage, so writes through it land in the texture itself.
        if (record->linearViewName == 0)
        {
            if (!GraphicsCaps::Instance().gles.hasTextureView || m_Api.gl.glTextureView == nullptr)
                return;
            GLuint view = 0;
            m_Api.gl.glGenTextures(1, &view);
            m_Api.gl.glTextureView(view, record->target, record->name, format, 0, record->mipCount, 0, record->depth);
            record->linearViewName = view;
        }
        name = record->linearViewName;
    }
    // The check needs the stamp of the previous write, so it has to run before the next line
    // replaces it. With the counter at 4 the new stamp is 5, the value the counter reaches when
    // the dispatch raises it.
    m_StateRecord->AddPendingBarrierIfNeeded(record->lastWriteStamp, kGLESBarrierShaderImageAccess);
    record->lastWriteStamp = m_StateRecord->barrierCounter + 1;
    m_Api.gl.glBindImageTexture(GLuint(unit), name, 0, GL_TRUE, 0, GL_WRITE_ONLY, format);
}

// Slot i goes to image unit or buffer index i. An empty slot is skipped and does not unbind what
// the unit held before.
void GfxDeviceGLES::BindRandomWriteTargets()
{
    for (int i = 0; i <= m_RandomWriteTargets.highestIndex; ++i)
    {
        if (m_RandomWriteTargets.textures[i] != 0)
            BindImageTexture(m_RandomWriteTargets.textures[i], i);
        else if (GfxBuffer* buffer = m_RandomWriteTargets.buffers[i])
        {
            // A buffer binds where the program declares a buffer parameter, with its counter.
            const std::vector<UAVParam>* params = m_ActiveParameters != nullptr ? &m_ActiveParameters->GetUAVParams() : nullptr;
            // With two declared parameters, buffers at indices 0 and 1 are bound and one at index
            // 2 is passed over.
            if (params != nullptr && size_t(i) < params->size())
                BindComputeBuffer(static_cast<BufferGLES*>(buffer), uint32_t(i),
                                  MakeComputeCounterWord((*params)[i].words[0], (*params)[i].words[1]), false, true);
        }
    }
}

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgram* program, int x, int y, int z)
{
    if (program == nullptr)
        return;
    m_StateRecord->SetProgram(program->program, false, 0, 0);
    m_StateRecord->barrierMask = kGLESBarrierMaskDispatch;
    // Flushed ahead of the dispatch, so that earlier shader writes are visible to the work it
    // starts.
    m_StateRecord->FlushPendingBarriers();
    // A negative count becomes 0, which GL takes as no work; cast directly, -1 would turn into
    // 4294967295 groups.
    m_Api.Dispatch(GLuint(std::max(x, 0)), GLuint(std::max(y, 0)), GLuint(std::max(z, 0)));
    // What the dispatch writes was stamped for the barrier after this point: the next barrier
    // issued covers it, and later uses need none.
    ++m_StateRecord->barrierCounter;
    // The draw program is made current again at the next draw.
    if (m_ActiveProgram != nullptr)
        m_ActiveProgram->MarkMakeCurrent();
}

void GfxDeviceGLES::DispatchComputeProgramIndirect(ComputeProgram* program, GfxBuffer* arguments, uint32_t offset)
{
    // The group counts are read by the GPU from this buffer, starting at the byte offset, so they
    // are not clamped here. Without a data buffer the call returns before it touches any state.
    DataBufferGLES* data = arguments != nullptr ? static_cast<BufferGLES*>(arguments)->GetDataBuffer() : nullptr;
    if (program == nullptr || data == nullptr)
        return;
    m_StateRecord->SetProgram(program->program, false, 0, 0);
    m_StateRecord->barrierMask = kGLESBarrierMaskDispatch;
    m_StateRecord->FlushPendingBarriers();
    m_Api.DispatchIndirect(data->GetName(), GLintptr(offset));
    // Stamps the argument buffer with the current frame, so IsInFlight can report it until the GPU
    // has passed this use.
    data->MarkUsed();
    ++m_StateRecord->barrierCounter;
    if (m_ActiveProgram != nullptr)
        m_ActiveProgram->MarkMakeCurrent();
}
