#pragma once
#include <vector>

// The screens the shell knows: headless one virtual screen of the shell options' size, scale and
// DPI; windowed the window's display (SDL's display-connected and disconnected events add and
// remove others). A screen's size is in points; pixels are points times its scale. The main
// screen exists for the whole process; a connected screen lives until it is disconnected.
// Connecting and disconnecting post "ShellScreenDidConnect" and "ShellScreenDidDisconnect" with
// the screen as object on the default notification centre. Main thread.
struct ShellScreen
{
    float width = 0.0f;
    float height = 0.0f;
    float scale = 1.0f;
    float dpi = 0.0f;
    // The SDL display it stands for, -1 for a virtual one.
    int systemDisplay = -1;
};

class ShellScreens
{
public:
    static ShellScreen& Main();
    // The main screen first, then the others in the order they were connected.
    static std::vector<ShellScreen*> All();
    static bool IsScreen(const void* screen);
    // A new screen like the description; posted as connected.
    static ShellScreen* Connect(const ShellScreen& description);
    // Posts the disconnection, then frees the screen (never the main one: refused).
    static bool Disconnect(ShellScreen* screen);
    // The screen of an SDL display, or null.
    static ShellScreen* FindSystemDisplay(int systemDisplay);
};
