#pragma once
#include <vector>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/MemoryCacher.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

// A value's stored form as a serialized file keeps it: its type tree and its binary bytes.
struct StoredData
{
    TypeTree tree;
    std::vector<uint8_t> bytes;
};

template<class T>
StoredData Store(T& value)
{
    StoredData stored;
    TypeTreeTransfer types(0, stored.tree, &value, int32_t(sizeof(T)));
    types.Transfer(value, "Base");
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer writer(0);
    writer.GetCache().Init(sink);
    writer.Transfer(value, "Base");
    writer.GetCache().End();
    stored.bytes.resize(size_t(sink.GetFileLength()));
    MemoryCacherReadBlocks reader(sink.GetBlocks(), int32_t(sink.GetFileLength()), sink.GetBlockSize());
    ReadCacheRange(reader, stored.bytes.data(), 0, stored.bytes.size());
    return stored;
}

// An object's stored form through its own transfers: the type tree under a "Base" root of its
// class and the bytes of its binary write.
template<class T>
StoredData StoreObject(T& object)
{
    StoredData stored;
    TypeTreeTransfer types(0, stored.tree, &object, int32_t(sizeof(T)));
    types.BeginTransfer("Base", object.GetType()->className, &object, 0);
    object.VirtualTransferTypeTree(types);
    types.EndTransfer();
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer writer(0);
    writer.GetCache().Init(sink);
    object.VirtualTransferWrite(writer);
    writer.GetCache().End();
    stored.bytes.resize(size_t(sink.GetFileLength()));
    MemoryCacherReadBlocks reader(sink.GetBlocks(), int32_t(sink.GetFileLength()), sink.GetBlockSize());
    ReadCacheRange(reader, stored.bytes.data(), 0, stored.bytes.size());
    return stored;
}

// Reads the stored form into object through the version-tolerant reader (flags: the transfer's,
// kTransferSwapBytes for bytes of the other byte order).
template<class T>
void ReadTolerantly(T& object, const StoredData& stored, uint32_t flags = 0)
{
    std::vector<uint8_t> padded(stored.bytes);
    padded.resize(stored.bytes.size() + 16);
    uint8_t* block = padded.data();
    MemoryCacherReadBlocks reader(&block, int32_t(stored.bytes.size()), padded.size());
    SafeReadTransfer transfer;
    transfer.Prepare(stored.tree.Root(), 0, flags, kMemTempAlloc).Init(reader, 0, stored.bytes.size());
    transfer.Transfer(object, "Base");
    transfer.GetCache().End();
}

// Reads an object's stored form through the version-tolerant reader, as a file's loader enters the
// object's "Base" node (flags as ReadTolerantly's); false when the stored form has none.
inline bool ReadObjectTolerantly(Object& object, const StoredData& stored, uint32_t flags = 0)
{
    std::vector<uint8_t> padded(stored.bytes);
    padded.resize(stored.bytes.size() + 16);
    uint8_t* block = padded.data();
    MemoryCacherReadBlocks reader(&block, int32_t(stored.bytes.size()), padded.size());
    SafeReadTransfer transfer;
    transfer.Prepare(stored.tree.Root(), 0, flags, kMemTempAlloc).Init(reader, 0, stored.bytes.size());
    const bool found = transfer.BeginTransfer("Base", object.GetType()->className, nullptr, kMatchAnyType) != kSafeReadNotStored;
    if (found)
    {
        object.VirtualTransferSafeRead(transfer);
        transfer.EndTransfer();
    }
    transfer.GetCache().End();
    return found;
}
