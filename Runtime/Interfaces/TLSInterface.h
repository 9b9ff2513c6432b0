#pragma once
// The engine's TLS layer as one flat table of plain functions over mbed TLS: keys, certificate
// lists, chain verification, client and server connections over caller-supplied byte streams,
// and random bytes. Nothing throws or returns a status: each operation takes a caller-owned
// TlsErrorState, does nothing once that record holds an error, and records its first failure.
// Keys, lists and contexts are used by one thread at a time; the shared random generator is
// safe from any thread; the table is immutable once filled.
#include <cstddef>
#include <cstdint>

struct TlsErrorState
{
    uint32_t magic;
    uint32_t code;
    uint64_t reserved;
};
static_assert(sizeof(TlsErrorState) == 16);

constexpr uint32_t TlsErrorStateMagic = 0x6CBFAC7;

enum TlsErrorCode : uint32_t
{
    TlsErrorCode_Success = 0,
    TlsErrorCode_InvalidArgument = 1,
    TlsErrorCode_InvalidFormat = 2,
    TlsErrorCode_InvalidPassword = 3,
    TlsErrorCode_InvalidState = 4,
    TlsErrorCode_BufferOverflow = 5,
    TlsErrorCode_InternalError = 7,
    TlsErrorCode_EntropySourceFailed = 9,
    TlsErrorCode_StreamClosed = 10,
    TlsErrorCode_WouldBlock = 0x100001,
    TlsErrorCode_CallbackUnknownError = 0x100004,
};

// Refs are addresses of the underlying objects, or TlsInvalidHandle.
typedef uint64_t TlsKeyRef;
typedef uint64_t TlsCertificateListRef;
typedef uint64_t TlsCertificateRef;
constexpr uint64_t TlsInvalidHandle = 1;

struct TlsKey;
struct TlsCertificateList;
struct TlsContext;

enum TlsProtocol : uint32_t
{
    TlsProtocol_TLS1_0 = 0,
    TlsProtocol_TLS1_1 = 1,
    TlsProtocol_TLS1_2 = 2,
    TlsProtocol_Unknown = 3,
};

struct TlsProtocolRange
{
    uint32_t min;
    uint32_t max;
};

constexpr uint32_t TlsInvalidCipherSuite = 0xFFFFFF;

typedef uint32_t TlsVerifyResult;
constexpr TlsVerifyResult TlsVerifyResult_Success = 0;
constexpr TlsVerifyResult TlsVerifyResult_Expired = 0x1;
constexpr TlsVerifyResult TlsVerifyResult_Revoked = 0x2;
constexpr TlsVerifyResult TlsVerifyResult_NameMismatch = 0x4;
constexpr TlsVerifyResult TlsVerifyResult_NotTrusted = 0x8;
constexpr TlsVerifyResult TlsVerifyResult_UnknownError = 0x08000000;
constexpr TlsVerifyResult TlsVerifyResult_NotDone = 0x80000000;
constexpr TlsVerifyResult TlsVerifyResult_FatalError = 0xFFFFFFFF;

// Stream callbacks: the number of bytes read or written; WouldBlock raised on the state when no
// data or room is available now.
typedef size_t (*TlsReadCallback)(void* userData, uint8_t* buffer, size_t bufferLength, TlsErrorState* state);
typedef size_t (*TlsWriteCallback)(void* userData, const uint8_t* data, size_t length, TlsErrorState* state);

struct TlsContextCallbacks
{
    TlsReadCallback read;
    TlsWriteCallback write;
    void* userData;
};

// Chooses the chain and key to present to the peer; both outputs come preset to TlsInvalidHandle.
typedef void (*TlsCertificateCallback)(void* userData, TlsContext* context, const char* name, size_t nameLength,
                                       const uint8_t* const* caNames, size_t caNameCount,
                                       TlsCertificateListRef* chain, TlsKeyRef* key, TlsErrorState* state);
// Decides on the peer's chain (its first certificate is the peer's own).
typedef TlsVerifyResult (*TlsVerifyCallback)(void* userData, TlsCertificateListRef chain, TlsErrorState* state);
typedef void (*TlsTraceCallback)(void* userData, TlsContext* context, const char* text, size_t textLength);
// Decides on one certificate of a verified chain, given what the library found for it.
typedef TlsVerifyResult (*TlsCertificateVerifyCallback)(void* userData, TlsCertificateRef certificate,
                                                        TlsVerifyResult resultSoFar, TlsErrorState* state);

// The table, in its fixed order: two values, then 31 functions.
struct TlsInterface
{
    uint64_t InvalidHandle;
    TlsProtocolRange DefaultProtocolRange;

    TlsErrorState (*CreateErrorState)();
    void (*RaiseError)(TlsErrorState* state, uint32_t code);

    TlsKeyRef (*GetKeyRef)(TlsKey* key, TlsErrorState* state);
    TlsKey* (*ParseKeyDer)(const uint8_t* buffer, size_t length, const char* password, size_t passwordLength, TlsErrorState* state);
    TlsKey* (*ParseKeyPem)(const char* text, size_t length, const char* password, size_t passwordLength, TlsErrorState* state);
    void (*FreeKey)(TlsKey* key);

    size_t (*ExportCertificateDer)(TlsCertificateRef certificate, uint8_t* buffer, size_t bufferLength, TlsErrorState* state);
    TlsCertificateListRef (*GetCertificateListRef)(TlsCertificateList* list, TlsErrorState* state);
    TlsCertificateRef (*GetCertificate)(TlsCertificateListRef list, size_t index, TlsErrorState* state);
    TlsCertificateList* (*CreateCertificateList)(TlsErrorState* state);
    void (*AppendCertificate)(TlsCertificateList* list, TlsCertificateRef certificate, TlsErrorState* state);
    void (*AppendCertificateDer)(TlsCertificateList* list, const uint8_t* buffer, size_t length, TlsErrorState* state);
    size_t (*AppendCertificatePem)(TlsCertificateList* list, const char* text, size_t length, TlsErrorState* state);
    void (*FreeCertificateList)(TlsCertificateList* list);

    TlsVerifyResult (*VerifyWithDefaultCa)(TlsCertificateListRef chain, const char* name, size_t nameLength,
                                           TlsCertificateVerifyCallback callback, void* userData, TlsErrorState* state);
    TlsVerifyResult (*VerifyWithExplicitCa)(TlsCertificateListRef chain, TlsCertificateListRef trusted, const char* name,
                                            size_t nameLength, TlsCertificateVerifyCallback callback, void* userData,
                                            TlsErrorState* state);

    TlsContext* (*CreateServerContext)(TlsProtocolRange range, const TlsContextCallbacks* callbacks,
                                       TlsCertificateListRef chain, TlsKeyRef key, TlsErrorState* state);
    TlsContext* (*CreateClientContext)(TlsProtocolRange range, const TlsContextCallbacks* callbacks, const char* name,
                                       size_t nameLength, TlsErrorState* state);
    void (*RequireClientAuthentication)(TlsContext* context, TlsCertificateListRef caList, TlsErrorState* state);
    void (*SetCertificateCallback)(TlsContext* context, TlsCertificateCallback callback, void* userData, TlsErrorState* state);
    void (*SetTraceCallback)(TlsContext* context, TlsTraceCallback callback, void* userData, TlsErrorState* state);
    void (*SetVerifyCallback)(TlsContext* context, TlsVerifyCallback callback, void* userData, TlsErrorState* state);
    void (*SetSupportedCipherSuites)(TlsContext* context, const uint32_t* suites, size_t count, TlsErrorState* state);
    uint32_t (*GetCipherSuite)(TlsContext* context, TlsErrorState* state);
    TlsProtocol (*GetProtocol)(TlsContext* context, TlsErrorState* state);
    TlsVerifyResult (*ProcessHandshake)(TlsContext* context, TlsErrorState* state);
    size_t (*Read)(TlsContext* context, uint8_t* buffer, size_t length, TlsErrorState* state);
    size_t (*Write)(TlsContext* context, const uint8_t* data, size_t length, TlsErrorState* state);
    void (*NotifyClose)(TlsContext* context, TlsErrorState* state);
    void (*FreeContext)(TlsContext* context);

    void (*GenerateRandomBytes)(uint8_t* buffer, size_t length, TlsErrorState* state);
};
static_assert(sizeof(TlsInterface) == 2 * 8 + 31 * sizeof(void*));

// The one table; the first call fills it.
const TlsInterface* GetTlsInterface();

// The functions the web transport calls directly; the list ones are the table's own.
namespace tls
{
TlsCertificateList* ParseCertificateListDer(const uint8_t* buffer, size_t length, TlsErrorState* state);
TlsCertificateListRef GetCertificateListRef(TlsCertificateList* list, TlsErrorState* state);
void FreeCertificateList(TlsCertificateList* list);
}

// The boot option holding the default private-key password (a GUID text).
constexpr char kTlsDefaultKeyPasswordOption[] = "tls-default-key-password";
