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
        // The call sites bound to each entry: registering the name again with another function
        // unbinds them, so they resolve the new one on their next call (tests that swap in
        // doubles and the real calls, in any order).
        std::unordered_multimap<std::string, std::atomic<const void*>*> boundSlots;
    };

    // The entry of the name with its signature, or of the bare name; null when neither exists.
    // The registry's lock is held by the caller.
    const std::pair<const std::string, InternalCallEntry>* FindEntry(InternalCallRegistry& registry, const char* fullName)
    {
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
        return &*found;
    }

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
    InternalCallEntry& entry = registry.entries[name];
    if (entry.function != function)
    {
        auto [first, last] = registry.boundSlots.equal_range(name);
        for (auto it = first; it != last; ++it)
            it->second->store(nullptr, std::memory_order_release);
        registry.boundSlots.erase(first, last);
    }
    entry = InternalCallEntry{function, fingerprint};
}

const void* ResolveManagedInternalCall(const char* fullName, uint64_t fingerprint)
{
    if (fullName == nullptr)
        return nullptr;
    InternalCallRegistry& registry = GetRegistry();
    std::shared_lock<std::shared_mutex> lock(registry.mutex);
    const auto* found = FindEntry(registry, fullName);
    if (found == nullptr)
        return nullptr;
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
    InternalCallRegistry& registry = GetRegistry();
    std::unique_lock<std::shared_mutex> lock(registry.mutex);
    // Recorded only while the entry still holds that function: a registration in between
    // leaves the slot unbound.
    const auto* found = FindEntry(registry, fullName);
    if (found == nullptr || found->second.function != function)
        return function;
    if (slot.load(std::memory_order_acquire) != function)
    {
        registry.boundSlots.emplace(found->first, &slot);
        slot.store(function, std::memory_order_release);
    }
    return function;
}

void ForgetManagedInternalCallSlot(std::atomic<const void*>& slot)
{
    InternalCallRegistry& registry = GetRegistry();
    std::unique_lock<std::shared_mutex> lock(registry.mutex);
    for (auto it = registry.boundSlots.begin(); it != registry.boundSlots.end(); ++it)
        if (it->second == &slot)
        {
            registry.boundSlots.erase(it);
            return;
        }
}
