#pragma once
#include <set>
#include "Modules/ZelkoAnalytics/CoreStats/AdsIdHandler.h"
#include "Modules/ZelkoAnalytics/CoreStats/BaseZelkoConnectClient.h"
#include "Modules/ZelkoAnalytics/CoreStats/PersistentValues.h"
#include "Modules/ZelkoAnalytics/RemoteSettings/RemoteSettingsStore.h"

// The connect client wired into the engine: it follows the session tracker's notifications,
// sends only while a service may send (the "deviceStats" service and those its subclass adds),
// takes its handler from the cloud web-services manager, asks for the advertising identifier,
// sends the periodic running report from its player-loop step and keeps the persistent values
// and the "prefs" remote settings store. Main thread, except what its base hands to the job
// thread.
class ZelkoConnectClient : public BaseZelkoConnectClient, public IAdsIdListener
{
public:
    ZelkoConnectClient();
    ~ZelkoConnectClient() override;

    virtual void RegisterCallbacks();
    virtual void UnregisterCallbacks();
    void OnAdsIdRetrieved(const core::string& identifier, bool trackingEnabled, const core::string& errorText) override;

    void OnSessionStateChanged(uint32_t state, uint64_t sessionId, uint64_t elapsedMs);
    // The player-loop step: the running report of the analytics client, when there is one.
    static void Update();
    void SetServiceEnabled(const core::string& name, bool enabled);
    bool IsServiceNamedEnabled(const core::string& name) const { return m_EnabledServices.count(name) != 0; }
    const char* GetDeviceIdText() const;
    // Reads the project's connect settings; false without them, or outside test mode in a session
    // that is not interactive.
    bool InitializeFromSettings();
    ZelkoEngine::Analytics::PersistentValues& GetValues() { return m_Values; }
    RemoteSettingsStore& GetRemoteSettings() { return m_RemoteSettings; }

protected:
    CloudServiceHandler* CreateServiceHandler() override;
    bool IsServiceEnabled() const override { return m_EnabledServiceCount != 0; }
    void OnEnterReady() override;
    bool QueueEvent(ZelkoEngine::CloudWebService::CloudServiceEvent& event, bool immediate) override;
    void SendAppRunning() override;
    void RequestAdvertisingId();
    void UpdateDeviceStatsService();

private:
    static void OnSessionStateCallback(const void* self, uint32_t state, uint64_t sessionId, uint64_t elapsedMs);

    ZelkoEngine::Analytics::PersistentValues m_Values;
    RemoteSettingsStore m_RemoteSettings;
    bool m_CallbacksRegistered = false;
    bool m_DeviceStatsWanted = true;
    uint32_t m_EnabledServiceCount = 0;
    std::set<core::string> m_EnabledServices;
};

class ZelkoAnalytics;
// The analytics client, null before its creation and after its destruction.
ZelkoAnalytics* GetZelkoAnalytics();
