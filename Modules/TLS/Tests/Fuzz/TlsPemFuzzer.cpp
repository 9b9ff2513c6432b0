// The TLS layer's readers of outside text: PEM armour, base64 bodies and certificate lists from
// PEM, then the list walked and every certificate exported, and a key read from the same text.
#include "Runtime/Interfaces/TLSInterface.h"
#include "Modules/TLS/TlsObjects.h"
#include "Modules/TLS/Tests/Fuzz/TlsFuzzChecks.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TlsInterface& tls = *GetTlsInterface();
    const char* text = reinterpret_cast<const char*>(data);
    std::vector<uint8_t> out(size + 1);

    TlsErrorState state = tls.CreateErrorState();
    const size_t der = tls::PemToDer(out.data(), out.size(), text, size, &state);
    if (der > out.size() || (der != 0 && state.code != 0))
        __builtin_trap();
    state = tls.CreateErrorState();
    const size_t decoded = tls::DecodeBase64(out.data(), out.size(), text, size, &state);
    if (decoded > out.size())
        __builtin_trap();

    state = tls.CreateErrorState();
    TlsCertificateList* list = tls.CreateCertificateList(&state);
    const size_t appended = tls.AppendCertificatePem(list, text, size, &state);
    const TlsCertificateListRef ref = tls::RefOf(&list->chain);
    if (tls::CountCertificates(ref) != appended)
        __builtin_trap();
    ExportEveryCertificate(tls, ref);
    tls.FreeCertificateList(list);

    state = tls.CreateErrorState();
    tls.FreeKey(tls.ParseKeyPem(text, size, "fuzz", 4, &state));
    return 0;
}
