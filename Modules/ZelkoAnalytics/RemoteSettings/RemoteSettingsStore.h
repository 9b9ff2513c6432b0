#pragma once
#include <cstdint>
#include <map>
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Utilities/CoreString.h"

class ConfigurationHandler;
class JsonReadTransfer;

// One setting of a free key/value section: its kind and value (kind 0 a 32-bit integer, 1 a
// signed 64-bit integer, 2 an unsigned 64-bit integer, 3 a double, 4 a bool, 5 a text).
struct RemoteSettingValue
{
    enum Kind : int32_t
    {
        kInt = 0,
        kLong = 1,
        kUnsignedLong = 2,
        kDouble = 3,
        kBool = 4,
        kString = 5,
    };

    int32_t kind = kInt;
    union
    {
        int32_t intValue;
        int64_t longValue;
        uint64_t unsignedLongValue;
        double doubleValue;
        bool boolValue;
        uint64_t word = 0;
    };
    core::string text;
};

// The values of one free key/value section of the remote configuration (the connect client's
// "prefs"), and the native side of a managed RemoteConfigSettings object. While attached to a
// configuration handler, every configuration that has the section replaces the values (read on
// the cloud job thread, under the store's lock) and schedules the update callback on the main
// thread; a store of kind flag 0 also tells scripts that a fetch starts and that it completed.
// Null, object and array values are not kept; a repeated name keeps its first value. Attach and
// Detach on the main thread; destruction detaches. Freed by its owner with the label Default.
class RemoteSettingsStore
{
public:
    typedef std::map<core::string, RemoteSettingValue> Values;
    typedef void (*UpdateCallback)(RemoteSettingsStore* store);

    RemoteSettingsStore(const core::string& sectionKey, UpdateCallback updateCallback, int32_t kindFlag);
    ~RemoteSettingsStore();
    RemoteSettingsStore(const RemoteSettingsStore&) = delete;
    RemoteSettingsStore& operator=(const RemoteSettingsStore&) = delete;

    void Attach(ConfigurationHandler* handler);
    void Detach();
    bool IsAttached() const { return m_Handler != nullptr; }

    const core::string& GetSectionKey() const { return m_SectionKey; }
    // A copy taken under the lock.
    Values GetValues() const;
    bool WasLastUpdatedFromServer() const;

    // The connect client's update callback: tells scripts that the settings were updated.
    static void ReportUpdateToScripts(RemoteSettingsStore* store);

private:
    static void OnSection(const void* self, const core::string& name, JsonReadTransfer& reader, bool fromServer);
    static void OnBeforeFetch(const void* self);
    static void OnConfigurationRead(const void* self, bool fromServer, bool changed, int32_t responseCode);
    static void RunUpdateCallback(void* self);
    static void RunUpdateCompleted(void* self);

    Values m_Values;
    mutable Mutex m_Lock;
    core::string m_SectionKey;
    UpdateCallback m_UpdateCallback;
    int32_t m_KindFlag;
    ConfigurationHandler* m_Handler = nullptr;
    bool m_FromServer = false;
    bool m_FetchChanged = false;
    int32_t m_FetchResponse = 0;
    int32_t m_FetchFromServer = 0;
};
