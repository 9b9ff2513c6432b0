#pragma once
#include <cstddef>
#include <cstdint>

// The reflected IEEE 802.3 CRC-32 (the one zlib computes). Reentrant: the table is constant data.
inline uint32_t CRC32Init() { return 0xFFFFFFFFu; }
// Raw register update: crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8) for each byte.
uint32_t CRC32Update(uint32_t crc, const void* bytes, size_t length);
inline uint32_t CRC32Finalize(uint32_t crc) { return ~crc; }
// The CRC-32 of one buffer.
inline uint32_t ComputeCRC32(const void* bytes, size_t length) { return CRC32Finalize(CRC32Update(CRC32Init(), bytes, length)); }

// The copy of the table that the start-up initializer builds from the polynomial; null until then.
const uint32_t* GetBuiltCRC32Table();
bool IsCRC32TableBuilt();

// True when every unit is below 128 (also for no units).
bool IsUTF16Ascii(const uint16_t* units, size_t count);
