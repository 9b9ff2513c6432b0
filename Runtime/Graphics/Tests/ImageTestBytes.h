#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

// Pixel bytes for the image tests: values laid out as their little-endian bytes, and repeatable
// random bytes.
template<class T>
std::vector<uint8_t> BytesOf(std::initializer_list<T> values)
{
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    size_t i = 0;
    for (T v : values)
        std::memcpy(&bytes[sizeof(T) * i++], &v, sizeof(T));
    return bytes;
}

inline std::vector<uint8_t> FloatBytes(std::initializer_list<float> values)
{
    return BytesOf<float>(values);
}

inline std::vector<uint8_t> HalfBytes(std::initializer_list<uint16_t> values)
{
    return BytesOf<uint16_t>(values);
}

inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}
