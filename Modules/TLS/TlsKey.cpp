// Private keys: parsing from DER and PEM with the caller's password or the data's default one.
#include "Modules/TLS/TlsObjects.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/BootConfigData.h"
#include "Runtime/Utilities/TextFormatting.h"
#include <mbedtls/asn1.h>
#include <mbedtls/cipher.h>
#include <mbedtls/md.h>
#include <mbedtls/oid.h>
#include <mbedtls/pkcs5.h>
#include <cstring>

namespace
{
constexpr size_t kDefaultPasswordCharacters = 36;

bool IsLowerHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Five groups of 8, 4, 4, 4 and 12 lowercase hexadecimal digits joined by hyphens.
bool IsGuidText(const char* text)
{
    if (strlen(text) != kDefaultPasswordCharacters)
        return false;
    for (size_t i = 0; i < kDefaultPasswordCharacters; ++i)
    {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != '-' : !IsLowerHexDigit(text[i]))
            return false;
    }
    return true;
}

// The data's default password, or null when the boot options hold none (a key that needs a
// password then fails as one without it).
const char* DefaultKeyPassword()
{
    const char* value = GetBootConfigData().GetValue(kTlsDefaultKeyPasswordOption);
    if (value == nullptr || value[0] == '\0')
        return nullptr;
    ZELKO_FAIL_IF(!IsGuidText(value), nullptr, "The boot option \"%s\" is not a GUID text; keys are parsed without a default password",
                  kTlsDefaultKeyPasswordOption);
    return value;
}

// An EncryptedPrivateKeyInfo: a sequence of an algorithm (a PKCS#5 or PKCS#12 scheme) and an octet
// string. The library reports such a key without a password as of unknown format.
bool IsEncryptedKeyInfo(const uint8_t* der, size_t length)
{
    static const uint8_t kPkcs5Prefix[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x05};
    static const uint8_t kPkcs12PbePrefix[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x0C, 0x01};
    unsigned char* p = const_cast<unsigned char*>(der);
    const unsigned char* end = der + length;
    size_t size = 0;
    if (mbedtls_asn1_get_tag(&p, end, &size, MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE) != 0)
        return false;
    end = p + size;
    if (mbedtls_asn1_get_tag(&p, end, &size, MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE) != 0)
        return false;
    const unsigned char* algorithmEnd = p + size;
    if (mbedtls_asn1_get_tag(&p, algorithmEnd, &size, MBEDTLS_ASN1_OID) != 0)
        return false;
    const bool pkcs5 = size > sizeof(kPkcs5Prefix) && memcmp(p, kPkcs5Prefix, sizeof(kPkcs5Prefix)) == 0;
    const bool pkcs12 = size > sizeof(kPkcs12PbePrefix) && memcmp(p, kPkcs12PbePrefix, sizeof(kPkcs12PbePrefix)) == 0;
    if (!pkcs5 && !pkcs12)
        return false;
    p = const_cast<unsigned char*>(algorithmEnd);
    return mbedtls_asn1_get_tag(&p, end, &size, MBEDTLS_ASN1_OCTET_STRING) == 0;
}

// Who can open an encrypted key: the library (its PKCS#12 schemes, PBES2 with PBKDF2 and DES), the
// layer (PBES2 with PBKDF2 and AES-CBC, which the library's key parser does not read), or neither.
enum class KeyScheme
{
    Library,
    Aes,
    Unsupported,
};

// The parts of a PBES2 key under PBKDF2 and AES-CBC, pointing into the key's bytes.
struct AesKeyScheme
{
    const mbedtls_cipher_info_t* cipher = nullptr;
    mbedtls_md_type_t prf = MBEDTLS_MD_SHA1;
    mbedtls_asn1_buf salt = {};
    int iterations = 0;
    mbedtls_asn1_buf iv = {};
    mbedtls_asn1_buf data = {};
};

bool SameOid(const mbedtls_asn1_buf& oid, const char* expected, size_t length)
{
    return oid.len == length && memcmp(oid.p, expected, length) == 0;
}

const mbedtls_cipher_info_t* AesCbcCipher(const mbedtls_asn1_buf& oid)
{
    // aes OBJECT IDENTIFIER { 2 16 840 1 101 3 4 1 }: 2 (128-bit CBC), 22 (192), 42 (256).
    static const char kAes[] = MBEDTLS_OID_AES;
    const size_t prefix = sizeof(kAes) - 1;
    if (oid.len != prefix + 1 || memcmp(oid.p, kAes, prefix) != 0)
        return nullptr;
    switch (oid.p[prefix])
    {
        case 2: return mbedtls_cipher_info_from_type(MBEDTLS_CIPHER_AES_128_CBC);
        case 22: return mbedtls_cipher_info_from_type(MBEDTLS_CIPHER_AES_192_CBC);
        case 42: return mbedtls_cipher_info_from_type(MBEDTLS_CIPHER_AES_256_CBC);
        default: return nullptr;
    }
}

// Reads an EncryptedPrivateKeyInfo's scheme. What does not parse is left to the library, which
// reports it as before.
KeyScheme ClassifyEncryptedKey(const uint8_t* der, size_t length, AesKeyScheme& aes)
{
    unsigned char* p = const_cast<unsigned char*>(der);
    const unsigned char* end = der + length;
    size_t size = 0;
    mbedtls_asn1_buf algorithm, parameters;
    if (mbedtls_asn1_get_tag(&p, end, &size, MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE) != 0)
        return KeyScheme::Library;
    end = p + size;
    if (mbedtls_asn1_get_alg(&p, end, &algorithm, &parameters) != 0 ||
        mbedtls_asn1_get_tag(&p, end, &aes.data.len, MBEDTLS_ASN1_OCTET_STRING) != 0)
        return KeyScheme::Library;
    aes.data.p = p;
    mbedtls_md_type_t md;
    mbedtls_cipher_type_t cipherType;
    if (mbedtls_oid_get_pkcs12_pbe_alg(&algorithm, &md, &cipherType) == 0)
        return KeyScheme::Library;
    if (!SameOid(algorithm, MBEDTLS_OID_PKCS5_PBES2, sizeof(MBEDTLS_OID_PKCS5_PBES2) - 1))
        return KeyScheme::Unsupported;
    if (parameters.tag != (MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE))
        return KeyScheme::Library;
    p = parameters.p;
    end = parameters.p + parameters.len;
    mbedtls_asn1_buf kdf, kdfParameters, encryption;
    if (mbedtls_asn1_get_alg(&p, end, &kdf, &kdfParameters) != 0 || mbedtls_asn1_get_alg(&p, end, &encryption, &aes.iv) != 0)
        return KeyScheme::Library;
    if (!SameOid(kdf, MBEDTLS_OID_PKCS5_PBKDF2, sizeof(MBEDTLS_OID_PKCS5_PBKDF2) - 1))
        return KeyScheme::Unsupported;
    if (mbedtls_oid_get_cipher_alg(&encryption, &cipherType) == 0)
        return KeyScheme::Library;
    aes.cipher = AesCbcCipher(encryption);
    if (aes.cipher == nullptr)
        return KeyScheme::Unsupported;
    if (aes.iv.tag != MBEDTLS_ASN1_OCTET_STRING || aes.iv.len != aes.cipher->iv_size ||
        kdfParameters.tag != (MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE))
        return KeyScheme::Library;
    // PBKDF2-params: salt, iteration count, an optional key length, an optional PRF (HMAC-SHA1 by default).
    p = kdfParameters.p;
    end = kdfParameters.p + kdfParameters.len;
    if (mbedtls_asn1_get_tag(&p, end, &aes.salt.len, MBEDTLS_ASN1_OCTET_STRING) != 0)
        return KeyScheme::Library;
    aes.salt.p = p;
    p += aes.salt.len;
    if (mbedtls_asn1_get_int(&p, end, &aes.iterations) != 0 || aes.iterations < 1)
        return KeyScheme::Library;
    int keyLength = 0;
    if (p < end && *p == MBEDTLS_ASN1_INTEGER &&
        (mbedtls_asn1_get_int(&p, end, &keyLength) != 0 || size_t(keyLength) != aes.cipher->key_bitlen / 8))
        return KeyScheme::Library;
    if (p < end)
    {
        mbedtls_asn1_buf prf;
        if (mbedtls_asn1_get_alg_null(&p, end, &prf) != 0)
            return KeyScheme::Library;
        if (mbedtls_oid_get_md_hmac(&prf, &aes.prf) != 0)
            return KeyScheme::Unsupported;
    }
    return p == end ? KeyScheme::Aes : KeyScheme::Library;
}

// Decrypts the key and parses what it holds; 0 with the key filled, or the library's code, a
// wrong password reading as a password mismatch (a padding that fails, or a plain text that is no
// key).
int ReadAesKey(const AesKeyScheme& aes, const char* password, size_t passwordLength, mbedtls_pk_context& pk)
{
    const size_t keyBytes = aes.cipher->key_bitlen / 8;
    unsigned char derived[32];
    mbedtls_md_context_t md;
    mbedtls_md_init(&md);
    int result = mbedtls_md_setup(&md, mbedtls_md_info_from_type(aes.prf), 1);
    if (result == 0)
        result = mbedtls_pkcs5_pbkdf2_hmac(&md, reinterpret_cast<const unsigned char*>(password), passwordLength, aes.salt.p,
                                           aes.salt.len, unsigned(aes.iterations), uint32_t(keyBytes), derived);
    mbedtls_md_free(&md);
    TlsWorkBuffer plain(aes.data.len + aes.cipher->block_size);
    size_t plainLength = 0;
    if (result == 0)
    {
        mbedtls_cipher_context_t cipher;
        mbedtls_cipher_init(&cipher);
        result = mbedtls_cipher_setup(&cipher, aes.cipher);
        if (result == 0)
            result = mbedtls_cipher_setkey(&cipher, derived, int(aes.cipher->key_bitlen), MBEDTLS_DECRYPT);
        if (result == 0)
            result = mbedtls_cipher_crypt(&cipher, aes.iv.p, aes.iv.len, aes.data.p, aes.data.len, plain.Data(), &plainLength);
        mbedtls_cipher_free(&cipher);
        if (result == MBEDTLS_ERR_CIPHER_INVALID_PADDING || result == MBEDTLS_ERR_CIPHER_FULL_BLOCK_EXPECTED)
            result = MBEDTLS_ERR_PK_PASSWORD_MISMATCH;
    }
    mbedtls_platform_zeroize(derived, sizeof(derived));
    if (result == 0 && (plainLength == 0 || mbedtls_pk_parse_key(&pk, plain.Data(), plainLength, nullptr, 0) != 0))
        result = MBEDTLS_ERR_PK_PASSWORD_MISMATCH;
    mbedtls_platform_zeroize(plain.Data(), plain.Size());
    return result;
}
}

namespace tls
{
TlsKeyRef GetKeyRef(TlsKey* key, TlsErrorState* state)
{
    if (!IsUsable(state))
        return TlsInvalidHandle;
    if (key == nullptr)
    {
        Raise(state, TlsErrorCode_InvalidArgument);
        return TlsInvalidHandle;
    }
    return RefOf(key);
}

TlsKey* ParseKeyDer(const uint8_t* buffer, size_t length, const char* password, size_t passwordLength, TlsErrorState* state)
{
    if (buffer == nullptr || length == 0)
    {
        Raise(state, TlsErrorCode_InvalidArgument);
        return nullptr;
    }
    if (!IsUsable(state))
        return nullptr;
    if (password == nullptr || passwordLength == 0)
    {
        // The text is passed with its terminating zero counted.
        password = DefaultKeyPassword();
        passwordLength = password != nullptr ? kDefaultPasswordCharacters + 1 : 0;
    }
    TlsKey* key = ZELKO_NEW_ALIGNED(TlsKey, kMemSecure, 16);
    mbedtls_pk_init(&key->pk);
    const int result = mbedtls_pk_parse_key(&key->pk, buffer, length, reinterpret_cast<const unsigned char*>(password),
                                            passwordLength);
    if (result != 0)
    {
        // A wrong password leaves valid block padding about once in 256 tries; the library then
        // reports the garbage it decrypted as a key of unknown format. An encrypted container that
        // was opened with a password and holds no key fails because of the password.
        const bool encrypted = IsEncryptedKeyInfo(buffer, length);
        int reported = result;
        AesKeyScheme aes;
        const KeyScheme scheme = encrypted && password != nullptr ? ClassifyEncryptedKey(buffer, length, aes) : KeyScheme::Library;
        if (encrypted && password == nullptr)
            reported = MBEDTLS_ERR_PK_PASSWORD_REQUIRED;
        else if (scheme == KeyScheme::Aes)
        {
            mbedtls_pk_free(&key->pk);
            mbedtls_pk_init(&key->pk);
            reported = ReadAesKey(aes, password, passwordLength, key->pk);
            if (reported == 0)
                return key;
        }
        else if (scheme == KeyScheme::Unsupported)
        {
            // Not a password fault: no password opens what cannot be read.
            ErrorString("unsupported key encryption");
            reported = MBEDTLS_ERR_PK_FEATURE_UNAVAILABLE;
        }
        else if (encrypted && result == MBEDTLS_ERR_PK_KEY_INVALID_FORMAT)
            reported = MBEDTLS_ERR_PK_PASSWORD_MISMATCH;
        const bool passwordError = (reported | 0x80) == MBEDTLS_ERR_PK_PASSWORD_MISMATCH;
        Raise(state, passwordError ? TlsErrorCode_InvalidPassword : TlsErrorCode_InvalidFormat,
                             LibraryCode(reported));
        FreeKey(key);
        return nullptr;
    }
    return key;
}

TlsKey* ParseKeyPem(const char* text, size_t length, const char* password, size_t passwordLength, TlsErrorState* state)
{
    if (text == nullptr || length == 0)
    {
        Raise(state, TlsErrorCode_InvalidArgument);
        return nullptr;
    }
    if (!IsUsable(state))
        return nullptr;
    TlsWorkBuffer work(length);
    const size_t derLength = PemToDer(work.Data(), work.Size(), text, length, state);
    if (derLength == 0)
        return nullptr;
    TlsKey* key = ParseKeyDer(work.Data(), derLength, password, passwordLength, state);
    mbedtls_platform_zeroize(work.Data(), work.Size());
    return key;
}

void FreeKey(TlsKey* key)
{
    if (key == nullptr)
        return;
    mbedtls_pk_free(&key->pk);
    ZELKO_DELETE(key, kMemSecure);
}
}
