/*
 * Turns values and printf-style messages into engine strings, parses decimal text back into
 * numbers and copies text into chunked output. The printf routines print into a fixed stack buffer
 * and cut what doesn't fit, while placeholder messages are measured first and then written at
 * their exact size. Integer parsing runs through one unsigned 64-bit accumulator whose result the
 * callers narrow or refuse.
 */
#include "Runtime/Utilities/TextFormatting.h"
#include <cstdio>
#include <cstring>
#include "Runtime/Utilities/ChunkedOutputBuffer.h"

static const size_t kFormatBufferSize = 10240;

core::string Format(const char* format, ...)
{
    char buffer[kFormatBufferSize];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf returns the length the whole text would have, not what it stored, so a
    // 20,000-character result is clamped to 10,239 below before the buffer is copied. A negative
    // return, meaning a failure, ends as an empty string.
    int length = vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    if (length <= 0)
        return core::string(kMemString);
    size_t kept = size_t(length) < sizeof(buffer) - 1 ? size_t(length) : sizeof(buffer) - 1;
    return core::string(buffer, kept, kMemString);
}

int VFormatToBuffer(char* buffer, size_t size, const char* format, va_list arguments)
{
    if (size == 0)
        return 0;
    int length = vsnprintf(buffer, size, format, arguments);
    buffer[size - 1] = 0;
    if (length < 0)
        return length;
    // A cut text reports size itself: 12 characters into 8 bytes give 8, although 7 were stored.
    // Callers can thus tell a cut from an exact fit, which gives 7.
    return size_t(length) < size ? length : int(size);
}

int FormatToBuffer(char* buffer, size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int result = VFormatToBuffer(buffer, size, format, arguments);
    va_end(arguments);
    return result;
}

core::string FormatString(const char* format, ...)
{
    // The extra byte holds the terminator, so 10,240 characters fit. A cut text makes
    // VFormatToBuffer return 10,241, which the clamp below brings back to 10,240.
    char buffer[kFormatBufferSize + 1];
    va_list arguments;
    va_start(arguments, format);
    int length = VFormatToBuffer(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    if (length <= 0)
        return core::string(kMemString);
    size_t kept = size_t(length) < kFormatBufferSize ? size_t(length) : kFormatBufferSize;
    return core::string(buffer, kept, kMemTempAlloc);
}

// One expansion pass: counts the output when output is null, writes it otherwise.
static size_t ExpandPlaceholders(const char* message, const char* const* arguments, const size_t* lengths, int count, char* output)
{
    size_t written = 0;
    auto emit = [&](const char* text, size_t length) {
        if (output != nullptr)
            memcpy(output + written, text, length);
        written += length;
    };
    const char* p = message;
    while (*p != 0)
    {
        // Doubled braces are tested first so that "{{0}}" prints "{0}" instead of being taken for
        // a placeholder.
        if ((p[0] == '{' && p[1] == '{') || (p[0] == '}' && p[1] == '}'))
        {
            emit(p, 1);
            p += 2;
            continue;
        }
        if (p[0] != '{')
        {
            emit(p, 1);
            ++p;
            continue;
        }
        const char* close = strchr(p + 1, '}');
        if (close == nullptr)
            break;  // an unclosed placeholder ends the output
        if (p[1] >= '0' && p[1] <= '9')
        {
            int index = p[1] - '0';
            // With two arguments {1} prints the second, while {5} is copied as it stands, braces
            // included.
            if (index < count)
                emit(arguments[index], lengths[index]);
            else
                emit(p, size_t(close - p) + 1);
        }
        p = close + 1;
    }
    return written;
}

core::string FormatPlaceholders(const char* message, ...)
{
    const int kMaxArguments = 10;
    const char* arguments[kMaxArguments];
    size_t lengths[kMaxArguments];
    int count = 0;
    va_list list;
    va_start(list, message);
    while (count < kMaxArguments)
    {
        // The caller's null ends the list and is needed whenever fewer than ten arguments are
        // given, since va_arg can't tell where they stop.
        const char* argument = va_arg(list, const char*);
        if (argument == nullptr)
            break;
        arguments[count] = argument;
        lengths[count] = strlen(argument);
        ++count;
    }
    va_end(list);

    if (count == 0)
        return core::string(message, kMemString);
    core::string result(kMemString);
    result.resize(ExpandPlaceholders(message, arguments, lengths, count, nullptr));
    ExpandPlaceholders(message, arguments, lengths, count, result.data());
    return result;
}

// Declared apart from its definition because GCC doesn't accept an attribute after the declarator
// of a function definition.
static core::string NumberToString(const char* format, ...) __attribute__((format(printf, 1, 2)));
static core::string NumberToString(const char* format, ...)
{
    char buffer[256];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    return core::string(buffer, kMemString);
}

core::string IntToString(int32_t value) { return NumberToString("%i", value); }
core::string UnsignedIntToString(uint32_t value) { return NumberToString("%u", value); }
core::string Int64ToString(int64_t value) { return NumberToString("%lli", static_cast<long long>(value)); }
core::string UInt64ToString(uint64_t value) { return NumberToString("%llu", static_cast<unsigned long long>(value)); }
core::string DoubleToString(double value) { return NumberToString("%f", value); }

static bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Digits accumulate in unsigned arithmetic, so overflow wraps instead of being undefined.
static uint64_t ParseDecimal(const char* text, size_t length, bool* negative, bool* signOnly)
{
    size_t i = 0;
    while (i < length && IsBlank(text[i]))
        ++i;
    *negative = false;
    *signOnly = false;
    if (i < length && (text[i] == '-' || text[i] == '+'))
    {
        *negative = text[i] == '-';
        ++i;
        *signOnly = i == length;
    }
    uint64_t value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + uint64_t(text[i] - '0');
    // Unsigned negation gives the two's complement pattern: "-5" becomes 2^64 - 5, which the
    // signed callers cast back to -5.
    return *negative ? 0u - value : value;
}

int32_t StringToInt(const char* text, size_t length)
{
    bool negative, signOnly;
    // Keeps the low 32 bits, so "4294967297" gives 1.
    return static_cast<int32_t>(static_cast<uint32_t>(ParseDecimal(text, length, &negative, &signOnly)));
}

int64_t StringToInt64(const char* text, size_t length)
{
    bool negative, signOnly;
    return static_cast<int64_t>(ParseDecimal(text, length, &negative, &signOnly));
}

uint64_t StringToUInt64(const char* text, size_t length)
{
    bool negative, signOnly;
    uint64_t value = ParseDecimal(text, length, &negative, &signOnly);
    // A minus sign yields 0 here, because the wrapped value would read as a huge number.
    return (negative || signOnly) ? 0u : value;
}

float StringToFloat(const char* text, int* count)
{
    const char* p = text;
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    double value = 0.0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10.0 + (*p - '0');
    if (*p == '.')
    {
        ++p;
        double weight = 0.1;
        for (; *p >= '0' && *p <= '9'; ++p, weight *= 0.1)
            value += (*p - '0') * weight;
    }
    if (count != nullptr)
        *count = int(p - text);
    return static_cast<float>(negative ? -value : value);
}

// Each unit takes over at half its size, so 511 prints as "511 B" and 512 as "0.5 KB". For MB and
// GB the integer division drops the remainder below one KB or MB before the floating-point step.
core::string FormatBytes(int64_t bytes)
{
    if (bytes < 0)
        return FormatString("Unknown");
    if (bytes < 512)
        return FormatString("%lld B", static_cast<long long>(bytes));
    if (bytes < 524288)
        return FormatString("%01.1f KB", double(bytes) / 1024.0);
    if (bytes < 536870912)
        return FormatString("%01.1f MB", double(bytes / 1024) / 1024.0);
    return FormatString("%01.2f GB", double(bytes / 1048576) / 1024.0);
}

void WriteTextToChunkedBuffer(ChunkedOutputBuffer& buffer, const char* text, size_t length)
{
    char* end = nullptr;
    char* position = buffer.GetWritableRange(&end);
    while (length > 0)
    {
        if (position == end)
        {
            end = position;
            // end goes in as the position reached and comes back as the limit of the next range. A
            // null range stops the copy, and the rest of the text is dropped.
            position = buffer.NextWritableRange(&end, true);
            if (position == nullptr)
                return;
        }
        size_t n = size_t(end - position) < length ? size_t(end - position) : length;
        memcpy(position, text, n);
        position += n;
        text += n;
        length -= n;
    }
    // Hands over the position reached in the last range, which this function reports nowhere else.
    end = position;
    buffer.NextWritableRange(&end, false);
}

void WriteIntToChunkedBuffer(ChunkedOutputBuffer& buffer, int32_t value)
{
    core::string text = IntToString(value);
    WriteTextToChunkedBuffer(buffer, text.c_str(), text.size());
}

void WriteUIntToChunkedBuffer(ChunkedOutputBuffer& buffer, uint32_t value)
{
    core::string text = UnsignedIntToString(value);
    WriteTextToChunkedBuffer(buffer, text.c_str(), text.size());
}
