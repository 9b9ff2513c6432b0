// Private keys: parsing from DER and PEM with the caller's password or the data's default one.
#include "Modules/TLS/TlsObjects.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/BootConfigData.h"
#include "Runtime/Utilities/TextFormatting.h"
#include <mbedtls/asn1.h>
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
        if (encrypted && password == nullptr)
            reported = MBEDTLS_ERR_PK_PASSWORD_REQUIRED;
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
