// Program entry: starts the engine core, reports what it did, and shuts it down.
#include <cstdio>
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Threading/Thread.h"

int main(int, char**)
{
    RuntimeInitialize();
    printf("engine core started: main thread recorded (%s)\n", IsMainThread() ? "yes" : "no");
    void* block = ZELKO_MALLOC(kMemDefault, 1024);
    printf("memory manager ready (%s)\n", block ? "allocation ok" : "allocation failed");
    ZELKO_FREE(kMemDefault, block);
    RuntimeCleanup();
    printf("engine core shut down\n");
    return block ? 0 : 1;
}
