#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"

// One codec behind one-shot and streamed decoding. The objects hold no state, so one instance
// serves any number of threads; a stream state belongs to one reader at a time.
class IDecompressor
{
public:
    virtual ~IDecompressor() = default;
    virtual int32_t GetType() = 0;
    // *srcSize and *dstSize in: input bytes and output room; out: bytes consumed and produced.
    virtual bool Decompress(const void* src, uint64_t* srcSize, void* dst, uint64_t* dstSize) = 0;
    virtual bool CreateStreamState(void** state) = 0;
    virtual void DestroyStreamState(void* state) = 0;
    virtual bool DecompressStream(void* state, const void* src, uint64_t* srcSize, void* dst, uint64_t* dstSize, bool finish) = 0;
};

// LZ4 blocks (compression types 2 and 3); no streaming.
class Lz4Decompressor : public IDecompressor
{
public:
    int32_t GetType() override { return 2; }
    bool Decompress(const void* src, uint64_t* srcSize, void* dst, uint64_t* dstSize) override;
    bool CreateStreamState(void**) override { return false; }
    void DestroyStreamState(void*) override {}
    bool DecompressStream(void*, const void*, uint64_t*, void*, uint64_t*, bool) override { return false; }
};

// LZMA data: 5 property bytes followed by the raw stream (compression type 1).
class LzmaDecompressor : public IDecompressor
{
public:
    static constexpr unsigned kPropertySize = 5;

    int32_t GetType() override { return 1; }
    bool Decompress(const void* src, uint64_t* srcSize, void* dst, uint64_t* dstSize) override;
    bool CreateStreamState(void** state) override;
    void DestroyStreamState(void* state) override;
    bool DecompressStream(void* state, const void* src, uint64_t* srcSize, void* dst, uint64_t* dstSize, bool finish) override;
};

// 1: LZMA; 2 and 3: LZ4; 0: null silently; others: null with a logged error. The caller
// destroys the result with the same label.
IDecompressor* CreateDecompressor(int32_t type, MemLabelId label);
