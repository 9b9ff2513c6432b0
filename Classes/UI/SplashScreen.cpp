#include "Classes/UI/SplashScreen.h"
#include <sys/stat.h>
#include <cstring>
#include "Classes/ZelkoShellStartup.h"
#include "Platform/Shell/ShellTouches.h"
#include "Platform/Shell/ShellWindow.h"
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "PlatformDependent/dEviruVuzido/PathHelpers.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
struct SplashState
{
    SplashScreen* view = nullptr;
    SplashScreenController* controller = nullptr;
    ShellWindow* window = nullptr;
    int indicatorStyle = -1;
};
SplashState s_Splash;

// The splash is the shell's; a run's clean-up must not leave it pointing at a window that went.
void ForgetSplash(void*)
{
    HideActivityIndicator();
    HideSplashScreen();
}
InitCleanupRegistry::Node s_SplashNode;
RegisterInitCleanup s_SplashRegistration(s_SplashNode, nullptr, &ForgetSplash, 0);

bool IsToken(const char* value, const char* name)
{
    const size_t length = strlen(name);
    for (const char* at = strstr(value, name); at != nullptr; at = strstr(at + 1, name))
    {
        const bool startsClean = at == value || strchr(" \t\r\n,", at[-1]) != nullptr;
        const bool endsClean = at[length] == '\0' || strchr(" \t\r\n,", at[length]) != nullptr;
        if (startsClean && endsClean)
            return true;
    }
    return false;
}

bool IsRegularFile(const core::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
}

SplashOrientationSupport ReadSplashOrientationSupport(const char* value)
{
    SplashOrientationSupport support;
    if (value == nullptr)
        return support;
    support.portrait = IsToken(value, "UIInterfaceOrientationPortrait");
    support.portraitUpsideDown = IsToken(value, "UIInterfaceOrientationPortraitUpsideDown");
    support.landscapeRight = IsToken(value, "UIInterfaceOrientationLandscapeRight");
    support.landscapeLeft = IsToken(value, "UIInterfaceOrientationLandscapeLeft");
    return support;
}

const char* SplashOrientationSuffix(int orientation, const SplashOrientationSupport& support)
{
    const bool portrait = support.portrait || support.portraitUpsideDown;
    const bool landscape = support.landscapeRight || support.landscapeLeft;
    if ((orientation == 1 || orientation == 2) && portrait)
        return "-Portrait";
    if ((orientation == 3 || orientation == 4) && landscape)
        return "-Landscape";
    return portrait ? "-Portrait" : "-Landscape";
}

std::vector<core::string> SplashLaunchImageNames(const SplashScreenMetrics& metrics, int orientation,
                                                 const SplashOrientationSupport& support)
{
    std::vector<core::string> names;
    const float s = metrics.scale;
    const char* suffix = SplashOrientationSuffix(orientation, support);
    if (metrics.idiom == 1)
    {
        names.push_back(Format("LaunchImage%s%s%s~ipad", "-700", suffix, s <= 1.0f ? "" : "@2x"));
        names.push_back(core::string("LaunchImage"));
        return names;
    }
    const auto either = [&](float side) { return metrics.width == side || metrics.height == side; };
    if (either(568.0f))
    {
        names.push_back(Format("LaunchImage%s-568h@2x", "-700"));
        names.push_back(core::string("LaunchImage~568h"));
    }
    else if (either(667.0f))
    {
        if (s < 2.0f)
            names.push_back(core::string("LaunchImage-800-667h"));
        names.push_back(core::string("LaunchImage-800-667h@2x"));
        names.push_back(core::string("LaunchImage~667h"));
    }
    else if (either(736.0f))
    {
        if (s < 3.0f)
            names.push_back(Format("LaunchImage-800%s-736h", suffix));
        names.push_back(Format("LaunchImage-800%s-736h@3x", suffix));
        names.push_back(core::string("LaunchImage~736h"));
    }
    else if (either(812.0f))
    {
        if (s < 3.0f)
            names.push_back(Format("LaunchImage-1100%s-2436h", suffix));
        names.push_back(Format("LaunchImage-1100%s-2436h@3x", suffix));
    }
    if (s > 1.0f)
        names.push_back(core::string("LaunchImage@2x"));
    names.push_back(core::string("LaunchImage"));
    return names;
}

// ---- The view ----

SplashScreen* SplashScreen::Instance()
{
    return s_Splash.view;
}

void SplashScreen::UpdateOrientation(int orientation)
{
    const SplashScreenController* controller = SplashScreenController::Instance();
    if (controller == nullptr)
        return;
    m_ImagePath = core::string();
    const core::string bundle(ZelkoGetBundlePath());
    for (const core::string& name : SplashLaunchImageNames(controller->GetMetrics(), orientation, controller->GetSupport()))
    {
        const core::string path = AppendPathName(bundle, name + ".png");
        if (IsRegularFile(path))
        {
            m_ImagePath = path;
            break;
        }
    }
    if (s_Splash.window != nullptr && s_Splash.window->IsCreated())
    {
        if (!m_ImagePath.empty())
            s_Splash.window->ShowImage(m_ImagePath.c_str());
    }
    else
        PrintfConsole("Launch screen: %s\n", m_ImagePath.empty() ? "no launch image" : m_ImagePath.c_str());
}

void SplashScreen::FreeSubviews()
{
    m_ImagePath = core::string();
}

// ---- The controller ----

SplashScreenController* SplashScreenController::Instance()
{
    return s_Splash.controller;
}

void SplashScreenController::Create(ShellWindow* window)
{
    m_Support = ReadSplashOrientationSupport(GetApplicationProperty("UISupportedInterfaceOrientations"));
    if (!m_HasMetrics)
    {
        const ShellView& view = GetShellMainView();
        m_Metrics.idiom = 0;
        m_Metrics.scale = view.width > 0.0f ? float(ScreenManager::Instance().GetWidth()) / view.width : 1.0f;
        m_Metrics.width = view.width;
        m_Metrics.height = view.height;
    }
    const int idiom = m_Metrics.idiom;
    m_Autorotating = m_Metrics.width == 736.0f || m_Metrics.height == 736.0f || idiom != 0 || g_ZelkoSystemAtLeast11_0;
    const char* storyboard = ZelkoGetLaunchStoryboardName();
    m_LaunchNib = storyboard != nullptr && strcmp(storyboard, idiom == 0 ? "LaunchScreen-iPhone" : "LaunchScreen-iPad") == 0;
    m_DefaultOrientation = m_LaunchNib && !m_Support.portrait && !m_Support.portraitUpsideDown ? 3 : 1;
    if (!m_Autorotating)
    {
        if (m_Support.portrait || m_Support.portraitUpsideDown)
            m_Support.landscapeRight = m_Support.landscapeLeft = false;
        if (m_Support.landscapeLeft && m_LaunchNib)
        {
            if (m_Support.landscapeRight)
                m_Support.landscapeLeft = false;
            else
                m_DefaultOrientation = 4;
        }
    }
    s_Splash.window = window;
    if (s_Splash.view == nullptr)
        s_Splash.view = ZELKO_NEW(SplashScreen, kMemDefault)();
    const int current = ScreenManager::Instance().GetScreenOrientation();
    s_Splash.view->UpdateOrientation(m_Autorotating ? current : m_DefaultOrientation);
}

int SplashScreenController::SupportedInterfaceOrientations() const
{
    return (m_Support.portrait ? 2 : 0) | (m_Support.portraitUpsideDown ? 4 : 0) | (m_Support.landscapeRight ? 8 : 0) |
           (m_Support.landscapeLeft ? 16 : 0);
}

// ---- Showing and hiding ----

void ShowSplashScreen(ShellWindow* window)
{
    // No launch storyboard exists in this system's bundles: the controller is always a new one.
    if (s_Splash.controller == nullptr)
        s_Splash.controller = ZELKO_NEW(SplashScreenController, kMemDefault)();
    s_Splash.controller->Create(window);
}

void HideSplashScreen()
{
    if (s_Splash.view != nullptr)
        s_Splash.view->FreeSubviews();
    if (s_Splash.view != nullptr)
        ZelkoDeleteObject(s_Splash.view, kMemDefault);
    if (s_Splash.controller != nullptr)
        ZelkoDeleteObject(s_Splash.controller, kMemDefault);
    s_Splash.view = nullptr;
    s_Splash.controller = nullptr;
    s_Splash.window = nullptr;
}

void ShowActivityIndicator(int style)
{
    if (style < 0 || s_Splash.indicatorStyle >= 0)
        return;
    s_Splash.indicatorStyle = style;
}

void HideActivityIndicator()
{
    s_Splash.indicatorStyle = -1;
}

int GetActivityIndicatorStyle()
{
    return s_Splash.indicatorStyle;
}
