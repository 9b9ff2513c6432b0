#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

// Plain file access by path. Paths are used as given (no remapping table in this build).
// Any thread; nothing is cached between calls.
core::string ResolveFilePath(const core::string& path);
// Length in bytes of the file at path; 0 when it can't be queried.
uint64_t GetFileLengthOfPath(const core::string& path);
// Reads exactly size bytes at offset; false (and "Could not open file %s for read" when the file
// can't be opened) otherwise.
bool ReadFromFile(const core::string& path, void* buffer, uint64_t offset, uint64_t size);
// True when something that is not a directory exists at the resolved path.
bool PathIsExistingFile(const core::string& path);
// path + "." + extension.
core::string AppendPathExtension(const core::string& path, const char* extension);
