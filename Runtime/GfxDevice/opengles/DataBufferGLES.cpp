/*
 * Backs one pooled GL buffer with storage made on demand: a new object may hold just a capacity
 * and a usage, and the first upload, map, copy or clear runs Allocate, which creates the GL name.
 * The usage picks the hint and the binding that go with the calls to the owner's API layer. Writes
 * stamp the last-write frame, while MarkUsed stamps the last-use frame that IsInFlight compares
 * with the manager's completed frame. Nothing here waits for the GPU, so callers check IsInFlight
 * before they rewrite a buffer.
 */
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESBufferManager.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// Indexed by DataBufferGLESUsage, so the order must follow the enum: entry 3, the vertex copy
// usage, is GL_STATIC_COPY.
const GLenum kUsageHints[kGLESBufferUsageCount] = {
    GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_COPY, GL_STATIC_DRAW,  GL_DYNAMIC_DRAW,
    GL_STREAM_DRAW, GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW,
};
}

GLenum DataBufferGLES::GetUsageHint(uint32_t usage)
{
    if (usage >= kGLESBufferUsageCount)
    {
        PrintfConsole("ERROR: Invalid DataBufferGLES usage: %d\n", int(usage));
        return GL_DYNAMIC_DRAW;
    }
    return kUsageHints[usage];
}

int DataBufferGLES::GetUploadBindingIndex(uint32_t usage)
{
    const GraphicsCapsGLES& caps = GraphicsCaps::Instance().gles;
    const int copyOrArray = caps.hasCopyBuffer ? kGLESBufferCopyWrite : kGLESBufferArray;
    const bool ownTargets = !caps.buffersUseUploadTarget;
    // Usages 0 to 2 are the vertex kinds and 4 to 6 below the index kinds. The others, 3 and 7
    // upwards, go through copy-write, or through the array binding where copy buffers are lacking.
    if (usage <= kGLESBufferUsageVertexStream)
        return ownTargets ? kGLESBufferArray : copyOrArray;
    if (usage >= kGLESBufferUsageIndexStatic && usage <= kGLESBufferUsageIndexStream)
        return ownTargets ? kGLESBufferElementArray : (caps.hasCopyBuffer ? kGLESBufferCopyWrite : kGLESBufferElementArray);
    return copyOrArray;
}

DataBufferGLES::DataBufferGLES(GLESBufferManager& owner, uint64_t capacity, uint32_t usage, bool clear)
    : m_Owner(owner), m_OwnerFrame(owner.GetCurrentFrameCounter()), m_Name(0), m_Capacity(capacity), m_Usage(usage), m_UsageHint(GetUsageHint(usage)),
      m_StorageAllocated(false), m_MappedReadOnly(false), m_AllocationFrame(0), m_LastWriteFrame(0), m_LastUseFrame(0)
{
    if (clear)
    {
        Allocate(capacity, nullptr);
        Clear();
    }
}

DataBufferGLES::~DataBufferGLES()
{
    if (m_Name != 0)
        Api().DeleteBuffer(m_Name);
}

GLESApiLayer& DataBufferGLES::Api() const
{
    return m_Owner.GetApi();
}

void DataBufferGLES::Release()
{
    m_Owner.Release(this);
}

void DataBufferGLES::Allocate(uint64_t size, const void* data)
{
    const int binding = GetUploadBindingIndex(m_Usage);
    if (m_Name == 0)
        m_Name = Api().CreateBuffer(binding, size, data, m_UsageHint);
    else
        Api().RespecifyBuffer(m_Name, binding, size, data, m_UsageHint);
    // The capacity follows the new size, also when that is smaller than before.
    m_Capacity = size;
    m_AllocationFrame = m_Owner.GetCurrentFrame();
    m_StorageAllocated = true;
}

// Growing passes no data and copies nothing over, so callers must not count on the old contents
// afterwards.
void DataBufferGLES::EnsureStorage(uint64_t size)
{
    if (!m_StorageAllocated || m_Capacity < size)
        Allocate(size, nullptr);
}

void DataBufferGLES::Upload(uint64_t offset, uint64_t size, const void* data)
{
    // A first upload that covers the whole capacity creates the store and fills it in one call.
    // For a capacity of 256, an upload of 64 bytes instead allocates all 256 and then writes the
    // 64.
    if (!m_StorageAllocated && offset == 0 && size == m_Capacity)
        Allocate(size, data);
    else
    {
        if (!m_StorageAllocated)
            Allocate(m_Capacity, nullptr);
        if (data != nullptr)
            Api().UploadBufferSubData(m_Name, GetUploadBindingIndex(m_Usage), offset, size, data);
    }
    m_LastWriteFrame = m_Owner.GetCurrentFrame();
}

void* DataBufferGLES::Map(uint64_t offset, uint64_t length, GLbitfield access)
{
    if (!m_StorageAllocated)
        Allocate(m_Capacity, nullptr);
    void* pointer = Api().MapBuffer(m_Name, GetUploadBindingIndex(m_Usage), offset, length, access);
    // Remembered for Unmap, which leaves the last-write frame alone after a purely read-only
    // mapping.
    m_MappedReadOnly = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
    return pointer;
}

void DataBufferGLES::Flush(uint64_t offset, uint64_t length)
{
    if (GraphicsCaps::Instance().gles.hasMapBufferRange)
        Api().FlushMappedBuffer(m_Name, GetUploadBindingIndex(m_Usage), offset, length);
}

void DataBufferGLES::Unmap()
{
    Api().UnmapBuffer(m_Name, GetUploadBindingIndex(m_Usage));
    if (!m_MappedReadOnly)
        m_LastWriteFrame = m_Owner.GetCurrentFrame();
}

void DataBufferGLES::CopyFrom(DataBufferGLES& source, uint64_t sourceOffset, uint64_t destinationOffset, uint64_t size)
{
    // Only the destination gets storage on demand; the source must already have its own.
    if (!m_StorageAllocated)
        Allocate(m_Capacity, nullptr);
    Api().CopyBuffer(source.m_Name, m_Name, sourceOffset, destinationOffset, size);
    m_LastWriteFrame = m_Owner.GetCurrentFrame();
}

void DataBufferGLES::Clear()
{
    if (!m_StorageAllocated)
        Allocate(m_Capacity, nullptr);
    Api().ClearBuffer(m_Name, GetUploadBindingIndex(m_Usage), 0, m_Capacity);
    m_LastWriteFrame = m_Owner.GetCurrentFrame();
}

void DataBufferGLES::MarkWritten()
{
    m_LastWriteFrame = m_Owner.GetCurrentFrame();
}

bool DataBufferGLES::IsInFlight() const
{
    // With a last use in frame 7 and the current frame at 8, the buffer is in flight while the
    // completed frame is 6 or less, and free once it reaches 7.
    return m_Owner.GetCurrentFrame() >= m_LastUseFrame && m_Owner.GetCompletedFrame() < m_LastUseFrame;
}
