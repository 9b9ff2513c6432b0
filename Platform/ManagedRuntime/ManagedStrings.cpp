// String operations, the string builder and invariant-culture formatting over std::to_chars.
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include <limits>
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <locale.h>
#include <vector>
#include <wctype.h>

// Turns managed values into UTF-16 text and text back into values, and supplies the managed string
// operations and the string builder. Composite formatting hands each argument to
// AppendManagedValueText, which takes a string's own characters, calls a ToString override, or
// sends a boxed value through AppendBoxed to the integer and real formatters. Those work in ASCII
// std::string, which Append widens at the end. Strings are not edited in place: an operation
// builds new text and allocates through FromView, or returns its argument when nothing changes.
// Bad input is reported by raising managed exceptions. Only the string builder carries state from
// call to call.
#define CORLIB "mscorlib.dll"

namespace
{
    [[noreturn]] void RaiseNullArgument(const char* name)
    {
        RaiseManagedArgumentNull(name);
    }

    // Widens each byte to one UTF-16 unit without decoding, so the text must be ASCII; the number
    // formatters here produce nothing else.
    void Append(std::u16string& out, const std::string& ascii)
    {
        out.append(ascii.begin(), ascii.end());
    }

    const char kBadFormat[] = "Input string was not in a correct format.";

    // ---- number formats ------------------------------------------------------------------------

    struct NumberFormat
    {
        char kind = 'G';   // G F N D X E R, or 'C' for a custom pattern
        int precision = -1; // -1: the kind's default
        // Custom patterns of '0', '#', ',' and '.': minimum integer digits, decimals, required
        // decimals and grouping.
        int integerDigits = 1;
        int decimals = 0;
        int requiredDecimals = 0;
        bool grouping = false;
        // Picks the case of hexadecimal digits and of the exponent letter; taken from the case of
        // the format's own letter, so "x" gives ff and "X" gives FF.
        bool upper = true;
    };

    // Reads a format as either a letter with up to two digits or a custom pattern. An empty format
    // keeps the defaults, general with no precision. Anything that fits neither raises
    // FormatException. Examples: "D5" gives kind D and precision 5; "#,##0.0#" gives one integer
    // digit, grouping, two decimals and one required decimal.
    NumberFormat ParseNumberFormat(std::u16string_view format)
    {
        NumberFormat parsed;
        if (format.empty())
            return parsed;
        const char16_t first = format[0];
        // The limit of three characters keeps the precision at 99 or less, which the fixed buffers
        // for scientific text depend on. A longer text such as "D100" is read as a custom pattern
        // and raises there, because a letter is not a pattern character.
        const bool standard = ((first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z')) && format.size() <= 3;
        if (standard)
        {
            int precision = -1;
            for (size_t i = 1; i < format.size(); ++i)
            {
                if (format[i] < u'0' || format[i] > u'9')
                    RaiseManagedFormatException("Format specifier was invalid.");
                // The first digit turns the -1 into 0 before adding, so "F0" yields precision 0
                // and stays distinct from "F", which keeps -1 and takes the kind's default.
                precision = (precision < 0 ? 0 : precision * 10) + int(format[i] - u'0');
            }
            const char upper = char(first >= u'a' ? first - 32 : first);
            // C is not in this list, so a caller's "C" raises and the kind 'C' can only come from
            // the custom branch below.
            if (std::strchr("GFNDXER", upper) == nullptr)
                RaiseManagedFormatException("Format specifier was invalid.");
            parsed.kind = upper;
            parsed.precision = precision;
            parsed.upper = first < u'a';
            return parsed;
        }
        parsed.kind = 'C';
        // The default of one integer digit is for the other kinds; a pattern starts at zero and
        // counts its own, so "#.#" can drop the zero before the point.
        parsed.integerDigits = 0;
        bool afterPoint = false;
        for (char16_t c : format)
        {
            if (c == u'.')
            {
                if (afterPoint)
                    RaiseManagedFormatException("Format specifier was invalid.");
                afterPoint = true;
            }
            else if (c == u',' && !afterPoint)
                parsed.grouping = true;
            else if (c == u'0' || c == u'#')
            {
                // Only '0' demands a digit before the point. A '#' there adds nothing, since the
                // whole integer part is written whatever the pattern's length.
                if (!afterPoint)
                    parsed.integerDigits += c == u'0' ? 1 : 0;
                else
                {
                    ++parsed.decimals;
                    // Takes the position of the last '0', not the number of zeros, so "0.#0"
                    // requires both decimals while "0.0#" requires one of two.
                    if (c == u'0')
                        parsed.requiredDecimals = parsed.decimals;
                }
            }
            else
                RaiseManagedFormatException("Format specifier was invalid.");
        }
        return parsed;
    }

    // Digits and decimal exponent of v rounded to `digits` significant digits (v finite, not 0).
    // A standard format's precision has at most two digits, so the widest scientific text is a
    // sign, a digit, the point, 99 decimals and the exponent.
    constexpr size_t kScientificTextSize = 128;

    // Lets std::to_chars do the rounding and then takes its text apart. 1234.5 at 7 digits is
    // written as 1.234500e+03, which leaves mantissa "12345" and exponent 3. The sign is dropped
    // here; General adds it back.
    void Significant(double v, int digits, std::string& mantissa, int& exponent)
    {
        char buffer[kScientificTextSize];
        // Scientific form puts one digit before the point, so digits - 1 decimals make the
        // requested total.
        auto result = std::to_chars(buffer, buffer + sizeof(buffer), std::fabs(v), std::chars_format::scientific, digits - 1);
        std::string text(buffer, result.ptr);
        size_t e = text.find('e');
        mantissa.clear();
        for (size_t i = 0; i < e; ++i)
            if (text[i] != '.')
                mantissa += text[i];
        // Read from the rounded text, because rounding can carry into a new digit: 9.9999 at 3
        // digits becomes 1.00e+01, and the exponent is 1 instead of 0.
        exponent = std::atoi(text.c_str() + e + 1);
        // Trailing zeros carry no information once the exponent is known; the size check leaves at
        // least one digit for the callers that take the first one.
        while (mantissa.size() > 1 && mantissa.back() == '0')
            mantissa.pop_back();
    }

    // Writes the sign in both directions and pads to the minimum, without cutting longer
    // exponents: 5 with two digits gives E+05, -120 gives E-120.
    std::string Exponent(int exponent, int minimumDigits, char letter)
    {
        std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
        while (int(digits.size()) < minimumDigits)
            digits.insert(digits.begin(), '0');
        return std::string(1, letter) + (exponent < 0 ? "-" : "+") + digits;
    }

    std::string NonFinite(double v)
    {
        return std::isnan(v) ? "NaN" : v > 0 ? "Infinity" : "-Infinity";
    }

    // Writes the shorter of plain and scientific style by the exponent after rounding. Plain is
    // used from -4 up to precision - 1, so at 15 digits 100 is "100", 0.00012 is "0.00012" and
    // 1e15 is "1E+15". Trailing zeros after the point do not appear.
    std::string General(double v, int precision, char letter)
    {
        if (!std::isfinite(v))
            return NonFinite(v);
        // Must come before Significant, which expects a nonzero value; it also writes negative
        // zero without a sign.
        if (v == 0)
            return "0";
        std::string mantissa;
        int exponent = 0;
        Significant(v, precision, mantissa, exponent);
        std::string text = v < 0 ? "-" : "";
        if (exponent > -5 && exponent < precision)
        {
            if (exponent >= 0)
            {
                // The integer part takes exponent + 1 digits of the mantissa. For 1234.5 that is
                // "1234" of "12345", and the rest follows the point. For 100 the mantissa is just
                // "1", so the loop below restores the two zeros stripped by Significant.
                std::string integer = mantissa.substr(0, std::min(mantissa.size(), size_t(exponent + 1)));
                while (int(integer.size()) < exponent + 1)
                    integer += '0';
                text += integer;
                if (mantissa.size() > size_t(exponent + 1))
                    text += "." + mantissa.substr(size_t(exponent + 1));
            }
            else
                text += "0." + std::string(size_t(-exponent - 1), '0') + mantissa;
            return text;
        }
        text += mantissa.substr(0, 1);
        if (mantissa.size() > 1)
            text += "." + mantissa.substr(1);
        return text + Exponent(exponent, 2, letter);
    }

    // Rounds to exactly the given number of decimals, keeping trailing zeros; Custom relies on
    // that to trim them by its own rule.
    std::string Fixed(double v, int decimals)
    {
        if (!std::isfinite(v))
            return NonFinite(v);
        // A sign, at most 309 integer digits, the point and the decimals (a custom format may
        // ask for any number of them).
        std::string text(size_t(decimals) + 312, '\0');
        auto result = std::to_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed, decimals);
        text.resize(size_t(result.ptr - text.data()));
        // Rounding can reduce a small negative number to zeros: -0.001 with two decimals is
        // "-0.00". When nothing but sign, zeros and point is left, the sign goes.
        if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
            text.erase(0, 1); // no negative zero
        return text;
    }

    // Puts a comma before each group of three integer digits counted from the right, leaving sign
    // and decimals as they are: "-1234567.891" becomes "-1,234,567.891". The text must not be
    // empty, as its first character is read.
    std::string Grouped(const std::string& number)
    {
        size_t start = number[0] == '-' ? 1 : 0;
        size_t point = number.find('.');
        size_t end = point == std::string::npos ? number.size() : point;
        std::string integer = number.substr(start, end - start);
        std::string grouped;
        for (size_t i = 0; i < integer.size(); ++i)
        {
            // The number of digits still to come decides the comma; with seven digits it falls
            // before index 1 and index 4. The check for 0 avoids a leading comma when the length
            // is a multiple of three.
            if (i != 0 && (integer.size() - i) % 3 == 0)
                grouped += ',';
            grouped += integer[i];
        }
        return number.substr(0, start) + grouped + number.substr(end);
    }

    // Formats with the most decimals the pattern allows, then removes what it does not require.
    // With "0.0#", 1.5 goes from "1.50" to "1.5" and 2 from "2.00" to "2.0"; with "0.##", 2 loses
    // the point as well. Grouping comes last, so that zeros added on the left are grouped too.
    std::string Custom(double v, const NumberFormat& format)
    {
        std::string text = Fixed(v, format.decimals);
        if (!std::isfinite(v))
            return text;
        size_t point = text.find('.');
        if (point != std::string::npos)
        {
            // Everything up to here stays: the integer part, the point and the required decimals.
            // Optional zeros beyond it are trimmed from the end until another digit is met.
            size_t keep = point + 1 + size_t(format.requiredDecimals);
            while (text.size() > keep && text.back() == '0')
                text.pop_back();
            if (text.back() == '.')
                text.pop_back();
        }
        size_t start = text[0] == '-' ? 1 : 0;
        size_t end = text.find('.');
        size_t integerDigits = (end == std::string::npos ? text.size() : end) - start;
        // A lone zero before the point is shown only if the pattern has a '0' there: 0.5 is ".5"
        // with "#.#" and "0.5" with "0.#".
        if (integerDigits == 1 && text[start] == '0' && format.integerDigits == 0)
            text.erase(start, 1);
        // Left padding goes in after the sign, so -7 with "000" reads "-007".
        while (int(integerDigits) < format.integerDigits)
        {
            text.insert(start, "0");
            ++integerDigits;
        }
        // The pattern "#" removes the only digit of zero; this puts one back, so the result is
        // never empty.
        if (text.empty() || text == "-")
            text = "0";
        return format.grouping ? Grouped(text) : text;
    }

    // Parses the text back and compares at the value's own width. A float arrives here widened to
    // double, so comparing as double would reject "0.1" for 0.1f; parsed as float they are equal.
    bool RoundTrips(const std::string& text, double v, bool single)
    {
        if (single)
        {
            float parsed = 0;
            std::from_chars(text.data(), text.data() + text.size(), parsed);
            return parsed == float(v);
        }
        double parsed = 0;
        std::from_chars(text.data(), text.data() + text.size(), parsed);
        return parsed == v;
    }

    // Chooses the layout by kind; single says the double came from a float and lowers the digits
    // used by G and R. Kinds D and X have no case here and raise FormatException for a real
    // number.
    std::string FormatReal(double v, bool single, const NumberFormat& format)
    {
        const int defaultPrecision = single ? 7 : 15;
        switch (format.kind)
        {
        case 'G':
            // Precision 0 is treated like none, since General needs at least one significant
            // digit.
            return General(v, format.precision > 0 ? format.precision : defaultPrecision, format.upper ? 'E' : 'e');
        case 'R':
        {
            // R ignores the precision. It tries the short form first and falls back to 9 or 17
            // digits, which are enough to identify any float or double, only when the short text
            // does not read back as the same value.
            std::string text = General(v, defaultPrecision, 'E');
            return !std::isfinite(v) || RoundTrips(text, v, single) ? text : General(v, single ? 9 : 17, 'E');
        }
        case 'F':
            return Fixed(v, format.precision >= 0 ? format.precision : 2);
        case 'N':
            return Grouped(Fixed(v, format.precision >= 0 ? format.precision : 2));
        case 'E':
        {
            if (!std::isfinite(v))
                return NonFinite(v);
            // The decimals stay fixed, with no trimming of zeros, and the exponent has at least
            // three digits: 1234.5 with "E2" is "1.23E+003".
            const int decimals = format.precision >= 0 ? format.precision : 6;
            char buffer[kScientificTextSize];
            auto result = std::to_chars(buffer, buffer + sizeof(buffer), v, std::chars_format::scientific, decimals);
            std::string text(buffer, result.ptr);
            size_t e = text.find('e');
            return text.substr(0, e) + Exponent(std::atoi(text.c_str() + e + 1), 3, format.upper ? 'E' : 'e');
        }
        case 'C':
            return Custom(v, format);
        default:
            RaiseManagedFormatException("Format specifier was invalid.");
        }
    }

    // Takes the same number as signed and unsigned so that both 64-bit ranges fit; isUnsigned says
    // which one counts. width is the size in bytes and matters only to hexadecimal. Kinds other
    // than G, R, D and X are laid out by FormatReal.
    std::string FormatInteger(int64_t value, uint64_t unsignedValue, bool isUnsigned, int width, const NumberFormat& format)
    {
        const bool negative = !isUnsigned && value < 0;
        // Negating in unsigned arithmetic is defined for every value. The smallest int64_t has no
        // positive counterpart as a signed number, but here it yields 9223372036854775808.
        const uint64_t magnitude = isUnsigned ? unsignedValue : negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
        switch (format.kind)
        {
        case 'G':
        case 'R':
        case 'D':
        {
            std::string digits = std::to_string(magnitude);
            // Padding counts digits only and the sign is added after, so -5 with "D3" is "-005".
            if (format.kind == 'D')
                while (int(digits.size()) < format.precision)
                    digits.insert(digits.begin(), '0');
            return (negative ? "-" : "") + digits;
        }
        case 'X':
        {
            // Hexadecimal shows the value's own bits at its width.
            uint64_t bits = isUnsigned ? unsignedValue : uint64_t(value);
            // A narrow negative number arrives sign-extended to 64 bits. The mask cuts it to its
            // own width, so a one-byte -1 shows FF and not sixteen digits. Eight-byte values skip
            // it, because a shift by 64 is undefined.
            if (width < 8)
                bits &= (uint64_t(1) << (width * 8)) - 1;
            char buffer[32];
            auto result = std::to_chars(buffer, buffer + sizeof(buffer), bits, 16);
            std::string digits(buffer, result.ptr);
            for (char& c : digits)
                if (format.upper && c >= 'a')
                    c = char(c - 32);
            while (int(digits.size()) < format.precision)
                digits.insert(digits.begin(), '0');
            return digits;
        }
        default:
            return FormatReal(negative ? -double(magnitude) : double(magnitude), false, format);
        }
    }

    // Writes a boxed value from its raw bytes. Enums come first, as a name or as their number; the
    // other types follow their type code. A value type with no case of its own is written as its
    // class's full name.
    void AppendBoxed(std::u16string& out, ManagedObject* value, std::u16string_view format)
    {
        const ManagedClass* klass = value->klass;
        const void* data = UnboxManagedObject(value);
        if (klass->isEnum)
        {
            // Starts at zero because the copy below fills only as many bytes as the underlying
            // type has.
            int64_t number = 0;
            std::memcpy(&number, data, size_t(klass->enumUnderlyingClass->elementSize));
            const int width = klass->enumUnderlyingClass->elementSize;
            // Moves the value to the top of the 64 bits and back, so its highest bit fills the
            // bytes above it. One byte holding 0xFF becomes -1.
            if (width < 8)
                number = (number << (64 - width * 8)) >> (64 - width * 8);
            // Names are looked up only for the general format; "D" or "X" goes straight to the
            // number. When two names share a value, the first in the list is used, and a value
            // without a name falls through to its digits.
            if (format.empty() || format == u"G" || format == u"g")
                for (const ManagedEnumValue& named : klass->enumValues)
                    if (named.value == number)
                    {
                        Append(out, named.name);
                        return;
                    }
            Append(out, FormatInteger(number, uint64_t(number), false, width, ParseNumberFormat(format == u"G" || format == u"g" ? u"" : format)));
            return;
        }
        // Parsed before the type is known, so a malformed format raises even for a Boolean or a
        // character, whose text does not depend on it.
        const NumberFormat parsed = ParseNumberFormat(format);
        // The argument only carries the type. The value is copied out of the box as that type, and
        // its size and signedness are passed on so that FormatInteger can choose range and mask.
        auto asInteger = [&](auto typed) {
            using T = decltype(typed);
            T v;
            std::memcpy(&v, data, sizeof(T));
            Append(out, FormatInteger(int64_t(v), uint64_t(v), std::is_unsigned_v<T>, int(sizeof(T)), parsed));
        };
        switch (klass->typeCode)
        {
        case kManagedTypeBoolean:
            Append(out, *static_cast<const bool*>(data) ? "True" : "False");
            return;
        case kManagedTypeChar:
            out += *static_cast<const char16_t*>(data);
            return;
        case kManagedTypeI1: asInteger(int8_t()); return;
        case kManagedTypeU1: asInteger(uint8_t()); return;
        case kManagedTypeI2: asInteger(int16_t()); return;
        case kManagedTypeU2: asInteger(uint16_t()); return;
        case kManagedTypeI4: asInteger(int32_t()); return;
        case kManagedTypeU4: asInteger(uint32_t()); return;
        case kManagedTypeI8: asInteger(int64_t()); return;
        case kManagedTypeU8: asInteger(uint64_t()); return;
        case kManagedTypeI: asInteger(intptr_t()); return;
        case kManagedTypeU: asInteger(uintptr_t()); return;
        case kManagedTypeR4: Append(out, FormatReal(*static_cast<const float*>(data), true, parsed)); return;
        case kManagedTypeR8: Append(out, FormatReal(*static_cast<const double*>(data), false, parsed)); return;
        default:
        {
            char name[512] = {};
            AppendManagedClassFullName(klass, name, sizeof(name));
            Append(out, name);
        }
        }
    }

    bool IsWhiteSpace(char16_t c)
    {
        return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0xA0 || c == 0x85 || c == 0x1680 || c == 0x2028 ||
               c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || (c >= 0x2000 && c <= 0x200A);
    }

    // Maps ASCII and Latin-1 capitals by their fixed distance of 32 and returns other characters
    // unchanged. 0xD7 lies inside the Latin-1 range but is the multiplication sign, not a letter.
    // One unit always maps to one unit, so text keeps its length.
    char16_t LowerInvariant(char16_t c)
    {
        if (c >= u'A' && c <= u'Z')
            return char16_t(c + 32);
        if ((c >= 0xC0 && c <= 0xDE && c != 0xD7))
            return char16_t(c + 32);
        return c;
    }

    // The mirror of LowerInvariant: ASCII and Latin-1 letters.
    char16_t UpperInvariant(char16_t c)
    {
        if (c >= u'a' && c <= u'z')
            return char16_t(c - 32);
        // 0xF7 is the division sign and stays. 0xFF is left out of the range because its capital
        // lies outside Latin-1.
        if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
            return char16_t(c - 32);
        return c;
    }

    // The null check for instance operations: a null receiver raises NullReferenceException,
    // whereas a null argument raises ArgumentNullException through RaiseNullArgument. Returning
    // the pointer lets callers check and use it in one expression.
    ManagedString* Self(ManagedString* self)
    {
        if (self == nullptr)
            RaiseManagedNullReference();
        return self;
    }

    // The usual way out for text built here: a failed allocation becomes an OutOfMemoryException,
    // so callers need not test the result.
    ManagedString* FromView(std::u16string_view text)
    {
        ManagedString* string = NewManagedStringUtf16(text.data(), int32_t(text.size()));
        if (string == nullptr)
            RaiseManagedExceptionByName("System", "OutOfMemoryException", "string");
        return string;
    }
}

ManagedString* NewManagedStringFromView(std::u16string_view text)
{
    return FromView(text);
}

std::string ManagedStringToUtf8(const ManagedString* text)
{
    // Reserves four bytes for each UTF-16 unit, the longest UTF-8 sequence, so the conversion has
    // room for any text; the string then shrinks to the count the conversion returns.
    std::string utf8(text != nullptr ? size_t(text->length) * 4 : 0, '\0');
    utf8.resize(ConvertManagedStringToUtf8(text, utf8.data()));
    return utf8;
}

// Appends what the value looks like as text. Null adds nothing. The format reaches only value
// types that have no ToString of their own; for every other object it is ignored.
void AppendManagedValueText(std::u16string& out, ManagedObject* value, std::u16string_view format)
{
    if (value == nullptr)
        return;
    if (value->klass == &ManagedCore::g_String)
    {
        out += ManagedStringView(static_cast<ManagedString*>(value));
        return;
    }
    if (value->klass->isValueType)
    {
        const ManagedMethod* toString = FindManagedVirtualOverride(value, &ManagedCore::g_Object, "ToString", 0);
        // Finding no override, or Object's own method, means the type does not describe itself, so
        // its bytes are formatted here, where the format can be applied.
        if (toString == nullptr || toString->declaringClass == &ManagedCore::g_Object)
        {
            AppendBoxed(out, value, format);
            return;
        }
    }
    out += ManagedStringView(CallManagedToString(value));
}

ManagedString* CallManagedToString(ManagedObject* value)
{
    if (value == nullptr)
        RaiseManagedNullReference();
    if (value->klass == &ManagedCore::g_String)
        return static_cast<ManagedString*>(value); // a string is its own text
    const ManagedMethod* toString = FindManagedVirtualOverride(value, &ManagedCore::g_Object, "ToString", 0);
    void* self = value;
    // The test is on the class that declares the method, not on the object's class: a value type
    // that inherits ToString from a reference class still passes the boxed object.
    if (toString->declaringClass->isValueType)
        self = UnboxManagedObject(value); // value types' own methods take the value's address
    return reinterpret_cast<ManagedString* (*)(void*)>(toString->function)(self);
}

ManagedString* ManagedObject::ToString()
{
    std::u16string text;
    // A boxed value is written with the empty format, which gives an enum its name when it has one
    // and a number its general form. Other objects give their class's full name.
    if (klass->isValueType)
        AppendBoxed(text, this, u"");
    else
    {
        char name[512] = {};
        AppendManagedClassFullName(klass, name, sizeof(name));
        Append(text, name);
    }
    return FromView(text);
}

namespace
{
    // The Unicode character classes of the C library's built-in UTF-8 locale; made once when the
    // program loads and never changed, so any thread may read it. Null (ASCII only) without it.
    const locale_t kUnicodeClasses = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
}

namespace System
{
    bool CharOperations::IsLetterOrDigit(char16_t c)
    {
        if (c < 0x80)
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        // These are halves of surrogate pairs. One alone is not a character, so it has no class to
        // look up.
        if (c >= 0xD800 && c <= 0xDFFF)
            return false;
        // Without the locale, everything outside ASCII counts as neither letter nor digit.
        return kUnicodeClasses != locale_t(nullptr) && iswalnum_l(wint_t(c), kUnicodeClasses) != 0;
    }

    // The leading :: selects the helper at file level; without it the name would find this member
    // and call itself.
    bool CharOperations::IsWhiteSpace(char16_t c) { return ::IsWhiteSpace(c); }

    ManagedString* StringOperations::Concat(ManagedString* a, ManagedString* b)
    {
        std::u16string text(ManagedStringView(a));
        text += ManagedStringView(b);
        return FromView(text);
    }

    ManagedString* StringOperations::Concat3(ManagedString* a, ManagedString* b, ManagedString* c)
    {
        std::u16string text(ManagedStringView(a));
        text += ManagedStringView(b);
        text += ManagedStringView(c);
        return FromView(text);
    }

    // Copies length characters from start. start may equal the string's length if length is 0,
    // which gives empty text. Anything outside raises ArgumentOutOfRangeException.
    ManagedString* StringOperations::Substring(ManagedString* self, int32_t start, int32_t length)
    {
        Self(self);
        // Added in 64 bits, since two large int32_t values could wrap to a negative sum and pass.
        // The exception names start if it is itself out of range, otherwise length: on five
        // characters, start 6 blames startIndex, and start 3 with length 4 blames length.
        if (start < 0 || length < 0 || int64_t(start) + length > self->length)
            RaiseManagedException(CreateManagedException(&ArgumentOutOfRangeException::s_ManagedClass,
                                                         start < 0 || start > self->length ? "startIndex" : "length"));
        return FromView(ManagedStringView(self).substr(size_t(start), size_t(length)));
    }

    int32_t StringOperations::IndexOf(ManagedString* self, ManagedString* value)
    {
        Self(self);
        if (value == nullptr)
            RaiseNullArgument("value");
        // Compares UTF-16 units exactly, with no case or culture rules. An empty value is found at
        // 0.
        size_t at = ManagedStringView(self).find(ManagedStringView(value));
        return at == std::u16string_view::npos ? -1 : int32_t(at);
    }

    int32_t StringOperations::IndexOfChar(ManagedString* self, char16_t value)
    {
        size_t at = ManagedStringView(Self(self)).find(value);
        return at == std::u16string_view::npos ? -1 : int32_t(at);
    }

    int32_t StringOperations::LastIndexOf(ManagedString* self, ManagedString* value)
    {
        Self(self);
        if (value == nullptr)
            RaiseNullArgument("value");
        size_t at = ManagedStringView(self).rfind(ManagedStringView(value));
        return at == std::u16string_view::npos ? -1 : int32_t(at);
    }

    bool StringOperations::StartsWith(ManagedString* self, ManagedString* value)
    {
        Self(self);
        if (value == nullptr)
            RaiseNullArgument("value");
        // substr stops at the end of the text, so a longer value is compared with a shorter piece
        // and is simply unequal; no length check is needed.
        return ManagedStringView(self).substr(0, size_t(value->length)) == ManagedStringView(value);
    }

    bool StringOperations::EndsWith(ManagedString* self, ManagedString* value)
    {
        Self(self);
        if (value == nullptr)
            RaiseNullArgument("value");
        std::u16string_view text = ManagedStringView(self);
        // The size test must stay first: the unsigned subtraction would wrap for a value longer
        // than the text, and substr would throw.
        return text.size() >= size_t(value->length) && text.substr(text.size() - size_t(value->length)) == ManagedStringView(value);
    }

    bool StringOperations::Contains(ManagedString* self, ManagedString* value)
    {
        // IndexOf does the null checks too, so both operations raise the same exceptions.
        return IndexOf(self, value) >= 0;
    }

    // Scans left to right and continues behind each match, so matches do not overlap and inserted
    // text is not searched again: replacing "aa" by "b" in "aaa" gives "ba".
    ManagedString* StringOperations::Replace(ManagedString* self, ManagedString* oldValue, ManagedString* newValue)
    {
        Self(self);
        if (oldValue == nullptr)
            RaiseNullArgument("oldValue");
        // An empty search text would match at the same place forever, as the scan moves on by its
        // length.
        if (oldValue->length == 0)
            RaiseManagedException(CreateManagedException(&ArgumentException::s_ManagedClass, "String cannot be of zero length."));
        std::u16string_view text = ManagedStringView(self);
        std::u16string_view from = ManagedStringView(oldValue);
        std::u16string result;
        size_t at = 0;
        for (size_t found = text.find(from); found != std::u16string_view::npos; found = text.find(from, at))
        {
            result += text.substr(at, found - at);
            result += ManagedStringView(newValue);
            at = found + from.size();
        }
        // Every match moves at past a non-empty text, so 0 here means none was found, and the same
        // object is returned without a copy.
        if (at == 0)
            return self;
        result += text.substr(at);
        return FromView(result);
    }

    ManagedString* StringOperations::Trim(ManagedString* self)
    {
        std::u16string_view text = ManagedStringView(Self(self));
        size_t begin = 0;
        size_t end = text.size();
        while (begin < end && IsWhiteSpace(text[begin]))
            ++begin;
        while (end > begin && IsWhiteSpace(text[end - 1]))
            --end;
        // Nothing was trimmed, so the original object serves as the result. Text made only of
        // white space ends with begin equal to end and yields an empty string.
        if (begin == 0 && end == text.size())
            return self;
        return FromView(text.substr(begin, end - begin));
    }

    // Cuts at each character found in separators, or at white space when the array is null or
    // empty. Empty pieces are kept: "a,,b" at ',' gives "a", "" and "b", and an empty text gives
    // one empty piece.
    ManagedArray* StringOperations::Split(ManagedString* self, ManagedArray* separators)
    {
        std::u16string_view text = ManagedStringView(Self(self));
        std::u16string_view split = separators != nullptr && separators->length > 0
                                        ? std::u16string_view(static_cast<const char16_t*>(separators->Elements()), size_t(separators->length))
                                        : std::u16string_view();
        auto isSeparator = [&](char16_t c) { return split.empty() ? IsWhiteSpace(c) : split.find(c) != std::u16string_view::npos; };
        std::vector<std::u16string_view> parts;
        size_t start = 0;
        // Runs one step past the last character, so that the end of the text closes the final
        // piece; isSeparator is not asked at that position.
        for (size_t i = 0; i <= text.size(); ++i)
            if (i == text.size() || isSeparator(text[i]))
            {
                parts.push_back(text.substr(start, i - start));
                start = i + 1;
            }
        ManagedArray* result = NewManagedArray(&ManagedCore::g_String, int32_t(parts.size()));
        if (result == nullptr)
            RaiseManagedExceptionByName("System", "OutOfMemoryException", "split");
        for (size_t i = 0; i < parts.size(); ++i)
            result->At<ManagedString*>(int32_t(i)) = FromView(parts[i]);
        return result;
    }

    // Like Split, but with whole strings as separators. options 1 leaves out empty pieces, so an
    // empty text then gives an empty array; other values keep them.
    ManagedArray* StringOperations::SplitAtStrings(ManagedString* self, ManagedArray* separators, int32_t options)
    {
        std::u16string_view text = ManagedStringView(Self(self));
        std::vector<std::u16string_view> split;
        // Null and empty separators are skipped. If none remain, white space separates, the same
        // as for a null array.
        for (int32_t i = 0; separators != nullptr && i < separators->length; ++i)
            if (ManagedString* separator = separators->At<ManagedString*>(i); separator != nullptr && separator->length > 0)
                split.push_back(ManagedStringView(separator));
        // The length of the separator at position i, 0 when none starts there.
        auto matchAt = [&](size_t i) -> size_t {
            if (split.empty())
                return IsWhiteSpace(text[i]) ? 1 : 0;
            // When several separators start at one place the longest wins, whatever their order.
            // With "-" and "--", the text "a--b" gives "a" and "b" with no empty piece between.
            size_t longest = 0;
            for (std::u16string_view separator : split)
                if (separator.size() > longest && text.substr(i, separator.size()) == separator)
                    longest = separator.size();
            return longest;
        };
        std::vector<std::u16string_view> parts;
        size_t start = 0;
        for (size_t i = 0; i <= text.size();)
        {
            const size_t length = i < text.size() ? matchAt(i) : 0;
            if (i < text.size() && length == 0)
            {
                ++i;
                continue;
            }
            // i equals start when a separator stands at the very beginning, directly after another
            // one, or when the text ends right after one; those are the empty pieces.
            if (options != 1 || i > start)
                parts.push_back(text.substr(start, i - start));
            if (i == text.size())
                break;
            i += length;
            start = i;
        }
        ManagedArray* result = NewManagedArray(&ManagedCore::g_String, int32_t(parts.size()));
        if (result == nullptr)
            RaiseManagedExceptionByName("System", "OutOfMemoryException", "split");
        for (size_t i = 0; i < parts.size(); ++i)
            result->At<ManagedString*>(int32_t(i)) = FromView(parts[i]);
        return result;
    }

    // Accepts white space around an optional sign and decimal digits, nothing else; group
    // separators and decimals raise FormatException.
    int32_t Int32Operations::Parse(ManagedString* text)
    {
        if (text == nullptr)
            RaiseManagedArgumentNull("s");
        std::u16string_view digits = ManagedStringView(text);
        while (!digits.empty() && IsWhiteSpace(digits.front()))
            digits.remove_prefix(1);
        while (!digits.empty() && IsWhiteSpace(digits.back()))
            digits.remove_suffix(1);
        bool negative = false;
        if (!digits.empty() && (digits.front() == u'-' || digits.front() == u'+'))
        {
            negative = digits.front() == u'-';
            digits.remove_prefix(1);
        }
        if (digits.empty())
            RaiseManagedExceptionByName("System", "FormatException", "Input string was not in a correct format.");
        // Accumulated as a negative number so that the smallest value fits.
        int64_t value = 0;
        bool overflow = false;
        for (char16_t c : digits)
        {
            if (c < u'0' || c > u'9')
                RaiseManagedExceptionByName("System", "FormatException", "Input string was not in a correct format.");
            // After an overflow the sum stops, which keeps the 64-bit value from wrapping, but the
            // loop goes on checking characters. A long number with a stray letter is thus a format
            // error and not an overflow.
            if (!overflow)
            {
                value = value * 10 - (c - u'0');
                overflow = value < int64_t(INT32_MIN);
            }
        }
        // "2147483648" becomes +2147483648 here and fails the upper limit below, while
        // "-2147483648" stays negative and is accepted.
        if (!negative)
            value = -value;
        if (overflow || value > int64_t(INT32_MAX))
            RaiseManagedExceptionByName("System", "OverflowException", "Value was either too large or too small for an Int32.");
        return int32_t(value);
    }

    // Checks the grammar by hand and leaves only the conversion to std::from_chars. The order is
    // sign, integer digits with commas, point and decimals, exponent. Infinity and NaN are matched
    // by exact spelling before that.
    float SingleOperations::Parse(ManagedString* text)
    {
        if (text == nullptr)
            RaiseManagedArgumentNull("s");
        std::u16string_view view = ManagedStringView(text);
        while (!view.empty() && IsWhiteSpace(view.front()))
            view.remove_prefix(1);
        while (!view.empty() && IsWhiteSpace(view.back()))
            view.remove_suffix(1);
        auto fail = [] { RaiseManagedExceptionByName("System", "FormatException", "Input string was not in a correct format."); };
        if (view == u"Infinity" || view == u"+Infinity")
            return std::numeric_limits<float>::infinity();
        if (view == u"-Infinity")
            return -std::numeric_limits<float>::infinity();
        if (view == u"NaN")
            return std::numeric_limits<float>::quiet_NaN();
        // The number in plain ASCII without its group separators, checked piece by piece.
        std::string plain;
        size_t i = 0;
        if (i < view.size() && (view[i] == u'+' || view[i] == u'-'))
            plain += char(view[i++]);
        // Set by a digit on either side of the point, so "5." and ".5" pass and "." does not. It
        // also refuses a comma before the first digit; later commas are dropped without checking
        // group sizes, so "1,2" reads as 12.
        bool digits = false;
        while (i < view.size() && ((view[i] >= u'0' && view[i] <= u'9') || (view[i] == u',' && digits)))
        {
            if (view[i] != u',')
                plain += char(view[i]);
            digits = true;
            ++i;
        }
        if (i < view.size() && view[i] == u'.')
        {
            plain += '.';
            ++i;
            while (i < view.size() && view[i] >= u'0' && view[i] <= u'9')
            {
                plain += char(view[i++]);
                digits = true;
            }
        }
        if (!digits)
            fail();
        if (i < view.size() && (view[i] == u'e' || view[i] == u'E'))
        {
            plain += 'e';
            ++i;
            if (i < view.size() && (view[i] == u'+' || view[i] == u'-'))
                plain += char(view[i++]);
            // An exponent letter needs at least one digit after it; "1e" and "1e+" raise
            // FormatException.
            bool exponent = false;
            while (i < view.size() && view[i] >= u'0' && view[i] <= u'9')
            {
                plain += char(view[i++]);
                exponent = true;
            }
            if (!exponent)
                fail();
        }
        if (i != view.size())
            fail();
        const char* first = plain.c_str();
        // std::from_chars accepts a leading minus but no leading plus.
        if (*first == '+')
            ++first;
        double value = 0.0;
        const std::from_chars_result parsed = std::from_chars(first, plain.c_str() + plain.size(), value);
        if (parsed.ec == std::errc::result_out_of_range)
        {
            // Too small a magnitude is 0 (a negative exponent), too large one is beyond every float.
            if (plain.find("e-") != std::string::npos)
                return 0.0f;
            RaiseManagedExceptionByName("System", "OverflowException", "Value was either too large or too small for a Single.");
        }
        if (parsed.ec != std::errc() || parsed.ptr != plain.c_str() + plain.size())
            fail();
        // The number was read as a double, so one like 1e39 parses well but lies beyond the float
        // range; it must be refused before the conversion.
        if (std::fabs(value) > double(std::numeric_limits<float>::max()))
            RaiseManagedExceptionByName("System", "OverflowException", "Value was either too large or too small for a Single.");
        return float(value);
    }

    bool StringOperations::IsNullOrEmpty(ManagedString* value)
    {
        return value == nullptr || value->length == 0;
    }

    ManagedString* StringOperations::ToLowerInvariant(ManagedString* self)
    {
        std::u16string text(ManagedStringView(Self(self)));
        for (char16_t& c : text)
            c = LowerInvariant(c);
        return FromView(text);
    }

    ManagedString* StringOperations::ToUpperInvariant(ManagedString* self)
    {
        std::u16string text(ManagedStringView(Self(self)));
        for (char16_t& c : text)
            c = UpperInvariant(c);
        return FromView(text);
    }

    bool StringOperations::Equals(ManagedString* a, ManagedString* b)
    {
        if (a == b)
            return true;
        if (a == nullptr || b == nullptr)
            return false;
        return ManagedStringView(a) == ManagedStringView(b);
    }

    // Compares unit by unit after lowering both sides. Since lowering keeps the length, strings of
    // different length are rejected at once. Two nulls are equal, a null and a string are not.
    bool StringOperations::EqualsIgnoreCase(ManagedString* a, ManagedString* b)
    {
        if (a == b)
            return true;
        if (a == nullptr || b == nullptr || a->length != b->length)
            return false;
        for (int32_t i = 0; i < a->length; ++i)
            if (LowerInvariant(a->chars[i]) != LowerInvariant(b->chars[i]))
                return false;
        return true;
    }

    // Expands items of the form {index,alignment:format} in a single pass. Doubled braces stand
    // for one, and a lone '}' or an unfinished item raises FormatException. For example "{0,5:X2}"
    // with 10 gives three spaces and "0A".
    ManagedString* StringOperations::Format(ManagedString* format, ManagedArray* arguments)
    {
        if (format == nullptr)
            RaiseNullArgument("format");
        if (arguments == nullptr)
            RaiseNullArgument("args");
        constexpr int kLimit = 1000000; // index and alignment bounds
        std::u16string_view text = ManagedStringView(format);
        const size_t n = text.size();
        std::u16string out;
        size_t i = 0;
        while (i < n)
        {
            const char16_t c = text[i];
            if (c == u'}')
            {
                if (i + 1 < n && text[i + 1] == u'}')
                {
                    out += u'}';
                    i += 2;
                    continue;
                }
                RaiseManagedFormatException(kBadFormat);
            }
            if (c != u'{')
            {
                out += c;
                ++i;
                continue;
            }
            if (i + 1 < n && text[i + 1] == u'{')
            {
                out += u'{';
                i += 2;
                continue;
            }
            ++i;
            if (i >= n || text[i] < u'0' || text[i] > u'9')
                RaiseManagedFormatException(kBadFormat);
            int index = 0;
            while (i < n && text[i] >= u'0' && text[i] <= u'9')
            {
                index = index * 10 + int(text[i++] - u'0');
                // Tested after every digit, so the number is below a million before the next
                // multiplication and int cannot overflow.
                if (index >= kLimit)
                    RaiseManagedFormatException(kBadFormat);
            }
            while (i < n && text[i] == u' ')
                ++i;
            int alignment = 0;
            bool leftAlign = false;
            if (i < n && text[i] == u',')
            {
                ++i;
                while (i < n && text[i] == u' ')
                    ++i;
                if (i < n && text[i] == u'-')
                {
                    // A minus asks for padding on the right; the width itself is gathered as a
                    // positive number below.
                    leftAlign = true;
                    ++i;
                }
                if (i >= n || text[i] < u'0' || text[i] > u'9')
                    RaiseManagedFormatException(kBadFormat);
                while (i < n && text[i] >= u'0' && text[i] <= u'9')
                {
                    alignment = alignment * 10 + int(text[i++] - u'0');
                    if (alignment >= kLimit)
                        RaiseManagedFormatException(kBadFormat);
                }
                while (i < n && text[i] == u' ')
                    ++i;
            }
            std::u16string itemFormat;
            if (i < n && text[i] == u':')
            {
                ++i;
                // Collects the format up to the closing brace. Doubled braces count as literal
                // characters here as well, so in "{0:X}}" the format goes on with a '}' and the
                // text ends before the item is closed, which raises.
                for (;;)
                {
                    if (i >= n)
                        RaiseManagedFormatException(kBadFormat);
                    if (text[i] == u'}')
                    {
                        if (i + 1 < n && text[i + 1] == u'}')
                        {
                            itemFormat += u'}';
                            i += 2;
                            continue;
                        }
                        break;
                    }
                    if (text[i] == u'{')
                    {
                        if (i + 1 < n && text[i + 1] == u'{')
                        {
                            itemFormat += u'{';
                            i += 2;
                            continue;
                        }
                        RaiseManagedFormatException(kBadFormat);
                    }
                    itemFormat += text[i++];
                }
            }
            // Reached with i on the closing brace if the item is well formed; anything left over
            // after the index or alignment ends here.
            if (i >= n || text[i] != u'}')
                RaiseManagedFormatException(kBadFormat);
            ++i;
            // Checked once the item has been read completely, so a malformed item is reported
            // before an index that is too large.
            if (index >= arguments->length)
                RaiseManagedFormatException("Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
            std::u16string item;
            AppendManagedValueText(item, arguments->At<ManagedObject*>(index), itemFormat);
            // Alignment is a minimum width in UTF-16 units and longer items are not cut. The
            // comparison comes first because the unsigned difference would wrap. A null argument
            // gives an empty item, so it is padded to the full width.
            const size_t pad = size_t(alignment) > item.size() ? size_t(alignment) - item.size() : 0;
            if (!leftAlign)
                out.append(pad, u' ');
            out += item;
            if (leftAlign)
                out.append(pad, u' ');
        }
        return FromView(out);
    }

    namespace Text
    {
        StringBuilder* StringBuilder::AppendChar(char16_t value)
        {
            return Append(NewManagedStringUtf16(&value, 1));
        }

        // Adds the characters behind the current ones, moving to a larger array when they do not
        // fit. A null or empty value changes nothing. Returning the builder allows chained calls.
        StringBuilder* StringBuilder::Append(ManagedString* value)
        {
            if (value == nullptr || value->length == 0)
                return this;
            // Summed in 64 bits so the limit can be tested before anything is narrowed. The limit
            // of 2^29 characters also keeps the capacity, doubled from 16, within int32_t.
            const int64_t needed = int64_t(m_Length) + value->length;
            if (needed > (1 << 29))
                RaiseManagedException(CreateManagedException(&ArgumentOutOfRangeException::s_ManagedClass, "capacity"));
            if (m_Chars == nullptr || needed > m_Chars->length)
            {
                int64_t capacity = m_Chars != nullptr ? m_Chars->length : 16;
                // Doubling keeps the copying in proportion to the text over many appends. With 16
                // in place and 40 needed, the capacity goes to 32 and then 64.
                while (capacity < needed)
                    capacity *= 2;
                ManagedArray* grown = NewManagedArray(&ManagedCore::g_Char, int32_t(capacity));
                if (grown == nullptr)
                    RaiseManagedExceptionByName("System", "OutOfMemoryException", "string builder");
                // Only the first m_Length characters are text; the rest of the array is spare
                // room. The copy precedes the switch to the new array, as the old one is reached
                // only through m_Chars.
                if (m_Chars != nullptr)
                    std::memcpy(grown->Elements(), m_Chars->Elements(), sizeof(char16_t) * size_t(m_Length));
                m_Chars = grown;
            }
            std::memcpy(static_cast<char16_t*>(m_Chars->Elements()) + m_Length, value->chars, sizeof(char16_t) * size_t(value->length));
            m_Length = int32_t(needed);
            return this;
        }

        StringBuilder* StringBuilder::Clear()
        {
            // Keeps the array, so the next text reuses its capacity; the old characters stay
            // behind m_Length and are overwritten by later appends.
            m_Length = 0;
            return this;
        }

        ManagedString* StringBuilder::ToString()
        {
            // No array exists until the first non-empty append, so there are no elements to read
            // from yet.
            if (m_Chars == nullptr)
                return FromView(u"");
            return NewManagedStringUtf16(static_cast<const char16_t*>(m_Chars->Elements()), m_Length);
        }
    }
}

// Finds the value for an enum name, or reads the text as a number. Names are tried first and the
// first match in the list wins. A number is returned whether or not a name has that value. Text
// that is neither raises ArgumentException.
int64_t ParseManagedEnumName(const ManagedClass* enumClass, ManagedString* text, bool ignoreCase)
{
    if (text == nullptr)
        RaiseNullArgument("value");
    const std::u16string_view wanted = ManagedStringView(text);
    for (const ManagedEnumValue& named : enumClass->enumValues)
    {
        const size_t length = std::strlen(named.name);
        if (length != wanted.size() || length == 0)
            continue;
        bool same = true;
        for (size_t i = 0; i < length && same; ++i)
        {
            // Goes through unsigned char so that a byte above 0x7F does not widen to a negative
            // number and then to a wrong UTF-16 unit.
            const char16_t a = char16_t(static_cast<unsigned char>(named.name[i]));
            same = ignoreCase ? LowerInvariant(a) == LowerInvariant(wanted[i]) : a == wanted[i];
        }
        if (same)
            return named.value;
    }
    // A decimal number stands for itself.
    const std::string utf8 = ManagedStringToUtf8(text);
    int64_t number = 0;
    // std::from_chars takes no leading plus, so it is stepped over.
    const char* first = utf8.data() + (!utf8.empty() && utf8[0] == '+' ? 1 : 0);
    const auto [end, error] = std::from_chars(first, utf8.data() + utf8.size(), number);
    // The whole text must have been used: "12x" stops at the x and is refused, and so is a number
    // with spaces around it.
    if (!utf8.empty() && error == std::errc() && end == utf8.data() + utf8.size())
        return number;
    const std::string message = "Requested value '" + utf8 + "' was not found.";
    RaiseManagedExceptionByName("System", "ArgumentException", message.c_str());
}

void DescribeManagedStringMethods(ManagedClass& klass)
{
    using System::StringOperations;
    // The member pointers below are spelled through Self; inside this function the type name hides
    // the null-checking function Self.
    typedef StringOperations Self;
    ZELKO_METHOD(Concat, kManagedMethodPublic)
    ZELKO_METHOD_NAMED(&Self::Concat3, "Concat", kManagedMethodPublic)
    ZELKO_METHOD(Substring, kManagedMethodPublic)
    ZELKO_METHOD(IndexOf, kManagedMethodPublic)
    ZELKO_METHOD_NAMED(&Self::IndexOfChar, "IndexOf", kManagedMethodPublic)
    ZELKO_METHOD(LastIndexOf, kManagedMethodPublic)
    ZELKO_METHOD(StartsWith, kManagedMethodPublic)
    ZELKO_METHOD(EndsWith, kManagedMethodPublic)
    ZELKO_METHOD(Contains, kManagedMethodPublic)
    ZELKO_METHOD(Replace, kManagedMethodPublic)
    ZELKO_METHOD(Trim, kManagedMethodPublic)
    ZELKO_METHOD(Split, kManagedMethodPublic)
    ZELKO_METHOD_NAMED(&Self::SplitAtStrings, "Split", kManagedMethodPublic)
    ZELKO_METHOD(IsNullOrEmpty, kManagedMethodPublic)
    ZELKO_METHOD(ToLowerInvariant, kManagedMethodPublic)
    ZELKO_METHOD(ToUpperInvariant, kManagedMethodPublic)
    ZELKO_METHOD(Equals, kManagedMethodPublic)
    ZELKO_METHOD(Format, kManagedMethodPublic)
}

// Describes the builder to the runtime. AppendChar is registered under the name "Append", making
// it an overload for managed callers, and ToString is listed as virtual, so that calls through the
// base class reach it.
ZELKO_BEGIN_MANAGED_CLASS(System::Text::StringBuilder, CORLIB, "System.Text", "StringBuilder", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed | kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_Chars, kManagedFieldPrivate)
    ZELKO_FIELD(m_Length, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Append, kManagedMethodPublic)
    ZELKO_METHOD_NAMED(&Self::AppendChar, "Append", kManagedMethodPublic)
    ZELKO_METHOD(Clear, kManagedMethodPublic)
    ZELKO_METHOD(get_Length, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(ToString, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

[[noreturn]] void RaiseManagedFormatException(const char* message)
{
    RaiseManagedException(CreateManagedException(&System::FormatException::s_ManagedClass, message));
}

ManagedString* NewManagedStringFromUtf8(const std::string& utf8)
{
    return NewManagedString(utf8.data(), utf8.size());
}
