#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

class Object;

std::vector<uint8_t> WriteObjectBytes(Object& object, uint32_t flags = 0);
void ReadObjectBytes(Object& object, const std::vector<uint8_t>& bytes, uint32_t flags = 0);

// Reads or overwrites the 4-byte field at byte offset at of a stored form (little-endian, as
// written), so a test can damage one stored size and see what the reader makes of it.
inline int32_t PeekInt32(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

inline void PokeInt32(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}
