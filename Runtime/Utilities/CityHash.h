#pragma once
#include <cstddef>
#include <cstdint>

// CityHash64 (version 1.1, little-endian reads) of a byte range. Pure and reentrant.
uint64_t CityHash64(const void* bytes, size_t length);
