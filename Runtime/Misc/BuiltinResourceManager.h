#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

struct RTTI;
class Object;

// One object of the built-in resource file: its file name there, its class, its local ID in the
// file and the instance ID assigned for it. Plain data; the name is a static string.
struct BuiltinResourceEntry
{
    const char* name;
    const RTTI* type;
    int64_t localFileID;
    int32_t instanceID;
};

// The named objects of the engine's built-in resource file: instance IDs are handed out when the
// table is filled, objects load on first request. Entries stay sorted by name, then class ID (no
// class first); a lookup needs the exact class. Main thread; the table must be filled before any
// other thread asks.
class BuiltinResourceManager
{
public:
    BuiltinResourceManager();

    void InitializeResources();
    // The loaded object, or null with "The resource <name> could not be loaded from the resource
    // file!" ("Soft.psd" is refused silently until the table is filled).
    Object* GetResource(const RTTI* type, const core::string& name);
    template<class T>
    T* GetResource(const core::string& name) { return static_cast<T*>(GetResource(T::GetTypeStatic(), name)); }
    // 0 when the table has no such entry.
    int32_t GetResourceInstanceID(const RTTI* type, const core::string& name) const;
    // Deletes the loaded object but keeps its place, so a later request loads it again.
    void UnloadResource(const RTTI* type, const core::string& name);
    void UnloadAllResources();

    const dynamic_array<BuiltinResourceEntry>& GetEntries() const { return m_Entries; }
    const core::string& GetResourcePath() const { return m_ResourcePath; }

private:
    const BuiltinResourceEntry* Find(const RTTI* type, const char* name) const;

    dynamic_array<BuiltinResourceEntry> m_Entries;
    core::string m_ResourcePath;
    bool m_AllowSoftPsd;
};

BuiltinResourceManager& GetBuiltinResourceManager();
