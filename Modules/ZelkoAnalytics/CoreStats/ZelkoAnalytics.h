#pragma once
#include "Modules/ZelkoAnalytics/CoreStats/ZelkoConnectClient.h"
#include "Modules/ZelkoAnalytics/RemoteSettings/AnalyticsConfigListener.h"

// The engine's one analytics client: a connect client that also reads the "analytics" section
// and sends while analytics is wanted, enabled by the section and enabled in the project's
// settings. Created and destroyed by the analytics module, main thread.
class ZelkoAnalytics : public ZelkoConnectClient
{
public:
    ZelkoAnalytics();
    ~ZelkoAnalytics() override;

    // Creates the instance once and registers its callbacks.
    static ZelkoAnalytics* Create();
    // Removes the callbacks and releases the instance.
    static void Destroy();

    void RegisterCallbacks() override;
    void UnregisterCallbacks() override;
    void UpdateServiceState();
    // 1 when analytics is off in the project's settings, 0 when wanted and enabled, else 2.
    int GetServiceState() const;

protected:
    void OnEnterReady() override;

private:
    bool m_Listening = false;
    bool m_AnalyticsWanted = false;
    ConfigurationHandler* m_ListenedHandler = nullptr;
    AnalyticsConfigListener m_AnalyticsConfig;
};
