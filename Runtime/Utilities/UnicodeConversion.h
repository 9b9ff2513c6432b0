#pragma once
#include <cstddef>
#include <cstdint>

// Conversion between UTF-8 and UTF-16. Reentrant.

// The output needs room for one unit per input byte. Code points above U+FFFF and surrogate values
// become U+FFFD, as does a sequence cut short by the end of the input (which ends the conversion).
// Illegal UTF-8 fails with a count of 0.
bool UTF8ToUTF16(const char* utf8, size_t length, uint16_t* output, size_t* outputCount);
// The same, except that code points above U+FFFF become surrogate pairs (a four-byte sequence
// gives two units, so one unit per input byte is still enough room).
bool UTF8ToUTF16WithSurrogates(const char* utf8, size_t length, uint16_t* output, size_t* outputCount);
// The output needs room for 4 bytes per input unit. Surrogate pairs are combined; an unpaired
// surrogate becomes U+FFFD.
bool UTF16ToUTF8(const uint16_t* utf16, size_t count, char* output, size_t* outputCount);
