#pragma once
// The GUI windows' share of an event: their layout, input and repaint passes around the
// behaviours' GUI code. A display gets a window list from the first window its GUI code declares
// (IMGUI::DoWindow); the list stays with the display's keyboard state between events. A Layout
// starts a new frame of declarations; only windows declared since then run. Main thread only.

class GUIState;
struct GUIWindowState;
struct ObjectGUIState;

void BeginWindows(GUIState& state, bool resetClip, bool ignoreModal);
void EndWindows(GUIState& state, bool ignoreModal);
void RepaintModalWindow(GUIState& state);
// Whether the state has a modal window.
bool HasModalWindow(const GUIState& state);
// The ID list of the window with keyboard focus, or null.
ObjectGUIState* GetFocusedWindowGUIState(GUIState& state);
// Releases the managed handles held by the windows of a saved list.
void ReleaseWindowHandles(GUIState& state);
// Frees a window list and the handles its windows hold; null is ignored.
void DestroyGUIWindowState(GUIWindowState* windows);
