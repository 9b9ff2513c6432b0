#pragma once
// The device class of the screen (0 to 3 by its width in pixels: up to 900, up to 1200, up to
// 1900, wider) and the sizes the screens take per class. The width is read again on every call.
// Main thread.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

namespace ZelkoEngine { struct GUISkin; }

struct ScreenSizeHelper : ManagedObject
{
    static int32_t GetDeviceClass();
    static int32_t GetClassSize();
    // The default text size of the device class.
    static float GetClassScale();
    // Sets the skin's button font size to 26 for every whole 800 pixels of screen width.
    static void ApplyFontSize(ZelkoEngine::GUISkin* skin);
    ZELKO_MANAGED_CLASS();
};
