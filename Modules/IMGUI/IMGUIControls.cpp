/*
 * Draws labels and turns mouse and key events into button clicks. A button keeps nothing of its
 * own between events: its press lives in the GUIState as the hot control, so the caller must pass
 * the same id from mouse down to mouse up.
 */
#include "Modules/IMGUI/IMGUIControls.h"
#include "Modules/IMGUI/GUIContent.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Utilities/UTF16String.h"

namespace
{
bool MouseInside(const InputEvent& event, const Rectf& rect)
{
    const float x = event.mousePosition[0], y = event.mousePosition[1];
    return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
}
}

namespace IMGUI
{
    void DoLabel(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
    {
        InputEvent& event = state.GetCurrentEvent();
        if (event.type != InputEvent::kRepaint)
            return;
        style.Draw(state, rect, content, false, false, false, false);
        // Both tests are needed: a label partly clipped away shows no tooltip for its hidden part.
        if (content.m_Tooltip.length > 0 && MouseInside(event, rect) &&
            MouseInside(event, state.m_ClipState.m_VisibleRect))
            state.SetMouseTooltip(content.m_Tooltip, rect);
    }

    bool DoButton(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style, int32_t id)
    {
        InputEvent& event = state.GetCurrentEvent();
        switch (state.GetEventTypeForControl(event, id))
        {
            case InputEvent::kMouseDown:
                if (MouseInside(event, rect))
                {
                    // Being hot ties the following drag and release to this button, even when the
                    // mouse has left the rect.
                    state.SetHotControl(id);
                    event.type = InputEvent::kUsed;
                }
                return false;
            case InputEvent::kMouseDrag:
                if (state.GetHotControl() == id)
                    event.type = InputEvent::kUsed;
                return false;
            case InputEvent::kMouseUp:
                if (state.GetHotControl() != id)
                    return false;
                // Released before the position is tested, so letting go outside also frees the
                // mouse. With x 10 and width 100, a release at 110 is used up but returns false
                // and sets no change.
                state.SetHotControl(0);
                event.type = InputEvent::kUsed;
                if (!MouseInside(event, rect))
                    return false;
                state.m_Changed = 1;
                return true;
            case InputEvent::kKeyDown:
                // A space meant for another control is left unused, so that control can still take
                // it.
                if (event.character != u' ' || state.GetKeyboardControl() != id)
                    return false;
                event.type = InputEvent::kUsed;
                state.m_Changed = 1;
                return true;
            case InputEvent::kRepaint:
                style.DrawForControl(state, rect, content, id, false);
                return false;
            default:
                return false;
        }
    }
}
