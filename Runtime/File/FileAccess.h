#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/FileUtilities.h"

// Whole-range file reads by path for the serialized-file readers, through the file system (so
// archive and memory files are reachable too). Any thread; nothing is cached between calls.

// Length in bytes of the file at path; 0 when it can't be queried.
uint64_t GetFileLengthOfPath(const core::string& path);
// Reads exactly size bytes at offset; false (and "Could not open file %s for read" when the file
// can't be opened) otherwise.
bool ReadFromFile(const core::string& path, void* buffer, uint64_t offset, uint64_t size);
// True when something that is not a directory exists at the resolved path.
bool PathIsExistingFile(const core::string& path);
// path + "." + extension.
core::string AppendPathExtension(const core::string& path, const char* extension);
