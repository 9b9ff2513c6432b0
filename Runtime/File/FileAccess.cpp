#include "Runtime/File/FileAccess.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

core::string ResolveFilePath(const core::string& path)
{
    return path;
}

uint64_t GetFileLengthOfPath(const core::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return uint64_t(info.st_size);
}

bool ReadFromFile(const core::string& path, void* buffer, uint64_t offset, uint64_t size)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        ErrorString(Format("Could not open file %s for read", path.c_str()).c_str());
        return false;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < size)
    {
        ssize_t n = pread(fd, out + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += uint64_t(n);
    }
    close(fd);
    return done == size;
}

bool PathIsExistingFile(const core::string& path)
{
    struct stat info;
    if (stat(ResolveFilePath(path).c_str(), &info) != 0)
        return false;
    return !S_ISDIR(info.st_mode);
}

core::string AppendPathExtension(const core::string& path, const char* extension)
{
    core::string result(path);
    result += ".";
    result += extension;
    return result;
}
