/*
 * Keeps dynamic vertex and index chunks in ordinary memory, in a fixed ring of slots picked by
 * sequence number. A caller first obtains a chunk's record with create set, then allocates vertex
 * and index space for the same handle and writes through the returned pointers. Advancing sets the
 * chunk's offsets, and drawing does nothing; the written bytes can be read back through the
 * buffers in the record.
 */
#include "Runtime/Graphics/Mesh/CpuDynamicVBO.h"

struct CpuDynamicVBO::Block : GfxBuffer
{
    dynamic_array<uint8_t, 16> bytes;
};

struct CpuDynamicVBO::Slot
{
    // The handle the slot holds (no chunk while the sequence number is kNoChunk).
    uint32_t sequenceIndex = DynamicVBOChunkHandle::kNoChunk;
    uint32_t frameWord = 0;
    DynamicVBOChunkRecord record;
    Block vertices;
    Block indices;
};

CpuDynamicVBO::CpuDynamicVBO(MemLabelId label) : m_Slots(std::make_unique<Slot[]>(kSlotCount))
{
    for (uint32_t i = 0; i < kSlotCount; ++i)
    {
        m_Slots[i].vertices.bytes.set_memory_label(label);
        m_Slots[i].indices.bytes.set_memory_label(label);
    }
}

// Defined here, where Slot is a complete type, as destroying the slot array requires.
CpuDynamicVBO::~CpuDynamicVBO() = default;

CpuDynamicVBO::Slot* CpuDynamicVBO::FindSlot(const DynamicVBOChunkHandle& handle)
{
    if (handle.sequenceIndex == DynamicVBOChunkHandle::kNoChunk)
        return nullptr;
    Slot& slot = m_Slots[handle.sequenceIndex % kSlotCount];
    // Both parts of the handle must match, so a handle whose slot has since been taken over finds
    // nothing.
    return slot.sequenceIndex == handle.sequenceIndex && slot.frameWord == handle.frameWord ? &slot : nullptr;
}

DynamicVBOChunkRecord* CpuDynamicVBO::GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create)
{
    if (Slot* slot = FindSlot(handle))
        return &slot->record;
    if (!create || handle.sequenceIndex == DynamicVBOChunkHandle::kNoChunk)
        return nullptr;
    // Sequence numbers kSlotCount apart share a slot, and the newer chunk evicts the older.
    // Resetting the record drops its buffer pointers until space is allocated again.
    Slot& slot = m_Slots[handle.sequenceIndex % kSlotCount];
    slot.sequenceIndex = handle.sequenceIndex;
    slot.frameWord = handle.frameWord;
    slot.record = DynamicVBOChunkRecord();
    return &slot.record;
}

const uint8_t* CpuDynamicVBO::GetBlockBytes(const GfxBuffer* block)
{
    // The downcast holds only for buffers that Fill put into a record.
    return block != nullptr ? static_cast<const Block*>(block)->bytes.data() : nullptr;
}

void* CpuDynamicVBO::Fill(Block& block, uint64_t bytes, GfxBuffer*& recordBuffer)
{
    // Cleared first, so a refused size does not leave the record pointing at an earlier
    // allocation. Sizes beyond 32 bits are refused because the buffer description stores its size
    // in 32.
    recordBuffer = nullptr;
    if (bytes > UINT32_MAX)
        return nullptr;
    block.bytes.resize_uninitialized(size_t(bytes));
    block.desc.size = uint32_t(bytes);
    recordBuffer = &block;
    return block.bytes.data();
}

void* CpuDynamicVBO::AllocateVertexSpace(uint64_t bytes, DynamicVBOChunkHandle& handle)
{
    Slot* slot = FindSlot(handle);
    return slot != nullptr ? Fill(slot->vertices, bytes, slot->record.vertexBuffer) : nullptr;
}

void* CpuDynamicVBO::AllocateIndexSpace(uint64_t bytes, DynamicVBOChunkHandle& handle)
{
    Slot* slot = FindSlot(handle);
    return slot != nullptr ? Fill(slot->indices, bytes, slot->record.indexBuffer) : nullptr;
}

void CpuDynamicVBO::DrawBuffers(const DynamicVBOChunkHandle&, VertexDeclaration*, const DrawBuffersRange*, int, uint32_t, uint32_t)
{
}

void CpuDynamicVBO::AdvanceAndUpload(const DynamicVBOChunkHandle& handle, uint32_t, uint32_t)
{
    // Every space is a block of its own, starting at its first byte.
    if (DynamicVBOChunkRecord* record = GetChunkRecord(handle, false))
    {
        record->vertexByteOffset = 0;
        record->indexByteOffset = 0;
    }
}
