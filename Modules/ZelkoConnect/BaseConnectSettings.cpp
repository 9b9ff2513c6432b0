/*
 * Carries a change of one switch over to the part linked to it; the chain ends after one step,
 * since purchasing passes on only true and analytics only false.
 */
#include "Modules/ZelkoConnect/BaseConnectSettings.h"
#include "Modules/ZelkoConnect/ZelkoConnectSettings.h"

void ZelkoPurchasingSettings::SetEnabled(bool enabled)
{
    StoreEnabled(enabled);
    if (enabled && m_Owner != nullptr && !m_Owner->m_ZelkoAnalyticsSettings.GetEnabled())
        m_Owner->m_ZelkoAnalyticsSettings.SetEnabled(true);
}

void ZelkoAnalyticsSettings::SetEnabled(bool enabled)
{
    StoreEnabled(enabled);
    if (!enabled && m_Owner != nullptr && m_Owner->m_ZelkoPurchasingSettings.GetEnabled())
        m_Owner->m_ZelkoPurchasingSettings.SetEnabled(false);
}
