#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
dynamic_array<InternalCallObserver>& Observers()
{
    static dynamic_array<InternalCallObserver> s_Observers(kMemManager);
    return s_Observers;
}

void ClearObservers(void*)
{
    Observers().clear_dealloc();
}

InitCleanupRegistry::Node s_ObserversNode;
RegisterInitCleanup s_ObserversRegistration(s_ObserversNode, nullptr, &ClearObservers, 0);
}

void AddInternalCallObserver(InternalCallObserver observer)
{
    Observers().push_back(observer);
}

void RegisterInternalCall(const char* name, const void* function)
{
    dynamic_array<InternalCallObserver>& observers = Observers();
    for (size_t i = 0; i < observers.size(); ++i)
        observers[i](name, function);
}
