// The choice among keyword variants: the scoring against a computed score of every variant, the
// failed keys, the answer cache (its growth, null answers, the set it cannot hold, its clearing by
// a removal) and the retry after a variant whose GPU program the device reports unusable.
#include <gtest/gtest.h>
#include <climits>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/Tessik/Program.h"
#include "Runtime/Shaders/Tessik/SubProgram.h"

using Tessik::Program;
using Tessik::SubProgram;

namespace
{
constexpr int kA = 40, kB = 41, kC = 42;

ShaderKeywordSet VariantKeywords(std::initializer_list<int> keywords)
{
    ShaderKeywordSet set;
    for (int k : keywords)
        set.Enable(k);
    return set;
}

SubProgram* Variant(const ShaderKeywordSet& keywords, const char* code = "void main() {}")
{
    return ZELKO_NEW(SubProgram, kMemShader)(keywords, 0, reinterpret_cast<const uint8_t*>(code), strlen(code), "Test/Variants", nullptr, 0);
}

// A program holding the variants in order, released with the fixture.
struct ProgramHolder
{
    explicit ProgramHolder(std::initializer_list<ShaderKeywordSet> keys, int gpuProgramID = 0)
        : program(ZELKO_NEW(Program, kMemShader)(kMemShader, int(keys.size()), 1))
    {
        program->SetGpuProgramID(gpuProgramID);
        for (const ShaderKeywordSet& key : keys)
            program->AddSubProgram(Variant(key));
    }
    ~ProgramHolder() { program->Release(); }
    Program* operator->() const { return program; }
    Program* program;
};

// The score of the rule, one bit at a time.
int BruteForceScore(const ShaderKeywordSet& key, const ShaderKeywordSet& requested)
{
    int score = 0;
    for (int k = 0; k < ShaderKeywordSet::kMaxKeywords; ++k)
    {
        if (key.IsEnabled(k) && requested.IsEnabled(k))
            score += 1;
        else if (key.IsEnabled(k))
            score -= 16;
    }
    return score;
}

class ProgramVariantTest : public ::testing::Test
{
protected:
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
};
}

// The examples of the rule: matches count one each, every extra keyword costs sixteen, ties go
// to the variant added first, and a negative best still wins.
TEST_F(ProgramVariantTest, ScoringPicksTheBestNonFailedVariantAndTheFirstOnTies)
{
    struct Case
    {
        const char* what;
        ShaderKeywordSet requested;
        std::vector<ShaderKeywordSet> variants;
        int expected;
    };
    const Case cases[] = {
        {"{A,B} over {}, {A}, {A,C}", VariantKeywords({kA, kB}), {VariantKeywords({}), VariantKeywords({kA}), VariantKeywords({kA, kC})}, 1},
        {"{} over {A}, {A,B}", VariantKeywords({}), {VariantKeywords({kA}), VariantKeywords({kA, kB})}, 0},
        {"equal keys", VariantKeywords({kA}), {VariantKeywords({kB}), VariantKeywords({kA}), VariantKeywords({kA})}, 1},
        {"equal scores", VariantKeywords({kA, kB}), {VariantKeywords({kA}), VariantKeywords({kB})}, 0},
        {"no variant", VariantKeywords({kA}), {}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dynamic_array<ShaderKeywordSet> keys(kMemTempAlloc);
        for (const ShaderKeywordSet& key : c.variants)
            keys.push_back(key);
        EXPECT_EQ(Program::FindBestVariantIndex(c.requested, keys, nullptr), c.expected);
    }
}

// Over pseudo-random sets in all four words the choice is the first variant of the highest
// computed score that is not failed.
TEST_F(ProgramVariantTest, ScoringMatchesABruteForceScoreOfEveryVariant)
{
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    auto randomSet = [&] {
        ShaderKeywordSet set;
        const int count = int(next() % 6);
        for (int i = 0; i < count; ++i)
            set.Enable(int(next() % 256));
        return set;
    };
    for (int round = 0; round < 50; ++round)
    {
        dynamic_array<ShaderKeywordSet> keys(kMemTempAlloc), failed(kMemTempAlloc);
        for (int i = 0; i < 64; ++i)
            keys.push_back(randomSet());
        for (int i = 0; i < 4; ++i)
            failed.push_back(keys[size_t(next() % 64)]);
        const ShaderKeywordSet requested = randomSet();
        int best = INT_MIN, expected = -1;
        for (size_t i = 0; i < keys.size(); ++i)
        {
            bool isFailed = false;
            for (const ShaderKeywordSet& f : failed)
                isFailed = isFailed || f == keys[i];
            const int score = BruteForceScore(keys[i], requested);
            if (!isFailed && score > best)
            {
                best = score;
                expected = int(i);
            }
        }
        ASSERT_EQ(Program::FindBestVariantIndex(requested, keys, &failed), expected) << "round " << round;
    }
}

TEST_F(ProgramVariantTest, FailedKeysAreSkippedAndEveryVariantFailedAnswersNull)
{
    ProgramHolder both({VariantKeywords({kA}), VariantKeywords({})});
    both->AddFailedKeywords(VariantKeywords({kA}));
    both->AddFailedKeywords(VariantKeywords({kA}));
    int status = -1;
    EXPECT_EQ(both->GetMatchingSubProgram(VariantKeywords({kA}), nullptr, status), both->GetSubProgram(1));
    EXPECT_EQ(status, Program::kStatusOK);
    const dynamic_array<ShaderKeywordSet>& failed = both->LockFailedKeywordsForRead();
    EXPECT_EQ(failed.size(), 1u) << "an equal set is recorded once";
    both->UnlockFailedKeywords();

    ProgramHolder only({VariantKeywords({kA})});
    only->AddFailedKeywords(VariantKeywords({kA}));
    EXPECT_EQ(only->GetMatchingSubProgram(VariantKeywords({kA}), nullptr, status), nullptr);
    EXPECT_EQ(only->GetCacheSize(), 1u) << "a null answer is cached";
}

// Answers are cached per requested set (null ones too); the 17th distinct set grows the 32
// buckets to 64; the all-ones set is answered every time and never stored; a program that names
// no GPU program and has no variant answers null without caching.
TEST_F(ProgramVariantTest, TheCacheKeepsAnswersGrowsAtTheSeventeenthSetAndSkipsTheEmptyMarker)
{
    ProgramHolder program({VariantKeywords({}), VariantKeywords({kA})});
    EXPECT_EQ(program->GetCacheBucketCount(), 32u);
    int status = 0;
    SubProgram* first = program->GetMatchingSubProgram(VariantKeywords({kA}), nullptr, status);
    EXPECT_EQ(first, program->GetSubProgram(1));
    EXPECT_EQ(program->GetMatchingSubProgram(VariantKeywords({kA}), nullptr, status), first);
    EXPECT_EQ(program->GetCacheSize(), 1u);
    for (int k = 0; k < 15; ++k)
        program->GetMatchingSubProgram(VariantKeywords({100 + k}), nullptr, status);
    EXPECT_EQ(program->GetCacheSize(), 16u);
    EXPECT_EQ(program->GetCacheBucketCount(), 32u);
    program->GetMatchingSubProgram(VariantKeywords({200}), nullptr, status);
    EXPECT_EQ(program->GetCacheSize(), 17u);
    EXPECT_EQ(program->GetCacheBucketCount(), 64u);

    ShaderKeywordSet all;
    for (int k = 0; k < ShaderKeywordSet::kMaxKeywords; ++k)
        all.Enable(k);
    EXPECT_EQ(program->GetMatchingSubProgram(all, nullptr, status), program->GetSubProgram(1));
    EXPECT_EQ(program->GetCacheSize(), 17u);

    ProgramHolder none({}, -1);
    EXPECT_EQ(none->GetMatchingSubProgram(VariantKeywords({kA}), nullptr, status), nullptr);
    EXPECT_EQ(none->GetCacheSize(), 0u);
    ProgramHolder named({}, 3);
    EXPECT_EQ(named->GetMatchingSubProgram(VariantKeywords({kA}), nullptr, status), nullptr);
    EXPECT_EQ(named->GetCacheSize(), 1u);
}

// A removal empties the cache back to 32 buckets, so the next lookup scores the variants left.
TEST_F(ProgramVariantTest, RemovingVariantsClearsTheCacheAndTheNextLookupRescores)
{
    ProgramHolder program({VariantKeywords({kA}), VariantKeywords({}), VariantKeywords({kA})});
    int status = 0;
    for (int k = 0; k < 20; ++k)
        program->GetMatchingSubProgram(VariantKeywords({100 + k}), nullptr, status);
    EXPECT_EQ(program->GetMatchingSubProgram(VariantKeywords({kA}), nullptr, status), program->GetSubProgram(0));
    dynamic_array<ShaderKeywordSet> removed(kMemTempAlloc);
    removed.push_back(VariantKeywords({kA}));
    EXPECT_TRUE(program->HasVariantIn(removed));
    program->RemoveVariants(removed);
    EXPECT_FALSE(program->HasVariantIn(removed));
    EXPECT_EQ(program->GetSubProgramCount(), 1u) << "every variant of the key goes, the moved last one too";
    EXPECT_EQ(program->GetCacheSize(), 0u);
    EXPECT_EQ(program->GetCacheBucketCount(), 32u);
    SubProgram* left = program->GetMatchingSubProgram(VariantKeywords({kA}), nullptr, status);
    ASSERT_NE(left, nullptr);
    EXPECT_TRUE(left->GetKeywords().IsEmpty());
}

// A variant whose program the device reports unusable comes back once with status 2 and its own
// keys, uncached; from then on the next best variant answers. On the null device nothing fails.
TEST_F(ProgramVariantTest, AnUnsupportedVariantFailsOnceAndTheNextBestIsChosen)
{
    m_Device.SetCreatesRecordedPrograms(true);
    m_Device.SetRendererForTests(kGfxRendererOpenGLES3x);
    m_Device.MarkProgramCodeUnsupported("broken");
    Program* program = ZELKO_NEW(Program, kMemShader)(kMemShader, 2, 1);
    program->SetGpuProgramID(0);
    program->AddSubProgram(Variant(VariantKeywords({kA}), "broken"));
    program->AddSubProgram(Variant(VariantKeywords({}), "fine"));
    int status = 0;
    ShaderKeywordSet failed;
    SubProgram* chosen = program->GetMatchingSubProgram(VariantKeywords({kA}), &failed, status);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(status, Program::kStatusFailed);
    EXPECT_EQ(failed, VariantKeywords({kA}));
    EXPECT_EQ(program->GetCacheSize(), 0u);
    SubProgram* next = program->GetMatchingSubProgram(VariantKeywords({kA}), nullptr, status);
    EXPECT_EQ(status, Program::kStatusOK);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->GetKeywords().IsEmpty());
    EXPECT_EQ(m_Device.GetCreatedProgramCount(), 2);

    // Offered with its unusable program already made, a variant is dropped and its keys failed.
    SubProgram* made = Variant(VariantKeywords({kB}), "broken");
    made->EnsureGpuProgram();
    program->AddSubProgram(made);
    EXPECT_EQ(program->GetSubProgramCount(), 2u);
    EXPECT_EQ(program->GetMatchingSubProgram(VariantKeywords({kB}), nullptr, status), next);
    program->Release();
    EXPECT_EQ(m_Device.GetDestroyedProgramCount(), 3);

    m_Device.SetRendererForTests(kGfxRendererNull);
    ProgramHolder onNull({});
    SubProgram* broken = Variant(VariantKeywords({kA}), "broken");
    broken->EnsureGpuProgram();
    onNull->AddSubProgram(broken);
    EXPECT_EQ(onNull->GetMatchingSubProgram(VariantKeywords({kA}), nullptr, status), broken);
    EXPECT_EQ(status, Program::kStatusOK);
}

// Readers score under the lock while a writer records failed keys: every answer is a variant of
// the program, and once the writer is done the failed one is never chosen.
TEST_F(ProgramVariantTest, LookupsRaceWithFailedKeyWrites)
{
    ProgramHolder program({VariantKeywords({kA}), VariantKeywords({}), VariantKeywords({kB})});
    std::thread writer([&] {
        for (int k = 0; k < 200; ++k)
            program->AddFailedKeywords(VariantKeywords({100 + (k % 150)}));
        program->AddFailedKeywords(VariantKeywords({kA}));
    });
    int foreign = 0;
    for (int i = 0; i < 2000; ++i)
    {
        SubProgram* chosen = program->FindBestSubProgram(VariantKeywords({kA}));
        if (chosen != program->GetSubProgram(0) && chosen != program->GetSubProgram(1))
            ++foreign;
    }
    writer.join();
    EXPECT_EQ(foreign, 0);
    EXPECT_EQ(program->FindBestSubProgram(VariantKeywords({kA})), program->GetSubProgram(1));
}
