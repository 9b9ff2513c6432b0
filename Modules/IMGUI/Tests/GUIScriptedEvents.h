#pragma once
// Queues scripted input on the GUI event queue, as the input side would: mouse events at the
// centre of a rect and key events, for a display.
#include <cstdint>
#include "Runtime/Math/Rect.h"

struct InputEvent;

void QueueGUIMouseEventAt(int type, const Rectf& rect, int displayIndex = 0);
// A MouseDown followed by a MouseUp at the rect's centre.
void QueueGUIClickAt(const Rectf& rect, int displayIndex = 0);
void QueueGUIKeyEvent(int type, uint16_t character, int modifiers, int displayIndex = 0);
