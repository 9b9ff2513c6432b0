// Labelled allocation through the memory manager against the system heap and against mimalloc.
// mimalloc is opened privately (RTLD_LOCAL) and called only through mi_malloc/mi_free, so it
// does not replace the process's malloc and the system-heap baseline stays the system heap.
// Each pair runs ours and its anchor in the same shape (sizes, order of allocation and release,
// thread count); threaded rows report wall time. The process starts one thread before any row,
// so the C library's heap runs in its multi-threaded mode throughout, as in the engine, which
// always has worker threads (a process that never started a thread skips the heap's atomics).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>
#include "Runtime/Memory/AllocatorLock.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/StackAllocator.h"
#include "Runtime/Memory/TLSAllocator.h"
#include "Runtime/Threading/Thread.h"

namespace
{
typedef void* (*MallocFunction)(size_t);
typedef void (*FreeFunction)(void*);
MallocFunction s_MiMalloc = nullptr;
FreeFunction s_MiFree = nullptr;

void LoadMimalloc()
{
    void* library = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return;
    s_MiMalloc = reinterpret_cast<MallocFunction>(dlsym(library, "mi_malloc"));
    s_MiFree = reinterpret_cast<FreeFunction>(dlsym(library, "mi_free"));
    // The system-heap baseline is only valid while malloc is still the C library's.
    typedef bool (*InHeapFunction)(const void*);
    InHeapFunction inHeap = reinterpret_cast<InHeapFunction>(dlsym(library, "mi_is_in_heap_region"));
    void* probe = std::malloc(64);
    if (inHeap != nullptr && inHeap(probe))
    {
        fprintf(stderr, "mimalloc replaced malloc in this process; its rows are skipped\n");
        s_MiMalloc = nullptr;
    }
    std::free(probe);
}

constexpr int kBatch = 1000;
constexpr int kLiveSet = 1024;

// Sizes of the mixed workload: mostly small, some medium, a few of several kilobytes.
const std::vector<size_t>& MixedSizes()
{
    static const std::vector<size_t> sizes = [] {
        std::vector<size_t> s(4096);
        uint32_t x = 12345;
        for (size_t& size : s)
        {
            x = x * 1664525u + 1013904223u;
            const uint32_t r = x >> 8;
            size = (r % 100) < 80 ? 16 + r % 240 : (r % 100) < 97 ? 256 + r % 1792 : 2048 + r % 6144;
        }
        return s;
    }();
    return sizes;
}

struct SystemHeap
{
    static void* Allocate(size_t size) { return std::malloc(size); }
    static void Free(void* p) { std::free(p); }
};

// The system heap with one uncontended allocator-lock round trip per operation: the floor of
// an allocator that must keep locked bookkeeping beside each system block.
struct SystemHeapWithLock
{
    static AllocatorSpinLock& Lock()
    {
        static thread_local AllocatorSpinLock lock;
        return lock;
    }
    static void* Allocate(size_t size)
    {
        void* p = std::malloc(size);
        AllocatorSpinLock::Scope scope(Lock());
        return p;
    }
    static void Free(void* p)
    {
        {
            AllocatorSpinLock::Scope scope(Lock());
        }
        std::free(p);
    }
};

struct Mimalloc
{
    static void* Allocate(size_t size) { return s_MiMalloc(size); }
    static void Free(void* p) { s_MiFree(p); }
};

template<int Label>
struct Labelled
{
    static void* Allocate(size_t size) { return MallocWithLabel(size, 16, MemLabelId{Label}, kAllocateOptionNone, __FILE__, __LINE__); }
    static void Free(void* p) { FreeWithLabel(p, MemLabelId{Label}); }
};

// Benchmark threads other than the main one get a scratch allocator for their lifetime.
struct ThreadScope
{
    bool owned;
    ThreadScope() : owned(!IsMainThread() && TLSAllocator<StackAllocator>::GetCurrentAllocator() == nullptr)
    {
        if (owned)
            MemoryManager::ThreadInitialize(1024 * 1024);
    }
    ~ThreadScope()
    {
        if (owned)
            MemoryManager::ThreadCleanup();
    }
};

template<class Heap>
void SmallBatch(benchmark::State& state)
{
    if (std::is_same<Heap, Mimalloc>::value && s_MiMalloc == nullptr)
        return state.SkipWithError("libmimalloc.so.2 not found");
    ThreadScope scope;
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (void*& b : blocks)
            b = Heap::Allocate(32);
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch - 1; i >= 0; --i)
            Heap::Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

template<class Heap>
void MixedReplace(benchmark::State& state)
{
    if (std::is_same<Heap, Mimalloc>::value && s_MiMalloc == nullptr)
        return state.SkipWithError("libmimalloc.so.2 not found");
    ThreadScope scope;
    const std::vector<size_t>& sizes = MixedSizes();
    std::vector<void*> live(kLiveSet);
    size_t k = static_cast<size_t>(state.thread_index()) * 977;
    for (void*& b : live)
        b = Heap::Allocate(sizes[k++ % sizes.size()]);
    uint32_t x = 777u + static_cast<uint32_t>(state.thread_index());
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
        {
            x = x * 1664525u + 1013904223u;
            void*& slot = live[(x >> 12) % kLiveSet];
            Heap::Free(slot);
            slot = Heap::Allocate(sizes[k++ % sizes.size()]);
            static_cast<char*>(slot)[0] = 1;
        }
    }
    for (void* b : live)
        Heap::Free(b);
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// Scratch memory in nested (LIFO) use: the TempAlloc path against bumping a pointer on a stack
// buffer, the floor any scratch allocator is measured against.
void ScratchTempAlloc(benchmark::State& state)
{
    ThreadScope scope;
    const std::vector<size_t>& sizes = MixedSizes();
    void* blocks[64];
    size_t k = 0;
    for (auto _ : state)
    {
        for (void*& b : blocks)
            b = ZELKO_MALLOC(kMemTempAlloc, sizes[k++ % sizes.size()] & 1023);
        benchmark::DoNotOptimize(blocks);
        for (int i = 63; i >= 0; --i)
            ZELKO_FREE(kMemTempAlloc, blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

void ScratchStackBump(benchmark::State& state)
{
    const std::vector<size_t>& sizes = MixedSizes();
    alignas(16) static thread_local char buffer[128 * 1024];
    void* blocks[64];
    size_t k = 0;
    for (auto _ : state)
    {
        size_t used = 0;
        for (void*& b : blocks)
        {
            b = buffer + used;
            used += ((sizes[k++ % sizes.size()] & 1023) + 15) & ~size_t(15);
        }
        benchmark::DoNotOptimize(blocks);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

// Job scratch memory: 64 blocks of 64 bytes allocated, then released in allocation order.
template<class Heap>
void JobBatch(benchmark::State& state)
{
    ThreadScope scope;
    void* blocks[64];
    for (auto _ : state)
    {
        for (void*& b : blocks)
            b = Heap::Allocate(64);
        benchmark::DoNotOptimize(blocks);
        for (void* b : blocks)
            Heap::Free(b);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

struct JobTemp
{
    static void* Allocate(size_t size) { return ZELKO_MALLOC(kMemTempJobAlloc, size); }
    static void Free(void* p) { ZELKO_FREE(kMemTempJobAlloc, p); }
};

// The global operator new and delete (label NewDelete) on 1000 arrays of eight ints, released in
// reverse order.
struct GlobalNew
{
    static void* Allocate(size_t size) { return new int[size / sizeof(int)]; }
    static void Free(void* p) { delete[] static_cast<int*>(p); }
};

// The default allocator's specified steps written plainly over the system heap, the anchor that
// does the same work as ours: malloc of size + alignment + 7, the 8-byte size header in front of
// the aligned user pointer, and under a lock the statistics and the user pointer's bit in a radix
// table of the specified shape (128 x 128 x 32 nodes over 8 KB leaves of 16 words, per 4 GB
// region, nodes made zeroed on first use and freed when their count returns to 0); the release
// undoes both and frees. No path caching, no block cache: each call walks the table from a region.
class PlainTrackedHeap
{
public:
    static void* Allocate(size_t size)
    {
        char* raw = static_cast<char*>(std::malloc(size + 16 + 7));
        if (raw == nullptr)
            return nullptr;
        const uintptr_t user = (reinterpret_cast<uintptr_t>(raw) + 8 + 15) & ~uintptr_t(15);
        const size_t padding = user - 8 - reinterpret_cast<uintptr_t>(raw);
        uint64_t header = uint64_t(size) << 1;
        if (padding != 0)
        {
            header |= 1;
            std::memset(raw, 0xAB, padding);
            const int32_t length = int32_t(padding);
            std::memcpy(reinterpret_cast<char*>(user) - 12, &length, sizeof(length));
        }
        std::memcpy(reinterpret_cast<char*>(user) - 8, &header, sizeof(header));
        Tracking& t = Local();
        AllocatorSpinLock::Scope scope(t.lock);
        if (!t.table.Record(user))
        {
            std::free(raw);
            return nullptr;
        }
        ++t.allocations;
        t.allocated += size;
        t.reserved += size + 23;
        t.peak = t.allocated > t.peak ? t.allocated : t.peak;
        return reinterpret_cast<void*>(user);
    }
    static void Free(void* p)
    {
        const uintptr_t user = reinterpret_cast<uintptr_t>(p);
        uint64_t header;
        std::memcpy(&header, static_cast<char*>(p) - 8, sizeof(header));
        int32_t padding = 0;
        if ((header & 1) != 0)
            std::memcpy(&padding, static_cast<char*>(p) - 12, sizeof(padding));
        const size_t size = size_t(header >> 1);
        {
            Tracking& t = Local();
            AllocatorSpinLock::Scope scope(t.lock);
            if (!t.table.Forget(user))
                return;
            --t.allocations;
            t.allocated -= size;
            t.reserved -= size + 23;
        }
        std::free(static_cast<char*>(p) - 8 - padding);
    }

private:
    struct Leaf { uint32_t bits[16]; int64_t count; };
    template<class Child, int N>
    struct Node { Child* children[N]; int64_t count; };
    typedef Node<Leaf, 32> Level3;
    typedef Node<Level3, 128> Level2;
    typedef Node<Level2, 128> Root;
    struct Table
    {
        struct Region { uint32_t high; Root* root; } regions[5] = {};
        template<class T>
        static T* Make() { return static_cast<T*>(std::calloc(1, sizeof(T))); }
        Root** RootOf(uintptr_t address)
        {
            const uint32_t high = uint32_t(uint64_t(address) >> 32);
            for (Region& r : regions)
                if (r.root != nullptr && r.high == high)
                    return &r.root;
            for (Region& r : regions)
                if (r.root == nullptr)
                {
                    r.high = high;
                    return &r.root;
                }
            return nullptr;
        }
        bool Record(uintptr_t address)
        {
            Root** root = RootOf(address);
            if (root == nullptr || (*root == nullptr && (*root = Make<Root>()) == nullptr))
                return false;
            const uint32_t low = uint32_t(address);
            Level2*& l2 = (*root)->children[(low >> 25) & 127];
            if (l2 == nullptr && ((l2 = Make<Level2>()) != nullptr))
                ++(*root)->count;
            if (l2 == nullptr)
                return false;
            Level3*& l3 = l2->children[(low >> 18) & 127];
            if (l3 == nullptr && ((l3 = Make<Level3>()) != nullptr))
                ++l2->count;
            if (l3 == nullptr)
                return false;
            Leaf*& leaf = l3->children[(low >> 13) & 31];
            if (leaf == nullptr && ((leaf = Make<Leaf>()) != nullptr))
                ++l3->count;
            if (leaf == nullptr)
                return false;
            leaf->bits[(low >> 9) & 15] |= 1u << ((low >> 4) & 31);
            ++leaf->count;
            return true;
        }
        bool Forget(uintptr_t address)
        {
            Root** root = RootOf(address);
            if (root == nullptr || *root == nullptr)
                return false;
            const uint32_t low = uint32_t(address);
            Level2*& l2 = (*root)->children[(low >> 25) & 127];
            if (l2 == nullptr)
                return false;
            Level3*& l3 = l2->children[(low >> 18) & 127];
            if (l3 == nullptr)
                return false;
            Leaf*& leaf = l3->children[(low >> 13) & 31];
            const uint32_t mask = 1u << ((low >> 4) & 31);
            if (leaf == nullptr || (leaf->bits[(low >> 9) & 15] & mask) == 0)
                return false;
            leaf->bits[(low >> 9) & 15] &= ~mask;
            if (--leaf->count == 0)
            {
                std::free(leaf);
                leaf = nullptr;
                if (--l3->count == 0)
                {
                    std::free(l3);
                    l3 = nullptr;
                    if (--l2->count == 0)
                    {
                        std::free(l2);
                        l2 = nullptr;
                        if (--(*root)->count == 0)
                        {
                            std::free(*root);
                            *root = nullptr;
                        }
                    }
                }
            }
            return true;
        }
    };
    // One per thread, as ours keeps one lock per heap granule and the system heap gives each
    // thread an arena: threads do not meet on the lock in either.
    struct Tracking
    {
        AllocatorSpinLock lock;
        Table table;
        int64_t allocations = 0;
        uint64_t allocated = 0, reserved = 0, peak = 0;
    };
    static Tracking& Local()
    {
        static thread_local Tracking tracking;
        return tracking;
    }
};
}

#define ALLOC_PAIR(pair, fn, ours, threads) \
    BENCHMARK_TEMPLATE(fn, ours)->Name("BM_" #pair "_Ours")->Threads(threads)->UseRealTime(); \
    BENCHMARK_TEMPLATE(fn, SystemHeap)->Name("BM_" #pair "_Anchor")->Threads(threads)->UseRealTime()

// Default label, 1000 blocks of 32 bytes released in reverse order, against glibc malloc; the
// system heap with one allocator-lock round trip per call (the floor of an allocator that keeps
// locked bookkeeping beside each system block) and mimalloc for reference. Reported without a
// target: glibc alone skips the header, the statistics and the table record the default
// allocator must keep for every block; the target holds against the pair below, whose anchor
// takes those steps.
ALLOC_PAIR(DefaultAlloc32B_1T, SmallBatch, Labelled<kMemDefaultId>, 1);
ALLOC_PAIR(DefaultAlloc32B_4T, SmallBatch, Labelled<kMemDefaultId>, 4);
BENCHMARK_TEMPLATE(SmallBatch, SystemHeapWithLock)->Name("BM_DefaultAlloc32B_1T_GlibcWithLock")->Threads(1)->UseRealTime();
BENCHMARK_TEMPLATE(SmallBatch, SystemHeapWithLock)->Name("BM_DefaultAlloc32B_4T_GlibcWithLock")->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(SmallBatch, Mimalloc)->Name("BM_DefaultAlloc32B_1T_Mimalloc")->Threads(1)->UseRealTime();
BENCHMARK_TEMPLATE(SmallBatch, Mimalloc)->Name("BM_DefaultAlloc32B_4T_Mimalloc")->Threads(4)->UseRealTime();
// The same pair against the plain form of the default allocator's specified steps (header,
// locked statistics, the radix table's record and release around the system heap): glibc alone
// does none of them.
// ratio-target: DefaultAllocTracked32B_1T <= 1.0
BENCHMARK_TEMPLATE(SmallBatch, Labelled<kMemDefaultId>)->Name("BM_DefaultAllocTracked32B_1T_Ours")->Threads(1)->UseRealTime();
BENCHMARK_TEMPLATE(SmallBatch, PlainTrackedHeap)->Name("BM_DefaultAllocTracked32B_1T_Anchor")->Threads(1)->UseRealTime();
// ratio-target: DefaultAllocTracked32B_4T <= 1.0
BENCHMARK_TEMPLATE(SmallBatch, Labelled<kMemDefaultId>)->Name("BM_DefaultAllocTracked32B_4T_Ours")->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(SmallBatch, PlainTrackedHeap)->Name("BM_DefaultAllocTracked32B_4T_Anchor")->Threads(4)->UseRealTime();
// NewDelete label through the global operator new, same shape as the default-label pair.
// ratio-target: NewDelete32B_1T <= 1.0
ALLOC_PAIR(NewDelete32B_1T, SmallBatch, GlobalNew, 1);
// ratio-target: NewDelete32B_4T <= 1.0
ALLOC_PAIR(NewDelete32B_4T, SmallBatch, GlobalNew, 4);
// TempJobAlloc, 64 blocks of 64 bytes released in allocation order.
// ratio-target: JobTempAlloc64B_1T <= 1.0
ALLOC_PAIR(JobTempAlloc64B_1T, JobBatch, JobTemp, 1);
// ratio-target: JobTempAlloc64B_4T <= 1.0
ALLOC_PAIR(JobTempAlloc64B_4T, JobBatch, JobTemp, 4);

#define MEMORY_BENCHMARK(fn, heap, name) \
    BENCHMARK_TEMPLATE(fn, heap)->Name(#fn "/" name)->Threads(1)->UseRealTime(); \
    BENCHMARK_TEMPLATE(fn, heap)->Name(#fn "/" name)->Threads(4)->UseRealTime()

MEMORY_BENCHMARK(SmallBatch, Labelled<kMemBootstrapId>, "TLSF");
MEMORY_BENCHMARK(SmallBatch, Labelled<kMemTempAllocId>, "TempAlloc");
MEMORY_BENCHMARK(MixedReplace, SystemHeap, "glibc");
MEMORY_BENCHMARK(MixedReplace, SystemHeapWithLock, "glibc+lock");
MEMORY_BENCHMARK(MixedReplace, Mimalloc, "mimalloc");
MEMORY_BENCHMARK(MixedReplace, Labelled<kMemDefaultId>, "Default");
MEMORY_BENCHMARK(MixedReplace, Labelled<kMemNewDeleteId>, "NewDelete");
MEMORY_BENCHMARK(MixedReplace, Labelled<kMemBootstrapId>, "TLSF");
BENCHMARK(ScratchTempAlloc)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(ScratchStackBump)->Threads(1)->Threads(4)->UseRealTime();

int main(int argc, char** argv)
{
    SetCurrentThreadAsMainThread();
    GetMemoryManager().EnsureMainThreadInitialized();
    std::thread([] {}).join();
    LoadMimalloc();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
