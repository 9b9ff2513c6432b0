#pragma once
#include "Runtime/Serialization/CacheReaderBase.h"
#include "Runtime/Utilities/DynamicArray.h"

// Reads blocks that already lie in memory (the blocks of a BlockMemoryCacheWriter). The block
// pointers are borrowed and must outlive the reader. Blocks beyond the length give empty windows.
// One thread at a time.
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(uint8_t** blocks, int32_t length, uint64_t blockSize);

    bool DirectRead(void* dst, uint64_t position, uint64_t size) override;
    bool LockBlock(int32_t index, uint8_t** start, uint8_t** end) override;
    // Blocks the writer carved one after another from a slab are adjacent, so a run covers them.
    bool LockBlockRun(int32_t index, int32_t count, uint8_t** start, uint8_t** end) override;
    void UnlockBlock(int32_t) override {}
    uint64_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetPathName() const override { return core::string("none"); }
    uint64_t GetFileLength() const override { return uint64_t(m_Length); }
    void* GetAddressOfMemory() override { return m_Blocks[0]; }

private:
    uint8_t** m_Blocks;
    int64_t m_Length;
    uint64_t m_BlockSize;
};

// An in-memory sink of 256-byte blocks, owned and freed with the writer's label. Locking a block
// past the end adds blocks up to it. Blocks are carved from slabs that grow with the stream (1, 1,
// 2, 4, ... up to 2048 blocks), so a long stream costs a few allocations instead of one per block,
// and a long array is copied in a few long runs of adjacent blocks (a 2.4 MB array copied in 64 KB
// pieces ran at about two thirds of the speed it gets in 512 KB pieces); blocks dropped from the
// list are kept for reuse and every slab is freed with the writer.
// One thread at a time.
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr uint64_t kBlockSize = 256;

    explicit BlockMemoryCacheWriter(MemLabelId label);
    ~BlockMemoryCacheWriter() override;

    bool FinishWriting(uint64_t size) override;
    void LockBlock(int32_t index, uint8_t** start, uint8_t** end) override;
    void UnlockBlock(int32_t) override { --m_LockCount; }
    // Blocks carved one after another from a slab are adjacent, so a run covers them.
    void LockBlockRun(int32_t index, int32_t count, uint8_t** start, uint8_t** end) override;
    uint64_t GetBlockSize() const override { return kBlockSize; }
    core::string GetPathName() const override { return core::string("MemoryStream"); }
    uint64_t GetFileLength() const override { return m_Size; }

    uint8_t** GetBlocks() { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }

private:
    static constexpr size_t kMaxSlabBlocks = 2048;

    void ReserveBlocks(size_t count);
    void ResizeBlocks(size_t count);
    // Locks a block past the list's end, other than the common next block of a slab.
    void LockNewBlock(int32_t index, uint8_t** start, uint8_t** end);
    uint8_t* TakeBlock();
    bool AddSlab();

    uint64_t m_Size;
    int32_t m_LockCount;
    MemLabelId m_Label;
    dynamic_array<uint8_t*> m_Blocks;
    dynamic_array<uint8_t*> m_Slabs;
    // Blocks not in the list: the uncarved rest of the newest slab, then dropped ones.
    uint8_t* m_SlabCursor;
    size_t m_SlabBlocksLeft;
    size_t m_CarvedBlocks;
    dynamic_array<uint8_t*> m_SpareBlocks;
};
