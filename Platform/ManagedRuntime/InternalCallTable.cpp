#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace
{
    struct InternalCallEntry
    {
        const void* function;
        uint64_t fingerprint;
    };

    struct InternalCallRegistry
    {
        std::shared_mutex mutex;
        std::unordered_map<std::string, InternalCallEntry> entries;
    };

    InternalCallRegistry& GetRegistry()
    {
        static InternalCallRegistry* registry = new InternalCallRegistry(); // lives until the process ends
        return *registry;
    }
}

void AddManagedInternalCall(const char* name, const void* function, uint64_t fingerprint)
{
    if (name == nullptr)
        return;
    InternalCallRegistry& registry = GetRegistry();
    std::unique_lock<std::shared_mutex> lock(registry.mutex);
    registry.entries[name] = InternalCallEntry{function, fingerprint};
}

const void* ResolveManagedInternalCall(const char* fullName, uint64_t fingerprint)
{
    if (fullName == nullptr)
        return nullptr;
    InternalCallRegistry& registry = GetRegistry();
    std::shared_lock<std::shared_mutex> lock(registry.mutex);
    auto found = registry.entries.find(fullName);
    if (found == registry.entries.end())
    {
        const char* open = std::strchr(fullName, '(');
        if (open == nullptr)
            return nullptr;
        found = registry.entries.find(std::string(fullName, static_cast<size_t>(open - fullName)));
        if (found == registry.entries.end())
            return nullptr;
    }
    const InternalCallEntry& entry = found->second;
    if (entry.fingerprint != 0 && fingerprint != 0 && entry.fingerprint != fingerprint)
    {
        lock.unlock();
        ErrorString(Format("Internal call %s was registered with another signature", fullName).c_str());
        return nullptr;
    }
    return entry.function;
}

const void* BindManagedInternalCall(const char* fullName, uint64_t fingerprint, std::atomic<const void*>& slot)
{
    const void* function = ResolveManagedInternalCall(fullName, fingerprint);
    if (function == nullptr)
        RaiseManagedException(CreateManagedException(&System::MissingMethodException::s_ManagedClass, fullName));
    slot.store(function, std::memory_order_release);
    return function;
}
