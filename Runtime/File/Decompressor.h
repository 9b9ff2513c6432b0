#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"

// One codec behind one-shot and streamed decoding. The objects hold no state, so one instance
// serves any number of threads; a stream state belongs to one reader at a time.
class IDecompressor
{
public:
    static constexpr uint64_t kUnknownStreamSize = ~uint64_t(0);

    virtual ~IDecompressor() = default;
    virtual int32_t GetType() = 0;
    // The most bytes compressedSize stored bytes of this codec can decode to: a block that claims
    // more is damaged, and nothing is allocated for it.
    virtual uint64_t GetMaxDecompressedSize(uint64_t compressedSize) = 0;
    // *srcSize and *dstSize in: input bytes and output room; out: bytes consumed and produced.
    virtual bool Decompress(const void* src, uint64_t* srcSize, void* dst, uint64_t* dstSize) = 0;
    // outputSize: the most bytes the stream will be asked to produce in all; a decoder that keeps
    // a window of past output never needs a larger one.
    virtual bool CreateStreamState(void** state, uint64_t outputSize = kUnknownStreamSize) = 0;
    virtual void DestroyStreamState(void* state) = 0;
    virtual bool DecompressStream(void* state, const void* src, uint64_t* srcSize, void* dst, uint64_t* dstSize, bool finish) = 0;
};

// LZ4 blocks (compression types 2 and 3); no streaming.
class Lz4Decompressor : public IDecompressor
{
public:
    int32_t GetType() override { return 2; }
    // Each stored byte of a match length adds at most 255 bytes.
    uint64_t GetMaxDecompressedSize(uint64_t compressedSize) override { return compressedSize * 256; }
    bool Decompress(const void* src, uint64_t* srcSize, void* dst, uint64_t* dstSize) override;
    bool CreateStreamState(void**, uint64_t = kUnknownStreamSize) override { return false; }
    void DestroyStreamState(void*) override {}
    bool DecompressStream(void*, const void*, uint64_t*, void*, uint64_t*, bool) override { return false; }
};

// LZMA data: 5 property bytes followed by the raw stream (compression type 1).
class LzmaDecompressor : public IDecompressor
{
public:
    static constexpr unsigned kPropertySize = 5;

    int32_t GetType() override { return 1; }
    // The best the format reaches is about 7000 bytes per stored byte (long runs of one byte).
    uint64_t GetMaxDecompressedSize(uint64_t compressedSize) override { return compressedSize * 16384; }
    bool Decompress(const void* src, uint64_t* srcSize, void* dst, uint64_t* dstSize) override;
    // The decoder's dictionary is the declared one, but never larger than outputSize: a stream
    // can't refer further back than what it produced.
    bool CreateStreamState(void** state, uint64_t outputSize = kUnknownStreamSize) override;
    void DestroyStreamState(void* state) override;
    bool DecompressStream(void* state, const void* src, uint64_t* srcSize, void* dst, uint64_t* dstSize, bool finish) override;
};

// 1: LZMA; 2 and 3: LZ4; 0: null silently; others: null with a logged error. The caller
// destroys the result with the same label.
IDecompressor* CreateDecompressor(int32_t type, MemLabelId label);
