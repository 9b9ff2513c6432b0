#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include "Runtime/Memory/MemoryLabels.h"

// The allocation entry points. Every heap allocation of the engine names a label and goes
// through these; they may be called from any thread and never throw.

enum AllocateOptions : uint32_t
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1
};

void* MallocWithLabel(uint64_t size, uint64_t align, MemLabelId label, uint32_t options, const char* file, int line);
void* ReallocWithLabel(void* ptr, uint64_t size, uint64_t align, MemLabelId label, uint32_t options, const char* file, int line);
void FreeWithLabel(void* ptr, MemLabelId label);

// What the global operator new and delete call: MallocWithLabel and FreeWithLabel under
// NewDelete (options 0, line 0), with the label's routing decided where they are compiled.
void* MallocNewDelete(size_t size, size_t align, const char* file);
void* MallocNewDelete16(size_t size, const char* file);
void FreeNewDelete(void* ptr);

// Labelled operator new: placement form that carries the label and the call site. It yields
// null (after the out-of-memory report) instead of throwing, and the object is then not built.
void* operator new(size_t size, MemLabelId label, size_t align, const char* file, int line) noexcept;
void* operator new[](size_t size, MemLabelId label, size_t align, const char* file, int line) noexcept;
void operator delete(void* ptr, MemLabelId label, size_t align, const char* file, int line) noexcept;
void operator delete[](void* ptr, MemLabelId label, size_t align, const char* file, int line) noexcept;

constexpr size_t kDefaultMemoryAlignment = 16;

#define ZELKO_MALLOC(label, size) MallocWithLabel((size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define ZELKO_MALLOC_ALIGNED(label, size, align) MallocWithLabel((size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define ZELKO_MALLOC_NULL(label, size) MallocWithLabel((size), kDefaultMemoryAlignment, (label), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
#define ZELKO_REALLOC(label, ptr, size) ReallocWithLabel((ptr), (size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define ZELKO_REALLOC_ALIGNED(label, ptr, size, align) ReallocWithLabel((ptr), (size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define ZELKO_FREE(label, ptr) FreeWithLabel((ptr), (label))

#define ZELKO_NEW(type, label) new ((label), alignof(type), __FILE__, __LINE__) type
#define ZELKO_NEW_ALIGNED(type, label, align) new ((label), (align), __FILE__, __LINE__) type

template<class T>
inline void ZelkoDeleteObject(T* ptr, MemLabelId label)
{
    if (ptr == nullptr)
        return;
    ptr->~T();
    FreeWithLabel(const_cast<void*>(static_cast<const void*>(ptr)), label);
}
#define ZELKO_DELETE(ptr, label) do { ZelkoDeleteObject((ptr), (label)); (ptr) = nullptr; } while (0)

class BaseAllocator;
class Mutex;

// The single manager that routes labels to allocators. It lives with its built-in allocators in
// one static area and is never destroyed: constructed by the first allocation of the process
// (every label then served by the fallback allocator), started by the main thread's
// ThreadInitialize, and returned to the fallback at the main thread's ThreadCleanup.
// Invariant: every built-in label's table entry points at a live allocator. Threading: the label
// table, flags and the registered allocators change only on the main thread during start-up and
// shutdown, and allocation reads them without a lock; a thread's set-up and clean-up (the
// shutdown among them) and the custom-slot search hold m_Mutex. Where assertions are on, start
// and shutdown check the table (AllocatorTableCheck).
class MemoryManager
{
public:
    static constexpr int kMaxAllocators = 16;
    static constexpr int kMaxCustomLabels = 512;
    static constexpr size_t kMainThreadTempAllocatorSize = 1024 * 1024;

    MemoryManager();

    void* Allocate(size_t size, size_t align, MemLabelId label, uint32_t options, const char* file, int line);
    void* Reallocate(void* ptr, size_t size, size_t align, MemLabelId label, uint32_t options, const char* file, int line);
    void Deallocate(void* ptr, MemLabelId label);

    // The allocator serving the label, or null for a custom label whose slot holds none.
    BaseAllocator* GetAllocator(MemLabelId label) const;
    static int GetCorrespondingThreadLabel(int label);
    BaseAllocator* FindOwningAllocator(const void* ptr) const;
    void DeallocateByOwner(void* ptr);

    // Per-thread set-up with the size of the thread's scratch block; the first call on the main
    // thread also creates the label allocators.
    static void ThreadInitialize(size_t tempAllocatorSize);
    // Per-thread clean-up; on the main thread, shutdown of the manager.
    static void ThreadCleanup();
    // Main-thread set-up with a 1 MB scratch block, when it has not run yet.
    void EnsureMainThreadInitialized();
    void FrameMaintenance(bool cleanup);
    void ThreadTempAllocFrameMaintenance();
    void BeginMarkPhase() {}
    void EndMarkPhase() {}

    void OutOfMemoryError(size_t size, size_t align, MemLabelId label, int line, const char* file);

    // The "debugallocator" command-line option as read before start-up: null when the option is
    // absent, otherwise its value ("" when it has none). Takes effect at the main-thread set-up.
    static void SetDebugAllocatorOption(const char* value);

    bool IsActive() const { return m_IsActive; }
    bool IsDebugAllocatorServingAll() const { return m_DebugAllocatorServesAll; }
    int GetAllocatorCount() const { return m_NumAllocators; }
    BaseAllocator* GetRegisteredAllocator(int index) const { return m_Allocators[index]; }
    BaseAllocator* GetFallbackAllocator() const { return m_FallbackAllocator; }

private:
    friend struct AllocatorTableView;
    struct LabelEntry
    {
        BaseAllocator* allocator;
        int32_t correspondingLabel;
    };

    void InitializeDefaultAllocators();
    void InitializeDebugAllocator(int mode);
    void CreateLabelAllocators();
    void RegisterAllocator(BaseAllocator* allocator);
    void PointAllLabelsAt(BaseAllocator* allocator);
    friend void* MallocWithLabel(uint64_t, uint64_t, MemLabelId, uint32_t, const char*, int);
    friend void FreeWithLabel(void*, MemLabelId);
    friend void* MallocNewDelete(size_t, size_t, const char*);
    friend void* MallocNewDelete16(size_t, const char*);
    friend void FreeNewDelete(void*);
    void* AllocateInline(size_t size, size_t align, MemLabelId label, uint32_t options, const char* file, int line);
    void DeallocateInline(void* ptr, MemLabelId label);
    void DeallocateSlow(void* ptr, MemLabelId label);
    void* AllocateRetryingTemp(size_t size, size_t align, MemLabelId label, uint32_t options, const char* file, int line);

    int32_t m_NumAllocators = 0;
    bool m_IsMainThreadInitialized = false;
    bool m_IsActive = false;
    bool m_DebugAllocatorServesAll = false;
    BaseAllocator* m_ThreadTempAllocator = nullptr;
    BaseAllocator* m_FallbackAllocator = nullptr;
    BaseAllocator* m_Allocators[kMaxAllocators];
    Mutex* m_Mutex;
    uint64_t m_CustomAllocators[kMaxCustomLabels];
    uint64_t m_NextFreeCustomAllocatorIndex = 0;
    LabelEntry m_AllocatorMap[kMemLabelCount];
};

MemoryManager& GetMemoryManager();
