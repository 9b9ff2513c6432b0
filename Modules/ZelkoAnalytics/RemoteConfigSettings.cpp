#include "Modules/ZelkoAnalytics/RemoteConfigSettings.h"

RemoteConfigSettings::RemoteConfigSettings(const core::string& configKey)
    : m_ConfigKey(configKey)
{
}
