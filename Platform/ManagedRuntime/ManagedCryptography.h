#pragma once
// The class library's Base64 conversions and the cryptography the game's save cipher uses, over
// mbed TLS: PBKDF2 with HMAC-SHA1 and AES-256 in CBC mode with PKCS#7 padding. Failures raise the
// managed exceptions of the class library (FormatException for bad Base64,
// CryptographicException for a failed padding check). Any attached thread.
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

#include "Platform/ManagedRuntime/ManagedStreams.h"

namespace System
{
    // Base64 text of bytes and back (standard alphabet, with padding).
    struct Convert : ManagedObject
    {
        static ManagedString* ToBase64String(ManagedArray* bytes);
        // Raises ArgumentNullException for null, FormatException for text that is not Base64.
        static ManagedArray* FromBase64String(ManagedString* text);
        ZELKO_MANAGED_CLASS();
    };

    namespace Security { namespace Cryptography {
    struct CryptographicException : SystemException
    {
        ZELKO_MANAGED_CLASS();
    };

    // The password-based key derivation: PBKDF2 over HMAC-SHA1 (the default hash) with the
    // given salt (none allowed) and iteration count. Successive GetBytes calls continue the same
    // output, so one call of 32 and two of 16 give the same bytes.
    struct Rfc2898DeriveBytes : ManagedObject
    {
        ManagedArray* m_Password; // UTF-8 bytes
        ManagedArray* m_Salt;
        int32_t m_Iterations;
        int32_t m_Taken;

        void Ctor(ManagedString* password, ManagedArray* salt, int32_t iterations);
        ManagedArray* GetBytes(int32_t count);
        ManagedString* get_HashName();
        void Dispose();
        ZELKO_MANAGED_CLASS();
    };

    // One direction of the cipher over a key and a chaining vector: whole blocks through
    // TransformBlock, the rest (with PKCS#7 padding added or checked and removed) through
    // TransformFinalBlock, after which the vector starts again from its first value.
    struct RijndaelTransform : ManagedObject
    {
        ManagedArray* m_Key;
        ManagedArray* m_Vector;  // the vector the chain starts from
        ManagedArray* m_Chain;   // the running chain
        bool m_Encrypting;

        int32_t get_InputBlockSize() { return 16; }
        int32_t TransformBlock(ManagedArray* input, int32_t inputOffset, int32_t count, ManagedArray* output,
                               int32_t outputOffset);
        // Raises CryptographicException when decrypted padding does not check out.
        ManagedArray* TransformFinalBlock(ManagedArray* input, int32_t offset, int32_t count);
        void Dispose();
        ZELKO_MANAGED_CLASS();
    };

    // The Rijndael cipher with a 128-bit block: 128-, 192- or 256-bit keys, CBC mode (the only
    // one offered; mode 1), PKCS#7 padding.
    struct RijndaelManaged : ManagedObject
    {
        static constexpr int32_t kCipherModeCBC = 1;
        int32_t m_Mode;

        void Ctor() { m_Mode = kCipherModeCBC; }
        int32_t get_Mode() { return m_Mode; }
        // Modes other than CBC raise CryptographicException.
        void set_Mode(int32_t mode);
        RijndaelTransform* CreateEncryptor(ManagedArray* key, ManagedArray* vector);
        RijndaelTransform* CreateDecryptor(ManagedArray* key, ManagedArray* vector);
        void Dispose() {}
        ZELKO_MANAGED_CLASS();
    };

    // A stream that passes bytes through a transform: in write mode (1) into the stream below,
    // whose last block goes out with FlushFinalBlock (or Dispose); in read mode (0) out of it, a
    // read delivering at most what one read of the stream below gave, so callers read until 0.
    struct CryptoStream : IO::Stream
    {
        static constexpr int32_t kReadChunk = 1024;

        IO::Stream* m_Stream;
        RijndaelTransform* m_Transform;
        int32_t m_Mode; // 0 read, 1 write
        ManagedArray* m_Pending;   // input not transformed yet
        int32_t m_PendingCount;
        ManagedArray* m_Output;    // transformed bytes not read yet
        int32_t m_OutputStart;
        int32_t m_OutputCount;
        bool m_FinalDone;
        bool m_Open;

        void Ctor(IO::Stream* stream, RijndaelTransform* transform, int32_t mode);
        bool get_CanRead() { return m_Open && m_Mode == 0; }
        bool get_CanWrite() { return m_Open && m_Mode == 1; }
        int32_t Read(ManagedArray* buffer, int32_t offset, int32_t count);
        void Write(ManagedArray* buffer, int32_t offset, int32_t count);
        // Raises NotSupportedException when called a second time.
        void FlushFinalBlock();
        void Dispose();
        ZELKO_MANAGED_CLASS();
    };
    } }
}

// Standard Base64 with padding.
std::string ManagedToBase64(const std::vector<uint8_t>& bytes);
// Raises FormatException for text that is not Base64 (white space is skipped, as the class
// library does).
std::vector<uint8_t> ManagedFromBase64(const std::string& text);
// The derived key bytes of PBKDF2-HMAC-SHA1.
std::vector<uint8_t> ManagedPbkdf2Sha1(const std::string& password, const std::vector<uint8_t>& salt, int iterations,
                                       size_t length);
// AES-256-CBC with PKCS#7 padding; key 32 bytes, vector 16. Decryption raises
// CryptographicException when the padding does not check out.
std::vector<uint8_t> ManagedAes256CbcEncrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv,
                                             const std::vector<uint8_t>& plain);
std::vector<uint8_t> ManagedAes256CbcDecrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv,
                                             const std::vector<uint8_t>& cipher);
