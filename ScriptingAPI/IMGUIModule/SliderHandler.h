#pragma once
// The slider of the immediate-mode GUI for one control and one event: thumb drags, jumps to the
// mouse and page steps while the trough is held (one at the press, then every 30 ms after a first
// 250 ms). What lasts between events is in the control's SliderState (the per-control state
// objects) and in the GUI's trough side and next step time. A trough no longer than its thumb
// (no pixels per value) leaves the value unchanged instead of dividing by zero. Main thread only.
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Event;
    struct GUIStyle;

    struct SliderState : ManagedObject
    {
        float dragStartPos;
        float dragStartValue;
        bool isDragging;

        void Ctor() {}
        ZELKO_MANAGED_CLASS();
    };

    struct ScrollViewState : ManagedObject
    {
        Rect position;
        Rect visibleRect;
        Rect viewRect;
        Vector2 scrollPosition;
        bool apply;

        void Ctor() {}
        ZELKO_MANAGED_CLASS();
    };

    // The time milliseconds after from, of the same kind: when a held control steps next.
    System::DateTime GUIRepeatTimeAfter(System::DateTime from, int64_t milliseconds);

    struct SliderHandler
    {
        Rect position;
        float currentValue;
        float size;
        float start;
        float end;
        GUIStyle* slider;
        GUIStyle* thumb;
        bool horiz;
        int32_t id;

        void Ctor(Rect position, float currentValue, float size, float start, float end, GUIStyle* slider, GUIStyle* thumb,
                  bool horiz, int32_t id);
        float Handle();
        float OnMouseDown();
        float OnMouseDrag();
        float OnMouseUp();
        float OnRepaint();

        int32_t CurrentEventType();
        Event* CurrentEvent();
        bool IsEmptySlider() const { return start == end; }
        bool SupportsPageMovements();
        float PageMovementValue();
        float PageUpMovementBound();
        float ValueForMousePosition();
        float ClampValue(float value) const;
        float ClampedCurrentValue() const { return ClampValue(currentValue); }
        Rect ThumbSelectionRect();
        void StartDraggingWithValue(float dragStartValue);
        SliderState* GetSliderState();
        Rect ThumbRect();
        Rect HorizontalThumbRect();
        Rect VerticalThumbRect();
        float MousePosition();
        float PixelsPerValue();
        float ThumbSize();
        float MaxValue() const;
        float MinValue() const;
        int32_t CurrentScrollTroughSide();
        ZELKO_MANAGED_CLASS();
    };
}
