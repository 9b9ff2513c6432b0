#include "Runtime/Utilities/HashFunctions.h"
#include <xxhash.h>

uint32_t HashStringXXH32(const char* chars, size_t length)
{
    return XXH32(chars, length, 0x8F37154Bu);
}
