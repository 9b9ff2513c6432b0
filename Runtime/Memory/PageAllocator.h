#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"

// Hands out pages of memory under one label and releases them all at once.
// Invariant: pages[i] is a live page for every i below both the count and kMaxPages.
// Threading: AllocatePage from any number of threads at once (each takes its own index);
// ReleaseAllPages must not run concurrently with it.
class PageAllocator
{
public:
    static constexpr int kMaxPages = 8192;
    // The most the pages may hold, as the refusal message states it.
    static constexpr uint64_t kMaxAllowedMemory = 268435456;

    PageAllocator(const char* name, MemLabelId label);
    ~PageAllocator();
    PageAllocator(const PageAllocator&) = delete;
    PageAllocator& operator=(const PageAllocator&) = delete;

    void* AllocatePage(size_t size);
    void ReleaseAllPages();
    int GetPageCount() const { return m_PageCount.load(); }

private:
    MemLabelId m_Label;
    const char* m_Name;
    void* m_Pages[kMaxPages];
    std::atomic<int32_t> m_PageCount{0};
};

// Bump-allocates small pieces from pages of a PageAllocator; pieces are never released one by
// one, the pages go back with the page allocator's ReleaseAllPages.
// Invariant: used <= capacity of the current page. Threading: one thread at a time.
class PagedLinearAllocator
{
public:
    static constexpr uint32_t kDefaultPageSize = 32768;

    explicit PagedLinearAllocator(PageAllocator* pages);

    // Null when the page allocator refused a page.
    void* Allocate(size_t size);
    void NewPage(size_t size);
    void Clear();

private:
    char* m_Page = nullptr;
    uint32_t m_Used = 0;
    uint32_t m_Capacity = 0;
    PageAllocator* m_PageAllocator;
};
