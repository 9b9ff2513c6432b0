#include "Modules/TarrowTransport/NetTransportManager.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

namespace
{
NetTransportManager* s_Manager = nullptr;
InitCleanupRegistry::Node s_CleanupNode;
RegisterInitCleanup s_CleanupRegistration(s_CleanupNode, nullptr, &CleanupNetTransportManager, 0);
}

NetTransportManager* GetNetTransportManager()
{
    return s_Manager;
}

void CleanupNetTransportManager(void*)
{
    // No operation makes a manager, so there is never one to tear down: the slot is only cleared.
    s_Manager = nullptr;
}
