#pragma once
// The native controls the managed GUI calls: the label, the button and the windows. Each works on
// the GUI state of the display being dispatched and its current event, is called once per event
// by GUI code, and draws only on Repaint. Windows are declared by their owner's GUI code during an
// event and run by the window passes of the same event (GUIWindows.h); their records live in the
// display's window list from frame to frame. Main thread only.
#include <cstdint>
#include "Runtime/Math/Rect.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class GUIState;
class GUIStyle;
struct GUIContent;

namespace IMGUI
{
    // The fixed control-id hint of buttons.
    constexpr int32_t kButtonHint = 2001146706;

    void DoLabel(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
    // True on the mouse up that releases the button inside rect, or on a space key down while it
    // has keyboard focus; the changed flag is set then.
    bool DoButton(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style, int32_t id);

    // Declares window id for this event (its function, title, style, skin and the GUI colours,
    // matrix and enabled flag of the moment) and returns its rectangle: the client rect, or the
    // rect MoveWindow gave since the last declaration. Called from a window function it logs and
    // returns (0, 0, 0, 0); a second modal window is refused with the client rect.
    Rectf DoWindow(GUIState& state, int32_t id, int32_t ownerInstanceID, const Rectf& clientRect,
                   ScriptingObjectPtr function, const GUIContent& title, ScriptingObjectPtr style,
                   ScriptingObjectPtr skin, bool forceRect, bool isModal = false);
    // The window's rectangle; (0, 0, 0, 0) for a window the display does not know.
    Rectf GetWindowRect(GUIState& state, int32_t id);
    // Changes nothing for an unknown window.
    void MoveWindow(GUIState& state, int32_t id, const Rectf& rect);
}
