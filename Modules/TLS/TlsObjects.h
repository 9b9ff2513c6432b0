#pragma once
// The layer's objects over mbed TLS and the functions the table points at. Only the layer's
// sources include this header: it brings in the library's headers.
#include "Runtime/Interfaces/TLSInterface.h"
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

// One private key; its address is its ref.
struct TlsKey
{
    mbedtls_pk_context pk;
};

// A chain of certificate nodes; the list's address is its first node's. An empty list is one node
// without data.
struct TlsCertificateList
{
    mbedtls_x509_crt chain;
};

// One connection. Invariant: name is null in a server context; cipherSuites is null or ends in 0.
struct TlsContext
{
    mbedtls_ssl_context ssl;
    mbedtls_ssl_config config;
    TlsCertificateList ownChain;
    TlsKey ownKey;
    TlsCertificateList clientCaChain;
    TlsReadCallback read;
    TlsWriteCallback write;
    void* streamUserData;
    char* name;
    size_t nameLength;
    TlsCertificateCallback certificateCallback;
    void* certificateUserData;
    TlsVerifyResult lastVerifyResult;
    TlsVerifyCallback verifyCallback;
    void* verifyUserData;
    TlsTraceCallback traceCallback;
    void* traceUserData;
    bool closed;
    int* cipherSuites;
};

// The process-wide pieces every context shares: an empty CA chain (so that the layer's own
// verification decides), the entropy source and the seeded generator. Made once under the lazy
// record's lock; the generator's draws are serialized by the library's own locks.
struct TlsSharedContext
{
    TlsSharedContext();
    ~TlsSharedContext();

    mbedtls_x509_crt emptyCaChain;
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    // The seeding's result: non-zero means no draw may be taken from the generator.
    int seedResult;
};
TlsSharedContext& GetTlsSharedContext();

namespace tls
{
constexpr int kLibraryWantRead = -0x6900;
constexpr int kLibraryWantWrite = -0x6880;

inline bool IsUsable(const TlsErrorState* state)
{
    return state != nullptr && state->code == TlsErrorCode_Success && state->magic == TlsErrorStateMagic;
}
inline uint64_t LibraryCode(int code)
{
    return uint64_t(int64_t(code));
}
inline uint64_t RefOf(const void* object)
{
    return uint64_t(reinterpret_cast<uintptr_t>(object));
}
inline mbedtls_x509_crt* CertificateOf(uint64_t ref)
{
    return reinterpret_cast<mbedtls_x509_crt*>(uintptr_t(ref));
}

TlsErrorState CreateErrorState();
// The table's raise: any record without an error takes the code, whatever its magic.
void RaiseError(TlsErrorState* state, uint32_t code);
// The layer's own raise: only a usable record takes the code, with the detail in reserved, so an
// operation on an unusable record has no effect.
void Raise(TlsErrorState* state, uint32_t code, uint64_t reserved = 0);

TlsKeyRef GetKeyRef(TlsKey* key, TlsErrorState* state);
TlsKey* ParseKeyDer(const uint8_t* buffer, size_t length, const char* password, size_t passwordLength, TlsErrorState* state);
TlsKey* ParseKeyPem(const char* text, size_t length, const char* password, size_t passwordLength, TlsErrorState* state);
void FreeKey(TlsKey* key);

size_t PemToDer(uint8_t* out, size_t outSize, const char* text, size_t textLength, TlsErrorState* state);
size_t DecodeBase64(uint8_t* out, size_t outSize, const char* in, size_t inLength, TlsErrorState* state);

size_t ExportCertificateDer(TlsCertificateRef certificate, uint8_t* buffer, size_t bufferLength, TlsErrorState* state);
TlsCertificateRef GetCertificate(TlsCertificateListRef list, size_t index, TlsErrorState* state);
TlsCertificateList* CreateCertificateList(TlsErrorState* state);
void AppendCertificate(TlsCertificateList* list, TlsCertificateRef certificate, TlsErrorState* state);
void AppendCertificateDer(TlsCertificateList* list, const uint8_t* buffer, size_t length, TlsErrorState* state);
size_t AppendCertificatePem(TlsCertificateList* list, const char* text, size_t length, TlsErrorState* state);
size_t CountCertificates(TlsCertificateListRef list);

TlsVerifyResult MapVerifyFlags(uint32_t flags);
TlsVerifyResult VerifyWithDefaultCa(TlsCertificateListRef chain, const char* name, size_t nameLength,
                                    TlsCertificateVerifyCallback callback, void* userData, TlsErrorState* state);
TlsVerifyResult VerifyWithExplicitCa(TlsCertificateListRef chain, TlsCertificateListRef trusted, const char* name,
                                     size_t nameLength, TlsCertificateVerifyCallback callback, void* userData,
                                     TlsErrorState* state);

TlsContext* CreateServerContext(TlsProtocolRange range, const TlsContextCallbacks* callbacks, TlsCertificateListRef chain,
                                TlsKeyRef key, TlsErrorState* state);
TlsContext* CreateClientContext(TlsProtocolRange range, const TlsContextCallbacks* callbacks, const char* name,
                                size_t nameLength, TlsErrorState* state);
void RequireClientAuthentication(TlsContext* context, TlsCertificateListRef caList, TlsErrorState* state);
void SetCertificateCallback(TlsContext* context, TlsCertificateCallback callback, void* userData, TlsErrorState* state);
void SetTraceCallback(TlsContext* context, TlsTraceCallback callback, void* userData, TlsErrorState* state);
void SetVerifyCallback(TlsContext* context, TlsVerifyCallback callback, void* userData, TlsErrorState* state);
void SetSupportedCipherSuites(TlsContext* context, const uint32_t* suites, size_t count, TlsErrorState* state);
uint32_t GetCipherSuite(TlsContext* context, TlsErrorState* state);
TlsProtocol GetProtocol(TlsContext* context, TlsErrorState* state);
TlsVerifyResult ProcessHandshake(TlsContext* context, TlsErrorState* state);
size_t Read(TlsContext* context, uint8_t* buffer, size_t length, TlsErrorState* state);
size_t Write(TlsContext* context, const uint8_t* data, size_t length, TlsErrorState* state);
void NotifyClose(TlsContext* context, TlsErrorState* state);
void FreeContext(TlsContext* context);

void GenerateRandomBytes(uint8_t* buffer, size_t length, TlsErrorState* state);
}

// A work buffer of the asked size: on the stack up to kStackBytes, else from the temporary
// allocator; released with the object. Data is null only when length is 0.
class TlsWorkBuffer
{
public:
    static constexpr size_t kStackBytes = 1999;

    explicit TlsWorkBuffer(size_t length);
    ~TlsWorkBuffer();
    TlsWorkBuffer(const TlsWorkBuffer&) = delete;
    TlsWorkBuffer& operator=(const TlsWorkBuffer&) = delete;

    uint8_t* Data() { return m_Data; }
    char* Chars() { return reinterpret_cast<char*>(m_Data); }
    size_t Size() const { return m_Size; }

private:
    uint8_t m_Stack[kStackBytes];
    uint8_t* m_Data;
    size_t m_Size;
};
