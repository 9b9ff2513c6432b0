#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include "Runtime/BaseClasses/CallbackArray.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Hash128.h"

class JsonReadTransfer;

// The registry of the remote configuration's readers: per section name a list of callbacks, plus
// the lists run before a configuration request and after every configuration text. Readers
// register on the main thread before texts are dispatched; a text is dispatched on the cloud job
// thread, and a text equal to the last one dispatched (by its 128-bit hash) runs no section
// callbacks again. Reference-counted (atomically); the release that reaches 0 frees it (label
// Default).
class ConfigurationHandler
{
public:
    // (section name, the reader positioned on the configuration's root object, from server)
    typedef CallbackArray<const core::string&, JsonReadTransfer&, bool> SectionCallbacks;
    typedef CallbackArray<> BeforeFetchCallbacks;
    // (from server, changed, response code)
    typedef CallbackArray<bool, bool, int32_t> ConfigurationReadCallbacks;

    // Reference count 1.
    static ConfigurationHandler* Create();
    void Retain();
    void Release();

    // The section's list, created empty on first use.
    SectionCallbacks& GetSectionCallbacks(const core::string& name);
    BeforeFetchCallbacks& GetBeforeFetchCallbacks() { return m_BeforeFetch; }
    ConfigurationReadCallbacks& GetConfigurationReadCallbacks() { return m_ConfigurationRead; }

    // With ok set and a text other than the last one dispatched: every section with callbacks that
    // is a member of the text's root object runs its callbacks, sections in name order. Then the
    // configuration-read callbacks run with whether the sections ran. Returns that flag.
    bool DispatchConfiguration(const core::string& text, bool fromServer, bool ok, int32_t responseCode);
    // Forgets the last text, so that the next one is dispatched even when it is the same.
    void ResetContentHash() { m_ContentHash = Hash128(); }

private:
    std::map<core::string, SectionCallbacks> m_Sections;
    BeforeFetchCallbacks m_BeforeFetch;
    ConfigurationReadCallbacks m_ConfigurationRead;
    Hash128 m_ContentHash;
    std::atomic<uint32_t> m_RefCount{1};
};
