// Objects written to and read back from bytes in memory, for transfer round trips in tests.
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/MemoryCacher.h"

// Writing goes through fixed-size blocks, so the blocks are copied into one contiguous vector at
// the end. The length and the blocks are taken after the cache has ended, so both describe the
// finished output.
std::vector<uint8_t> WriteObjectBytes(Object& object, uint32_t flags)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    BinaryWriteTransfer transfer(flags);
    transfer.GetCache().Init(writer);
    object.VirtualTransferWrite(transfer);
    transfer.GetCache().End();
    std::vector<uint8_t> bytes(size_t(writer.GetFileLength()));
    MemoryCacherReadBlocks reader(writer.GetBlocks(), int32_t(writer.GetFileLength()), writer.GetBlockSize());
    ReadCacheRange(reader, bytes.data(), 0, bytes.size());
    return bytes;
}

void ReadObjectBytes(Object& object, const std::vector<uint8_t>& bytes, uint32_t flags)
{
    uint8_t* block = const_cast<uint8_t*>(bytes.data());
    // The whole vector is handed over as a table of one block whose size is the byte count, so 12
    // bytes make one block of 12. Empty input gets block size 1, never 0.
    MemoryCacherReadBlocks reader(&block, int32_t(bytes.size()), bytes.size() > 0 ? bytes.size() : 1);
    BinaryReadTransfer transfer(flags, kMemTempAlloc);
    transfer.GetCache().Init(reader, 0, bytes.size());
    object.VirtualTransferRead(transfer);
    transfer.GetCache().End();
}

