#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/Metal/MetalScratchBuffer.h"
#include "Runtime/Utilities/DynamicArray.h"

class GfxDeviceMetalBase;

// The Metal device's dynamic VBO: chunk bytes are carved from the device's main scratch pool (each
// allocation aligned to the chunk's vertex stride, so a chunk starts on a whole vertex) and drawn
// straight from it through two buffer wrappers; nothing is copied again. Records are indexed by
// the handle's chunk index and dropped at each NewFrame, so a handle serves only in its frame; a
// handle whose index lies outside the list finds no record and draws nothing. Device thread.
class MetalDynamicVBO : public DynamicVBO
{
public:
    // Chunk indices beyond this in one frame are refused (a producer that never ends a frame).
    static constexpr uint32_t kMaxChunksPerFrame = 1u << 20;

    MetalDynamicVBO(GfxDeviceMetalBase& device, MetalScratchBuffer& scratch);
    ~MetalDynamicVBO() override;

    void NewFrame(uint32_t frame) override;
    DynamicVBOChunkRecord* GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create) override;
    size_t GetRecordCount() const { return m_Records.size(); }

protected:
    void* AllocateVertexSpace(uint64_t bytes, DynamicVBOChunkHandle& handle) override;
    void* AllocateIndexSpace(uint64_t bytes, DynamicVBOChunkHandle& handle) override;
    void DrawBuffers(const DynamicVBOChunkHandle& handle, VertexDeclaration* declaration, const DrawBuffersRange* ranges, int rangeCount,
                     uint32_t stride, uint32_t indexSize) override;
    void AdvanceAndUpload(const DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices) override;

private:
    struct Record
    {
        DynamicVBOChunkRecord shape;
        ScratchAllocation vertices;
        ScratchAllocation indices;
    };
    Record* Find(const DynamicVBOChunkHandle& handle);
    void* Allocate(uint64_t bytes, DynamicVBOChunkHandle& handle, bool indices);

    GfxDeviceMetalBase& m_Device;
    MetalScratchBuffer& m_Scratch;
    // Pointers: a record's place never moves while the list grows.
    dynamic_array<Record*> m_Records{kMemRenderer};
};
