/*
 * Defines the service parts of the connect settings on a common base that holds the enabled switch
 * and a pointer back to the owner. Each part writes and reads itself in Transfer, where the order
 * of the calls is the stored layout, and returns its switches to their defaults in Reset. Parts
 * reach each other only through the owner, so SetOwner has to run before a linked switch can take
 * effect.
 */
#pragma once
#include "Runtime/Utilities/CoreString.h"

// A forward declaration is enough for the pointers here; the two SetEnabled overrides that look
// inside the owner are defined in the .cpp file.
class ZelkoConnectSettings;

// One service's part of the project-wide connect settings: its enabled switch and its own fields,
// owned by the ZelkoConnectSettings that points at it. SetEnabled may change other parts (analytics
// and purchasing depend on each other); StoreEnabled and SetEnabledPlain change only this part.
// Main thread only.
class BaseConnectSettings
{
public:
    BaseConnectSettings() = default;
    // The owner keeps the addresses of its parts, and a copy would carry an m_Owner whose list
    // does not contain it.
    BaseConnectSettings(const BaseConnectSettings&) = delete;
    BaseConnectSettings& operator=(const BaseConnectSettings&) = delete;
    virtual ~BaseConnectSettings() {}

    virtual void SetOwner(ZelkoConnectSettings* owner) { m_Owner = owner; }
    virtual void Reset() {}
    virtual void Cleanup() {}
    // Here the same as StoreEnabled; purchasing and analytics override it to switch each other.
    virtual void SetEnabled(bool enabled) { StoreEnabled(enabled); }
    virtual void SetEnabledPlain(bool enabled) { StoreEnabled(enabled); }
    virtual void StoreEnabled(bool enabled) { m_Enabled = enabled; }

    bool GetEnabled() const { return m_Enabled; }
    ZelkoConnectSettings* GetOwner() const { return m_Owner; }

    // Null for a part used on its own; SetEnabled then changes just that part's switch.
    ZelkoConnectSettings* m_Owner = nullptr;
    bool m_Enabled = false;
};

// The crash-reporting part; its URLs are stored before its switch.
class CrashReportingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "CrashReportingSettings"; }
    // Leaves both URLs as they are.
    void Reset() override { m_Enabled = false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_EventUrl, "m_EventUrl");
        transfer.Align();
        transfer.Transfer(m_NativeEventUrl, "m_NativeEventUrl");
        transfer.Align();
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
    }

    core::string m_EventUrl;
    core::string m_NativeEventUrl;
};

// The purchasing part: enabling it enables analytics, which purchasing needs.
class ZelkoPurchasingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "ZelkoPurchasingSettings"; }
    void Reset() override
    {
        // Written directly and not through SetEnabled, so a reset of one part never switches
        // another.
        m_Enabled = false;
        m_TestMode = false;
    }
    void SetEnabled(bool enabled) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Two one-byte bools share a word: Align adds two bytes after them.
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_TestMode, "m_TestMode");
        transfer.Align();
    }

    bool m_TestMode = false;
};

// The analytics part: disabling it disables purchasing.
class ZelkoAnalyticsSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "ZelkoAnalyticsSettings"; }
    void Reset() override
    {
        m_Enabled = false;
        // On by default, so a reset turns it back on while the other two switches go off; the test
        // URLs stay.
        m_InitializeOnStartup = true;
        m_TestMode = false;
    }
    void SetEnabled(bool enabled) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Three bools take three bytes and one of padding. Adding, removing or reordering a field
        // here changes the stored layout.
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
        transfer.Transfer(m_TestMode, "m_TestMode");
        transfer.Align();
        transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
        transfer.Align();
        transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
        transfer.Align();
    }

    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    core::string m_TestEventUrl;
    core::string m_TestConfigUrl;
};

// The ads part: its switch is linked to no other part.
class ZelkoAdsSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "ZelkoAdsSettings"; }
    void Reset() override
    {
        m_Enabled = false;
        m_InitializeOnStartup = true;
        m_TestMode = false;
        // Unlike the URLs of the crash-reporting and analytics parts, the game id is cleared by a
        // reset.
        m_GameId.clear();
    }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
        transfer.Transfer(m_TestMode, "m_TestMode");
        transfer.Align();
        transfer.Transfer(m_GameId, "m_GameId");
        transfer.Align();
    }

    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    core::string m_GameId;
};

// The performance-reporting part: nothing but its switch, stored as one byte and three of padding.
class PerformanceReportingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "PerformanceReportingSettings"; }
    void Reset() override { m_Enabled = false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
    }
};
