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
        // Every bound call site, linked through the slots themselves: registering a name again
        // with another function unbinds the sites bound to it, so they resolve the new one on
        // their next call (tests that swap in doubles and the real calls, in any order).
        ManagedInternalCallSlot* boundSlots = nullptr;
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
    const bool replaced = entry.function != nullptr && entry.function != function;
    entry = InternalCallEntry{function, fingerprint};
    if (!replaced)
        return;
    for (ManagedInternalCallSlot** link = &registry.boundSlots; *link != nullptr;)
    {
        ManagedInternalCallSlot* slot = *link;
        const auto* bound = FindEntry(registry, slot->fullName);
        if (bound != nullptr && bound->second.function == slot->function.load(std::memory_order_relaxed))
        {
            link = &slot->nextBound;
            continue;
        }
        *link = slot->nextBound;
        slot->nextBound = nullptr;
        slot->listed = false;
        slot->function.store(nullptr, std::memory_order_release);
    }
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

const void* BindManagedInternalCall(ManagedInternalCallSlot& slot, uint64_t fingerprint)
{
    const void* function = ResolveManagedInternalCall(slot.fullName, fingerprint);
    if (function == nullptr)
        RaiseManagedException(CreateManagedException(&System::MissingMethodException::s_ManagedClass, slot.fullName));
    InternalCallRegistry& registry = GetRegistry();
    std::unique_lock<std::shared_mutex> lock(registry.mutex);
    // Bound only while the entry still holds that function: a registration in between leaves
    // the slot unbound, to resolve again on its next call.
    const auto* found = FindEntry(registry, slot.fullName);
    if (found == nullptr || found->second.function != function)
        return function;
    if (!slot.listed)
    {
        slot.nextBound = registry.boundSlots;
        registry.boundSlots = &slot;
        slot.listed = true;
    }
    slot.function.store(function, std::memory_order_release);
    return function;
}

void ForgetManagedInternalCallSlot(ManagedInternalCallSlot& slot)
{
    InternalCallRegistry& registry = GetRegistry();
    std::unique_lock<std::shared_mutex> lock(registry.mutex);
    if (!slot.listed)
        return;
    for (ManagedInternalCallSlot** link = &registry.boundSlots; *link != nullptr; link = &(*link)->nextBound)
        if (*link == &slot)
        {
            *link = slot.nextBound;
            break;
        }
    slot.nextBound = nullptr;
    slot.listed = false;
}
