/*
 * Checks ValidateAllocatorTable and CheckAllocatorTable against the running memory manager. The
 * test takes a view of the live table, confirms that it is valid, and then runs a list of cases:
 * each damages the view through a lambda, expects a message with a given phrase, and puts the old
 * value back. The cases share one view, so an incomplete restore would disturb the next case.
 */
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "Runtime/Memory/AllocatorTableCheck.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Threading/Thread.h"

// The live table passes; each broken rule of a copy is found and named, and restored, the copy
// passes again.
TEST(AllocatorTableCheck, TheLiveTablePassesAndEachBrokenRuleIsNamed)
{
    // Started the way the runtime start-up does it.
    if (!IsMainThread())
        SetCurrentThreadAsMainThread();
    MemoryManager& manager = GetMemoryManager();
    manager.EnsureMainThreadInitialized();
    AllocatorTableView table = AllocatorTableView::Of(manager);
    core::string problem;
    ASSERT_TRUE(ValidateAllocatorTable(table, problem)) << problem.c_str();
    // The last case restores active to true, so it has to be true at the start.
    ASSERT_TRUE(table.active);
    ASSERT_GE(table.registeredCount, 2);
    // Staying below the maximum leaves registered[count] as a slot inside the table for the case
    // that fills it; the lower bound of two makes sure that registered[1] is an allocator.
    ASSERT_LT(table.registeredCount, MemoryManager::kMaxAllocators);
    {
        LogCapture log;
        CheckAllocatorTable(manager);
        EXPECT_EQ(log.Text(), "");
    }

    const AllocatorTableView::Label temp = table.labels[kMemTempAllocId];
    const AllocatorTableView::Label first = table.labels[0];
    const BaseAllocator* const second = table.registered[1];
    const int count = table.registeredCount;
    int stranger = 0; // any address that is no allocator of the table
    // Good only for comparing addresses, as no BaseAllocator lies there.
    const BaseAllocator* const unknown = reinterpret_cast<const BaseAllocator*>(&stranger);
    struct Case
    {
        const char* name;
        std::function<void(bool)> breakOrRestore; // true breaks, false restores
        const char* rule;
    };
    // The lambdas capture by reference, so they change the same view that the loop validates.
    Case cases[] = {
        {"no fallback", [&](bool on) { table.fallback = on ? nullptr : manager.GetFallbackAllocator(); }, "no fallback allocator"},
        {"count out of range", [&](bool on) { table.registeredCount = on ? MemoryManager::kMaxAllocators + 1 : count; }, "outside 0..16"},
        {"missing allocator", [&](bool on) { table.registered[1] = on ? nullptr : second; }, "registered allocator 1 is missing"},
        {"registered twice", [&](bool on) { table.registered[1] = on ? table.registered[0] : second; }, "allocator 0 is registered again as 1"},
        {"slot past the count", [&](bool on) { table.registered[count] = on ? unknown : nullptr; }, "past the"},
        {"label without allocator", [&](bool on) { table.labels[0].allocator = on ? nullptr : first.allocator; }, "label 0 has no allocator"},
        {"label at a stranger", [&](bool on) { table.labels[0].allocator = on ? unknown : first.allocator; }, "neither registered nor the fallback"},
        {"corresponding label", [&](bool on) { table.labels[0].correspondingLabel = on ? kMemLabelCount : first.correspondingLabel; }, "is not a built-in label"},
        {"scratch label", [&](bool on) { table.labels[kMemTempAllocId].allocator = on ? manager.GetFallbackAllocator() : temp.allocator; }, "scratch label is not served"},
        {"scratch allocator", [&](bool on) { table.threadTemp = on ? unknown : temp.allocator; }, "scratch allocator is not registered"},
        {"stopped", [&](bool on) { table.active = !on; }, "while the manager is stopped"},
    };
    for (Case& k : cases)
    {
        // Proves that the previous case put everything back. Stopping here keeps one bad restore
        // from showing up as failures of the cases after it.
        ASSERT_TRUE(ValidateAllocatorTable(table, problem)) << k.name << ": " << problem.c_str();
        k.breakOrRestore(true);
        EXPECT_FALSE(ValidateAllocatorTable(table, problem)) << k.name;
        EXPECT_NE(std::string(problem.c_str()).find(k.rule), std::string::npos) << k.name << ": " << problem.c_str();
        k.breakOrRestore(false);
    }
    // The loop validates before each case, so the last restore is checked here.
    EXPECT_TRUE(ValidateAllocatorTable(table, problem)) << problem.c_str();
}
