/*
 * Turns a text into its stored form and back with a password. Encrypt and Decrypt both build a
 * CipherParts, which derives the key, makes the transform for one direction and releases
 * everything when the call ends. Both read the one shared vector, so SetInitialisationVector has
 * to succeed before the first call.
 */
#include "Game/Gameplay/Tables/SaveCipher.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedCryptography.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

using System::IO::MemoryStream;
using System::Security::Cryptography::CryptoStream;
using System::Security::Cryptography::Rfc2898DeriveBytes;
using System::Security::Cryptography::RijndaelManaged;
using System::Security::Cryptography::RijndaelTransform;
using System::Text::Encoding;

// Null until a text is accepted; a later accepted text replaces the vector for both directions.
ManagedArray* SaveCipher::s_Vector = nullptr;

namespace
{
void Require(ManagedString* argument, const char* name)
{
    if (argument == nullptr)
        RaiseManagedException(CreateManagedException(&System::ArgumentNullException::s_ManagedClass, name));
}

ManagedArray* Vector()
{
    if (SaveCipher::s_Vector == nullptr)
        RaiseManagedException(CreateManagedException(&System::InvalidOperationException::s_ManagedClass,
                                                     "The save cipher has no initialisation vector"));
    return SaveCipher::s_Vector;
}

template<class T>
T* New(ManagedClass* klass)
{
    return static_cast<T*>(AllocateManagedObject(klass));
}

// What one call makes and must release on every way out, in the order it was made.
struct CipherParts
{
    Rfc2898DeriveBytes* derivation = nullptr;
    RijndaelManaged* cipher = nullptr;
    RijndaelTransform* transform = nullptr;
    MemoryStream* memory = nullptr;
    CryptoStream* stream = nullptr;

    CipherParts(ManagedString* password, bool encrypting)
    {
        derivation = New<Rfc2898DeriveBytes>(&Rfc2898DeriveBytes::s_ManagedClass);
        // Iteration count and key length are part of the stored form: changing either derives
        // another key, and texts stored earlier no longer decrypt.
        derivation->Ctor(password, nullptr, SaveCipher::kKeyIterations);
        ManagedArray* key = derivation->GetBytes(SaveCipher::kKeyLength);
        cipher = New<RijndaelManaged>(&RijndaelManaged::s_ManagedClass);
        cipher->Ctor();
        cipher->set_Mode(RijndaelManaged::kCipherModeCBC);
        // Vector() raises here when none is set, so neither direction reaches the text without
        // one.
        transform = encrypting ? cipher->CreateEncryptor(key, Vector()) : cipher->CreateDecryptor(key, Vector());
        // The key is cleared after the transform has been made from it; moved above that line, the
        // transform would get the cleared bytes.
        std::memset(key->Elements(), 0, size_t(key->length));
    }

    // Runs on return and on failure alike, in the reverse order of making, so the stream goes
    // before the memory and transform it works on. Parts not yet made are null and skipped.
    ~CipherParts()
    {
        // Releasing never raises over a failure already on its way (a writer that failed is
        // closed without its last block).
        if (stream != nullptr)
        {
            stream->m_FinalDone = true;
            stream->Dispose();
        }
        if (memory != nullptr)
            memory->Dispose();
        if (transform != nullptr)
            transform->Dispose();
        if (cipher != nullptr)
            cipher->Dispose();
        if (derivation != nullptr)
            derivation->Dispose();
    }
};
}

bool SaveCipher::SetInitialisationVector(ManagedString* text)
{
    if (text == nullptr || text->length != kVectorLength)
        return false;
    // With every character at 0x7F or below, ASCII gives one byte a character, so 16 characters
    // make exactly 16 bytes.
    for (int32_t i = 0; i < text->length; ++i)
        if (text->chars[i] > 0x7F)
            return false;
    s_Vector = Encoding::get_ASCII()->GetBytes(text);
    return true;
}

ManagedString* SaveCipher::Encrypt(ManagedString* text, ManagedString* password)
{
    Require(text, "text");
    Require(password, "password");
    ManagedArray* bytes = Encoding::get_UTF8()->GetBytes(text);
    CipherParts parts(password, true);
    parts.memory = New<MemoryStream>(&MemoryStream::s_ManagedClass);
    parts.memory->Ctor();
    parts.stream = New<CryptoStream>(&CryptoStream::s_ManagedClass);
    parts.stream->Ctor(parts.memory, parts.transform, 1);
    parts.stream->Write(bytes, 0, bytes->length);
    // Writes the last, padded block, so it must come before ToArray. A text of 20 bytes becomes 32
    // here and 44 Base64 characters; an empty one still gives a block of 16.
    parts.stream->FlushFinalBlock();
    return System::Convert::ToBase64String(parts.memory->ToArray());
}

ManagedString* SaveCipher::Decrypt(ManagedString* text, ManagedString* password)
{
    Require(text, "text");
    Require(password, "password");
    // Decoded before the parts are made, so bad Base64 is reported ahead of a missing vector.
    ManagedArray* data = System::Convert::FromBase64String(text);
    CipherParts parts(password, false);
    parts.memory = New<MemoryStream>(&MemoryStream::s_ManagedClass);
    parts.memory->Ctor(data);
    parts.stream = New<CryptoStream>(&CryptoStream::s_ManagedClass);
    parts.stream->Ctor(parts.memory, parts.transform, 0);
    // A read may deliver less than asked before the end, so read until the stream ends; the
    // plain text is never longer than the cipher text.
    ManagedArray* plain = NewManagedArray(ManagedClassOf<uint8_t>::Get(), data->length);
    int32_t total = 0;
    for (;;)
    {
        // Asks for the room left behind what has been read, so a short read is continued where it
        // stopped.
        const int32_t got = parts.stream->Read(plain, total, plain->length - total);
        if (got == 0)
            break;
        total += got;
    }
    // Only the bytes read are decoded: of an array of 32 holding a text of 20, the last 12 are
    // left out.
    return Encoding::get_UTF8()->GetString(plain, 0, total);
}

ZELKO_BEGIN_MANAGED_CLASS(SaveCipher, GAME_ASSEMBLY, "", "SaveCipher", ManagedObject)
    ZELKO_STATIC_FIELD(Self::s_Vector, "s_Vector", kManagedFieldPrivate)
    ZELKO_METHOD(Encrypt, kManagedMethodPublic)
    ZELKO_METHOD(Decrypt, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
