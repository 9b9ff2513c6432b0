/*
 * Resolves native functions by name for compiled jobs, and lets an aborting job jump back to its
 * entry point instead of unwinding. VintoAcquireAbortSlot pops a jump buffer off a free list and
 * notes it for the calling thread; the job's entry saves its context there, VintoAbort jumps to
 * it, and VintoReleaseAbortSlot puts the buffer back. The free list is shared by the threads and
 * guarded by the pool's mutex, while the function map has no lock of its own.
 */
#include "Runtime/BaseClasses/VintoCompilerService.h"
#include <cstdlib>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Threading/ThreadLocalValue.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
const int32_t kAbortSlotCount = 128;
const int kVintoExceptionMode = kDispatchImmediately | kDontExtractStacktrace | kScriptingException | kScriptingError;

struct AbortSlot
{
    jmp_buf context;
    // Index of the next free slot, -1 at the end of the list; it has no meaning while the slot is
    // taken.
    int32_t nextFree;
};

struct AbortSlotPool
{
    AbortSlot slots[kAbortSlotCount];
    int32_t firstFree;
    Mutex mutex;

    AbortSlotPool() { FreeAll(); }
    // Every slot free again; slots a run left taken are not the next run's.
    void FreeAll()
    {
        MutexLock lock(mutex);
        firstFree = 0;
        // Chains the slots in index order: slot 0 points to 1, slot 126 to 127, and slot 127 ends
        // the list with -1.
        for (int32_t i = 0; i < kAbortSlotCount; ++i)
            slots[i].nextFree = i + 1 < kAbortSlotCount ? i + 1 : -1;
    }
};

AbortSlotPool& GetAbortSlots()
{
    static AbortSlotPool s_Pool;
    return s_Pool;
}

// The calling thread's slot as index + 1; 0 when it has none.
ThreadLocalValue<intptr_t>& CurrentAbortSlot()
{
    static ThreadLocalValue<intptr_t> s_CurrentSlot;
    return s_CurrentSlot;
}

// No compiled job may be running here: its slot would go back on the free list and could be handed
// to a second thread.
void ResetAbortSlots(void*)
{
    CurrentAbortSlot().Recreate();
    GetAbortSlots().FreeAll();
}

InitCleanupRegistry::Node s_CurrentSlotNode;
RegisterInitCleanup s_CurrentSlotRegistration(s_CurrentSlotNode, nullptr, &ResetAbortSlots, -1000000);

LazyStaticObject<VintoCompilerService> s_Service(kMemManager, "Managers", "VintoCompilerService");
}

VintoCompilerService::VintoCompilerService()
    : m_Functions(ZELKO_NEW(StringHashMap<const void*>, kMemManager)(kMemHashMap))
{
    if (GetVintoCompilerServiceHooks().addInternalCallObserver != nullptr)
        GetVintoCompilerServiceHooks().addInternalCallObserver(&RegisterVintoFunction);
    Register("vinto_abort", reinterpret_cast<const void*>(&VintoAbort));
}

VintoCompilerService::~VintoCompilerService()
{
    ZELKO_DELETE(m_Functions, kMemManager);
}

void VintoCompilerService::Register(const char* name, const void* function)
{
    core::string key(name, kMemHashMap);
    (*m_Functions)[key] = function;
}

const void* VintoCompilerService::Find(const char* name) const
{
    core::string key(name, kMemTempAlloc);
    StringHashMap<const void*>::const_iterator found = m_Functions->Find(key);
    return found != m_Functions->end() ? found->second : nullptr;
}

size_t VintoCompilerService::GetFunctionCount() const
{
    return size_t(m_Functions->Size());
}

VintoCompilerServiceHooks& GetVintoCompilerServiceHooks()
{
    static VintoCompilerServiceHooks hooks;
    return hooks;
}

VintoCompilerService* GetVintoCompilerService()
{
    return &s_Service.GetOrCreate();
}

void RegisterVintoFunction(const char* name, const void* function)
{
    GetVintoCompilerService()->Register(name, function);
}

void VintoAbort(const char* exceptionTypeName, const char* message)
{
    {
        // The text lives in its own block so that it is destroyed before the jump: longjmp runs no
        // destructors.
        core::string text = Format("%s: %s\nThis Exception was thrown from a job compiled with Vinto, which has limited exception support. Turn off vinto (Jobs -> Enable Vinto Compiler) to inspect full exceptions & stacktraces.",
                                   exceptionTypeName != nullptr ? exceptionTypeName : "", message != nullptr ? message : "");
        PostLogMessage(text, 0, "", -1, kVintoExceptionMode, 0);
    }
    const intptr_t slot = CurrentAbortSlot().GetValue();
    if (slot <= 0 || slot > kAbortSlotCount)
    {
        ErrorString("VintoAbort was called on a thread that runs no compiled job; there is no entry point to return to");
        abort();
    }
    // setjmp returns 1 at the entry point, which tells an abort from the first pass, where it
    // returns 0. The slot is still taken after the jump, so the entry point has to release it.
    longjmp(GetAbortSlots().slots[slot - 1].context, 1);
}

// Returns -1 when the 128 slots are all taken, leaving the thread's current slot as it was.
int32_t VintoAcquireAbortSlot()
{
    AbortSlotPool& pool = GetAbortSlots();
    int32_t slot;
    {
        MutexLock lock(pool.mutex);
        slot = pool.firstFree;
        if (slot < 0)
            return -1;
        pool.firstFree = pool.slots[slot].nextFree;
    }
    CurrentAbortSlot().SetValue(slot + 1);
    return slot;
}

jmp_buf* VintoGetAbortContext(int32_t slot)
{
    return slot >= 0 && slot < kAbortSlotCount ? &GetAbortSlots().slots[slot].context : nullptr;
}

// Call it once per acquire and on the same thread, because it clears the caller's thread-local
// value. Releasing slot 5 twice in a row would make 5 its own successor in the free list.
void VintoReleaseAbortSlot(int32_t slot)
{
    if (slot < 0 || slot >= kAbortSlotCount)
        return;
    AbortSlotPool& pool = GetAbortSlots();
    CurrentAbortSlot().SetValue(0);
    MutexLock lock(pool.mutex);
    pool.slots[slot].nextFree = pool.firstFree;
    pool.firstFree = slot;
}
