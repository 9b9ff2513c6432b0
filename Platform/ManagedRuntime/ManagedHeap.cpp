// The managed heap: allocation on the collector, GC handles, finalizers and thread registration.
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeapInternal.h"
#include "Platform/ManagedRuntime/ManagedInvoke.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unistd.h>

#if defined(ZELKO_ADDRESS_SANITIZER)
#include <cstdlib>
#include <gc/gc_mark.h>
#include <sanitizer/lsan_interface.h>
#endif

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(ManagedString, length) == kManagedStringLengthOffset, "string length at 16");
static_assert(offsetof(ManagedString, chars) == kManagedStringCharsOffset, "string code units from 20");
static_assert(offsetof(ManagedArray, bounds) == 16, "array bounds pointer at 16");
static_assert(offsetof(ManagedArray, length) == kManagedArrayLengthOffset, "array length at 24");
static_assert(sizeof(ManagedArray) == kManagedArrayElementsOffset, "array elements from 32");
static_assert(offsetof(System::Exception, m_Message) == 16, "first field follows the header");
#pragma GCC diagnostic pop

namespace
{
    std::thread::id s_MainThread;

    // ---- GC handles ------------------------------------------------------------------------
    // Handle = slot index * 2 + 1 for weak; strong slots live in uncollectable (scanned) chunks,
    // weak slots in atomic chunks registered as disappearing links. Chunks never move.
    constexpr uint32_t kSlotsPerChunk = 1024;
    constexpr uint32_t kMaxChunks = 4096;

    // Indices of freed slots, kept in the collector's memory like the chunks: handles are also
    // freed by thread-exit and static destructors after the engine's memory manager has shut
    // down, when a block of its allocators could no longer be given back.
    struct FreeSlotList
    {
        uint32_t* items;
        uint32_t count;
        uint32_t capacity;

        bool Push(uint32_t index)
        {
            if (count == capacity)
            {
                uint32_t grown = capacity == 0 ? 256 : capacity * 2;
                uint32_t* fresh = static_cast<uint32_t*>(GC_MALLOC_ATOMIC_UNCOLLECTABLE(grown * sizeof(uint32_t)));
                if (fresh == nullptr)
                    return false;
                if (count != 0)
                    std::memcpy(fresh, items, count * sizeof(uint32_t));
                GC_FREE(items);
                items = fresh;
                capacity = grown;
            }
            items[count++] = index;
            return true;
        }
    };

    struct HandleTable
    {
        void** chunks[kMaxChunks];
        uint32_t chunkCount;
        // Written under the handle mutex after the slot's chunk exists; read without it.
        std::atomic<uint32_t> used;
        FreeSlotList freeSlots;
    };

    std::mutex s_HandleMutex;
    HandleTable s_StrongHandles;
    HandleTable s_WeakHandles;

    void** SlotAddress(HandleTable& table, uint32_t index)
    {
        return &table.chunks[index / kSlotsPerChunk][index % kSlotsPerChunk];
    }

    bool AllocateSlot(HandleTable& table, bool weak, uint32_t& index)
    {
        if (table.freeSlots.count != 0)
        {
            index = table.freeSlots.items[--table.freeSlots.count];
            return true;
        }
        uint32_t used = table.used.load(std::memory_order_relaxed);
        if (used == table.chunkCount * kSlotsPerChunk)
        {
            if (table.chunkCount == kMaxChunks)
                return false;
            size_t bytes = kSlotsPerChunk * sizeof(void*);
            void* chunk = weak ? GC_MALLOC_ATOMIC_UNCOLLECTABLE(bytes) : GC_MALLOC_UNCOLLECTABLE(bytes);
            if (chunk == nullptr)
                return false;
            std::memset(chunk, 0, bytes);
            table.chunks[table.chunkCount++] = static_cast<void**>(chunk);
        }
        index = used;
        table.used.store(used + 1, std::memory_order_release);
        return true;
    }

    bool IsLiveHandle(HandleTable& table, uint32_t index)
    {
        return index < table.used.load(std::memory_order_acquire);
    }

    void* ReadWeakSlot(void* slot)
    {
        return *static_cast<void**>(slot);
    }

    // ---- finalizers --------------------------------------------------------------------------
    // The finalizer thread never ends, so its synchronisation outlives static destruction. At
    // exit it is stopped before the statics go: it finishes the finalizers it is running and
    // then waits for good, so no finalizer reads a class record that static destruction frees.
    struct FinalizerSync
    {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable drained;
        uint64_t requested = 0;
        uint64_t completed = 0;
        bool running = false;
        bool stopped = false;
        // The process the thread runs in: a forked child (a death test) has no finalizer thread.
        pid_t process = 0;
        std::thread::id thread;
    };
    FinalizerSync& s_Finalizer = *new FinalizerSync();

    std::mutex s_MainThreadWorkMutex;
    // Lives as long as the runtime, to the process's end: its memory is the system's.
    std::deque<std::pair<void (*)(void*), void*>, ManagedRuntimeAllocator<std::pair<void (*)(void*), void*>>> s_MainThreadWork;

#if defined(ZELKO_ADDRESS_SANITIZER)
    // Set by the exit-time collection below: what it finds unreachable is not finalized any more.
    std::atomic<bool> s_ExitCollection{false};
#endif

    void NotifyFinalizerThread()
    {
#if defined(ZELKO_ADDRESS_SANITIZER)
        if (s_ExitCollection.load(std::memory_order_acquire))
            return;
#endif
        std::lock_guard<std::mutex> lock(s_Finalizer.mutex);
        ++s_Finalizer.requested;
        s_Finalizer.wake.notify_one();
    }

    [[maybe_unused]] void FinalizerThreadMain()
    {
        AttachManagedThread();
        std::unique_lock<std::mutex> lock(s_Finalizer.mutex);
        for (;;)
        {
            s_Finalizer.wake.wait(lock, [] { return s_Finalizer.stopped || s_Finalizer.requested != s_Finalizer.completed; });
            if (s_Finalizer.stopped)
                s_Finalizer.wake.wait(lock, [] { return false; });
            uint64_t target = s_Finalizer.requested;
            s_Finalizer.running = true;
            lock.unlock();
            while (GC_should_invoke_finalizers())
                GC_invoke_finalizers();
            lock.lock();
            s_Finalizer.running = false;
            s_Finalizer.completed = target;
            s_Finalizer.drained.notify_all();
        }
    }

    // Registered once the class records exist, so it runs before their destructors at exit.
    void StopFinalizerThreadAtExit()
    {
        // A finalizer that ends the process does not wait for itself.
        if (s_Finalizer.process != getpid() || std::this_thread::get_id() == s_Finalizer.thread)
            return;
        std::unique_lock<std::mutex> lock(s_Finalizer.mutex);
        s_Finalizer.stopped = true;
        s_Finalizer.wake.notify_one();
        s_Finalizer.drained.notify_all();
        s_Finalizer.drained.wait(lock, [] { return !s_Finalizer.running; });
    }

    void RunFinalizer(void* object, void*)
    {
        ManagedObject* managed = static_cast<ManagedObject*>(object);
        const ManagedMethod* finalizer = managed->klass->finalizer;
        if (finalizer == nullptr)
            return;
        ManagedObject* exception = nullptr;
        InvokeManagedMethod(finalizer, managed, nullptr, &exception);
        if (exception != nullptr)
        {
            ErrorString(Format("Exception in finalizer of %s: %s", managed->klass->name,
                               GetManagedExceptionMessage(exception).c_str()).c_str());
        }
    }

#if defined(ZELKO_ADDRESS_SANITIZER)
    // ---- leak check ----------------------------------------------------------------------------
    // The leak check at exit scans the process's heap, globals, stacks and thread data, not the
    // collector's heap, so native records that only managed objects point to (coroutine records,
    // operation handles) would look lost. At exit one collection marks the live managed objects
    // and runs of them are registered as root regions. The ranges live in a fixed table because
    // they are gathered under the collector's lock.
    struct HeapRange
    {
        uintptr_t begin;
        uintptr_t end;
    };
    constexpr size_t kMaxHeapRanges = 4096;
    // Objects closer than this join one range; the gap holds collector memory only.
    constexpr uintptr_t kHeapRangeJoinGap = 64 * 1024;
    HeapRange s_HeapRanges[kMaxHeapRanges];
    size_t s_HeapRangeCount = 0;

    void AddReachableObject(void* object, size_t bytes, void*)
    {
        const uintptr_t begin = reinterpret_cast<uintptr_t>(object);
        const uintptr_t end = begin + bytes;
        if (s_HeapRangeCount != 0)
        {
            HeapRange& last = s_HeapRanges[s_HeapRangeCount - 1];
            const bool joins = begin >= last.begin && begin <= last.end + kHeapRangeJoinGap;
            // A full table widens its last range: more is scanned, nothing is missed.
            if (joins || s_HeapRangeCount == kMaxHeapRanges)
            {
                last.begin = std::min(last.begin, begin);
                last.end = std::max(last.end, end);
                return;
            }
        }
        s_HeapRanges[s_HeapRangeCount++] = HeapRange{begin, end};
    }

    void* EnumerateReachableObjects(void*)
    {
        GC_enumerate_reachable_objects_inner(&AddReachableObject, nullptr);
        return nullptr;
    }

    // The ranges registered last, the first entries of the table, given back before new ones go in.
    size_t s_RegisteredRangeCount = 0;

    // Registers the objects a collection finds reachable as the leak check's root regions, in
    // place of those registered before.
    void RegisterReachableManagedObjects()
    {
        for (size_t i = 0; i < s_RegisteredRangeCount; ++i)
            __lsan_unregister_root_region(reinterpret_cast<void*>(s_HeapRanges[i].begin), s_HeapRanges[i].end - s_HeapRanges[i].begin);
        s_RegisteredRangeCount = 0;
        s_HeapRangeCount = 0;
        GC_gcollect();
        GC_call_with_alloc_lock(&EnumerateReachableObjects, nullptr);
        std::sort(s_HeapRanges, s_HeapRanges + s_HeapRangeCount,
                  [](const HeapRange& a, const HeapRange& b) { return a.begin < b.begin; });
        size_t merged = 0;
        for (size_t i = 0; i < s_HeapRangeCount; ++i)
        {
            if (merged != 0 && s_HeapRanges[i].begin <= s_HeapRanges[merged - 1].end + kHeapRangeJoinGap)
                s_HeapRanges[merged - 1].end = std::max(s_HeapRanges[merged - 1].end, s_HeapRanges[i].end);
            else
                s_HeapRanges[merged++] = s_HeapRanges[i];
        }
        for (size_t i = 0; i < merged; ++i)
            __lsan_register_root_region(reinterpret_cast<void*>(s_HeapRanges[i].begin), s_HeapRanges[i].end - s_HeapRanges[i].begin);
        s_HeapRangeCount = merged;
        s_RegisteredRangeCount = merged;
    }

    void ShowManagedHeapToLeakCheckAtExit()
    {
        s_ExitCollection.store(true, std::memory_order_release);
        RegisterReachableManagedObjects();
    }
#endif

    // ---- threads -----------------------------------------------------------------------------
    struct ThreadRegistration
    {
        bool attached = false;
        bool registeredHere = false;
        uint32_t threadObjectHandle = 0xFFFFFFFFu;

        // A thread that ends leaves the collector, so its stack is no longer scanned.
        ~ThreadRegistration()
        {
            if (threadObjectHandle != 0xFFFFFFFFu)
                FreeManagedGCHandle(threadObjectHandle);
            if (registeredHere)
                GC_unregister_my_thread();
        }
    };
    thread_local ThreadRegistration t_Registration;

    // ---- UTF conversion ------------------------------------------------------------------------
    // Decodes one code point; invalid or truncated sequences give U+FFFD and consume one byte.
    uint32_t DecodeUtf8(const unsigned char*& p, const unsigned char* end)
    {
        unsigned char lead = *p++;
        if (lead < 0x80)
            return lead;
        int extra = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
        if (extra < 0 || end - p < extra)
            return 0xFFFD;
        uint32_t code = lead & (0x3F >> extra);
        for (int i = 0; i < extra; ++i)
        {
            if ((p[i] & 0xC0) != 0x80)
                return 0xFFFD;
            code = (code << 6) | (p[i] & 0x3F);
        }
        static const uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
        if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return 0xFFFD;
        p += extra;
        return code;
    }
}

namespace ManagedHeapDetail
{
    void InitializeHeap()
    {
        s_MainThread = std::this_thread::get_id();
#if defined(ZELKO_THREAD_SANITIZER)
        // The thread sanitizer defers asynchronous signals to a thread's next intercepted call. A
        // restart signal deferred inside the collector's suspend handler is then handled in a
        // nested pass that leaves the thread with every signal blocked, and the next collection
        // can never stop it. A signal the sanitizer counts as synchronous is handled at once.
        GC_set_thr_restart_signal(SIGSYS);
#endif
        GC_INIT();
        GC_allow_register_threads();
        GC_set_finalize_on_demand(1);
        GC_set_finalizer_notifier(&NotifyFinalizerThread);
#if defined(ZELKO_ADDRESS_SANITIZER)
        // The leak check itself runs after every exit handler registered later than its own.
        std::atexit(&ShowManagedHeapToLeakCheckAtExit);
#endif
        std::atexit(&StopFinalizerThreadAtExit);
    }

    void StartFinalizerThread()
    {
#if defined(ZELKO_THREAD_SANITIZER)
        // The thread sanitizer defers a signal sent to a thread that waits for a lock until the
        // thread has the lock. A finalizer thread waiting for the collector's allocation lock
        // while another thread collects would then never answer the collector's stop signal
        // (which aborts "Signals delivery fails constantly"). Under the sanitizer the finalizers
        // run instead on the thread that waits for them (WaitForPendingManagedFinalizers).
#else
        s_Finalizer.process = getpid();
        std::thread finalizer(&FinalizerThreadMain);
        s_Finalizer.thread = finalizer.get_id();
        finalizer.detach();
#endif
    }

    void RegisterFinalizer(ManagedObject* object)
    {
        GC_register_finalizer_no_order(object, &RunFinalizer, nullptr, nullptr, nullptr);
    }

    void* AllocateUncollectable(size_t size)
    {
        return GC_MALLOC_UNCOLLECTABLE(size);
    }
}

// ---- allocation ------------------------------------------------------------------------------

ManagedObject* AllocateManagedObject(ManagedClass* klass)
{
    if (klass == nullptr || klass->isInterface || (klass->typeAttributes & kManagedTypeAttrAbstract) != 0 ||
        klass->instanceSize < static_cast<int32_t>(sizeof(ManagedObject)))
        return nullptr;
    EnsureManagedClassInitialized(klass);
    ManagedObject* object = static_cast<ManagedObject*>(GC_MALLOC(static_cast<size_t>(klass->instanceSize)));
    if (object == nullptr)
        return nullptr;
    object->klass = klass;
    if (klass->finalizer != nullptr)
        ManagedHeapDetail::RegisterFinalizer(object);
    return object;
}

ManagedObject* BoxManagedValue(ManagedClass* klass, const void* data)
{
    ManagedObject* box = AllocateManagedObject(klass);
    if (box != nullptr && data != nullptr && klass->elementSize > 0)
        std::memcpy(UnboxManagedObject(box), data, static_cast<size_t>(klass->elementSize));
    return box;
}

ManagedString* NewManagedStringUtf16(const char16_t* chars, int32_t length)
{
    if (length < 0 || length > (1 << 29))
        return nullptr;
    size_t bytes = kManagedStringCharsOffset + sizeof(char16_t) * (static_cast<size_t>(length) + 1);
    ManagedString* string = static_cast<ManagedString*>(GC_MALLOC_ATOMIC(bytes));
    if (string == nullptr)
        return nullptr;
    string->klass = &ManagedCore::g_String;
    string->monitor = nullptr;
    string->length = length;
    if (length > 0 && chars != nullptr)
        std::memcpy(string->chars, chars, sizeof(char16_t) * static_cast<size_t>(length));
    else if (length > 0)
        std::memset(string->chars, 0, sizeof(char16_t) * static_cast<size_t>(length));
    string->chars[length] = 0;
    return string;
}

ManagedString* NewManagedString(const char* utf8, size_t byteCount)
{
    if (utf8 == nullptr)
        byteCount = 0;
    const unsigned char* begin = reinterpret_cast<const unsigned char*>(utf8);
    const unsigned char* end = begin + byteCount;
    size_t units = 0;
    for (const unsigned char* p = begin; p < end;)
        units += DecodeUtf8(p, end) >= 0x10000 ? 2 : 1;
    if (units > (1u << 29))
        return nullptr;
    ManagedString* string = NewManagedStringUtf16(nullptr, static_cast<int32_t>(units));
    if (string == nullptr)
        return nullptr;
    char16_t* out = string->chars;
    for (const unsigned char* p = begin; p < end;)
    {
        uint32_t code = DecodeUtf8(p, end);
        if (code >= 0x10000)
        {
            code -= 0x10000;
            *out++ = static_cast<char16_t>(0xD800 + (code >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        }
        else
            *out++ = static_cast<char16_t>(code);
    }
    return string;
}

size_t ConvertManagedStringToUtf8(const ManagedString* string, char* destination)
{
    if (string == nullptr)
        return 0;
    unsigned char* out = reinterpret_cast<unsigned char*>(destination);
    const char16_t* p = string->chars;
    const char16_t* end = p + string->length;
    while (p < end)
    {
        uint32_t code = *p++;
        if (code >= 0xD800 && code < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (*p++ - 0xDC00);
        else if (code >= 0xD800 && code < 0xE000)
            code = 0xFFFD; // lone surrogate
        if (code < 0x80)
            *out++ = static_cast<unsigned char>(code);
        else if (code < 0x800)
        {
            *out++ = static_cast<unsigned char>(0xC0 | (code >> 6));
            *out++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            *out++ = static_cast<unsigned char>(0xE0 | (code >> 12));
            *out++ = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
            *out++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
        }
        else
        {
            *out++ = static_cast<unsigned char>(0xF0 | (code >> 18));
            *out++ = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
            *out++ = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
            *out++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
        }
    }
    return static_cast<size_t>(out - reinterpret_cast<unsigned char*>(destination));
}

ManagedArray* NewManagedArray(ManagedClass* elementClass, int32_t length)
{
    ManagedClass* arrayClass = GetManagedArrayClass(elementClass);
    if (arrayClass == nullptr || length < 0)
        return nullptr;
    uint64_t bytes = kManagedArrayElementsOffset + static_cast<uint64_t>(length) * static_cast<uint64_t>(arrayClass->elementSize);
    if (bytes > (1ull << 40))
        return nullptr;
    ManagedArray* array;
    if (arrayClass->hasReferences)
        array = static_cast<ManagedArray*>(GC_MALLOC(static_cast<size_t>(bytes)));
    else
    {
        array = static_cast<ManagedArray*>(GC_MALLOC_ATOMIC(static_cast<size_t>(bytes)));
        if (array != nullptr)
            std::memset(array, 0, static_cast<size_t>(bytes));
    }
    if (array == nullptr)
        return nullptr;
    array->klass = arrayClass;
    array->length = length;
    return array;
}

// ---- GC handles ------------------------------------------------------------------------------

uint32_t NewManagedGCHandle(ManagedObject* object)
{
    std::lock_guard<std::mutex> lock(s_HandleMutex);
    uint32_t index;
    if (!AllocateSlot(s_StrongHandles, false, index))
        return 0xFFFFFFFFu;
    *SlotAddress(s_StrongHandles, index) = object;
    return index << 1;
}

uint32_t NewManagedWeakGCHandle(ManagedObject* object)
{
    std::lock_guard<std::mutex> lock(s_HandleMutex);
    uint32_t index;
    if (!AllocateSlot(s_WeakHandles, true, index))
        return 0xFFFFFFFFu;
    void** slot = SlotAddress(s_WeakHandles, index);
    *slot = object;
    if (object != nullptr)
        GC_general_register_disappearing_link(slot, object);
    return (index << 1) | 1u;
}

ManagedObject* GetManagedGCHandleTarget(uint32_t handle)
{
    if (handle == 0xFFFFFFFFu)
        return nullptr;
    uint32_t index = handle >> 1;
    if (handle & 1u)
    {
        if (!IsLiveHandle(s_WeakHandles, index))
            return nullptr;
        return static_cast<ManagedObject*>(GC_call_with_alloc_lock(&ReadWeakSlot, SlotAddress(s_WeakHandles, index)));
    }
    if (!IsLiveHandle(s_StrongHandles, index))
        return nullptr;
    return static_cast<ManagedObject*>(*SlotAddress(s_StrongHandles, index));
}

void FreeManagedGCHandle(uint32_t handle)
{
    if (handle == 0xFFFFFFFFu)
        return;
    std::lock_guard<std::mutex> lock(s_HandleMutex);
    uint32_t index = handle >> 1;
    HandleTable& table = (handle & 1u) ? s_WeakHandles : s_StrongHandles;
    if (!IsLiveHandle(table, index))
        return;
    void** slot = SlotAddress(table, index);
    if (handle & 1u)
        GC_unregister_disappearing_link(slot);
    *slot = nullptr;
    // A slot that cannot be listed is not reused; it stays null.
    table.freeSlots.Push(index);
}

// ---- collection and finalizers -----------------------------------------------------------------

void CollectManagedGarbage()
{
    GC_gcollect();
}

void ShowManagedHeapToLeakCheck()
{
#if defined(ZELKO_ADDRESS_SANITIZER)
    // The finalizers of what this collection finds unreachable free their native records first.
    GC_gcollect();
    WaitForPendingManagedFinalizers();
    RegisterReachableManagedObjects();
#endif
}

void SuppressManagedFinalizer(ManagedObject* object)
{
    if (object == nullptr)
        RaiseManagedArgumentNull("obj");
    GC_register_finalizer_no_order(object, nullptr, nullptr, nullptr, nullptr);
}

void WaitForPendingManagedFinalizers()
{
#if defined(ZELKO_THREAD_SANITIZER)
    // No finalizer thread runs under the thread sanitizer (see StartFinalizerThread).
    while (GC_should_invoke_finalizers())
        GC_invoke_finalizers();
#else
    std::unique_lock<std::mutex> lock(s_Finalizer.mutex);
    uint64_t target = ++s_Finalizer.requested;
    s_Finalizer.wake.notify_one();
    s_Finalizer.drained.wait(lock, [target] { return s_Finalizer.stopped || s_Finalizer.completed >= target; });
#endif
}

void QueueManagedMainThreadWork(void (*work)(void* userData), void* userData)
{
    std::lock_guard<std::mutex> lock(s_MainThreadWorkMutex);
    s_MainThreadWork.emplace_back(work, userData);
}

int RunManagedMainThreadWork()
{
    int count = 0;
    for (;;)
    {
        std::pair<void (*)(void*), void*> item;
        {
            std::lock_guard<std::mutex> lock(s_MainThreadWorkMutex);
            if (s_MainThreadWork.empty())
                return count;
            item = s_MainThreadWork.front();
            s_MainThreadWork.pop_front();
        }
        item.first(item.second);
        ++count;
    }
}

// ---- threads ---------------------------------------------------------------------------------

bool IsManagedMainThread()
{
    return std::this_thread::get_id() == s_MainThread;
}

bool IsManagedThreadAttached()
{
    return t_Registration.attached;
}

ManagedObject* GetManagedThreadObject()
{
    return t_Registration.attached ? GetManagedGCHandleTarget(t_Registration.threadObjectHandle) : nullptr;
}

ManagedObject* AttachManagedThread()
{
    ThreadRegistration& registration = t_Registration;
    if (registration.attached)
        return GetManagedGCHandleTarget(registration.threadObjectHandle);
    if (!IsManagedMainThread() && !GC_thread_is_registered())
    {
        GC_stack_base base;
        if (GC_get_stack_base(&base) != GC_SUCCESS)
            return nullptr;
        if (GC_register_my_thread(&base) == GC_SUCCESS)
            registration.registeredHere = true;
    }
    registration.attached = true;
    ManagedObject* thread = AllocateManagedObject(&System::Threading::Thread::s_ManagedClass);
    if (thread != nullptr)
        static_cast<System::Threading::Thread*>(thread)->m_ThreadId =
            static_cast<intptr_t>(std::hash<std::thread::id>()(std::this_thread::get_id()));
    registration.threadObjectHandle = NewManagedGCHandle(thread);
    return thread;
}
