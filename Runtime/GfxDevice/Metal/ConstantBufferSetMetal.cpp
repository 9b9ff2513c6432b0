/*
 * Keeps the values of constant buffers in scratch memory the GPU reads, moving a block to a fresh
 * copy when bound bytes change. Add lists a buffer and marks its block for layout; the next write
 * runs Layout to assign offsets, BindChanged hands the buffers to the encoder, and a later
 * differing write goes through NewCopy. The block's state decides which step runs. boundBytes is
 * the shortcut the inline Write compares against, so whatever moves a copy calls Unbind first.
 * BeginFrame empties the list, so buffers have to be added again for the new frame.
 */
#include "Runtime/GfxDevice/Metal/ConstantBufferSetMetal.h"
#include <cstring>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// Packs a key the way Entry::key is packed. A 16-byte buffer whose name has index 5 gets
// 0x1000000005, so one name used at two sizes makes two keys.
uint64_t SpecialKey(const char* name, uint32_t size)
{
    FastPropertyName id;
    FastPropertyName::InitByName(id, name);
    return (uint64_t(size) << 32) | uint32_t(id.index);
}

// Adding 63 and clearing the low six bits gives the next multiple of 64: 16 becomes 64, 65 becomes
// 128, and 1088, which is 17 times 64, stays.
uint32_t RoundUp64(uint64_t value)
{
    return uint32_t((value + 63) & ~uint64_t(63));
}
}

ConstantBufferSetMetal::ConstantBufferSetMetal() : m_Entries(kMemGfxDevice)
{
}

// Allocation, copyOffset and copySize are kept, so the next Layout starts behind the last copy and
// not over bytes the GPU may still read.
void ConstantBufferSetMetal::Reset()
{
    m_Entries.clear();
    for (Block& block : m_Blocks)
        block.state = kNotInUse;
    m_DrawCallInfo = m_StereoGlobals = m_StereoEyeIndex = -1;
}

int ConstantBufferSetMetal::Add(uint64_t key, uint32_t size, int flag, int stage, int binding)
{
    const int listed = Find(key);
    if (listed >= 0)
    {
        // Offsets and state stay as they are: another stage using a listed buffer costs no new
        // layout.
        if (stage >= 0 && stage < kStageCount)
            m_Entries[listed].bindings[stage] = binding;
        return listed;
    }
    static const uint64_t kDrawCallInfo = SpecialKey("ZelkoDrawCallInfo", 16);
    static const uint64_t kStereoGlobals = SpecialKey("ZelkoStereoGlobals", 1088);
    static const uint64_t kStereoEyeIndex = SpecialKey("ZelkoStereoEyeIndex", 16);
    Entry entry;
    entry.key = key;
    entry.size = size;
    const int index = int(m_Entries.size());
    // These two go to block 4 whatever the flag says, apart from buffers that change less often
    // than per draw.
    if (key == kDrawCallInfo || key == kStereoEyeIndex)
    {
        entry.block = 4;
        (key == kDrawCallInfo ? m_DrawCallInfo : m_StereoEyeIndex) = index;
    }
    else if (flag == 1)
        entry.block = 1;
    else
    {
        entry.block = 0;
        if (key == kStereoGlobals)
            m_StereoGlobals = index;
    }
    // A stage outside 0 to 5 still lists the buffer but records no binding for it.
    if (stage >= 0 && stage < kStageCount)
        entry.bindings[stage] = binding;
    m_Entries.push_back(entry);
    // The block is laid out again: what its bound copy holds no longer stands for it.
    Unbind(entry.block);
    m_Blocks[entry.block].state = kLayoutNeeded;
    return index;
}

int ConstantBufferSetMetal::Find(uint64_t key) const
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].key == key)
            return int(i);
    return -1;
}

void ConstantBufferSetMetal::Resize(int entry, uint32_t size)
{
    // The cast turns a negative index into a huge one, so one compare refuses both ends.
    if (uint32_t(entry) >= m_Entries.size())
        return;
    Entry& resized = m_Entries[size_t(entry)];
    resized.size = size;
    Unbind(resized.block);
    m_Blocks[resized.block].state = kLayoutNeeded;
}

void ConstantBufferSetMetal::Unbind(uint32_t blockIndex)
{
    for (Entry& entry : m_Entries)
        if (entry.block == blockIndex)
            entry.boundBytes = nullptr;
}

bool ConstantBufferSetMetal::Layout(uint32_t blockIndex)
{
    Unbind(blockIndex);
    Block& block = m_Blocks[blockIndex];
    // Steps past the present copy while copySize still holds its length; the GPU may be reading
    // it.
    block.copyOffset += block.copySize;
    uint64_t size = 0;
    for (Entry& entry : m_Entries)
    {
        if (entry.block != blockIndex)
            continue;
        // Buffers of 16, 80 and 1088 bytes land at offsets 0, 64 and 192, and the copy takes 1280
        // bytes.
        entry.offset = uint32_t(size);
        size = RoundUp64(size + entry.size);
    }
    block.copySize = uint32_t(size);
    block.state = kWritten;
    block.unusable = false;
    // After OnCommit the allocation's size is 0, so a block with buffers in it does not fit and
    // takes fresh memory here.
    if (uint64_t(block.copyOffset) + size > block.allocation.size || block.allocation.contents == nullptr)
    {
        // Whole multiples of 256 KiB: a 300 KiB layout asks for 512 KiB. An empty block computes 0
        // and asks for one unit instead.
        const uint64_t wanted = (size + kAllocationSize - 1) / kAllocationSize * kAllocationSize;
        ScratchAllocation fresh;
        if (m_Scratch == nullptr || wanted > UINT32_MAX || m_Scratch->Allocate(size_t(wanted != 0 ? wanted : kAllocationSize), &fresh, 64) == nullptr)
        {
            // Writing on would go through memory this block does not own.
            ErrorString("Metal: no scratch memory for the constant buffers; their values are skipped");
            block.unusable = true;
            block.allocation.Clear();
            block.copyOffset = 0;
            return false;
        }
        block.allocation = fresh;
        block.copyOffset = 0;
    }
    if (block.copyOffset + block.copySize > block.usedOffset)
        block.usedOffset = block.copyOffset + block.copySize;
    return true;
}

// Carries the whole block over, because a write replaces only part of it and the other buffers
// must keep their values in the new copy.
bool ConstantBufferSetMetal::NewCopy(Block& block)
{
    Unbind(uint32_t(&block - m_Blocks));
    const uint8_t* old = CopyBytes(block);
    const uint32_t size = block.copySize;
    // Both the present copy and one behind it must fit: with copyOffset 1024 and size 512 the
    // allocation has to reach 2048.
    if (uint64_t(block.copyOffset) + 2 * uint64_t(size) <= block.allocation.size)
    {
        block.copyOffset += size;
        memmove(CopyBytes(block), old, size);
    }
    else
    {
        // The copy moves to a new allocation; the old one stays alive until its bytes are in.
        const ScratchAllocation previous = block.allocation;
        const uint32_t previousOffset = block.copyOffset;
        block.allocation.Clear();
        block.copySize = 0;
        if (!Layout(uint32_t(&block - m_Blocks)))
            return false;
        // Layout ran over the same entries with the same sizes, so their offsets are unchanged and
        // the bytes can move in one piece.
        memcpy(CopyBytes(block), previous.contents + previous.offset + previousOffset, size);
    }
    if (block.copyOffset + size > block.usedOffset)
        block.usedOffset = block.copyOffset + size;
    block.state = kWritten;
    ++m_CopyCount;
    return true;
}

bool ConstantBufferSetMetal::WriteChanged(int entryIndex, uint32_t offset, const void* data, uint32_t size)
{
    if (entryIndex < 0 || size_t(entryIndex) >= m_Entries.size())
        return false;
    const Entry& entry = m_Entries[entryIndex];
    // Summed in 64 bits, so a large offset cannot wrap round to a small end.
    if (uint64_t(offset) + size > entry.size)
        return false;
    Block& block = m_Blocks[entry.block];
    if (block.state == kNotInUse)
        return false;
    if (block.state == kLayoutNeeded && !Layout(entry.block))
        return false;
    if (block.unusable)
        return false;
    uint8_t* at = CopyBytes(block) + m_Entries[entryIndex].offset + offset;
    // Bytes of a bound copy are not changed in place. NewCopy leaves the block in kWritten, so
    // further writes before the next BindChanged land in that same new copy.
    if (block.state == kBound || block.state == kMustRebind)
    {
        if (size <= 64 && memcmp(at, data, size) == 0)
            return false;
        if (!NewCopy(block))
            return false;
        at = CopyBytes(block) + m_Entries[entryIndex].offset + offset;
    }
    if (size == 4)
        memcpy(at, data, 4);
    else if (size == 8)
        memcpy(at, data, 8);
    else
        memcpy(at, data, size);
    return true;
}

void ConstantBufferSetMetal::BindChanged(BindFunction bind, void* context)
{
    for (const Entry& entry : m_Entries)
    {
        const Block& block = m_Blocks[entry.block];
        if ((block.state != kWritten && block.state != kMustRebind) || block.unusable || block.allocation.buffer == nullptr)
            continue;
        const uint64_t offset = uint64_t(block.allocation.offset) + block.copyOffset + entry.offset;
        // Stages 3 to 5 are not bound here; BindStageToCompute can reach them.
        for (int stage = 0; stage < 3; ++stage)
            if (entry.bindings[stage] >= 0)
                bind(context, stage, entry.bindings[stage], block.allocation.buffer, offset);
    }
    for (Block& block : m_Blocks)
        if (block.state != kNotInUse && !block.unusable)
            block.state = kBound;
    for (Entry& entry : m_Entries)
    {
        const Block& block = m_Blocks[entry.block];
        entry.boundBytes = block.state == kBound && block.allocation.contents != nullptr ? CopyBytes(block) + entry.offset : nullptr;
    }
}

// Changes no state, so a later BindChanged still binds the same blocks at their own stages.
void ConstantBufferSetMetal::BindStageToCompute(int stage, BindFunction bind, void* context) const
{
    if (stage < 0 || stage >= kStageCount)
        return;
    for (const Entry& entry : m_Entries)
    {
        const Block& block = m_Blocks[entry.block];
        if (entry.bindings[stage] < 0 || block.state == kNotInUse || block.state == kLayoutNeeded || block.unusable || block.allocation.buffer == nullptr)
            continue;
        bind(context, 0, entry.bindings[stage], block.allocation.buffer, uint64_t(block.allocation.offset) + block.copyOffset + entry.offset);
    }
}

void ConstantBufferSetMetal::MarkRebind()
{
    // A kWritten block will be bound anyway. Copies do not move here, so boundBytes stays valid.
    for (Block& block : m_Blocks)
        if (block.state == kBound)
            block.state = kMustRebind;
}

void ConstantBufferSetMetal::BeginFrame()
{
    // Block 0 begins the frame in memory of its own. If none is had, the cleared allocation makes
    // the first Layout try again.
    m_Blocks[0].allocation.Clear();
    if (m_Scratch != nullptr && m_Scratch->Allocate(kAllocationSize, &m_Blocks[0].allocation, 64) == nullptr)
        m_Blocks[0].allocation.Clear();
    m_Blocks[0].copyOffset = m_Blocks[0].copySize = m_Blocks[0].usedOffset = 0;
    for (int b : {1, 4})
    {
        // Blocks 1 and 4 stay in their allocation. The step past the last copy is taken here, and
        // copySize is zeroed so that Layout does not take it twice.
        m_Blocks[b].copyOffset += m_Blocks[b].copySize;
        m_Blocks[b].copySize = 0;
    }
    for (int b : {2, 3})
        m_Blocks[b].allocation.Clear();
    Reset();
}

void ConstantBufferSetMetal::OnCommit()
{
    // Only the size goes. The contents pointer stays, so NewCopy can still read the old values
    // while finding no room for another copy behind them.
    for (Block& block : m_Blocks)
        block.allocation.size = 0;
}

const uint8_t* ConstantBufferSetMetal::GetEntryBytes(int entry) const
{
    if (entry < 0 || size_t(entry) >= m_Entries.size())
        return nullptr;
    const Block& block = m_Blocks[m_Entries[entry].block];
    // An entry added since the last layout has no offset yet.
    if (block.allocation.contents == nullptr || block.state == kLayoutNeeded || block.unusable)
        return nullptr;
    return CopyBytes(block) + m_Entries[entry].offset;
}
