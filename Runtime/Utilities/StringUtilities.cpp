/*
 * Compares, searches, joins, trims, splits and converts text held in C strings or engine strings.
 * The four comparison functions share one byte loop, chosen by folding and bounded by a length,
 * and the case-insensitive suffix test builds on it. Routines that produce engine strings return
 * new ones or append to the caller's list, while the hexadecimal and copy routines write into
 * buffers the caller has sized.
 */
#include "Runtime/Utilities/StringUtilities.h"
#include <cstring>

bool BeginsWith(const char* text, const char* prefix)
{
    // A text shorter than the prefix stops the loop at its own terminator, which differs from the
    // prefix's nonzero byte. An empty prefix matches any text.
    for (; *prefix != 0; ++text, ++prefix)
        if (*text != *prefix)
            return false;
    return true;
}

bool BeginsWithCaseInsensitive(const char* text, const char* prefix)
{
    for (; *prefix != 0; ++text, ++prefix)
        if (ToLowerASCII(*text) != ToLowerASCII(*prefix))
            return false;
    return true;
}

bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    // The length test comes first, so the pointer never falls before the start of the text.
    return textLength >= suffixLength && memcmp(text + textLength - suffixLength, suffix, suffixLength) == 0;
}

bool EndsWithCaseInsensitive(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    return textLength >= suffixLength && StrNICmp(text + textLength - suffixLength, suffix, suffixLength) == 0;
}

// The loop ends at the first difference, at a terminator both texts share, or after n bytes.
// StrCmp and StrICmp pass SIZE_MAX, which leaves the terminator as the only bound; n of 0 compares
// equal.
template<bool kFold>
static int CompareBytes(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        // Going through unsigned char puts bytes from 128 up after ASCII even where char is
        // signed.
        unsigned char ca = static_cast<unsigned char>(kFold ? ToLowerASCII(a[i]) : a[i]);
        unsigned char cb = static_cast<unsigned char>(kFold ? ToLowerASCII(b[i]) : b[i]);
        if (ca != cb)
            return int(ca) - int(cb);
        if (ca == 0)
            return 0;
    }
    return 0;
}

int StrCmp(const char* a, const char* b) { return CompareBytes<false>(a, b, SIZE_MAX); }
int StrICmp(const char* a, const char* b) { return CompareBytes<true>(a, b, SIZE_MAX); }
int StrNCmp(const char* a, const char* b, size_t n) { return CompareBytes<false>(a, b, n); }
int StrNICmp(const char* a, const char* b, size_t n) { return CompareBytes<true>(a, b, n); }

const char* StrStr(const char* text, const char* pattern)
{
    return strstr(text, pattern);
}

// A match must lie wholly within textLength: with a length of 4, "cd" is found in "abcdef" at
// index 2, but "de" is not. An empty pattern matches at the start.
const char* StrNStr(const char* text, const char* pattern, size_t textLength)
{
    const size_t patternLength = strlen(pattern);
    if (patternLength == 0)
        return text;
    // Keeps the unsigned subtraction in the loop's bound from wrapping.
    if (patternLength > textLength)
        return nullptr;
    // strncmp stops at the text's terminator, so a shorter text is never read past its end.
    for (size_t i = 0; text[i] != 0 && i <= textLength - patternLength; ++i)
        if (strncmp(text + i, pattern, patternLength) == 0)
            return text + i;
    return nullptr;
}

core::string ConcatWithSeparator(const core::string& first, const core::string& separator, const core::string& second)
{
    core::string result(first);
    // The separator goes in only between two nonempty texts, so joining with an empty one adds no
    // stray separator.
    if (!first.empty() && !second.empty())
        result.append(separator);
    result.append(second);
    return result;
}

core::string ConcatCStrCStr(const char* a, const char* b)
{
    core::string result(a, kMemString);
    result.append(b);
    return result;
}

core::string ToUpperCopy(const core::string& text)
{
    core::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return result;
}

core::string ConcatStringCStrStringLabel(const core::string& a, const char* b)
{
    core::string result(a, kMemString);
    result.append(b);
    return result;
}

// The set is searched by its size, not up to a terminator, so a zero byte in the text is trimmed
// only if the set itself contains one.
core::string TrimChars(const core::string& text, const core::string& characters)
{
    const char* set = characters.c_str();
    size_t first = 0;
    size_t last = text.size();
    while (first < last && memchr(set, text[first], characters.size()) != nullptr)
        ++first;
    while (last > first && memchr(set, text[last - 1], characters.size()) != nullptr)
        --last;
    if (first == last)
        return core::string(kMemString);
    return text.substr(first, last - first);
}

// Appends to parts without clearing it and skips empty pieces: "a,,b" gives "a" and "b".
void Split(const core::string& text, char separator, std::vector<core::string>& parts, int maximum)
{
    size_t position = 0;
    if (maximum != 1)
    {
        for (;;)
        {
            size_t found = text.find(separator, position);
            if (found == core::string::npos)
                break;
            if (found > position)
            {
                parts.push_back(text.substr(position, found - position));
                // One more part is allowed, so the rest of the text becomes it, separators
                // included: "a,b,c" with a maximum of 2 gives "a" and "b,c". A maximum of 1 skips
                // the loop and yields the whole text.
                if (maximum == 2)
                {
                    position = found + 1;
                    break;
                }
                --maximum;
            }
            position = found + 1;
        }
    }
    if (position < text.size())
        parts.push_back(text.substr(position));
}

static int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool HexStringToBytes(const char* text, size_t byteCount, void* output)
{
    // strnlen looks at no more than the digits needed, so the text may run on past them or lack a
    // terminator there.
    if (text == nullptr || strnlen(text, byteCount * 2) < byteCount * 2)
        return false;
    // All digits are checked before the first write, which keeps the output untouched on failure.
    for (size_t i = 0; i < byteCount * 2; ++i)
        if (HexDigitValue(text[i]) < 0)
            return false;
    unsigned char* bytes = static_cast<unsigned char*>(output);
    for (size_t i = 0; i < byteCount; ++i)
        bytes[i] = static_cast<unsigned char>(HexDigitValue(text[2 * i]) << 4 | HexDigitValue(text[2 * i + 1]));
    return true;
}

// Writes exactly 2 * byteCount characters, high digit first, and no terminator; a caller that
// wants a C string adds it.
void BytesToHexString(const void* bytes, size_t byteCount, char* output)
{
    static const char kDigits[] = "0123456789abcdef";
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < byteCount; ++i)
    {
        output[2 * i] = kDigits[b[i] >> 4];
        output[2 * i + 1] = kDigits[b[i] & 15];
    }
}

bool HasURLScheme(const core::string& text)
{
    size_t i = 0;
    while (i < text.size() && ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z')))
        ++i;
    // Needs at least one ASCII letter directly followed by "://"; any other character ends the run
    // of letters. The size test keeps memcmp within the text.
    return i > 0 && text.size() - i >= 3 && memcmp(text.c_str() + i, "://", 3) == 0;
}

void StrCpyTruncate(char* destination, const char* source, size_t destinationSize, size_t sourceLength)
{
    if (destinationSize == 0)
        return;
    // Keeps one byte for the terminator: a destination of 4 takes 3 characters of a longer source.
    // The source needs sourceLength readable bytes, not a terminator.
    size_t n = sourceLength < destinationSize - 1 ? sourceLength : destinationSize - 1;
    memcpy(destination, source, n);
    destination[n] = 0;
}
