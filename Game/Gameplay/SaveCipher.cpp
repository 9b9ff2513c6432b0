/*
 * Turns text into a Base64 string of AES-256-CBC data under a password, and back. Both directions
 * derive the key from the password and take the shared vector from s_Vector, so
 * SetInitialisationVector must have succeeded before the first call. Text comes back only with the
 * password and vector it was encrypted with.
 */
#include "Game/Gameplay/SaveCipher.h"
#include <string>
#include <vector>
#include "Platform/ManagedRuntime/ManagedCryptography.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

#define GAME_ASSEMBLY "Assembly-CSharp.dll"

// Null until SetInitialisationVector accepts a text; Vector raises while it is null.
ManagedArray* SaveCipher::s_Vector = nullptr;

namespace
{
void Require(ManagedString* argument, const char* name)
{
    if (argument == nullptr)
        RaiseManagedException(CreateManagedException(&System::ArgumentNullException::s_ManagedClass, name));
}

// 32 bytes is the key size of AES-256. The key is derived anew on each call, and another iteration
// count would give another key, leaving text stored earlier unreadable.
std::vector<uint8_t> Key(ManagedString* password)
{
    return ManagedPbkdf2Sha1(ManagedStringToUtf8(password), {}, SaveCipher::kKeyIterations, 32);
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

// A null text, a wrong length or a character above 0x7F returns false and leaves the vector set
// before in place.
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
    // Published only once filled, so a half-written vector is never visible.
    s_Vector = vector;
    return true;
}

ManagedString* SaveCipher::Encrypt(ManagedString* text, ManagedString* password)
{
    Require(text, "text");
    Require(password, "password");
    const std::string plain = ManagedStringToUtf8(text);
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
        // Checked before narrowing, which would drop the high byte: U+0141 would become 0x41, the
        // valid Base64 letter A.
        if (c > 0x7F)
            RaiseManagedException(CreateManagedException(&System::FormatException::s_ManagedClass,
                                                         "The input is not a valid Base-64 string"));
        ascii += char(c);
    }
    const std::vector<uint8_t> data = ManagedFromBase64(ascii);
    const std::vector<uint8_t> plain = ManagedAes256CbcDecrypt(Key(password), Vector(), data);
    return NewManagedString(reinterpret_cast<const char*>(plain.data()), plain.size());
}

// SetInitialisationVector is not registered, so it is reached from native code only.
ZELKO_BEGIN_MANAGED_CLASS(SaveCipher, GAME_ASSEMBLY, "", "SaveCipher", ManagedObject)
    ZELKO_STATIC_FIELD(Self::s_Vector, "s_Vector", kManagedFieldPrivate)
    ZELKO_METHOD(Encrypt, kManagedMethodPublic)
    ZELKO_METHOD(Decrypt, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
