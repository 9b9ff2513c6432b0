#include "Runtime/Memory/MemPoolAlloc.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/MemoryPool.h"

namespace
{
MemoryPool* s_Pool = nullptr;
// Static storage of constant initialization: valid whichever unit's initializer registers first.
bool s_Registered = false;
InitCleanupRegistry::Node s_Node;

void CreatePool(void*)
{
    s_Pool = ZELKO_NEW(MemoryPool, kMemPoolAlloc)(kMemPoolAlloc, false, "MemPoolAlloc", MemPoolAlloc::kBlockSize, 32768, 16);
    RegisterMemoryPool(s_Pool);
}

void DestroyPool(void*)
{
    UnregisterMemoryPool(s_Pool);
    ZELKO_DELETE(s_Pool, kMemPoolAlloc);
    s_Pool = nullptr;
}
}

void MemPoolAlloc::Register()
{
    if (s_Registered)
        return;
    s_Registered = true;
    InitCleanupRegistry::Register(s_Node, &CreatePool, &DestroyPool, 1, nullptr);
}

MemoryPool* MemPoolAlloc::Get()
{
    return s_Pool;
}
