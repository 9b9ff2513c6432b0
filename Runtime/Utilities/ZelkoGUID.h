#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

// A 16-byte identifier held as four 32-bit words in memory order. A plain value.
struct ZelkoGUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    bool operator==(const ZelkoGUID& other) const
    {
        return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2] && data[3] == other.data[3];
    }
};

// Sixteen random bytes from the operating system, in the order given. False when none could be had.
bool CreateGUID(ZelkoGUID& out);
// Each word as eight lower-case hexadecimal digits, least significant nibble first; writes exactly
// 32 characters and no terminating zero.
void GUIDToText(const ZelkoGUID& guid, char* out);
core::string GUIDToString(const ZelkoGUID& guid);
