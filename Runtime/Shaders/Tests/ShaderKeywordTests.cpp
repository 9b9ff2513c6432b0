/*
 * Checks how shader keyword names become numbers and how sets of those numbers are kept as bits. A
 * name goes through GetShaderKeywordIndex, which registers it when it is new, and the index it
 * answers is the bit a ShaderKeywordSet uses; SetFromString does both steps for a text of names
 * split at spaces. The registry outlives a single test, so tests that expect exact new indices
 * first create a FreshKeywordRegistry, while the others ask for the index or rely on the fixed
 * built-in ones.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"
#include "Runtime/Shaders/Tests/Support/FreshKeywordRegistry.h"

namespace
{
// The position in the array is the expected index, so the order matters: FOG_LINEAR stands at 17
// and INSTANCING_ON at 25, and the literal bit numbers in the tests below rest on that.
const char* const kBuiltinTable[33] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE",
    "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_SINGLE_CASCADE", "LIGHTMAP_ON", "DIRLIGHTMAP_COMBINED", "DYNAMICLIGHTMAP_ON",
    "LIGHTMAP_SHADOW_MIXING", "SHADOWS_SHADOWMASK", "LIGHTPROBE_SH", "FOG_LINEAR", "FOG_EXP", "FOG_EXP2", "_EMISSION",
    "VERTEXLIGHT_ON", "SOFTPARTICLES_ON", "ZELKO_HDR_ON", "LOD_FADE_CROSSFADE", "INSTANCING_ON", "PROCEDURAL_INSTANCING_ON",
    "ZELKO_SINGLE_PASS_STEREO", "ETC1_EXTERNAL_ALPHA", "STEREO_INSTANCING_ON", "STEREO_MULTIVIEW_ON", "STEREO_CUBEMAP_RENDER_ON",
    "EDITOR_VISUALIZATION"};

// Scans upwards, so the result is in ascending order and an expected list must be too.
std::vector<int> EnabledBits(const ShaderKeywordSet& set)
{
    std::vector<int> bits;
    for (int i = 0; i < ShaderKeywordSet::kMaxKeywords; ++i)
        if (set.IsEnabled(i))
            bits.push_back(i);
    return bits;
}
}

TEST(ShaderKeywordRegistry, TheBuiltinKeywordsHaveTheirFixedIndices)
{
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(GetShaderKeywordIndex(kBuiltinTable[i]), i) << kBuiltinTable[i];
    EXPECT_EQ(GetShaderKeywordIndex("INSTANCING_ON"), kShaderKeywordInstancingOn);
    EXPECT_EQ(GetShaderKeywordIndex("PROCEDURAL_INSTANCING_ON"), kShaderKeywordProceduralInstancingOn);
    // At least, not equal: another test in the same process may have registered names of its own.
    EXPECT_GE(GetShaderKeywordCount(), kBuiltinShaderKeywordCount);
}

TEST(ShaderKeywordSet, WordsAndBitsFollowTheKeywordIndex)
{
    ShaderKeywordSet set;
    EXPECT_TRUE(set.IsEmpty());
    for (int i : {0, 63, 64, 130, 255})
        set.Enable(i);
    // An index splits into word index / 64 and bit index % 64. So 0 and 63 share word 0, 64 is bit
    // 0 of word 1, 130 = 2 * 64 + 2 is bit 2 of word 2, and 255 is the top bit of word 3.
    EXPECT_EQ(set.GetWord(0), (uint64_t(1) << 63) | 1u);
    EXPECT_EQ(set.GetWord(1), 1u);
    EXPECT_EQ(set.GetWord(2), uint64_t(1) << 2);
    EXPECT_EQ(set.GetWord(3), uint64_t(1) << 63);
    EXPECT_EQ(set.Count(), 5);
    set.Disable(64);
    EXPECT_FALSE(set.IsEnabled(64));
    ShaderKeywordSet other;
    other.Enable(7);
    set |= other;
    EXPECT_TRUE(set.IsEnabled(7));
}

TEST(ShaderKeywordSet, SetFromStringSetsExactlyTheNamedBitsWhateverTheSpacing)
{
    // Its index depends on what was registered earlier in the process, so it is asked for here and
    // not written as a number.
    const int newKeyword = GetShaderKeywordIndex("_SPACING_CASE_KEYWORD");
    const int tabbed = GetShaderKeywordIndex("FOG_LINEAR\t_EMISSION");
    struct Case
    {
        const char* text;
        std::vector<int> bits;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"FOG_LINEAR", {17}},
        {" FOG_LINEAR  _EMISSION ", {17, 20}},
        {"FOG_LINEAR  INSTANCING_ON LIGHTMAP_ON _EMISSION", {11, 17, 20, 25}},
        {"SPOT SPOT", {0}},
        {"_SPACING_CASE_KEYWORD DIRECTIONAL", {1, newKeyword}},
        // A tab belongs to the name.
        {"FOG_LINEAR\t_EMISSION", {tabbed}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ShaderKeywordSet set;
        // A bit from before the call: it must be gone afterwards, which shows that SetFromString
        // replaces the set's content and does not add to it.
        set.Enable(200);
        ShaderKeywordSet::SetFromString(c.text, set);
        std::vector<int> expected = c.bits;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(EnabledBits(set), expected);
    }
}

TEST(ShaderKeywordSet, ALongTextIsSplitTheSameWay)
{
    // Past the stack buffer's 2000 bytes the text is split in a temporary allocation.
    std::string text;
    // Each piece is 12 characters, so the loop stops at 2100 after 175 pieces.
    while (text.size() < 2100)
        text += "  FOG_EXP   ";
    // This name lies wholly past byte 2000, so bit 16 is set only if the end of the text was read
    // too.
    text += "LIGHTPROBE_SH";
    ShaderKeywordSet set;
    ShaderKeywordSet::SetFromString(text.c_str(), set);
    EXPECT_EQ(EnabledBits(set), (std::vector<int>{16, 18}));
}

TEST(ShaderKeywordRegistry, ThreadsAskingForOneNewNameGetOneIndex)
{
    FreshKeywordRegistry fresh;
    for (int round = 0; round < 10; ++round)
    {
        // A new name for each round, because threads can only race to register a name the registry
        // does not hold yet.
        const std::string name = "_RACED_KEYWORD_" + std::to_string(round);
        int indices[4] = {-1, -1, -1, -1};
        std::vector<std::thread> threads;
        // Each thread writes its own slot, so the array needs no lock. The slot number is captured
        // by value since t changes while the threads run.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] { indices[t] = GetShaderKeywordIndex(name.c_str()); });
        for (std::thread& thread : threads)
            thread.join();
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(indices[t], indices[0]);
        // A round may use up just one index. Had two threads both registered the name, the next
        // round's index would be too high.
        EXPECT_EQ(indices[0], kBuiltinShaderKeywordCount + round);
    }
}

// Past 256 names a new name is answered 255, the 256th keyword's own index: its bit stays out of
// the sets, and the message is logged once per text.
TEST(ShaderKeywordRegistry, TheNameOverTheLimitIsLoggedOnceAndLeftOutOfSets)
{
    FreshKeywordRegistry fresh;
    std::vector<std::string> names;
    for (int i = kBuiltinShaderKeywordCount; i < ShaderKeywordSet::kMaxKeywords; ++i)
    {
        names.push_back("_LIMIT_" + std::to_string(i));
        ASSERT_EQ(GetShaderKeywordIndex(names.back().c_str()), i);
    }
    // An earlier run of the same message would otherwise keep it from being logged here.
    ClearLogOnceMessages();
    LogCapture log;
    bool ignored = false;
    EXPECT_EQ(GetShaderKeywordIndex("_OVER_THE_LIMIT", &ignored), 255);
    EXPECT_TRUE(ignored);
    EXPECT_EQ(GetShaderKeywordIndex("_OVER_THE_LIMIT", &ignored), 255);
    ASSERT_EQ(log.Entries().size(), 1u);
    const std::string& message = log.Entries()[0].message;
    EXPECT_EQ(message.find("Maximum number (256) of shader keywords exceeded, keyword _OVER_THE_LIMIT will be ignored.\nYou will have "
                           "to delete some shaders or make them use less keywords.\nKeywords used in project now: "),
              0u);
    // Every registered name follows, in name order.
    EXPECT_NE(message.find(" DIRECTIONAL DIRECTIONAL_COOKIE "), std::string::npos);
    EXPECT_NE(message.find(" _LIMIT_255"), std::string::npos);
    EXPECT_EQ(log.Entries()[0].mode & 1, 1);
    // The refused name was not added to the count.
    EXPECT_EQ(GetShaderKeywordCount(), 256);

    ShaderKeywordSet set;
    ShaderKeywordSet::SetFromString("_OVER_THE_LIMIT FOG_EXP2", set);
    // Only FOG_EXP2's bit 19: the 255 answered for the refused name must not switch on the keyword
    // that really owns 255.
    EXPECT_EQ(EnabledBits(set), (std::vector<int>{19}));
    ShaderKeywordSet::SetFromString(names.back().c_str(), set);
    EXPECT_EQ(EnabledBits(set), (std::vector<int>{255}));
    // The flag is still true from the refused name, so this call has to write false itself.
    GetShaderKeywordIndex(names.back().c_str(), &ignored);
    EXPECT_FALSE(ignored);
    EXPECT_EQ(log.Entries().size(), 1u);
}
