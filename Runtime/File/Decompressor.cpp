/*
 * Decodes LZ4 blocks and LZMA data behind one interface, with a factory that picks the codec by
 * type number. One-shot calls take the whole input and report sizes through their in/out
 * arguments. LZMA can also be decoded piece by piece: CreateStreamState prepares a record, the
 * first DecompressStream call reads the property bytes and sets up the decoder, and later calls
 * continue from there until DestroyStreamState frees it.
 */
#include "Runtime/File/Decompressor.h"
#include <cstring>
#include <lz4.h>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/TextFormatting.h"
extern "C" {
#include <lzma/LzmaDec.h>
}

namespace
{
// Larger sizes are refused before they are cast to the int arguments LZ4 takes.
constexpr uint64_t kLz4MaxSize = 2147483646;
// The decoder's own floor for a dictionary.
constexpr uint64_t kLzmaMinDictionary = 1u << 12;

void* LzmaAlloc(void*, size_t size)
{
    return MallocWithLabel(size, 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__);
}

void LzmaFree(void*, void* address)
{
    FreeWithLabel(address, kMemFile);
}

ISzAlloc s_LzmaAllocator = { LzmaAlloc, LzmaFree };

// The decoder owns buffers only while initialized is true, so that flag decides whether they are
// freed.
struct LzmaStreamState
{
    CLzmaDec decoder;
    bool initialized;
    uint64_t outputSize;
};
}

bool Lz4Decompressor::Decompress(const void* src, uint64_t* srcSize, void* dst, uint64_t* dstSize)
{
    if (*srcSize > kLz4MaxSize || *dstSize > kLz4MaxSize)
        return false;
    int result = LZ4_decompress_safe(static_cast<const char*>(src), static_cast<char*>(dst), int(*srcSize), int(*dstSize));
    // A negative result is an error code, never a byte count.
    *dstSize = result > 0 ? uint64_t(result) : 0;
    // A block that decodes to 0 bytes also counts as a failure.
    return result > 0;
}

bool LzmaDecompressor::Decompress(const void* src, uint64_t* srcSize, void* dst, uint64_t* dstSize)
{
    // Without its property bytes the input has no stream to decode.
    if (*srcSize < kPropertySize)
        return false;
    const Byte* bytes = static_cast<const Byte*>(src);
    // For 100 input bytes the decoder is given 95, and the 5 property bytes are added back to the
    // consumed count on success. On failure both sizes keep the values passed in.
    SizeT inputSize = SizeT(*srcSize - kPropertySize);
    SizeT outputSize = SizeT(*dstSize);
    ELzmaStatus status;
    SRes result = LzmaDecode(static_cast<Byte*>(dst), &outputSize, bytes + kPropertySize, &inputSize,
                             bytes, kPropertySize, LZMA_FINISH_ANY, &status, &s_LzmaAllocator);
    if (result != SZ_OK)
        return false;
    *srcSize = uint64_t(inputSize) + kPropertySize;
    *dstSize = uint64_t(outputSize);
    return true;
}

// *state must be null or come from an earlier call. Null allocates a record; an existing one is
// reset for a new stream and its old buffers are freed. The decoder is allocated later, because
// its properties arrive with the data.
bool LzmaDecompressor::CreateStreamState(void** state, uint64_t outputSize)
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(*state);
    if (stream == nullptr)
    {
        stream = static_cast<LzmaStreamState*>(ZELKO_MALLOC(kMemFile, sizeof(LzmaStreamState)));
        LzmaDec_Construct(&stream->decoder);
        *state = stream;
    }
    else if (stream->initialized)
        LzmaDec_Free(&stream->decoder, &s_LzmaAllocator);
    stream->initialized = false;
    stream->outputSize = outputSize;
    return true;
}

void LzmaDecompressor::DestroyStreamState(void* state)
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(state);
    if (stream == nullptr)
        return;
    if (stream->initialized)
        LzmaDec_Free(&stream->decoder, &s_LzmaAllocator);
    ZELKO_FREE(kMemFile, stream);
}

bool LzmaDecompressor::DecompressStream(void* state, const void* src, uint64_t* srcSize, void* dst, uint64_t* dstSize, bool finish)
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(state);
    if (stream == nullptr)
        return false;
    const Byte* input = static_cast<const Byte*>(src);
    Byte* output = static_cast<Byte*>(dst);
    uint64_t consumed = 0;
    uint64_t produced = 0;
    if (!stream->initialized)
    {
        // The first piece must hold all 5 property bytes; they are not gathered across calls.
        if (*srcSize < kPropertySize)
            return false;
        // The dictionary is allocated whole from the declared size (up to 4 GB): a stream gets
        // no more than it can ever refer back to, which is its whole output.
        CLzmaProps declared;
        if (LzmaProps_Decode(&declared, input, kPropertySize) != SZ_OK)
            return false;
        Byte properties[kPropertySize];
        memcpy(properties, input, kPropertySize);
        // An unknown stream size is the largest 64-bit value, so it never lowers the declared
        // dictionary.
        if (declared.dicSize > stream->outputSize)
        {
            const uint32_t clamped = uint32_t(stream->outputSize < kLzmaMinDictionary ? kLzmaMinDictionary : stream->outputSize);
            // Bytes 1 to 4 hold the dictionary size, lowest byte first; byte 0 keeps its value.
            // With 8 MB declared and 100000 bytes of output, they become A0 86 01 00 in hex.
            for (unsigned i = 0; i < 4; ++i)
                properties[1 + i] = Byte(clamped >> (8 * i));
        }
        LzmaDec_Construct(&stream->decoder);
        if (LzmaDec_Allocate(&stream->decoder, properties, kPropertySize, &s_LzmaAllocator) != SZ_OK)
            return false;
        LzmaDec_Init(&stream->decoder);
        stream->initialized = true;
        consumed = kPropertySize;
    }
    while (produced < *dstSize)
    {
        SizeT outputRoom = SizeT(*dstSize - produced);
        SizeT inputLeft = SizeT(*srcSize - consumed);
        ELzmaStatus status;
        // Both sizes go in as the room and input left and come back as the bytes produced and
        // consumed in this step.
        SRes result = LzmaDec_DecodeToBuf(&stream->decoder, output + produced, &outputRoom, input + consumed, &inputLeft,
                                          finish ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
        if (result != SZ_OK)
            return false;
        consumed += inputLeft;
        produced += outputRoom;
        // Running out of input is no error: the call returns true with a smaller *dstSize, and the
        // caller continues with the input after *srcSize.
        if (status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_NEEDS_MORE_INPUT)
            break;
        // A step without progress would repeat forever.
        if (outputRoom == 0 && inputLeft == 0)
            break;
    }
    *srcSize = consumed;
    *dstSize = produced;
    return true;
}

IDecompressor* CreateDecompressor(int32_t type, MemLabelId label)
{
    switch (type)
    {
        case 0: return nullptr;
        case 1: return ZELKO_NEW(LzmaDecompressor, label)();
        // Both types share one decoder, whose GetType answers 2 for either.
        case 2:
        case 3: return ZELKO_NEW(Lz4Decompressor, label)();
        default:
            DebugStringToFile(Format("Decompressing this format (%d) is not supported on this platform.", type).c_str(),
                              __FILE__, __LINE__, kError);
            return nullptr;
    }
}
