#pragma once
// The class library's 128-bit GUID value: the empty GUID, parsing of the standard
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" form (braces allowed around it, hex digits of either
// case), the standard lower-case text, the 32-digit form without separators and equality. Any
// thread.
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"

namespace System
{
    struct Guid
    {
        int32_t m_A;
        int16_t m_B;
        int16_t m_C;
        uint8_t m_D, m_E, m_F, m_G, m_H, m_I, m_J, m_K;

        static Guid get_Empty() { return Guid{}; }
        // A text not in the standard form raises FormatException; null ArgumentNullException.
        void Ctor(ManagedString* text);
        static bool TryParse(const char16_t* text, int32_t length, Guid* result);
        // "D": 36 characters with hyphens; "N": 32 digits.
        ManagedString* ToString();
        ManagedString* ToString(ManagedString* format);
        bool Equals(Guid other) const;
        bool Equals(ManagedObject* other) const;
        int32_t GetHashCode() const;
        static bool op_Equality(Guid a, Guid b) { return a.Equals(b); }
        static bool op_Inequality(Guid a, Guid b) { return !a.Equals(b); }
        ZELKO_MANAGED_CLASS();
    };
    static_assert(sizeof(Guid) == 16, "a GUID is 16 bytes");
}
