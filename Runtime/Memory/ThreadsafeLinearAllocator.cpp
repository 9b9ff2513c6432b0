#include "Runtime/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include <cstring>
#include <new>

namespace
{
constexpr uint64_t kLiveTag = 0xd06f00d;
constexpr uint64_t kReleasedTag = 0xdcdcdcd;
constexpr uint64_t kOverflowBit = uint64_t(1) << 8;
constexpr uint64_t kTagMask = uint64_t(0xfffffff) << 32;

struct JobHeader
{
    uint64_t size;
    std::atomic<uint64_t> info;
};
static_assert(sizeof(JobHeader) == 16, "header size");

inline JobHeader* HeaderOf(const void* p) { return reinterpret_cast<JobHeader*>(const_cast<char*>(static_cast<const char*>(p)) - 16); }
inline uint32_t Used(uint64_t v) { return static_cast<uint32_t>(v); }
inline uint32_t Live(uint64_t v) { return static_cast<uint32_t>(v >> 32); }

constexpr int kRunSizeLimit = 16384;
constexpr uint64_t kDistanceMask = 0x7fffff;

// The identities of the allocators that exist, so that a thread's end closes only runs of live
// allocators. Guarded by LiveAllocatorMutex().
constexpr int kMaxLiveAllocators = 64;
uint64_t s_LiveAllocators[kMaxLiveAllocators];
uint64_t s_NextIdentity = 1;

// Never destroyed: a thread that ends after the static destructors still takes it.
Mutex& LiveAllocatorMutex()
{
    alignas(Mutex) static char storage[sizeof(Mutex)];
    static Mutex* mutex = new (storage) Mutex();
    return *mutex;
}

bool IsLiveAllocator(uint64_t identity)
{
    for (uint64_t live : s_LiveAllocators)
        if (live == identity)
            return true;
    return false;
}

// Which frame-counter stripes a thread owns (the last stripe is shared); guarded by
// LiveAllocatorMutex().
bool s_StripeTaken[64];
}

// The head of a run. Releases count down from 0 and closing the run adds the number of
// allocations its thread made, so the count reaches 0 exactly once: when the run is closed and
// every allocation from it was released. Its thread counts what it hands out without atomics.
struct ThreadsafeLinearAllocator::Run
{
    std::atomic<int32_t> pending;
    int32_t blockIndex;
};

namespace
{
// The runs the calling thread fills, one per allocator it used lately; an entry of an allocator
// that no longer exists is recognised by its identity and reused. Plain thread-local data, so the
// hot path reads it directly; ThreadRunCloser closes the runs when the thread ends.
struct ThreadRunCache
{
    struct Entry
    {
        uint64_t identity;
        ThreadsafeLinearAllocator* allocator;
        ThreadsafeLinearAllocator::Run* run;
        char* cursor;
        char* end;
        int32_t made;
    };
    static constexpr int kEntries = 4;
    Entry entries[kEntries];
};

thread_local ThreadRunCache t_RunCache;

// The calling thread's entry for the allocator with this identity, or null.
inline ThreadRunCache::Entry* FindRunEntry(uint64_t identity)
{
    for (ThreadRunCache::Entry& e : t_RunCache.entries)
        if (e.identity == identity)
            return &e;
    return nullptr;
}
// The frame-counter stripe this thread owns alone (-1: none yet; the shared stripe when all were
// taken).
thread_local int t_Stripe = -1;

struct ThreadRunCloser
{
    bool armed = false;
    ~ThreadRunCloser()
    {
        for (ThreadRunCache::Entry& e : t_RunCache.entries)
            if (e.run != nullptr)
                ThreadsafeLinearAllocator::CloseRunOfEndingThread(e.identity, e.allocator, e.run, e.made);
        ThreadsafeLinearAllocator::ReleaseStripe(t_Stripe);
    }
};

thread_local ThreadRunCloser t_RunCloser;
}

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int blockSize, int maxBlocks, bool leakWarning, const char* name)
    : BaseAllocator(name)
    , m_Blocks(static_cast<Block*>(LowLevelAllocator::Malloc(sizeof(Block) * static_cast<size_t>(maxBlocks))))
    , m_OpenRuns(static_cast<std::atomic<int32_t>*>(LowLevelAllocator::Malloc(sizeof(std::atomic<int32_t>) * static_cast<size_t>(maxBlocks))))
    , m_BlockSize(blockSize)
    , m_MaxBlocks(m_Blocks != nullptr && m_OpenRuns != nullptr ? maxBlocks : 0)
    , m_RunSize(0)
    , m_Identity(0)
    , m_LeakWarning(leakWarning)
{
    for (FrameStripe& stripe : m_FrameStripes)
        for (std::atomic<int32_t>& counter : stripe.counters)
            counter.store(0);
    for (int i = 0; i < m_MaxBlocks; ++i)
    {
        new (&m_Blocks[i]) Block{{nullptr}, {0}, {}};
        new (&m_OpenRuns[i]) std::atomic<int32_t>(0);
    }
    // Runs pay off only where many small requests fit; tiny blocks serve every request directly.
    const int runSize = (blockSize / 8 < kRunSizeLimit ? blockSize / 8 : kRunSizeLimit) & ~15;
    {
        MutexLock lock(LiveAllocatorMutex());
        for (uint64_t& live : s_LiveAllocators)
        {
            if (live == 0 && runSize >= 256)
            {
                m_Identity = s_NextIdentity++;
                live = m_Identity;
                m_RunSize = runSize;
                break;
            }
        }
    }
    MutexLock lock(m_Mutex);
    SwitchBlock(-1);
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    {
        MutexLock lock(LiveAllocatorMutex());
        for (uint64_t& live : s_LiveAllocators)
            if (live == m_Identity && m_Identity != 0)
                live = 0;
    }
    MutexLock lock(m_Mutex);
    for (int i = 0; i < m_BlockCount.load(); ++i)
        LowLevelAllocator::Free(m_Blocks[i].memory.load());
    LowLevelAllocator::Free(m_Blocks);
    LowLevelAllocator::Free(m_OpenRuns);
}

bool ThreadsafeLinearAllocator::ResetBlock(int index)
{
    uint64_t state = m_Blocks[index].usedAndLive.load(std::memory_order_acquire);
    return Live(state) == 0 && m_Blocks[index].usedAndLive.compare_exchange_strong(state, 0);
}

bool ThreadsafeLinearAllocator::SwitchBlock(int current)
{
    const int count = m_BlockCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        if (i == current || !ResetBlock(i))
            continue;
        int32_t expected = current;
        return m_CurrentBlock.compare_exchange_strong(expected, i);
    }
    if (count >= m_MaxBlocks)
        return false;
    char* memory = static_cast<char*>(LowLevelAllocator::Malloc(static_cast<size_t>(m_BlockSize)));
    if (memory == nullptr)
        return false;
    m_Blocks[count].usedAndLive.store(0);
    m_Blocks[count].memory.store(memory, std::memory_order_release);
    m_BlockCount.store(count + 1, std::memory_order_release);
    int32_t expected = current;
    m_CurrentBlock.compare_exchange_strong(expected, count);
    return true;
}

char* ThreadsafeLinearAllocator::ClaimFromBlocks(uint64_t bytes, int& index)
{
    for (;;)
    {
        index = m_CurrentBlock.load(std::memory_order_acquire);
        if (index < 0)
            return nullptr;
        Block& block = m_Blocks[index];
        const uint64_t before = block.usedAndLive.fetch_add(bytes + kOneLive, std::memory_order_acq_rel);
        const uint64_t used = static_cast<uint64_t>(Used(before)) + bytes;
        if (used <= static_cast<uint64_t>(m_BlockSize))
            return block.memory.load(std::memory_order_relaxed) + used - bytes;
        block.usedAndLive.fetch_sub(kOneLive, std::memory_order_acq_rel);
        MutexLock lock(m_Mutex);
        if (m_CurrentBlock.load() == index && !SwitchBlock(index))
        {
            int32_t expected = index;
            if (m_CurrentBlock.compare_exchange_strong(expected, -1))
            {
                index = -1;
                return nullptr;
            }
        }
    }
}

void ThreadsafeLinearAllocator::ReleaseBlockReference(int index)
{
    const uint64_t after = m_Blocks[index].usedAndLive.fetch_sub(kOneLive, std::memory_order_acq_rel) - kOneLive;
    if (Live(after) == 0 && m_CurrentBlock.load() == -1)
    {
        MutexLock lock(m_Mutex);
        if (m_CurrentBlock.load() == -1 && ResetBlock(index))
        {
            int32_t expected = -1;
            m_CurrentBlock.compare_exchange_strong(expected, index);
        }
    }
}

void ThreadsafeLinearAllocator::ReleaseRunReference(Run* run, int index)
{
    if (run->pending.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ReleaseBlockReference(index);
}

void ThreadsafeLinearAllocator::CloseRun(Run* run, int made)
{
    const int index = run->blockIndex;
    m_OpenRuns[index].fetch_sub(1, std::memory_order_relaxed);
    if (run->pending.fetch_add(made, std::memory_order_acq_rel) + made == 0)
        ReleaseBlockReference(index);
}

void ThreadsafeLinearAllocator::CloseRunOfEndingThread(uint64_t identity, ThreadsafeLinearAllocator* allocator, Run* run, int made)
{
    // While the identity is listed its allocator exists, and its destructor waits for this lock.
    MutexLock lock(LiveAllocatorMutex());
    if (IsLiveAllocator(identity))
        allocator->CloseRun(run, made);
}

inline int ThreadsafeLinearAllocator::StripeOfThisThread()
{
    const int stripe = t_Stripe;
    return stripe >= 0 ? stripe : TakeStripe();
}

// Hint measured by bench/MemoryBenchmarks.cpp (JobTempAlloc64B_1T).
__attribute__((noinline)) int ThreadsafeLinearAllocator::TakeStripe()
{
    t_RunCloser.armed = true;
    int& stripe = t_Stripe;
    {
        MutexLock lock(LiveAllocatorMutex());
        stripe = kSharedStripe;
        for (int i = 0; i < kSharedStripe; ++i)
        {
            if (!s_StripeTaken[i])
            {
                s_StripeTaken[i] = true;
                stripe = i;
                break;
            }
        }
    }
    return stripe;
}

void ThreadsafeLinearAllocator::ReleaseStripe(int& stripe)
{
    if (stripe < 0 || stripe >= kSharedStripe)
        return;
    MutexLock lock(LiveAllocatorMutex());
    s_StripeTaken[stripe] = false;
    stripe = kSharedStripe;
}

inline void ThreadsafeLinearAllocator::AddToFrameCounter(int slot, int32_t delta)
{
    AddToStripe(StripeOfThisThread(), slot, delta);
}

inline void ThreadsafeLinearAllocator::AddToStripe(int stripe, int slot, int32_t delta)
{
    std::atomic<int32_t>& counter = m_FrameStripes[stripe].counters[slot];
    // Only the owning thread writes its own stripe, so a plain read and write keep it exact.
    if (stripe == kSharedStripe)
        counter.fetch_add(delta, std::memory_order_relaxed);
    else
        counter.store(counter.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

void ThreadsafeLinearAllocator::ThreadCleanup()
{
    for (ThreadRunCache::Entry& e : t_RunCache.entries)
    {
        if (e.identity == m_Identity && e.run != nullptr)
        {
            CloseRun(e.run, e.made);
            e = ThreadRunCache::Entry{};
        }
    }
}

// Hint measured by bench/MemoryBenchmarks.cpp (JobTempAlloc64B_1T).
__attribute__((noinline)) char* ThreadsafeLinearAllocator::AllocateFromRun(uint64_t need, int& index, uint64_t& distance)
{
    ThreadRunCache::Entry* entry = FindRunEntry(m_Identity);
    if (entry == nullptr)
    {
        MutexLock lock(LiveAllocatorMutex());
        for (ThreadRunCache::Entry& e : t_RunCache.entries)
        {
            if (e.identity == 0 || !IsLiveAllocator(e.identity))
            {
                e = ThreadRunCache::Entry{m_Identity, this, nullptr, nullptr, nullptr, 0};
                t_RunCloser.armed = true;
                entry = &e;
                break;
            }
        }
        if (entry == nullptr)
            return nullptr;
    }
    if (entry->run == nullptr || static_cast<uint64_t>(entry->end - entry->cursor) < need)
    {
        if (entry->run != nullptr)
        {
            CloseRun(entry->run, entry->made);
            entry->run = nullptr;
        }
        // The claim's extra 15 bytes align the run's head, whatever the block's fill before it.
        char* claimed = ClaimFromBlocks(static_cast<uint64_t>(m_RunSize) + 15, index);
        if (claimed == nullptr)
            return nullptr;
        Run* run = reinterpret_cast<Run*>((reinterpret_cast<uintptr_t>(claimed) + 15) & ~uintptr_t(15));
        run->pending.store(0, std::memory_order_relaxed);
        run->blockIndex = index;
        m_OpenRuns[index].fetch_add(1, std::memory_order_relaxed);
        entry->run = run;
        entry->cursor = reinterpret_cast<char*>(run) + sizeof(Run);
        entry->end = reinterpret_cast<char*>(run) + m_RunSize;
        entry->made = 0;
    }
    char* piece = entry->cursor;
    entry->cursor += need;
    ++entry->made;
    index = entry->run->blockIndex;
    distance = static_cast<uint64_t>(piece - reinterpret_cast<char*>(entry->run));
    return piece;
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, int align)
{
    const uint64_t need = static_cast<uint64_t>(size) + static_cast<uint64_t>(align) + 15;
    // The common case, written so that it needs no stack frame: the thread's open run has room
    // and the thread owns a frame-counter stripe. Everything else goes to AllocateSlow. An
    // allocator without runs has a run size of 0, which no request passes.
    if (need <= static_cast<uint64_t>(m_RunSize) / 4)
    {
        ThreadRunCache::Entry* entry = FindRunEntry(m_Identity);
        const int stripe = t_Stripe;
        if (entry != nullptr && entry->run != nullptr && static_cast<uint64_t>(entry->end - entry->cursor) >= need && stripe >= 0)
        {
            char* piece = entry->cursor;
            entry->cursor = piece + need;
            ++entry->made;
            const Run* run = entry->run;
            char* user = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(piece) + align + 15) & ~static_cast<uintptr_t>(align - 1));
            const int slot = m_FrameSlot.load(std::memory_order_relaxed);
            // A run piece records the distance from the run's head to the user pointer.
            const uint64_t distance = static_cast<uint64_t>(user - reinterpret_cast<const char*>(run));
            JobHeader* h = HeaderOf(user);
            h->size = size;
            h->info.store(static_cast<uint64_t>(run->blockIndex) | distance << 9 | kLiveTag << 32 | static_cast<uint64_t>(slot) << 60, std::memory_order_relaxed);
            AddToStripe(stripe, slot, 1);
            return user;
        }
    }
    return AllocateSlow(size, align, need);
}

// Hint measured by bench/MemoryBenchmarks.cpp (JobTempAlloc64B_1T).
__attribute__((noinline)) void* ThreadsafeLinearAllocator::AllocateSlow(size_t size, int align, uint64_t need)
{
    char* piece = nullptr;
    int index = -1;
    // The distance from the run's head to the piece; 0 for a piece taken from the block directly.
    uint64_t runDistance = 0;
    if (need <= static_cast<uint64_t>(m_RunSize) / 4)
        piece = AllocateFromRun(need, index, runDistance);
    else if (need < static_cast<uint64_t>(m_BlockSize))
        piece = ClaimFromBlocks(need, index);
    if (piece == nullptr)
        return AllocateOverflow(size, align, need);
    char* user = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(piece) + align + 15) & ~static_cast<uintptr_t>(align - 1));
    const int slot = m_FrameSlot.load(std::memory_order_relaxed);
    // Run pieces record the distance to the run's head.
    const uint64_t distance = runDistance == 0 ? 0 : runDistance + static_cast<uint64_t>(user - piece);
    JobHeader* h = HeaderOf(user);
    h->size = size;
    h->info.store(static_cast<uint64_t>(index) | distance << 9 | kLiveTag << 32 | static_cast<uint64_t>(slot) << 60, std::memory_order_relaxed);
    AddToFrameCounter(slot, 1);
    return user;
}

void* ThreadsafeLinearAllocator::AllocateOverflow(size_t size, int align, uint64_t need)
{
    char* piece = static_cast<char*>(MallocWithLabel(need, 16, kMemTempOverflow, kAllocateOptionNone, __FILE__, __LINE__));
    if (piece == nullptr)
        return nullptr;
    m_OverflowAllocations.fetch_add(1);
    char* user = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(piece) + align + 15) & ~static_cast<uintptr_t>(align - 1));
    const int slot = m_FrameSlot.load(std::memory_order_relaxed);
    // Overflow pieces record the distance to their start.
    const uint64_t info = kOverflowBit | static_cast<uint64_t>(user - piece) << 9 | kLiveTag << 32 | static_cast<uint64_t>(slot) << 60;
    JobHeader* h = HeaderOf(user);
    h->size = size;
    h->info.store(info, std::memory_order_relaxed);
    {
        bool listed;
        {
            MutexLock lock(m_Mutex);
            listed = m_LiveOverflow.Insert(user);
        }
        // An overflow block that is not listed could never be released through this allocator.
        if (!listed)
        {
            FreeWithLabel(piece, kMemTempOverflow);
            m_OverflowAllocations.fetch_sub(1);
            return nullptr;
        }
    }
    AddToFrameCounter(slot, 1);
    return user;
}

int ThreadsafeLinearAllocator::FindBlock(const void* p) const
{
    const char* c = static_cast<const char*>(p);
    const int count = m_BlockCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        const char* memory = m_Blocks[i].memory.load(std::memory_order_acquire);
        if (c >= memory + 16 && c <= memory + m_BlockSize)
            return i;
    }
    return -1;
}

// Hint measured by bench/MemoryBenchmarks.cpp (JobTempAlloc64B_1T).
inline __attribute__((always_inline)) bool ThreadsafeLinearAllocator::ReleaseFromOwnRun(void* p)
{
    // A pointer inside the calling thread's open run is one of this allocator's pieces, so its
    // header can be read; the run's thread alone counts what the run handed out, so the release
    // takes its count back without an atomic, and nothing but this thread writes the header now.
    // An allocator without runs has identity 0, whose entries hold no run.
    ThreadRunCache::Entry* e = FindRunEntry(m_Identity);
    const int stripe = t_Stripe;
    if (e == nullptr || e->run == nullptr || stripe < 0)
        return false;
    if (static_cast<char*>(p) < reinterpret_cast<char*>(e->run + 1) + 16 || static_cast<char*>(p) >= e->cursor)
        return false;
    JobHeader* h = HeaderOf(p);
    const uint64_t info = h->info.load(std::memory_order_relaxed);
    if (((info & kTagMask) >> 32) != kLiveTag || (info & kOverflowBit) != 0)
        return false;
    h->info.store((info & ~kTagMask) | (kReleasedTag << 32), std::memory_order_relaxed);
    AddToStripe(stripe, static_cast<int>(info >> 60), -1);
    // Once every piece of the run came back to its own thread, nothing in it is live (a piece
    // released elsewhere stays counted here), so the run is filled again from its start.
    if (--e->made == 0)
        e->cursor = reinterpret_cast<char*>(e->run + 1);
    return true;
}

void ThreadsafeLinearAllocator::Deallocate(void* p)
{
    // The common case needs no stack frame; the rest is in DeallocateSlow.
    if (ReleaseFromOwnRun(p))
        return;
    DeallocateSlow(p);
}

// Hint measured by bench/MemoryBenchmarks.cpp (JobTempAlloc64B_1T).
__attribute__((noinline)) void ThreadsafeLinearAllocator::DeallocateSlow(void* p)
{
    if (p == nullptr)
        return;
    bool found = FindBlock(p) >= 0;
    bool overflow = false;
    if (!found)
    {
        MutexLock lock(m_Mutex);
        overflow = m_LiveOverflow.Remove(p);
    }
    JobHeader* h = (found || overflow) ? HeaderOf(p) : nullptr;
    uint64_t info = h != nullptr ? h->info.load(std::memory_order_acquire) : 0;
    const uint64_t released = (info & ~kTagMask) | (kReleasedTag << 32);
    if (h == nullptr || ((info & kTagMask) >> 32) != kLiveTag || !h->info.compare_exchange_strong(info, released))
    {
        DebugStringToFile("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!", __FILE__, __LINE__, kError);
        return;
    }
    AddToFrameCounter(static_cast<int>(info >> 60), -1);
    const uint64_t distance = (info >> 9) & kDistanceMask;
    if (info & kOverflowBit)
    {
        FreeWithLabel(static_cast<char*>(p) - distance, kMemTempOverflow);
        m_OverflowAllocations.fetch_sub(1);
        return;
    }
    const int index = static_cast<int>(info & 0xff);
    if (distance == 0)
        ReleaseBlockReference(index);
    else
        ReleaseRunReference(reinterpret_cast<Run*>(static_cast<char*>(p) - distance), index);
}

bool ThreadsafeLinearAllocator::TryDeallocate(void* p)
{
    Deallocate(p);
    return true;
}

void* ThreadsafeLinearAllocator::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);
    const size_t oldSize = GetPtrSize(p);
    if (oldSize >= size && (reinterpret_cast<uintptr_t>(p) & static_cast<uintptr_t>(align - 1)) == 0)
        return p;
    void* fresh = Allocate(size, align);
    if (fresh == nullptr)
        return nullptr;
    std::memcpy(fresh, p, oldSize < size ? oldSize : size);
    Deallocate(p);
    return fresh;
}

bool ThreadsafeLinearAllocator::Contains(const void* p) const
{
    if (FindBlock(p) >= 0)
        return true;
    if (m_OverflowAllocations.load() == 0)
        return false;
    MutexLock lock(m_Mutex);
    return m_LiveOverflow.Contains(p);
}

size_t ThreadsafeLinearAllocator::GetPtrSize(const void* p) const
{
    return Contains(p) ? static_cast<size_t>(HeaderOf(p)->size) : 0;
}

size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    // The calling thread's open run is not an allocation: closing it keeps the figure exact for
    // this thread (its next request opens a new run). Another thread's open run still counts.
    const_cast<ThreadsafeLinearAllocator*>(this)->ThreadCleanup();
    size_t total = 0;
    const int count = m_BlockCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        const uint64_t state = m_Blocks[i].usedAndLive.load(std::memory_order_relaxed);
        if (Live(state) != 0)
            total += Used(state) < static_cast<uint32_t>(m_BlockSize) ? Used(state) : static_cast<uint32_t>(m_BlockSize);
    }
    return total;
}

size_t ThreadsafeLinearAllocator::GetReservedMemorySize() const
{
    return static_cast<size_t>(m_BlockCount.load()) * static_cast<size_t>(m_BlockSize);
}

int ThreadsafeLinearAllocator::SumOfStripes(int slot) const
{
    static_assert(kFrameStripes <= 64, "stripe table");
    int total = 0;
    for (const FrameStripe& stripe : m_FrameStripes)
        total += stripe.counters[slot].load(std::memory_order_relaxed);
    return total;
}

int ThreadsafeLinearAllocator::GetFrameCounter(int slot) const
{
    return SumOfStripes(slot) - m_FrameBaselines[slot];
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    static const char* const kDebugHint = "To Debug, enable the define: TLA_DEBUG_STACK_LEAK in ThreadsafeLinearAllocator. This will output the callstacks of the leaked allocations";
    const int next = (m_FrameSlot.load() + 1) % 4;
    // The stripes are never cleared (their threads write them without atomics); the slot's
    // counter is what they gained since the slot was last recycled.
    const int total = SumOfStripes(next);
    const int old = total - m_FrameBaselines[next];
    m_FrameBaselines[next] = total;
    if (old > 0 && m_LeakWarning)
    {
        DebugStringToFile("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak", __FILE__, __LINE__, kDontExtractStacktrace | kScriptingWarning);
        DebugStringToFile(kDebugHint, __FILE__, __LINE__, kDontExtractStacktrace | kScriptingWarning);
    }
    m_FrameSlot.store(next);
    if (!cleanup)
        return;
    // The main thread's own run holds nothing at shutdown; an open run of another thread counts
    // once in its block without being an allocation.
    ThreadCleanup();
    const int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
    {
        if (static_cast<int64_t>(Live(m_Blocks[i].usedAndLive.load())) > static_cast<int64_t>(m_OpenRuns[i].load()))
        {
            DebugStringToFile("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance", __FILE__, __LINE__, kDontExtractStacktrace | kScriptingWarning);
            DebugStringToFile(kDebugHint, __FILE__, __LINE__, kDontExtractStacktrace | kScriptingWarning);
            return;
        }
    }
}
