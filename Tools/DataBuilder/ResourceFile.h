#pragma once
// The resource file beside a data file: the bulk bytes of the file's objects (audio clips'
// samples, large textures' pixels), each range starting on a 16-byte boundary, the whole file
// kept below 1 GiB (the archive holds it in memory while it is written). Any thread; no shared
// state.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// The resource file of a data file: "sharedassets0.assets" keeps its bulk bytes in
// "sharedassets0.assets.resS".
core::string ResourceFileName(const core::string& dataFile);

// Grows resource (the bytes of resourceFile so far) by a zeroed range of size bytes at the next
// 16-byte boundary and gives its offset; false, with error and resource unchanged, when the file
// would grow past its limit.
bool ReserveResourceRange(dynamic_array<uint8_t>& resource, uint64_t size, const core::string& resourceFile, size_t& offset,
                          core::string& error);
