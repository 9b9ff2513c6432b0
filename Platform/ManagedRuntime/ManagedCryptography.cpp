#include "Platform/ManagedRuntime/ManagedCryptography.h"
#include <mbedtls/aes.h>
#include <mbedtls/base64.h>
#include <mbedtls/md.h>
#include <mbedtls/pkcs5.h>
#include "Platform/ManagedRuntime/ManagedException.h"

#define CORLIB "mscorlib.dll"

namespace
{
[[noreturn]] void RaiseCryptographic(const char* message)
{
    RaiseManagedException(CreateManagedException(&System::Security::Cryptography::CryptographicException::s_ManagedClass, message));
}

[[noreturn]] void RaiseFormat(const char* message)
{
    RaiseManagedException(CreateManagedException(&System::FormatException::s_ManagedClass, message));
}

constexpr size_t kBlock = 16;
}

std::string ManagedToBase64(const std::vector<uint8_t>& bytes)
{
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    size_t written = 0;
    mbedtls_base64_encode(reinterpret_cast<unsigned char*>(text.data()), text.size(), &written, bytes.data(), bytes.size());
    text.resize(written);
    return text;
}

std::vector<uint8_t> ManagedFromBase64(const std::string& text)
{
    std::string compact;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            compact += c;
    if (compact.size() % 4 != 0)
        RaiseFormat("The input is not a valid Base-64 string");
    std::vector<uint8_t> bytes(compact.size() / 4 * 3 + 1);
    size_t written = 0;
    if (mbedtls_base64_decode(bytes.data(), bytes.size(), &written, reinterpret_cast<const unsigned char*>(compact.data()),
                              compact.size()) != 0)
        RaiseFormat("The input is not a valid Base-64 string");
    bytes.resize(written);
    return bytes;
}

std::vector<uint8_t> ManagedPbkdf2Sha1(const std::string& password, const std::vector<uint8_t>& salt, int iterations,
                                       size_t length)
{
    std::vector<uint8_t> key(length);
    mbedtls_md_context_t context;
    mbedtls_md_init(&context);
    int result = mbedtls_md_setup(&context, mbedtls_md_info_from_type(MBEDTLS_MD_SHA1), 1);
    if (result == 0)
        result = mbedtls_pkcs5_pbkdf2_hmac(&context, reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                                           salt.data(), salt.size(), unsigned(iterations), uint32_t(length), key.data());
    mbedtls_md_free(&context);
    if (result != 0)
        RaiseCryptographic("The key could not be derived");
    return key;
}

std::vector<uint8_t> ManagedAes256CbcEncrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv,
                                             const std::vector<uint8_t>& plain)
{
    if (key.size() != 32 || iv.size() != kBlock)
        RaiseCryptographic("Specified key or initialization vector is not a valid size for this algorithm");
    std::vector<uint8_t> padded(plain);
    const size_t pad = kBlock - plain.size() % kBlock;
    padded.insert(padded.end(), pad, uint8_t(pad));
    std::vector<uint8_t> out(padded.size());
    unsigned char chain[kBlock];
    std::copy(iv.begin(), iv.end(), chain);
    mbedtls_aes_context aes;
    mbedtls_aes_init(&aes);
    mbedtls_aes_setkey_enc(&aes, key.data(), 256);
    mbedtls_aes_crypt_cbc(&aes, MBEDTLS_AES_ENCRYPT, padded.size(), chain, padded.data(), out.data());
    mbedtls_aes_free(&aes);
    return out;
}

std::vector<uint8_t> ManagedAes256CbcDecrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv,
                                             const std::vector<uint8_t>& cipher)
{
    if (key.size() != 32 || iv.size() != kBlock)
        RaiseCryptographic("Specified key or initialization vector is not a valid size for this algorithm");
    if (cipher.empty() || cipher.size() % kBlock != 0)
        RaiseCryptographic("Length of the data to decrypt is invalid");
    std::vector<uint8_t> out(cipher.size());
    unsigned char chain[kBlock];
    std::copy(iv.begin(), iv.end(), chain);
    mbedtls_aes_context aes;
    mbedtls_aes_init(&aes);
    mbedtls_aes_setkey_dec(&aes, key.data(), 256);
    mbedtls_aes_crypt_cbc(&aes, MBEDTLS_AES_DECRYPT, cipher.size(), chain, cipher.data(), out.data());
    mbedtls_aes_free(&aes);
    const uint8_t pad = out.back();
    bool valid = pad >= 1 && pad <= kBlock;
    for (size_t i = 0; valid && i < pad; ++i)
        valid = out[out.size() - 1 - i] == pad;
    if (!valid)
        RaiseCryptographic("Padding is invalid and cannot be removed.");
    out.resize(out.size() - pad);
    return out;
}

ZELKO_BEGIN_MANAGED_CLASS(System::Security::Cryptography::CryptographicException, CORLIB, "System.Security.Cryptography",
                          "CryptographicException", System::SystemException)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
ZELKO_END_MANAGED_CLASS()
