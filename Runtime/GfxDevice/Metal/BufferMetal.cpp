#include "Runtime/GfxDevice/Metal/BufferMetal.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"

BufferMetal::BufferMetal(const GfxBufferDesc& description)
{
    desc = description;
}

BufferMetal::~BufferMetal()
{
    Reset();
}

void BufferMetal::Reset()
{
    m_Allocation.Clear();
    m_WrittenOffset = m_WrittenSize = ~uint64_t(0);
    metalsw::Release(m_LastContentWriter);
    metalsw::Release(m_LastCounterWriter);
    m_LastContentWriter = m_LastCounterWriter = nullptr;
    m_DataOffset = 0;
    if (m_Storage != nullptr)
        ZELKO_DELETE(m_Storage, kMemGfxDevice);
    if (IsCompute() && m_ComputeBuffers != nullptr)
    {
        auto found = m_ComputeBuffers->find(desc.id);
        if (found != m_ComputeBuffers->end() && found->second == this)
            m_ComputeBuffers->erase(found);
    }
}

void BufferMetal::Initialize(const void* data, bool wrapper, MetalComputeBufferMap* computeBuffers)
{
    Reset();
    m_OwnsStorage = !wrapper;
    uint64_t size = desc.size;
    if (size == 0)
    {
        PrintfConsole("Metal: buffer with 0 size was requested\n");
        size = 1;
    }
    m_HasCounter = (desc.target & 0x30) != 0;
    const bool compute = IsCompute();
    m_ReallocateOnWrite = m_OwnsStorage && (desc.usage != 0 || compute);
    if (compute)
    {
        size += 4;
        m_DataOffset = 4;
    }
    // Pools have 32-bit sizes: a larger buffer gets no memory and every write of it is refused.
    if (m_OwnsStorage && size <= UINT32_MAX)
    {
        const bool reallocating = m_ReallocateOnWrite;
        m_Storage = ZELKO_NEW(MetalScratchBuffer, kMemGfxDevice)(compute ? 4 : 1, uint32_t(size), reallocating ? 16 : 1, reallocating ? 4 : 1,
                                                                 GetMetalRetiredScratch());
        // The caller's data holds the description's size: the bytes written from it. A compute
        // buffer's data is not kept (it starts zero-filled), so it is not read either.
        const bool writesData = data != nullptr && !compute && desc.size != 0;
        if (!writesData || !m_ReallocateOnWrite)
            m_Storage->Allocate(size_t(size), &m_Allocation, 1);
        if (writesData)
            WriteWhole(data, size_t(desc.size));
    }
    if (compute)
    {
        char name[32];
        snprintf(name, sizeof(name), "Compute_%u", desc.id);
        m_Name = name;
        ApplyLabel();
        // A compute buffer starts zero-filled, counter and data, whatever data was given.
        if (m_Allocation.contents != nullptr)
            memset(m_Allocation.contents + m_Allocation.offset, 0, m_Allocation.size);
        m_ComputeBuffers = computeBuffers;
        if (m_ComputeBuffers != nullptr)
            (*m_ComputeBuffers)[desc.id] = this;
    }
}

bool BufferMetal::WriteWhole(const void* data, size_t size)
{
    if (data == nullptr || m_Storage == nullptr)
        return false;
    if (size == 0)
        size = m_Storage->GetDefaultSize();
    void* target = BeginWrite(0, size);
    if (target == nullptr)
        return false;
    memcpy(target, data, size);
    StampFrame();
    m_WrittenOffset = m_WrittenSize = ~uint64_t(0);
    return true;
}

void* BufferMetal::BeginWrite(size_t offset, size_t size)
{
    const uint64_t capacity = m_Storage != nullptr ? m_Storage->GetDefaultSize() : m_Allocation.size;
    if (offset > capacity)
        return nullptr;
    if (size == 0)
        size = size_t(capacity - offset);
    // A range past the buffer would write another allocation's bytes: refused.
    if (size > capacity - offset)
        return nullptr;
    if (m_ReallocateOnWrite && m_Storage != nullptr &&
        (m_Allocation.buffer == nullptr || m_Allocation.frame >= GetCompletedFrameIndex()))
    {
        // The GPU may still read the current bytes: move to fresh memory, carrying them over. The
        // range about to be written is the caller's to fill, so only the bytes around it are
        // carried (MetalBufferWrite measures a whole-buffer write a frame).
        const ScratchAllocation previous = m_Allocation;
        m_Storage->Update();
        if (m_Storage->Allocate(m_Storage->GetDefaultSize(), &m_Allocation, 1) == nullptr)
            return nullptr;
        if (previous.contents != nullptr)
        {
            const size_t carried = std::min(previous.size, m_Allocation.size);
            uint8_t* to = m_Allocation.contents + m_Allocation.offset;
            const uint8_t* from = previous.contents + previous.offset;
            memcpy(to, from, std::min(offset, carried));
            if (offset + size < carried)
                memcpy(to + offset + size, from + offset + size, carried - offset - size);
        }
        ApplyLabel();
    }
    if (m_Allocation.contents == nullptr)
        return nullptr;
    m_WrittenOffset = offset;
    m_WrittenSize = size;
    return m_Allocation.contents + m_Allocation.offset + offset;
}

void BufferMetal::EndWrite()
{
    StampFrame();
    m_WrittenOffset = m_WrittenSize = ~uint64_t(0);
}

void BufferMetal::StampFrame()
{
    m_Allocation.frame = GetCurrentFrameIndex();
}

void BufferMetal::SetName(const char* name)
{
    if (name != nullptr)
        m_Name = name;
    ApplyLabel();
}

void BufferMetal::ApplyLabel()
{
    if (m_Allocation.buffer != nullptr && !m_Name.empty())
        m_Allocation.buffer->setLabel(m_Name.c_str());
}

metalsw::MTLBuffer* BufferMetal::GetNativeBuffer()
{
    StampFrame();
    return metalsw::Autorelease(metalsw::Retain(m_Allocation.buffer));
}

void BufferMetal::SetLastContentWriter(metalsw::MTLCommandBuffer* writer)
{
    metalsw::Assign(m_LastContentWriter, writer);
}

void BufferMetal::SetLastCounterWriter(metalsw::MTLCommandBuffer* writer)
{
    metalsw::Assign(m_LastCounterWriter, writer);
}

const uint8_t* BufferMetal::DataBytesAt(uint64_t offset, uint64_t size) const
{
    // Offsets come from scripts: each sum is checked against both the data and the allocation.
    const uint64_t start = m_DataOffset + offset;
    if (m_Allocation.contents == nullptr || offset > desc.size || size > desc.size - offset || start + size > m_Allocation.size)
        return nullptr;
    return m_Allocation.contents + m_Allocation.offset + start;
}
