// Chain verification: against an explicit list of trusted certificates, and against the system
// trust store, whose evaluation contributes the anchors that complete the chain while mbed TLS
// decides over the chain with only those anchors trusted.
#include "Modules/TLS/TlsObjects.h"
#include "Platform/Security/Security.h"
#include <arpa/inet.h>
#include <cstring>

namespace
{
struct ChainVerifyRecord
{
    TlsCertificateVerifyCallback callback;
    void* userData;
    TlsVerifyResult result;
    TlsErrorState* state;
    // The layer's own findings on the leaf, added to the library's.
    uint32_t leafFlags;
};

// Called by the library for every certificate of the chain it built, the top first: the
// callback decides for each, and its answer for the leaf is the final result.
int ChainVerifyAdapter(void* data, mbedtls_x509_crt* certificate, int depth, uint32_t* flags)
{
    ChainVerifyRecord& record = *static_cast<ChainVerifyRecord*>(data);
    if (depth == 0)
        *flags |= record.leafFlags;
    record.result = tls::MapVerifyFlags(*flags);
    record.result = record.callback(record.userData, tls::RefOf(certificate), record.result, record.state);
    const bool usable = tls::IsUsable(record.state);
    *flags = record.result == 0 && usable ? 0 : MBEDTLS_X509_BADCERT_OTHER;
    return usable ? 0 : -1;
}

// A certificate object of the store's layer for one node; raises InvalidFormat when it fails.
SecCertificate* CreateSecCertificate(TlsCertificateRef certificate, TlsErrorState* state)
{
    const size_t length = tls::ExportCertificateDer(certificate, nullptr, 0, state);
    TlsWorkBuffer work(length);
    if (length == 0 || tls::ExportCertificateDer(certificate, work.Data(), work.Size(), state) != length)
    {
        tls::Raise(state, TlsErrorCode_InvalidFormat);
        return nullptr;
    }
    SecCertificate* made = SecCertificateCreateWithData(work.Data(), length);
    if (made == nullptr)
        tls::Raise(state, TlsErrorCode_InvalidFormat);
    return made;
}

// An IPv4 or IPv6 literal (without brackets) as its address bytes; false for a host name.
bool ParseAddressLiteral(const char* name, unsigned char address[16], size_t& length)
{
    if (inet_pton(AF_INET, name, address) == 1)
    {
        length = 4;
        return true;
    }
    if (inet_pton(AF_INET6, name, address) == 1)
    {
        length = 16;
        return true;
    }
    return false;
}

// Whether one of the certificate's IP address entries is the address. The library compares a
// name with DNS entries only, so an address is matched here, against IP entries only.
bool NamesAddress(const mbedtls_x509_crt& certificate, const unsigned char* address, size_t length)
{
    for (const mbedtls_x509_sequence* entry = &certificate.subject_alt_names; entry != nullptr; entry = entry->next)
        if (entry->buf.tag == (MBEDTLS_ASN1_CONTEXT_SPECIFIC | MBEDTLS_X509_SAN_IP_ADDRESS) && entry->buf.len == length &&
            memcmp(entry->buf.p, address, length) == 0)
            return true;
    return false;
}

void ReleaseAll(dynamic_array<SecCertificate*>& certificates)
{
    for (SecCertificate* certificate : certificates)
        SecCertificateRelease(certificate);
    certificates.clear();
}

bool Contains(const dynamic_array<SecCertificate*>& certificates, const SecCertificate* certificate)
{
    for (const SecCertificate* present : certificates)
        if (SecCertificateEqual(present, certificate))
            return true;
    return false;
}
}

namespace tls
{
TlsVerifyResult MapVerifyFlags(uint32_t flags)
{
    if (flags == 0)
        return TlsVerifyResult_Success;
    TlsVerifyResult result = flags & 0xF;
    if ((flags & ~0xFu) != 0)
        result |= TlsVerifyResult_UnknownError;
    return result;
}

TlsVerifyResult VerifyWithExplicitCa(TlsCertificateListRef chain, TlsCertificateListRef trusted, const char* name,
                                     size_t nameLength, TlsCertificateVerifyCallback callback, void* userData,
                                     TlsErrorState* state)
{
    if (chain == TlsInvalidHandle)
    {
        Raise(state, TlsErrorCode_InvalidArgument);
        return TlsVerifyResult_FatalError;
    }
    if (trusted == TlsInvalidHandle)
    {
        Raise(state, TlsErrorCode_InvalidArgument);
        return TlsVerifyResult_FatalError;
    }
    if (!IsUsable(state))
        return TlsVerifyResult_FatalError;
    // Without an expected name the name is not checked (an empty name would match no certificate).
    TlsWorkBuffer nameCopy(nameLength + 1);
    if (nameLength != 0)
        memcpy(nameCopy.Data(), name, nameLength);
    nameCopy.Data()[nameLength] = 0;
    const char* expected = nameLength != 0 && name != nullptr ? nameCopy.Chars() : nullptr;
    uint32_t leafFlags = 0;
    unsigned char address[16];
    size_t addressLength = 0;
    if (expected != nullptr && ParseAddressLiteral(expected, address, addressLength))
    {
        if (!NamesAddress(*CertificateOf(chain), address, addressLength))
            leafFlags = MBEDTLS_X509_BADCERT_CN_MISMATCH;
        expected = nullptr;
    }

    uint32_t flags = 0;
    TlsVerifyResult result = TlsVerifyResult_Success;
    int library = 0;
    if (callback != nullptr)
    {
        ChainVerifyRecord record = {callback, userData, TlsVerifyResult_Success, state, leafFlags};
        library = mbedtls_x509_crt_verify_with_profile(CertificateOf(chain), CertificateOf(trusted), nullptr,
                                                       &mbedtls_x509_crt_profile_default, expected, &flags,
                                                       &ChainVerifyAdapter, &record);
        result = record.result;
    }
    else
    {
        library = mbedtls_x509_crt_verify_with_profile(CertificateOf(chain), CertificateOf(trusted), nullptr,
                                                       &mbedtls_x509_crt_profile_default, expected, &flags, nullptr,
                                                       nullptr);
        result = MapVerifyFlags(flags | leafFlags);
    }
    if (library != 0 && library != MBEDTLS_ERR_X509_CERT_VERIFY_FAILED)
        Raise(state, TlsErrorCode_InternalError, LibraryCode(library));
    if (result == TlsVerifyResult_FatalError)
    {
        Raise(state, TlsErrorCode_CallbackUnknownError);
        return TlsVerifyResult_FatalError;
    }
    if (!IsUsable(state))
        return TlsVerifyResult_FatalError;
    return result;
}

TlsVerifyResult VerifyWithDefaultCa(TlsCertificateListRef chain, const char* name, size_t nameLength,
                                    TlsCertificateVerifyCallback callback, void* userData, TlsErrorState* state)
{
    if (chain == TlsInvalidHandle)
    {
        Raise(state, TlsErrorCode_InvalidArgument);
        return TlsVerifyResult_FatalError;
    }
    if (!IsUsable(state))
        return TlsVerifyResult_FatalError;

    dynamic_array<SecCertificate*> given(kMemTempAlloc);
    const size_t count = CountCertificates(chain);
    for (size_t i = 0; i < count && IsUsable(state); ++i)
    {
        SecCertificate* certificate = CreateSecCertificate(GetCertificate(chain, i, state), state);
        if (certificate != nullptr)
            given.push_back(certificate);
    }
    if (!IsUsable(state))
    {
        ReleaseAll(given);
        return TlsVerifyResult_FatalError;
    }

    const SecPolicy policy = SecPolicyCreateBasicX509();
    SecTrust* trust = nullptr;
    SecTrustResultType trustResult = kSecTrustResultInvalid;
    if (SecTrustCreateWithCertificates(given.data(), given.size(), policy, &trust) == kSecSuccess)
        SecTrustEvaluate(trust, &trustResult);
    if (trustResult != kSecTrustResultProceed && trustResult != kSecTrustResultUnspecified &&
        trustResult != kSecTrustResultRecoverableTrustFailure)
    {
        SecTrustRelease(trust);
        ReleaseAll(given);
        Raise(state, TlsErrorCode_InternalError);
        return TlsVerifyResult_FatalError;
    }

    TlsCertificateList* anchors = CreateCertificateList(state);
    dynamic_array<uint8_t> der(kMemTempAlloc);
    // A peer that sends its root along still needs that root as a trusted anchor: the store's
    // anchor is added even when the peer supplied it, and no other supplied certificate is.
    const SecCertificate* storeAnchor = SecTrustGetStoreAnchor(trust);
    const size_t evaluated = SecTrustGetCertificateCount(trust);
    for (size_t i = 0; i < evaluated; ++i)
    {
        const SecCertificate* certificate = SecTrustGetCertificateAtIndex(trust, i);
        if (certificate != storeAnchor && Contains(given, certificate))
            continue;
        SecCertificateCopyData(certificate, der);
        AppendCertificateDer(anchors, der.data(), der.size(), state);
    }
    SecTrustRelease(trust);
    ReleaseAll(given);

    const TlsVerifyResult result = VerifyWithExplicitCa(chain, GetCertificateListRef(anchors, state), name, nameLength,
                                                        callback, userData, state);
    FreeCertificateList(anchors);
    return result;
}
}
