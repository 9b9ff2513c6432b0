/*
 * Checks the profiler's markers, categories and statistics, and the clock functions. Markers sit
 * in a process-wide list and keep their number until the process ends, so the tests that need
 * untouched state run in a child process and report through its exit code. The others build a
 * manager or a statistics object locally and attach listeners, which note what they hear in a log
 * reached through the user pointer.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/ProfilerManager.h"
#include "Runtime/BaseClasses/ProfilerMarker.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/Threading/Thread.h"

namespace
{
// The callbacks are static because the manager takes a plain function and a user pointer; self
// leads back to the log. Removing a listener needs the same function and pointer that were added.
// The markers are only pointed to, not owned.
struct CallbackLog
{
    std::vector<ProfilerMarker*> created;
    std::vector<int> categories;
    static void OnCreated(ProfilerMarker* marker, void* self) { static_cast<CallbackLog*>(self)->created.push_back(marker); }
    static void OnCategory(int category, void* self) { static_cast<CallbackLog*>(self)->categories.push_back(category); }
};

bool IsRegistered(const char* name)
{
    // The first marker with this name decides. An ID is -1 until a manager gives one, so a marker
    // that is listed but not numbered counts as unregistered, the same as a missing name.
    for (ProfilerMarker* marker = ProfilerMarker::GetFirstMarker(); marker != nullptr; marker = marker->GetNext())
        if (strcmp(marker->GetName(), name) == 0)
            return marker->GetId() > 0;
    return false;
}
}

TEST(ProfilerMarker, WithoutAManagerIdsStayUnset)
{
    // A marker keeps the number a manager gave it for the life of the process: a process that
    // never had a manager.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The "threadsafe" style runs the test program anew for the child, so markers and managers
    // from other tests do not reach this block. The new marker must be at the front of the list,
    // and all conditions are folded into the exit code, the one result the parent checks here.
    EXPECT_EXIT(
        {
            // Markers are statics of the code they mark; they stay listed for the life of the process.
            static ProfilerMarker marker(1, "Test.Unregistered");
            const bool unset = GetProfilerManager() == nullptr && GetProfilerStats() == nullptr && marker.GetId() == -1 &&
                               ProfilerMarker::GetFirstMarker() == &marker && !IsRegistered("FrameTime");
            exit(unset ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ProfilerMarker, ManagerNumbersMarkersAndReusesMatchingNames)
{
    // Markers keep their numbers for the life of the process: a process of its own, where these
    // markers are new when the manager arrives.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With 10 markers numbered at the start, first gets 11, second shares 11 because category and
    // name both match, and other gets 12 because its category differs; the count ends at 12.
    // Numbers start at 1, so marker 0 is null. Failed expectations inside the child do not reach
    // the parent by themselves, so HasFailure is turned into the exit code.
    EXPECT_EXIT(
        {
            ProfilerManager manager;
            CallbackLog log;
            manager.AddMarkerCreatedCallback(&CallbackLog::OnCreated, &log);
            EXPECT_TRUE(log.created.empty());

            InstallProfilerManager(&manager);
            // The markers constructed at load register when a manager arrives.
            EXPECT_TRUE(IsRegistered("FrameTime"));
            EXPECT_TRUE(IsRegistered("CollectGPUSamples"));
            const int32_t before = manager.GetMarkerCount();
            EXPECT_EQ(log.created.size(), size_t(before));

            static ProfilerMarker first(5, "Test.Shared");
            static ProfilerMarker second(5, "Test.Shared");
            static ProfilerMarker other(6, "Test.Shared");
            EXPECT_EQ(first.GetId(), before + 1);
            EXPECT_EQ(second.GetId(), first.GetId());
            EXPECT_EQ(other.GetId(), before + 2);
            EXPECT_EQ(manager.GetMarkerCount(), before + 2);
            EXPECT_EQ(log.created.size(), size_t(before + 2));
            EXPECT_EQ(manager.GetMarker(first.GetId()), &first);
            EXPECT_EQ(manager.GetMarker(0), nullptr);

            // A listener added later hears of every marker so far.
            CallbackLog late;
            manager.AddMarkerCreatedCallback(&CallbackLog::OnCreated, &late);
            EXPECT_EQ(late.created.size(), size_t(before + 2));
            manager.RemoveMarkerCreatedCallback(&CallbackLog::OnCreated, &late);
            manager.RemoveMarkerCreatedCallback(&CallbackLog::OnCreated, &log);
            InstallProfilerManager(nullptr);
            exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ProfilerMarker, AddingACategoryCallbackReplaysEveryCategoryToAll)
{
    ProfilerManager manager;
    CallbackLog a, b, c;
    manager.AddCategoryCallback(&CallbackLog::OnCategory, &a);
    manager.AddCategoryCallback(&CallbackLog::OnCategory, &b);
    // Adding b replayed the categories to a as well, which by now has heard two rounds, 54 calls.
    // Both logs are emptied so that adding c leaves exactly one round of 27 in each of the three.
    a.categories.clear();
    b.categories.clear();
    manager.AddCategoryCallback(&CallbackLog::OnCategory, &c);
    for (CallbackLog* log : { &a, &b, &c })
    {
        // Asserted, not just expected, since the loop below indexes up to 26 and a shorter vector
        // would be read past its end.
        ASSERT_EQ(log->categories.size(), 27u);
        for (int i = 0; i < 27; ++i)
            EXPECT_EQ(log->categories[i], i);
    }
    // Once removed, b must stay empty when d sets off the next replay, while a, still attached,
    // hears all 27 again.
    manager.RemoveCategoryCallback(&CallbackLog::OnCategory, &b);
    a.categories.clear();
    b.categories.clear();
    c.categories.clear();
    CallbackLog d;
    manager.AddCategoryCallback(&CallbackLog::OnCategory, &d);
    EXPECT_EQ(a.categories.size(), 27u);
    EXPECT_TRUE(b.categories.empty());
    EXPECT_EQ(d.categories.size(), 27u);
}

TEST(ProfilerCategories, NamesAndColoursFollowTheTable)
{
    EXPECT_STREQ(GetProfilerCategoryName(0), "Render");
    EXPECT_STREQ(GetProfilerCategoryName(3), "Vinto Jobs");
    EXPECT_STREQ(GetProfilerCategoryName(26), "Build Interface");
    // The table has 27 entries, 0 to 26. An index just past the end or below zero gives null
    // instead of reading outside it.
    EXPECT_EQ(GetProfilerCategoryName(27), nullptr);
    EXPECT_EQ(GetProfilerCategoryName(-1), nullptr);
    const uint8_t* internal = GetProfilerCategoryColor(22);
    ASSERT_NE(internal, nullptr);
    EXPECT_EQ(internal[0], 100);
    EXPECT_EQ(internal[3], 191);
    // The word packs the four bytes with the first one highest: 100 is 0x64 and 191 is 0xBF, so
    // 100, 100, 100, 191 gives 0x646464BF.
    EXPECT_EQ(GetProfilerCategoryColorWord(22), 0x646464BFu);
    EXPECT_EQ(GetProfilerCategoryColorWord(5), 0xCC7000FFu);
}

TEST(ProfilerStats, NewCallbackHearsEveryEntryWithItsOverrideName)
{
    struct Heard
    {
        std::vector<uint32_t> ids;
        // Only the pointers are kept, which is enough here because the names are string literals.
        std::vector<const char*> names;
        static void On(const ProfilerStatsInfo& info, void* self)
        {
            static_cast<Heard*>(self)->ids.push_back(info.identifier);
            static_cast<Heard*>(self)->names.push_back(info.name);
        }
    };
    ProfilerStats stats;
    stats.AddStatistic(3, "Draw Calls", "Render");
    stats.AddStatistic(9, "Batches", "Render", "Batches Override");
    Heard heard;
    // Both entries exist before the listener does, so whatever it hears is replayed by this call,
    // in the order of adding. Entry 9 arrives under its fourth argument instead of "Batches".
    stats.AddStatsCallback(&Heard::On, &heard);
    ASSERT_EQ(heard.ids.size(), 2u);
    EXPECT_EQ(heard.ids[1], 9u);
    EXPECT_STREQ(heard.names[0], "Draw Calls");
    EXPECT_STREQ(heard.names[1], "Batches Override");
    stats.RemoveStatsCallback(&Heard::On, &heard);
}

TEST(TimeSinceStartup, TicksConvertWithTheTimebase)
{
    SetTicksTimebase(125, 3);
    // Ticks are multiplied by the first number and divided by the second, rounding down: 1000 *
    // 125 / 3 is 41666.67, which gives 41666.
    EXPECT_EQ(TicksToNanoseconds(1000), 41666u);
    // A 48-bit tick count times 125 needs at most 55 bits, so the expected value can be worked out
    // in 64 bits without overflow.
    EXPECT_EQ(TicksToNanoseconds(0xffffffffffffull), 0xffffffffffffull * 125 / 3);
    // A zero divisor gives 0 for any tick count tried here and must not end in a division by zero.
    SetTicksTimebase(1, 0);
    EXPECT_EQ(TicksToNanoseconds(1000), 0u);
    SetTicksTimebase(1, 1);
    EXPECT_EQ(TicksToNanoseconds(1234), 1234u);
}

TEST(TimeSinceStartup, FirstCallIsZeroAndTimeNeverGoesBack)
{
    // A fresh process, so that this is the first call there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first call sets the zero point, so it has to return exactly 0.0. The exit code carries
    // the result to the parent.
    EXPECT_EXIT(exit(GetTimeSinceStartup() == 0.0 ? 0 : 1), ::testing::ExitedWithCode(0), "");

    // Every thread gets its own Sampler, so each flag has a single writer. Equal readings are
    // accepted, as the clock may not advance between two calls; only a step back clears the flag.
    struct Sampler
    {
        bool monotonic = true;
        static void* Run(void* data)
        {
            Sampler* sampler = static_cast<Sampler*>(data);
            double last = GetTimeSinceStartup();
            for (int i = 0; i < 20000; ++i)
            {
                double now = GetTimeSinceStartup();
                if (now < last)
                    sampler->monotonic = false;
                last = now;
            }
            return nullptr;
        }
    };
    Sampler samplers[3];
    Thread threads[3];
    for (int i = 0; i < 3; ++i)
        threads[i].Run(&Sampler::Run, &samplers[i]);
    // Waiting for all threads comes before the flags are read; without it the test would race with
    // the samplers, which live on this stack.
    for (Thread& thread : threads)
        thread.WaitForExit();
    for (const Sampler& sampler : samplers)
        EXPECT_TRUE(sampler.monotonic);
    EXPECT_GE(GetTimeSinceStartup(), 0.0);
}
