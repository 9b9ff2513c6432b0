#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <pthread.h>
#include <sys/resource.h>
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/StackAllocator.h"
#include "Runtime/Memory/TLSAllocator.h"
#include "Runtime/Threading/Thread.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif
#else
constexpr bool kUnderSanitizer = false;
#endif

// The engine handles a refused allocation itself (report, then null); a sanitizer's heap must
// refuse by returning null as the system heap does, not by stopping the program.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

namespace
{
// Starts the manager the way the runtime start-up does. Its shutdown cannot be undone, so only
// tests in a process of their own shut it down.
bool StartManager()
{
    if (!IsMainThread())
        SetCurrentThreadAsMainThread();
    GetMemoryManager().EnsureMainThreadInitialized();
    return GetMemoryManager().IsActive();
}

// Tests of the label allocators, over a started manager.
class MemoryManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(StartManager()) << "the memory manager is shut down in this process"; }
};

std::string NameOf(BaseAllocator* allocator) { return allocator != nullptr ? allocator->GetName() : "(none)"; }

std::string OwnerName(const void* p) { return NameOf(GetMemoryManager().FindOwningAllocator(p)); }
}

TEST(MemoryManager, AllocationsAreAlignedAndSizeZeroGivesDistinctBlocks)
{
    for (uint64_t align : {1, 4, 8, 16, 64, 4096})
    {
        void* p = MallocWithLabel(24, align, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (align < 16 ? 16 : align), 0u) << align;
        FreeWithLabel(p, kMemDefault);
    }
    void* a = ZELKO_MALLOC(kMemDefault, 0);
    void* b = ZELKO_MALLOC(kMemDefault, 0);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    ZELKO_FREE(kMemDefault, a);
    ZELKO_FREE(kMemDefault, b);
}

TEST(MemoryManager, OverflowCheckRefusesSizesThatWrapWithoutCallingAnAllocator)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemDefault);
    testing::internal::CaptureStderr();
    const int before = allocator->GetNumberOfAllocations();
    void* refusedBlock = MallocWithLabel(UINT64_MAX - 1000, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    const int after = allocator->GetNumberOfAllocations();
    std::string refused = testing::internal::GetCapturedStderr();
    EXPECT_EQ(refusedBlock, nullptr);
    EXPECT_NE(refused.find("Overflow in memory allocator."), std::string::npos);
    EXPECT_EQ(after, before);

    void* block = ZELKO_MALLOC(kMemDefault, 32);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReallocWithLabel(block, UINT64_MAX - 1000, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__), nullptr);
    // UINT64_MAX - 65,553 just passes the check: the allocator is asked and refuses silently.
    EXPECT_EQ(MallocWithLabel(UINT64_MAX - 65553, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__), nullptr);
    std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(output.find("Overflow in memory allocator."), output.rfind("Overflow in memory allocator.")) << output;
    ZELKO_FREE(kMemDefault, block);
}

TEST_F(MemoryManagerTest, LabelsAreRoutedToTheirAllocators)
{
    MemoryManager& m = GetMemoryManager();
    const struct { MemLabelId label; const char* allocator; } routes[] = {
        {kMemDefault, "ALLOC_DEFAULT"}, {kMemString, "ALLOC_DEFAULT"}, {kMemTempOverflow, "ALLOC_DEFAULT"},
        {kMemTempAlloc, "ALLOC_TEMP_THREAD"}, {kMemTempJobAlloc, "ALLOC_TEMP_JOB"},
        {kMemTempBackgroundJobAlloc, "ALLOC_TEMP_BACKGROUND_JOB"}, {kMemNewDelete, "IOS new_delete"},
        {kMemBaseObject, "ALLOC_GAMEOBJECT"}, {kMemTexture, "ALLOC_GFX"}, {kMemVertexData, "ALLOC_GFX"},
        {kMemProfiler, "ALLOC_PROFILER"}, {kMemMemoryProfilerString, "ALLOC_PROFILER"}, {kMemBootstrap, "ALLOC_FALLBACK"},
    };
    for (const auto& route : routes)
    {
        EXPECT_EQ(NameOf(m.GetAllocator(route.label)), route.allocator) << GetMemLabelName(route.label);
        void* p = MallocWithLabel(40, 16, route.label, kAllocateOptionNone, __FILE__, __LINE__);
        EXPECT_EQ(OwnerName(p), route.allocator) << GetMemLabelName(route.label);
        FreeWithLabel(p, route.label);
    }
    const char* order[] = {"ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "ALLOC_TEMP_BACKGROUND_JOB", "IOS new_delete",
        "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER", "ALLOC_TEMP_THREAD"};
    ASSERT_EQ(m.GetAllocatorCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(NameOf(m.GetRegisteredAllocator(i)), order[i]);
    EXPECT_EQ(MemoryManager::GetCorrespondingThreadLabel(kMemTempAllocId), kMemTempJobAllocId);
    EXPECT_EQ(MemoryManager::GetCorrespondingThreadLabel(kMemDefaultId), kMemDefaultId);
    EXPECT_EQ(MemoryManager::GetCorrespondingThreadLabel(200), 200);
    EXPECT_EQ(m.GetAllocator(MemLabelId{200}), nullptr);
    EXPECT_EQ(ZELKO_MALLOC_NULL(MemLabelId{200}, 16), nullptr);
}

TEST_F(MemoryManagerTest, RegularLabelsFindTheOwnerOnRelease)
{
    MemoryManager& m = GetMemoryManager();
    // operator new memory released under Default, a texture released under Default, and a block
    // the fallback made (as before start-up) released under a regular label.
    int* fromNew = new int[8];
    void* texture = ZELKO_MALLOC(kMemTexture, 100);
    void* early = m.GetFallbackAllocator()->Allocate(64, 16);
    BaseAllocator* gfx = m.GetAllocator(kMemTexture);
    const int gfxBefore = gfx->GetNumberOfAllocations();
    const int fallbackBefore = m.GetFallbackAllocator()->GetNumberOfAllocations();
    FreeWithLabel(fromNew, kMemDefault);
    FreeWithLabel(texture, kMemDefault);
    FreeWithLabel(early, kMemNewDelete);
    EXPECT_EQ(gfx->GetNumberOfAllocations(), gfxBefore - 1);
    EXPECT_EQ(m.GetFallbackAllocator()->GetNumberOfAllocations(), fallbackBefore - 1);
    EXPECT_EQ(m.FindOwningAllocator(texture), nullptr);

    // A pointer no allocator owns is reported and left alone.
    alignas(16) static char notOurs[64];
    testing::internal::CaptureStderr();
    FreeWithLabel(notOurs + 16, kMemDefault);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("owned by no allocator"), std::string::npos);
}

// The global operator new and delete reach NewDelete's allocator directly for small blocks and
// through the label otherwise; blocks cross between the two ways and between labels.
TEST_F(MemoryManagerTest, GlobalNewAndDeleteMeetTheLabelPathBothWays)
{
    MemoryManager& m = GetMemoryManager();
    BaseAllocator* newDelete = m.GetAllocator(kMemNewDelete);
    for (size_t size : {size_t(1), size_t(32), size_t(240), size_t(241), size_t(256), size_t(257), size_t(5000)})
    {
        SCOPED_TRACE(size);
        char* fromNew = static_cast<char*>(::operator new(size));
        memset(fromNew, 0x5A, size);
        EXPECT_EQ(OwnerName(fromNew), "IOS new_delete");
        EXPECT_EQ(newDelete->GetPtrSize(fromNew), size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(fromNew) % 16, 0u);
        FreeWithLabel(fromNew, kMemNewDelete);
        EXPECT_FALSE(newDelete->Contains(fromNew));

        void* fromLabel = ZELKO_MALLOC(kMemNewDelete, size);
        EXPECT_EQ(newDelete->GetPtrSize(fromLabel), size);
        ::operator delete(fromLabel);
        EXPECT_FALSE(newDelete->Contains(fromLabel));
    }
    // A block of another allocator released by delete goes back to its owner.
    BaseAllocator* gfx = m.GetAllocator(kMemTexture);
    void* texture = ZELKO_MALLOC(kMemTexture, 48);
    const int before = gfx->GetNumberOfAllocations();
    ::operator delete(texture);
    EXPECT_EQ(gfx->GetNumberOfAllocations(), before - 1);
    ::operator delete(nullptr);
}

TEST_F(MemoryManagerTest, ReallocationKeepsContentsAcrossAllocators)
{
    char* p = static_cast<char*>(ZELKO_REALLOC(kMemDefault, nullptr, 10));
    ASSERT_NE(p, nullptr);
    memcpy(p, "abcdefghi", 10);
    p = static_cast<char*>(ZELKO_REALLOC(kMemDefault, p, 5000));
    EXPECT_STREQ(p, "abcdefghi");
    // A texture block grown under another regular label moves to that label's allocator.
    char* t = static_cast<char*>(ZELKO_MALLOC(kMemTexture, 16));
    memcpy(t, "texture", 8);
    char* moved = static_cast<char*>(ZELKO_REALLOC(kMemString, t, 64));
    EXPECT_STREQ(moved, "texture");
    EXPECT_EQ(OwnerName(moved), "ALLOC_DEFAULT");
    EXPECT_EQ(ZELKO_REALLOC(kMemDefault, p, 0), nullptr);
    ZELKO_FREE(kMemString, moved);
    // NewDelete blocks realigned to 64 keep their first bytes.
    char* n = static_cast<char*>(ZELKO_MALLOC(kMemNewDelete, 32));
    memcpy(n, "new-delete", 11);
    n = static_cast<char*>(ZELKO_REALLOC_ALIGNED(kMemNewDelete, n, 300, 64));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(n) % 64, 0u);
    EXPECT_STREQ(n, "new-delete");
    ZELKO_FREE(kMemNewDelete, n);
}

TEST_F(MemoryManagerTest, ScratchMemoryBelongsToEachThread)
{
    constexpr size_t blockSize = 64 * 1024;
    auto worker = [](bool* ok) {
        MemoryManager::ThreadInitialize(blockSize);
        StackAllocator* own = TLSAllocator<StackAllocator>::GetCurrentAllocator();
        bool good = own != nullptr;
        std::vector<void*> blocks;
        for (int i = 0; good && i < 100; ++i)
        {
            void* p = ZELKO_MALLOC(kMemTempAlloc, 100 + i);
            good = p != nullptr && own->InBlock(p);
            memset(p, i, 100 + i);
            blocks.push_back(p);
        }
        // Larger than the block: still served, from the fallback, and released through it.
        void* big = ZELKO_MALLOC(kMemTempAlloc, blockSize * 2);
        good = good && big != nullptr && !own->InBlock(big);
        ZELKO_FREE(kMemTempAlloc, big);
        for (size_t i = blocks.size(); i-- > 0;)
            ZELKO_FREE(kMemTempAlloc, blocks[i]);
        good = good && own->GetTop() == nullptr && own->GetAllocatedMemorySize() == 0;
        MemoryManager::ThreadCleanup();
        good = good && TLSAllocator<StackAllocator>::GetCurrentAllocator() == nullptr;
        *ok = good;
    };
    bool results[4] = {false, false, false, false};
    std::vector<std::thread> threads;
    for (bool& result : results)
        threads.emplace_back(worker, &result);
    for (std::thread& t : threads)
        t.join();
    for (bool result : results)
        EXPECT_TRUE(result);
    // A thread without a stack allocator still gets TempAlloc memory, under TempOverflow.
    // Reallocation moves such a block under TempOverflow, keeping its contents.
    std::thread([] {
        char* p = static_cast<char*>(ZELKO_MALLOC(kMemTempAlloc, 64));
        EXPECT_EQ(OwnerName(p), "ALLOC_DEFAULT");
        memcpy(p, "overflow", 9);
        p = static_cast<char*>(ZELKO_REALLOC(kMemTempAlloc, p, 5000));
        EXPECT_STREQ(p, "overflow");
        ZELKO_FREE(kMemTempAlloc, p);
    }).join();
}

namespace
{
#if defined(ZELKO_SANITIZED_BUILD)
// A sanitizer needs its own mappings until exit, so no address-space limit here; it refuses
// requests above its largest allocation and, run with allocator_may_return_null=1, gives null as
// the system would, so the engine's own out-of-memory path still runs.
constexpr size_t kUnservableRequest = size_t(2) << 40;
#define ZELKO_UNSERVABLE_REQUEST_TEXT "2199023255552"
#else
constexpr size_t kUnservableRequest = size_t(10) << 30;
#define ZELKO_UNSERVABLE_REQUEST_TEXT "10737418240"
#endif

void AllocateBeyondWhatTheSystemGives()
{
    StartManager();
#if !defined(ZELKO_SANITIZED_BUILD)
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = 512ull << 20;
    setrlimit(RLIMIT_AS, &limit);
#endif
    void* p = MallocWithLabel(kUnservableRequest, 16, kMemTexture, kAllocateOptionNone, "Renderer.cpp", 42);
    std::exit(p == nullptr ? 0 : 1);
}
}

TEST(MemoryManagerDeathTest, OutOfMemoryReportNamesTheRequestAndTheAllocators)
{
    if (kUnderSanitizer)
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit under the address-space limit";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        AllocateBeyondWhatTheSystemGives(),
        testing::ExitedWithCode(0),
        "Could not allocate memory: System out of memory!\nTrying to allocate: " ZELKO_UNSERVABLE_REQUEST_TEXT "B with 16 alignment\\. "
        "MemoryLabel: Texture\nAllocation happened at: Line:42 in Renderer\\.cpp\nMemory overview\n\n"
        "\\[ ALLOC_DEFAULT \\] used: [0-9]+B \\| peak: [0-9]+B \\| reserved: [0-9]+B \n"
        "\\[ ALLOC_TEMP_JOB \\].*\\[ ALLOC_TEMP_BACKGROUND_JOB \\].*\\[ IOS new_delete \\].*\\[ ALLOC_GAMEOBJECT \\].*"
        "\\[ ALLOC_GFX \\].*\\[ ALLOC_PROFILER \\].*\\[ ALLOC_TEMP_THREAD \\]");
}

TEST(MemoryManagerDeathTest, ThrowingNewAbortsAfterTheReportWhileNoThrowNewGivesNull)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    volatile size_t huge = size_t(1) << 60;
    EXPECT_EQ(new (std::nothrow) char[huge], nullptr);
    EXPECT_DEATH({ std::vector<char> v(huge); }, "Could not allocate memory: System out of memory!.*Overloaded New");
}

TEST(MemoryManagerDeathTest, DebugAllocatorOptionServesEveryLabel)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            MemoryManager::SetDebugAllocatorOption("");
            StartManager();
            MemoryManager& m = GetMemoryManager();
            void* temp = ZELKO_MALLOC(kMemTempAlloc, 32);
            void* texture = ZELKO_MALLOC(kMemTexture, 32);
            int* fromNew = new int[8];
            const bool ok = m.IsDebugAllocatorServingAll() && OwnerName(temp) == "ALLOC_DEBUG" && OwnerName(texture) == "ALLOC_DEBUG" &&
                NameOf(m.GetAllocator(kMemNewDelete)) == "ALLOC_DEBUG" && OwnerName(fromNew) == "ALLOC_DEBUG" && m.GetAllocatorCount() == 2;
            delete[] fromNew;
            ZELKO_FREE(kMemTempAlloc, temp);
            ZELKO_FREE(kMemTexture, texture);
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(MemoryManagerDeathTest, AfterShutdownTheFallbackServesEveryLabel)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            StartManager();
            MemoryManager& m = GetMemoryManager();
            void* before = ZELKO_MALLOC(kMemDefault, 32);
            // A thread that ends without its clean-up leaves its stack allocator to the shutdown.
            std::thread([] { MemoryManager::ThreadInitialize(4096); }).join();
            MemoryManager::ThreadCleanup();
            void* after = ZELKO_MALLOC(kMemTexture, 32);
            const bool ok = !m.IsActive() && m.GetAllocatorCount() == 0 && OwnerName(after) == "ALLOC_FALLBACK" &&
                NameOf(m.GetAllocator(kMemDefault)) == "ALLOC_FALLBACK";
            ZELKO_FREE(kMemTexture, after);
            ZELKO_FREE(kMemDefault, before);
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(MemoryManagerDeathTest, ThreadsSettingUpAndCleaningUpThroughTheShutdownFindTheTableWhole)
{
    // Worker threads keep starting and ending (each set-up makes a scratch allocator, each
    // clean-up walks the registered allocators and frees it) while the main thread shuts the
    // manager down, which empties and destroys that table; they go on after it. Plain POSIX
    // threads, so that no block of the engine's heap is made before the shutdown and released
    // after it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            StartManager();
            struct Shared
            {
                std::atomic<bool> stop{false};
                std::atomic<int> rounds{0};
            } shared;
            auto work = [](void* data) -> void* {
                Shared& s = *static_cast<Shared*>(data);
                while (!s.stop.load())
                {
                    MemoryManager::ThreadInitialize(4096);
                    MemoryManager::ThreadCleanup();
                    s.rounds.fetch_add(1);
                }
                return nullptr;
            };
            pthread_t workers[4];
            for (pthread_t& worker : workers)
                pthread_create(&worker, nullptr, work, &shared);
            while (shared.rounds.load() < 200)
                std::this_thread::yield();
            MemoryManager::ThreadCleanup();
            const int atShutdown = shared.rounds.load();
            while (shared.rounds.load() < atShutdown + 200)
                std::this_thread::yield();
            shared.stop.store(true);
            for (pthread_t worker : workers)
                pthread_join(worker, nullptr);
            MemoryManager& m = GetMemoryManager();
            std::exit(!m.IsActive() && m.GetAllocatorCount() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(MemoryManagerDeathTest, ABlockReleasedAfterShutdownFailsTheTeardownCheckAtTheProcessEnd)
{
    // What a static that keeps memory past the cleanup pass does; asked for, the process's end
    // says so and fails.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("ZELKO_CHECK_TEARDOWN", "1", 1);
            StartManager();
            void* kept = ZELKO_MALLOC(kMemDefault, 32);
            MemoryManager::ThreadCleanup();
            ZELKO_FREE(kMemDefault, kept);
            std::exit(0);
        },
        testing::ExitedWithCode(70), "blocks were released after the memory manager shut down");
}
