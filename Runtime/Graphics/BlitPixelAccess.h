#pragma once
#include <cstdint>
#include <cstring>

// Unaligned little-endian loads and stores of pixel values, for the blitter's kernels only (kept
// out of the widely included headers).
namespace blit
{
inline uint32_t Load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline void Store16(uint8_t* p, uint32_t v)
{
    const uint16_t w = uint16_t(v);
    std::memcpy(p, &w, 2);
}

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void Store32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

inline float LoadFloat(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void StoreFloat(uint8_t* p, float v)
{
    std::memcpy(p, &v, 4);
}
}
