#include "PlatformDependent/dEviruVuzido/ApplicationServices.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
bool s_IdleTimerEnabled = true;
}

void ZelkoOpenURL(const core::string& url)
{
    LogString(Format("Open URL: %s", url.c_str()).c_str());
}

void ZelkoSetIdleTimerEnabled(bool enabled)
{
    s_IdleTimerEnabled = enabled;
}

bool ZelkoIsIdleTimerEnabled()
{
    return s_IdleTimerEnabled;
}
