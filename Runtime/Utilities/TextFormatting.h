#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

class ChunkedOutputBuffer;

// Formatting of engine strings and number text. All routines are reentrant; formatting failures
// give empty or cut strings, never a report.

// At most 10,239 characters, label String.
core::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Scratch text of the calling thread: at most 10,240 characters, label TempAlloc (empty with label
// String when nothing was produced).
core::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Returns the smaller of size and the full length; the buffer is always terminated.
int FormatToBuffer(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int VFormatToBuffer(char* buffer, size_t size, const char* format, va_list arguments);

// Replaces {0} to {9} with the C-string arguments, which end at the first null (at most 10).
core::string FormatPlaceholders(const char* message, ...) __attribute__((sentinel));

core::string IntToString(int32_t value);
core::string UnsignedIntToString(uint32_t value);
core::string Int64ToString(int64_t value);
core::string UInt64ToString(uint64_t value);
core::string DoubleToString(double value);

// Decimal text to numbers: leading blanks, an optional sign, digits up to the first non-digit.
// Overflow wraps; text that is not a number gives 0.
int32_t StringToInt(const char* text, size_t length);
int64_t StringToInt64(const char* text, size_t length);
uint64_t StringToUInt64(const char* text, size_t length);
inline int32_t StringToInt(const core::string& text) { return StringToInt(text.c_str(), text.size()); }
// Sign, digits, optional fraction; no exponent. count receives the characters read.
float StringToFloat(const char* text, int* count = nullptr);

core::string FormatBytes(int64_t bytes);

void WriteTextToChunkedBuffer(ChunkedOutputBuffer& buffer, const char* text, size_t length);
void WriteIntToChunkedBuffer(ChunkedOutputBuffer& buffer, int32_t value);
void WriteUIntToChunkedBuffer(ChunkedOutputBuffer& buffer, uint32_t value);
