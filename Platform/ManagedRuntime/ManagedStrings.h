#pragma once
// The class library's string operations (ordinal, culture-invariant), the string builder and
// composite formatting in the invariant culture. Strings are immutable; every operation that
// changes text returns a new string. Any attached thread.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include <string>
#include <string_view>

// The code units of a string (empty for null).
inline std::u16string_view ManagedStringView(const ManagedString* text)
{
    return text != nullptr ? std::u16string_view(text->chars, size_t(text->length)) : std::u16string_view();
}
ManagedString* NewManagedStringFromView(std::u16string_view text);
std::string ManagedStringToUtf8(const ManagedString* text);
// A new string of the UTF-8 text.
ManagedString* NewManagedStringFromUtf8(const std::string& utf8);

namespace System
{
    // The static operations of System.String; a null receiver raises NullReferenceException.
    struct StringOperations
    {
        static ManagedString* Concat(ManagedString* a, ManagedString* b);
        static ManagedString* Concat3(ManagedString* a, ManagedString* b, ManagedString* c);
        static ManagedString* Substring(ManagedString* self, int32_t start, int32_t length);
        static int32_t IndexOf(ManagedString* self, ManagedString* value);
        static int32_t IndexOfChar(ManagedString* self, char16_t value);
        static int32_t LastIndexOf(ManagedString* self, ManagedString* value);
        static bool StartsWith(ManagedString* self, ManagedString* value);
        static bool EndsWith(ManagedString* self, ManagedString* value);
        static bool Contains(ManagedString* self, ManagedString* value);
        static ManagedString* Replace(ManagedString* self, ManagedString* oldValue, ManagedString* newValue);
        static ManagedString* Trim(ManagedString* self);
        // Splits at every one of the separator characters (white space when none are given).
        static ManagedArray* Split(ManagedString* self, ManagedArray* separators);
        // Splits at every occurrence of any of the separator strings (null and empty ones are
        // skipped; white space when none is left), the longest match first at each position.
        // Options: 0 keeps empty parts, 1 removes them.
        static ManagedArray* SplitAtStrings(ManagedString* self, ManagedArray* separators, int32_t options);
        static bool IsNullOrEmpty(ManagedString* value);
        static ManagedString* ToLowerInvariant(ManagedString* self);
        static ManagedString* ToUpperInvariant(ManagedString* self);
        static bool Equals(ManagedString* a, ManagedString* b);
        static bool EqualsIgnoreCase(ManagedString* a, ManagedString* b);
        // Composite formatting: "{index[,alignment][:format]}", "{{" and "}}" for braces. A null
        // format or argument array raises ArgumentNullException; a malformed format or an index
        // beyond the arguments raises FormatException.
        static ManagedString* Format(ManagedString* format, ManagedArray* arguments);
    };

    // System.Char's Unicode classification of one UTF-16 unit; a surrogate half is neither a
    // letter, a digit nor white space.
    struct CharOperations
    {
        // A letter or a decimal digit of any script.
        static bool IsLetterOrDigit(char16_t c);
        // Tab to carriage return, the spaces and the line and paragraph separators.
        static bool IsWhiteSpace(char16_t c);
    };

    // The static operations of System.Int32 over text, in the invariant culture.
    struct Int32Operations
    {
        // Optional white space, an optional '+' or '-', decimal digits, optional white space. A
        // null text raises ArgumentNullException, any other form FormatException, a value
        // outside the 32-bit range OverflowException.
        static int32_t Parse(ManagedString* text);
    };

    // The static operations of System.Single over text, in the invariant culture, with the
    // float and thousands styles: optional white space, an optional sign, digits with ','
    // group separators before an optional '.' and fraction, an optional exponent, optional
    // white space; or "Infinity", "-Infinity", "NaN". A null text raises ArgumentNullException,
    // any other form FormatException, a finite value beyond the float range OverflowException.
    struct SingleOperations
    {
        static float Parse(ManagedString* text);
    };

    namespace Text
    {
        // A growable text; m_Chars holds at least m_Length code units.
        struct StringBuilder : ManagedObject
        {
            ManagedArray* m_Chars;
            int32_t m_Length;

            void Ctor() {}
            StringBuilder* Append(ManagedString* value);
            StringBuilder* AppendChar(char16_t value);
            StringBuilder* Clear();
            int32_t get_Length() { return m_Length; }
            ManagedString* ToString();
            ZELKO_MANAGED_CLASS();
        };
    }
}

// The invariant text of a value: null as "", strings as they are, boxed primitives and enums by
// the format ("" for their general form), other objects by their ToString override.
void AppendManagedValueText(std::u16string& out, ManagedObject* value, std::u16string_view format);
// The value of the enumeration member named by the text (ordinal, or ignoring case by the
// invariant lower-casing), or of a decimal number; a null text raises ArgumentNullException, an
// empty or unknown one ArgumentException.
int64_t ParseManagedEnumName(const ManagedClass* enumClass, ManagedString* text, bool ignoreCase);
// The object's ToString through its class's override; null raises NullReferenceException.
ManagedString* CallManagedToString(ManagedObject* value);
// Raises System.FormatException with the message.
[[noreturn]] void RaiseManagedFormatException(const char* message);

// Adds System.String's methods to its class record.
void DescribeManagedStringMethods(ManagedClass& klass);
