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

void CopyBlockRun(void* dst, const void* src, size_t size)
{
    const size_t kPiece = 2048;
    const uintptr_t apart = (uintptr_t(dst) - uintptr_t(src)) & 4095u;
    if (size <= kPiece || apart == 0 || apart >= 64)
    {
        memcpy(dst, src, size);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(dst);
    const uint8_t* in = static_cast<const uint8_t*>(src);
    for (size_t at = 0; at < size; at += kPiece)
        memcpy(out + at, in + at, size - at < kPiece ? size - at : kPiece);
}

bool ReadCacheRange(CacheReaderBase& reader, void* dst, uint64_t position, uint64_t size)
{
    if (size == 0)
        return true;
    uint8_t* out = static_cast<uint8_t*>(dst);
    const uint64_t blockSize = reader.GetBlockSize();
    const uint64_t first = position / blockSize;
    const uint64_t last = (position + size - 1) / blockSize;
    if (first > uint64_t(INT32_MAX) || last > uint64_t(INT32_MAX) || position + size < position)
    {
        memset(out, 0, size_t(size));
        return false;
    }
    const uint64_t rangeEnd = position + size;
    bool ok = true;
    for (uint64_t i = first; i <= last;)
    {
        uint8_t* start;
        uint8_t* end;
        const uint64_t wanted = last - i + 1;
        ok &= reader.LockBlockRun(int32_t(i), int32_t(wanted < uint64_t(INT32_MAX) ? wanted : uint64_t(INT32_MAX)), &start, &end);
        // The run's share of the range: what its window holds is copied, the rest zeroed, so
        // every byte is written once.
        const uint64_t window = uint64_t(end - start);
        const uint64_t blocks = window == 0 ? 1 : (window + blockSize - 1) / blockSize;
        const uint64_t runBegin = i * blockSize;
        const uint64_t runEnd = runBegin + blocks * blockSize;
        const uint64_t from = position > runBegin ? position : runBegin;
        const uint64_t to = rangeEnd < runEnd ? rangeEnd : runEnd;
        const uint64_t windowEnd = runBegin + window;
        const uint64_t copied = windowEnd < from ? from : (windowEnd < to ? windowEnd : to);
        if (from < copied)
            CopyBlockRun(out + (from - position), start + (from - runBegin), size_t(copied - from));
        if (copied < to)
            memset(out + (copied - position), 0, size_t(to - copied));
        reader.UnlockBlock(int32_t(i));
        i += blocks;
    }
    return ok;
}
