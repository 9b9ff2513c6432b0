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
}

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int blockSize, int maxBlocks, bool leakWarning, const char* name)
    : BaseAllocator(name)
    , m_Blocks(static_cast<Block*>(LowLevelAllocator::Malloc(sizeof(Block) * static_cast<size_t>(maxBlocks))))
    , m_BlockSize(blockSize)
    , m_MaxBlocks(m_Blocks != nullptr ? maxBlocks : 0)
    , m_LeakWarning(leakWarning)
{
    for (std::atomic<int32_t>& counter : m_FrameCounters)
        counter.store(0);
    for (int i = 0; i < m_MaxBlocks; ++i)
        new (&m_Blocks[i]) Block{{nullptr}, {0}};
    MutexLock lock(m_Mutex);
    SwitchBlock(-1);
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    MutexLock lock(m_Mutex);
    for (int i = 0; i < m_BlockCount.load(); ++i)
        LowLevelAllocator::Free(m_Blocks[i].memory.load());
    LowLevelAllocator::Free(m_Blocks);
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

void* ThreadsafeLinearAllocator::Allocate(size_t size, int align)
{
    const uint64_t need = static_cast<uint64_t>(size) + static_cast<uint64_t>(align) + 15;
    char* piece = nullptr;
    int index = -1;
    if (need < static_cast<uint64_t>(m_BlockSize))
    {
        for (;;)
        {
            index = m_CurrentBlock.load(std::memory_order_acquire);
            if (index < 0)
                break;
            Block& block = m_Blocks[index];
            const uint64_t before = block.usedAndLive.fetch_add(need + kOneLive, std::memory_order_acq_rel);
            const uint64_t used = static_cast<uint64_t>(Used(before)) + need;
            if (used <= static_cast<uint64_t>(m_BlockSize))
            {
                piece = block.memory.load(std::memory_order_relaxed) + used - need;
                break;
            }
            block.usedAndLive.fetch_sub(kOneLive, std::memory_order_acq_rel);
            MutexLock lock(m_Mutex);
            if (m_CurrentBlock.load() == index && !SwitchBlock(index))
            {
                int32_t expected = index;
                if (m_CurrentBlock.compare_exchange_strong(expected, -1))
                {
                    index = -1;
                    break;
                }
            }
        }
    }
    uint64_t info;
    if (piece == nullptr)
    {
        piece = static_cast<char*>(MallocWithLabel(need, 16, kMemTempOverflow, kAllocateOptionNone, __FILE__, __LINE__));
        if (piece == nullptr)
            return nullptr;
        m_OverflowAllocations.fetch_add(1);
        info = kOverflowBit;
    }
    else
    {
        info = static_cast<uint64_t>(index);
    }
    char* user = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(piece) + align + 15) & ~static_cast<uintptr_t>(align - 1));
    const int slot = m_FrameSlot.load(std::memory_order_relaxed);
    info |= static_cast<uint64_t>(user - piece) << 9;
    info |= kLiveTag << 32;
    info |= static_cast<uint64_t>(slot) << 60;
    JobHeader* h = HeaderOf(user);
    h->size = size;
    h->info.store(info, std::memory_order_relaxed);
    if (info & kOverflowBit)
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
    m_FrameCounters[slot].fetch_add(1);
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

void ThreadsafeLinearAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    bool overflow = false;
    if (FindBlock(p) < 0)
    {
        MutexLock lock(m_Mutex);
        overflow = m_LiveOverflow.Remove(p);
    }
    JobHeader* h = (overflow || FindBlock(p) >= 0) ? HeaderOf(p) : nullptr;
    uint64_t info = h != nullptr ? h->info.load(std::memory_order_acquire) : 0;
    const uint64_t released = (info & ~kTagMask) | (kReleasedTag << 32);
    if (h == nullptr || ((info & kTagMask) >> 32) != kLiveTag || !h->info.compare_exchange_strong(info, released))
    {
        DebugStringToFile("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!", __FILE__, __LINE__, kError);
        return;
    }
    m_FrameCounters[info >> 60].fetch_sub(1);
    if (info & kOverflowBit)
    {
        const uint64_t distance = (info >> 9) & 0x7fffff;
        FreeWithLabel(static_cast<char*>(p) - distance, kMemTempOverflow);
        m_OverflowAllocations.fetch_sub(1);
        return;
    }
    const int index = static_cast<int>(info & 0xff);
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

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    static const char* const kDebugHint = "To Debug, enable the define: TLA_DEBUG_STACK_LEAK in ThreadsafeLinearAllocator. This will output the callstacks of the leaked allocations";
    const int next = (m_FrameSlot.load() + 1) % 4;
    const int old = m_FrameCounters[next].exchange(0);
    if (old > 0 && m_LeakWarning)
    {
        DebugStringToFile("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak", __FILE__, __LINE__, kDontExtractStacktrace | kScriptingWarning);
        DebugStringToFile(kDebugHint, __FILE__, __LINE__, kDontExtractStacktrace | kScriptingWarning);
    }
    m_FrameSlot.store(next);
    if (!cleanup)
        return;
    const int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
    {
        if (Live(m_Blocks[i].usedAndLive.load()) != 0)
        {
            DebugStringToFile("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance", __FILE__, __LINE__, kDontExtractStacktrace | kScriptingWarning);
            DebugStringToFile(kDebugHint, __FILE__, __LINE__, kDontExtractStacktrace | kScriptingWarning);
            return;
        }
    }
}
