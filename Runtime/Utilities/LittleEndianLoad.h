#pragma once
#include <cstdint>
#include <cstring>

// Unaligned little-endian loads of 4- and 8-byte values: for hash functions whose results are
// defined on little-endian reads and for file formats stored little-endian. Pure; any thread.
template<class T>
inline T LoadLittleEndian(const unsigned char* p)
{
    T v;
    memcpy(&v, p, sizeof(T));
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    if constexpr (sizeof(T) == 8)
        v = __builtin_bswap64(v);
    else
        v = __builtin_bswap32(v);
#endif
    return v;
}
