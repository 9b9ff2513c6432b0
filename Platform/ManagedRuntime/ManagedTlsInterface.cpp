#include "Platform/ManagedRuntime/ManagedTlsInterface.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include <atomic>

namespace
{
std::atomic<const TlsInterface*> s_InstalledTlsInterface{nullptr};

// The runtime forgets the table when the engine shuts down; the next start installs it again.
void ForgetTlsInterface(void*)
{
    s_InstalledTlsInterface.store(nullptr, std::memory_order_release);
}
InitCleanupRegistry::Node s_TlsInterfaceNode;
RegisterInitCleanup s_TlsInterfaceRegistration(s_TlsInterfaceNode, nullptr, &ForgetTlsInterface, 0);
}

void RuntimeInstallTlsInterface(const TlsInterface* table)
{
    s_InstalledTlsInterface.store(table, std::memory_order_release);
}

const TlsInterface* RuntimeGetInstalledTlsInterface()
{
    return s_InstalledTlsInterface.load(std::memory_order_acquire);
}
