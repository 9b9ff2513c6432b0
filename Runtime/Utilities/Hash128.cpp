/*
 * Renders a hash as fixed-width hex text, so leading zeros are kept.
 */
#include "Runtime/Utilities/Hash128.h"

core::string Hash128ToString(const Hash128& hash)
{
    static const char kDigits[] = "0123456789abcdef";
    char text[32];
    for (int i = 0; i < 16; ++i)
    {
        // High nibble first: byte 0x3A becomes "3a".
        text[i * 2] = kDigits[hash.bytes[i] >> 4];
        text[i * 2 + 1] = kDigits[hash.bytes[i] & 15];
    }
    return core::string(text, 32);
}
