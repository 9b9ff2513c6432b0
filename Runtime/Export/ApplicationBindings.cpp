// Internal calls of the managed Application, Screen, Display and SystemInfo classes: quitting,
// platform facts, the persistent data path, URLs, the screen and display sizes, the idle timer
// and format support. All static, main thread only; each forwards to its service (the platform's
// through its services table: without one, sizes are 0 and requests do nothing).
#include "Runtime/File/ApplicationPaths.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Interfaces/IPlatformServices.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlatformIdentity.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// The shell ends the frames and the process after the current frame.
void Application_Quit()
{
    InputManager* input = GetInputManagerPtr();
    ZELKO_FAIL_IF_VOID(input == nullptr, "Application.Quit: the input manager is not loaded, so the player cannot be told to quit");
    input->m_QuitAndExit = true;
    input->m_QuitStopFrames = true;
}

int32_t Application_get_platform()
{
    return GetRuntimePlatform();
}

ScriptingStringPtr Application_get_persistentDataPath()
{
    const core::string path = GetPersistentDataPathApplicationSpecific();
    return CreateScriptingStringWithLength(path.c_str(), path.size());
}

void Application_OpenURL(ScriptingStringPtr url)
{
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->OpenURL(ScriptingStringToUtf8(url));
}

int32_t Screen_get_width()
{
    IPlatformServices* platform = GetIPlatformServices();
    return platform != nullptr ? platform->GetScreenWidth() : 0;
}

int32_t Screen_get_height()
{
    IPlatformServices* platform = GetIPlatformServices();
    return platform != nullptr ? platform->GetScreenHeight() : 0;
}

void Screen_set_sleepTimeout(int32_t value)
{
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->SetScreenSleepTimeout(value);
}

void Display_GetSystemExtImpl(void* nativeDisplay, int32_t* width, int32_t* height)
{
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->GetDisplayRenderingSize(nativeDisplay, width, height);
}

// The platform has no mouse position relative to a display.
int32_t Display_RelativeMouseAtImpl(int32_t, int32_t, int32_t* relativeX, int32_t* relativeY)
{
    if (relativeX != nullptr)
        *relativeX = 0;
    if (relativeY != nullptr)
        *relativeY = 0;
    return 0;
}

int32_t SystemInfo_GetOperatingSystemFamily()
{
    return GetOperatingSystemFamily();
}

bool SystemInfo_IsFormatSupported(int32_t format, int32_t usage)
{
    return SystemInfoIsFormatSupported(format, usage);
}
}

void Register_Application_Quit()
{
    RegisterInternalCall("ZelkoEngine.Application::Quit", &Application_Quit);
}

void Register_Application_get_platform()
{
    RegisterInternalCall("ZelkoEngine.Application::get_platform", &Application_get_platform);
}

void Register_Application_get_persistentDataPath()
{
    RegisterInternalCall("ZelkoEngine.Application::get_persistentDataPath", &Application_get_persistentDataPath);
}

void Register_Application_OpenURL()
{
    RegisterInternalCall("ZelkoEngine.Application::OpenURL", &Application_OpenURL);
}

void Register_Screen_get_width()
{
    RegisterInternalCall("ZelkoEngine.Screen::get_width", &Screen_get_width);
}

void Register_Screen_get_height()
{
    RegisterInternalCall("ZelkoEngine.Screen::get_height", &Screen_get_height);
}

void Register_Screen_set_sleepTimeout()
{
    RegisterInternalCall("ZelkoEngine.Screen::set_sleepTimeout", &Screen_set_sleepTimeout);
}

void Register_Display_GetSystemExtImpl()
{
    RegisterInternalCall("ZelkoEngine.Display::GetSystemExtImpl", &Display_GetSystemExtImpl);
}

void Register_Display_RelativeMouseAtImpl()
{
    RegisterInternalCall("ZelkoEngine.Display::RelativeMouseAtImpl", &Display_RelativeMouseAtImpl);
}

void Register_SystemInfo_GetOperatingSystemFamily()
{
    RegisterInternalCall("ZelkoEngine.SystemInfo::GetOperatingSystemFamily", &SystemInfo_GetOperatingSystemFamily);
}

void Register_SystemInfo_IsFormatSupported()
{
    RegisterInternalCall("ZelkoEngine.SystemInfo::IsFormatSupported", &SystemInfo_IsFormatSupported);
}
