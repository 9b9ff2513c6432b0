#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"

class DataBufferGLES;
class GLESBufferManager;

// The OpenGL ES device's GfxBuffer (vertex, index and compute buffers). Its bytes live in GL
// buffers taken from the buffer manager, never in a GL name of its own: a write to a buffer the
// GPU may still read takes a fresh one instead, so the CPU never waits. Compute buffers with a
// counter get a 4-byte counter buffer beside it. Used on the thread that owns the GL context.
class BufferGLES : public GfxBuffer
{
public:
    BufferGLES(GLESBufferManager& buffers, const GfxBufferDesc& description);
    ~BufferGLES();
    BufferGLES(const BufferGLES&) = delete;
    BufferGLES& operator=(const BufferGLES&) = delete;

    // The usage kind of a description: compute bits 9, index 4 + mode (mode 1 from 3 on), vertex
    // the mode (1 from 4 on), anything else 0.
    static uint32_t GetUsageKind(const GfxBufferDesc& description);

    // Storage for the whole size, filled with data when given.
    void GiveStorage(const void* data);
    // slot 0 the main buffer, 1 the counter: kept when large enough and not in flight, else
    // replaced by a fresh one (zero-filled for compute buffers).
    DataBufferGLES* EnsureDataBuffer(int slot, uint64_t size, uint32_t usage);

    DataBufferGLES* GetDataBuffer() const { return m_Data[0]; }
    DataBufferGLES* GetCounterBuffer() const { return m_Data[1]; }
    uint32_t GetUsage() const { return m_Usage; }
    bool IsCompute() const { return (desc.target & kComputeTargets) != 0; }
    bool IsIndirectArguments() const { return (desc.target & kIndirectArgumentsTarget) != 0; }
    // The compute record; null for a buffer that is not a compute buffer.
    ComputeBufferRecordGLES* GetComputeRecord() { return IsCompute() ? &m_Compute : nullptr; }
    // The buffer's own counter store, made zero-filled when missing (never replaced: it holds
    // the count while the counter is not in the shared buffer).
    DataBufferGLES* GetOrCreateCounterStore();

    static constexpr uint32_t kComputeTargets = 0x7C;
    static constexpr uint32_t kCounterTargets = 0x30;
    static constexpr uint32_t kIndirectArgumentsTarget = 0x40;

private:
    GLESBufferManager& m_Buffers;
    DataBufferGLES* m_Data[2];
    uint32_t m_Usage;
    ComputeBufferRecordGLES m_Compute;
};
