/*
 * Turns a byte range and two 64-bit seeds into a 128-bit hash that replaces the seeds. Inputs
 * under 192 bytes go through a state of four words, longer ones through a state of twelve words
 * that takes in 96 bytes a round. Both paths finish with extra mixing that takes no input, and
 * nothing is kept between calls. The order of steps and the rotation counts define the hash, so
 * changing one changes the results.
 */
#include "Runtime/Utilities/SpookyHash.h"
#include "Runtime/Utilities/LittleEndianLoad.h"
#include <cstring>

namespace
{
const size_t kNumVars = 12;
const size_t kBlockSize = kNumVars * 8;
const size_t kBufferSize = 2 * kBlockSize;
const uint64_t kConst = 0xdeadbeefdeadbeefull;

// k must lie between 1 and 63, because a shift of a 64-bit value by 64 is undefined; the calls
// here pass constants in that range.
inline uint64_t Rot64(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

inline uint64_t Load64(const unsigned char* p) { return LoadLittleEndian<uint64_t>(p); }
// Widened to 64 bits: the value fills the low half of a state word and leaves the high half for
// the tail bytes that Short adds.
inline uint64_t Load32(const unsigned char* p) { return LoadLittleEndian<uint32_t>(p); }

// Each step (rotate, add, xor) can be undone, so mixing never merges two different states into
// one.
inline void ShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h2 = Rot64(h2, 50); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 52); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 30); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 41); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 54); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 48); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 38); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 37); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 62); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 34); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 5); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 36); h1 += h2; h3 ^= h1;
}

inline void ShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h3 ^= h2; h2 = Rot64(h2, 15); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 52); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 26); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 51); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 28); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 9); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 47); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 54); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 32); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 25); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 63); h1 += h0;
}

// Inputs below 192 bytes: 32-byte blocks, then the remainder and the length.
void Short(const unsigned char* p, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    size_t remainder = length % 32;
    uint64_t a = *hash1;
    uint64_t b = *hash2;
    uint64_t c = kConst;
    uint64_t d = kConst;

    // Below 16 bytes the remainder is the whole length, and the switch alone takes in the input.
    if (length > 15)
    {
        const unsigned char* end = p + (length / 32) * 32;
        for (; p < end; p += 32)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            // The second half of the block enters after the mix, so it is stirred by the next
            // ShortMix or, at the end, by ShortEnd.
            a += Load64(p + 16);
            b += Load64(p + 24);
        }
        // Brings the remainder down to the 0 to 15 that the switch covers. A length of 60 gives
        // one 32-byte block and 28 left over; 16 are taken here and case 12 takes the rest.
        if (remainder >= 16)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    // Lengths here stay below 192 and fit the top byte of d. The tail never adds to that byte:
    // case 15 reaches bit 55 at most.
    d += uint64_t(length) << 56;
    // Tail bytes land where a little-endian load would put them. With 10 left, byte 9 goes to bits
    // 8 to 15 of d, byte 8 to bits 0 to 7, and case 8 loads the first eight into c.
    switch (remainder)
    {
    case 15: d += uint64_t(p[14]) << 48; [[fallthrough]];
    case 14: d += uint64_t(p[13]) << 40; [[fallthrough]];
    case 13: d += uint64_t(p[12]) << 32; [[fallthrough]];
    case 12: d += Load32(p + 8); c += Load64(p); break;
    case 11: d += uint64_t(p[10]) << 16; [[fallthrough]];
    case 10: d += uint64_t(p[9]) << 8; [[fallthrough]];
    case 9: d += uint64_t(p[8]); [[fallthrough]];
    case 8: c += Load64(p); break;
    case 7: c += uint64_t(p[6]) << 48; [[fallthrough]];
    case 6: c += uint64_t(p[5]) << 40; [[fallthrough]];
    case 5: c += uint64_t(p[4]) << 32; [[fallthrough]];
    case 4: c += Load32(p); break;
    case 3: c += uint64_t(p[2]) << 16; [[fallthrough]];
    case 2: c += uint64_t(p[1]) << 8; [[fallthrough]];
    case 1: c += uint64_t(p[0]); break;
    case 0: c += kConst; d += kConst; break;
    }
    ShortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}

inline void Mix(const unsigned char* p, uint64_t* s)
{
    uint64_t data[kNumVars];
    for (size_t i = 0; i < kNumVars; ++i)
        data[i] = Load64(p + i * 8);
    // Line i adds word i, then works on words i+1, i+2, i+10 and i+11, counted modulo 12. Each
    // line reads what earlier lines wrote, so they can't be reordered.
    s[0] += data[0]; s[2] ^= s[10]; s[11] ^= s[0]; s[0] = Rot64(s[0], 11); s[11] += s[1];
    s[1] += data[1]; s[3] ^= s[11]; s[0] ^= s[1]; s[1] = Rot64(s[1], 32); s[0] += s[2];
    s[2] += data[2]; s[4] ^= s[0]; s[1] ^= s[2]; s[2] = Rot64(s[2], 43); s[1] += s[3];
    s[3] += data[3]; s[5] ^= s[1]; s[2] ^= s[3]; s[3] = Rot64(s[3], 31); s[2] += s[4];
    s[4] += data[4]; s[6] ^= s[2]; s[3] ^= s[4]; s[4] = Rot64(s[4], 17); s[3] += s[5];
    s[5] += data[5]; s[7] ^= s[3]; s[4] ^= s[5]; s[5] = Rot64(s[5], 28); s[4] += s[6];
    s[6] += data[6]; s[8] ^= s[4]; s[5] ^= s[6]; s[6] = Rot64(s[6], 39); s[5] += s[7];
    s[7] += data[7]; s[9] ^= s[5]; s[6] ^= s[7]; s[7] = Rot64(s[7], 57); s[6] += s[8];
    s[8] += data[8]; s[10] ^= s[6]; s[7] ^= s[8]; s[8] = Rot64(s[8], 55); s[7] += s[9];
    s[9] += data[9]; s[11] ^= s[7]; s[8] ^= s[9]; s[9] = Rot64(s[9], 54); s[8] += s[10];
    s[10] += data[10]; s[0] ^= s[8]; s[9] ^= s[10]; s[10] = Rot64(s[10], 22); s[9] += s[11];
    s[11] += data[11]; s[1] ^= s[9]; s[10] ^= s[11]; s[11] = Rot64(s[11], 46); s[10] += s[0];
}

inline void EndPartial(uint64_t* h)
{
    h[11] += h[1]; h[2] ^= h[11]; h[1] = Rot64(h[1], 44);
    h[0] += h[2]; h[3] ^= h[0]; h[2] = Rot64(h[2], 15);
    h[1] += h[3]; h[4] ^= h[1]; h[3] = Rot64(h[3], 34);
    h[2] += h[4]; h[5] ^= h[2]; h[4] = Rot64(h[4], 21);
    h[3] += h[5]; h[6] ^= h[3]; h[5] = Rot64(h[5], 38);
    h[4] += h[6]; h[7] ^= h[4]; h[6] = Rot64(h[6], 33);
    h[5] += h[7]; h[8] ^= h[5]; h[7] = Rot64(h[7], 10);
    h[6] += h[8]; h[9] ^= h[6]; h[8] = Rot64(h[8], 13);
    h[7] += h[9]; h[10] ^= h[7]; h[9] = Rot64(h[9], 38);
    h[8] += h[10]; h[11] ^= h[8]; h[10] = Rot64(h[10], 53);
    h[9] += h[11]; h[0] ^= h[9]; h[11] = Rot64(h[11], 42);
    h[10] += h[0]; h[1] ^= h[10]; h[0] = Rot64(h[0], 54);
}

// Reads a full 96 bytes whatever the input's length, so the caller has to pad the block.
inline void End(const unsigned char* p, uint64_t* h)
{
    for (size_t i = 0; i < kNumVars; ++i)
        h[i] += Load64(p + i * 8);
    // Repeated so that the last block's bits spread through the state before the caller takes just
    // h[0] and h[1].
    EndPartial(h);
    EndPartial(h);
    EndPartial(h);
}
}

void SpookyHash128(const void* bytes, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    if (length < kBufferSize)
    {
        Short(p, length, hash1, hash2);
        return;
    }

    uint64_t h[kNumVars];
    // Each seed fills four of the twelve words and the constant fills the other four.
    h[0] = h[3] = h[6] = h[9] = *hash1;
    h[1] = h[4] = h[7] = h[10] = *hash2;
    h[2] = h[5] = h[8] = h[11] = kConst;

    const unsigned char* end = p + (length / kBlockSize) * kBlockSize;
    for (; p < end; p += kBlockSize)
        Mix(p, h);

    // The last partial block, zero-padded, with its length in the final byte.
    size_t remainder = length - size_t(end - static_cast<const unsigned char*>(bytes));
    // The remainder is at most 95, so the final byte is free for it. An input of 200 bytes leaves
    // 8: eight data bytes, 87 zeros, then the value 8. An exact multiple of 96 still ends with a
    // block, made up of zeros.
    unsigned char last[kBlockSize];
    memcpy(last, end, remainder);
    memset(last + remainder, 0, kBlockSize - remainder);
    last[kBlockSize - 1] = static_cast<unsigned char>(remainder);
    End(last, h);
    *hash1 = h[0];
    *hash2 = h[1];
}
