/*
 * Serves memory in two layers: PageAllocator records labelled pages in a fixed table, and
 * PagedLinearAllocator cuts small pieces from one such page at a time. The linear layer asks for a
 * new page when the current one is too full, and it never frees pages itself. Once the pages are
 * released, pieces cut from them are invalid.
 */
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"
#include <cstdio>

PageAllocator::PageAllocator(const char* name, MemLabelId label)
    : m_Label(label)
    , m_Name(name)
{
}

PageAllocator::~PageAllocator()
{
    ReleaseAllPages();
}

void* PageAllocator::AllocatePage(size_t size)
{
    // The atomic increment reserves a table entry without a lock. Refused calls are counted too.
    const int index = m_PageCount.fetch_add(1);
    if (index < kMaxPages)
    {
        void* page = MallocWithLabel(size, 64, m_Label, kAllocateOptionNone, __FILE__, __LINE__);
        Assert((reinterpret_cast<uintptr_t>(page) & 63) == 0);
        m_Pages[index] = page;
        return page;
    }
    char text[256];
    snprintf(text, sizeof(text), "%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name, FormatBytes(kMaxAllowedMemory).c_str());
    DebugStringToFile(text, __FILE__, __LINE__, kError | kFatal);
    return nullptr;
}

void PageAllocator::ReleaseAllPages()
{
    const int count = m_PageCount.load();
    // The count can exceed the table: after 8200 requests only 8192 entries exist, hence the
    // second bound.
    for (int i = 0; i < count && i < kMaxPages; ++i)
        FreeWithLabel(m_Pages[i], m_Label);
    m_PageCount.store(0);
}

PagedLinearAllocator::PagedLinearAllocator(PageAllocator* pages)
    : m_PageAllocator(pages)
{
    NewPage(kDefaultPageSize);
}

void PagedLinearAllocator::NewPage(size_t size)
{
    m_Page = m_PageAllocator != nullptr ? static_cast<char*>(m_PageAllocator->AllocatePage(size)) : nullptr;
    m_Used = 0;
    m_Capacity = m_Page != nullptr ? static_cast<uint32_t>(size) : 0;
}

void* PagedLinearAllocator::Allocate(size_t size)
{
    size = (size + 7) & ~size_t(7);
    // The rest of the old page is abandoned. A piece of 40000 bytes gets a page of exactly that
    // size, smaller ones a page of 32768.
    if (m_Page == nullptr || m_Used + size > m_Capacity)
        NewPage(size > kDefaultPageSize ? size : kDefaultPageSize);
    if (m_Page == nullptr)
        return nullptr;
    void* p = m_Page + m_Used;
    m_Used += static_cast<uint32_t>(size);
    Assert(m_Used <= m_Capacity);
    return p;
}

void PagedLinearAllocator::Clear()
{
    m_Page = nullptr;
    m_Used = 0;
    m_Capacity = 0;
    // Without its page source the allocator answers each later Allocate with null.
    m_PageAllocator = nullptr;
}
