#pragma once
// The consistency check of the memory manager's label table, run where assertions are on (the
// test programs, Debug builds) when the manager starts and when it shuts down, and by tests on a
// copy they may break. Main thread, as the table's changes are.
#include <cstdint>
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/CoreString.h"

// A copy of what the check reads: each label's allocator and corresponding thread label, the
// registered allocators in order, the fallback and the scratch allocator, and whether the
// manager is started.
struct AllocatorTableView
{
    struct Label
    {
        const BaseAllocator* allocator = nullptr;
        int32_t correspondingLabel = 0;
    };
    Label labels[kMemLabelCount];
    const BaseAllocator* registered[MemoryManager::kMaxAllocators] = {};
    int32_t registeredCount = 0;
    const BaseAllocator* fallback = nullptr;
    const BaseAllocator* threadTemp = nullptr;
    bool active = false;

    // The live manager's table as it stands.
    static AllocatorTableView Of(const MemoryManager& manager);
};

// Whether the table routes every label to a live allocator: the registered allocators present
// and each once, every label at the fallback or at a registered allocator, its corresponding
// label a built-in one; started, the scratch label at the registered scratch allocator; stopped,
// every label at the fallback. False with the first rule broken in problem.
bool ValidateAllocatorTable(const AllocatorTableView& table, core::string& problem);

// The check at start and shutdown: a broken table is an assertion that names the rule. Does
// nothing where assertions are off.
void CheckAllocatorTable(const MemoryManager& manager);
