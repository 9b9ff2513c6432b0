// The tolerant read over any stored layout and data, into an object of any engine class. Input:
// the class ID (4 bytes, little-endian), a flags byte (bit 0: the data is in the other byte order),
// the stored type tree in the blob form files of the newest version hold, then the object's data.
// The data is served in 64-byte blocks, each its own allocation, so that every block crossing takes
// the general path and a read past any block is a sanitizer report.
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Runtime/Serialization/MemoryCacher.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTree.h"

namespace
{
const uint64_t kBlockSize = 64;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    int32_t classID = 0;
    memcpy(&classID, data, sizeof(classID));
    const bool swap = (data[4] & 1) != 0;
    const RTTI* type = SerializedFile::FindTypeByClassID(classID);
    if (type == nullptr || type->factory == nullptr)
        return 0;
    const uint8_t* at = data + 5;
    const uint8_t* const end = data + size;
    TypeTree tree(kMemTypeTree);
    if (!tree.ReadBlob(at, end, swap))
        return 0;
    const size_t dataSize = size_t(end - at);
    if (dataSize > 0x7fffffff)
        return 0;

    std::vector<uint8_t*> blocks;
    for (size_t start = 0; start < dataSize || blocks.empty(); start += kBlockSize)
    {
        const size_t length = dataSize - start < kBlockSize ? dataSize - start : size_t(kBlockSize);
        uint8_t* block = static_cast<uint8_t*>(malloc(length > 0 ? length : 1));
        memcpy(block, at + start, length);
        blocks.push_back(block);
    }
    MemoryCacherReadBlocks cacher(blocks.data(), int32_t(dataSize), kBlockSize);

    Object* object = CreateObjectOfType(Object::GetTypeStatic(), type, 0, kMemBaseObject, kCreateObjectDefault);
    if (object != nullptr)
    {
        uint32_t flags = kTransferPlayerFile | kTransferPersistentIDs | kTransferResolveFromMemory;
        if (swap)
            flags |= kTransferSwapBytes;
        SafeReadTransfer transfer;
        transfer.Prepare(tree.Root(), 0, flags, object->GetMemoryLabel()).Init(cacher, 0, dataSize);
        object->Reset();
        if (transfer.BeginTransfer("Base", object->GetClassName(), nullptr, kMatchAnyType) != 0)
        {
            object->VirtualTransferSafeRead(transfer);
            transfer.EndTransfer();
        }
        transfer.GetCache().End();
        DeleteFuzzObject(object);
    }
    for (uint8_t* block : blocks)
        free(block);
    return 0;
}
