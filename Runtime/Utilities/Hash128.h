#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

// A 128-bit content hash: the two words of SpookyHash128, in memory order. Zero when new.
// A plain value; any thread.
struct Hash128
{
    Hash128() : u64{0, 0} {}
    Hash128(uint64_t word0, uint64_t word1) : u64{word0, word1} {}

    union
    {
        uint64_t u64[2];
        uint8_t bytes[16];
    };

    bool operator==(const Hash128& o) const { return u64[0] == o.u64[0] && u64[1] == o.u64[1]; }
    bool operator!=(const Hash128& o) const { return !(*this == o); }
};

// 32 lower-case hexadecimal characters, two per byte in memory order.
core::string Hash128ToString(const Hash128& hash);
