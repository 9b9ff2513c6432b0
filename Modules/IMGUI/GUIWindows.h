#pragma once
// The GUI windows' share of an event: the window under the mouse or the focused window handles
// input before the behaviours (BeginWindows), every declared window runs at Layout and is drawn at
// Repaint (EndWindows), and a modal window takes every event and is drawn last
// (RepaintModalWindow). A display gets a window list from the first window its GUI code declares
// (IMGUI::DoWindow); the list stays with the display's keyboard state between events. A window not
// declared again in a Layout pass is destroyed there. Windows hold their function, skin and style
// from their declaration to the end of the event. Main thread only.
#include <cstddef>
#include <cstdint>

class GUIState;
struct GUIWindowState;
struct ObjectGUIState;

// ignoreModal: true when the display has no modal window.
void BeginWindows(GUIState& state, bool resetClip, bool ignoreModal);
void EndWindows(GUIState& state, bool ignoreModal);
void RepaintModalWindow(GUIState& state);
// Whether the state has a modal window.
bool HasModalWindow(const GUIState& state);
// The ID list of the window with keyboard focus, or null.
ObjectGUIState* GetFocusedWindowGUIState(GUIState& state);
// The id of the window whose function runs, -1 outside window functions.
int32_t GetCurrentGUIWindowID(const GUIState& state);
// The focused window's id in a window list (a state's, or one kept for a display), -1 for none.
int32_t GetFocusedGUIWindowID(const GUIWindowState* windows);
// The number of windows in a list, the modal one included.
size_t GetGUIWindowCount(const GUIWindowState* windows);
// Releases the managed handles held by the state's windows.
void ReleaseWindowHandles(GUIState& state);
// Frees a window list and the handles its windows hold; null is ignored.
void DestroyGUIWindowState(GUIWindowState* windows);
