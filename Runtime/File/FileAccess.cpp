/*
 * Opens the resolved path for a single read and reports success only when the whole range arrived.
 */
#include "Runtime/File/FileAccess.h"
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <sys/stat.h>

bool ReadFromFile(const core::string& path, void* buffer, uint64_t offset, uint64_t size)
{
    FileAccessor accessor;
    ZELKO_FAIL_IF(!accessor.OpenPath(ResolveFilePath(path).c_str(), kFileAccessRead), false, "Could not open file %s for read",
                  path.c_str());
    uint64_t bytesRead = 0;
    // A read that ends early can succeed with fewer bytes, so the count is compared too: 50 of 100
    // bytes gives false.
    return accessor.ReadAt(offset, size, buffer, &bytesRead) && bytesRead == size;
}
