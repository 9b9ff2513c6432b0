#pragma once
// Certificate objects and trust evaluation against the system's trust store, in the shape the TLS
// layer's default-CA verification calls: a trust object made from DER certificates under the
// basic X.509 policy (no host name), an evaluation that completes the chain from the store, and
// the evaluated chain's certificates with the anchor that completed it.
// The store is the file named by the environment's SSL_CERT_FILE when set, else the system
// bundle; it is read once per file version and shared. Certificates and trust objects belong to
// one thread at a time; evaluation may run on several threads at once.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

struct SecCertificate;
struct SecTrust;

enum SecPolicy : uint32_t
{
    kSecPolicyBasicX509 = 1,
};

enum SecTrustResultType : uint32_t
{
    kSecTrustResultInvalid = 0,
    // The chain ends at an anchor of a store the user chose (SSL_CERT_FILE).
    kSecTrustResultProceed = 1,
    kSecTrustResultDeny = 2,
    // The chain ends at an anchor of the system bundle.
    kSecTrustResultUnspecified = 4,
    // The chain is whole but not trusted, out of date or in some other way fixable by the caller.
    kSecTrustResultRecoverableTrustFailure = 5,
    // The chain is unusable: revoked, or a key or signature the policy refuses.
    kSecTrustResultFatalTrustFailure = 6,
    // The store could not be read.
    kSecTrustResultOtherError = 7,
};

constexpr int32_t kSecSuccess = 0;
constexpr int32_t kSecParameterError = -50;

constexpr char kSystemTrustStorePath[] = "/etc/ssl/certs/ca-certificates.crt";
// SSL_CERT_FILE when set and not empty, else the system bundle.
const char* GetTrustStorePath();

// A parsed copy of one DER certificate; null when the bytes are not a certificate.
SecCertificate* SecCertificateCreateWithData(const uint8_t* der, size_t length);
void SecCertificateRelease(SecCertificate* certificate);
// The certificate's DER bytes, copied.
void SecCertificateCopyData(const SecCertificate* certificate, dynamic_array<uint8_t>& der);
// Equal DER bytes.
bool SecCertificateEqual(const SecCertificate* a, const SecCertificate* b);

SecPolicy SecPolicyCreateBasicX509();

// A trust object over copies of the certificates, the first being the one to evaluate.
int32_t SecTrustCreateWithCertificates(const SecCertificate* const* certificates, size_t count, SecPolicy policy,
                                       SecTrust** trust);
int32_t SecTrustEvaluate(SecTrust* trust, SecTrustResultType* result);
// The evaluated chain, the leaf first and the anchor last; before evaluation, the given certificates.
size_t SecTrustGetCertificateCount(const SecTrust* trust);
const SecCertificate* SecTrustGetCertificateAtIndex(const SecTrust* trust, size_t index);
// The store's certificate that completed the evaluated chain (its last one), or null when the
// chain did not end at a certificate of the store.
const SecCertificate* SecTrustGetStoreAnchor(const SecTrust* trust);
void SecTrustRelease(SecTrust* trust);
