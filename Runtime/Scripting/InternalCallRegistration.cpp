#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/VintoCompilerService.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/RunBeforeMain.h"

namespace
{
    // Constructed empty at load; the clean-up frees the storage and leaves it empty.
    dynamic_array<InternalCallObserver> s_Observers(kMemDynamicArray);

    void FreeObservers(void*)
    {
        s_Observers.clear_dealloc();
    }

    InitCleanupRegistry::Node s_ObserversNode;
    RegisterInitCleanup s_ObserversRegistration(s_ObserversNode, nullptr, &FreeObservers, 0);
}

void RegisterInternalCallWithFingerprint(const char* name, const void* function, uint64_t fingerprint)
{
    for (InternalCallObserver observer : s_Observers)
        observer(name, function);
    AddManagedInternalCall(name, function, fingerprint);
}

void RegisterInternalCall(const char* name, const void* function)
{
    RegisterInternalCallWithFingerprint(name, function, 0);
}

void AddInternalCallObserver(InternalCallObserver observer)
{
    s_Observers.push_back(observer);
}

namespace
{
// The jobs' function directory hears of every internal call through this call, installed before main.
const RunBeforeMain s_VintoHooksInstaller([] { GetVintoCompilerServiceHooks().addInternalCallObserver = &AddInternalCallObserver; });
}
