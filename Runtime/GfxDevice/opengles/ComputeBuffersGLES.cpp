// The OpenGL ES device's compute buffers: their binding for shaders, the hidden counters of
// append and consume buffers in one shared atomic-counter buffer, data and counter transfers,
// compute constant buffers, compute uniforms and the resources a dispatch binds.
#include <algorithm>
#include <cstring>
#include <string>
#include "Runtime/GfxDevice/ComputeResources.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLESBufferManager.h"
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/GLESTranslationTables.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
bool HasCompute()
{
    return (GraphicsCaps::Instance().shaderCapsFlags & 0x4000u) != 0;
}

// The range [offset, offset + size) inside a buffer of that size; a range outside is refused
// with an error, since the caller's numbers come from scripts.
bool IsRangeInside(size_t offset, size_t size, size_t bufferSize, const char* operation)
{
    if (offset <= bufferSize && size <= bufferSize - offset)
        return true;
    ErrorString(FormatString("%s: the range of %zu bytes at offset %zu lies outside the buffer of %zu bytes", operation, size, offset,
                             bufferSize)
                    .c_str());
    return false;
}

// The base types of value parameters that have setters of their own.
constexpr int kFloatParameter = 0;
constexpr int kIntParameter = 1;

// The graphics format a buffer texture reads its buffer as: four 32-bit float channels.
constexpr int32_t kBufferTextureFormat = 49;
}

void GfxDeviceGLES::RegisterComputeBuffer(BufferGLES* buffer)
{
    // An existing id keeps its first buffer.
    if (buffer->IsCompute() && buffer->desc.id != 0)
        m_Compute.buffers.emplace(buffer->desc.id, buffer);
}

void GfxDeviceGLES::ForgetComputeBuffer(BufferGLES* buffer)
{
    ComputeBufferRecordGLES* record = buffer->GetComputeRecord();
    if (record == nullptr)
        return;
    auto found = m_Compute.buffers.find(buffer->desc.id);
    if (found != m_Compute.buffers.end() && found->second == buffer)
        m_Compute.buffers.erase(found);
    for (int i = 0; i < GLESRandomWriteTargets::kCount; ++i)
        if (m_RandomWriteTargets.buffers[i] == buffer)
            m_RandomWriteTargets.buffers[i] = nullptr;
    // The slot's count dies with its buffer; a later owner starts from its own store.
    if (record->counterSlot >= 0 && m_Compute.counterOwners[record->counterSlot] == buffer)
        m_Compute.counterOwners[record->counterSlot] = nullptr;
    if (record->bufferTextureId != 0)
    {
        DeleteTexture(record->bufferTextureId);
        FreeTextureID(record->bufferTextureId);
        record->bufferTextureId = 0;
    }
}

void GfxDeviceGLES::ReleaseComputeResources()
{
    for (auto& entry : m_Compute.constantBuffers)
        entry.second->Release();
    m_Compute.constantBuffers.clear();
    if (m_Compute.counterBuffer != nullptr)
        m_Compute.counterBuffer->Release();
    m_Compute.counterBuffer = nullptr;
    for (BufferGLES*& owner : m_Compute.counterOwners)
        owner = nullptr;
}

BufferGLES* GfxDeviceGLES::FindComputeBuffer(uint32_t handle) const
{
    if (handle == 0)
        return nullptr;
    auto found = m_Compute.buffers.find(handle);
    return found != m_Compute.buffers.end() ? found->second : nullptr;
}

void GfxDeviceGLES::BindComputeBuffer(uint32_t handle, uint32_t bindPoint, int64_t counter, bool markUsed, bool markWritten)
{
    BindComputeBuffer(FindComputeBuffer(handle), bindPoint, counter, markUsed, markWritten);
}

void GfxDeviceGLES::BindComputeBuffer(BufferGLES* buffer, uint32_t bindPoint, int64_t counter, bool markUsed, bool markWritten)
{
    ComputeBufferRecordGLES* record = buffer != nullptr ? buffer->GetComputeRecord() : nullptr;
    if (record == nullptr)
        return;
    if (buffer->GetDataBuffer() == nullptr)
        buffer->GiveStorage(nullptr);
    DataBufferGLES* data = buffer->GetDataBuffer();
    if (bindPoint != kComputeBindTrackOnly)
    {
        if ((bindPoint & (kComputeBindBufferTexture | kComputeBindBufferImage)) == 0)
            m_Api.BindShaderStorageBuffer(int(bindPoint), data->GetName());
        else if (GraphicsCaps::Instance().gles.hasTextureBuffer)
        {
            if (record->bufferTextureId == 0)
            {
                const TextureID id = CreateTextureID();
                TextureRecordGLES* texture = GetOrCreateTextureRecordGLES(id);
                texture->target = GL_TEXTURE_BUFFER;
                texture->name = m_Api.GenerateTexture();
                m_Api.SetBufferTexture(texture->name, kBufferTextureFormat, data->GetName());
                texture->imageFormat = m_Api.GetTranslationTables().GetFormat(kBufferTextureFormat).internalFormat;
                record->bufferTextureId = id;
            }
            if ((bindPoint & kComputeBindBufferTexture) != 0)
            {
                TextureRecordGLES* texture = GetTextureRecordGLES(record->bufferTextureId);
                m_StateRecord->AddPendingBarrierIfNeeded(record->lastWriteStamp, kGLESBarrierTextureFetch);
                m_StateRecord->SetTexture(texture->name, GL_TEXTURE_BUFFER, int(bindPoint & 0xffffu), GLESStateRecord::kNone);
            }
            else
                BindImageTexture(record->bufferTextureId, int(bindPoint & 0x3fffffffu));
        }
    }
    if (markUsed)
        data->MarkUsed();
    m_StateRecord->AddPendingBarrierIfNeeded(record->lastWriteStamp, kGLESBarrierShaderStorage);
    if (buffer->IsIndirectArguments())
        m_StateRecord->AddPendingBarrierIfNeeded(record->lastWriteStamp, kGLESBarrierCommand);
    if (markWritten)
    {
        record->lastWriteStamp = m_StateRecord->barrierCounter + 1;
        data->MarkWritten();
    }
    const int32_t binding = int32_t(uint64_t(counter) & 0xFFFFFFFFu);
    const int32_t offset = int32_t(uint64_t(counter) >> 32);
    if (binding >= 0 && offset >= 0)
        BindComputeCounter(*buffer, *record, binding, offset);
}

void GfxDeviceGLES::BindComputeCounter(BufferGLES& buffer, ComputeBufferRecordGLES& record, int32_t binding, int32_t offset)
{
    // The offset comes from the program's declarations: it must name one of the 256 slots.
    ZELKO_FAIL_IF_VOID(offset % 4 != 0 || uint32_t(offset) > GLESComputeResources::kCounterBufferSize - 4,
                       FormatString("Compute buffer counter offset %d is not a multiple of 4 within the %u-byte counter buffer; no counter is bound",
                                    offset, GLESComputeResources::kCounterBufferSize).c_str());
    if (m_Compute.counterBuffer == nullptr)
    {
        m_Compute.counterBuffer = GLESBufferManager::Get().Acquire(GLESComputeResources::kCounterBufferSize,
                                                                   kGLESBufferUsageAtomicCounterScratch, true);
        m_Compute.counterBuffer->EnsureStorage(GLESComputeResources::kCounterBufferSize);
    }
    DataBufferGLES& shared = *m_Compute.counterBuffer;
    const int32_t slot = offset / 4;
    BufferGLES*& owner = m_Compute.counterOwners[slot];
    if (owner != nullptr && owner != &buffer)
    {
        // The slot's count goes back to the buffer that held it.
        ComputeBufferRecordGLES& previous = *owner->GetComputeRecord();
        m_StateRecord->EnsureBarrier(previous.counterStamp, kGLESBarrierAtomicCounter);
        owner->GetOrCreateCounterStore()->CopyFrom(shared, uint64_t(offset), 0, 4);
        previous.counterSlot = -1;
        owner = nullptr;
    }
    if (owner != &buffer)
    {
        m_StateRecord->EnsureBarrier(record.counterStamp, kGLESBarrierAtomicCounter);
        if (record.counterSlot >= 0 && m_Compute.counterOwners[record.counterSlot] == &buffer)
            shared.CopyFrom(shared, uint64_t(record.counterOffset), uint64_t(offset), 4);
        else
            shared.CopyFrom(*buffer.GetOrCreateCounterStore(), 0, uint64_t(offset), 4);
    }
    else
        m_StateRecord->AddPendingBarrierIfNeeded(record.counterStamp, kGLESBarrierAtomicCounter);
    record.counterStamp = m_StateRecord->barrierCounter;
    if (record.counterSlot >= 0 && record.counterSlot != slot && m_Compute.counterOwners[record.counterSlot] == &buffer)
        m_Compute.counterOwners[record.counterSlot] = nullptr;
    owner = &buffer;
    record.counterBinding = binding;
    record.counterOffset = offset;
    record.counterSlot = slot;
    m_Api.BindAtomicCounterBuffer(binding, shared.GetName());
}

void GfxDeviceGLES::SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset)
{
    BufferGLES* gles = static_cast<BufferGLES*>(buffer);
    ComputeBufferRecordGLES* record = gles != nullptr ? gles->GetComputeRecord() : nullptr;
    if (record == nullptr || data == nullptr)
        return;
    if (size == 0)
        size = buffer->desc.size;
    if (!IsRangeInside(offset, size, buffer->desc.size, "SetComputeBufferData"))
        return;
    m_StateRecord->EnsureBarrier(record->lastWriteStamp, kGLESBarrierBufferUpdate);
    if (gles->GetDataBuffer() == nullptr)
        gles->GiveStorage(nullptr);
    DataBufferGLES* storage = gles->GetDataBuffer();
    storage->EnsureStorage(buffer->desc.size);
    storage->Upload(offset, size, data);
    record->lastWriteStamp = m_StateRecord->barrierCounter;
    if (m_StateRecord->lastBarrier[kGLESBarrierBufferUpdate] < m_StateRecord->barrierCounter)
        m_StateRecord->pendingBarriers |= kGLESBarrierBits[kGLESBarrierBufferUpdate];
}

void GfxDeviceGLES::GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset)
{
    BufferGLES* gles = static_cast<BufferGLES*>(buffer);
    ComputeBufferRecordGLES* record = gles != nullptr ? gles->GetComputeRecord() : nullptr;
    if (record == nullptr || destination == nullptr || size == 0 || gles->GetDataBuffer() == nullptr)
        return;
    if (!IsRangeInside(offset, size, buffer->desc.size, "GetComputeBufferData"))
        return;
    m_StateRecord->EnsureBarrier(record->lastWriteStamp, kGLESBarrierBufferUpdate);
    DataBufferGLES* storage = gles->GetDataBuffer();
    const void* mapped = storage->Map(offset, size, GL_MAP_READ_BIT);
    if (mapped == nullptr)
        return;
    memcpy(destination, mapped, size);
    storage->Unmap();
}

void GfxDeviceGLES::SetComputeBufferCounter(GfxBuffer* buffer, uint32_t value)
{
    BufferGLES* gles = static_cast<BufferGLES*>(buffer);
    ComputeBufferRecordGLES* record = gles != nullptr ? gles->GetComputeRecord() : nullptr;
    if (record == nullptr)
        return;
    // Append and counter buffers keep a store for their count even before first use.
    DataBufferGLES* store = (buffer->desc.target & BufferGLES::kCounterTargets) != 0 ? gles->GetOrCreateCounterStore() : gles->GetCounterBuffer();
    if (store != nullptr)
        store->Upload(0, 4, &value);
    if (record->counterSlot >= 0 && m_Compute.counterOwners[record->counterSlot] == gles)
        m_Compute.counterBuffer->Upload(uint64_t(record->counterOffset), 4, &value);
}

void GfxDeviceGLES::CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset)
{
    BufferGLES* src = static_cast<BufferGLES*>(source);
    BufferGLES* dst = static_cast<BufferGLES*>(destination);
    ComputeBufferRecordGLES* srcRecord = src != nullptr ? src->GetComputeRecord() : nullptr;
    ComputeBufferRecordGLES* dstRecord = dst != nullptr ? dst->GetComputeRecord() : nullptr;
    if (srcRecord == nullptr || dstRecord == nullptr || srcRecord->counterBinding < 0 || m_Compute.counterBuffer == nullptr)
        return;
    if (!IsRangeInside(offset, 4, destination->desc.size, "CopyComputeBufferCount"))
        return;
    m_StateRecord->EnsureBarrier(srcRecord->lastWriteStamp, kGLESBarrierBufferUpdate);
    m_StateRecord->EnsureBarrier(srcRecord->lastWriteStamp, kGLESBarrierAtomicCounter);
    m_StateRecord->EnsureBarrier(dstRecord->lastWriteStamp, kGLESBarrierBufferUpdate);
    if (dst->GetDataBuffer() == nullptr)
        dst->GiveStorage(nullptr);
    DataBufferGLES& target = *dst->GetDataBuffer();
    target.EnsureStorage(destination->desc.size);
    if (srcRecord->counterSlot >= 0 && m_Compute.counterOwners[srcRecord->counterSlot] == src)
        target.CopyFrom(*m_Compute.counterBuffer, uint64_t(srcRecord->counterOffset), offset, 4);
    else
        target.CopyFrom(*src->GetOrCreateCounterStore(), 0, offset, 4);
}

// ---- Compute programs' resources ----

void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources& kernel, bool merge)
{
    if (program == nullptr)
        return;
    m_StateRecord->SetProgram(program->program, false, 0, 0);
    if (m_ActiveProgram != nullptr)
        m_ActiveProgram->MarkMakeCurrent();
    GpuProgramParameters parameters;
    GlslGpuProgramGLES::ReflectUniforms(m_Api, program->program, parameters, nullptr, nullptr);
    GLint groupSize[3] = {0, 0, 0};
    m_Api.gl.glGetProgramiv(program->program, GL_COMPUTE_WORK_GROUP_SIZE, groupSize);
    for (int i = 0; i < 3; ++i)
        kernel.threadGroupSize[i] = uint32_t(groupSize[i]);

    // Vectors in rows with one column, matrices in their rows and columns.
    auto uniformOf = [](const ValueParam& value) {
        ComputeKernelUniform uniform;
        uniform.nameID = value.nameID;
        uniform.location = value.index;
        uniform.type = value.dataType == kFloatParameter ? 0 : value.dataType == kIntParameter ? 1 : 2;
        uniform.arraySize = std::max(1, value.arraySize);
        const bool matrix = (value.flags & 1) != 0 || value.rowCount > 1;
        uniform.rows = matrix ? value.rowCount : value.colCount;
        uniform.columns = matrix ? value.colCount : 1;
        return uniform;
    };
    const std::vector<UAVParam>& uavs = parameters.GetUAVParams();
    if (!merge)
    {
        kernel.uniforms.clear();
        for (const ValueParam& value : parameters.GetValueParams())
            kernel.uniforms.push_back(uniformOf(value));
        for (const ConstantBufferParam& cb : parameters.GetConstantBuffers())
        {
            auto found = std::find_if(kernel.constantBuffers.begin(), kernel.constantBuffers.end(),
                                      [&](const ComputeKernelConstantBuffer& k) { return k.nameID == cb.nameID; });
            if (found == kernel.constantBuffers.end())
            {
                kernel.constantBuffers.push_back(ComputeKernelConstantBuffer{cb.nameID, cb.size, cb.bindIndex, {}});
                found = kernel.constantBuffers.end() - 1;
            }
            if (found->members.empty())
                for (const ValueParam& member : cb.members)
                    found->members.push_back(uniformOf(member));
        }
        kernel.textures.clear();
        for (const TextureParam& t : parameters.GetTextureParams())
            kernel.textures.push_back(ComputeKernelTexture{t.nameID, t.index, t.samplerIndex, t.samplerIndex, t.dimension});
        kernel.buffers.clear();
        for (const UAVParam& uav : uavs)
            kernel.buffers.push_back(ComputeKernelBuffer{uav.nameID, uav.index, -1});
        kernel.images.clear();
        for (uint64_t image : parameters.GetImages())
            kernel.images.push_back(ComputeKernelImage{int32_t(image & 0xFFFFFFFFu), int32_t(image >> 32)});
        return;
    }
    for (ComputeKernelTexture& texture : kernel.textures)
        for (const TextureParam& t : parameters.GetTextureParams())
            if (t.nameID == texture.nameID)
            {
                texture.unit = t.index;
                texture.sampler = texture.samplerUnit = t.samplerIndex < 0 ? -1 : t.samplerIndex;
            }
    for (ComputeKernelImage& image : kernel.images)
        for (uint64_t declared : parameters.GetImages())
            if (int32_t(declared & 0xFFFFFFFFu) == image.nameID)
                image.binding = int32_t(declared >> 32);
    for (auto it = kernel.buffers.begin(); it != kernel.buffers.end();)
    {
        auto found = std::find_if(uavs.begin(), uavs.end(), [&](const UAVParam& uav) { return uav.nameID == it->nameID; });
        if (found == uavs.end())
            it = kernel.buffers.erase(it);
        else
        {
            it->binding = found->index;
            ++it;
        }
    }
}

void GfxDeviceGLES::CreateComputeConstantBuffers(int count, const uint32_t* sizes, int* outIDs)
{
    for (int i = 0; i < count; ++i)
    {
        outIDs[i] = 0;
        if (!HasCompute() || sizes[i] == 0)
            continue;
        const int handle = int(AllocateUniqueID());
        DataBufferGLES* buffer = GLESBufferManager::Get().Acquire(sizes[i], kGLESBufferUsageConstant, false);
        buffer->EnsureStorage(sizes[i]);
        m_Compute.constantBuffers[handle] = buffer;
        outIDs[i] = handle;
    }
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(int count, int* ids)
{
    for (int i = 0; i < count; ++i)
    {
        auto found = ids[i] != 0 ? m_Compute.constantBuffers.find(ids[i]) : m_Compute.constantBuffers.end();
        if (found == m_Compute.constantBuffers.end())
            continue;
        found->second->Release();
        m_Compute.constantBuffers.erase(found);
        ReleaseUniqueID(uint32_t(ids[i]));
        ids[i] = 0;
    }
}

void GfxDeviceGLES::UpdateComputeConstantBuffers(int count, const int* ids, uint32_t dirtyMask, const void* data, const uint32_t* sizes,
                                                 const uint32_t* offsets, const int* bindings)
{
    for (int i = 0; i < count; ++i)
    {
        auto found = bindings[i] >= 0 ? m_Compute.constantBuffers.find(ids[i]) : m_Compute.constantBuffers.end();
        if (found == m_Compute.constantBuffers.end())
            continue;
        DataBufferGLES*& buffer = found->second;
        if (i < 32 && (dirtyMask & (1u << i)) != 0 && data != nullptr)
        {
            if (buffer->IsInFlight())
            {
                const uint64_t size = buffer->GetCapacity();
                buffer->Release();
                buffer = GLESBufferManager::Get().Acquire(size, kGLESBufferUsageConstant, false);
                buffer->EnsureStorage(size);
            }
            const uint64_t size = std::min<uint64_t>(sizes[i], buffer->GetCapacity());
            buffer->Upload(0, size, static_cast<const uint8_t*>(data) + offsets[i]);
        }
        m_Api.BindUniformBuffer(bindings[i], buffer->GetName());
        buffer->MarkUsed();
    }
}

void GfxDeviceGLES::SetComputeUniform(ComputeProgram* program, const ComputeKernelUniform& parameter, size_t byteSize, const void* data)
{
    if (program == nullptr || data == nullptr)
        return;
    const int64_t expected = int64_t(parameter.rows) * parameter.columns * parameter.arraySize;
    const int64_t given = int64_t(byteSize / 4);
    if (given > expected)
        DebugStringToFile(FormatString("ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The excess data "
                                       "is being discarded.",
                                       int(given), int(expected))
                              .c_str(),
                          __FILE__, __LINE__, kScriptingWarning);
    else if (given < expected)
    {
        ErrorString(FormatString("ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not set uniform.",
                                 int(given), int(expected))
                        .c_str());
        return;
    }
    const GLESEntryPoints& gl = m_Api.gl;
    const GLuint name = program->program;
    const GLint location = parameter.location;
    const GLsizei count = GLsizei(parameter.arraySize);
    const float* floats = static_cast<const float*>(data);
    const int rows = parameter.rows;
    if (parameter.type == 0 && parameter.columns > 1)
    {
        typedef void (*MatrixSetter)(GLuint, GLint, GLsizei, GLboolean, const GLfloat*);
        const MatrixSetter setters[3][3] = {
            {gl.glProgramUniformMatrix2fv, gl.glProgramUniformMatrix2x3fv, gl.glProgramUniformMatrix2x4fv},
            {gl.glProgramUniformMatrix3x2fv, gl.glProgramUniformMatrix3fv, gl.glProgramUniformMatrix3x4fv},
            {gl.glProgramUniformMatrix4x2fv, gl.glProgramUniformMatrix4x3fv, gl.glProgramUniformMatrix4fv}};
        if (parameter.columns <= 4 && rows >= 2 && rows <= 4)
            setters[parameter.columns - 2][rows - 2](name, location, count, GL_FALSE, floats);
        return;
    }
    if (rows < 1 || rows > 4)
        return;
    if (parameter.type == 0)
    {
        typedef void (*Setter)(GLuint, GLint, GLsizei, const GLfloat*);
        const Setter setters[4] = {gl.glProgramUniform1fv, gl.glProgramUniform2fv, gl.glProgramUniform3fv, gl.glProgramUniform4fv};
        setters[rows - 1](name, location, count, floats);
    }
    else if (parameter.type == 1)
    {
        typedef void (*Setter)(GLuint, GLint, GLsizei, const GLint*);
        const Setter setters[4] = {gl.glProgramUniform1iv, gl.glProgramUniform2iv, gl.glProgramUniform3iv, gl.glProgramUniform4iv};
        setters[rows - 1](name, location, count, static_cast<const GLint*>(data));
    }
    else
    {
        typedef void (*Setter)(GLuint, GLint, GLsizei, const GLuint*);
        const Setter setters[4] = {gl.glProgramUniform1uiv, gl.glProgramUniform2uiv, gl.glProgramUniform3uiv, gl.glProgramUniform4uiv};
        setters[rows - 1](name, location, count, static_cast<const GLuint*>(data));
    }
}

void GfxDeviceGLES::UpdateComputeResources(const ComputeResourceBindings& bindings)
{
    for (const ComputeResourceBindings::Texture& t : bindings.textures)
    {
        TextureRecordGLES* record = GetTextureRecordGLES(t.texture);
        if (record == nullptr)
            continue;
        m_StateRecord->AddPendingBarrierIfNeeded(record->lastWriteStamp, kGLESBarrierTextureFetch);
        m_StateRecord->SetTexture(record->name, GLESApiLayer::GetNativeTextureTarget(t.dimension), t.unit, t.sampler);
    }
    for (const ComputeResourceBindings::Buffer& b : bindings.buffers)
        BindComputeBuffer(b.handle, b.binding, b.counter, true, false);
    for (const ComputeResourceBindings::Image& image : bindings.images)
    {
        if ((image.binding & 0x80000000u) != 0)
            BindImageTexture(image.idOrHandle, int(image.binding & 0x7fffffffu));
        else
            BindComputeBuffer(image.idOrHandle, image.binding, image.counter, false, true);
    }
}
