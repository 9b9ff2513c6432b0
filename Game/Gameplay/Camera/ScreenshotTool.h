#pragma once
// ScreenshotTool renders the camera on its object once into an offscreen target of `width` x
// `height` pixels, on the capture key or after TakeShot, and writes it as a PNG file named by
// ScreenShotName (in the working folder), logs that name and asks the platform to open it. The
// capture happens inside the frame's update and takes that frame. A capture that fails (no camera,
// a file that cannot be written) keeps a key request, so it is tried again on the next frame.
// Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"

struct ScreenshotTool : ZelkoEngine::MonoBehaviour
{
    bool shotRequested;
    int32_t width;
    int32_t height;
    bool keyLatched;

    // The clock the file names are stamped with: the local time, unless a test fixes it.
    static System::DateTime (*s_Clock)();

    void Ctor();
    // The capture is made in the next frame's update.
    void TakeShot() { shotRequested = true; }
    // "<folder>/screen_<w>x<h>_<local date and time>.png".
    static ManagedString* ScreenShotName(int32_t w, int32_t h);
    void Update();
    ZELKO_MANAGED_CLASS();
};
