#include "Runtime/BaseClasses/CallbackArray.h"
#include "Runtime/Logging/LogSystem.h"

void CallbackArrayBase::RegisterGeneric(GenericFunction withoutUserData, GenericFunction withUserData, const void* userData)
{
    if (count >= kMaxCallback)
    {
        LogEntry entry;
        entry.message = "Callback registration failed. Increase kMaxCallback.";
        entry.file = "";
        entry.line = 191;
        entry.mode = kError | kFatal;
        entry.callHandlers = true;
        PostLogEntry(entry);
        return;
    }
    Entry& entry = entries[count];
    entry.userData = userData;
    if (withoutUserData != nullptr)
    {
        entry.function = withoutUserData;
        entry.takesUserData = false;
    }
    else
    {
        entry.function = withUserData;
        entry.takesUserData = true;
    }
    ++count;
}

void CallbackArrayBase::UnregisterGeneric(GenericFunction function, const void* userData)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Entry& entry = entries[i];
        if (entry.function != function || entry.userData != userData)
            continue;
        entry = Entry{};
        if (invoking == this)
        {
            needsCompaction = true;
            return;
        }
        RemoveAt(i);
        return;
    }
}

bool CallbackArrayBase::IsRegisteredGeneric(GenericFunction function, const void* userData) const
{
    for (uint32_t i = 0; i < count; ++i)
        if (entries[i].function == function && entries[i].userData == userData)
            return true;
    return false;
}

void CallbackArrayBase::RemoveAt(uint32_t index)
{
    if (index >= count)
        return;
    for (uint32_t i = index; i + 1 < count; ++i)
        entries[i] = entries[i + 1];
    --count;
    entries[count] = Entry{};
}

void CallbackArrayBase::Clear()
{
    for (uint32_t i = 0; i < count; ++i)
        entries[i] = Entry{};
    count = 0;
    needsCompaction = false;
}

void CallbackArrayBase::EndInvoke()
{
    if (needsCompaction)
    {
        for (uint32_t i = count; i-- > 0;)
            if (entries[i].function == nullptr)
                RemoveAt(i);
        needsCompaction = false;
    }
    invoking = nullptr;
}
