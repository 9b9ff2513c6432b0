#pragma once
#include "Modules/ZelkoAnalytics/RemoteSettings/ConnectConfig.h"

class ConfigurationHandler;
class JsonReadTransfer;
class Mutex;

// The connect client's "connect" section: registered with the client's configuration handler, it
// merges every configuration's section into its record. The section is read on the cloud job
// thread and the record read on the main thread, both under the client's lock, which the client
// passes in and which outlives the listener; GetConfig hands out a consistent copy. Register and
// Unregister on the main thread, each acting once.
class ConnectConfigListener
{
public:
    explicit ConnectConfigListener(Mutex& clientLock) : m_Lock(clientLock) {}

    void Register(ConfigurationHandler* handler);
    void Unregister(ConfigurationHandler* handler);
    bool IsRegistered() const { return m_Registered; }

    ZelkoEngine::Analytics::ConnectConfig GetConfig() const;

private:
    static void OnSection(const void* self, const core::string& name, JsonReadTransfer& reader, bool fromServer);

    bool m_Registered = false;
    ZelkoEngine::Analytics::ConnectConfig m_Config;
    Mutex& m_Lock;
};
