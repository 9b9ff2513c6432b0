#pragma once
// Little-endian loads and stores of the kit's file formats (the kit sits below the engine's own
// helpers). Plain functions; any thread.
#include <cstdint>

namespace audiokit
{
inline uint16_t LoadLittle16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t LoadLittle32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
inline void StoreLittle16(uint8_t* p, uint16_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}
inline void StoreLittle32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (8 * i));
}
} // namespace audiokit
