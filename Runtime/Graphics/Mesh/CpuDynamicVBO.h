#pragma once
#include <cstdint>
#include <memory>
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Memory/MemoryLabels.h"

// Dynamic-buffer storage in CPU memory, for devices that draw nothing on a GPU (the null device,
// the recording device of the tests). It keeps its own ring of chunk slots instead of the shared
// tables: a handle's slot is its sequence number modulo the ring size, holding the chunk's record
// and a vertex and an index block that are reused. So the memory stays bounded and a steady
// producer allocates nothing, also where no frame ever ends (tools, benchmarks); a chunk's pointers
// and record stay valid until as many chunks as the ring holds were acquired after it. DrawBuffers
// draws nothing here; a derived storage reads the submitted chunk back with GetBlockBytes. Used on
// the device's owner thread.
class CpuDynamicVBO : public DynamicVBO
{
public:
    static constexpr uint32_t kSlotCount = 1024;

    explicit CpuDynamicVBO(MemLabelId label);
    ~CpuDynamicVBO() override;

    DynamicVBOChunkRecord* GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create) override;

    // The bytes of a block a chunk record points at (null for none).
    static const uint8_t* GetBlockBytes(const GfxBuffer* block);

protected:
    void* AllocateVertexSpace(uint64_t bytes, DynamicVBOChunkHandle& handle) override;
    void* AllocateIndexSpace(uint64_t bytes, DynamicVBOChunkHandle& handle) override;
    void DrawBuffers(const DynamicVBOChunkHandle& handle, VertexDeclaration* declaration, const DrawBuffersRange* ranges, int rangeCount,
                     uint32_t stride, uint32_t indexSize) override;
    void AdvanceAndUpload(const DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices) override;

private:
    struct Block;
    struct Slot;
    Slot* FindSlot(const DynamicVBOChunkHandle& handle);
    static void* Fill(Block& block, uint64_t bytes, GfxBuffer*& recordBuffer);

    std::unique_ptr<Slot[]> m_Slots;
};
