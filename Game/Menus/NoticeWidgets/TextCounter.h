#pragma once
// TextCounter writes the screen size, the device class and the frame rate into its GUI text every
// frame (0 while no time passes). It asks the text's font for every digit as it starts: the rate
// changes mid-level, and a digit the font rasterized then would stall that frame. Main thread.
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/Layout/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct TextCounter : ZelkoEngine::MonoBehaviour
{
    float fps;
    float frameTime;

    void Start();
    void Update();
    ZELKO_MANAGED_CLASS();
};
