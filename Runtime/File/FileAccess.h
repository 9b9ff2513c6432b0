#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/FileUtilities.h"

// Whole-range file reads by path for the serialized-file readers, through the file system (so
// archive and memory files are reachable too). Any thread; nothing is cached between calls.

// Reads exactly size bytes at offset; false (and "Could not open file %s for read" when the file
// can't be opened) otherwise.
bool ReadFromFile(const core::string& path, void* buffer, uint64_t offset, uint64_t size);
