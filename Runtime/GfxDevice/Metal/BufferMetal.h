#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Metal/MetalScratchBuffer.h"
#include "Runtime/Utilities/CoreString.h"

namespace metalsw
{
class MTLCommandBuffer;
}
class BufferMetal;

// The device's compute buffers by their ID, for the binding code.
typedef std::map<uint32_t, BufferMetal*> MetalComputeBufferMap;

// The Metal form of a device buffer: one allocation from a scratch pool the buffer owns. A buffer
// that may be written while the GPU reads it (dynamic or compute, and owning its memory) never
// waits and never writes memory of an unfinished frame: each CPU write moves it to a fresh
// allocation of its pool and carries the old bytes over. Compute buffers carry a 4-byte counter
// before their data and start zero-filled. A wrapper (the dynamic VBO's) holds an allocation
// somebody else owns. Created on any thread; used on the device's thread.
class BufferMetal : public GfxBuffer
{
public:
    explicit BufferMetal(const GfxBufferDesc& description);
    ~BufferMetal();
    BufferMetal(const BufferMetal&) = delete;
    BufferMetal& operator=(const BufferMetal&) = delete;

    // Makes the buffer's memory anew (a wrapper none); with data the whole buffer is written from
    // it. Compute buffers enter computeBuffers under their ID (when given) and start zero-filled.
    void Initialize(const void* data, bool wrapper, MetalComputeBufferMap* computeBuffers);
    // Writes the whole buffer (size 0: the pool's default size) from data; false when nothing was
    // written (no data, or no memory yet).
    bool WriteWhole(const void* data, size_t size);
    // A pointer for writing size bytes (0: to the end) at offset, after the move a reallocating
    // buffer makes; null when the range lies outside the buffer or there is no memory.
    void* BeginWrite(size_t offset, size_t size);
    void EndWrite();
    // Gives the memory back (the pool keeps what an unfinished frame may read) and leaves the map.
    void Reset();
    void SetName(const char* name);
    // The current Metal buffer, stamped as used in this frame.
    metalsw::MTLBuffer* GetNativeBuffer();
    // The writers of the GPU the compute operations wait for; replaced references are released.
    void SetLastContentWriter(metalsw::MTLCommandBuffer* writer);
    void SetLastCounterWriter(metalsw::MTLCommandBuffer* writer);
    metalsw::MTLCommandBuffer* GetLastContentWriter() const { return m_LastContentWriter; }
    metalsw::MTLCommandBuffer* GetLastCounterWriter() const { return m_LastCounterWriter; }
    void StampFrame();

    // The CPU bytes of size bytes at offset into the buffer's data (after a counter), or null when
    // they do not all lie in it.
    const uint8_t* DataBytesAt(uint64_t offset, uint64_t size) const;
    const ScratchAllocation& GetAllocation() const { return m_Allocation; }
    ScratchAllocation& GetAllocation() { return m_Allocation; }
    MetalScratchBuffer* GetStorage() const { return m_Storage; }
    bool IsCompute() const { return (desc.target & 0x7C) != 0; }
    bool HasCounter() const { return m_HasCounter; }
    bool ReallocatesOnWrite() const { return m_ReallocateOnWrite; }
    bool OwnsStorage() const { return m_OwnsStorage; }
    uint64_t GetDataOffset() const { return m_DataOffset; }
    uint64_t GetWrittenOffset() const { return m_WrittenOffset; }
    uint64_t GetWrittenSize() const { return m_WrittenSize; }
    bool IsGpuWritePending() const { return m_GpuWritePending; }
    void SetGpuWritePending(bool pending) { m_GpuWritePending = pending; }
    const core::string& GetName() const { return m_Name; }

private:
    void ApplyLabel();

    ScratchAllocation m_Allocation;
    MetalScratchBuffer* m_Storage = nullptr;
    uint64_t m_WrittenOffset = ~uint64_t(0);
    uint64_t m_WrittenSize = ~uint64_t(0);
    core::string m_Name;
    bool m_ReallocateOnWrite = false;
    bool m_OwnsStorage = true;
    uint64_t m_DataOffset = 0;
    metalsw::MTLCommandBuffer* m_LastContentWriter = nullptr;
    metalsw::MTLCommandBuffer* m_LastCounterWriter = nullptr;
    bool m_GpuWritePending = false;
    bool m_HasCounter = false;
    MetalComputeBufferMap* m_ComputeBuffers = nullptr;
};
