/*
 * Copies the manager's routing state into a plain view, then tests the view rule by rule and
 * describes the first broken rule in words. The rules run in a fixed order: the fallback and the
 * count, the registered slots, the labels, and last the scratch allocator. Later steps lean on
 * earlier ones, since the count bounds the searches through the registered allocators.
 */
#include "Runtime/Memory/AllocatorTableCheck.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

AllocatorTableView AllocatorTableView::Of(const MemoryManager& manager)
{
    AllocatorTableView view;
    for (int i = 0; i < kMemLabelCount; ++i)
    {
        view.labels[i].allocator = manager.m_AllocatorMap[i].allocator;
        view.labels[i].correspondingLabel = manager.m_AllocatorMap[i].correspondingLabel;
    }
    view.registeredCount = manager.m_NumAllocators;
    // All slots are copied, not just the registered ones, so that the check can notice a pointer
    // left behind past the count.
    for (int i = 0; i < MemoryManager::kMaxAllocators; ++i)
        view.registered[i] = manager.m_Allocators[i];
    view.fallback = manager.m_FallbackAllocator;
    view.threadTemp = manager.m_ThreadTempAllocator;
    view.active = manager.m_IsActive;
    return view;
}

namespace
{
// Searches the first registeredCount slots, so the count must already be known to lie within the
// array.
bool IsRegistered(const AllocatorTableView& table, const BaseAllocator* allocator)
{
    for (int i = 0; i < table.registeredCount; ++i)
        if (table.registered[i] == allocator)
            return true;
    return false;
}
}

bool ValidateAllocatorTable(const AllocatorTableView& table, core::string& problem)
{
    // An empty problem means that no rule has failed so far, so text left by the caller would read
    // as a failure.
    problem.clear();
    if (table.fallback == nullptr)
        problem = "there is no fallback allocator";
    else if (table.registeredCount < 0 || table.registeredCount > MemoryManager::kMaxAllocators)
        problem = Format("%d allocators registered, outside 0..%d", table.registeredCount, MemoryManager::kMaxAllocators);
    // Leaves before the loops below, which use the count as an array bound.
    if (!problem.empty())
        return false;
    for (int i = 0; i < MemoryManager::kMaxAllocators; ++i)
    {
        const BaseAllocator* allocator = table.registered[i];
        if (i < table.registeredCount && allocator == nullptr)
            problem = Format("registered allocator %d is missing", i);
        else if (i >= table.registeredCount && allocator != nullptr)
            problem = Format("slot %d past the %d registered allocators is not empty", i, table.registeredCount);
        // Compares with earlier slots only, so a pair is tested once: for slots A, B, A the match
        // comes at i = 2, j = 0 and reads "allocator 0 is registered again as 2".
        for (int j = 0; problem.empty() && j < i && i < table.registeredCount; ++j)
            if (table.registered[j] == allocator)
                problem = Format("allocator %d is registered again as %d", j, i);
        if (!problem.empty())
            return false;
    }
    for (int label = 0; label < kMemLabelCount; ++label)
    {
        const AllocatorTableView::Label& entry = table.labels[label];
        // The chain stops at the first match, so the later tests can take the allocator as present
        // and known.
        if (entry.allocator == nullptr)
            problem = Format("label %d has no allocator", label);
        else if (entry.allocator != table.fallback && !IsRegistered(table, entry.allocator))
            problem = Format("label %d's allocator is neither registered nor the fallback", label);
        else if (entry.correspondingLabel < 0 || entry.correspondingLabel >= kMemLabelCount)
            problem = Format("label %d's corresponding label %d is not a built-in label", label, entry.correspondingLabel);
        else if (!table.active && entry.allocator != table.fallback)
            problem = Format("label %d is served by a registered allocator while the manager is stopped", label);
        if (!problem.empty())
            return false;
    }
    // Both rules are skipped while the manager is stopped or has no scratch allocator.
    if (table.active && table.threadTemp != nullptr && !IsRegistered(table, table.threadTemp))
        problem = "the scratch allocator is not registered";
    else if (table.active && table.threadTemp != nullptr && table.labels[kMemTempAllocId].allocator != table.threadTemp)
        problem = "the scratch label is not served by the scratch allocator";
    return problem.empty();
}

void CheckAllocatorTable(const MemoryManager& manager)
{
#if ZELKO_ENABLE_ASSERTS
    core::string problem;
    if (!ValidateAllocatorTable(AllocatorTableView::Of(manager), problem))
        AssertString(Format("The memory manager's label table is inconsistent: %s.", problem.c_str()).c_str());
#else
    static_cast<void>(manager);
#endif
}
