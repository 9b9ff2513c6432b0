// The variant choice of a stage program. A cache hit (Tessik::Program::GetMatchingSubProgram on a
// keyword set asked before) against sparsehash's dense_hash_map::find on the same 32-byte keys
// with the same XXH32 hash and equality; and the scoring of 64 variants
// (Tessik::Program::FindBestVariantIndex with an empty failed list) against a plain loop computing
// the same score over the same words and keeping the first best.
#include <benchmark/benchmark.h>
#include <sparsehash/dense_hash_map>
#include <bit>
#include <climits>
#include <cstring>
#include <vector>
#include <xxhash.h>
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/Tessik/Program.h"
#include "Runtime/Shaders/Tessik/SubProgram.h"

// ratio-target: VariantCacheHit <= 1.2
// ratio-target: VariantScoring <= 1.1

namespace
{
constexpr int kVariants = 64;
constexpr int kRequests = 16;

// Draws keywords from a linear congruential generator whose unsigned arithmetic wraps by
// definition. The same count and seed always give the same sets, which is how separate benchmarks
// get equal variants (seed 7) and requests (seed 11).
std::vector<ShaderKeywordSet> MakeSets(int count, uint64_t seed)
{
    std::vector<ShaderKeywordSet> sets;
    uint64_t state = seed;
    for (int i = 0; i < count; ++i)
    {
        ShaderKeywordSet set;
        for (int k = 0; k < 4; ++k)
        {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            // Uses the high bits, as the low bits of such a generator repeat with short periods.
            // Draws may coincide, so a set gets at most four different keywords.
            set.Enable(int((state >> 33) % 256));
        }
        sets.push_back(set);
    }
    return sets;
}

struct Key32
{
    uint64_t words[4];
};
struct Key32Hash
{
    size_t operator()(const Key32& key) const { return XXH32(key.words, sizeof(key.words), 0x8f37154bu); }
};
struct Key32Equal
{
    // Comparing raw bytes is valid because the key is four 64-bit words without padding.
    bool operator()(const Key32& a, const Key32& b) const { return memcmp(a.words, b.words, sizeof(a.words)) == 0; }
};

Key32 ToKey(const ShaderKeywordSet& set)
{
    Key32 key;
    for (int w = 0; w < 4; ++w)
        key.words[w] = set.GetWord(w);
    return key;
}

struct ProgramFixture
{
    // Adds the 64 variants, then asks for each request once, so that the timed calls repeat
    // keyword sets the program has already resolved.
    ProgramFixture() : program(ZELKO_NEW(Tessik::Program, kMemShader)(kMemShader, kVariants, 1))
    {
        program->SetGpuProgramID(0);
        for (const ShaderKeywordSet& key : MakeSets(kVariants, 7))
            program->AddSubProgram(ZELKO_NEW(Tessik::SubProgram, kMemShader)(key, 0, nullptr, 0, "Bench", nullptr, 0));
        requests = MakeSets(kRequests, 11);
        int status = 0;
        for (const ShaderKeywordSet& request : requests)
            program->GetMatchingSubProgram(request, nullptr, status);
    }
    ~ProgramFixture() { program->Release(); }
    Tessik::Program* program;
    std::vector<ShaderKeywordSet> requests;
};

void BM_VariantCacheHit_Ours(benchmark::State& state)
{
    ProgramFixture fixture;
    size_t i = 0;
    int status = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(fixture.program->GetMatchingSubProgram(fixture.requests[i], nullptr, status));
        i = (i + 1) % kRequests;
    }
}

void BM_VariantCacheHit_Anchor(benchmark::State& state)
{
    ProgramFixture fixture;
    google::dense_hash_map<Key32, Tessik::SubProgram*, Key32Hash, Key32Equal> map;
    Key32 empty;
    // dense_hash_map needs an empty key before the first insertion, and that key may never be
    // inserted. All ones would mean all 256 keywords, which no request of at most four can equal.
    memset(empty.words, 0xFF, sizeof(empty.words));
    map.set_empty_key(empty);
    std::vector<Key32> keys;
    int status = 0;
    for (const ShaderKeywordSet& request : fixture.requests)
    {
        keys.push_back(ToKey(request));
        map[keys.back()] = fixture.program->GetMatchingSubProgram(request, nullptr, status);
    }
    size_t i = 0;
    for (auto _ : state)
    {
        // Each key was inserted above, so the find always hits and its result is read without a
        // check against end().
        auto found = map.find(keys[i]);
        benchmark::DoNotOptimize(found->second);
        i = (i + 1) % kRequests;
    }
}

void BM_VariantScoring_Ours(benchmark::State& state)
{
    dynamic_array<ShaderKeywordSet> variants(kMemTempAlloc);
    for (const ShaderKeywordSet& key : MakeSets(kVariants, 7))
        variants.push_back(key);
    // Stays empty, so no variant is excluded and the plain loop needs no such test.
    dynamic_array<ShaderKeywordSet> failed(kMemTempAlloc);
    const std::vector<ShaderKeywordSet> requests = MakeSets(kRequests, 11);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Tessik::Program::FindBestVariantIndex(requests[i], variants, &failed));
        i = (i + 1) % kRequests;
    }
}

// Each keyword shared with the request adds 1 and each one the request lacks costs 16. For a
// request of A, B and C, variant A B scores 2, while A B C D scores 3 - 16 = -13. An empty list
// gives -1.
int PlainBestIndex(const Key32& r, const std::vector<Key32>& variants)
{
    // Scores can be negative, down to -4096 for 256 unwanted keywords, so starting at INT_MIN lets
    // the first variant always be taken.
    int best = INT_MIN, result = -1;
    for (size_t v = 0; v < variants.size(); ++v)
    {
        const uint64_t* k = variants[v].words;
        int score = 0;
        for (int w = 0; w < 4; ++w)
            score += std::popcount(k[w] & r.words[w]) - 16 * std::popcount(k[w] & ~r.words[w]);
        // The strict comparison keeps the earliest variant on a tie.
        if (score > best)
        {
            best = score;
            result = int(v);
        }
    }
    return result;
}

void BM_VariantScoring_Anchor(benchmark::State& state)
{
    // Converted to plain words before timing, so the loop measures scoring only.
    std::vector<Key32> variants;
    for (const ShaderKeywordSet& key : MakeSets(kVariants, 7))
        variants.push_back(ToKey(key));
    std::vector<Key32> requests;
    for (const ShaderKeywordSet& request : MakeSets(kRequests, 11))
        requests.push_back(ToKey(request));
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(PlainBestIndex(requests[i], variants));
        i = (i + 1) % kRequests;
    }
}
}

BENCHMARK(BM_VariantCacheHit_Ours);
BENCHMARK(BM_VariantCacheHit_Anchor);
BENCHMARK(BM_VariantScoring_Ours);
BENCHMARK(BM_VariantScoring_Anchor);
