/*
 * Checks how shader property names become integer IDs, how IDs and name hashes lead back to the
 * names, and what happens to names registered before start-up. Most tests use the table the
 * process already has, so names they intern stay there and each test picks names of its own where
 * a first interning matters. The two death tests tear that shared table down with StaticCleanup,
 * which is why their bodies are plain functions run in a child process that reports through its
 * exit code.
 */
#include <gtest/gtest.h>
#include <zlib.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// A second reckoning of the hash that does not go through FastPropertyName, so HashName is
// compared with zlib itself. strlen leaves the terminating zero out of the sum.
uint32_t ZlibNameHash(const char* name)
{
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(name), uInt(strlen(name)))) & 0x0FFFFFFFu;
}

std::vector<const char*> AllBuiltinNames()
{
    std::vector<const char*> names;
    for (int i = 0; i < kBuiltinVectorCount; ++i)
        names.push_back(GetBuiltinVectorName(i));
    for (int i = 0; i < kBuiltinMatrixCount; ++i)
        names.push_back(GetBuiltinMatrixName(i));
    for (int i = 0; i < kBuiltinTextureCount; ++i)
        names.push_back(GetBuiltinTextureName(i));
    return names;
}
}

// The top two bits of a built-in ID name its table and the rest is the index there: 0xC0000001 is
// texture 1, "black". Matrix and texture IDs have the sign bit set, so they are negative as
// int32_t, hence the casts.
TEST(FastPropertyName, BuiltinNamesKeepTheirTaggedIDsAndAreInTheMap)
{
    struct Case
    {
        const char* name;
        int32_t id;
    };
    const Case cases[] = {
        {"white", int32_t(0xC0000000u)},
        {"black", int32_t(0xC0000001u)},
        {"zelko_LightColor0", 0x40000000},
        {"glstate_matrix_projection", int32_t(0x80000000u)},
        {"zelko_MatrixV", int32_t(0x80000001u)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FastPropertyName::Make(c.name), c.id);
        EXPECT_STREQ(FastPropertyName::GetName(c.id), c.name);
        // FindByHash walks the name map: a built-in name found there was interned like any other.
        EXPECT_EQ(FastPropertyName::FindByHash(FastPropertyName::HashName(c.name)), c.id);
    }
    // Every built-in name answers its own table's tag and index.
    for (int i = 0; i < kBuiltinTextureCount; ++i)
        EXPECT_EQ(FastPropertyName::Make(GetBuiltinTextureName(i)), int32_t(0xC0000000u) + i) << i;
    // One past the last texture still carries the texture tag, but no entry stands behind it; the
    // answer has to be the placeholder, not a read beyond the table.
    EXPECT_STREQ(FastPropertyName::GetName(int32_t(0xC0000000u) + kBuiltinTextureCount), "<noninit>");
}

TEST(FastPropertyName, NoninitEmptyAndUnassignedIDs)
{
    // The placeholder text maps to -1 and back, so it never takes up an ordinary ID. As a bit
    // pattern -1 also has both tag bits set, so GetName must not treat it as a texture.
    EXPECT_EQ(FastPropertyName::Make("<noninit>"), -1);
    EXPECT_EQ(FastPropertyName::FindByHash(FastPropertyName::HashName("<noninit>")), -1);
    EXPECT_STREQ(FastPropertyName::GetName(-1), "<noninit>");
    EXPECT_EQ(FastPropertyName::Make(""), 0);
    EXPECT_STREQ(FastPropertyName::GetName(0), "");
    // The largest ID with neither tag bit set: an ordinary ID that has not been given out.
    EXPECT_STREQ(FastPropertyName::GetName(0x3FFFFFFF), "<noninit>");
    FastPropertyName none;
    // A null name ends as -1, distinct from 0, which is the ID of the empty name.
    FastPropertyName::InitByName(none, nullptr);
    EXPECT_EQ(none.index, -1);
}

TEST(FastPropertyName, InterningANameTwiceGivesOneIDAndOneCopy)
{
    const int32_t first = FastPropertyName::Make("_InternedTwiceTint");
    const char* stored = FastPropertyName::GetName(first);
    // Same text at another address, so a match has to come from the characters, not the pointer.
    std::string caller = "_InternedTwiceTint";
    const int32_t second = FastPropertyName::Make(caller.c_str());
    EXPECT_EQ(first, second);
    EXPECT_GT(first, 0);
    // A positive ID alone does not prove an ordinary name: built-in vectors start at 0x40000000,
    // which is positive too.
    EXPECT_FALSE(IsBuiltinPropertyName(first));
    // Compares pointers on purpose: both IDs must lead to the one stored copy.
    EXPECT_EQ(FastPropertyName::GetName(second), stored);
    EXPECT_NE(stored, caller.c_str());
    EXPECT_EQ(FastPropertyName::Make("_InternedTwiceOther"), FastPropertyName::Make("_InternedTwiceOther"));
    EXPECT_NE(FastPropertyName::Make("_InternedTwiceOther"), first);
}

TEST(FastPropertyName, FindByHashTurnsNameHashesBackIntoIDs)
{
    for (const char* name : {"_MainTex", "_HashedColor", "_HashedGlossiness", "white", "zelko_MatrixV"})
    {
        // Make comes first because a hash can only be turned back into an ID once its name is in
        // the map.
        const int32_t id = FastPropertyName::Make(name);
        EXPECT_EQ(FastPropertyName::FindByHash(FastPropertyName::HashName(name)), id) << name;
    }
    // Holds only while no other test in this process interns this name.
    EXPECT_EQ(FastPropertyName::FindByHash(FastPropertyName::HashName("_NameNobodyInterned_81")), -1);
}

// The hash is zlib's CRC-32 of the name, masked to 28 bits.
TEST(FastPropertyName, HashNameIsZlibsCRC32MaskedTo28Bits)
{
    for (const char* name : AllBuiltinNames())
        EXPECT_EQ(FastPropertyName::HashName(name), ZlibNameHash(name)) << name;
    // The empty name covers the zero-length case, where the CRC is 0.
    for (const char* name : {"", "_MainTex", "a", "_Color_ST"})
        EXPECT_EQ(FastPropertyName::HashName(name), ZlibNameHash(name)) << name;
}

TEST(FastPropertyName, FourThreadsInterningOneNewNameGetOneID)
{
    // Only the first interning of a name can race, so each round uses a new one.
    for (int round = 0; round < 20; ++round)
    {
        const std::string shared = "_RacedName" + std::to_string(round);
        int32_t ids[4] = {-1, -1, -1, -1};
        int32_t own[4] = {-1, -1, -1, -1};
        std::vector<std::thread> threads;
        // t is captured by value because the loop goes on changing it. Each thread writes only its
        // own elements of ids and own, and they are read after the joins, so no lock is needed.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                ids[t] = FastPropertyName::Make(shared.c_str());
                // The temporary string is gone after this call, so the GetName check below also
                // shows that the table holds its own copy.
                own[t] = FastPropertyName::Make((shared + "_" + std::to_string(t)).c_str());
            });
        for (std::thread& thread : threads)
            thread.join();
        for (int t = 0; t < 4; ++t)
        {
            EXPECT_EQ(ids[t], ids[0]);
            EXPECT_STREQ(FastPropertyName::GetName(own[t]), (shared + "_" + std::to_string(t)).c_str());
            for (int u = 0; u < t; ++u)
                EXPECT_NE(own[t], own[u]);
        }
        EXPECT_STREQ(FastPropertyName::GetName(ids[0]), shared.c_str());
    }
}

// Names registered before start-up wait in the pending table (500 entries) and get their IDs at
// start-up, in order, after "". The table is made anew here, so this runs in a process of its own.
namespace
{
// Static storage, since start-up writes the IDs into these objects long after InitByName has
// returned.
FastPropertyName s_PendingNames[501];

// Returns 0 or a number that tells which check failed; it becomes the child's exit code.
int RestartWithPendingNames()
{
    FastPropertyName::StaticCleanup();
    char names[501][16];
    // Has to exist before the loop, as the message is logged while the 501st name is being
    // registered.
    LogCapture log;
    for (int i = 0; i < 501; ++i)
    {
        snprintf(names[i], sizeof(names[i]), "_Pending%d", i);
        FastPropertyName::InitByName(s_PendingNames[i], names[i]);
    }
    // Registration alone gives no ID; the index stays -1 until StaticInitialize.
    if (s_PendingNames[0].index != -1)
        return 2;
    if (log.Text().find("Too many shader property names registered before start-up.") == std::string::npos)
        return 3;
    FastPropertyName::StaticInitialize();
    if (FastPropertyName::Make("") != 0)
        return 4;
    // The shift by one comes from "" holding ID 0: "_Pending0" gets 1 and "_Pending499" gets 500.
    for (int i = 0; i < 500; ++i)
        if (s_PendingNames[i].index != i + 1 || strcmp(FastPropertyName::GetName(i + 1), names[i]) != 0)
            return 5;
    // The refused name is dropped for good, not picked up later by start-up.
    if (s_PendingNames[500].index != -1)
        return 6;
    // Built-in names registered early keep their tags.
    if (FastPropertyName::Make("white") != int32_t(0xC0000000u))
        return 7;
    return 0;
}
}

TEST(FastPropertyNameDeathTest, PendingRegistrationsGetIDsInOrderAndThe501stIsRefused)
{
    // The threadsafe style runs the test binary anew for the child instead of going on from a fork
    // of a process that may have had other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _exit ends the child without running exit handlers or static destructors. The empty pattern
    // accepts whatever was written to stderr.
    EXPECT_EXIT(_exit(RestartWithPendingNames()), ::testing::ExitedWithCode(0), "");
}

// Make answers at once, so before start-up it makes the name table itself (with "" first) instead
// of leaving its answer to start-up; the names waiting for start-up get theirs then too.
namespace
{
FastPropertyName s_WaitingName;

int MakeBeforeStartUp()
{
    // Back to the state before start-up, so the next call queues its name and Make finds no table.
    FastPropertyName::StaticCleanup();
    FastPropertyName::InitByName(s_WaitingName, "_Waiting");
    const int32_t made = FastPropertyName::Make("_MadeEarly");
    // 0 is not accepted, because that ID belongs to "" even when Make creates the table.
    if (made <= 0 || strcmp(FastPropertyName::GetName(made), "_MadeEarly") != 0)
        return 2;
    // The waiting name must already have its own ID here, before StaticInitialize is called.
    if (FastPropertyName::Make("") != 0 || s_WaitingName.index <= 0 || s_WaitingName.index == made)
        return 3;
    if (strcmp(FastPropertyName::GetName(s_WaitingName.index), "_Waiting") != 0)
        return 4;
    // Start-up after that keeps the table and its IDs.
    FastPropertyName::StaticInitialize();
    // A table built again by start-up could number the names differently, and IDs handed out
    // earlier would then point at other names.
    if (FastPropertyName::Make("_MadeEarly") != made)
        return 5;
    return 0;
}
}

TEST(FastPropertyNameDeathTest, MakeBeforeStartUpCreatesTheTableAndAnswersAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(_exit(MakeBeforeStartUp()), ::testing::ExitedWithCode(0), "");
}
