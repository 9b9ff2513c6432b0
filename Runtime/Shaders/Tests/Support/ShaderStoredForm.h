#pragma once
// A value's stored form for the shader tests: the engine's bytes and type tree (Store), and the
// two readers over those bytes. Header-only over the engine's transfers; one thread.
#include <vector>
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"

// Reads value with the binary reader; true when the bytes were undamaged and read to their end.
template<class T>
bool ReadBinary(T& value, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> padded(bytes);
    padded.resize(bytes.size() + 16);
    uint8_t* block = padded.data();
    MemoryCacherReadBlocks reader(&block, int32_t(bytes.size()), padded.size());
    BinaryReadTransfer transfer(0, kMemTempAlloc);
    transfer.GetCache().Init(reader, 0, bytes.size());
    transfer.Transfer(value, "Base");
    const bool damaged = transfer.GetCache().HasError();
    return transfer.GetCache().End() == bytes.size() && !damaged;
}
