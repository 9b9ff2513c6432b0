#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/opengles/IncludesGLES.h"

class GLESApiLayer;
class GLESBufferManager;

// What a GL buffer is used for; it picks the GL usage hint and the binding it is filled through.
enum DataBufferGLESUsage : uint32_t
{
    kGLESBufferUsageVertexStatic = 0,
    kGLESBufferUsageVertexDynamic = 1,
    kGLESBufferUsageVertexStream = 2,
    kGLESBufferUsageVertexCopy = 3,
    kGLESBufferUsageIndexStatic = 4,
    kGLESBufferUsageIndexDynamic = 5,
    kGLESBufferUsageIndexStream = 6,
    kGLESBufferUsageUnused = 7,
    kGLESBufferUsageConstant = 8,
    kGLESBufferUsageCompute = 9,
    kGLESBufferUsageAtomicCounterScratch = 10,
    kGLESBufferUsageCount = 11
};

// One GL buffer object of a GLESBufferManager's pool, with its usage kind, capacity and the frames
// it was allocated, last written and last used in (copies of the manager's frame counter). It is
// in flight, and must not be rewritten, while the GPU may still read it: from its last use until
// the manager's completed frame passes that use. The GL name exists from the first allocation on.
// Used on the thread that owns the GL context.
class DataBufferGLES
{
public:
    DataBufferGLES(GLESBufferManager& owner, uint64_t capacity, uint32_t usage, bool clear);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    // Hands the buffer back to its manager; the caller no longer holds it.
    void Release();

    void Allocate(uint64_t size, const void* data);
    void EnsureStorage(uint64_t size);
    void Upload(uint64_t offset, uint64_t size, const void* data);
    void* Map(uint64_t offset, uint64_t length, GLbitfield access);
    void Flush(uint64_t offset, uint64_t length);
    void Unmap();
    void CopyFrom(DataBufferGLES& source, uint64_t sourceOffset, uint64_t destinationOffset, uint64_t size);
    // Fills the whole capacity with zeros.
    void Clear();
    void MarkWritten();
    // Inline: every draw marks its buffers.
    void MarkUsed() { m_LastUseFrame = *m_OwnerFrame; }
    bool IsInFlight() const;

    GLuint GetName() const { return m_Name; }
    uint64_t GetCapacity() const { return m_Capacity; }
    uint32_t GetUsage() const { return m_Usage; }
    bool HasStorage() const { return m_StorageAllocated; }
    uint32_t GetLastUseFrame() const { return m_LastUseFrame; }
    uint32_t GetLastWriteFrame() const { return m_LastWriteFrame; }
    // For tests and the manager: the frame the buffer was last used in.
    void SetLastUseFrame(uint32_t frame) { m_LastUseFrame = frame; }

    // The GL usage hint of a kind; an unknown kind is reported on the console and gets GL_DYNAMIC_DRAW.
    static GLenum GetUsageHint(uint32_t usage);
    // The buffer-binding index a kind is filled through.
    static int GetUploadBindingIndex(uint32_t usage);

private:
    GLESApiLayer& Api() const;

    GLESBufferManager& m_Owner;
    // The owner's frame counter.
    const uint32_t* m_OwnerFrame;
    GLuint m_Name;
    uint64_t m_Capacity;
    uint32_t m_Usage;
    GLenum m_UsageHint;
    bool m_StorageAllocated;
    bool m_MappedReadOnly;
    uint32_t m_AllocationFrame;
    uint32_t m_LastWriteFrame;
    uint32_t m_LastUseFrame;
};
