#pragma once
// The class library's Base64 conversions and the cryptography the game's save cipher uses, over
// mbed TLS: PBKDF2 with HMAC-SHA1 and AES-256 in CBC mode with PKCS#7 padding. Failures raise the
// managed exceptions of the class library (FormatException for bad Base64,
// CryptographicException for a failed padding check). Any attached thread.
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

namespace System { namespace Security { namespace Cryptography {
    struct CryptographicException : SystemException
    {
        ZELKO_MANAGED_CLASS();
    };
} } }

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
