#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/GfxDevice/Metal/MetalScratchBuffer.h"
#include "Runtime/Utilities/DynamicArray.h"

// The constant buffers of the programs bound last, laid out in copies of five blocks carved from
// scratch memory: block 0 the ordinary buffers, 1 those whose entry carries flag 1, 4 the per-draw
// special buffers (2 and 3 stand for buffers the batched draws supply). A block's copy holds each
// of its buffers at a 64-byte aligned offset; once a copy is bound (the GPU may read it), a write
// that changes bytes moves the block to a new copy behind it, while a write of at most 64 bytes
// equal to what is there costs nothing. A block whose scratch allocation failed stays unusable
// until the next layout. Used on the device's thread.
class ConstantBufferSetMetal
{
public:
    enum BlockState : int32_t
    {
        kNotInUse = 0,
        kLayoutNeeded = 1,
        kWritten = 2,
        kBound = 3,
        kMustRebind = 4,
    };
    static constexpr int kBlockCount = 5;
    static constexpr int kStageCount = 6;
    static constexpr uint32_t kAllocationSize = 256 * 1024;

    struct Block
    {
        ScratchAllocation allocation;
        uint32_t copyOffset = 0;
        uint32_t copySize = 0;
        uint32_t usedOffset = 0;
        int32_t state = kNotInUse;
        // The last layout found no scratch memory: writes are skipped.
        bool unusable = false;
    };
    struct Entry
    {
        uint64_t key = 0;  // name id low, size high
        uint32_t block = 0;
        uint32_t size = 0;
        uint32_t offset = 0;
        int32_t bindings[kStageCount] = {-1, -1, -1, -1, -1, -1};
        // The buffer's bytes in its block's copy while that copy is bound (null otherwise).
        const uint8_t* boundBytes = nullptr;
    };
    // Called by BindChanged for each binding: stage 0 compute, 1 vertex, 2 fragment.
    typedef void (*BindFunction)(void* context, int stage, int index, metalsw::MTLBuffer* buffer, uint64_t offset);

    ConstantBufferSetMetal();
    // The pool blocks take their memory from (the device's main scratch pool).
    void SetScratch(MetalScratchBuffer* scratch) { m_Scratch = scratch; }

    void Reset();
    // The entry's index; a listed key only gains the stage's binding.
    int Add(uint64_t key, uint32_t size, int flag, int stage, int binding);
    int Find(uint64_t key) const;
    // The entry keeps its key but holds size bytes from the block's next layout on.
    void Resize(int entry, uint32_t size);
    // Lays the block's buffers out in a new copy; false (the block unusable, one error) when no
    // scratch memory could be had.
    bool Layout(uint32_t block);
    // size bytes at offset of the entry's buffer (within it: others are dropped); whether it wrote.
    // In line: an unchanged matrix into a bound block, the draw path's every-draw case, is one
    // compare (MetalConstantWrite measures it).
    bool Write(int entry, uint32_t offset, const void* data, uint32_t size)
    {
        if (size == 64 && uint32_t(entry) < m_Entries.size())
        {
            const Entry& listed = m_Entries[size_t(entry)];
            if (listed.boundBytes != nullptr && uint64_t(offset) + 64 <= listed.size && memcmp(listed.boundBytes + offset, data, 64) == 0)
                return false;
        }
        return WriteChanged(entry, offset, data, size);
    }
    // Binds every buffer of a written or rebind block at its stages' bindings; blocks in use become bound.
    void BindChanged(BindFunction bind, void* context);
    // Binds every laid-out buffer that the stage binds at the same index on the compute stage (0):
    // the tessellation pre-pass reads the vertex program's constants in its kernel.
    void BindStageToCompute(int stage, BindFunction bind, void* context) const;
    void BeginFrame();
    void OnCommit();
    // Bound blocks must be bound again (a new encoder, an invalidated state).
    void MarkRebind();

    size_t GetEntryCount() const { return m_Entries.size(); }
    const Entry& GetEntry(size_t index) const { return m_Entries[index]; }
    const Block& GetBlock(int index) const { return m_Blocks[index]; }
    // The bytes of the entry's buffer in the block's current copy (null before its layout).
    const uint8_t* GetEntryBytes(int entry) const;
    int GetDrawCallInfoIndex() const { return m_DrawCallInfo; }
    int GetStereoGlobalsIndex() const { return m_StereoGlobals; }
    int GetStereoEyeIndexIndex() const { return m_StereoEyeIndex; }
    // Copies made because a bound block was written with other bytes (tests and benchmarks).
    uint64_t GetCopyCount() const { return m_CopyCount; }

private:
    uint8_t* CopyBytes(const Block& block) const { return block.allocation.contents + block.allocation.offset + block.copyOffset; }
    bool NewCopy(Block& block);
    bool WriteChanged(int entry, uint32_t offset, const void* data, uint32_t size);
    // The block's copy is no longer the bound one: its entries' bound bytes are forgotten.
    void Unbind(uint32_t block);

    Block m_Blocks[kBlockCount];
    dynamic_array<Entry> m_Entries;
    int m_DrawCallInfo = -1;
    int m_StereoGlobals = -1;
    int m_StereoEyeIndex = -1;
    uint64_t m_CopyCount = 0;
    MetalScratchBuffer* m_Scratch = nullptr;
};
