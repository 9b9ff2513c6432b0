/*
 * Keeps one static main screen and a list of connected ones, and posts a notification when a
 * screen comes or goes. The list holds owners rather than the screens themselves, so a screen's
 * address stays the same while others are added or removed.
 */
#include "Platform/Shell/ShellScreens.h"
#include <algorithm>
#include <memory>
#include "Platform/Shell/NotificationCenter.h"

namespace
{
// Plain data of the process: the screens outlive every engine run.
ShellScreen s_Main;
std::vector<std::unique_ptr<ShellScreen>>& Others()
{
    // Allocated on first use and not deleted, so static destruction at exit leaves the list alone.
    static std::vector<std::unique_ptr<ShellScreen>>* s_Others = new std::vector<std::unique_ptr<ShellScreen>>();
    return *s_Others;
}

void PostScreen(const char* name, const ShellScreen* screen)
{
    ShellNotification notification;
    notification.name = name;
    notification.object = screen;
    NotificationCenter::Default().Post(notification);
}
}

ShellScreen& ShellScreens::Main()
{
    return s_Main;
}

std::vector<ShellScreen*> ShellScreens::All()
{
    std::vector<ShellScreen*> screens = {&s_Main};
    for (const std::unique_ptr<ShellScreen>& screen : Others())
        screens.push_back(screen.get());
    return screens;
}

bool ShellScreens::IsScreen(const void* screen)
{
    if (screen == nullptr)
        return false;
    if (screen == &s_Main)
        return true;
    for (const std::unique_ptr<ShellScreen>& other : Others())
        if (other.get() == screen)
            return true;
    return false;
}

ShellScreen* ShellScreens::Connect(const ShellScreen& description)
{
    Others().push_back(std::make_unique<ShellScreen>(description));
    ShellScreen* screen = Others().back().get();
    // Posted once the screen is in the list, so an observer already finds it through All and
    // IsScreen.
    PostScreen("ShellScreenDidConnect", screen);
    return screen;
}

bool ShellScreens::Disconnect(ShellScreen* screen)
{
    std::vector<std::unique_ptr<ShellScreen>>& others = Others();
    const auto found = std::find_if(others.begin(), others.end(), [screen](const std::unique_ptr<ShellScreen>& s) { return s.get() == screen; });
    // The main screen is not in this list, so asking to disconnect it ends here.
    if (found == others.end())
        return false;
    PostScreen("ShellScreenDidDisconnect", screen);
    // Searched again because an observer may have changed the list during the post, which would
    // make the first iterator invalid.
    others.erase(std::find_if(others.begin(), others.end(), [screen](const std::unique_ptr<ShellScreen>& s) { return s.get() == screen; }));
    return true;
}

ShellScreen* ShellScreens::FindSystemDisplay(int systemDisplay)
{
    // The main screen is tried first, so -1 gives it while it is virtual.
    for (ShellScreen* screen : All())
        if (screen->systemDisplay == systemDisplay)
            return screen;
    return nullptr;
}
