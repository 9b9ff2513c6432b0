/*
 * Opens URLs for the engine and keeps the idle timer flag. A URL goes to the replacement opener if
 * one is set, otherwise to SDL when its video part is running, otherwise to the log. The opener is
 * dropped by a registered cleanup, while the flag keeps its last value.
 */
#include "PlatformDependent/dEviruVuzido/ApplicationServices.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Utilities/TextFormatting.h"
#include <SDL.h>

namespace
{
bool s_IdleTimerEnabled = true;
SystemUrlOpener s_UrlOpener = nullptr;

void ResetApplicationServices(void*)
{
    s_UrlOpener = nullptr;
}
InitCleanupRegistry::Node s_ApplicationServicesNode;
RegisterInitCleanup s_ApplicationServicesRegistration(s_ApplicationServicesNode, nullptr, &ResetApplicationServices, 0);
}

void SetSystemUrlOpener(SystemUrlOpener opener)
{
    s_UrlOpener = opener;
}

void OpenURLWithSystem(const core::string& url)
{
    if (url.empty())
        return;
    // Asked before SDL, so a replacement receives the URL in windowed and headless runs alike.
    if (s_UrlOpener != nullptr)
    {
        s_UrlOpener(url.c_str());
        return;
    }
    // Only a windowed run has a desktop to open it on.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
    {
        LogString(Format("Open URL: %s", url.c_str()).c_str());
        return;
    }
    if (SDL_OpenURL(url.c_str()) != 0)
        ErrorString(Format("The URL could not be opened: %s", SDL_GetError()).c_str());
}

void ZelkoOpenURL(const core::string& url)
{
    OpenURLWithSystem(url);
}

void ZelkoSetIdleTimerEnabled(bool enabled)
{
    s_IdleTimerEnabled = enabled;
}

bool ZelkoIsIdleTimerEnabled()
{
    return s_IdleTimerEnabled;
}
