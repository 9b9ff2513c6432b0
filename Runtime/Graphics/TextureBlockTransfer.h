#pragma once
#include <cstdint>
#include "Runtime/Graphics/TextureBlock.h"
#include "Runtime/Serialization/StreamingInfo.h"

// What a layered texture's reader found of its stored bytes: the block in full, or a streamed
// range of exactly the layout's size, or neither.
struct StoredTextureBlock
{
    bool bytesFit = false;
    bool streamed = false;
    // Whether the stored form named a range at all (fitting or not).
    bool namedRange = false;
};

// The rule every layered texture reads its "image data" and "m_StreamData" by: the block is kept
// only when the "m_DataSize" field and the stored byte count both equal the bytes the layout
// needs (expected, below 2 GB), allocated only then (with spareBytes more behind it); a range is
// kept only for a layout that fits, with no bytes of its own and exactly expected bytes long.
template<class TransferFunction>
StoredTextureBlock ReadStoredTextureBlock(TransferFunction& transfer, int32_t storedSize, uint32_t dataSizeField, uint64_t expected,
                                          uint64_t spareBytes, TextureBlock& block, StreamingInfo& streamData)
{
    constexpr uint64_t kMaxBlockBytes = uint64_t(1) << 31;
    const bool layoutFits = expected > 0 && expected < kMaxBlockBytes && uint64_t(dataSizeField) == expected;
    StoredTextureBlock found;
    found.bytesFit = layoutFits && uint64_t(uint32_t(storedSize)) == expected;
    if (found.bytesFit)
    {
        block = TextureBlock::AllocateUninitialized(expected + spareBytes);
        transfer.TransferTypelessBytes(storedSize, block.GetData());
    }
    else
        transfer.TransferTypelessBytes(storedSize, nullptr);
    StreamingInfo stored;
    transfer.TransferStreamingInfo(stored);
    const bool streamFits = storedSize == 0 && layoutFits && uint64_t(stored.size) == expected;
    found.namedRange = !stored.path.empty();
    found.streamed = found.namedRange && streamFits;
    streamData = found.streamed ? stored : StreamingInfo();
    return found;
}
