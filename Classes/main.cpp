// Program entry: starts the engine core, reports what it did, and shuts it down.
#include <cstdio>
#include "Runtime/Memory/MemoryManager.h"

int main(int, char**)
{
    GetMemoryManager().EnsureMainThreadInitialized();
    void* block = ZELKO_MALLOC(kMemDefault, 1024);
    printf("engine core started: memory manager ready (%s)\n", block ? "allocation ok" : "allocation failed");
    ZELKO_FREE(kMemDefault, block);
    MemoryManager::ThreadCleanup();
    printf("engine core shut down\n");
    return block ? 0 : 1;
}
