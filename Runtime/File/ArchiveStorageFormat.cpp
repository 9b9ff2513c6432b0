/*
 * Decodes the primitive fields of archive headers, big-endian integers and NUL-terminated strings,
 * from an accessor's current position.
 */
#include "Runtime/File/ArchiveStorageFormat.h"
#include <cstring>
#include "Runtime/File/FileSystemEntry.h"

// The most significant byte comes first: 00 00 01 02 gives 258. A short read leaves value
// unchanged.
bool ReadBigEndian32(FileAccessor& file, uint32_t& value)
{
    uint8_t bytes[4];
    uint64_t bytesRead = 0;
    if (!file.Read(sizeof(bytes), bytes, &bytesRead) || bytesRead != sizeof(bytes))
        return false;
    value = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
    return true;
}

bool ReadBigEndian64(FileAccessor& file, uint64_t& value)
{
    uint32_t high = 0;
    uint32_t low = 0;
    if (!ReadBigEndian32(file, high) || !ReadBigEndian32(file, low))
        return false;
    value = (uint64_t(high) << 32) | low;
    return true;
}

// Reads 64 bytes at a time, so it usually overshoots and must seek back: "abc" starting at 10
// leaves the position at 14. Reaching the end of the file without a NUL counts as success.
bool ReadArchiveString(FileAccessor& file, core::string& value)
{
    value.clear();
    uint64_t start = file.Position();
    char chunk[64];
    for (;;)
    {
        uint64_t bytesRead = 0;
        if (!file.Read(sizeof(chunk), chunk, &bytesRead))
            return false;
        if (bytesRead == 0)
            return true;
        const void* nul = memchr(chunk, 0, size_t(bytesRead));
        if (nul != nullptr)
        {
            value.append(chunk, size_t(static_cast<const char*>(nul) - chunk));
            return file.Seek(int64_t(start + value.length() + 1), kFileOriginBegin);
        }
        value.append(chunk, size_t(bytesRead));
    }
}
