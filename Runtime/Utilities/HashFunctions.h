#pragma once
#include <cstddef>
#include <cstdint>

// 32-bit hashes of the engine's table keys. Pure functions, callable from any thread.

// Keeps the compiler from folding the two halves of a hash step into one three-operand address
// computation, which costs three cycles where the two one-cycle halves run side by side.
#define ZELKO_HASH_STEP_BARRIER(x) __asm__("" : "+r"(x))

// Robert Jenkins' 32-bit integer hash. Each step's two halves are independent, so the chain is
// two cycles a step; lookups wait on it before their first load.
inline uint32_t HashInteger32(uint32_t a)
{
    uint32_t t, u;
    t = a + 0x7ED55D16u; u = a << 12; ZELKO_HASH_STEP_BARRIER(t); a = t + u;
    t = a ^ 0xC761C23Cu; u = a >> 19; ZELKO_HASH_STEP_BARRIER(t); a = t ^ u;
    t = a + 0x165667B1u; u = a << 5; ZELKO_HASH_STEP_BARRIER(t); a = t + u;
    t = a + 0xD3A2646Cu; u = a << 9; ZELKO_HASH_STEP_BARRIER(t); a = t ^ u;
    t = a + 0xFD7046C5u; u = a << 3; ZELKO_HASH_STEP_BARRIER(t); a = t + u;
    t = a ^ 0xB55A4F09u; u = a >> 16; ZELKO_HASH_STEP_BARRIER(t); a = t ^ u;
    return a;
}

// Low 32 bits of the pointer's value times 0x106689D45497FDB5.
inline uint32_t HashPointer32(const void* p)
{
    return uint32_t(uint64_t(uintptr_t(p)) * 0x106689D45497FDB5ull);
}

// 32-bit FNV-1a over the bytes of a NUL-terminated text.
inline uint32_t HashFNV1a32(const char* text)
{
    uint32_t h = 0x811C9DC5u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
        h = (h ^ *p) * 16777619u;
    return h;
}

// XXH32 of the bytes with the seed.
uint32_t ComputeXXH32(const void* bytes, size_t length, uint32_t seed);
// XXH32 with the seed of the engine-string tables (0x8F37154B).
uint32_t HashStringXXH32(const char* chars, size_t length);
