#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLESBufferManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"

uint32_t BufferGLES::GetUsageKind(const GfxBufferDesc& description)
{
    if ((description.target & kComputeTargets) != 0)
        return kGLESBufferUsageCompute;
    if ((description.target & 2) != 0)
        return description.usage < 3 ? kGLESBufferUsageIndexStatic + description.usage : kGLESBufferUsageIndexDynamic;
    if ((description.target & 1) != 0)
        return description.usage < 4 ? description.usage : kGLESBufferUsageVertexDynamic;
    return kGLESBufferUsageVertexStatic;
}

BufferGLES::BufferGLES(GLESBufferManager& buffers, const GfxBufferDesc& description)
    : m_Buffers(buffers), m_Data{nullptr, nullptr}, m_Usage(GetUsageKind(description))
{
    desc = description;
    // A compute buffer on a device without compute keeps the compute kind: it is never bound as
    // anything else.
}

BufferGLES::~BufferGLES()
{
    for (DataBufferGLES*& data : m_Data)
    {
        if (data != nullptr)
            data->Release();
        data = nullptr;
    }
}

DataBufferGLES* BufferGLES::EnsureDataBuffer(int slot, uint64_t size, uint32_t usage)
{
    DataBufferGLES*& data = m_Data[slot == 1 ? 1 : 0];
    if (data != nullptr && (data->GetCapacity() < size || data->IsInFlight()))
    {
        data->Release();
        data = nullptr;
    }
    if (data == nullptr)
        data = m_Buffers.Acquire(size, usage, usage == kGLESBufferUsageCompute);
    if (usage == kGLESBufferUsageVertexCopy)
        data->EnsureStorage(size);
    return data;
}

void BufferGLES::GiveStorage(const void* data)
{
    EnsureDataBuffer(0, desc.size, m_Usage);
    if ((desc.target & kCounterTargets) != 0)
        EnsureDataBuffer(1, 4, kGLESBufferUsageCompute);
    if (data != nullptr)
        EnsureDataBuffer(0, desc.size, m_Usage)->Upload(0, desc.size, data);
}

DataBufferGLES* BufferGLES::GetOrCreateCounterStore()
{
    if (m_Data[1] == nullptr)
    {
        m_Data[1] = m_Buffers.Acquire(4, kGLESBufferUsageCompute, true);
        m_Data[1]->EnsureStorage(4);
    }
    return m_Data[1];
}
