#include "Modules/IMGUI/GUIWindows.h"
#include "Modules/IMGUI/GUIState.h"

// No state has a window list yet (m_Windows stays null), so the window passes have nothing to do.

void BeginWindows(GUIState&, bool, bool) {}

void EndWindows(GUIState&, bool) {}

void RepaintModalWindow(GUIState&) {}

bool HasModalWindow(const GUIState&)
{
    return false;
}

ObjectGUIState* GetFocusedWindowGUIState(GUIState&)
{
    return nullptr;
}

void ReleaseWindowHandles(GUIState&) {}
