/*
 * Reports a failed container allocation and ends the program.
 */
#include "Runtime/Utilities/ContainerAllocation.h"
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include "Runtime/Logging/LogAssert.h"

void FatalContainerOutOfMemory(uint64_t size, MemLabelId label, const char* file, int line)
{
    char message[256];
    snprintf(message, sizeof(message), "Container growth failed: out of memory allocating %" PRIu64 " bytes with label %s", size, GetMemLabelName(label));
    DebugStringToFile(message, file, line, kError | kFatal);
    // Control must never leave here, even if the logging call returns, because callers go on to
    // use the block.
    abort();
}
