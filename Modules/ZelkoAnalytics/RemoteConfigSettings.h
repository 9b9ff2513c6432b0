#pragma once
#include "Runtime/Utilities/CoreString.h"

// The native record behind a managed RemoteConfigSettings: the configuration key it follows.
// Owned by its managed object, whose finalizer destroys it; allocated with the label "Default".
// Main thread only.
class RemoteConfigSettings
{
public:
    explicit RemoteConfigSettings(const core::string& configKey);

    const core::string& GetConfigKey() const { return m_ConfigKey; }

private:
    core::string m_ConfigKey;
};
