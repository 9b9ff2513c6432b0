/*
 * Turns floating-point values into text by rounding once to scientific notation with the C
 * library, then rearranging the collected digits and exponent into fixed or exponent form. The
 * round-trip functions ask it for a short text first, parse that back, and ask again with more
 * digits if the value changed.
 */
#include "Platform/ManagedRuntime/ManagedNumberFormat.h"
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string FormatGeneralInvariant(double value, int significantDigits)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    // Negative zero compares equal to 0.0 too, so it also prints without a sign.
    if (value == 0.0)
        return "0";
    if (significantDigits < 1)
        significantDigits = 1;
    if (significantDigits > 17)
        significantDigits = 17;
    // The digits of the value rounded to the precision, from the exact binary value (%e never
    // depends on the locale's decimal point for the parts read here: digits and exponent).
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.*e", significantDigits - 1, std::fabs(value));
    std::string digits;
    const char* p = buffer;
    for (; *p != '\0' && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = value < 0 ? "-" : "";
    // 1234.5 at 7 digits is printed as 1.234500e+03: digits "12345", exponent 3, so four digits go
    // before the point. 0.00012 has exponent -4 and gets three zeros after "0.".
    if (exponent > -5 && exponent < significantDigits)
    {
        if (exponent >= 0)
        {
            const size_t whole = size_t(exponent) + 1;
            if (digits.size() <= whole)
                out += digits + std::string(whole - digits.size(), '0');
            else
                out += digits.substr(0, whole) + "." + digits.substr(whole);
        }
        else
            out += "0." + std::string(size_t(-exponent - 1), '0') + digits;
        return out;
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1)
        out += "." + digits.substr(1);
    char exponentText[16];
    std::snprintf(exponentText, sizeof(exponentText), "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + exponentText;
}

namespace
{
// The parse must consume the whole text, and it runs in T itself, so a float is compared at float
// precision rather than as a double.
template<class T>
bool ReadsBack(const std::string& text, T value)
{
    T read{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), read);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && read == value;
}
}

std::string FormatRoundTripSingle(float value)
{
    std::string text = FormatGeneralInvariant(value, 7);
    if (!std::isfinite(value) || ReadsBack(text, value))
        return text;
    return FormatGeneralInvariant(value, 9);
}

std::string FormatRoundTripDouble(double value)
{
    std::string text = FormatGeneralInvariant(value, 15);
    if (!std::isfinite(value) || ReadsBack(text, value))
        return text;
    return FormatGeneralInvariant(value, 17);
}
