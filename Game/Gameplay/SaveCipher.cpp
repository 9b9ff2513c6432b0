#include "Game/Gameplay/SaveCipher.h"
#include <string>
#include <vector>
#include "Platform/ManagedRuntime/ManagedCryptography.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

#define GAME_ASSEMBLY "Assembly-CSharp.dll"

ManagedArray* SaveCipher::s_Vector = nullptr;

namespace
{
// UTF-8 of UTF-16 text, without a byte-order mark; a lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800)
        {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
        else
        {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// UTF-16 of UTF-8 bytes; a malformed sequence becomes U+FFFD.
std::u16string FromUtf8(const std::vector<uint8_t>& bytes)
{
    std::u16string out;
    for (size_t i = 0; i < bytes.size();)
    {
        const uint8_t b = bytes[i];
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = extra >= 0 && i + size_t(extra) < bytes.size() + (extra == 0 ? 1 : 0);
        for (int k = 1; ok && k <= extra; ++k)
        {
            if (i + size_t(k) >= bytes.size() || (bytes[i + size_t(k)] & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (bytes[i + size_t(k)] & 0x3F);
        }
        if (!ok)
        {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        i += size_t(extra) + 1;
        if (c >= 0x10000)
        {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        }
        else
            out += char16_t(c);
    }
    return out;
}

void Require(ManagedString* argument, const char* name)
{
    if (argument == nullptr)
        RaiseManagedException(CreateManagedException(&System::ArgumentNullException::s_ManagedClass, name));
}

std::vector<uint8_t> Key(ManagedString* password)
{
    return ManagedPbkdf2Sha1(ToUtf8(ManagedStringView(password)), {}, SaveCipher::kKeyIterations, 32);
}

std::vector<uint8_t> Vector()
{
    if (SaveCipher::s_Vector == nullptr)
        RaiseManagedException(CreateManagedException(&System::InvalidOperationException::s_ManagedClass,
                                                     "The save cipher has no initialisation vector"));
    const uint8_t* bytes = static_cast<const uint8_t*>(SaveCipher::s_Vector->Elements());
    return std::vector<uint8_t>(bytes, bytes + SaveCipher::s_Vector->length);
}
}

bool SaveCipher::SetInitialisationVector(ManagedString* text)
{
    if (text == nullptr || text->length != kVectorLength)
        return false;
    for (int32_t i = 0; i < text->length; ++i)
        if (text->chars[i] > 0x7F)
            return false;
    ManagedArray* vector = NewManagedArray(ManagedClassOf<uint8_t>::Get(), kVectorLength);
    for (int32_t i = 0; i < kVectorLength; ++i)
        vector->At<uint8_t>(i) = uint8_t(text->chars[i]);
    s_Vector = vector;
    return true;
}

ManagedString* SaveCipher::Encrypt(ManagedString* text, ManagedString* password)
{
    Require(text, "text");
    Require(password, "password");
    const std::string plain = ToUtf8(ManagedStringView(text));
    const std::vector<uint8_t> cipher = ManagedAes256CbcEncrypt(Key(password), Vector(), std::vector<uint8_t>(plain.begin(), plain.end()));
    const std::string stored = ManagedToBase64(cipher);
    return NewManagedString(stored.data(), stored.size());
}

ManagedString* SaveCipher::Decrypt(ManagedString* text, ManagedString* password)
{
    Require(text, "text");
    Require(password, "password");
    std::string ascii;
    for (char16_t c : ManagedStringView(text))
    {
        if (c > 0x7F)
            RaiseManagedException(CreateManagedException(&System::FormatException::s_ManagedClass,
                                                         "The input is not a valid Base-64 string"));
        ascii += char(c);
    }
    const std::vector<uint8_t> data = ManagedFromBase64(ascii);
    const std::vector<uint8_t> plain = ManagedAes256CbcDecrypt(Key(password), Vector(), data);
    return NewManagedStringFromView(FromUtf8(plain));
}

ZELKO_BEGIN_MANAGED_CLASS(SaveCipher, GAME_ASSEMBLY, "", "SaveCipher", ManagedObject)
    ZELKO_STATIC_FIELD(Self::s_Vector, "s_Vector", kManagedFieldPrivate)
    ZELKO_METHOD(Encrypt, kManagedMethodPublic)
    ZELKO_METHOD(Decrypt, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
