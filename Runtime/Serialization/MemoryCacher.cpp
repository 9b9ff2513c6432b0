#include "Runtime/Serialization/MemoryCacher.h"
#include <cstring>
#include "Runtime/Memory/MemoryManager.h"

MemoryCacherReadBlocks::MemoryCacherReadBlocks(uint8_t** blocks, int32_t length, uint64_t blockSize)
    : m_Blocks(blocks), m_Length(length < 0 ? 0 : length), m_BlockSize(blockSize)
{
}

bool MemoryCacherReadBlocks::DirectRead(void* dst, uint64_t position, uint64_t size)
{
    return ReadCacheRange(*this, dst, position, size);
}

bool MemoryCacherReadBlocks::LockBlock(int32_t index, uint8_t** start, uint8_t** end)
{
    const int64_t left = m_Length - int64_t(index) * int64_t(m_BlockSize);
    if (index < 0 || left <= 0)
    {
        // No such block: an empty window, and never a pointer past the block list.
        static uint8_t s_Empty[1];
        *start = *end = s_Empty;
        return true;
    }
    *start = m_Blocks[index];
    *end = *start + (left < int64_t(m_BlockSize) ? left : int64_t(m_BlockSize));
    return true;
}

bool MemoryCacherReadBlocks::LockBlockRun(int32_t index, int32_t count, uint8_t** start, uint8_t** end)
{
    if (!LockBlock(index, start, end))
        return false;
    if (uint64_t(*end - *start) != m_BlockSize)
        return true;
    // The run goes on while block k lies k blocks after the first; the stream's last block may be
    // partial and ends it. Four blocks are checked per step, as a long run is the common case.
    const int64_t left = m_Length - int64_t(index) * int64_t(m_BlockSize);
    const int64_t inStream = (left + int64_t(m_BlockSize) - 1) / int64_t(m_BlockSize);
    const size_t limit = size_t(count < inStream ? count : inStream);
    uint8_t* const* blocks = m_Blocks + index;
    const uintptr_t first = uintptr_t(*start);
    const uintptr_t step = uintptr_t(m_BlockSize);
    size_t k = 1;
    for (; k + 4 <= limit; k += 4)
    {
        const uintptr_t at = first + k * step;
        const uintptr_t apart = (uintptr_t(blocks[k]) - at) | (uintptr_t(blocks[k + 1]) - (at + step)) |
            (uintptr_t(blocks[k + 2]) - (at + 2 * step)) | (uintptr_t(blocks[k + 3]) - (at + 3 * step));
        if (apart != 0)
            break;
    }
    while (k < limit && uintptr_t(blocks[k]) == first + k * step)
        ++k;
    const uint64_t window = uint64_t(k) * m_BlockSize;
    *end = *start + (window < uint64_t(left) ? window : uint64_t(left));
    return true;
}

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabelId label)
    : m_Size(0), m_LockCount(0), m_Label(label), m_Blocks(label), m_Slabs(label), m_SlabCursor(nullptr), m_SlabBlocksLeft(0),
      m_CarvedBlocks(0), m_SpareBlocks(label)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    for (uint8_t* slab : m_Slabs)
        ZELKO_FREE(m_Label, slab);
}

bool BlockMemoryCacheWriter::AddSlab()
{
    // Each slab doubles the blocks carved so far: the waste stays below the stream's size. A
    // slab is added only when the last one is used up, so the blocks of every slab so far are the
    // blocks carved.
    size_t blocks = m_CarvedBlocks == 0 ? 1 : m_CarvedBlocks;
    if (blocks > kMaxSlabBlocks)
        blocks = kMaxSlabBlocks;
    uint8_t* slab = static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(m_Label, blocks * kBlockSize, 16));
    if (slab == nullptr)
        return false;
    m_Slabs.push_back(slab);
    m_SlabCursor = slab;
    m_SlabBlocksLeft = blocks;
    m_CarvedBlocks += blocks;
    return true;
}

inline uint8_t* BlockMemoryCacheWriter::TakeBlock()
{
    if (__builtin_expect(!m_SpareBlocks.empty(), 0))
    {
        uint8_t* block = m_SpareBlocks.back();
        m_SpareBlocks.pop_back();
        return block;
    }
    if (__builtin_expect(m_SlabBlocksLeft == 0, 0) && !AddSlab())
        return nullptr;
    uint8_t* block = m_SlabCursor;
    m_SlabCursor += kBlockSize;
    --m_SlabBlocksLeft;
    return block;
}

inline void BlockMemoryCacheWriter::ReserveBlocks(size_t count)
{
    // Doubling keeps a long stream's list growth to a few copies.
    if (m_Blocks.capacity() < count)
    {
        const size_t grown = m_Blocks.capacity() * 2;
        m_Blocks.reserve(grown < count ? count : grown);
    }
}

void BlockMemoryCacheWriter::ResizeBlocks(size_t count)
{
    const size_t oldCount = m_Blocks.size();
    for (size_t i = count; i < oldCount; ++i)
        m_SpareBlocks.push_back(m_Blocks[i]);
    ReserveBlocks(count);
    m_Blocks.resize_uninitialized(count);
    for (size_t i = oldCount; i < count; ++i)
        m_Blocks[i] = TakeBlock();
}

void BlockMemoryCacheWriter::LockBlock(int32_t index, uint8_t** start, uint8_t** end)
{
    // The stream's next block carved from the newest slab into a list with room, or a block the
    // list holds: the common cases, kept free of calls so they need no stack frame.
    const size_t count = m_Blocks.size();
    uint8_t* block;
    if (size_t(index) == count && count < m_Blocks.capacity() && m_SlabBlocksLeft != 0 && m_SpareBlocks.empty())
    {
        block = m_SlabCursor;
        m_SlabCursor = block + kBlockSize;
        --m_SlabBlocksLeft;
        m_Blocks.push_back(block);
    }
    else if (size_t(index) < count)
    {
        block = m_Blocks[index];
    }
    else
    {
        return LockNewBlock(index, start, end);
    }
    *start = block;
    *end = block + kBlockSize;
    ++m_LockCount;
}

// Hint measured by bench/SerializationBenchmarks.cpp (BinaryWrite).
__attribute__((noinline)) void BlockMemoryCacheWriter::LockNewBlock(int32_t index, uint8_t** start, uint8_t** end)
{
    const size_t needed = size_t(index) + 1;
    if (needed == m_Blocks.size() + 1 && needed <= m_Blocks.capacity())
        m_Blocks.push_back(TakeBlock());
    else
        ResizeBlocks(needed);
    *start = m_Blocks[index];
    *end = *start + kBlockSize;
    ++m_LockCount;
}

void BlockMemoryCacheWriter::LockBlockRun(int32_t index, int32_t count, uint8_t** start, uint8_t** end)
{
    LockBlock(index, start, end);
    uint8_t* next = *end;
    for (int32_t k = 1; k < count;)
    {
        const size_t i = size_t(index) + size_t(k);
        const size_t listed = m_Blocks.size();
        if (i < listed)
        {
            if (m_Blocks[i] != next)
                break;
        }
        else if (i == listed && m_SlabBlocksLeft != 0 && m_SlabCursor == next && m_SpareBlocks.empty())
        {
            // The run goes on into the uncarved rest of the newest slab: carve as much of it as
            // the run wants in one step. Growing the list here is cheaper than ending the run,
            // which would split one copy into two.
            size_t take = size_t(count - k);
            if (take > m_SlabBlocksLeft)
                take = m_SlabBlocksLeft;
            ReserveBlocks(listed + take);
            m_Blocks.resize_uninitialized(listed + take);
            uint8_t** out = m_Blocks.data() + listed;
            for (size_t b = 0; b < take; ++b)
                out[b] = next + b * kBlockSize;
            next += take * kBlockSize;
            m_SlabCursor = next;
            m_SlabBlocksLeft -= take;
            k += int32_t(take);
            continue;
        }
        else
        {
            break;
        }
        next += kBlockSize;
        ++k;
    }
    *end = next;
}

bool BlockMemoryCacheWriter::FinishWriting(uint64_t size)
{
    m_Size = size;
    ResizeBlocks(size_t(size / kBlockSize) + 1);
    return true;
}
