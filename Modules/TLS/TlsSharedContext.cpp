// The process-wide generator and empty CA chain every context shares, and random bytes from it.
#include "Modules/TLS/TlsObjects.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include <algorithm>

namespace
{
// The largest single request the generator accepts.
constexpr size_t kMaximumDraw = 1024;

LazyStaticObject<TlsSharedContext> s_SharedContext(kMemSecure, "TLS", "TlsSharedContext", false);

// The module's threading node. The library here is built with its own POSIX locks and without the
// hook that would take the engine's mutexes, so its locks serialize the shared generator and the
// node has nothing to install or remove.
void NoThreadingSetup(void*) {}
InitCleanupRegistry::Node s_ThreadingNode;
RegisterInitCleanup s_ThreadingRegistration(s_ThreadingNode, &NoThreadingSetup, &NoThreadingSetup, 0);
}

TlsSharedContext::TlsSharedContext()
{
    mbedtls_x509_crt_init(&emptyCaChain);
    mbedtls_ctr_drbg_init(&drbg);
    mbedtls_entropy_init(&entropy);
    seedResult = mbedtls_ctr_drbg_seed(&drbg, &mbedtls_entropy_func, &entropy, nullptr, 0);
}

TlsSharedContext::~TlsSharedContext()
{
    mbedtls_ctr_drbg_free(&drbg);
    mbedtls_entropy_free(&entropy);
    mbedtls_x509_crt_free(&emptyCaChain);
}

TlsSharedContext& GetTlsSharedContext()
{
    return s_SharedContext.GetOrCreate();
}

namespace tls
{
void GenerateRandomBytes(uint8_t* buffer, size_t length, TlsErrorState* state)
{
    if (!IsUsable(state))
        return;
    if (buffer == nullptr)
    {
        Raise(state, TlsErrorCode_InvalidArgument);
        return;
    }
    if (length == 0)
        return;
    TlsSharedContext& shared = GetTlsSharedContext();
    // A generator that was never seeded gives nothing.
    if (shared.seedResult != 0)
    {
        Raise(state, TlsErrorCode_EntropySourceFailed);
        return;
    }
    for (size_t done = 0; done < length;)
    {
        const size_t piece = std::min(kMaximumDraw, length - done);
        const int result = mbedtls_ctr_drbg_random(&shared.drbg, buffer + done, piece);
        if (result != 0)
        {
            const bool entropy = result == MBEDTLS_ERR_CTR_DRBG_ENTROPY_SOURCE_FAILED ||
                                 result == MBEDTLS_ERR_CTR_DRBG_REQUEST_TOO_BIG;
            Raise(state, entropy ? TlsErrorCode_EntropySourceFailed : TlsErrorCode_InternalError);
            return;
        }
        done += piece;
    }
}
}
