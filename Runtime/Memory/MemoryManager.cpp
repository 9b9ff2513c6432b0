/*
 * Serves labelled allocations by looking the label up in a table and passing the request to the
 * allocator found there. The inline paths handle the common labels; a temporary request that
 * misses the thread's stack block, a custom label or an inactive manager goes on to
 * AllocateRetryingTemp or DeallocateSlow. When the label's allocator does not hold a block being
 * released, the owner is searched for by address. m_IsActive and m_IsMainThreadInitialized
 * together tell three phases apart: before start-up, running and after shutdown. The fallback
 * allocator serves new requests in the first and the last.
 */
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/AllocatorTableCheck.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/DebugAllocator.h"
#include "Runtime/Memory/DynamicHeapAllocator.h"
#include "Runtime/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/StackAllocator.h"
#include "Runtime/Memory/TLSAllocator.h"
#include "Runtime/Memory/ThreadScratchBlock.h"
#include "Runtime/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Memory/ZelkoDefaultAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Threading/Thread.h"
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <new>

namespace
{
// The manager and its built-in allocators, placed one after another and never freed, so no
// heap memory is needed to create them.
constexpr size_t kStaticAreaSize = 256 * 1024;
alignas(64) char s_StaticArea[kStaticAreaSize];
size_t s_StaticAreaUsed = 0;

// Hands out space by moving s_StaticAreaUsed forward; none is given back. Starts are aligned to at
// least 16: with 100 bytes used, a type of alignment 8 starts at 112. It takes no lock itself: its
// callers run under s_ManagerCreationLock or, at start-up, under m_Mutex.
template<class T, class... Args>
T* PlaceInStaticArea(Args&&... args)
{
    const size_t start = AlignSize(s_StaticAreaUsed, alignof(T) < 16 ? 16 : alignof(T));
    if (start + sizeof(T) > kStaticAreaSize)
        __builtin_trap();
    // The space is claimed before the constructor runs, because MemoryManager's constructor comes
    // back here for its mutex and fallback allocator. Claiming it afterwards would place those on
    // top of the manager.
    s_StaticAreaUsed = start + sizeof(T);
    return new (s_StaticArea + start) T(static_cast<Args&&>(args)...);
}

// The pointer and the lock flag are constant-initialized, so an allocation made by any static
// initializer finds them valid.
std::atomic<MemoryManager*> s_Manager{nullptr};
std::atomic_flag s_ManagerCreationLock = ATOMIC_FLAG_INIT;
// Blocks released after the shutdown whose allocator was already gone. Each is memory that a
// static kept past the cleanup pass; statics that own memory free it from a clean-up node of the
// init and cleanup registry (or are a LazyStaticObject), so a clean run counts none.
std::atomic<uint64_t> s_BlocksReleasedAfterShutdown{0};

// With ZELKO_CHECK_TEARDOWN set, the process's end tells the blocks released after the memory
// manager shut down and ends with exit code 70 when there are any. Constructed before every other
// static of the program, so it is destroyed after all of them.
struct TeardownCheck
{
    ~TeardownCheck()
    {
        const uint64_t late = s_BlocksReleasedAfterShutdown.load(std::memory_order_relaxed);
        const char* check = getenv("ZELKO_CHECK_TEARDOWN");
        if (late == 0 || check == nullptr || check[0] == '\0')
            return;
        fprintf(stderr, "%llu blocks were released after the memory manager shut down\n", static_cast<unsigned long long>(late));
        // _exit does not flush stdio, so the message is pushed out first.
        fflush(stderr);
        _exit(70);
    }
};
__attribute__((init_priority(101))) TeardownCheck s_TeardownCheck;

// -1 while the option is absent, otherwise the debug allocator's mode.
int s_DebugAllocatorMode = -1;

// The allocator made for NewDelete; the global new and delete call it directly while the label
// still routes to it.
IphoneNewLabelAllocator* s_NewDeleteAllocator = nullptr;

typedef ZelkoDefaultAllocator<LowLevelAllocator> DefaultAllocator;
typedef DynamicHeapAllocator<LowLevelAllocator> FallbackAllocator;
typedef TLSAllocator<StackAllocator> ThreadTempAllocator;

// Relies on the numbering of the labels: the temporary ones come first, up to
// kMemTempBackgroundJobAllocId. Negative and custom ids give false.
inline bool IsTemporaryLabel(int identifier) { return identifier >= 0 && identifier <= kMemTempBackgroundJobAllocId; }

// The acquire load pairs with the release store in GetMemoryManager: a thread that sees the
// pointer also sees the finished manager.
inline MemoryManager& Manager()
{
    MemoryManager* m = s_Manager.load(std::memory_order_acquire);
    return m != nullptr ? *m : GetMemoryManager();
}

// Hint measured by bench/MemoryBenchmarks.cpp (DefaultAllocTracked32B_1T).
__attribute__((noinline, cold)) void ReportSizeOverflow(uint32_t options)
{
    if (options & kAllocateOptionReturnNullIfOutOfMemory)
        DebugStringToFile("Overflow in memory allocator.", "", 0, kScriptingWarning);
    else
        DebugStringToFile("Overflow in memory allocator.", "", 0, kError | kFatal);
}

// The overflow check of every entry point: size + ((align - 1) | 15) + 65,537 must fit in 64 bits.
inline bool SizeOverflows(uint64_t size, uint64_t align, uint32_t options)
{
    // For an alignment of 16 the slack is 15 + 65,537 = 65,552, for 64 it is 63 + 65,537 = 65,600.
    // Subtracting it from the maximum keeps the test itself from wrapping, which adding it to size
    // could do.
    const uint64_t slack = ((align - 1) | 15) + 65537;
    if (__builtin_expect(size <= UINT64_MAX - slack, 1))
        return false;
    ReportSizeOverflow(options);
    return true;
}

void ReportUnownedPointer(const void* ptr)
{
    // The text is composed on the stack, so composing it needs no block from the manager.
    char text[128];
    snprintf(text, sizeof(text), "Memory at %p is owned by no allocator; it is left alone.", ptr);
    DebugStringToFile(text, __FILE__, __LINE__, kError);
}
}

// Creates the manager on first use. Threads that arrive together spin on the flag, since a Mutex
// object does not exist yet; one of them constructs, and the release store publishes the result to
// the lock-free first load.
MemoryManager& GetMemoryManager()
{
    MemoryManager* m = s_Manager.load(std::memory_order_acquire);
    if (m != nullptr)
        return *m;
    while (s_ManagerCreationLock.test_and_set(std::memory_order_acquire))
    {
    }
    // Another thread may have built the manager while this one was spinning, so the pointer is
    // read again. Relaxed order is enough here, because taking the flag synchronizes with the
    // thread that cleared it.
    m = s_Manager.load(std::memory_order_relaxed);
    if (m == nullptr)
    {
        m = PlaceInStaticArea<MemoryManager>();
        s_Manager.store(m, std::memory_order_release);
    }
    s_ManagerCreationLock.clear(std::memory_order_release);
    return *m;
}

bool IsInThreadScratchBlock(const void* p)
{
    // Only the calling thread's stack allocator is asked; a thread without one gets false.
    const StackAllocator* stack = ThreadTempAllocator::GetCurrentAllocator();
    return stack != nullptr && stack->InBlock(p);
}

// Runs with the creation flag held and s_Manager still null, so nothing called from here may ask
// for the manager: GetMemoryManager would spin forever.
MemoryManager::MemoryManager()
{
    for (BaseAllocator*& a : m_Allocators)
        a = nullptr;
    m_Mutex = PlaceInStaticArea<Mutex>();
    // The fallback is deliberately absent from m_Allocators: the shutdown loop therefore does not
    // destroy it, and FindOwningAllocator has to ask it separately.
    m_FallbackAllocator = PlaceInStaticArea<FallbackAllocator>(1024 * 1024, 0, true, "ALLOC_FALLBACK");
    // An empty slot holds a small number instead of a pointer: slot 0 holds 1 and slot 511 holds
    // 512. No such value exceeds kMaxCustomLabels, which is how the readers of the table tell an
    // empty slot from an allocator's address.
    for (int i = 0; i < kMaxCustomLabels; ++i)
        m_CustomAllocators[i] = static_cast<uint64_t>(i + 1);
    m_NextFreeCustomAllocatorIndex = 0;
    PointAllLabelsAt(m_FallbackAllocator);
}

void MemoryManager::PointAllLabelsAt(BaseAllocator* allocator)
{
    for (LabelEntry& entry : m_AllocatorMap)
    {
        entry.allocator = allocator;
        // Zero stands for "no corresponding label" in GetCorrespondingThreadLabel.
        entry.correspondingLabel = 0;
    }
}

// The order of registration matters: FindOwningAllocator asks in this order and the shutdown
// destroys in the reverse one. A full table traps.
void MemoryManager::RegisterAllocator(BaseAllocator* allocator)
{
    if (m_NumAllocators >= kMaxAllocators)
        __builtin_trap();
    m_Allocators[m_NumAllocators++] = allocator;
}

// Only the first character counts, so "10" selects mode 1 just as "1" does. Nothing but
// s_DebugAllocatorMode changes here; InitializeDefaultAllocators reads it once, so a later call
// has no effect on the routing.
void MemoryManager::SetDebugAllocatorOption(const char* value)
{
    if (value == nullptr)
        s_DebugAllocatorMode = -1;
    else if (value[0] == '0')
        s_DebugAllocatorMode = 0;
    else if (value[0] == '1')
        s_DebugAllocatorMode = 1;
    else
        s_DebugAllocatorMode = 2;
}

// Replaces CreateLabelAllocators when the option is present. s_NewDeleteAllocator then stays null,
// which keeps global new and delete off their direct path, and m_DebugAllocatorServesAll keeps
// ThreadInitialize from giving threads a scratch block.
void MemoryManager::InitializeDebugAllocator(int mode)
{
    DebugAllocator* debug = PlaceInStaticArea<DebugAllocator>("ALLOC_DEBUG");
    debug->SetMode(mode);
    RegisterAllocator(debug);
    PointAllLabelsAt(debug);
    m_DebugAllocatorServesAll = true;
}

// Points every label at the default allocator first and then overrides single entries, so a label
// without an entry of its own below still has a live allocator. It runs while m_IsActive is false,
// so allocations made meanwhile go to the fallback.
void MemoryManager::CreateLabelAllocators()
{
    BaseAllocator* defaultAllocator = PlaceInStaticArea<DefaultAllocator>("ALLOC_DEFAULT");
    RegisterAllocator(defaultAllocator);
    PointAllLabelsAt(defaultAllocator);

    BaseAllocator* tempJob = PlaceInStaticArea<ThreadsafeLinearAllocator>(256 * 1024, 64, true, "ALLOC_TEMP_JOB");
    RegisterAllocator(tempJob);
    m_AllocatorMap[kMemTempJobAllocId].allocator = tempJob;

    BaseAllocator* backgroundJob = PlaceInStaticArea<ThreadsafeLinearAllocator>(1024 * 1024, 64, false, "ALLOC_TEMP_BACKGROUND_JOB");
    RegisterAllocator(backgroundJob);
    m_AllocatorMap[kMemTempBackgroundJobAllocId].allocator = backgroundJob;

    IphoneNewLabelAllocator* newDelete = PlaceInStaticArea<IphoneNewLabelAllocator>("IOS new_delete");
    RegisterAllocator(newDelete);
    m_AllocatorMap[kMemNewDeleteId].allocator = newDelete;
    // Kept with its concrete type so that MallocNewDelete16 and FreeNewDelete can call it without
    // virtual dispatch.
    s_NewDeleteAllocator = newDelete;

    BaseAllocator* gameObject = PlaceInStaticArea<DefaultAllocator>("ALLOC_GAMEOBJECT");
    RegisterAllocator(gameObject);
    m_AllocatorMap[kMemBaseObjectId].allocator = gameObject;

    BaseAllocator* gfx = PlaceInStaticArea<DefaultAllocator>("ALLOC_GFX");
    RegisterAllocator(gfx);
    // These labels share one allocator, so a block taken under one of them and released under
    // another is still found by the first TryDeallocate, without a search.
    for (int id : {kMemDynamicGeometryId, kMemVertexDataId, kMemImmediateGeometryId, kMemGeometryId, kMemBatchedGeometryId, kMemTextureId})
        m_AllocatorMap[id].allocator = gfx;

    BaseAllocator* profiler = PlaceInStaticArea<DefaultAllocator>("ALLOC_PROFILER");
    RegisterAllocator(profiler);
    for (int id : {kMemProfilerId, kMemMemoryProfilerId, kMemMemoryProfilerStringId})
        m_AllocatorMap[id].allocator = profiler;

    // Bootstrap blocks live in the fallback, which the shutdown leaves alone, so they can still be
    // released afterwards.
    m_AllocatorMap[kMemBootstrapId].allocator = m_FallbackAllocator;
}

void MemoryManager::InitializeDefaultAllocators()
{
    if (s_DebugAllocatorMode >= 0)
        InitializeDebugAllocator(s_DebugAllocatorMode);
    else
        CreateLabelAllocators();
    // Created in both modes and registered last, so the shutdown destroys it first, while the
    // allocators that its threads' stack allocators came from are still alive.
    ThreadTempAllocator* temp = PlaceInStaticArea<ThreadTempAllocator>("ALLOC_TEMP_THREAD");
    m_ThreadTempAllocator = temp;
    m_AllocatorMap[kMemTempAllocId].allocator = temp;
    m_AllocatorMap[kMemTempAllocId].correspondingLabel = kMemTempJobAllocId;
    RegisterAllocator(temp);
    m_IsMainThreadInitialized = true;
    // Set only once the table is complete: from here on the inline paths index m_AllocatorMap
    // instead of going to the fallback.
    m_IsActive = true;
    CheckAllocatorTable(*this);
}

void MemoryManager::ThreadInitialize(size_t tempAllocatorSize)
{
    MemoryManager& m = GetMemoryManager();
    // Threads start and end while the main thread may be shutting the manager down: the set-up
    // and clean-up read the registered allocators under m_Mutex, and the shutdown empties and
    // destroys them under it, so no thread walks a table that is being taken apart.
    MutexLock lock(*m.m_Mutex);
    const bool mainThread = IsMainThread();
    // m_IsMainThreadInitialized stays true after the shutdown, so a later call on the main thread
    // does not start the manager again.
    if (mainThread && !m.m_IsMainThreadInitialized)
        m.InitializeDefaultAllocators();
    // Leaves without a scratch block when the debug allocator serves everything, when the manager
    // has not started or is already shut down, or when the thread has its block already. A
    // repeated call is therefore harmless.
    if (m.m_DebugAllocatorServesAll || m.m_ThreadTempAllocator == nullptr || ThreadTempAllocator::GetCurrentAllocator() != nullptr)
        return;
    StackAllocator* stack = ZELKO_NEW(StackAllocator, kMemManager)(tempAllocatorSize, mainThread ? kMemTempJobAlloc : kMemTempOverflow, "ALLOC_TEMP_THREAD");
    // Without a stack allocator the thread still works: AllocateInline finds none and its
    // TempAlloc requests go on to AllocateRetryingTemp.
    if (stack != nullptr)
        m.m_ThreadTempAllocator->ThreadInitialize(stack);
}

// Each registered allocator drops its state for the calling thread first. Only the main thread
// goes on to the shutdown, and m_IsActive makes that happen once.
void MemoryManager::ThreadCleanup()
{
    MemoryManager& m = GetMemoryManager();
    MutexLock lock(*m.m_Mutex);
    for (int i = 0; i < m.m_NumAllocators; ++i)
        m.m_Allocators[i]->ThreadCleanup();
    if (!IsMainThread() || !m.m_IsActive)
        return;
    m.m_ThreadTempAllocator = nullptr;
    // The manager is made inactive and the labels are rerouted before any destructor runs, so what
    // a destructor allocates comes from the fallback and what it releases is looked up by owner.
    // Rerouting also ends the direct path of global new and delete, whose comparison with
    // s_NewDeleteAllocator now fails.
    m.m_IsActive = false;
    m.PointAllLabelsAt(m.m_FallbackAllocator);
    // An allocator being destroyed may still release memory (the scratch allocator frees the
    // stack allocators of threads that never cleaned up); the ones before it stay searchable.
    for (int i = m.m_NumAllocators - 1; i >= 0; --i)
    {
        BaseAllocator* allocator = m.m_Allocators[i];
        // The allocator leaves the table before it is destroyed, so a search started from its own
        // destructor cannot ask it. The destructor is called explicitly because the object lives
        // in the static area and has no heap block to free.
        m.m_NumAllocators = i;
        m.m_Allocators[i] = nullptr;
        allocator->~BaseAllocator();
    }
    CheckAllocatorTable(m);
}

void MemoryManager::EnsureMainThreadInitialized()
{
    // An early test without the lock; ThreadInitialize tests again under m_Mutex. Called from
    // another thread before start-up, it changes nothing, because only the main thread creates the
    // allocators.
    if (!m_IsMainThreadInitialized)
        ThreadInitialize(kMainThreadTempAllocatorSize);
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    for (int i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->FrameMaintenance(cleanup);
}

void MemoryManager::ThreadTempAllocFrameMaintenance()
{
    // Null before start-up and after the shutdown.
    if (m_ThreadTempAllocator != nullptr)
        m_ThreadTempAllocator->FrameMaintenance(false);
}

// While the manager is inactive the fallback is the answer for any label, valid or not. Otherwise
// ids from kMemLabelCount upwards are custom: id kMemLabelCount + 3 reads slot 3, which yields
// null while it still holds its initial 4.
BaseAllocator* MemoryManager::GetAllocator(MemLabelId label) const
{
    if (!m_IsActive)
        return m_FallbackAllocator;
    const int id = label.identifier;
    if (id >= kMemLabelCount)
    {
        const int slot = id - kMemLabelCount;
        if (slot >= kMaxCustomLabels)
            return nullptr;
        const uint64_t value = m_CustomAllocators[slot];
        return value > static_cast<uint64_t>(kMaxCustomLabels) ? reinterpret_cast<BaseAllocator*>(value) : nullptr;
    }
    if (id < 0)
        return nullptr;
    return m_AllocatorMap[id].allocator;
}

int MemoryManager::GetCorrespondingThreadLabel(int label)
{
    if (label < 0 || label >= kMemLabelCount)
        return label;
    // Start-up sets one such entry: TempAlloc maps to TempJob. Other labels come back unchanged.
    const int corresponding = GetMemoryManager().m_AllocatorMap[label].correspondingLabel;
    return corresponding != 0 ? corresponding : label;
}

// Finds a block's allocator by address alone: first the registered allocators, then the fallback,
// then the custom slots. The cost grows with the number of allocators, so callers try the label's
// own allocator first. Null means that nobody claims the pointer.
BaseAllocator* MemoryManager::FindOwningAllocator(const void* ptr) const
{
    for (int i = 0; i < m_NumAllocators; ++i)
    {
        BaseAllocator* a = m_Allocators[i];
        if (a->IsAvailable() && a->Contains(ptr))
            return a;
    }
    if (m_FallbackAllocator->Contains(ptr))
        return m_FallbackAllocator;
    // Taken only for the custom slots, after the other allocators have declined, so most searches
    // end without the lock.
    MutexLock lock(*m_Mutex);
    for (uint64_t value : m_CustomAllocators)
    {
        if (value <= static_cast<uint64_t>(kMaxCustomLabels))
            continue;
        BaseAllocator* a = reinterpret_cast<BaseAllocator*>(value);
        if (a->Contains(ptr))
            return a;
    }
    return nullptr;
}

void MemoryManager::DeallocateByOwner(void* ptr)
{
    if (ptr == nullptr)
        return;
    if (BaseAllocator* owner = FindOwningAllocator(ptr))
    {
        owner->Deallocate(ptr);
        return;
    }
    // After shutdown the blocks of the destroyed allocators come back here; they stay as they are,
    // and are counted: the process-end check below names the count.
    if (m_IsActive || !m_IsMainThreadInitialized)
        ReportUnownedPointer(ptr);
    else
        s_BlocksReleasedAfterShutdown.fetch_add(1, std::memory_order_relaxed);
}

// The path for what AllocateInline could not serve: an inactive manager, TempAlloc that missed the
// stack block, and custom or invalid labels. The alignment arrives already rounded up.
void* MemoryManager::AllocateRetryingTemp(size_t size, size_t align, MemLabelId label, uint32_t options, const char* file, int line)
{
    BaseAllocator* allocator;
    if (!m_IsActive)
    {
        allocator = m_FallbackAllocator;
    }
    else if (label.identifier == kMemTempAllocId)
    {
        if (void* p = ThreadTempAllocator::AllocateOnCurrentThread(size, align))
            return p;
        // The second pass carries a different label, so it cannot come back to this branch. A
        // failure there is reported under TempOverflow, not TempAlloc.
        return AllocateRetryingTemp(size, align, kMemTempOverflow, options, file, line);
    }
    else
    {
        allocator = GetAllocator(label);
        if (allocator == nullptr)
        {
            char text[128];
            snprintf(text, sizeof(text), "Memory label %d has no allocator; the allocation fails.", label.identifier);
            DebugStringToFile(text, file, line, kError);
            return nullptr;
        }
    }
    void* p = allocator->Allocate(size, static_cast<int>(align));
    if (p == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
        OutOfMemoryError(size, align, label, line, file);
    return p;
}

// Kept inline in the entry points: the common cases (a regular or job label, or TempAlloc that
// fits the calling thread's block) cost a table read and one call into the allocator.
// Hint measured by bench/MemoryBenchmarks.cpp (DefaultAllocTracked32B_1T).
inline __attribute__((always_inline)) void* MemoryManager::AllocateInline(size_t size, size_t align, MemLabelId label, uint32_t options, const char* file, int line)
{
    // A request for zero bytes becomes one byte, so it yields a real block and null keeps meaning
    // failure.
    if (size == 0)
        size = 1;
    if (SizeOverflows(size, align, options))
        return nullptr;
    // Rounds the alignment up to at least 16: 1 and 8 give 16, while 64 stays 64, as (63 | 15) +
    // 1.
    const size_t effective = ((align - 1) | 15) + 1;
    const int id = label.identifier;
    if (__builtin_expect(m_IsActive, 1))
    {
        // When there is no stack allocator or the block is too full, control drops out of this
        // branch to the slower call at the end.
        if (id == kMemTempAllocId)
        {
            if (StackAllocator* stack = ThreadTempAllocator::GetCurrentAllocator())
                if (void* p = stack->TryAllocateInBlock(size, effective))
                    return p;
        }
        else if (static_cast<unsigned>(id) < static_cast<unsigned>(kMemLabelCount))
        {
            void* p = m_AllocatorMap[id].allocator->Allocate(size, static_cast<int>(effective));
            if (__builtin_expect(p == nullptr, 0) && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
                OutOfMemoryError(size, effective, label, line, file);
            return p;
        }
    }
    return AllocateRetryingTemp(size, effective, label, options, file, line);
}

void* MemoryManager::Allocate(size_t size, size_t align, MemLabelId label, uint32_t options, const char* file, int line)
{
    return AllocateInline(size, align, label, options, file, line);
}

// Follows realloc: a null pointer allocates and a size of zero releases and returns null. On
// failure the old block is left as it was, so the caller still owns it.
void* MemoryManager::Reallocate(void* ptr, size_t size, size_t align, MemLabelId label, uint32_t options, const char* file, int line)
{
    if (ptr == nullptr)
        return Allocate(size, align, label, options, file, line);
    if (size == 0)
    {
        Deallocate(ptr, label);
        return nullptr;
    }
    if (SizeOverflows(size, align, options))
        return nullptr;
    const size_t effective = ((align - 1) | 15) + 1;
    const bool reportFailure = (options & kAllocateOptionReturnNullIfOutOfMemory) == 0;
    if (!m_IsActive)
    {
        // Before start-up and after the shutdown only blocks of the fallback can be resized. The
        // allocator of any other block is gone or unknown, so its size cannot be asked for.
        if (!m_FallbackAllocator->Contains(ptr))
        {
            ReportUnownedPointer(ptr);
            return nullptr;
        }
        void* p = m_FallbackAllocator->Reallocate(ptr, size, static_cast<int>(effective));
        if (p == nullptr && reportFailure)
            OutOfMemoryError(size, effective, label, line, file);
        return p;
    }
    if (IsTemporaryLabel(label.identifier))
    {
        BaseAllocator* allocator = GetAllocator(label);
        void* p = allocator->Reallocate(ptr, size, static_cast<int>(effective));
        if (p != nullptr)
            return p;
        // Only a block that TempOverflow's allocator owns may be moved under that label; a
        // block of the scratch or job allocators stays where it is and the failure is reported.
        BaseAllocator* overflow = GetAllocator(kMemTempOverflow);
        // Testing the label first ends the recursion: a failed attempt under TempOverflow is not
        // tried again.
        if (label.identifier != kMemTempOverflowId && overflow != allocator && overflow->Contains(ptr))
            return Reallocate(ptr, size, align, kMemTempOverflow, options, file, line);
        if (reportFailure)
            OutOfMemoryError(size, effective, label, line, file);
        return nullptr;
    }
    // For the remaining labels the allocator must confirm that it holds the block. If it does not,
    // for example because the block dates from before start-up, the block is moved by hand to the
    // label's allocator.
    BaseAllocator* allocator = GetAllocator(label);
    if (allocator != nullptr && allocator->Contains(ptr))
    {
        void* p = allocator->Reallocate(ptr, size, static_cast<int>(effective));
        if (p == nullptr && reportFailure)
            OutOfMemoryError(size, effective, label, line, file);
        return p;
    }
    BaseAllocator* owner = FindOwningAllocator(ptr);
    if (owner == nullptr)
    {
        ReportUnownedPointer(ptr);
        return nullptr;
    }
    void* fresh = Allocate(size, align, label, options, file, line);
    if (fresh == nullptr)
        return nullptr;
    // The size is read before the owner releases the block. The copy takes the smaller size: from
    // 100 to 40 bytes it copies 40, from 100 to 400 it copies 100 and the rest is uninitialized.
    const size_t oldSize = owner->GetPtrSize(ptr);
    memcpy(fresh, ptr, oldSize < size ? oldSize : size);
    owner->Deallocate(ptr);
    return fresh;
}

// Hint measured by bench/MemoryBenchmarks.cpp (DefaultAllocTracked32B_1T).
inline __attribute__((always_inline)) void MemoryManager::DeallocateInline(void* ptr, MemLabelId label)
{
    if (ptr == nullptr)
        return;
    const int id = label.identifier;
    if (__builtin_expect(m_IsActive, 1))
    {
        if (id == kMemTempAllocId)
        {
            if (StackAllocator* stack = ThreadTempAllocator::GetCurrentAllocator())
            {
                // The cheap release of the top block is tried first. The qualified name in the
                // second call binds it at compile time and avoids virtual dispatch.
                if (!stack->TryReleaseTop(ptr))
                    stack->StackAllocator::TryDeallocate(ptr);
                return;
            }
        }
        else if (id > kMemTempAllocId && id <= kMemTempBackgroundJobAllocId)
        {
            // The other temporary labels release through their own allocator without asking it.
            m_AllocatorMap[id].allocator->Deallocate(ptr);
            return;
        }
        else if (id > kMemTempBackgroundJobAllocId && id < kMemLabelCount)
        {
            // TryDeallocate releases only what the allocator contains, in one step.
            if (!m_AllocatorMap[id].allocator->TryDeallocate(ptr))
                DeallocateByOwner(ptr);
            return;
        }
    }
    DeallocateSlow(ptr, label);
}

void MemoryManager::Deallocate(void* ptr, MemLabelId label)
{
    DeallocateInline(ptr, label);
}

// Handles what the inline path leaves: an inactive manager, a thread without a stack allocator,
// and custom or negative labels.
void MemoryManager::DeallocateSlow(void* ptr, MemLabelId label)
{
    if (!m_IsActive)
    {
        // The label says nothing about the owner now: the block may have been taken while another
        // allocator served that label.
        DeallocateByOwner(ptr);
        return;
    }
    const int id = label.identifier;
    if (id == kMemTempAllocId)
    {
        // Mirrors AllocateRetryingTemp: what the thread's own allocator does not take back is
        // released under TempOverflow.
        if (!ThreadTempAllocator::DeallocateOnCurrentThread(ptr))
            Deallocate(ptr, kMemTempOverflow);
        return;
    }
    BaseAllocator* allocator = GetAllocator(label);
    if (IsTemporaryLabel(id))
    {
        allocator->Deallocate(ptr);
        return;
    }
    // A custom slot may be empty by now, so a missing allocator leads to the search by owner as
    // well.
    if (allocator == nullptr || !allocator->TryDeallocate(ptr))
        DeallocateByOwner(ptr);
}

// Reports the failed request, followed by one line for each registered allocator as far as the
// buffer reaches.
void MemoryManager::OutOfMemoryError(size_t size, size_t align, MemLabelId label, int line, const char* file)
{
    static const char* const kShortText = "Could not allocate memory: System out of memory!\n";
    const size_t kHeapBufferSize = 32768;
    char stackBuffer[512];
    // Asking for null on failure keeps this call from entering the report again. If it fails, the
    // 512-byte stack buffer holds the message without the overview.
    char* heapBuffer = static_cast<char*>(MallocWithLabel(kHeapBufferSize, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    char* buffer = heapBuffer != nullptr ? heapBuffer : stackBuffer;
    const size_t capacity = heapBuffer != nullptr ? kHeapBufferSize : sizeof(stackBuffer);
    const int written = snprintf(buffer, capacity,
        "Could not allocate memory: System out of memory!\nTrying to allocate: %zuB with %zu alignment. MemoryLabel: %s\nAllocation happened at: Line:%d in %s\n",
        size, align, GetMemLabelName(label), line, file != nullptr ? file : "");
    // snprintf returns the full length without the terminator, so a value equal to capacity
    // already means a cut text; the short message replaces it.
    if (written < 0 || static_cast<size_t>(written) >= capacity)
    {
        PrintfConsole("%s", kShortText);
        DebugStringToFile(kShortText, "", 0, kError | kFatal | kInternalError);
    }
    else
    {
        size_t used = static_cast<size_t>(written);
        if (heapBuffer != nullptr && capacity - used > 16)
        {
            const char* overview = "Memory overview\n\n";
            const size_t overviewLength = strlen(overview);
            if (used + overviewLength < capacity)
            {
                memcpy(buffer + used, overview, overviewLength + 1);
                used += overviewLength;
            }
            for (int i = 0; i < m_NumAllocators; ++i)
            {
                BaseAllocator* a = m_Allocators[i];
                char line256[256];
                const int n = snprintf(line256, sizeof(line256), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n",
                    a->GetName(), a->GetAllocatedMemorySize(), a->GetPeakAllocatedMemorySize(), a->GetReservedMemorySize());
                // A line too long for its own buffer is skipped, while a full report buffer ends
                // the list.
                if (n < 0 || static_cast<size_t>(n) >= sizeof(line256))
                    continue;
                // Leaves room for the terminator: with 32,700 bytes used, a line of 67 fits and
                // its terminator takes the last byte, 32,767; a line of 68 ends the list.
                if (used + static_cast<size_t>(n) >= capacity)
                    break;
                memcpy(buffer + used, line256, static_cast<size_t>(n) + 1);
                used += static_cast<size_t>(n);
            }
        }
        PrintfConsole("%s", buffer);
        DebugStringToFile(buffer, "", 0, kError | kFatal | kInternalError);
    }
    if (heapBuffer != nullptr)
        FreeWithLabel(heapBuffer, kMemTempAlloc);
}

// Entry points ---------------------------------------------------------------------------------

void* MallocWithLabel(uint64_t size, uint64_t align, MemLabelId label, uint32_t options, const char* file, int line)
{
    return Manager().AllocateInline(size, align, label, options, file, line);
}

void* ReallocWithLabel(void* ptr, uint64_t size, uint64_t align, MemLabelId label, uint32_t options, const char* file, int line)
{
    return Manager().Reallocate(ptr, size, align, label, options, file, line);
}

void FreeWithLabel(void* ptr, MemLabelId label)
{
    Manager().DeallocateInline(ptr, label);
}

void* MallocNewDelete(size_t size, size_t align, const char* file)
{
    return Manager().AllocateInline(size, align, kMemNewDelete, kAllocateOptionNone, file, 0);
}

// Every global new and delete of the process comes here: while NewDelete is still routed to the
// allocator made for it, a small block goes to that allocator directly, without the general
// path's label tests and virtual call. Any other routing (the debug allocator) and larger
// blocks, whose size the general path checks, take the general path.
void* MallocNewDelete16(size_t size, const char* file)
{
    // The test on size - 1 also sends zero to the general path, since it wraps to the largest
    // value there, and still admits exactly kMaxCachedBytes. A null result from the direct call
    // falls through as well, so the general path does the reporting.
    MemoryManager& m = Manager();
    // Hint measured by bench/MemoryBenchmarks.cpp (NewDelete32B_1T).
    if (s_NewDeleteAllocator != nullptr && m.m_AllocatorMap[kMemNewDeleteId].allocator == s_NewDeleteAllocator && m.m_IsActive &&
        size - 1 < ThreadBlockCache::kMaxCachedBytes) [[likely]]
    {
        if (void* p = s_NewDeleteAllocator->AllocateAligned16(size)) [[likely]]
            return p;
    }
    return m.AllocateInline(size, 16, kMemNewDelete, kAllocateOptionNone, file, 0);
}

void FreeNewDelete(void* ptr)
{
    MemoryManager& m = Manager();
    // Hint measured by bench/MemoryBenchmarks.cpp (NewDelete32B_1T).
    if (ptr != nullptr && s_NewDeleteAllocator != nullptr && m.m_AllocatorMap[kMemNewDeleteId].allocator == s_NewDeleteAllocator && m.m_IsActive) [[likely]]
    {
        // Blocks made by global new before start-up belong to the fallback; this allocator
        // declines them and the search finds their owner.
        if (!s_NewDeleteAllocator->TryDeallocateInline(ptr))
            m.DeallocateByOwner(ptr);
        return;
    }
    m.DeallocateInline(ptr, kMemNewDelete);
}

void* operator new(size_t size, MemLabelId label, size_t align, const char* file, int line) noexcept
{
    return MallocWithLabel(size, align, label, kAllocateOptionNone, file, line);
}
void* operator new[](size_t size, MemLabelId label, size_t align, const char* file, int line) noexcept
{
    return MallocWithLabel(size, align, label, kAllocateOptionNone, file, line);
}
// The language calls these two forms only when a constructor throws inside the matching new;
// ordinary release goes through ZELKO_DELETE or ZELKO_FREE.
void operator delete(void* ptr, MemLabelId label, size_t, const char*, int) noexcept { FreeWithLabel(ptr, label); }
void operator delete[](void* ptr, MemLabelId label, size_t, const char*, int) noexcept { FreeWithLabel(ptr, label); }
