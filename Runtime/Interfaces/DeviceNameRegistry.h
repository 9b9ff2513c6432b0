#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// Device names the input system registers, each with a value; an entry's index is its identity.
// Before every lookup the names of the connected game controllers are refreshed, at most once a
// second, from the platform's services table. Main thread only.
class DeviceNameRegistry
{
public:
    DeviceNameRegistry();

    // Null gives -1; a known name its index; otherwise a new entry {name, 1}, in the place of the
    // first entry whose value is 0 (a device that went away) when there is one.
    int32_t FindOrAdd(const char* name);
    // As FindOrAdd; with add false a missing name gives -1 and nothing is added.
    int32_t Find(const char* name, bool add);
    // Sets the value of every entry with that name.
    void SetValue(const char* name, int32_t value);

    int32_t GetValue(int32_t index) const { return index >= 0 && size_t(index) < m_Entries.size() ? m_Entries[index].value : 0; }
    const dynamic_array<core::string>& GetConnectedNames() const { return m_ConnectedNames; }
    double GetLastRefreshTime() const { return m_LastRefresh; }

private:
    struct Entry
    {
        core::string name;
        int32_t value;
    };
    void RefreshConnectedNamesIfDue();

    double m_LastRefresh;
    dynamic_array<core::string> m_ConnectedNames;
    dynamic_array<Entry> m_Entries;
};
