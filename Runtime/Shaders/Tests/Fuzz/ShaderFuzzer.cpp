// The shader object's binary and tolerant reads over any data. Input: a mode byte (bit 0: the
// tolerant reader, over the type tree of the running class), then the object's data. The data is
// served in 64-byte blocks, each its own allocation, so that every block crossing takes the
// general path and a read past any block is a sanitizer report. A shader that reads is written
// back (the pass name tables are numbered again) and given its after-load step.
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/MemoryCacher.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
const uint64_t kBlockSize = 64;

// The running class's stored layout, made once.
const TypeTree& ShaderTypeTree()
{
    static TypeTree* tree = nullptr;
    if (tree == nullptr)
    {
        tree = new TypeTree(kMemTypeTree);
        Shader* shader = CreateObject<Shader>();
        TypeTreeTransfer transfer(0, *tree, shader, int32_t(sizeof(Shader)));
        transfer.BeginTransfer("Base", shader->GetClassName(), shader, 0);
        shader->VirtualTransferTypeTree(transfer);
        transfer.EndTransfer();
        DeleteFuzzObject(shader);
    }
    return *tree;
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    ShaderTypeTree();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size - 1 > 0x7fffffff)
        return 0;
    const bool tolerant = (data[0] & 1) != 0;
    const uint8_t* at = data + 1;
    const size_t dataSize = size - 1;

    std::vector<uint8_t*> blocks;
    for (size_t start = 0; start < dataSize || blocks.empty(); start += kBlockSize)
    {
        const size_t length = dataSize - start < kBlockSize ? dataSize - start : size_t(kBlockSize);
        uint8_t* block = static_cast<uint8_t*>(malloc(length > 0 ? length : 1));
        memcpy(block, at + start, length);
        blocks.push_back(block);
    }
    MemoryCacherReadBlocks cacher(blocks.data(), int32_t(dataSize), kBlockSize);

    Shader* shader = CreateObject<Shader>();
    bool damaged = true;
    if (tolerant)
    {
        SafeReadTransfer transfer;
        transfer.Prepare(ShaderTypeTree().Root(), 0, 0, kMemShader).Init(cacher, 0, dataSize);
        if (transfer.BeginTransfer("Base", shader->GetClassName(), nullptr, kMatchAnyType) != 0)
        {
            shader->VirtualTransferSafeRead(transfer);
            transfer.EndTransfer();
        }
        damaged = transfer.GetCache().HasError();
        transfer.GetCache().End();
    }
    else
    {
        BinaryReadTransfer transfer(0, kMemShader);
        transfer.GetCache().Init(cacher, 0, dataSize);
        shader->VirtualTransferRead(transfer);
        damaged = transfer.GetCache().HasError();
        transfer.GetCache().End();
    }
    if (!damaged)
    {
        shader->OnAfterLoad(kDefaultAwakeFromLoad);
        BlockMemoryCacheWriter sink(kMemTempAlloc);
        BinaryWriteTransfer writer(0);
        writer.GetCache().Init(sink);
        shader->VirtualTransferWrite(writer);
        writer.GetCache().End();
    }
    DeleteFuzzObject(shader);
    for (uint8_t* block : blocks)
        free(block);
    return 0;
}
