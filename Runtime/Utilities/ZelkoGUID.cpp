/*
 * Fills identifiers with random bytes from the kernel and prints them as 32 hexadecimal
 * characters.
 */
#include "Runtime/Utilities/ZelkoGUID.h"
#include <cerrno>
#include <cstring>
#include <sys/random.h>
#include "Runtime/Logging/LogAssert.h"

bool CreateGUID(ZelkoGUID& out)
{
    uint8_t bytes[sizeof(out.data)];
    size_t filled = 0;
    while (filled < sizeof(bytes))
    {
        // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on until all 16 are in.
        ssize_t count = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (count < 0)
        {
            if (errno == EINTR)
                continue;
            ErrorString("CreateGUID: the system's random source failed");
            out = ZelkoGUID();
            return false;
        }
        filled += size_t(count);
    }
    memcpy(out.data, bytes, sizeof(bytes));
    return true;
}

void GUIDToText(const ZelkoGUID& guid, char* out)
{
    static const char kDigits[] = "0123456789abcdef";
    for (int word = 0; word < 4; ++word)
    {
        uint32_t value = guid.data[word];
        // The lowest nibble comes first: the word 0x1234ABCD prints as "dcba4321".
        for (int nibble = 0; nibble < 8; ++nibble)
            out[word * 8 + nibble] = kDigits[(value >> (4 * nibble)) & 0xF];
    }
}

core::string GUIDToString(const ZelkoGUID& guid)
{
    char text[32];
    GUIDToText(guid, text);
    return core::string(text, sizeof(text), kMemString);
}
