/*
 * Checks the two-way table between shader tag names and integer ids: GetShaderTagID finds or
 * registers a name, and GetShaderTagName reads the stored spelling back. Ids 0 to 27 are built in,
 * and a new name takes the next free one. The table is shared by the whole process, so the tests
 * that expect exact new ids first put a FreshTagTable on the stack. The last test registers names
 * from several threads at once.
 */
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"

namespace
{
// The table made anew with only its built-in entries, so the next new tag is 28.
class FreshTagTable
{
public:
    // Restarting at both ends gives the test known ids and keeps the names it registers from
    // shifting those of later tests.
    FreshTagTable() { Restart(); }
    ~FreshTagTable() { Restart(); }

private:
    static void Restart()
    {
        CleanupShaderTags();
        InitShaderTags();
    }
};

std::string NameOf(int id)
{
    return GetShaderTagName(ShaderTagID(id)).c_str();
}
}

TEST(ShaderTagMap, TheBuiltinTagsHaveTheirFixedIDs)
{
    const char* const table[kBuiltinShaderTagCount] = {
        "<invalid>", "LIGHTMODE", "SHADOWCASTER", "SHADOWCOLLECTOR", "Vertex", "VertexLM", "VertexLMRGBM", "true", "QUEUE",
        "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR", "SHADOWSUPPORT", "PASSFLAGS", "RenderType", "DisableBatching",
        "LodFading", "RenderPipeline", "ALWAYS", "FORWARDBASE", "FORWARDADD", "PREPASSBASE", "PREPASSFINAL", "DEFERRED", "META",
        "MOTIONVECTORS", "NEVEREXECUTED", "SRPDEFAULTUNLIT"};
    // Starts at 1 because id 0 does not read back as its table text: its name is the empty string.
    for (int id = 1; id < kBuiltinShaderTagCount; ++id)
    {
        EXPECT_EQ(GetShaderTagID(table[id]).id, id) << table[id];
        EXPECT_EQ(NameOf(id), table[id]);
    }
    EXPECT_EQ(GetShaderTagID("<invalid>").id, 0);
    // Indexed by pass type, with tag ids as values: pass type 4 maps to 19, FORWARDBASE, and pass
    // type 8 to 2, SHADOWCASTER.
    const int lightModes[kShaderPassTypeCount] = {18, 4, 5, 6, 19, 20, 21, 22, 2, 3, 23, 24, 25, 26, 27};
    for (int pass = 0; pass < kShaderPassTypeCount; ++pass)
        EXPECT_EQ(PassLightModeTagIDs[pass].id, lightModes[pass]) << pass;
    EXPECT_EQ(gShaderTagLightMode.id, 1);
    EXPECT_EQ(gShaderTagTrue.id, 7);
    EXPECT_EQ(gShaderTagRenderPipeline.id, 17);
}

TEST(ShaderTagMap, NamesFoldCaseAndKeepTheFormRegisteredFirst)
{
    struct Case
    {
        const char* name;
        int id;
        const char* stored;
    };
    const Case cases[] = {
        {"LIGHTMODE", 1, "LIGHTMODE"}, {"lightmode", 1, "LIGHTMODE"}, {"LightMode", 1, "LIGHTMODE"},
        {"VERTEX", 4, "Vertex"},       {"vertex", 4, "Vertex"},       {"True", 7, "true"},
        {"TRUE", 7, "true"},           {"forwardbase", 19, "FORWARDBASE"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetShaderTagID(c.name).id, c.id) << c.name;
        EXPECT_EQ(NameOf(c.id), c.stored) << c.name;
    }
    // Folding is ASCII A-Z only: other bytes compare as they are.
    EXPECT_NE(GetShaderTagID("_Tag\xC4").id, GetShaderTagID("_tag\xE4").id);
}

TEST(ShaderTagMap, TheEmptyNameAndUnknownIDs)
{
    FreshTagTable fresh;
    EXPECT_EQ(GetShaderTagID("").id, 0);
    EXPECT_EQ(GetShaderTagID(nullptr).id, 0);
    EXPECT_EQ(NameOf(0), "");
    // Must run before "Opaque" is registered below, since that name takes id 28 and this lookup
    // would then find it.
    EXPECT_EQ(NameOf(kBuiltinShaderTagCount), "<unknown tag>");
    EXPECT_EQ(NameOf(-3), "<unknown tag>");
    // The empty name registered nothing: the next new tag still gets 28.
    EXPECT_EQ(GetShaderTagID("Opaque").id, 28);
    EXPECT_EQ(GetShaderTagID("Transparent").id, 29);
    EXPECT_EQ(GetShaderTagID("OPAQUE").id, 28);
    EXPECT_EQ(NameOf(28), "Opaque");
}

TEST(ShaderTagMap, ThreadsRegisteringNewTagsAtOnceGetDistinctIDs)
{
    FreshTagTable fresh;
    int foo = -1, bar = -1, fooAgain = -1;
    std::thread a([&] { foo = GetShaderTagID("Foo").id; });
    std::thread b([&] { bar = GetShaderTagID("Bar").id; });
    a.join();
    b.join();
    std::thread c([&] { fooAgain = GetShaderTagID("FOO").id; });
    c.join();
    // Either thread may register first, so only the pair of ids is fixed. Were both names given
    // one id, the set would shrink to one element and the comparison fail.
    EXPECT_EQ(std::set<int>({foo, bar}), std::set<int>({28, 29}));
    EXPECT_EQ(fooAgain, foo);

    // Many threads, many names, some shared in other letter case: ids stay dense and unique.
    constexpr int kThreads = 4, kNames = 60;
    // Each thread writes only its own row, so the results need no lock; they are read after the
    // joins.
    std::vector<std::vector<int>> ids(kThreads, std::vector<int>(kNames, -1));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kNames; ++i)
                ids[size_t(t)][size_t(i)] = GetShaderTagID(((t % 2 ? "raced_tag_" : "RACED_TAG_") + std::to_string(i)).c_str()).id;
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<int> distinct;
    for (int i = 0; i < kNames; ++i)
    {
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(ids[size_t(t)][size_t(i)], ids[0][size_t(i)]) << i;
        distinct.insert(ids[0][size_t(i)]);
    }
    // Foo and Bar took 28 and 29, so 60 distinct ids running from 30 to 89 leave no gap and no id
    // spent on a lost race.
    EXPECT_EQ(distinct.size(), size_t(kNames));
    EXPECT_EQ(*distinct.begin(), 30);
    EXPECT_EQ(*distinct.rbegin(), 30 + kNames - 1);
}
