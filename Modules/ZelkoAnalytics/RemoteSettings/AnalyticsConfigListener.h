#pragma once
#include "Modules/ZelkoAnalytics/RemoteSettings/ConnectConfig.h"

class ConfigurationHandler;
class JsonReadTransfer;
class Mutex;

// The analytics client's "analytics" section: while listening it holds a reference to the
// configuration handler it registered with and merges every configuration's section into its
// record. Read on the cloud job thread and read back on the main thread under the client's lock
// (the same one that guards the "connect" record), so the main thread sees a consistent record.
// StartListening and StopListening on the main thread, each acting once.
class AnalyticsConfigListener
{
public:
    explicit AnalyticsConfigListener(Mutex& clientLock) : m_Lock(clientLock) {}
    ~AnalyticsConfigListener() { StopListening(); }

    void StartListening(ConfigurationHandler* handler);
    void StopListening();
    bool IsListening() const { return m_Listening; }

    ZelkoEngine::Analytics::AnalyticsConfig GetConfig() const;

private:
    static void OnSection(const void* self, const core::string& name, JsonReadTransfer& reader, bool fromServer);

    bool m_Listening = false;
    ConfigurationHandler* m_Handler = nullptr;
    ZelkoEngine::Analytics::AnalyticsConfig m_Config;
    Mutex& m_Lock;
};
