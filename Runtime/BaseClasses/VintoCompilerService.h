#pragma once
#include <csetjmp>
#include <cstdint>
#include "Runtime/Utilities/StringHashMap.h"

// The directory of native functions that ahead-of-time compiled jobs call by name: "vinto_abort"
// and every internal call registered while the service exists. Created by the first initialize
// pass of the init and cleanup registry (or on first use, serialised by its record's lock) and
// destroyed by its cleanup pass. Registration happens on the main thread during start-up.
class VintoCompilerService
{
public:
    VintoCompilerService();
    ~VintoCompilerService();
    VintoCompilerService(const VintoCompilerService&) = delete;
    VintoCompilerService& operator=(const VintoCompilerService&) = delete;

    // A name registered again keeps the later function.
    void Register(const char* name, const void* function);
    // Null when the name is unknown.
    const void* Find(const char* name) const;
    size_t GetFunctionCount() const;

private:
    StringHashMap<const void*>* m_Functions;
};

VintoCompilerService* GetVintoCompilerService();
// The internal-call observer: registers on the global instance.
void RegisterVintoFunction(const char* name, const void* function);

// What the scripting bridge, above this layer, does for the service: it adds the service's observer
// to the internal-call registration. Installed before main when the bridge is linked; while null
// the service hears of no internal call. Written before main, read afterwards.
struct VintoCompilerServiceHooks
{
    void (*addInternalCallObserver)(void (*observer)(const char* name, const void* function)) = nullptr;
};
VintoCompilerServiceHooks& GetVintoCompilerServiceHooks();

// The "vinto_abort" entry: posts the exception and jumps back to the entry point of the compiled
// job running on this thread. On a thread without an abort slot it reports that and aborts.
[[noreturn]] void VintoAbort(const char* exceptionTypeName, const char* message);

// Abort slots for the compiled-job runtime: a job takes a slot, saves its entry context with
// setjmp on VintoGetAbortContext, runs, and releases the slot. Any thread; one slot at a time
// per thread.
int32_t VintoAcquireAbortSlot();
jmp_buf* VintoGetAbortContext(int32_t slot);
void VintoReleaseAbortSlot(int32_t slot);
