/*
 * Lays out data as blocks in one growing byte array, linked by offsets measured from the slot that
 * holds them, so the result does not depend on its address. Values go to the open block on top of
 * a stack. WriteOffsetPointer stores the distance to where the next block will start and marks
 * that one is needed; the next value placed opens it, so the two steps must follow each other with
 * the same alignment.
 */
#include "Runtime/Serialization/BlobWriteTransfer.h"
#include <cstring>
#include "Runtime/Logging/LogAssert.h"

// The first value needs no offset pointer before it, since a new block is marked as needed from
// the start.
BlobWriteTransfer::BlobWriteTransfer(uint32_t flags, dynamic_array<uint8_t>* output, int32_t buildTarget)
    : m_Flags(flags), m_UserData(nullptr), m_Output(output), m_BuildTarget(buildTarget), m_NewBlockNeeded(true),
      m_WideOffsets(buildTarget == 19 || buildTarget == 24 || buildTarget == 25 || buildTarget == -2), m_Blocks(kMemTempAlloc)
{
}

void BlobWriteTransfer::PushBlock(uint64_t size, const void* source, uint64_t alignment)
{
    // Rounds up, for powers of two only: size 13 with alignment 8 gives 16. The fill below starts
    // at the old size, so the gap is zeroed too.
    const uint64_t start = (uint64_t(m_Output->size()) + alignment - 1) & ~(alignment - 1);
    m_Blocks.push_back(Block{start, 0, source, size});
    const size_t oldSize = m_Output->size();
    m_Output->resize_uninitialized(size_t(start + size));
    memset(m_Output->data() + oldSize, 0, m_Output->size() - oldSize);
    m_NewBlockNeeded = false;
}

void BlobWriteTransfer::PopBlock()
{
    if (m_Blocks.empty())
    {
        AssertString("BlobWriteTransfer::PopBlock without an open block");
        return;
    }
    m_Blocks.pop_back();
}

void BlobWriteTransfer::AlignWrite(uint64_t alignment)
{
    if (m_Blocks.empty())
        return;
    Block& block = m_Blocks.back();
    const uint64_t at = block.start + block.writeOffset;
    block.writeOffset += ((at + alignment - 1) & ~(alignment - 1)) - at;
}

void BlobWriteTransfer::PlaceBytes(const void* data, uint64_t size, uint64_t alignment)
{
    const bool opened = m_NewBlockNeeded;
    if (opened)
        PushBlock(size, data, alignment);
    AlignWrite(alignment);
    Block& block = m_Blocks.back();
    if (block.writeOffset + size > block.size)
    {
        AssertString("BlobWriteTransfer: value outside its block");
        return;
    }
    memcpy(m_Output->data() + block.start + block.writeOffset, data, size_t(size));
    block.writeOffset += size;
    if (opened)
        PopBlock();
}

void BlobWriteTransfer::WriteOffsetPointer(bool present, uint64_t alignment)
{
    m_NewBlockNeeded = present;
    if (m_Blocks.empty())
    {
        AssertString("BlobWriteTransfer::WriteOffsetPointer without an open block");
        return;
    }
    Block& block = m_Blocks.back();
    const uint64_t target = (uint64_t(m_Output->size()) + alignment - 1) & ~(alignment - 1);
    const uint64_t slot = block.start + block.writeOffset;
    // With 20 bytes written, alignment 8 and the slot at 12, the target is 24 and the offset 12; 0
    // stands for an absent target.
    const int64_t offset = present ? int64_t(target) - int64_t(slot) : 0;
    const uint64_t width = m_WideOffsets ? 8 : 4;
    if (block.writeOffset + width > block.size)
    {
        AssertString("BlobWriteTransfer: offset pointer outside its block");
        return;
    }
    if (m_WideOffsets)
        memcpy(m_Output->data() + slot, &offset, 8);
    else
    {
        const int32_t narrow = int32_t(offset);
        memcpy(m_Output->data() + slot, &narrow, 4);
    }
    block.writeOffset += width;
    ++m_OffsetPointersWritten;
}

// Looks for an earlier copy of the bytes added since previousEnd; on a match it cuts them off and
// points the slot at that copy.
bool BlobWriteTransfer::ShareIdenticalBlock(uint64_t previousEnd, uint64_t slot, uint64_t alignment)
{
    const uint64_t start = (previousEnd + alignment - 1) & ~(alignment - 1);
    const uint64_t end = m_Output->size();
    const uint64_t length = end - start;
    if (length == 0)
        return false;
    const uint8_t* bytes = m_Output->data();
    // Candidates must end at or before the new bytes: with start 24, length 16 and alignment 8,
    // positions 0 and 8 are tried.
    for (uint64_t at = 0; at + length <= start; at += alignment)
    {
        if (memcmp(bytes + at, bytes + start, size_t(length)) != 0)
            continue;
        m_Output->resize_uninitialized(size_t(previousEnd));
        const int64_t offset = int64_t(at) - int64_t(slot);
        if (m_WideOffsets)
            memcpy(m_Output->data() + slot, &offset, 8);
        else
        {
            const int32_t narrow = int32_t(offset);
            memcpy(m_Output->data() + slot, &narrow, 4);
        }
        return true;
    }
    return false;
}
