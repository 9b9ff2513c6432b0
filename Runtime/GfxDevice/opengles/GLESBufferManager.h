#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"

// Pools of GL buffers by usage kind and capacity. A released buffer the GPU may still read waits
// in the pending list until the completed frame passes its last use, tracked with one sync fence
// per frame where the driver has them and with a four-frame lag where it does not; so no CPU
// write waits for the GPU. Pooled buffers age out by a size-weighted idle rule every tenth frame.
// One per process for the device (Get), or made directly by tests. No lock: acquire, release and
// AdvanceFrame run on the thread that owns the GL context.
class GLESBufferManager
{
public:
    explicit GLESBufferManager(GLESApiLayer& api);
    ~GLESBufferManager();
    GLESBufferManager(const GLESBufferManager&) = delete;
    GLESBufferManager& operator=(const GLESBufferManager&) = delete;

    // The device's manager, made on first use over the current API layer.
    static GLESBufferManager& Get();
    static void DestroyInstance();

    // A buffer of at least size bytes: the smallest pooled one up to 1.5 times the size (exactly
    // the size for compute buffers), else a new one. Zero-filled when clear is set.
    DataBufferGLES* Acquire(uint64_t size, uint32_t usage, bool clear);
    void Release(DataBufferGLES* buffer);
    // Once per frame, at its end: fences, the completed frame, reclaim and every tenth frame eviction.
    void AdvanceFrame();
    // Deletes every pending and pooled buffer.
    void DestroyAll();

    GLESApiLayer& GetApi() const { return m_Api; }
    uint32_t GetCurrentFrame() const { return m_CurrentFrame; }
    // Where the counter lives, for buffers that copy it on every use.
    const uint32_t* GetCurrentFrameCounter() const { return &m_CurrentFrame; }
    uint32_t GetCompletedFrame() const { return m_CompletedFrame; }
    size_t GetPendingCount() const { return m_Pending.size(); }
    size_t GetPooledCount(uint32_t usage) const;
    size_t GetFenceCount() const { return m_Fences.size(); }

private:
    struct Fence
    {
        GLsync sync;
        uint32_t frame;
    };

    void Reclaim();
    void Evict();

    GLESApiLayer& m_Api;
    uint32_t m_CurrentFrame;
    uint32_t m_CompletedFrame;
    std::vector<DataBufferGLES*> m_Pending;
    std::multimap<uint64_t, DataBufferGLES*> m_Pools[kGLESBufferUsageCount];
    // Oldest first.
    std::vector<Fence> m_Fences;
};
