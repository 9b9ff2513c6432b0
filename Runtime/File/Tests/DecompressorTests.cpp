/*
 * Checks the codecs behind CreateDecompressor by packing generated bytes with the LZ4 and LZMA
 * encoders and comparing what the decoders give back. The helpers build the input and the packed
 * blocks; each test then owns its decompressor through a smart pointer that frees it under the
 * label it was created with. Sizes travel as in-out arguments: the caller passes what is
 * available, and the call replaces it with what it used or wrote. LZMA streaming also needs a
 * state, which is created first, must receive the property bytes before any data, and is destroyed
 * by the caller.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <lz4.h>
#include <vector>
#include "Runtime/File/Decompressor.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
extern "C" {
#include <lzma/LzmaEnc.h>
}

namespace
{
// Repeats every 192 bytes in kind: 64 bytes of noise, then 128 letters cycling through a to g.
// Index 64 is the first letter, and 64 % 7 = 1 makes it 'b'. The fixed seed gives the same bytes
// on each run, and the unsigned state may wrap freely.
std::vector<uint8_t> SampleBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i)
    {
        // Runs and noise, so that both codecs have matches and literals to work on.
        state = state * 1103515245u + 12345u;
        bytes[i] = (i / 64) % 3 == 0 ? uint8_t(state >> 24) : uint8_t('a' + i % 7);
    }
    return bytes;
}

std::vector<uint8_t> Lz4Block(const std::vector<uint8_t>& input)
{
    // LZ4_compressBound is the worst-case packed size, so noisy input cannot run out of room. The
    // compressor returns the bytes it wrote, and the block is then cut to that length.
    std::vector<uint8_t> block(size_t(LZ4_compressBound(int(input.size()))));
    int size = LZ4_compress_default(reinterpret_cast<const char*>(input.data()), reinterpret_cast<char*>(block.data()),
                                    int(input.size()), int(block.size()));
    block.resize(size_t(size));
    return block;
}

// The encoder calls these with its allocator object as first argument, which malloc and free have
// no use for.
void* EncoderAlloc(void*, size_t size) { return malloc(size); }
void EncoderFree(void*, void* address) { free(address); }

// The archive layout: 5 property bytes, then the raw stream (with an end mark when asked).
std::vector<uint8_t> LzmaBlock(const std::vector<uint8_t>& input, bool endMark)
{
    ISzAlloc allocator = { EncoderAlloc, EncoderFree };
    CLzmaEncProps properties;
    LzmaEncProps_Init(&properties);
    properties.dictSize = 1 << 16;
    // Room for input that does not shrink: 70000 bytes get 70000 + 35000 + 1024 = 106024, of which
    // the first 5 are kept for the properties.
    std::vector<uint8_t> block(input.size() + input.size() / 2 + 1024);
    SizeT propertySize = 5;
    // Goes in as the space left after the properties and comes back as the stream's real length,
    // which the resize below relies on.
    SizeT streamSize = block.size() - 5;
    SRes result = LzmaEncode(block.data() + 5, &streamSize, input.data(), input.size(), &properties, block.data(),
                             &propertySize, endMark ? 1 : 0, nullptr, &allocator, &allocator);
    // A non-fatal check, because the ASSERT macros return without a value and cannot be used in a
    // function that returns a vector.
    EXPECT_EQ(SZ_OK, result);
    block.resize(5 + streamSize);
    return block;
}

struct DecompressorDeleter
{
    // The label has to match the one the tests pass to CreateDecompressor. unique_ptr does not
    // call this for a null pointer, so a refused type needs no extra care.
    void operator()(IDecompressor* decompressor) const { ZELKO_DELETE(decompressor, kMemFile); }
};
typedef std::unique_ptr<IDecompressor, DecompressorDeleter> DecompressorPtr;
}

TEST(Decompressor, FactoryPicksTheCodecAndReportsUnknownTypes)
{
    LogCapture console;
    // Type 0 gives null silently while type 4 also logs, so the empty console has to be checked
    // between the two calls.
    EXPECT_EQ(nullptr, CreateDecompressor(0, kMemFile));
    EXPECT_TRUE(console.Lines().empty());
    EXPECT_EQ(nullptr, CreateDecompressor(4, kMemFile));
    ASSERT_FALSE(console.Lines().empty());
    EXPECT_NE(std::string::npos, console.Lines()[0].text.find("Decompressing this format (4) is not supported on this platform."));

    // Pairs of requested type and reported type: 3 is accepted as well, but its decompressor
    // reports 2.
    const int types[][2] = {{1, 1}, {2, 2}, {3, 2}};
    for (const auto& type : types)
    {
        DecompressorPtr decompressor(CreateDecompressor(type[0], kMemFile));
        ASSERT_NE(nullptr, decompressor);
        EXPECT_EQ(type[1], decompressor->GetType());
    }
}

TEST(Decompressor, Lz4DecodesWholeBlocksAndFailsWithoutRoom)
{
    std::vector<uint8_t> input = SampleBytes(100000);
    std::vector<uint8_t> block = Lz4Block(input);
    DecompressorPtr lz4(CreateDecompressor(2, kMemFile));

    std::vector<uint8_t> output(input.size());
    uint64_t sourceSize = block.size();
    uint64_t outputSize = output.size();
    ASSERT_TRUE(lz4->Decompress(block.data(), &sourceSize, output.data(), &outputSize));
    EXPECT_EQ(input.size(), outputSize);
    EXPECT_EQ(block.size(), sourceSize);
    EXPECT_EQ(input, output);

    // One byte too few is a failure, not a partial result, and the reported output size drops to
    // 0.
    outputSize = input.size() - 1;
    EXPECT_FALSE(lz4->Decompress(block.data(), &sourceSize, output.data(), &outputSize));
    EXPECT_EQ(0u, outputSize);

    // LZ4 offers no streaming here: the call fails and leaves the caller's pointer null.
    void* state = nullptr;
    EXPECT_FALSE(lz4->CreateStreamState(&state));
    EXPECT_EQ(nullptr, state);
}

TEST(Decompressor, LzmaDecodesWholeBlocksAndRefusesInputWithoutProperties)
{
    std::vector<uint8_t> input = SampleBytes(70000);
    // Without an end mark the stream does not say where it stops, so the decoder has to finish on
    // the output size alone.
    std::vector<uint8_t> block = LzmaBlock(input, false);
    DecompressorPtr lzma(CreateDecompressor(1, kMemFile));

    std::vector<uint8_t> output(input.size());
    uint64_t sourceSize = block.size();
    uint64_t outputSize = output.size();
    ASSERT_TRUE(lzma->Decompress(block.data(), &sourceSize, output.data(), &outputSize));
    EXPECT_EQ(input.size(), outputSize);
    EXPECT_EQ(input, output);
    EXPECT_LE(sourceSize, block.size());

    // Each size is below the 5 property bytes. Both sizes are set again in each round because the
    // call may overwrite them.
    for (uint64_t shortSize : {0u, 3u, 4u})
    {
        sourceSize = shortSize;
        outputSize = output.size();
        EXPECT_FALSE(lzma->Decompress(block.data(), &sourceSize, output.data(), &outputSize)) << shortSize;
    }
}

TEST(Decompressor, LzmaStreamsWindowByWindow)
{
    std::vector<uint8_t> input = SampleBytes(50000);
    std::vector<uint8_t> block = LzmaBlock(input, true);
    DecompressorPtr lzma(CreateDecompressor(1, kMemFile));
    void* state = nullptr;
    ASSERT_TRUE(lzma->CreateStreamState(&state));

    // Three bytes cannot hold the properties, so the call fails, yet the same state must still
    // accept a proper start afterwards.
    uint64_t sourceSize = 3;
    uint64_t outputSize = 16;
    std::vector<uint8_t> output(input.size());
    EXPECT_FALSE(lzma->DecompressStream(state, block.data(), &sourceSize, output.data(), &outputSize, false));

    // Exactly the properties and no output room: the call succeeds, takes all 5 bytes and produces
    // nothing.
    sourceSize = 5;
    outputSize = 0;
    ASSERT_TRUE(lzma->DecompressStream(state, block.data(), &sourceSize, output.data(), &outputSize, false));
    EXPECT_EQ(5u, sourceSize);
    EXPECT_EQ(0u, outputSize);

    // Windows of 1000 input bytes and 777 output bytes until the stream's end.
    size_t consumed = 5;
    size_t produced = 0;
    // Input and output advance separately, since a call may use less than it was offered. If each
    // call filled its window, 64 rounds would give 49728 bytes and the 65th would ask for the last
    // 272.
    while (produced < input.size())
    {
        uint64_t in = std::min<size_t>(1000, block.size() - consumed);
        uint64_t out = std::min<size_t>(777, input.size() - produced);
        ASSERT_TRUE(lzma->DecompressStream(state, block.data() + consumed, &in, output.data() + produced, &out, false));
        // A call that moves neither side would repeat forever, so the test stops there.
        ASSERT_TRUE(in > 0 || out > 0);
        consumed += size_t(in);
        produced += size_t(out);
    }
    EXPECT_EQ(input, output);

    // A fresh state needs the properties again.
    ASSERT_TRUE(lzma->CreateStreamState(&state));
    sourceSize = 4;
    outputSize = 16;
    EXPECT_FALSE(lzma->DecompressStream(state, block.data(), &sourceSize, output.data(), &outputSize, false));
    // Properties and stream may also arrive in a single call, here with the last argument true.
    sourceSize = block.size();
    outputSize = output.size();
    ASSERT_TRUE(lzma->DecompressStream(state, block.data(), &sourceSize, output.data(), &outputSize, true));
    EXPECT_EQ(input.size(), outputSize);
    lzma->DestroyStreamState(state);
    EXPECT_FALSE(lzma->DecompressStream(nullptr, block.data(), &sourceSize, output.data(), &outputSize, false));
}

// A stream may declare any dictionary (up to 4 GB), which the decoder allocates whole: a state
// that knows its output gets a dictionary no larger than that output.
TEST(Decompressor, LzmaStreamDictionaryIsNoLargerThanItsOutput)
{
    std::vector<uint8_t> input = SampleBytes(50000);
    std::vector<uint8_t> block = LzmaBlock(input, true);
    // Bytes 1 to 4 of the properties hold the dictionary size, lowest byte first, so this declares
    // 4294967295 bytes although the encoder used 65536.
    std::fill(block.begin() + 1, block.begin() + 5, 0xFF);
    DecompressorPtr lzma(CreateDecompressor(1, kMemFile));
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemFile);
    ASSERT_NE(nullptr, allocator);
    const int64_t before = int64_t(allocator->GetAllocatedMemorySize());
    void* state = nullptr;
    // The second argument tells the state how much output to expect, 50000 bytes here, which is
    // what limits the dictionary.
    ASSERT_TRUE(lzma->CreateStreamState(&state, input.size()));
    std::vector<uint8_t> output(input.size());
    uint64_t sourceSize = block.size();
    uint64_t outputSize = output.size();
    ASSERT_TRUE(lzma->DecompressStream(state, block.data(), &sourceSize, output.data(), &outputSize, true));
    // Measured before the state is destroyed, while its dictionary still counts. Signed values
    // keep a drop in memory from wrapping to a huge number.
    const int64_t grown = int64_t(allocator->GetAllocatedMemorySize()) - before;
    lzma->DestroyStreamState(state);
    EXPECT_EQ(input, output);
    // 16 MB leaves ample room for the decoder's own tables and is still far below the declared 4
    // GB.
    EXPECT_LT(grown, int64_t(16) << 20);
}

// The bound on what stored bytes can decode to holds for each codec's best case, a long run of one
// byte, and stays within a small factor of the input for anything else.
TEST(Decompressor, MostBytesAStoredBlockCanDecodeToCoversEachCodecsBestCase)
{
    const std::vector<uint8_t> run(4u << 20, 0);
    DecompressorPtr lz4(CreateDecompressor(2, kMemFile));
    DecompressorPtr lzma(CreateDecompressor(1, kMemFile));
    EXPECT_LE(run.size(), lz4->GetMaxDecompressedSize(Lz4Block(run).size()));
    EXPECT_LE(run.size(), lzma->GetMaxDecompressedSize(LzmaBlock(run, false).size()));
    // No stored bytes must give a bound of 0, not a value wrapped below zero. The next check keeps
    // the bound useful: 105 bytes, 5 of them properties, must not be credited with 4194304.
    EXPECT_EQ(0u, lzma->GetMaxDecompressedSize(0));
    EXPECT_GT(run.size(), lzma->GetMaxDecompressedSize(105));
}
