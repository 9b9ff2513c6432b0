/*
 * Hands a new configuration text to its sections' callbacks and then reports every dispatch,
 * failed or repeated ones included, to the configuration-read callbacks.
 */
#include "Modules/ZelkoAnalytics/CoreStats/ConfigurationHandler.h"
#include "Modules/JSON/JsonReadTransfer.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/SpookyHash.h"

ConfigurationHandler* ConfigurationHandler::Create()
{
    return ZELKO_NEW(ConfigurationHandler, kMemDefault)();
}

void ConfigurationHandler::Retain()
{
    m_RefCount.fetch_add(1, std::memory_order_relaxed);
}

void ConfigurationHandler::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this call gave up the last
    // reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ZelkoDeleteObject(this, kMemDefault);
}

ConfigurationHandler::SectionCallbacks& ConfigurationHandler::GetSectionCallbacks(const core::string& name)
{
    return m_Sections[name];
}

bool ConfigurationHandler::DispatchConfiguration(const core::string& text, bool fromServer, bool ok, int32_t responseCode)
{
    bool changed = false;
    if (ok)
    {
        Hash128 hash;
        SpookyHash128(text.c_str(), text.size(), &hash.u64[0], &hash.u64[1]);
        if (hash != m_ContentHash)
        {
            // Stored only when ok is set, so a failed fetch leaves the last good text's hash in
            // place.
            m_ContentHash = hash;
            changed = true;
            JsonReadTransfer reader(text.c_str());
            for (auto& section : m_Sections)
            {
                // A section that was looked up but got no callback is skipped before the text is
                // searched.
                if (!section.second.IsEmpty() && reader.FindCurrentMember(section.first.c_str()) != nullptr)
                    section.second.Invoke(section.first, reader, fromServer);
            }
        }
    }
    m_ConfigurationRead.Invoke(fromServer, changed, responseCode);
    return changed;
}
