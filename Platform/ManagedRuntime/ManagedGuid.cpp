#include "Platform/ManagedRuntime/ManagedGuid.h"
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

#include <cstring>

#define CORLIB "mscorlib.dll"

namespace System
{
    namespace
    {
        int HexValue(char16_t c)
        {
            if (c >= u'0' && c <= u'9')
                return c - u'0';
            if (c >= u'a' && c <= u'f')
                return c - u'a' + 10;
            if (c >= u'A' && c <= u'F')
                return c - u'A' + 10;
            return -1;
        }

        // The 16 bytes in text order: the first three groups are stored as integers.
        void GuidBytes(const Guid& guid, uint8_t bytes[16])
        {
            const uint32_t a = uint32_t(guid.m_A);
            const uint16_t b = uint16_t(guid.m_B), c = uint16_t(guid.m_C);
            const uint8_t head[8] = {uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a), uint8_t(b >> 8), uint8_t(b), uint8_t(c >> 8), uint8_t(c)};
            std::memcpy(bytes, head, 8);
            std::memcpy(bytes + 8, &guid.m_D, 8);
        }
    }

    bool Guid::TryParse(const char16_t* text, int32_t length, Guid* result)
    {
        if (text == nullptr)
            return false;
        if (length == 38 && text[0] == u'{' && text[37] == u'}')
        {
            ++text;
            length = 36;
        }
        if (length != 36)
            return false;
        uint8_t bytes[16];
        int written = 0;
        for (int32_t i = 0; i < 36;)
        {
            if (i == 8 || i == 13 || i == 18 || i == 23)
            {
                if (text[i] != u'-')
                    return false;
                ++i;
                continue;
            }
            const int high = HexValue(text[i]), low = HexValue(text[i + 1]);
            if (high < 0 || low < 0)
                return false;
            bytes[written++] = uint8_t(high * 16 + low);
            i += 2;
        }
        Guid parsed;
        parsed.m_A = int32_t(uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]);
        parsed.m_B = int16_t(uint16_t(bytes[4] << 8 | bytes[5]));
        parsed.m_C = int16_t(uint16_t(bytes[6] << 8 | bytes[7]));
        std::memcpy(&parsed.m_D, bytes + 8, 8);
        *result = parsed;
        return true;
    }

    void Guid::Ctor(ManagedString* text)
    {
        if (text == nullptr)
            RaiseManagedArgumentNull("g");
        if (!TryParse(text->chars, text->length, this))
            RaiseManagedException(CreateManagedException(&FormatException::s_ManagedClass,
                                                         "Guid should contain 32 digits with 4 dashes (xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx)."));
    }

    ManagedString* Guid::ToString(ManagedString* format)
    {
        const bool digitsOnly = format != nullptr && format->length == 1 && (format->chars[0] == u'N' || format->chars[0] == u'n');
        if (format != nullptr && format->length > 0 && !digitsOnly &&
            !(format->length == 1 && (format->chars[0] == u'D' || format->chars[0] == u'd')))
            RaiseManagedException(CreateManagedException(&FormatException::s_ManagedClass, "Format String can be only \"D\" or \"N\"."));
        static const char kDigits[] = "0123456789abcdef";
        uint8_t bytes[16];
        GuidBytes(*this, bytes);
        char text[37];
        int out = 0;
        for (int i = 0; i < 16; ++i)
        {
            if (!digitsOnly && (i == 4 || i == 6 || i == 8 || i == 10))
                text[out++] = '-';
            text[out++] = kDigits[bytes[i] >> 4];
            text[out++] = kDigits[bytes[i] & 15];
        }
        return NewManagedString(text, size_t(out));
    }
    ManagedString* Guid::ToString() { return ToString(nullptr); }

    bool Guid::Equals(Guid other) const { return std::memcmp(this, &other, sizeof(Guid)) == 0; }
    bool Guid::Equals(ManagedObject* other) const
    {
        return other != nullptr && other->klass == &s_ManagedClass && Equals(*static_cast<const Guid*>(UnboxManagedObject(other)));
    }
    int32_t Guid::GetHashCode() const
    {
        return m_A ^ ((int32_t(m_B) << 16) | uint16_t(m_C)) ^ ((int32_t(m_F) << 24) | m_K);
    }
}

using System::Guid;

ZELKO_BEGIN_MANAGED_VALUE_TYPE(Guid, CORLIB, "System", "Guid")
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed | kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_A, kManagedFieldPrivate)
    ZELKO_FIELD(m_B, kManagedFieldPrivate)
    ZELKO_FIELD(m_C, kManagedFieldPrivate)
    ZELKO_FIELD(m_D, kManagedFieldPrivate)
    ZELKO_FIELD(m_E, kManagedFieldPrivate)
    ZELKO_FIELD(m_F, kManagedFieldPrivate)
    ZELKO_FIELD(m_G, kManagedFieldPrivate)
    ZELKO_FIELD(m_H, kManagedFieldPrivate)
    ZELKO_FIELD(m_I, kManagedFieldPrivate)
    ZELKO_FIELD(m_J, kManagedFieldPrivate)
    ZELKO_FIELD(m_K, kManagedFieldPrivate)
    ZELKO_METHOD(get_Empty, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(&Guid::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<ManagedString* (Guid::*)()>(&Guid::ToString), "ToString", kManagedMethodPublic | kManagedMethodVirtual)
    ZELKO_METHOD_NAMED(static_cast<ManagedString* (Guid::*)(ManagedString*)>(&Guid::ToString), "ToString", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<bool (Guid::*)(Guid) const>(&Guid::Equals), "Equals", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<bool (Guid::*)(ManagedObject*) const>(&Guid::Equals), "Equals", kManagedMethodPublic | kManagedMethodVirtual)
    ZELKO_VIRTUAL_METHOD(GetHashCode, kManagedMethodPublic)
    ZELKO_METHOD(op_Equality, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(op_Inequality, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()
