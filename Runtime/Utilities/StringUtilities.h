#pragma once
#include <cstddef>
#include <vector>
#include "Runtime/Utilities/CoreString.h"

// Small routines over C strings and engine strings. Case folding is ASCII only (A-Z to a-z);
// comparisons return the difference of the first differing (folded) bytes as unsigned values.
// All are reentrant.

inline char ToLowerASCII(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// strcmp order of zero-terminated texts (bytes as unsigned), for ordered maps keyed by C strings.
// Texts that differ in their first byte are told apart without the call.
struct CStringLess
{
    bool operator()(const char* a, const char* b) const
    {
        if (*a != *b)
            return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b);
        return __builtin_strcmp(a, b) < 0;
    }
};

bool BeginsWith(const char* text, const char* prefix);
bool BeginsWithCaseInsensitive(const char* text, const char* prefix);
bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength);
bool EndsWithCaseInsensitive(const char* text, size_t textLength, const char* suffix, size_t suffixLength);

int StrCmp(const char* a, const char* b);
int StrICmp(const char* a, const char* b);
int StrNCmp(const char* a, const char* b, size_t n);
int StrNICmp(const char* a, const char* b, size_t n);
const char* StrStr(const char* text, const char* pattern);
const char* StrNStr(const char* text, const char* pattern, size_t textLength);

core::string ConcatWithSeparator(const core::string& first, const core::string& separator, const core::string& second);
core::string ConcatCStrCStr(const char* a, const char* b);
// The two texts one after the other (label String).
inline core::string ConcatCStrings(const char* first, const char* second) { return ConcatCStrCStr(first, second); }
// A copy with ASCII a-z raised to A-Z, other bytes unchanged.
core::string ToUpperCopy(const core::string& text);
core::string ConcatStringCStrStringLabel(const core::string& a, const char* b);
core::string TrimChars(const core::string& text, const core::string& characters);
// A maximum of 0 or less means no limit.
void Split(const core::string& text, char separator, std::vector<core::string>& parts, int maximum = 0);

// Reads byteCount bytes from 2 * byteCount hexadecimal digits (either case). False, with the
// output untouched, when the text is shorter or holds a non-digit.
bool HexStringToBytes(const char* text, size_t byteCount, void* output);
void BytesToHexString(const void* bytes, size_t byteCount, char* output);
bool HasURLScheme(const core::string& text);
void StrCpyTruncate(char* destination, const char* source, size_t destinationSize, size_t sourceLength);
