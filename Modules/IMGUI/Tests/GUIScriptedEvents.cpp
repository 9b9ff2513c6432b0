/*
 * Builds input events from plain values and puts them on the queue that GetGUIEventManager()
 * returns. A click goes through the mouse helper twice, press first.
 */
#include "Modules/IMGUI/Tests/GUIScriptedEvents.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputEvent.h"

void QueueGUIMouseEventAt(int type, const Rectf& rect, int displayIndex)
{
    InputEvent event(displayIndex);
    event.type = type;
    event.mousePosition[0] = rect.x + rect.width * 0.5f;
    event.mousePosition[1] = rect.y + rect.height * 0.5f;
    // A press counts as one click; a MouseUp, or whatever other type is passed, is queued with 0.
    event.clickCount = type == InputEvent::kMouseDown ? 1 : 0;
    GetGUIEventManager().QueueEvent(event);
}

void QueueGUIClickAt(const Rectf& rect, int displayIndex)
{
    QueueGUIMouseEventAt(InputEvent::kMouseDown, rect, displayIndex);
    QueueGUIMouseEventAt(InputEvent::kMouseUp, rect, displayIndex);
}

void QueueGUIKeyEvent(int type, uint16_t character, int modifiers, int displayIndex)
{
    InputEvent event(displayIndex);
    event.type = type;
    event.character = int16_t(character);
    event.modifiers = modifiers;
    GetGUIEventManager().QueueEvent(event);
}
