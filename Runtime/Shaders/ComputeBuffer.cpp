/*
 * Ties a compute buffer's device object, id and list membership to its lifetime. Construction
 * links it at the head of a global list and tries to make the device buffer; destruction undoes
 * both. In between, data and counter calls reach the device only while a device buffer exists. The
 * list has no lock, so buffers must be made and destroyed on one thread.
 */
#include "Runtime/Shaders/ComputeBuffer.h"
#include <algorithm>
#include <limits>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// The list's head owns no memory: the buffers link themselves in and out.
ComputeBuffer* s_FirstComputeBuffer = nullptr;

bool DeviceRunsCompute()
{
    return (GraphicsCaps::Instance().shaderCapsFlags & 0x4000u) != 0;
}

// The largest size a device call takes: graphics APIs size buffers with signed pointer widths.
constexpr uint64_t kMaxDeviceBufferSize = uint64_t(std::numeric_limits<int64_t>::max());
}

ComputeBuffer* ComputeBuffer::GetFirst()
{
    return s_FirstComputeBuffer;
}

uint32_t ComputeBuffer::UsageOfType(uint32_t typeFlags)
{
    uint32_t usage = 0;
    if ((typeFlags & kTypeRaw) != 0)
        usage |= 8;
    if ((typeFlags & kTypeAppend) != 0)
        usage |= 16;
    if ((typeFlags & kTypeCounter) != 0)
        usage |= 32;
    if ((typeFlags & kTypeIndirectArguments) != 0)
        usage |= 64;
    // Raw and indirect types go without bit 4, the others get it: append alone gives 16 | 4 = 20,
    // raw with counter gives 8 | 32 = 40.
    if ((typeFlags & (kTypeRaw | kTypeIndirectArguments)) == 0)
        usage |= 4;
    return usage;
}

ComputeBuffer::ComputeBuffer(uint64_t count, uint64_t stride, uint32_t typeFlags) : m_Count(count), m_Stride(stride), m_TypeFlags(typeFlags)
{
    // Lets the destructor move the list's head when this buffer has no previous one.
    m_Owner = &s_FirstComputeBuffer;
    m_Next = s_FirstComputeBuffer;
    if (m_Next != nullptr)
        m_Next->m_Previous = this;
    s_FirstComputeBuffer = this;
    CreateGPUBuffer();
}

ComputeBuffer::~ComputeBuffer()
{
    ReleaseGPUBuffer();
    if (m_BufferID != 0 && IsGfxDevice())
        GetRealGfxDevice().ReleaseUniqueID(m_BufferID);
    m_BufferID = 0;
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else if (m_Owner != nullptr)
        *m_Owner = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
}

void ComputeBuffer::CreateGPUBuffer()
{
    // An existing device buffer is kept, so a repeated call makes no second one.
    if (!DeviceRunsCompute() || !IsGfxDevice() || m_GPUBuffer != nullptr)
        return;
    // Count and stride come from scripts: their product is checked in 64 bits.
    if (m_Stride != 0 && m_Count > kMaxDeviceBufferSize / m_Stride)
    {
        ErrorString(Format("ComputeBuffer of %llu elements of %llu bytes is larger than a device buffer can be; no GPU buffer is made",
                           (unsigned long long)m_Count, (unsigned long long)m_Stride)
                        .c_str());
        return;
    }
    // The id survives ReleaseGPUBuffer, so a buffer made again keeps the one it had.
    if (m_BufferID == 0)
        m_BufferID = GetRealGfxDevice().AllocateUniqueID();
    GfxDevice& device = GetGfxDevice();
    GfxBufferDesc desc;
    desc.size = m_Count * m_Stride;
    desc.target = UsageOfType(m_TypeFlags);
    // A stride that does not fit 32 bits is passed as 0 rather than cut.
    desc.stride = m_Stride <= 0xFFFFFFFFu ? uint32_t(m_Stride) : 0;
    desc.id = m_BufferID;
    m_GPUBuffer = device.CreateBuffer(desc);
    if (m_GPUBuffer == nullptr)
    {
        ErrorString(Format("ComputeBuffer of %llu bytes could not be created on the device", (unsigned long long)desc.size).c_str());
        return;
    }
    device.UpdateBuffer(m_GPUBuffer, nullptr, 0);
}

void ComputeBuffer::ReleaseGPUBuffer()
{
    if (m_GPUBuffer == nullptr)
        return;
    if (IsGfxDevice())
        GetGfxDevice().DeleteBuffer(m_GPUBuffer);
    m_GPUBuffer = nullptr;
}

void ComputeBuffer::SetData(GfxDevice& device, const void* data, uint64_t bytes, uint64_t offset)
{
    if (data == nullptr || bytes == 0 || m_GPUBuffer == nullptr || m_Stride == 0)
        return;
    const uint64_t size = m_Count * m_Stride;
    // Only whole elements are written. With 10 elements of 12 bytes, 40 bytes at offset 96 are cut
    // to the 24 that remain, and 20 bytes there are rounded down to 12. An offset inside an
    // element writes nothing.
    if (offset >= size || offset % m_Stride != 0)
        return;
    bytes = std::min(bytes, size - offset);
    bytes -= bytes % m_Stride;
    if (bytes != 0)
        device.SetComputeBufferData(m_GPUBuffer, data, size_t(bytes), size_t(offset));
}

void ComputeBuffer::SetCounterValue(uint32_t value)
{
    if (HasCounter() && m_GPUBuffer != nullptr && IsGfxDevice())
        GetGfxDevice().SetComputeBufferCounter(m_GPUBuffer, value);
}

void ComputeBuffer::CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t offset)
{
    if (source == nullptr || destination == nullptr || source->m_GPUBuffer == nullptr || destination->m_GPUBuffer == nullptr || !IsGfxDevice())
        return;
    if (offset % 4 != 0)
    {
        WarningString("dstOffsetBytes must be a multiple of 4");
        return;
    }
    // A source without a counter is skipped silently.
    if (source->HasCounter())
        GetGfxDevice().CopyComputeBufferCount(source->m_GPUBuffer, destination->m_GPUBuffer, offset);
}
