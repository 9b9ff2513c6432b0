#pragma once
// The keyword variants of one stage of one pass and the choice among them. Each variant is a
// SubProgram tagged with the keyword set it was compiled for; a request is scored against every
// variant key (one point per requested keyword the variant has, minus sixteen per keyword it has
// and the request lacks), failed keys are skipped, and the answer (null included) is cached per
// requested set. The all-ones set marks empty cache buckets and is never cached.
// Threads: the failed keys (and the variant keys while a lookup scores them) are guarded by the
// program's reader/writer lock; the cache, the appending path of AddSubProgram and RemoveVariants
// take no lock, so lookups, additions and removals on one program come from one thread at a time.
// The reference count is atomic; the holder that drops it to 0 destroys the program.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <sparsehash/internal/densehashtable.h>
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/ReadWriteSpinLock.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/SharedObject.h"

namespace Tessik
{
class SubProgram;

// A requested keyword set with its XXH32 (seed 0x8f37154b); keys compare by the set alone.
struct VariantCacheKey
{
    ShaderKeywordSet keywords;
    uint32_t hash = 0;
};

uint32_t HashKeywordSet(const ShaderKeywordSet& keywords);

// An answer with what the plug-in query said of its requested set when it was cached, so that a
// hit asks the plug-ins again only for sets that use their reserved keywords.
struct VariantCacheBucket
{
    VariantCacheKey key;
    SubProgram* subProgram = nullptr;
    uint8_t usesReservedKeywords = 0;
};

struct VariantCacheHash
{
    size_t operator()(const VariantCacheKey& key) const { return key.hash; }
};
struct VariantCacheEqual
{
    bool operator()(const VariantCacheKey& a, const VariantCacheKey& b) const { return a.keywords == b.keywords; }
};
struct VariantCacheExtractKey
{
    typedef const VariantCacheKey& result_type;
    const VariantCacheKey& operator()(const VariantCacheBucket& bucket) const { return bucket.key; }
};
struct VariantCacheSetKey
{
    void operator()(VariantCacheBucket* bucket, const VariantCacheKey& key) const { bucket->key = key; }
};

// The bucket arrays of the variant cache: label "STL", aligned to 16 bytes.
template<class T>
struct VariantCacheAllocator
{
    typedef T value_type;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    template<class U>
    struct rebind
    {
        typedef VariantCacheAllocator<U> other;
    };
    VariantCacheAllocator() = default;
    template<class U>
    VariantCacheAllocator(const VariantCacheAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(ZELKO_MALLOC_ALIGNED(kMemSTL, n * sizeof(T), 16)); }
    void deallocate(T* p, size_t) { ZELKO_FREE(kMemSTL, p); }
    size_t max_size() const { return size_t(-1) / sizeof(T); }
    template<class U, class... Args>
    void construct(U* p, Args&&... args) { ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...); }
    template<class U>
    void destroy(U* p) { p->~U(); }
    pointer address(reference x) const { return &x; }
    const_pointer address(const_reference x) const { return &x; }
    template<class U>
    bool operator==(const VariantCacheAllocator<U>&) const { return true; }
    template<class U>
    bool operator!=(const VariantCacheAllocator<U>&) const { return false; }
};

typedef google::dense_hashtable<VariantCacheBucket, VariantCacheKey, VariantCacheHash, VariantCacheExtractKey, VariantCacheSetKey,
                                VariantCacheEqual, VariantCacheAllocator<VariantCacheBucket> >
    VariantCache;

// Allocated with ZELKO_NEW under the label it is given (the pass builder uses "Shader").
class Program : public ThreadSharedObject<Program>
{
public:
    enum Status
    {
        kStatusOK = 0,
        kStatusFailed = 2
    };

    Program(MemLabelId label, int reserveCount, int stage);
    ~Program() override;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void AddSubProgram(SubProgram* subProgram);
    bool HasSubPrograms() const { return m_Offered != 0 && !m_SubPrograms.empty(); }
    // The variant that serves the requested set; status becomes kStatusFailed when the chosen
    // variant's GPU program turned out unusable (it is returned uncached, with its own keyword set
    // in failedKeywords when given, and never chosen again). Inline below: a hit is a hash and a
    // probe in the caller.
    SubProgram* GetMatchingSubProgram(const ShaderKeywordSet& requested, ShaderKeywordSet* failedKeywords, int& status);
    // The same for a request already keyed (its hash made once by the caller): a pass asks each
    // of its stages for one set, and the hash is most of a hit.
    SubProgram* GetMatchingSubProgram(const VariantCacheKey& requested, ShaderKeywordSet* failedKeywords, int& status);
    static VariantCacheKey MakeCacheKey(const ShaderKeywordSet& requested)
    {
        VariantCacheKey key;
        key.keywords = requested;
        key.hash = HashKeywordSet(requested);
        return key;
    }
    SubProgram* FindBestSubProgram(const ShaderKeywordSet& requested) const;
    static int FindBestVariantIndex(const ShaderKeywordSet& requested, const dynamic_array<ShaderKeywordSet>& variants,
                                    const dynamic_array<ShaderKeywordSet>* failed);
    void CheckSubProgramSupport(SubProgram* subProgram, const ShaderKeywordSet& requested, ShaderKeywordSet* failedKeywords, int& status);
    void AddFailedKeywords(const ShaderKeywordSet& keywords);
    bool HasVariantIn(const dynamic_array<ShaderKeywordSet>& sets) const;
    void RemoveVariants(const dynamic_array<ShaderKeywordSet>& sets);
    const dynamic_array<ShaderKeywordSet>& LockFailedKeywordsForRead() const;
    void UnlockFailedKeywords() const;
    void UpdateShadowVariantFlag();

    int GetGpuProgramID() const { return m_GpuProgramID; }
    void SetGpuProgramID(int id) { m_GpuProgramID = id; }
    int GetStage() const { return m_Stage; }
    bool HasShadowVariants() const { return m_HasShadowVariants != 0; }
    size_t GetSubProgramCount() const { return m_SubPrograms.size(); }
    SubProgram* GetSubProgram(size_t i) const { return m_SubPrograms[i]; }
    const dynamic_array<ShaderKeywordSet>& GetVariantKeys() const { return m_VariantKeys; }
    size_t GetCacheBucketCount() const { return m_Cache.bucket_count(); }
    size_t GetCacheSize() const { return m_Cache.size(); }

private:
    // The cache probe of both lookups, after their check for a program without variants (the
    // keyed one would otherwise repeat the check behind the hash call).
    SubProgram* FindCachedOrChoose(const VariantCacheKey& key, ShaderKeywordSet* failedKeywords, int& status);
    void ResetCache();
    // The miss path of GetMatchingSubProgram: choose, check support, and cache the answer unless
    // it failed or the key is the empty marker.
    SubProgram* ChooseAndCache(const VariantCacheKey& key, bool cacheable, ShaderKeywordSet* failedKeywords, int& status);
    // A hit on a set that uses reserved keywords: whether a plug-in now wants it chosen again.
    bool PluginsRecompute(const ShaderKeywordSet& requested, const SubProgram& cached) const;

    dynamic_array<SubProgram*> m_SubPrograms;
    dynamic_array<ShaderKeywordSet> m_VariantKeys;
    VariantCache m_Cache;
    dynamic_array<ShaderKeywordSet> m_FailedKeys;
    mutable ReadWriteSpinLock m_Lock;
    int32_t m_GpuProgramID;
    int32_t m_Stage;
    uint8_t m_Offered;
    uint8_t m_HasShadowVariants;
};

inline SubProgram* Program::GetMatchingSubProgram(const ShaderKeywordSet& requested, ShaderKeywordSet* failedKeywords, int& status)
{
    status = kStatusOK;
    if (m_GpuProgramID == -1 && m_SubPrograms.empty())
        return nullptr;
    return FindCachedOrChoose(MakeCacheKey(requested), failedKeywords, status);
}

inline SubProgram* Program::GetMatchingSubProgram(const VariantCacheKey& key, ShaderKeywordSet* failedKeywords, int& status)
{
    status = kStatusOK;
    if (m_GpuProgramID == -1 && m_SubPrograms.empty())
        return nullptr;
    return FindCachedOrChoose(key, failedKeywords, status);
}

inline SubProgram* Program::FindCachedOrChoose(const VariantCacheKey& key, ShaderKeywordSet* failedKeywords, int& status)
{
    const ShaderKeywordSet& requested = key.keywords;
    // The empty marker's set, all ones, is never stored.
    const bool cacheable =
        (requested.GetWord(0) & requested.GetWord(1) & requested.GetWord(2) & requested.GetWord(3)) != ~uint64_t(0);
    if (cacheable)
    {
        // A hit asks the plug-ins again only for a set they reserve keywords in (what they said is
        // kept with the answer).
        VariantCache::const_iterator found = m_Cache.find(key);
        if (found != m_Cache.end())
        {
            SubProgram* cached = found->subProgram;
            if (found->usesReservedKeywords == 0 || cached == nullptr || !PluginsRecompute(requested, *cached))
                return cached;
        }
    }
    return ChooseAndCache(key, cacheable, failedKeywords, status);
}
}
