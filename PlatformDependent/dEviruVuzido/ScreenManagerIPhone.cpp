#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/ApplicationServices.h"

ScreenManager& ScreenManager::Instance()
{
    static ScreenManager s_Instance;
    return s_Instance;
}

void ScreenManager::SetRenderingSize(int width, int height)
{
    m_Width = width;
    m_Height = height;
}

void ScreenManager::SetSleepTimeout(int timeout)
{
    ZelkoSetIdleTimerEnabled(timeout != -1);
}
