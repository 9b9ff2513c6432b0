/*
 * Hashes cache keys and refuses those made wholly of 0xFE or 0xFF bytes; Get asks for the refusal
 * only after its lock-free lookup misses, so hits skip it.
 */
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include <xxhash.h>
#include "Runtime/Logging/LogAssert.h"

uint32_t GfxGenericHash(const void* bytes, size_t size)
{
    return XXH32(bytes, size, 0x8F37154Bu);
}

bool GfxDoubleCacheRefusesMarkerKey(const void* key, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(key);
    // With size 0 no byte is read, and the 0 used instead matches neither marker.
    const uint8_t first = size != 0 ? bytes[0] : 0;
    if (first != 0xFE && first != 0xFF)
        return false;
    // One differing byte is enough to accept: FE FE 01 returns false at index 2.
    for (size_t i = 1; i < size; ++i)
        if (bytes[i] != first)
            return false;
    ErrorString(first == 0xFE ? "GfxDoubleCache: a key equal to the empty marker (every byte 0xFE) cannot be stored"
                              : "GfxDoubleCache: a key equal to the deleted marker (every byte 0xFF) cannot be stored");
    return true;
}
