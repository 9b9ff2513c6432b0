#pragma once
#include "Modules/ZelkoConnect/BaseConnectSettings.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/DynamicArray.h"

// The project-wide switches of the cloud services (manager-table slot 19, class 310), loaded with
// the global managers and read by the connect client: the connect service's own switch and test
// settings, and five service parts that it owns and lists in a fixed order (crash reporting,
// purchasing, analytics, ads, performance reporting). Main thread only.
class ZelkoConnectSettings : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(ZelkoConnectSettings, GlobalGameManager)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    ZelkoConnectSettings(MemLabelId label, ObjectCreationMode mode);
    ~ZelkoConnectSettings() override;

    // The switches and the test initialization mode off, then every part's defaults; the test URLs
    // stay.
    void Reset() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool GetEnabled() const { return m_Enabled; }
    const dynamic_array<BaseConnectSettings*>& GetParts() const { return m_Parts; }

    CrashReportingSettings m_CrashReportingSettings;
    ZelkoPurchasingSettings m_ZelkoPurchasingSettings;
    ZelkoAnalyticsSettings m_ZelkoAnalyticsSettings;
    ZelkoAdsSettings m_ZelkoAdsSettings;
    PerformanceReportingSettings m_PerformanceReportingSettings;
    dynamic_array<BaseConnectSettings*> m_Parts;
    bool m_Enabled = false;
    bool m_TestMode = false;
    core::string m_TestEventUrl;
    core::string m_TestConfigUrl;
    int32_t m_TestInitMode = 0;
};

// The manager in slot 19, null when the project has none.
ZelkoConnectSettings* GetZelkoConnectSettings();
// The parts of the loaded manager; the caller checks that the manager exists first.
ZelkoAdsSettings& GetZelkoAdsSettings();
ZelkoAnalyticsSettings& GetZelkoAnalyticsSettings();
ZelkoPurchasingSettings& GetZelkoPurchasingSettings();
// True when the manager exists and its analytics part is enabled.
bool IsAnalyticsEnabledInSettings();

// The analytics folder of the current layout, "<persistent data path>/Zelko/<cloud id>/Analytics".
core::string GetAnalyticsFolderPath();
// The cloud user identifier stored in the analytics values file ("values" of the current analytics
// folder, else of the older "Cloud/Analytics" one): the text of its first "userid" string member,
// empty when there is none or the file cannot be read.
core::string ReadCloudUserIdFromAnalyticsValues();
