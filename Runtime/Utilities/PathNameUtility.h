#pragma once
#include <cstddef>
#include "Runtime/Utilities/CoreString.h"

// Pure functions on path text: '/' is the only separator, nothing touches the file system.
// Reentrant; results are new strings with the label String.

// Joins with exactly one '/' between a and b (one of a trailing and a leading '/' is dropped).
core::string AppendPathName(const core::string& a, const core::string& b);
core::string AppendPathExtension(const core::string& path, const core::string& extension);
// The text after the last '.' that comes after the last '/'; "" when there is none.
core::string GetPathExtension(const core::string& path);
core::string GetPathNameExtension(const core::string& path);
core::string RemovePathExtension(const core::string& path);
core::string GetLastPathComponent(const core::string& path);
// Trailing '/' ignored; "/" for a path directly below the root, "" without a separator.
core::string GetParentDirectory(const core::string& path);
core::string StripFirstPathComponent(const core::string& path);
core::string StripLeadingSlash(const core::string& path);
// Changes the text in place; returns a pointer to its terminating NUL.
char* ConvertBackslashesToSlashes(char* path);
char* PathToPlatformForm(char* path);
const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool anchored);
// The path moved from under oldRoot to under newRoot; a path outside oldRoot is returned unchanged.
core::string RebasePath(const core::string& path, const core::string& oldRoot, const core::string& newRoot);
inline bool IsPathSeparator(char c) { return c == '/'; }
