/*
 * Captures a value as a type tree plus binary bytes, then feeds that pair to the tolerant reader.
 * Store runs the value's own Transfer twice, once to describe the layout and once to write it, so
 * tree and bytes agree; ReadTolerantly reads them into an object whose layout may differ.
 */
#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/MemoryCacher.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

// Stored layouts for tests of tolerant reading: a value is written with its type tree, as the
// engine of its time wrote it, and read back into today's class.
struct StoredData
{
    TypeTree tree;
    std::vector<uint8_t> bytes;
};

template<class T>
inline StoredData Store(T& value)
{
    StoredData stored;
    TypeTreeTransfer types(0, stored.tree, &value, int32_t(sizeof(T)));
    types.Transfer(value, "Base");
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer writer(0);
    writer.GetCache().Init(sink);
    writer.Transfer(value, "Base");
    // Finishes the writer before the sink is measured, so the length covers the whole value.
    writer.GetCache().End();
    stored.bytes.resize(size_t(sink.GetFileLength()));
    MemoryCacherReadBlocks reader(sink.GetBlocks(), int32_t(sink.GetFileLength()), sink.GetBlockSize());
    ReadCacheRange(reader, stored.bytes.data(), 0, stored.bytes.size());
    return stored;
}

template<class T>
inline void ReadTolerantly(T& object, const StoredData& stored)
{
    std::vector<uint8_t> padded(stored.bytes);
    padded.resize(stored.bytes.size() + 16);
    uint8_t* block = padded.data();
    // The block is 16 bytes longer than the length given to the reader, so the value lies whole in
    // one block.
    MemoryCacherReadBlocks reader(&block, int32_t(stored.bytes.size()), padded.size());
    SafeReadTransfer transfer;
    transfer.Prepare(stored.tree.Root(), 0, 0, kMemTempAlloc).Init(reader, 0, stored.bytes.size());
    transfer.Transfer(object, "Base");
    transfer.GetCache().End();
}
