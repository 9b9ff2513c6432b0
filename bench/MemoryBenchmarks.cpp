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
}

#define ALLOC_PAIR(pair, fn, ours, threads) \
    BENCHMARK_TEMPLATE(fn, ours)->Name("BM_" #pair "_Ours")->Threads(threads)->UseRealTime(); \
    BENCHMARK_TEMPLATE(fn, SystemHeap)->Name("BM_" #pair "_Anchor")->Threads(threads)->UseRealTime()

// Default label, 1000 blocks of 32 bytes released in reverse order, against glibc malloc; the
// system heap with one allocator-lock round trip per call (the floor of an allocator that keeps
// locked bookkeeping beside each system block) and mimalloc for reference.
// ratio-target: DefaultAlloc32B_1T <= 1.0
ALLOC_PAIR(DefaultAlloc32B_1T, SmallBatch, Labelled<kMemDefaultId>, 1);
// ratio-target: DefaultAlloc32B_4T <= 1.0
ALLOC_PAIR(DefaultAlloc32B_4T, SmallBatch, Labelled<kMemDefaultId>, 4);
BENCHMARK_TEMPLATE(SmallBatch, SystemHeapWithLock)->Name("BM_DefaultAlloc32B_1T_GlibcWithLock")->Threads(1)->UseRealTime();
BENCHMARK_TEMPLATE(SmallBatch, SystemHeapWithLock)->Name("BM_DefaultAlloc32B_4T_GlibcWithLock")->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(SmallBatch, Mimalloc)->Name("BM_DefaultAlloc32B_1T_Mimalloc")->Threads(1)->UseRealTime();
BENCHMARK_TEMPLATE(SmallBatch, Mimalloc)->Name("BM_DefaultAlloc32B_4T_Mimalloc")->Threads(4)->UseRealTime();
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
