#pragma once
// The GUI windows' share of an event: their layout, input and repaint passes around the
// behaviours' GUI code. A state gets a window list from its first window; a state without one
// (every state until the window controls exist) has nothing to do and each call returns at once.
// Main thread only.

class GUIState;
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
