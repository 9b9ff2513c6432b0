/*
 * Checks a certificate chain against a file of trusted anchors, using mbedTLS for parsing and
 * verification. A trust object is created from copies of the caller's certificates, evaluated,
 * then queried for the completed chain and its anchor. Evaluation borrows the parsed store from a
 * shared, lock-protected cache, lets the library build the chain through a callback, and copies
 * that chain into the trust object before handing the store back. Results therefore outlive both
 * the store and the caller's inputs, and stay owned by the trust object.
 */
#include "Platform/Security/Security.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/TextFormatting.h"
#include <mbedtls/x509_crt.h>
#include <sys/stat.h>
#include <cstdlib>
#include <cstring>
#include <mutex>

struct SecCertificate
{
    mbedtls_x509_crt crt;
};

struct SecTrust
{
    SecTrust() : certificates(kMemSecure), chain(kMemSecure) {}
    // Own copies of the caller's certificates, with the leaf at index 0.
    dynamic_array<SecCertificate*> certificates;
    // Filled by evaluation: the chain the store completed, leaf first.
    dynamic_array<SecCertificate*> chain;
    // Switches the count and index getters from the supplied certificates to the built chain.
    bool evaluated = false;
    bool endsAtStoreAnchor = false;
};

namespace
{
// The parsed store of one file version. Replaced when the file (or the path) changes; a store
// still in use by an evaluation stays alive through its reference count.
struct TrustStore
{
    // Head of the library's linked list; the first certificate sits in this struct itself and the
    // rest hang off its next pointer.
    mbedtls_x509_crt anchors;
    char path[4096];
    struct timespec modified;
    off_t size;
    bool userChosen;
    // A plain integer, so it changes under the cache's lock. The cache holds one reference and
    // each running evaluation another.
    int references;
};

void ReleaseStore(TrustStore* store)
{
    mbedtls_x509_crt_free(&store->anchors);
    ZELKO_DELETE(store, kMemSecure);
}

// The store last read; evaluations in flight hold references of their own.
struct TrustStoreCache
{
    // Gives up only the cache's own reference.
    ~TrustStoreCache()
    {
        if (current != nullptr && --current->references == 0)
            ReleaseStore(current);
    }
    // Guards the current pointer and the reference counts of stores, including those already
    // replaced in the cache.
    std::mutex lock;
    TrustStore* current = nullptr;
};
LazyStaticObject<TrustStoreCache> s_TrustStoreCache(kMemSecure, "Security", "TrustStoreCache", false);

// Drops a reference taken by AcquireStore; the cache's lock is held.
void DropReference(TrustStore* store)
{
    if (--store->references == 0)
        ReleaseStore(store);
}

// The store for the present path, read again when the file changed; null when it cannot be read.
TrustStore* AcquireStore()
{
    const char* path = GetTrustStorePath();
    struct stat info;
    ZELKO_FAIL_IF(stat(path, &info) != 0 || !S_ISREG(info.st_mode), nullptr, "The trust store \"%s\" cannot be read", path);
    TrustStoreCache& cache = s_TrustStoreCache.GetOrCreate();
    std::lock_guard<std::mutex> guard(cache.lock);
    TrustStore* current = cache.current;
    // Path, size and modification time down to the nanosecond must all match, otherwise the file
    // is parsed again.
    if (current != nullptr && strcmp(current->path, path) == 0 && current->size == info.st_size &&
        current->modified.tv_sec == info.st_mtim.tv_sec && current->modified.tv_nsec == info.st_mtim.tv_nsec)
    {
        ++current->references;
        return current;
    }
    // Must precede the strcpy below: the buffer takes 4095 characters plus the terminator. The
    // sizeof never dereferences current, which may be null here.
    ZELKO_FAIL_IF(strlen(path) >= sizeof(current->path), nullptr, "The trust store's path is too long");
    TrustStore* store = ZELKO_NEW(TrustStore, kMemSecure)();
    mbedtls_x509_crt_init(&store->anchors);
    strcpy(store->path, path);
    store->modified = info.st_mtim;
    store->size = info.st_size;
    // Decided by comparing paths, so SSL_CERT_FILE naming the system store itself does not count
    // as a user's choice.
    store->userChosen = strcmp(path, kSystemTrustStorePath) != 0;
    store->references = 1;
    // A bundle may hold certificates the library cannot read; the others still count. A store
    // without any usable certificate is an error.
    const int result = mbedtls_x509_crt_parse_file(&store->anchors, path);
    // A negative result is an outright failure, while a positive one is the number of certificates
    // skipped: 3 means three were unreadable and the rest are loaded. An empty first entry means
    // none was loaded.
    if (result < 0 || store->anchors.raw.len == 0)
    {
        ErrorString(Format("The trust store \"%s\" holds no usable certificate (%d)", path, result).c_str());
        // Freed directly, since neither the cache nor a caller has seen this store yet. The
        // previously cached store stays in place.
        ReleaseStore(store);
        return nullptr;
    }
    // Takes away the cache's reference only. With one evaluation still running, the old store goes
    // from 2 to 1 here and is freed when that evaluation returns it.
    if (current != nullptr)
        DropReference(current);
    cache.current = store;
    // One reference for the cache and one for the caller, 2 in total for a fresh store.
    ++store->references;
    return store;
}

void ReleaseStoreReference(TrustStore* store)
{
    TrustStoreCache& cache = s_TrustStoreCache.GetOrCreate();
    std::lock_guard<std::mutex> guard(cache.lock);
    DropReference(store);
}

SecCertificate* CopyCertificate(const mbedtls_x509_crt* crt)
{
    // Parses the DER bytes anew, so the copy shares no memory with the source and leaves out its
    // next pointer.
    return SecCertificateCreateWithData(crt->raw.p, crt->raw.len);
}

struct ChainCollector
{
    dynamic_array<const mbedtls_x509_crt*> nodes{kMemTempAlloc};
};

// Called for every certificate of the chain the library built, from the anchor down to the leaf.
int CollectChain(void* data, mbedtls_x509_crt* crt, int depth, uint32_t*)
{
    ChainCollector& collector = *static_cast<ChainCollector*>(data);
    // The first call carries the greatest depth and so sizes the array: a chain of three arrives
    // as depths 2, 1, 0 and ends up leaf first.
    if (size_t(depth) >= collector.nodes.size())
        collector.nodes.resize_initialized(size_t(depth) + 1, nullptr);
    collector.nodes[size_t(depth)] = crt;
    // A nonzero value would abort the verification; the flags are left as the library set them.
    return 0;
}

SecTrustResultType MapFlags(uint32_t flags, bool userChosen)
{
    if (flags == 0)
        return userChosen ? kSecTrustResultProceed : kSecTrustResultUnspecified;
    // A single flag outside this set makes the failure fatal: expired alone is recoverable,
    // expired together with revoked is not.
    const uint32_t recoverable = MBEDTLS_X509_BADCERT_EXPIRED | MBEDTLS_X509_BADCERT_FUTURE |
                                 MBEDTLS_X509_BADCERT_NOT_TRUSTED | MBEDTLS_X509_BADCERT_CN_MISMATCH;
    return (flags & ~recoverable) == 0 ? kSecTrustResultRecoverableTrustFailure : kSecTrustResultFatalTrustFailure;
}
}

const char* GetTrustStorePath()
{
    const char* chosen = getenv("SSL_CERT_FILE");
    // An empty variable is treated like an unset one.
    return chosen != nullptr && chosen[0] != '\0' ? chosen : kSystemTrustStorePath;
}

SecCertificate* SecCertificateCreateWithData(const uint8_t* der, size_t length)
{
    if (der == nullptr || length == 0)
        return nullptr;
    SecCertificate* certificate = ZELKO_NEW(SecCertificate, kMemSecure)();
    mbedtls_x509_crt_init(&certificate->crt);
    if (mbedtls_x509_crt_parse_der(&certificate->crt, der, length) != 0)
    {
        // Works after a failed parse because the structure was initialised beforehand.
        SecCertificateRelease(certificate);
        return nullptr;
    }
    return certificate;
}

void SecCertificateRelease(SecCertificate* certificate)
{
    if (certificate == nullptr)
        return;
    mbedtls_x509_crt_free(&certificate->crt);
    ZELKO_DELETE(certificate, kMemSecure);
}

void SecCertificateCopyData(const SecCertificate* certificate, dynamic_array<uint8_t>& der)
{
    der.clear();
    if (certificate != nullptr)
        der.assign(certificate->crt.raw.p, certificate->crt.raw.p + certificate->crt.raw.len);
}

bool SecCertificateEqual(const SecCertificate* a, const SecCertificate* b)
{
    // Two nulls are equal; a null and a certificate are not.
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->crt.raw.len == b->crt.raw.len && memcmp(a->crt.raw.p, b->crt.raw.p, a->crt.raw.len) == 0;
}

SecPolicy SecPolicyCreateBasicX509()
{
    return kSecPolicyBasicX509;
}

int32_t SecTrustCreateWithCertificates(const SecCertificate* const* certificates, size_t count, SecPolicy policy,
                                       SecTrust** trust)
{
    if (trust == nullptr)
        return kSecParameterError;
    *trust = nullptr;
    if (certificates == nullptr || count == 0 || policy != kSecPolicyBasicX509)
        return kSecParameterError;
    // Checked before anything is allocated, so a rejected call has nothing to undo and leaves the
    // output null.
    for (size_t i = 0; i < count; ++i)
        if (certificates[i] == nullptr)
            return kSecParameterError;
    SecTrust* made = ZELKO_NEW(SecTrust, kMemSecure)();
    for (size_t i = 0; i < count; ++i)
        made->certificates.push_back(CopyCertificate(&certificates[i]->crt));
    *trust = made;
    return kSecSuccess;
}

int32_t SecTrustEvaluate(SecTrust* trust, SecTrustResultType* result)
{
    // The return code reports only misuse of the call; the verdict, including an unreadable store,
    // goes into result.
    if (trust == nullptr || result == nullptr)
        return kSecParameterError;
    *result = kSecTrustResultInvalid;
    TrustStore* store = AcquireStore();
    if (store == nullptr)
    {
        *result = kSecTrustResultOtherError;
        return kSecSuccess;
    }
    // The leaf and the certificates given with it, as one chain the library can walk.
    mbedtls_x509_crt given;
    mbedtls_x509_crt_init(&given);
    // Each parse appends to the list, so the leaf must come first: verification starts at the head
    // and uses the others as possible issuers.
    for (const SecCertificate* certificate : trust->certificates)
        mbedtls_x509_crt_parse_der(&given, certificate->crt.raw.p, certificate->crt.raw.len);
    ChainCollector collector;
    uint32_t flags = 0;
    // No revocation list and no expected host name are passed, so neither is checked here.
    const int verified = mbedtls_x509_crt_verify_with_profile(&given, &store->anchors, nullptr,
                                                              &mbedtls_x509_crt_profile_default, nullptr, &flags,
                                                              &CollectChain, &collector);
    // Evaluating again frees the earlier chain, which invalidates pointers the getters returned
    // from it.
    for (SecCertificate* certificate : trust->chain)
        SecCertificateRelease(certificate);
    trust->chain.clear();
    // The nodes point into the given list or the store, so they are copied while both are still
    // alive.
    for (const mbedtls_x509_crt* node : collector.nodes)
        if (node != nullptr)
            trust->chain.push_back(CopyCertificate(node));
    trust->evaluated = true;
    trust->endsAtStoreAnchor = false;
    // The top is the store's when it is one of its certificates, also when the caller supplied a
    // copy of it (a peer sending its root, or a self-signed certificate the store holds).
    const mbedtls_x509_crt* top = collector.nodes.empty() ? nullptr : collector.nodes.back();
    // Compares bytes rather than addresses, since a caller's copy lives elsewhere in memory.
    // Without a top the loop does not run.
    for (const mbedtls_x509_crt* anchor = &store->anchors; anchor != nullptr && top != nullptr; anchor = anchor->next)
        if (anchor->raw.len == top->raw.len && memcmp(anchor->raw.p, top->raw.p, top->raw.len) == 0)
            trust->endsAtStoreAnchor = true;
    // A failed verification is an ordinary outcome explained by the flags; other errors mean the
    // check itself did not complete.
    if (verified != 0 && verified != MBEDTLS_ERR_X509_CERT_VERIFY_FAILED)
        *result = kSecTrustResultOtherError;
    else
        *result = MapFlags(flags, store->userChosen);
    mbedtls_x509_crt_free(&given);
    ReleaseStoreReference(store);
    return kSecSuccess;
}

size_t SecTrustGetCertificateCount(const SecTrust* trust)
{
    if (trust == nullptr)
        return 0;
    // With two certificates supplied and a root added from the store, this gives 2 before
    // evaluation and 3 after.
    return trust->evaluated ? trust->chain.size() : trust->certificates.size();
}

const SecCertificate* SecTrustGetCertificateAtIndex(const SecTrust* trust, size_t index)
{
    // Also covers a null trust, whose count is 0.
    if (index >= SecTrustGetCertificateCount(trust))
        return nullptr;
    return trust->evaluated ? trust->chain[index] : trust->certificates[index];
}

const SecCertificate* SecTrustGetStoreAnchor(const SecTrust* trust)
{
    // The result belongs to the trust object and must not be released by the caller.
    if (trust == nullptr || !trust->evaluated || !trust->endsAtStoreAnchor || trust->chain.empty())
        return nullptr;
    return trust->chain.back();
}

void SecTrustRelease(SecTrust* trust)
{
    if (trust == nullptr)
        return;
    for (SecCertificate* certificate : trust->certificates)
        SecCertificateRelease(certificate);
    for (SecCertificate* certificate : trust->chain)
        SecCertificateRelease(certificate);
    ZELKO_DELETE(trust, kMemSecure);
}
