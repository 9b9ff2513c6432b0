#pragma once
#include <cstddef>
#include <cstdint>

class GfxDevice;
struct GfxBuffer;

// A GPU buffer that compute kernels read and write: count elements of stride bytes. It is in the
// list of all compute buffers from construction to destruction, and owns its device buffer while
// the device supports compute (none otherwise, and every operation then does nothing). Its
// buffer id comes from the real device once and goes back to it at destruction. Sizes are 64-bit;
// one the device cannot address makes no device buffer. Main thread.
class ComputeBuffer
{
public:
    // Type bits: 0 raw, 1 append, 2 counter, 8 indirect arguments (1 and 2 carry a counter).
    static constexpr uint32_t kTypeRaw = 1u << 0;
    static constexpr uint32_t kTypeAppend = 1u << 1;
    static constexpr uint32_t kTypeCounter = 1u << 2;
    static constexpr uint32_t kTypeIndirectArguments = 1u << 8;

    ComputeBuffer(uint64_t count, uint64_t stride, uint32_t typeFlags);
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    void CreateGPUBuffer();
    void ReleaseGPUBuffer();
    void SetData(GfxDevice& device, const void* data, uint64_t bytes, uint64_t offset);
    void SetCounterValue(uint32_t value);
    static void CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t offset);

    // The device usage bits of the type bits.
    static uint32_t UsageOfType(uint32_t typeFlags);
    bool HasCounter() const { return (m_TypeFlags & (kTypeAppend | kTypeCounter)) != 0; }
    uint64_t GetCount() const { return m_Count; }
    uint64_t GetStride() const { return m_Stride; }
    uint32_t GetBufferID() const { return m_BufferID; }
    uint32_t GetTypeFlags() const { return m_TypeFlags; }
    GfxBuffer* GetGPUBuffer() const { return m_GPUBuffer; }
    // The first of the list of all compute buffers, and the next after this one.
    static ComputeBuffer* GetFirst();
    ComputeBuffer* GetNext() const { return m_Next; }

private:
    uint64_t m_Count;
    uint64_t m_Stride;
    uint32_t m_BufferID = 0;
    uint32_t m_TypeFlags;
    GfxBuffer* m_GPUBuffer = nullptr;
    ComputeBuffer* m_Previous = nullptr;
    ComputeBuffer* m_Next = nullptr;
    ComputeBuffer** m_Owner = nullptr;
};
