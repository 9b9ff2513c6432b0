/*
 * Chooses the variant of a stage program that best fits a requested keyword set and remembers the
 * answer. AddSubProgram fills two parallel arrays, variants and their keys. A lookup probes the
 * cache first and on a miss goes to ChooseAndCache, which scores the keys, creates the chosen
 * variant's GPU program if needed and stores the result. Sets that fail go into the failed keys,
 * which later scoring skips and which callers can read under the lock, for instance to pass them
 * to RemoveVariants of another stage.
 */
#include "Runtime/Shaders/Tessik/Program.h"
#include <bit>
#include <climits>
// The cache hit hashes 32 bytes each call: the library's inline form lets the compiler unroll it
// for that length (the same function, results unchanged).
#define XXH_INLINE_ALL
#include <xxhash.h>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Scripting/PluginInterfaces.h"
#include "Runtime/Shaders/Tessik/SubProgram.h"

namespace Tessik
{
namespace
{
constexpr uint32_t kKeywordHashSeed = 0x8f37154bu;
// Bits 5, 6 and 7 of the first keyword word, a mask of 0xE0; a key with at least one of them
// counts as a shadow variant.
constexpr int kShadowKeywordBits = (1 << 5) | (1 << 6) | (1 << 7);

// All four words must come out as all ones, because FindCachedOrChoose recognises the marker by
// that pattern and keeps such a request out of the cache.
ShaderKeywordSet AllKeywords()
{
    ShaderKeywordSet all;
    for (int k = 0; k < ShaderKeywordSet::kMaxKeywords; ++k)
        all.Enable(k);
    return all;
}

// The empty marker: the set no request can be cached under.
const VariantCacheKey& EmptyKey()
{
    static const VariantCacheKey key = [] {
        VariantCacheKey k;
        k.keywords = AllKeywords();
        k.hash = HashKeywordSet(k.keywords);
        return k;
    }();
    return key;
}

bool RunsNullRenderer()
{
    return GetGfxDeviceRenderer() == kGfxRendererNull;
}

void Words(const ShaderKeywordSet& set, uint64_t (&out)[4])
{
    for (int w = 0; w < 4; ++w)
        out[w] = set.GetWord(w);
}

// Exact equality by linear search; a set that merely includes the other does not match.
bool Contains(const dynamic_array<ShaderKeywordSet>& sets, const ShaderKeywordSet& set)
{
    for (const ShaderKeywordSet& entry : sets)
        if (entry == set)
            return true;
    return false;
}
}

uint32_t HashKeywordSet(const ShaderKeywordSet& keywords)
{
    // The set is its four words: their bytes are hashed where they lie.
    static_assert(sizeof(ShaderKeywordSet) == 4 * sizeof(uint64_t), "a keyword set is its four words");
    // Hashing raw bytes is right only while the set has no padding or extra member, which the
    // assertion guards: equal sets must give equal hashes or cache hits would be lost.
    return XXH32(&keywords, sizeof(keywords), kKeywordHashSeed);
}

Program::Program(MemLabelId label, int reserveCount, int stage)
    : ThreadSharedObject<Program>(label), m_SubPrograms(kMemDynamicArray), m_VariantKeys(kMemDynamicArray), m_FailedKeys(kMemDynamicArray),
      m_GpuProgramID(-1), m_Stage(stage), m_Offered(0), m_HasShadowVariants(0)
{
    if (reserveCount > 0)
    {
        m_SubPrograms.reserve(size_t(reserveCount));
        m_VariantKeys.reserve(size_t(reserveCount));
    }
    // The dense table needs its empty key before the first find or insert, so this cannot be left
    // to a later call.
    ResetCache();
}

Program::~Program()
{
    // The program owns its variants. They go back through the device while there is one and are
    // deleted directly otherwise.
    for (SubProgram* subProgram : m_SubPrograms)
    {
        if (IsGfxDevice())
            GetGfxDevice().DestroySubProgram(subProgram);
        else
            ZELKO_DELETE(subProgram, kMemShader);
    }
}

// The empty key can be set only once per table, so a new table is prepared and swapped in. The old
// buckets are freed with the local; the variants they point to are not touched.
void Program::ResetCache()
{
    VariantCache fresh;
    VariantCacheBucket empty;
    empty.key = EmptyKey();
    fresh.set_empty_key(empty);
    m_Cache.swap(fresh);
}

// Takes ownership: the variant is either stored or destroyed here, so the caller must not use the
// pointer afterwards unless it knows the variant was kept.
void Program::AddSubProgram(SubProgram* subProgram)
{
    m_Offered = 1;
    GpuProgram* gpuProgram = subProgram->GetGpuProgram();
    // A null GPU program means not created yet and is accepted; CheckSubProgramSupport tests it on
    // first choice. The null renderer accepts all variants.
    if (gpuProgram == nullptr || gpuProgram->IsSupported() || RunsNullRenderer())
    {
        m_SubPrograms.push_back(subProgram);
        m_VariantKeys.push_back(subProgram->GetKeywords());
        return;
    }
    {
        WriteSpinLockScope lock(m_Lock);
        m_FailedKeys.push_back(subProgram->GetKeywords());
    }
    if (IsGfxDevice())
        GetGfxDevice().DestroySubProgram(subProgram);
    else
        ZELKO_DELETE(subProgram, kMemShader);
}

// Returns the index of the best key, or -1 when there are none or all have failed. For a request
// of A and B, a key with A scores 1, the empty key 0, and a key with A, B and C scores 2 - 16 =
// -14, so A wins. Requested keywords that a key lacks cost nothing.
int Program::FindBestVariantIndex(const ShaderKeywordSet& requested, const dynamic_array<ShaderKeywordSet>& variants,
                                  const dynamic_array<ShaderKeywordSet>* failed)
{
    const uint64_t r0 = requested.GetWord(0), r1 = requested.GetWord(1), r2 = requested.GetWord(2), r3 = requested.GetWord(3);
    // Lets the first usable key win even with a negative score, so a poor match is still preferred
    // to no answer.
    int best = INT_MIN;
    int result = -1;
    const size_t count = variants.size();
    for (size_t i = 0; i < count; ++i)
    {
        const ShaderKeywordSet& key = variants[i];
        const uint64_t k0 = key.GetWord(0), k1 = key.GetWord(1), k2 = key.GetWord(2), k3 = key.GetWord(3);
        const int matches = std::popcount(k0 & r0) + std::popcount(k1 & r1) + std::popcount(k2 & r2) + std::popcount(k3 & r3);
        const int extras = std::popcount(k0 & ~r0) + std::popcount(k1 & ~r1) + std::popcount(k2 & ~r2) + std::popcount(k3 & ~r3);
        const int score = matches - 16 * extras;
        // On a tie the earlier variant stays, so array order matters.
        if (score <= best)
            continue;
        // Searched only for keys that would take the lead, which spares most of the linear scans.
        // A failed key leaves best unchanged and so cannot shut out a weaker working one.
        if (failed != nullptr && Contains(*failed, key))
            continue;
        best = score;
        result = int(i);
    }
    return result;
}

SubProgram* Program::FindBestSubProgram(const ShaderKeywordSet& requested) const
{
    ReadSpinLockScope lock(m_Lock);
    const int index = FindBestVariantIndex(requested, m_VariantKeys, &m_FailedKeys);
    return index < 0 ? nullptr : m_SubPrograms[size_t(index)];
}

// True only when the request uses reserved keywords, the extension query says yes for this stage,
// and the cached variant was itself compiled without reserved keywords. A cached variant that has
// them is kept.
bool Program::PluginsRecompute(const ShaderKeywordSet& requested, const SubProgram& cached) const
{
    uint64_t requestedWords[4];
    Words(requested, requestedWords);
    // With no plug-in registered both questions answer false.
    if (!ShaderKeywordSetUsesReservedKeywords(requestedWords) || !QueryShaderCompilerExtensions(uint32_t(m_Stage), 1))
        return false;
    uint64_t cachedWords[4];
    Words(cached.GetKeywords(), cachedWords);
    return !ShaderKeywordSetUsesReservedKeywords(cachedWords);
}

SubProgram* Program::ChooseAndCache(const VariantCacheKey& key, bool cacheable, ShaderKeywordSet* failedKeywords, int& status)
{
    const ShaderKeywordSet& requested = key.keywords;
    SubProgram* chosen = FindBestSubProgram(requested);
    if (chosen != nullptr)
        CheckSubProgramSupport(chosen, requested, failedKeywords, status);
    // Relies on the lookup having set status to OK beforehand. A failed answer is not stored, so
    // the next request for this set scores the keys again. A null choice leaves status OK and is
    // cached.
    if (status == kStatusFailed)
        return chosen;
    if (cacheable)
    {
        // The table grows before the insertion when the new count would pass half its buckets; a
        // key already present keeps its stored answer.
        uint64_t requestedWords[4];
        Words(requested, requestedWords);
        VariantCacheBucket bucket;
        bucket.key = key;
        bucket.subProgram = chosen;
        bucket.usesReservedKeywords = ShaderKeywordSetUsesReservedKeywords(requestedWords) ? 1 : 0;
        m_Cache.insert(bucket);
    }
    return chosen;
}

void Program::CheckSubProgramSupport(SubProgram* subProgram, const ShaderKeywordSet& requested, ShaderKeywordSet* failedKeywords, int& status)
{
    if (subProgram->GetGpuProgram() == nullptr)
        subProgram->EnsureGpuProgram();
    // Fetched again because EnsureGpuProgram may just have created it. Unlike in AddSubProgram,
    // null now means creation gave nothing and counts as failure, except under the null renderer.
    GpuProgram* gpuProgram = subProgram->GetGpuProgram();
    if ((gpuProgram != nullptr && gpuProgram->IsSupported()) || RunsNullRenderer())
        return;
    AddFailedKeywords(requested);
    if (failedKeywords != nullptr)
    {
        AddFailedKeywords(subProgram->GetKeywords());
        *failedKeywords = subProgram->GetKeywords();
    }
    status = kStatusFailed;
}

void Program::AddFailedKeywords(const ShaderKeywordSet& keywords)
{
    // The write lock must not be requested by a thread still holding the read lock from
    // LockFailedKeywordsForRead, or it would wait for itself. FindBestSubProgram has released its
    // own by the time a failure is recorded.
    WriteSpinLockScope lock(m_Lock);
    if (!Contains(m_FailedKeys, keywords))
        m_FailedKeys.push_back(keywords);
}

bool Program::HasVariantIn(const dynamic_array<ShaderKeywordSet>& sets) const
{
    for (const ShaderKeywordSet& key : m_VariantKeys)
        if (Contains(sets, key))
            return true;
    return false;
}

void Program::RemoveVariants(const dynamic_array<ShaderKeywordSet>& sets)
{
    // Cached answers point at variants that may be destroyed below, so the cache goes first.
    ResetCache();
    for (const ShaderKeywordSet& entry : sets)
    {
        size_t i = 0;
        // Removes every variant with this key, duplicates included. The given sets must not be
        // this program's own variant keys, since that array shrinks during the loop.
        while (i < m_VariantKeys.size())
        {
            if (!(m_VariantKeys[i] == entry))
            {
                ++i;
                continue;
            }
            if (IsGfxDevice())
                GetGfxDevice().DestroySubProgram(m_SubPrograms[i]);
            else
                ZELKO_DELETE(m_SubPrograms[i], kMemShader);
            // The last entry fills the gap in both arrays, and i stays put so that the moved entry
            // is tested too. Removing A from A, B, A gives A, B, then just B.
            m_SubPrograms[i] = m_SubPrograms.back();
            m_VariantKeys[i] = m_VariantKeys.back();
            m_SubPrograms.pop_back();
            m_VariantKeys.pop_back();
        }
    }
}

const dynamic_array<ShaderKeywordSet>& Program::LockFailedKeywordsForRead() const
{
    // The lock stays held on return. The reference may be read only until UnlockFailedKeywords,
    // which each call must be paired with.
    m_Lock.ReadLock();
    return m_FailedKeys;
}

void Program::UnlockFailedKeywords() const
{
    m_Lock.ReadUnlock();
}

// Computed from the stored keys, so it has to run after the variants are added, as CreateProgram
// does; rejected variants do not count.
void Program::UpdateShadowVariantFlag()
{
    m_HasShadowVariants = 0;
    for (const ShaderKeywordSet& key : m_VariantKeys)
        if ((key.GetWord(0) & kShadowKeywordBits) != 0)
            m_HasShadowVariants = 1;
}
}
