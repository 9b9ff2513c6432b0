/*
 * Provides Base-64, PBKDF2 key derivation and AES in CBC mode on top of mbed TLS, first as plain
 * functions over byte vectors and then as the managed classes that scripts call. A cipher object
 * makes a transform that owns copies of the key and vector, and the transform carries the chaining
 * block from one call to the next. A crypto stream collects incoming bytes until whole blocks can
 * go through its transform, then passes the result to the stream below or to the reader. Data must
 * therefore be fed in order, and the final block, which adds or removes the padding, comes last.
 * Failures of the cipher surface as managed exceptions, and disposed objects are recognised by a
 * null key or password or a cleared open flag.
 */
#include "Platform/ManagedRuntime/ManagedCryptography.h"
#include <mbedtls/aes.h>
#include <mbedtls/base64.h>
#include <mbedtls/md.h>
#include <mbedtls/pkcs5.h>
#include <cstring>
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

// The assembly name used by the class registrations at the end; it matches the one the root
// classes are registered under.
#define CORLIB "mscorlib.dll"

namespace
{
// Does not return, so native resources such as an mbed TLS context must be released before calling
// it.
[[noreturn]] void RaiseCryptographic(const char* message)
{
    RaiseManagedException(CreateManagedException(&System::Security::Cryptography::CryptographicException::s_ManagedClass, message));
}

// The AES block size in bytes, whatever the key length. It is also the required length of the
// initialization vector and the largest possible padding.
constexpr size_t kBlock = 16;
}

// Encodes without line breaks. Empty input gives an empty string.
std::string ManagedToBase64(const std::vector<uint8_t>& bytes)
{
    // Three bytes become four characters, rounded up, and mbed TLS also wants room for a
    // terminating zero. Five bytes need 4 * ((5 + 2) / 3) + 1 = 9.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    size_t written = 0;
    mbedtls_base64_encode(reinterpret_cast<unsigned char*>(text.data()), text.size(), &written, bytes.data(), bytes.size());
    // Cuts off the terminator: for five bytes, written is 8.
    text.resize(written);
    return text;
}

// Accepts spaces, tabs and line breaks anywhere in the text and raises a format exception for
// other malformed input. Empty or all-blank text decodes to no bytes.
std::vector<uint8_t> ManagedFromBase64(const std::string& text)
{
    std::string compact;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            compact += c;
    // The length is tested after the whitespace is gone, so wrapped text is judged by its real
    // characters.
    if (compact.size() % 4 != 0)
        RaiseManagedFormatException("The input is not a valid Base-64 string");
    // This is an upper bound, since '=' padding makes the result shorter. The extra byte keeps the
    // buffer non-empty, so data() is a real pointer even for empty text.
    std::vector<uint8_t> bytes(compact.size() / 4 * 3 + 1);
    size_t written = 0;
    if (mbedtls_base64_decode(bytes.data(), bytes.size(), &written, reinterpret_cast<const unsigned char*>(compact.data()),
                              compact.size()) != 0)
        RaiseManagedFormatException("The input is not a valid Base-64 string");
    bytes.resize(written);
    return bytes;
}

// Derives length bytes with HMAC-SHA1 as the pseudorandom function. The iteration count is
// converted to unsigned, so a caller must keep it positive, as Rfc2898DeriveBytes::Ctor does.
std::vector<uint8_t> ManagedPbkdf2Sha1(const std::string& password, const std::vector<uint8_t>& salt, int iterations,
                                       size_t length)
{
    std::vector<uint8_t> key(length);
    mbedtls_md_context_t context;
    mbedtls_md_init(&context);
    // The final 1 asks for HMAC support, which allocates the extra buffers that PBKDF2 needs. If
    // the setup fails, its error code skips the derivation and reaches the check below.
    int result = mbedtls_md_setup(&context, mbedtls_md_info_from_type(MBEDTLS_MD_SHA1), 1);
    if (result == 0)
        result = mbedtls_pkcs5_pbkdf2_hmac(&context, reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                                           salt.data(), salt.size(), unsigned(iterations), uint32_t(length), key.data());
    // Freed ahead of the error check, because raising would leave the context allocated.
    mbedtls_md_free(&context);
    if (result != 0)
        RaiseCryptographic("The key could not be derived");
    return key;
}

// One-shot encryption of a whole message with PKCS#7 padding, so the result is longer than the
// input by 1 to 16 bytes.
std::vector<uint8_t> ManagedAes256CbcEncrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv,
                                             const std::vector<uint8_t>& plain)
{
    if (key.size() != 32 || iv.size() != kBlock)
        RaiseCryptographic("Specified key or initialization vector is not a valid size for this algorithm");
    std::vector<uint8_t> padded(plain);
    // Padding is added even when the input already ends on a block boundary, so that the decryptor
    // can always tell it from data. Five bytes get 11 bytes of value 11; sixteen bytes get a
    // further 16 of value 16.
    const size_t pad = kBlock - plain.size() % kBlock;
    padded.insert(padded.end(), pad, uint8_t(pad));
    std::vector<uint8_t> out(padded.size());
    // mbed TLS overwrites the vector as it goes, so it works on a copy and the caller's stays
    // unchanged.
    unsigned char chain[kBlock];
    std::copy(iv.begin(), iv.end(), chain);
    mbedtls_aes_context aes;
    mbedtls_aes_init(&aes);
    mbedtls_aes_setkey_enc(&aes, key.data(), 256);
    mbedtls_aes_crypt_cbc(&aes, MBEDTLS_AES_ENCRYPT, padded.size(), chain, padded.data(), out.data());
    mbedtls_aes_free(&aes);
    return out;
}

// The reverse of ManagedAes256CbcEncrypt: decrypts everything, then checks and strips the padding.
std::vector<uint8_t> ManagedAes256CbcDecrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv,
                                             const std::vector<uint8_t>& cipher)
{
    if (key.size() != 32 || iv.size() != kBlock)
        RaiseCryptographic("Specified key or initialization vector is not a valid size for this algorithm");
    // Padded output is at least one block long, so empty input is an error here. This also
    // guarantees that out.back() below has a byte to read.
    if (cipher.empty() || cipher.size() % kBlock != 0)
        RaiseCryptographic("Length of the data to decrypt is invalid");
    std::vector<uint8_t> out(cipher.size());
    unsigned char chain[kBlock];
    std::copy(iv.begin(), iv.end(), chain);
    mbedtls_aes_context aes;
    mbedtls_aes_init(&aes);
    // CBC decryption needs the decryption key schedule, unlike encryption, which uses setkey_enc.
    mbedtls_aes_setkey_dec(&aes, key.data(), 256);
    mbedtls_aes_crypt_cbc(&aes, MBEDTLS_AES_DECRYPT, cipher.size(), chain, cipher.data(), out.data());
    mbedtls_aes_free(&aes);
    const uint8_t pad = out.back();
    // The range is settled before the loop runs. A pad of at most 16 cannot reach past the start
    // of the output, which holds at least 16 bytes.
    bool valid = pad >= 1 && pad <= kBlock;
    for (size_t i = 0; valid && i < pad; ++i)
        valid = out[out.size() - 1 - i] == pad;
    if (!valid)
        RaiseCryptographic("Padding is invalid and cannot be removed.");
    // With 16 bytes of output ending in eleven bytes of value 11, five remain. A full block of
    // padding leaves an empty result.
    out.resize(out.size() - pad);
    return out;
}

// ---- the managed classes ---------------------------------------------------------------------

namespace
{
// The array must be non-null and hold bytes, since callers treat its length as a byte count.
uint8_t* BytesOf(ManagedArray* array)
{
    return static_cast<uint8_t*>(array->Elements());
}

// Turns a failed allocation into a managed exception, so callers can use the result without a null
// check. A count of 0 gives an empty array, not null.
ManagedArray* NewBytes(size_t count)
{
    ManagedArray* bytes = NewManagedArray(&ManagedCore::g_Byte, int32_t(count));
    if (bytes == nullptr)
        RaiseManagedExceptionByName("System", "OutOfMemoryException", "bytes");
    return bytes;
}

ManagedArray* BytesFrom(const uint8_t* data, size_t count)
{
    ManagedArray* bytes = NewBytes(count);
    // An empty vector may hand over a null data pointer, which memcpy must not be given even for
    // zero bytes.
    if (count != 0)
        std::memcpy(BytesOf(bytes), data, count);
    return bytes;
}

// Gives the new owner its own bytes: later changes to the source do not reach it, and wiping it
// does not clear the source.
ManagedArray* CopyOf(ManagedArray* bytes)
{
    return BytesFrom(BytesOf(bytes), size_t(bytes->length));
}

// Accepts null, which lets the Dispose methods run again after they have dropped a reference. The
// array itself stays usable, filled with zeros.
void Wipe(ManagedArray* bytes)
{
    if (bytes != nullptr)
        std::memset(BytesOf(bytes), 0, size_t(bytes->length));
}

[[noreturn]] void RaiseArgument(ManagedClass* klass, const char* message)
{
    RaiseManagedException(CreateManagedException(klass, message));
}

// Whole blocks through CBC; the chain moves on with them.
void CbcBlocks(ManagedArray* key, ManagedArray* chain, bool encrypting, const uint8_t* in, uint8_t* out, size_t count)
{
    // Leaves the chain untouched when there is nothing to do.
    if (count == 0)
        return;
    // The context is rebuilt for each call, so the key array and the chain array are the whole
    // state that lasts between calls.
    mbedtls_aes_context aes;
    mbedtls_aes_init(&aes);
    // Key lengths of 16, 24 and 32 bytes give 128, 192 and 256 bits.
    const unsigned bits = unsigned(key->length) * 8;
    const int keyed = encrypting ? mbedtls_aes_setkey_enc(&aes, BytesOf(key), bits) : mbedtls_aes_setkey_dec(&aes, BytesOf(key), bits);
    // The chain array is updated in place, which is what lets a message be split over several
    // calls. A key setup error is carried through in done, so both failures take the same path.
    const int done = keyed == 0 ? mbedtls_aes_crypt_cbc(&aes, encrypting ? MBEDTLS_AES_ENCRYPT : MBEDTLS_AES_DECRYPT, count,
                                                        BytesOf(chain), in, out)
                                : keyed;
    // Comes before the check because RaiseCryptographic would skip it.
    mbedtls_aes_free(&aes);
    if (done != 0)
        RaiseCryptographic("The cipher could not run");
}
}

namespace System
{
    // The null check has to come first, as the array's elements and length are read straight
    // afterwards.
    ManagedString* Convert::ToBase64String(ManagedArray* bytes)
    {
        if (bytes == nullptr)
            RaiseArgument(&ArgumentNullException::s_ManagedClass, "inArray");
        const std::string text = ManagedToBase64(std::vector<uint8_t>(BytesOf(bytes), BytesOf(bytes) + bytes->length));
        return NewManagedString(text.data(), text.size());
    }

    ManagedArray* Convert::FromBase64String(ManagedString* text)
    {
        if (text == nullptr)
            RaiseArgument(&ArgumentNullException::s_ManagedClass, "s");
        std::string ascii;
        ascii.reserve(size_t(text->length));
        for (char16_t c : ManagedStringView(text))
        {
            // Tested before the narrowing to char, which would otherwise turn a foreign character
            // into a valid one: U+0141 would become 0x41, the letter A.
            if (c > 0x7F)
                RaiseManagedFormatException("The input is not a valid Base-64 string");
            ascii += char(c);
        }
        // Whitespace, length and alphabet are checked in there, so the managed and native entry
        // points accept the same text.
        const std::vector<uint8_t> bytes = ManagedFromBase64(ascii);
        return BytesFrom(bytes.data(), bytes.size());
    }

    namespace Security { namespace Cryptography {

    // ---- key derivation

    void Rfc2898DeriveBytes::Ctor(ManagedString* password, ManagedArray* salt, int32_t iterations)
    {
        if (password == nullptr)
            RaiseArgument(&ArgumentNullException::s_ManagedClass, "password");
        // Besides being meaningless, a negative count would become a huge one when it is converted
        // to unsigned for the derivation.
        if (iterations < 1)
            RaiseArgument(&ArgumentOutOfRangeException::s_ManagedClass, "iterations");
        // The password enters the derivation as UTF-8 bytes, so keys match those of another
        // program only if it encodes the password the same way.
        const std::string utf8 = ManagedStringToUtf8(password);
        m_Password = BytesFrom(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
        // A null salt is treated as an empty one, so m_Salt can be read without a check later. A
        // given salt is copied.
        m_Salt = salt != nullptr ? CopyOf(salt) : NewBytes(0);
        m_Iterations = iterations;
        m_Taken = 0;
    }

    // Successive calls return successive parts of one output stream, with m_Taken as the position.
    ManagedArray* Rfc2898DeriveBytes::GetBytes(int32_t count)
    {
        constexpr int32_t kMostBytes = 1 << 20;
        // Limits the total over the object's life to 1,048,576 bytes. Subtracting avoids overflow
        // in m_Taken + count: with 1,048,570 taken, a request for 10 exceeds the remaining 6 and
        // raises.
        if (count <= 0 || count > kMostBytes - m_Taken)
            RaiseArgument(&ArgumentOutOfRangeException::s_ManagedClass, "cb");
        // Dispose sets the password to null, and that is the mark tested here.
        if (m_Password == nullptr)
            RaiseManagedException(CreateManagedException(&ObjectDisposedException::s_ManagedClass, "Rfc2898DeriveBytes"));
        // The output is one stream: a longer derivation starts with every shorter one.
        const std::vector<uint8_t> all = ManagedPbkdf2Sha1(
            std::string(reinterpret_cast<const char*>(BytesOf(m_Password)), size_t(m_Password->length)),
            std::vector<uint8_t>(BytesOf(m_Salt), BytesOf(m_Salt) + m_Salt->length), m_Iterations, size_t(m_Taken + count));
        // After GetBytes(32), a call for 16 derives 48 bytes and returns those at 32 to 47. The
        // earlier part is computed again each time, so many small requests cost more than one
        // large one.
        ManagedArray* bytes = BytesFrom(all.data() + m_Taken, size_t(count));
        // Moved on after the derivation has succeeded, so a raised error leaves the position as it
        // was.
        m_Taken += count;
        return bytes;
    }

    ManagedString* Rfc2898DeriveBytes::get_HashName() { return NewManagedString("SHA1", 4); }

    // Clears the password and marks the object as finished; it can be called again, since Wipe
    // accepts null.
    void Rfc2898DeriveBytes::Dispose()
    {
        Wipe(m_Password);
        m_Password = nullptr;
    }

    // ---- the cipher

    void RijndaelManaged::set_Mode(int32_t mode)
    {
        // Rejecting other modes here lets the transforms run CBC without looking at m_Mode.
        if (mode != kCipherModeCBC)
            RaiseCryptographic("Only the CBC cipher mode is supported");
        m_Mode = mode;
    }

    namespace
    {
    // Shared by both directions. Null arguments are reported by parameter name before their
    // lengths are read.
    RijndaelTransform* NewTransform(ManagedArray* key, ManagedArray* vector, bool encrypting)
    {
        if (key == nullptr)
            RaiseArgument(&ArgumentNullException::s_ManagedClass, "rgbKey");
        if (vector == nullptr)
            RaiseArgument(&ArgumentNullException::s_ManagedClass, "rgbIV");
        if ((key->length != 16 && key->length != 24 && key->length != 32) || vector->length != int32_t(kBlock))
            RaiseCryptographic("Specified key or initialization vector is not a valid size for this algorithm");
        auto* transform = static_cast<RijndaelTransform*>(AllocateManagedObject(&RijndaelTransform::s_ManagedClass));
        // The transform wipes its key on Dispose, so it must hold a copy or it would clear the
        // caller's array.
        transform->m_Key = CopyOf(key);
        transform->m_Vector = CopyOf(vector);
        // Starts equal to the vector but moves on with the data, while m_Vector keeps the starting
        // value for the reset after a final block.
        transform->m_Chain = CopyOf(vector);
        transform->m_Encrypting = encrypting;
        return transform;
    }
    }

    RijndaelTransform* RijndaelManaged::CreateEncryptor(ManagedArray* key, ManagedArray* vector)
    {
        return NewTransform(key, vector, true);
    }

    RijndaelTransform* RijndaelManaged::CreateDecryptor(ManagedArray* key, ManagedArray* vector)
    {
        return NewTransform(key, vector, false);
    }

    // Transforms whole blocks with no padding handling, so a decryptor returns any padding as
    // data. A caller that does not know where the message ends must hold back the last block, as
    // TransformReady does.
    int32_t RijndaelTransform::TransformBlock(ManagedArray* input, int32_t inputOffset, int32_t count, ManagedArray* output,
                                              int32_t outputOffset)
    {
        IO::CheckStreamRange(input, inputOffset, count);
        IO::CheckStreamRange(output, outputOffset, count);
        if (count % int32_t(kBlock) != 0)
            RaiseArgument(&ArgumentException::s_ManagedClass, "Value was invalid: not whole blocks");
        if (m_Key == nullptr)
            RaiseManagedException(CreateManagedException(&ObjectDisposedException::s_ManagedClass, "RijndaelTransform"));
        CbcBlocks(m_Key, m_Chain, m_Encrypting, BytesOf(input) + inputOffset, BytesOf(output) + outputOffset, size_t(count));
        return count;
    }

    // Ends a message: adds padding when encrypting, or checks and removes it when decrypting, and
    // returns a new array of the exact size.
    ManagedArray* RijndaelTransform::TransformFinalBlock(ManagedArray* input, int32_t offset, int32_t count)
    {
        IO::CheckStreamRange(input, offset, count);
        if (m_Key == nullptr)
            RaiseManagedException(CreateManagedException(&ObjectDisposedException::s_ManagedClass, "RijndaelTransform"));
        const uint8_t* in = BytesOf(input) + offset;
        ManagedArray* result = nullptr;
        if (m_Encrypting)
        {
            std::vector<uint8_t> padded(in, in + count);
            // As in the one-shot function, the pad is 1 to 16, so an empty final block still
            // produces 16 bytes of output.
            const size_t pad = kBlock - size_t(count) % kBlock;
            padded.insert(padded.end(), pad, uint8_t(pad));
            result = NewBytes(padded.size());
            CbcBlocks(m_Key, m_Chain, true, padded.data(), BytesOf(result), padded.size());
        }
        else if (count == 0)
            result = NewBytes(0);
        else
        {
            // Zero bytes were handled above, so what passes here is at least one full block and
            // plain.back() is valid.
            if (size_t(count) % kBlock != 0)
                RaiseCryptographic("Length of the data to decrypt is invalid");
            std::vector<uint8_t> plain(static_cast<size_t>(count));
            CbcBlocks(m_Key, m_Chain, false, in, plain.data(), plain.size());
            const uint8_t pad = plain.back();
            bool valid = pad >= 1 && pad <= kBlock;
            for (size_t i = 0; valid && i < pad; ++i)
                valid = plain[plain.size() - 1 - i] == pad;
            if (!valid)
                RaiseCryptographic("Padding is invalid and cannot be removed.");
            result = BytesFrom(plain.data(), plain.size() - pad);
        }
        // Rewinds the chain to the starting vector, so the next call begins a new message instead
        // of continuing this one.
        std::memcpy(BytesOf(m_Chain), BytesOf(m_Vector), kBlock);
        return result;
    }

    // The null key is what the transform methods test to refuse further work.
    void RijndaelTransform::Dispose()
    {
        Wipe(m_Key);
        Wipe(m_Chain);
        m_Key = nullptr;
    }

    // ---- the cipher stream

    namespace
    {
    void CheckOpen(const CryptoStream* stream)
    {
        if (!stream->m_Open)
            RaiseManagedException(CreateManagedException(&ObjectDisposedException::s_ManagedClass, "Cannot access a closed Stream."));
    }

    // Appends to a growing buffer; both the array reference and the used count are the caller's
    // and are updated here. The array's length is the capacity, so used must be tracked beside it.
    void Append(ManagedArray*& array, int32_t& used, const uint8_t* data, int32_t count)
    {
        if (array == nullptr || array->length - used < count)
        {
            // Leaves one spare block so that small appends do not reallocate every time: 5 bytes
            // used plus 100 new ones give a buffer of 121.
            ManagedArray* grown = NewBytes(size_t(used) + size_t(count) + kBlock);
            if (used != 0)
                std::memcpy(BytesOf(grown), BytesOf(array), size_t(used));
            array = grown;
        }
        std::memcpy(BytesOf(array) + used, data, size_t(count));
        used += count;
    }

    // Transforms the pending whole blocks that may go now (a decryptor keeps its last block for
    // the padding check) and drops them from the pending bytes; the transformed bytes.
    ManagedArray* TransformReady(CryptoStream* stream)
    {
        // Rounds down to whole blocks: 37 pending bytes give 32.
        int32_t ready = stream->m_PendingCount / int32_t(kBlock) * int32_t(kBlock);
        // A decryptor with exactly 32 pending cannot know whether the second block is the last, so
        // 16 go. With 37, the 5 left over show that more follows, and all 32 can go.
        if (!stream->m_Transform->m_Encrypting && ready == stream->m_PendingCount)
            ready -= int32_t(kBlock);
        if (ready <= 0)
            return nullptr;
        ManagedArray* out = NewBytes(size_t(ready));
        stream->m_Transform->TransformBlock(stream->m_Pending, 0, ready, out, 0);
        stream->m_PendingCount -= ready;
        // Moves the rest to the front, where the next Append expects it. An encryptor keeps 0 to
        // 15 bytes, a decryptor 1 to 16.
        std::memmove(BytesOf(stream->m_Pending), BytesOf(stream->m_Pending) + ready, size_t(stream->m_PendingCount));
        return out;
    }
    }

    void CryptoStream::Ctor(IO::Stream* stream, RijndaelTransform* transform, int32_t mode)
    {
        if (stream == nullptr)
            RaiseArgument(&ArgumentNullException::s_ManagedClass, "stream");
        if (transform == nullptr)
            RaiseArgument(&ArgumentNullException::s_ManagedClass, "transform");
        // Mode 0 reads from the stream below and mode 1 writes to it, which the capability check
        // that follows relies on.
        if (mode != 0 && mode != 1)
            RaiseArgument(&ArgumentException::s_ManagedClass, "mode");
        if (mode == 0 ? !IO::StreamCanRead(stream) : !IO::StreamCanWrite(stream))
            RaiseArgument(&ArgumentException::s_ManagedClass, mode == 0 ? "Stream was not readable." : "Stream was not writable.");
        m_Stream = stream;
        m_Transform = transform;
        m_Mode = mode;
        // Set last, so arguments that fail a check never open the stream.
        m_Open = true;
    }

    void CryptoStream::Write(ManagedArray* buffer, int32_t offset, int32_t count)
    {
        IO::CheckStreamRange(buffer, offset, count);
        CheckOpen(this);
        if (m_Mode != 1)
            RaiseManagedExceptionByName("System", "NotSupportedException", "Stream does not support writing.");
        // The final block has reset the chain and written the padding, so more data would not
        // continue the same message.
        if (m_FinalDone)
            RaiseManagedExceptionByName("System", "NotSupportedException", "The final block was written already.");
        Append(m_Pending, m_PendingCount, BytesOf(buffer) + offset, count);
        // Null means that no block is complete yet; the bytes wait in m_Pending for a later Write
        // or the final flush.
        if (ManagedArray* out = TransformReady(this))
            IO::StreamWrite(m_Stream, out, 0, out->length);
    }

    void CryptoStream::FlushFinalBlock()
    {
        CheckOpen(this);
        if (m_FinalDone)
            RaiseManagedExceptionByName("System", "NotSupportedException", "FlushFinalBlock() method was called twice on a CryptoStream.");
        // Set before the work, so if the transform or the write raises, Dispose does not try the
        // final block a second time.
        m_FinalDone = true;
        // On a reader this just sets the flag: Read then hands out what is already transformed and
        // afterwards returns 0.
        if (m_Mode != 1)
            return;
        // Nothing was ever written, but the final transform still needs an array. An encryptor
        // then emits one block of pure padding.
        if (m_Pending == nullptr)
            m_Pending = NewBytes(0);
        ManagedArray* last = m_Transform->TransformFinalBlock(m_Pending, 0, m_PendingCount);
        m_PendingCount = 0;
        IO::StreamWrite(m_Stream, last, 0, last->length);
    }

    // Returns up to count bytes, possibly fewer than asked for, so callers must loop until they
    // get 0.
    int32_t CryptoStream::Read(ManagedArray* buffer, int32_t offset, int32_t count)
    {
        IO::CheckStreamRange(buffer, offset, count);
        CheckOpen(this);
        if (m_Mode != 0)
            RaiseManagedExceptionByName("System", "NotSupportedException", "Stream does not support reading.");
        // One read of the stream below at most, and more only while that gave no whole block.
        while (m_OutputCount == 0 && !m_FinalDone)
        {
            ManagedArray* chunk = NewBytes(kReadChunk);
            const int32_t got = IO::StreamRead(m_Stream, chunk, 0, kReadChunk);
            ManagedArray* out = nullptr;
            // The stream below has ended, so the held-back bytes are now known to be the last and
            // the padding can be dealt with.
            if (got <= 0)
            {
                if (m_Pending == nullptr)
                    m_Pending = NewBytes(0);
                out = m_Transform->TransformFinalBlock(m_Pending, 0, m_PendingCount);
                m_PendingCount = 0;
                m_FinalDone = true;
            }
            else
            {
                Append(m_Pending, m_PendingCount, BytesOf(chunk), got);
                // Gives null while a decryptor holds one block or less, which sends the loop back
                // for more input.
                out = TransformReady(this);
            }
            // A final block that was all padding yields an empty array; m_FinalDone then ends the
            // loop and the read returns 0.
            if (out != nullptr && out->length > 0)
            {
                // Replaces nothing unread, because the loop runs only while m_OutputCount is 0.
                m_Output = out;
                m_OutputStart = 0;
                m_OutputCount = out->length;
            }
        }
        // With 48 bytes ready and 20 requested, 20 are copied and 28 stay for the next call,
        // starting at offset 20.
        const int32_t n = count < m_OutputCount ? count : m_OutputCount;
        if (n > 0)
            std::memcpy(BytesOf(buffer) + offset, BytesOf(m_Output) + m_OutputStart, size_t(n));
        m_OutputStart += n;
        m_OutputCount -= n;
        return n;
    }

    void CryptoStream::Dispose()
    {
        // Makes a repeated Dispose harmless, so the stream below is not disposed again from here.
        if (!m_Open)
            return;
        // The last block of a writer goes out unless the writer failed before it.
        if (m_Mode == 1 && !m_FinalDone)
            FlushFinalBlock();
        // Must follow FlushFinalBlock, which refuses to run on a closed stream. If that flush
        // raises, m_Open stays set, and another Dispose skips the flush and closes.
        m_Open = false;
        Wipe(m_Pending);
        Wipe(m_Output);
        // The stream below is closed along with this one, so data held by it must be taken out
        // beforehand or by a means that survives its disposal.
        IO::StreamDispose(m_Stream);
    }
    } }
}

// Abstract together with sealed is how .NET metadata marks a static class: it can be neither
// instantiated nor derived from. In the records below, the registered method names are what
// scripts bind to, so renaming a C++ method changes the managed interface.
ZELKO_BEGIN_MANAGED_CLASS(System::Convert, CORLIB, "System", "Convert", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract | kManagedTypeAttrSealed)
    ZELKO_METHOD(ToBase64String, kManagedMethodPublic)
    ZELKO_METHOD(FromBase64String, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Security::Cryptography::Rfc2898DeriveBytes, CORLIB, "System.Security.Cryptography",
                          "Rfc2898DeriveBytes", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_Password, kManagedFieldPrivate)
    ZELKO_FIELD(m_Salt, kManagedFieldPrivate)
    ZELKO_FIELD(m_Iterations, kManagedFieldPrivate)
    ZELKO_FIELD(m_Taken, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(GetBytes, kManagedMethodPublic)
    ZELKO_METHOD(get_HashName, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Dispose, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Security::Cryptography::RijndaelTransform, CORLIB, "System.Security.Cryptography",
                          "RijndaelManagedTransform", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_Key, kManagedFieldPrivate)
    ZELKO_FIELD(m_Vector, kManagedFieldPrivate)
    ZELKO_FIELD(m_Chain, kManagedFieldPrivate)
    ZELKO_FIELD(m_Encrypting, kManagedFieldPrivate)
    ZELKO_METHOD(get_InputBlockSize, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(TransformBlock, kManagedMethodPublic)
    ZELKO_METHOD(TransformFinalBlock, kManagedMethodPublic)
    ZELKO_METHOD(Dispose, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Security::Cryptography::RijndaelManaged, CORLIB, "System.Security.Cryptography",
                          "RijndaelManaged", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_Mode, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_Mode, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_Mode, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(CreateEncryptor, kManagedMethodPublic)
    ZELKO_METHOD(CreateDecryptor, kManagedMethodPublic)
    ZELKO_METHOD(Dispose, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Security::Cryptography::CryptoStream, CORLIB, "System.Security.Cryptography",
                          "CryptoStream", System::IO::Stream)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_Stream, kManagedFieldPrivate)
    ZELKO_FIELD(m_Transform, kManagedFieldPrivate)
    ZELKO_FIELD(m_Mode, kManagedFieldPrivate)
    ZELKO_FIELD(m_Pending, kManagedFieldPrivate)
    ZELKO_FIELD(m_PendingCount, kManagedFieldPrivate)
    ZELKO_FIELD(m_Output, kManagedFieldPrivate)
    ZELKO_FIELD(m_OutputStart, kManagedFieldPrivate)
    ZELKO_FIELD(m_OutputCount, kManagedFieldPrivate)
    ZELKO_FIELD(m_FinalDone, kManagedFieldPrivate)
    ZELKO_FIELD(m_Open, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_CanRead, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_CanWrite, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(Read, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Write, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Dispose, kManagedMethodPublic)
    ZELKO_METHOD(FlushFinalBlock, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Security::Cryptography::CryptographicException, CORLIB, "System.Security.Cryptography",
                          "CryptographicException", System::SystemException)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
ZELKO_END_MANAGED_CLASS()
