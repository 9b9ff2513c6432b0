/*
 * Ties the life of one MemoryPool to the init and cleanup registry: Register links the node with
 * its two callbacks, which set and clear the pointer that Get hands out.
 */
#include "Runtime/Memory/MemPoolAlloc.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/MemoryPool.h"

namespace
{
MemoryPool* s_SmallBlockPool = nullptr;
// Static storage of constant initialization: valid whichever unit's initializer registers first.
bool s_SmallBlockPoolRegistered = false;
InitCleanupRegistry::Node s_SmallBlockPoolNode;

void CreateSmallBlockPool(void*)
{
    s_SmallBlockPool = ZELKO_NEW(MemoryPool, kMemPoolAlloc)(kMemPoolAlloc, false, "MemPoolAlloc", MemPoolAlloc::kBlockSize, 32768, 16);
    RegisterMemoryPool(s_SmallBlockPool);
}

void DestroySmallBlockPool(void*)
{
    // The pool leaves the list of registered pools while it is still alive; destroying it first
    // would leave the list naming a dead pool.
    UnregisterMemoryPool(s_SmallBlockPool);
    ZELKO_DELETE(s_SmallBlockPool, kMemPoolAlloc);
    s_SmallBlockPool = nullptr;
}
}

void MemPoolAlloc::Register()
{
    if (s_SmallBlockPoolRegistered)
        return;
    s_SmallBlockPoolRegistered = true;
    InitCleanupRegistry::Register(s_SmallBlockPoolNode, &CreateSmallBlockPool, &DestroySmallBlockPool, 1, nullptr);
}

MemoryPool* MemPoolAlloc::Get()
{
    return s_SmallBlockPool;
}
