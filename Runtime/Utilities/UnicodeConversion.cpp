/*
 * Converts text between UTF-8 and UTF-16 into buffers the caller provides. Both UTF-8 entry points
 * share one loop that sizes each sequence from its lead byte, checks it, decodes it and writes one
 * or two units; they differ only in whether code points above U+FFFF become pairs. The way back
 * joins pairs and picks the byte count from the code point's size.
 */
#include "Runtime/Utilities/UnicodeConversion.h"

static const uint16_t kReplacementCharacter = 0xFFFD;

// A stray continuation byte (0x80 to 0xBF) also gives 0 here; IsLegalUTF8Sequence refuses it
// afterwards.
static int TrailingBytesForLeadByte(uint8_t b)
{
    if (b < 0xC0) return 0;
    if (b < 0xE0) return 1;
    if (b < 0xF0) return 2;
    if (b < 0xF8) return 3;
    if (b < 0xFC) return 4;
    return 5;
}

static bool IsLegalUTF8Sequence(const uint8_t* s, int trailing)
{
    if (trailing > 3)
        return false;
    const uint8_t lead = s[0];
    // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 would pass U+10FFFF.
    if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4))
        return false;
    for (int k = 1; k <= trailing; ++k)
        if (s[k] < 0x80 || s[k] > 0xBF)
            return false;
    if (trailing >= 1)
    {
        const uint8_t second = s[1];
        // Some leads narrow the second byte: E0 80 and F0 80 would be overlong, ED A0 would start
        // a surrogate and F4 90 would pass U+10FFFF.
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
            (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
            return false;
    }
    return true;
}

static bool ConvertUTF8ToUTF16(const char* utf8, size_t length, uint16_t* output, size_t* outputCount, bool pairs)
{
    // The decoding loop adds the raw bytes with their marker bits, and these sums of the shifted
    // markers take them off again. For C3 A9 the loop gives 0x3169, and subtracting 0x3080 leaves
    // 0xE9.
    static const uint32_t kOffsets[4] = { 0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u };
    const uint8_t* s = reinterpret_cast<const uint8_t*>(utf8);
    size_t i = 0;
    size_t written = 0;
    while (i < length)
    {
        const int trailing = TrailingBytesForLeadByte(s[i]);
        // Must come before the legality check, which reads the trailing bytes and would run past
        // the input.
        if (i + trailing >= length)
        {
            // A sequence cut short by the end of the input is not dropped silently.
            output[written++] = kReplacementCharacter;
            break;
        }
        if (!IsLegalUTF8Sequence(s + i, trailing))
        {
            *outputCount = 0;
            return false;
        }
        uint32_t codePoint = 0;
        for (int k = 0; k <= trailing; ++k)
        {
            codePoint += s[i + k];
            if (k < trailing)
                codePoint <<= 6;
        }
        codePoint -= kOffsets[trailing];
        if (pairs && codePoint > 0xFFFF && codePoint <= 0x10FFFF)
        {
            // U+1F600 less 0x10000 is 0xF600; its upper ten bits give 0xD83D and its lower ten
            // 0xDE00.
            output[written++] = static_cast<uint16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            output[written++] = static_cast<uint16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        }
        else if (codePoint > 0xFFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            output[written++] = kReplacementCharacter;
        else
            output[written++] = static_cast<uint16_t>(codePoint);
        i += trailing + 1;
    }
    *outputCount = written;
    return true;
}

bool UTF8ToUTF16(const char* utf8, size_t length, uint16_t* output, size_t* outputCount)
{
    return ConvertUTF8ToUTF16(utf8, length, output, outputCount, false);
}

bool UTF8ToUTF16WithSurrogates(const char* utf8, size_t length, uint16_t* output, size_t* outputCount)
{
    return ConvertUTF8ToUTF16(utf8, length, output, outputCount, true);
}

bool UTF16ToUTF8(const uint16_t* utf16, size_t count, char* output, size_t* outputCount)
{
    const size_t capacity = count * 4;
    uint8_t* out = reinterpret_cast<uint8_t*>(output);
    size_t written = 0;
    size_t i = 0;
    while (i < count)
    {
        uint32_t codePoint = utf16[i++];
        // The i < count test keeps a high surrogate at the very end from reading past the input.
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i < count && utf16[i] >= 0xDC00 && utf16[i] <= 0xDFFF)
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (utf16[i++] - 0xDC00);
        else if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
            codePoint = kReplacementCharacter;   // unpaired: no valid UTF-8 exists for it

        // A lone unit needs at most three bytes and a pair four for its two units, so the output
        // stays within capacity.
        const size_t bytes = codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
        if (written + bytes > capacity)
            break;
        switch (bytes)
        {
            case 1:
                out[written] = static_cast<uint8_t>(codePoint);
                break;
            case 2:
                out[written] = static_cast<uint8_t>(0xC0 | (codePoint >> 6));
                out[written + 1] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
                break;
            case 3:
                out[written] = static_cast<uint8_t>(0xE0 | (codePoint >> 12));
                out[written + 1] = static_cast<uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
                out[written + 2] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
                break;
            default:
                out[written] = static_cast<uint8_t>(0xF0 | (codePoint >> 18));
                out[written + 1] = static_cast<uint8_t>(0x80 | ((codePoint >> 12) & 0x3F));
                out[written + 2] = static_cast<uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
                out[written + 3] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
                break;
        }
        written += bytes;
    }
    *outputCount = written;
    return true;
}
