// Client and server connections over the caller's byte streams, with the library's verdict on
// the peer replaced by the layer's own verification.
#include "Modules/TLS/TlsObjects.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include <mbedtls/debug.h>
#include <mbedtls/ssl_ciphersuites.h>
#include <cstring>

namespace
{
// The DER of a private key fits this buffer.
constexpr size_t kKeyExportBytes = 5679;
constexpr int kTraceThreshold = 4;

bool IsServer(const TlsContext* context)
{
    return context->config.endpoint == MBEDTLS_SSL_IS_SERVER;
}

// Lets the library send through the caller's write callback. WouldBlock becomes the library's
// want-write code, which keeps the connection resumable; any other error becomes -1 and ends up as
// InternalError in the layer's result.
int SendAdapter(void* data, const unsigned char* buffer, size_t length)
{
    TlsContext* context = static_cast<TlsContext*>(data);
    TlsErrorState local = tls::CreateErrorState();
    const size_t written = context->write(context->streamUserData, buffer, length, &local);
    if (local.code == TlsErrorCode_WouldBlock)
        return tls::kLibraryWantWrite;
    if (!tls::IsUsable(&local))
        return -1;
    return int(written);
}

// The receiving side of SendAdapter. A read of 0 bytes without an error is passed on as 0, which
// the library takes as the end of the stream, so a callback with no data yet has to raise
// WouldBlock instead.
int ReceiveAdapter(void* data, unsigned char* buffer, size_t length)
{
    TlsContext* context = static_cast<TlsContext*>(data);
    TlsErrorState local = tls::CreateErrorState();
    const size_t read = context->read(context->streamUserData, buffer, length, &local);
    if (local.code == TlsErrorCode_WouldBlock)
        return tls::kLibraryWantRead;
    if (!tls::IsUsable(&local))
        return -1;
    return int(read);
}

// The library's verification callback of every context: certificates above the leaf pass, and
// the leaf (called last) is decided by the context's callback or the system store.
int VerifyAdapter(void* data, mbedtls_x509_crt* certificate, int depth, uint32_t* flags)
{
    // The library calls this from the top of the chain down to the leaf at depth 0. Clearing the
    // flags drops its own findings on the upper certificates, which were made against the CA chain
    // set in the config.
    if (depth != 0)
    {
        *flags = 0;
        return 0;
    }
    TlsContext* context = static_cast<TlsContext*>(data);
    TlsErrorState local = tls::CreateErrorState();
    TlsVerifyResult result;
    // The leaf is the head of the chain the peer sent, so its reference also lets the verifier
    // walk to the certificates behind it.
    if (context->verifyCallback != nullptr)
        result = context->verifyCallback(context->verifyUserData, tls::RefOf(certificate), &local);
    else
        result = tls::VerifyWithDefaultCa(tls::RefOf(certificate), context->name, context->nameLength, nullptr, nullptr,
                                          &local);
    // Kept for ProcessHandshake, which returns it once the handshake is over. If the callback
    // raised an error, its returned result is not used and FatalError is stored.
    context->lastVerifyResult = tls::IsUsable(&local) ? result : TlsVerifyResult_FatalError;
    *flags = result != 0 ? MBEDTLS_X509_BADCERT_OTHER : 0;
    // Flags report a certificate that was judged and refused, while a non-zero return tells the
    // library that the check itself failed and ends the handshake.
    return tls::IsUsable(&local) ? 0 : -1;
}

// Runs on a server when the client's hello carries a server name, and lets the certificate
// callback choose the identity for that name. The name is not null-terminated, so its length goes
// with it. An error or a missing handle returns -1, which fails the handshake.
int ServerNameAdapter(void* data, mbedtls_ssl_context* ssl, const unsigned char* name, size_t length)
{
    TlsContext* context = static_cast<TlsContext*>(data);
    TlsErrorState local = tls::CreateErrorState();
    TlsCertificateListRef chain = TlsInvalidHandle;
    TlsKeyRef key = TlsInvalidHandle;
    context->certificateCallback(context->certificateUserData, context, reinterpret_cast<const char*>(name), length,
                                 nullptr, 0, &chain, &key, &local);
    if (chain == TlsInvalidHandle || key == TlsInvalidHandle || !tls::IsUsable(&local))
        return -1;
    // The library stores these pointers for the current handshake without copying, so the
    // callback's chain and key must stay alive until it ends.
    return mbedtls_ssl_set_hs_own_cert(ssl, tls::CertificateOf(chain), &reinterpret_cast<TlsKey*>(uintptr_t(key))->pk);
}

// Passes on the message text only; the level, source file and line that the library supplies are
// dropped.
void TraceAdapter(void* data, int, const char*, int, const char* text)
{
    TlsContext* context = static_cast<TlsContext*>(data);
    context->traceCallback(context->traceUserData, context, text, strlen(text));
}

// The context comes from raw allocation and no constructor runs, so every field is set here. After
// this, DestroyContext can run on a context at any later stage of its making, which the error
// paths of CreateContext and HandOut rely on. A new field with a pointer or a library object needs
// a line in both functions.
void InitContext(TlsContext* context, const TlsContextCallbacks* callbacks)
{
    context->read = callbacks->read;
    context->write = callbacks->write;
    context->streamUserData = callbacks->userData;
    context->name = nullptr;
    context->nameLength = 0;
    context->certificateCallback = nullptr;
    context->certificateUserData = nullptr;
    context->lastVerifyResult = TlsVerifyResult_NotDone;
    context->verifyCallback = nullptr;
    context->verifyUserData = nullptr;
    context->traceCallback = nullptr;
    context->traceUserData = nullptr;
    context->closed = false;
    context->cipherSuites = nullptr;
    mbedtls_ssl_init(&context->ssl);
    mbedtls_ssl_config_init(&context->config);
    mbedtls_x509_crt_init(&context->ownChain.chain);
    mbedtls_pk_init(&context->ownKey.pk);
    mbedtls_x509_crt_init(&context->clientCaChain.chain);
}

// The config and the library context hold pointers to the chains and the key, not copies. Nothing
// may use the connection between these calls, and their free functions do not touch the
// certificates again.
void DestroyContext(TlsContext* context)
{
    mbedtls_x509_crt_free(&context->clientCaChain.chain);
    mbedtls_pk_free(&context->ownKey.pk);
    mbedtls_x509_crt_free(&context->ownChain.chain);
    mbedtls_ssl_free(&context->ssl);
    mbedtls_ssl_config_free(&context->config);
    if (context->name != nullptr)
        ZELKO_FREE(kMemSecure, context->name);
    if (context->cipherSuites != nullptr)
        ZELKO_FREE(kMemSecure, context->cipherSuites);
}

// Counterpart of the raw allocation in CreateContext: the members are released by hand, then the
// memory itself, with no destructor call.
void ReleaseContext(TlsContext* context)
{
    DestroyContext(context);
    ZELKO_FREE(kMemSecure, context);
}

// Expects min and max already compared by CreateContext, so only the upper bound is checked here.
// The values are unsigned, which rules out anything below zero.
bool ConfigureVersion(TlsContext* context, uint32_t min, uint32_t max, TlsErrorState* state)
{
    if (min > TlsProtocol_TLS1_2)
    {
        tls::Raise(state, TlsErrorCode_InvalidArgument, min);
        return false;
    }
    // TLS versions are numbered as minor versions of SSL 3, one above the layer's own value: 2
    // becomes minor version 3, which is TLS 1.2. GetProtocol maps the other way.
    mbedtls_ssl_conf_min_version(&context->config, MBEDTLS_SSL_MAJOR_VERSION_3, int(min + 1));
    if (max > TlsProtocol_TLS1_2)
    {
        tls::Raise(state, TlsErrorCode_InvalidArgument, max);
        return false;
    }
    mbedtls_ssl_conf_max_version(&context->config, MBEDTLS_SSL_MAJOR_VERSION_3, int(max + 1));
    return true;
}

// Shared by client and server. It builds a context with streams, generator, versions and
// verification in place; the caller then adds the identity or the host name. Every failure after
// the allocation releases the context, so the result is a working context or null.
TlsContext* CreateContext(int endpoint, TlsProtocolRange range, const TlsContextCallbacks* callbacks, TlsErrorState* state)
{
    if (range.max < range.min || callbacks == nullptr || callbacks->read == nullptr || callbacks->write == nullptr)
    {
        tls::Raise(state, TlsErrorCode_InvalidArgument);
        return nullptr;
    }
    if (!tls::IsUsable(state))
        return nullptr;
    TlsSharedContext& shared = GetTlsSharedContext();
    // A generator that was never seeded must not give a connection its keys.
    if (shared.seedResult != 0)
    {
        tls::Raise(state, TlsErrorCode_EntropySourceFailed, tls::LibraryCode(shared.seedResult));
        return nullptr;
    }
    TlsContext* context = static_cast<TlsContext*>(ZELKO_MALLOC_ALIGNED(kMemSecure, sizeof(TlsContext), 16));
    InitContext(context, callbacks);
    int result = mbedtls_ssl_config_defaults(&context->config, endpoint, MBEDTLS_SSL_TRANSPORT_STREAM,
                                             MBEDTLS_SSL_PRESET_DEFAULT);
    if (result != 0)
    {
        tls::Raise(state, TlsErrorCode_InternalError, tls::LibraryCode(result));
        ReleaseContext(context);
        return nullptr;
    }
    // The generator is shared by all contexts and the config keeps only its address, so the shared
    // context must outlive every connection.
    mbedtls_ssl_conf_rng(&context->config, &mbedtls_ctr_drbg_random, &shared.drbg);
    if (!ConfigureVersion(context, range.min, range.max, state))
    {
        ReleaseContext(context);
        return nullptr;
    }
    // A client requires verification by default, and the library fails that when no CA chain is
    // set at all. The shared chain meets this demand, and VerifyAdapter gives the verdict.
    mbedtls_ssl_conf_ca_chain(&context->config, &shared.emptyCaChain, nullptr);
    mbedtls_ssl_conf_verify(&context->config, &VerifyAdapter, context);
    // The adapters get the context's address as their user data, so a context must stay at the
    // address where it was made.
    mbedtls_ssl_set_bio(&context->ssl, context, &SendAdapter, &ReceiveAdapter, nullptr);
    // A context whose set-up failed has no working state: it is not handed out.
    result = mbedtls_ssl_setup(&context->ssl, &context->config);
    if (result != 0)
    {
        tls::Raise(state, TlsErrorCode_InternalError, tls::LibraryCode(result));
        ReleaseContext(context);
        return nullptr;
    }
    return context;
}

// Moves the key's DER to the start of the buffer; 0 with the error raised when it fails.
size_t ExportKeyDer(TlsKey* key, uint8_t* buffer, size_t size, TlsErrorState* state)
{
    // The library writes the DER at the end of the buffer. A key of 1200 bytes in 5679 starts at
    // offset 4479 and is moved to offset 0. The two ranges can overlap for a longer key, hence
    // memmove.
    const int written = mbedtls_pk_write_key_der(&key->pk, buffer, size);
    if (written <= 0)
    {
        const uint32_t code = written == MBEDTLS_ERR_ASN1_BUF_TOO_SMALL ? TlsErrorCode_BufferOverflow : TlsErrorCode_InternalError;
        tls::Raise(state, code, tls::LibraryCode(written));
        return 0;
    }
    memmove(buffer, buffer + size - size_t(written), size_t(written));
    return size_t(written);
}

bool IsHandshakeOver(const TlsContext* context)
{
    return context->ssl.state == MBEDTLS_SSL_HANDSHAKE_OVER;
}

// Read, Write, NotifyClose and the connection queries work only on an established connection.
bool CheckContextReady(TlsContext* context, TlsErrorState* state)
{
    if (context == nullptr)
    {
        tls::Raise(state, TlsErrorCode_InvalidArgument);
        return false;
    }
    if (!tls::IsUsable(state))
        return false;
    if (!IsHandshakeOver(context))
    {
        tls::Raise(state, TlsErrorCode_InvalidState);
        return false;
    }
    if (context->closed)
    {
        tls::Raise(state, TlsErrorCode_StreamClosed);
        return false;
    }
    return true;
}

// A constructor's last step: a context whose making raised an error is not handed out.
TlsContext* HandOut(TlsContext* context, TlsErrorState* state)
{
    if (tls::IsUsable(state))
        return context;
    ReleaseContext(context);
    return nullptr;
}

// Parses every node of the list that holds a certificate again into chain; InternalError on a failure.
void CopyCertificates(mbedtls_x509_crt* chain, TlsCertificateListRef list, TlsErrorState* state)
{
    for (const mbedtls_x509_crt* node = tls::CertificateOf(list); node != nullptr && tls::IsUsable(state); node = node->next)
    {
        // The head of an empty list has no data, and parsing it would raise an error; an empty
        // list therefore adds nothing and raises nothing.
        if (node->raw.len == 0)
            continue;
        const int result = mbedtls_x509_crt_parse_der(chain, node->raw.p, node->raw.len);
        if (result != 0)
            tls::Raise(state, TlsErrorCode_InternalError, tls::LibraryCode(result));
    }
}

// A callback is set on a context only with a usable record; a null one is refused.
bool CanSetCallback(const TlsContext* context, const void* callback, TlsErrorState* state)
{
    if (!tls::IsUsable(state))
        return false;
    if (context == nullptr || callback == nullptr)
    {
        tls::Raise(state, TlsErrorCode_InvalidArgument);
        return false;
    }
    return true;
}

// Turns the result of a library read or write into a byte count and a record. Zero or more is the
// count itself; a negative code gives 0 with an error, so callers must look at the record to tell
// an empty result from a failure.
size_t MapIoResult(TlsContext* context, int result, TlsErrorState* state)
{
    if (result >= 0)
        return size_t(result);
    if (result == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY)
    {
        // After the peer's close message, CheckContextReady refuses further calls without asking
        // the library again.
        context->closed = true;
        tls::Raise(state, TlsErrorCode_StreamClosed);
    }
    else if (result == tls::kLibraryWantRead || result == tls::kLibraryWantWrite)
        tls::Raise(state, TlsErrorCode_WouldBlock);
    else
        tls::Raise(state, TlsErrorCode_InternalError, tls::LibraryCode(result));
    return 0;
}
}

namespace tls
{
// Makes a server with its own copies of the chain and the key, so both handles can be freed once
// this returns. Each step runs only while the record is usable, and HandOut releases the context
// if one of them failed.
TlsContext* CreateServerContext(TlsProtocolRange range, const TlsContextCallbacks* callbacks, TlsCertificateListRef chain,
                                TlsKeyRef key, TlsErrorState* state)
{
    if (chain == TlsInvalidHandle || key == TlsInvalidHandle)
    {
        Raise(state, TlsErrorCode_InvalidArgument);
        return nullptr;
    }
    TlsContext* context = CreateContext(MBEDTLS_SSL_IS_SERVER, range, callbacks, state);
    if (context == nullptr)
        return nullptr;
    CopyCertificates(&context->ownChain.chain, chain, state);
    if (IsUsable(state))
    {
        uint8_t* work = static_cast<uint8_t*>(ZELKO_MALLOC(kMemTempAlloc, kKeyExportBytes));
        const size_t derLength = ExportKeyDer(reinterpret_cast<TlsKey*>(uintptr_t(key)), work, kKeyExportBytes, state);
        if (derLength != 0)
        {
            // Writing the key as DER and parsing it back is how it is copied. A length of 0 means
            // that ExportKeyDer has already raised the error.
            const int result = mbedtls_pk_parse_key(&context->ownKey.pk, work, derLength, nullptr, 0);
            if (result != 0)
                Raise(state, TlsErrorCode_InternalError, LibraryCode(result));
        }
        // The whole buffer is wiped, not just the first derLength bytes, because moving the DER to
        // the front leaves key bytes at the end. This has to happen before the memory is freed.
        mbedtls_platform_zeroize(work, kKeyExportBytes);
        ZELKO_FREE(kMemTempAlloc, work);
    }
    if (IsUsable(state))
    {
        // The config stores pointers to the chain and the key, which is why they have to be the
        // context's own members and not the caller's objects.
        const int result = mbedtls_ssl_conf_own_cert(&context->config, &context->ownChain.chain, &context->ownKey.pk);
        if (result != 0)
            Raise(state, TlsErrorCode_InternalError, LibraryCode(result));
    }
    return HandOut(context, state);
}

TlsContext* CreateClientContext(TlsProtocolRange range, const TlsContextCallbacks* callbacks, const char* name,
                                size_t nameLength, TlsErrorState* state)
{
    if (name == nullptr)
    {
        Raise(state, TlsErrorCode_InvalidArgument);
        return nullptr;
    }
    TlsContext* context = CreateContext(MBEDTLS_SSL_IS_CLIENT, range, callbacks, state);
    if (context == nullptr)
        return nullptr;
    // The name arrives with a length and need not be terminated, but the library wants a C string:
    // 11 characters take 12 bytes. The copy also serves VerifyAdapter and the certificate callback
    // during the handshake.
    context->name = static_cast<char*>(ZELKO_MALLOC_ALIGNED(kMemSecure, nameLength + 1, 16));
    memcpy(context->name, name, nameLength);
    context->name[nameLength] = '\0';
    context->nameLength = nameLength;
    // The library sends this name to the server in its hello and uses it as the expected name in
    // its own certificate check.
    const int result = mbedtls_ssl_set_hostname(&context->ssl, context->name);
    if (result != 0)
        Raise(state, TlsErrorCode_InternalError, LibraryCode(result));
    return HandOut(context, state);
}

// Makes a server ask for a client certificate and fail the handshake without one; by default it
// asks for none. Call it before the handshake starts. A second call adds its certificates to those
// of the first.
void RequireClientAuthentication(TlsContext* context, TlsCertificateListRef caList, TlsErrorState* state)
{
    if (!IsUsable(state))
        return;
    if (context == nullptr || caList == TlsInvalidHandle || !IsServer(context))
    {
        Raise(state, TlsErrorCode_InvalidArgument);
        return;
    }
    CopyCertificates(&context->clientCaChain.chain, caList, state);
    if (!IsUsable(state))
        return;
    // Set only after the whole list was copied, so a failed copy leaves the config with its former
    // CA chain and mode.
    mbedtls_ssl_conf_ca_chain(&context->config, &context->clientCaChain.chain, nullptr);
    mbedtls_ssl_conf_authmode(&context->config, MBEDTLS_SSL_VERIFY_REQUIRED);
}

// The callback is reached in two ways. A server calls it through ServerNameAdapter, so only for
// clients that send a name, and others get the chain given at creation. A client calls it from
// ProcessHandshake when the server asks for a certificate.
void SetCertificateCallback(TlsContext* context, TlsCertificateCallback callback, void* userData, TlsErrorState* state)
{
    if (!CanSetCallback(context, reinterpret_cast<const void*>(callback), state))
        return;
    context->certificateCallback = callback;
    context->certificateUserData = userData;
    if (IsServer(context))
        mbedtls_ssl_conf_sni(&context->config, &ServerNameAdapter, context);
}

void SetTraceCallback(TlsContext* context, TlsTraceCallback callback, void* userData, TlsErrorState* state)
{
    if (!CanSetCallback(context, reinterpret_cast<const void*>(callback), state))
        return;
    context->traceCallback = callback;
    context->traceUserData = userData;
    // The threshold is a global of the library, not part of this context, so setting it here
    // affects every context that has a trace callback.
    mbedtls_debug_set_threshold(kTraceThreshold);
    mbedtls_ssl_conf_dbg(&context->config, &TraceAdapter, context);
}

// From then on the callback decides about the leaf in place of VerifyWithDefaultCa. It must be set
// before the handshake reaches the peer's certificate to have an effect.
void SetVerifyCallback(TlsContext* context, TlsVerifyCallback callback, void* userData, TlsErrorState* state)
{
    if (!CanSetCallback(context, reinterpret_cast<const void*>(callback), state))
        return;
    context->verifyCallback = callback;
    context->verifyUserData = userData;
}

void SetSupportedCipherSuites(TlsContext* context, const uint32_t* suites, size_t count, TlsErrorState* state)
{
    if (!IsUsable(state))
        return;
    if (context == nullptr || suites == nullptr || count == 0)
    {
        Raise(state, TlsErrorCode_InvalidArgument);
        return;
    }
    // All entries are checked before the old list is freed, so a refused call leaves the previous
    // suites in force.
    for (size_t i = 0; i < count; ++i)
    {
        if (suites[i] == TlsInvalidCipherSuite)
        {
            Raise(state, TlsErrorCode_InvalidArgument);
            return;
        }
    }
    if (context->cipherSuites != nullptr)
        ZELKO_FREE(kMemSecure, context->cipherSuites);
    static_assert(sizeof(int) == sizeof(uint32_t));
    // The library reads the suites up to a zero entry, so the list gets one more: two suites take
    // three ints, with 0 at index 2.
    context->cipherSuites = static_cast<int*>(ZELKO_MALLOC_ALIGNED(kMemSecure, (count + 1) * sizeof(int), 16));
    for (size_t i = 0; i < count; ++i)
        context->cipherSuites[i] = int(suites[i]);
    context->cipherSuites[count] = 0;
    // The config keeps the pointer without copying, so the list belongs to the context and lives
    // until it is replaced or the context is destroyed. This call must follow the free above, as
    // the config still holds the old address until then.
    mbedtls_ssl_conf_ciphersuites(&context->config, context->cipherSuites);
}

uint32_t GetCipherSuite(TlsContext* context, TlsErrorState* state)
{
    if (!CheckContextReady(context, state))
        return TlsInvalidCipherSuite;
    // The negotiated suite is asked for by name and the name is turned back into its number, the
    // form SetSupportedCipherSuites takes.
    const char* name = mbedtls_ssl_get_ciphersuite(&context->ssl);
    return name != nullptr ? uint32_t(mbedtls_ssl_get_ciphersuite_id(name)) : TlsInvalidCipherSuite;
}

TlsProtocol GetProtocol(TlsContext* context, TlsErrorState* state)
{
    if (!CheckContextReady(context, state))
        return TlsProtocol_Unknown;
    switch (context->ssl.minor_ver)
    {
        case MBEDTLS_SSL_MINOR_VERSION_1: return TlsProtocol_TLS1_0;
        case MBEDTLS_SSL_MINOR_VERSION_2: return TlsProtocol_TLS1_1;
        case MBEDTLS_SSL_MINOR_VERSION_3: return TlsProtocol_TLS1_2;
        default: return TlsProtocol_Unknown;
    }
}

// Runs the handshake until it ends, blocks or fails. FatalError is also returned when it merely
// would block, so the caller must read the record: on WouldBlock it calls again with a fresh
// record, since the loop does not start with a used one. Once the handshake is over, each call
// returns the stored verdict, which stays NotDone if no peer certificate was verified.
TlsVerifyResult ProcessHandshake(TlsContext* context, TlsErrorState* state)
{
    if (context == nullptr)
    {
        Raise(state, TlsErrorCode_InvalidArgument);
        return TlsVerifyResult_FatalError;
    }
    while (IsUsable(state))
    {
        if (IsHandshakeOver(context))
            return context->lastVerifyResult;
        // Single steps are used instead of the library's full handshake call, because the
        // certificate callback below has to run between two states.
        const int result = mbedtls_ssl_handshake_step(&context->ssl);
        if (result != 0)
        {
            const bool again = result == kLibraryWantRead || result == kLibraryWantWrite;
            Raise(state, again ? TlsErrorCode_WouldBlock : TlsErrorCode_InternalError, LibraryCode(result));
            break;
        }
        // The server asked for a client certificate: the callback chooses it before the client answers.
        if (context->certificateCallback != nullptr && !IsServer(context) &&
            context->ssl.state == MBEDTLS_SSL_SERVER_HELLO_DONE && context->ssl.client_auth != 0)
        {
            TlsCertificateListRef chain = TlsInvalidHandle;
            TlsKeyRef key = TlsInvalidHandle;
            context->certificateCallback(context->certificateUserData, context, context->name, context->nameLength,
                                         nullptr, 0, &chain, &key, state);
            if (!IsUsable(state))
                break;
            if (chain == TlsInvalidHandle || key == TlsInvalidHandle)
            {
                Raise(state, TlsErrorCode_InvalidArgument);
                break;
            }
            // Only pointers are stored here, so the chain and key chosen by the callback must live
            // as long as the connection uses them.
            const int own = mbedtls_ssl_conf_own_cert(&context->config, CertificateOf(chain),
                                                      &reinterpret_cast<TlsKey*>(uintptr_t(key))->pk);
            if (own != 0)
                Raise(state, TlsErrorCode_InternalError, LibraryCode(own));
        }
    }
    return TlsVerifyResult_FatalError;
}

// Returns as soon as some data is there, which can be less than length. On WouldBlock the caller
// tries again later with a fresh record.
size_t Read(TlsContext* context, uint8_t* buffer, size_t length, TlsErrorState* state)
{
    if (buffer == nullptr)
    {
        Raise(state, TlsErrorCode_InvalidArgument);
        return 0;
    }
    // The state is checked before the length, so an empty read on a closed connection still
    // reports StreamClosed.
    if (!CheckContextReady(context, state) || length == 0)
        return 0;
    return MapIoResult(context, mbedtls_ssl_read(&context->ssl, buffer, length), state);
}

// One call may take only part of the data, as a record has a size limit: if 20000 bytes are given
// and 16384 returned, the caller sends the remaining 3616 itself. After WouldBlock the library
// expects the same data and length again.
size_t Write(TlsContext* context, const uint8_t* data, size_t length, TlsErrorState* state)
{
    if (data == nullptr)
    {
        Raise(state, TlsErrorCode_InvalidArgument);
        return 0;
    }
    // An empty write stops here, since the library would send an empty record for it.
    if (!CheckContextReady(context, state) || length == 0)
        return 0;
    return MapIoResult(context, mbedtls_ssl_write(&context->ssl, data, length), state);
}

// Sends the close message without waiting for the peer's. After success Read is refused too, so
// data still wanted from the peer has to be read first.
void NotifyClose(TlsContext* context, TlsErrorState* state)
{
    if (!CheckContextReady(context, state))
        return;
    const int result = mbedtls_ssl_close_notify(&context->ssl);
    if (result >= 0)
        context->closed = true;
    else if (result == kLibraryWantRead || result == kLibraryWantWrite)
        Raise(state, TlsErrorCode_WouldBlock);
    else
        Raise(state, TlsErrorCode_InternalError, LibraryCode(result));
}

// Sends nothing to the peer; a caller that wants an orderly end calls NotifyClose first. The
// stream behind the callbacks is left to the caller.
void FreeContext(TlsContext* context)
{
    if (context == nullptr)
        return;
    ReleaseContext(context);
}
}
