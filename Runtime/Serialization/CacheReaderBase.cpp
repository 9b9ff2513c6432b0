#include "Runtime/Serialization/CacheReaderBase.h"
#include <cstring>
#include "Runtime/Logging/LogAssert.h"

void* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

void* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

bool ReadCacheRange(CacheReaderBase& reader, void* dst, uint64_t position, uint64_t size)
{
    if (size == 0)
        return true;
    uint8_t* out = static_cast<uint8_t*>(dst);
    memset(out, 0, size_t(size));
    const uint64_t blockSize = reader.GetBlockSize();
    const uint64_t first = position / blockSize;
    const uint64_t last = (position + size - 1) / blockSize;
    if (first > uint64_t(INT32_MAX) || last > uint64_t(INT32_MAX) || position + size < position)
        return false;
    bool ok = true;
    for (uint64_t i = first; i <= last; ++i)
    {
        uint8_t* start;
        uint8_t* end;
        ok &= reader.LockBlock(int32_t(i), &start, &end);
        const uint64_t windowBegin = i * blockSize;
        const uint64_t windowEnd = windowBegin + uint64_t(end - start);
        const uint64_t from = position > windowBegin ? position : windowBegin;
        const uint64_t to = (position + size) < windowEnd ? (position + size) : windowEnd;
        if (from < to)
            memcpy(out + (from - position), start + (from - windowBegin), size_t(to - from));
        reader.UnlockBlock(int32_t(i));
    }
    return ok;
}
