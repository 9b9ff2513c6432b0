#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

// A byte stream cut into blocks of GetBlockSize bytes, handed out one at a time. A locked block's
// window [start, end) stays valid until UnlockBlock. LockBlock returns false when the block's
// bytes could not be produced; the window then holds zeros. One thread at a time.
class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() {}
    virtual bool DirectRead(void* dst, uint64_t position, uint64_t size) = 0;
    virtual bool LockBlock(int32_t index, uint8_t** start, uint8_t** end) = 0;
    virtual void UnlockBlock(int32_t index) = 0;
    virtual uint64_t GetBlockSize() const = 0;
    virtual core::string GetPathName() const = 0;
    virtual uint64_t GetFileLength() const = 0;
    virtual void* GetAddressOfMemory();
    // Locks blocks index, index + 1, ... (at most count, at least one) that lie one after another
    // in memory, as one window [start, end) released with one UnlockBlock(index); a long read then
    // copies once instead of once per block. Every block of the window but the last is whole, so
    // the window covers max(1, ceil((end - start) / block size)) blocks. By default the window is
    // the one block LockBlock gives; a reader overriding LockBlock overrides this too.
    virtual bool LockBlockRun(int32_t index, int32_t count, uint8_t** start, uint8_t** end)
    {
        (void)count;
        return LockBlock(index, start, end);
    }
};

// A sink of blocks to fill; FinishWriting fixes the stream length. One thread at a time.
class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() {}
    virtual bool FinishWriting(uint64_t size) = 0;
    virtual bool CompressAndFlush() { return false; }
    virtual void LockBlock(int32_t index, uint8_t** start, uint8_t** end) = 0;
    virtual void UnlockBlock(int32_t index) = 0;
    virtual uint64_t GetBlockSize() const = 0;
    virtual core::string GetPathName() const = 0;
    virtual void* GetAddressOfMemory();
    virtual uint64_t GetFileLength() const = 0;
    // Locks blocks index, index + 1, ... (at most count, at least one) that lie one after another
    // in memory, as one window [start, end) of whole blocks, released with one UnlockBlock(index);
    // a long write then copies once instead of once per block. By default the window is the one
    // block LockBlock gives.
    virtual void LockBlockRun(int32_t index, int32_t count, uint8_t** start, uint8_t** end)
    {
        (void)count;
        LockBlock(index, start, end);
    }
};

// memcpy for the long copies of block runs. A long copy whose destination lies 1 to 63 bytes past
// its source modulo the 4 KB page makes the string-move copy the C library picks for it wait on
// its own stores (2-11 GB/s instead of about 30 on the bench host), so such a copy goes in pieces
// short enough for the library's vector loop, which keeps its speed there.
void CopyBlockRun(void* dst, const void* src, size_t size);

// Copies [position, position + size) out of any reader, a run of adjacent blocks at a time
// (LockBlockRun); bytes of blocks that failed to load, or beyond the stream, are zero. False when
// any block failed.
bool ReadCacheRange(CacheReaderBase& reader, void* dst, uint64_t position, uint64_t size);
