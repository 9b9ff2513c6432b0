#pragma once
#include <cstddef>
#include <cstdint>

// The interface of every allocator the memory manager holds, with the statistics each keeps.
// Invariant: allocated never exceeds peak; the alignment that reaches an allocator is a power
// of two of at least 16. Threading: each implementation locks for itself; the statistics of
// the base are plain fields that implementations change under their own lock.
class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator() {}
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    virtual void* Allocate(size_t size, int align) = 0;
    virtual void* Reallocate(void* p, size_t size, int align) = 0;
    virtual void Deallocate(void* p) = 0;
    virtual bool TryDeallocate(void* p);
    virtual bool Contains(const void* p) const = 0;
    virtual size_t GetPtrSize(const void* p) const = 0;
    virtual bool IsAvailable() const { return true; }
    virtual bool CheckIntegrity() { return true; }
    virtual size_t GetAllocatedMemorySize() const { return m_TotalRequestedBytes; }
    virtual size_t GetReservedMemorySize() const { return m_TotalReservedMemory; }
    virtual size_t GetPeakAllocatedMemorySize() const { return m_PeakRequestedBytes; }
    virtual size_t GetOverheadSize() const { return m_BookKeepingMemoryUsage; }
    virtual int GetNumberOfAllocations() const { return m_NumAllocations; }
    virtual void ThreadInitialize(BaseAllocator* allocator) { (void)allocator; }
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool cleanup) { (void)cleanup; }

    const char* GetName() const { return m_Name; }
    int GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }

protected:
    // Statistics of one block of `size` bytes with `overhead` bookkeeping bytes.
    void RegisterAllocationData(size_t size, size_t overhead)
    {
        m_TotalRequestedBytes += size;
        m_BookKeepingMemoryUsage += overhead;
        if (m_TotalRequestedBytes > m_PeakRequestedBytes)
            m_PeakRequestedBytes = m_TotalRequestedBytes;
        ++m_NumAllocations;
    }
    void RegisterDeallocationData(size_t size, size_t overhead)
    {
        m_TotalRequestedBytes -= size;
        m_BookKeepingMemoryUsage -= overhead;
        --m_NumAllocations;
    }
    void UpdatePeak()
    {
        if (m_TotalRequestedBytes > m_PeakRequestedBytes)
            m_PeakRequestedBytes = m_TotalRequestedBytes;
    }

    const char* m_Name;
    int32_t m_AllocatorIdentifier;
    int32_t m_NumAllocations = 0;
    uint64_t m_TotalRequestedBytes = 0;
    uint64_t m_TotalReservedMemory = 0;
    uint64_t m_PeakRequestedBytes = 0;
    uint64_t m_BookKeepingMemoryUsage = 0;
};

// Rounds `value` up to `align`, a power of two.
inline size_t AlignSize(size_t value, size_t align) { return (value + align - 1) & ~(align - 1); }
inline uintptr_t AlignPointerValue(uintptr_t value, size_t align) { return (value + align - 1) & ~static_cast<uintptr_t>(align - 1); }
