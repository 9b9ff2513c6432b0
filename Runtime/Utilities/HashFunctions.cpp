/*
 * Both hashes end in one XXH32 call; the string form only fixes the seed.
 */
#include "Runtime/Utilities/HashFunctions.h"
#include <xxhash.h>

uint32_t ComputeXXH32(const void* bytes, size_t length, uint32_t seed)
{
    return XXH32(bytes, length, seed);
}

uint32_t HashStringXXH32(const char* chars, size_t length)
{
    return ComputeXXH32(chars, length, 0x8F37154Bu);
}
