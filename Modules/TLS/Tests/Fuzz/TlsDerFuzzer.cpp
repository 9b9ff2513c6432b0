// The TLS layer's readers of outside DER: a certificate chain verified against a host name (or an
// address) with the chain's last certificate as the trusted one, with and without a callback that
// sees every certificate, each certificate exported again; and a private key from the same bytes.
// Input: a byte giving the name's length n (at most 63), the name, then the DER: certificates one
// after another (the leaf first), each as long as its outer sequence says.
#include "Runtime/Interfaces/TLSInterface.h"
#include "Modules/TLS/TlsObjects.h"
#include "Modules/TLS/Tests/Fuzz/TlsFuzzChecks.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include <mbedtls/asn1.h>

namespace
{
TlsVerifyResult AcceptEvery(void*, TlsCertificateRef certificate, TlsVerifyResult result, TlsErrorState*)
{
    if (certificate == TlsInvalidHandle)
        __builtin_trap();
    return result == TlsVerifyResult_FatalError ? TlsVerifyResult_FatalError : TlsVerifyResult_Success;
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    const size_t nameLength = data[0] & 63;
    if (size < 1 + nameLength)
        return 0;
    const char* name = reinterpret_cast<const char*>(data + 1);
    const uint8_t* der = data + 1 + nameLength;
    const size_t derLength = size - 1 - nameLength;
    const TlsInterface& tls = *GetTlsInterface();

    TlsErrorState state = tls.CreateErrorState();
    TlsCertificateList* list = tls.CreateCertificateList(&state);
    const uint8_t* at = der;
    const uint8_t* const end = der + derLength;
    for (int i = 0; i < 4 && at < end && state.code == 0; ++i)
    {
        unsigned char* p = const_cast<unsigned char*>(at);
        size_t length = 0;
        const size_t whole = mbedtls_asn1_get_tag(&p, end, &length, MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE) == 0
                                 ? size_t(p - at) + length
                                 : size_t(end - at);
        tls.AppendCertificateDer(list, at, whole, &state);
        at += whole;
    }
    const TlsCertificateListRef chain = tls::RefOf(&list->chain);
    const size_t count = tls::CountCertificates(chain);
    if (count > 0 && state.code == 0)
    {
        TlsCertificateList* trusted = tls.CreateCertificateList(&state);
        tls.AppendCertificate(trusted, tls.GetCertificate(chain, count - 1, &state), &state);
        const TlsCertificateListRef anchors = tls::RefOf(&trusted->chain);
        TlsErrorState plain = tls.CreateErrorState();
        const TlsVerifyResult result = tls.VerifyWithExplicitCa(chain, anchors, name, nameLength, nullptr, nullptr, &plain);
        if (result != TlsVerifyResult_FatalError && plain.code != 0)
            __builtin_trap();
        TlsErrorState called = tls.CreateErrorState();
        tls.VerifyWithExplicitCa(chain, anchors, name, nameLength, &AcceptEvery, nullptr, &called);
        tls.FreeCertificateList(trusted);
        ExportEveryCertificate(tls, chain);
    }
    tls.FreeCertificateList(list);

    // Without a password, so that no input makes the key derivation run its own count of rounds.
    state = tls.CreateErrorState();
    tls.FreeKey(tls.ParseKeyDer(der, derLength, nullptr, 0, &state));
    return 0;
}
