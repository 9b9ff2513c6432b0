/*
 * Turns one input or paint event into a slider's new value, for scroll bars and plain sliders
 * alike. Each call is given the geometry, range and styles, picks a handler by event type and
 * returns either the value it got or a changed one. A mouse press takes the hot control and starts
 * a thumb drag, a jump or a page step; drags then move the value, and repaints draw the slider and
 * repeat page steps while the button is held. Drag data is kept per control id between calls,
 * while the page-repeat time and side are statics shared by all sliders, which works because one
 * control is hot at a time.
 */
#include "ScriptingAPI/IMGUIModule/SliderHandler.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "ScriptingAPI/IMGUIModule/GUIControlSupport.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/GUIUtility.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

#define IMGUI_MODULE "ZelkoEngine.IMGUIModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        using GUIControlSupport::Contains;

        RectOffset* Padding(GUIStyle* style) { return style->get_padding(); }
    }

    // Adds to the tick count alone and puts the bits above it back, so the result keeps the kind
    // of the time it came from. With 10000 ticks to a millisecond, 250 ms adds 2500000 ticks. The
    // sum has no range check.
    System::DateTime GUIRepeatTimeAfter(System::DateTime from, int64_t milliseconds)
    {
        constexpr int64_t kTicksPerMillisecond = 10000;
        const uint64_t kind = from.dateData & ~System::DateTime::kTicksMask;
        return System::DateTime{kind | uint64_t(from.get_Ticks() + milliseconds * kTicksPerMillisecond)};
    }

    void SliderHandler::Ctor(Rect inPosition, float inCurrentValue, float inSize, float inStart, float inEnd,
                             GUIStyle* inSlider, GUIStyle* inThumb, bool inHoriz, int32_t inId)
    {
        position = inPosition;
        currentValue = inCurrentValue;
        size = inSize;
        start = inStart;
        end = inEnd;
        slider = inSlider;
        thumb = inThumb;
        horiz = inHoriz;
        id = inId;
    }

    Event* SliderHandler::CurrentEvent()
    {
        // Raises the managed error here, so that callers can use the returned event without a
        // check of their own.
        if (Event::s_Current == nullptr)
            RaiseManagedNullReference();
        return Event::s_Current;
    }

    int32_t SliderHandler::CurrentEventType() { return CurrentEvent()->GetTypeForControl(id); }

    float SliderHandler::Handle()
    {
        // The geometry and drawing below read both styles without a null check, so this test has
        // to come before the dispatch.
        if (slider == nullptr || thumb == nullptr)
            return currentValue;
        switch (CurrentEventType())
        {
            case int32_t(EventType::MouseDown):
                return OnMouseDown();
            case int32_t(EventType::MouseUp):
                return OnMouseUp();
            case int32_t(EventType::MouseDrag):
                return OnMouseDrag();
            case int32_t(EventType::Repaint):
                return OnRepaint();
            default:
                return currentValue;
        }
    }

    float SliderHandler::MinValue() const { return start < end ? start : end; }
    // A value marks the start of a span of length size, so the highest one lies size short of the
    // larger end. A range of 0 to 100 with size 20 allows 0 to 80, in either direction.
    float SliderHandler::MaxValue() const { return (start > end ? start : end) - size; }

    float SliderHandler::ClampValue(float value) const
    {
        const float low = MinValue(), high = MaxValue();
        if (value < low)
            return low;
        return value > high ? high : value;
    }

    // The part of the thumb's length that doesn't depend on size. A fixed length of 0 means none
    // is set, and the padding along the slider's axis stands in: 4 and 6 give 10.
    float SliderHandler::ThumbSize()
    {
        const float fixedSize = horiz ? thumb->get_fixedWidth() : thumb->get_fixedHeight();
        if (fixedSize != 0.0f)
            return fixedSize;
        RectOffset* padding = Padding(thumb);
        return float(horiz ? padding->get_left() + padding->get_right() : padding->get_top() + padding->get_bottom());
    }

    float SliderHandler::PixelsPerValue()
    {
        RectOffset* padding = Padding(slider);
        const float extent = horiz ? position.m_Width - float(padding->get_left()) - float(padding->get_right())
                                   : position.m_Height - float(padding->get_top()) - float(padding->get_bottom());
        // Only the trough left over after the thumb's own length is spread over the range. A 210
        // pixel trough without padding and a 10 pixel thumb give 2 pixels per unit for 0 to 100,
        // and -2 for 100 to 0. Callers rely on that sign for reversed sliders. The range is the
        // divisor, so start and end must differ.
        return (extent - ThumbSize()) / (end - start);
    }

    // Measured along the slider's axis from the edge of position, not from the padded trough.
    // Compare it only with values in the same space, such as PageUpMovementBound.
    float SliderHandler::MousePosition()
    {
        const Vector2 mouse = CurrentEvent()->get_mousePosition();
        return horiz ? mouse.x - position.m_XMin : mouse.y - position.m_YMin;
    }

    Rect SliderHandler::HorizontalThumbRect()
    {
        const float p = PixelsPerValue();
        const float c = ClampedCurrentValue();
        RectOffset* padding = Padding(slider);
        // At 2 pixels per unit, start 0, size 20 and a 10 pixel thumb, value 80 puts the left edge
        // at 160 and the width at 50, which ends exactly at 210.
        if (start < end)
            return Rect{(c - start) * p + position.m_XMin + float(padding->get_left()), position.m_YMin + float(padding->get_top()),
                        size * p + ThumbSize(),
                        position.m_Height - float(padding->get_top()) - float(padding->get_bottom())};
        // Here p is negative, so subtracting size * p lengthens the thumb. Adding size picks the
        // end of the span nearest start: from 100 down to 0 with size 20, value 80 gives offset 0
        // and value 0 gives 160.
        return Rect{(c + size - start) * p + position.m_XMin + float(padding->get_left()), position.m_YMin,
                    ThumbSize() - size * p, position.m_Height};
    }

    // Start is at the top in both directions, so a reversed slider has its larger values above.
    Rect SliderHandler::VerticalThumbRect()
    {
        const float p = PixelsPerValue();
        const float c = ClampedCurrentValue();
        RectOffset* padding = Padding(slider);
        const float x = position.m_XMin + float(padding->get_left());
        const float width = position.m_Width - float(padding->get_left()) - float(padding->get_right());
        if (start < end)
            return Rect{x, (c - start) * p + position.m_YMin + float(padding->get_top()), width, size * p + ThumbSize()};
        return Rect{x, (c + size - start) * p + position.m_YMin + float(padding->get_top()), width, ThumbSize() - size * p};
    }

    Rect SliderHandler::ThumbRect() { return horiz ? HorizontalThumbRect() : VerticalThumbRect(); }

    // Grows a thin thumb about its centre to at least 12 pixels each way, for the press test only;
    // drawing and the repeat test use the real rectangle. A width of 8 moves the left edge by 2
    // and becomes 12. The edge must move first, as it needs the old width.
    Rect SliderHandler::ThumbSelectionRect()
    {
        Rect r = ThumbRect();
        constexpr float kMinimum = 12.0f;
        if (r.m_Width < kMinimum)
        {
            r.m_XMin -= (kMinimum - r.m_Width) * 0.5f;
            r.m_Width = kMinimum;
        }
        if (r.m_Height < kMinimum)
        {
            r.m_YMin -= (kMinimum - r.m_Height) * 0.5f;
            r.m_Height = kMinimum;
        }
        return r;
    }

    float SliderHandler::PageUpMovementBound()
    {
        const Rect r = ThumbRect();
        return horiz ? r.m_XMin + r.m_Width - position.m_XMin : r.m_YMin + r.m_Height - position.m_YMin;
    }

    int32_t SliderHandler::CurrentScrollTroughSide()
    {
        const Vector2 mouse = CurrentEvent()->get_mousePosition();
        const Rect r = ThumbRect();
        // Compares with the thumb's near edge, so the answer is meaningful for a mouse outside the
        // thumb. It is never 0, the value that OnMouseDown stores for a press that doesn't page.
        return (horiz ? mouse.x > r.m_XMin : mouse.y > r.m_YMin) ? 1 : -1;
    }

    float SliderHandler::ValueForMousePosition()
    {
        const Rect r = ThumbRect();
        const float extent = horiz ? r.m_Width : r.m_Height;
        // With size 0 and no padding this centres the thumb on the mouse: at 2 pixels per unit
        // from 0, with a 10 pixel thumb, position 105 gives 50. The result isn't clamped; callers
        // do that.
        return (MousePosition() - extent * 0.5f) / PixelsPerValue() + start - size * 0.5f;
    }

    bool SliderHandler::SupportsPageMovements() { return size != 0.0f && GUI::get_usePageScrollbars(); }

    float SliderHandler::PageMovementValue()
    {
        const float sign = start > end ? -1.0f : 1.0f;
        // A page is nine tenths of size, so neighbouring pages overlap a little. With size 20, a
        // step from 40 goes to 58, or to 22 on the other side. The sign makes a press beyond the
        // thumb move towards end on reversed sliders too.
        const float step = size * sign * 0.9f;
        const float value = MousePosition() > PageUpMovementBound() ? currentValue + step : currentValue - step;
        return ClampValue(value);
    }

    // The handler holds just one call's inputs, so whatever a later drag event needs goes into
    // this object, found by type and control id.
    SliderState* SliderHandler::GetSliderState()
    {
        return static_cast<SliderState*>(
            GUIUtility::GetStateObject(static_cast<System::Type*>(GetManagedSystemType(&SliderState::s_ManagedClass)), id));
    }

    void SliderHandler::StartDraggingWithValue(float dragStartValue)
    {
        SliderState* state = GetSliderState();
        state->dragStartPos = MousePosition();
        state->dragStartValue = dragStartValue;
        state->isDragging = true;
    }

    float SliderHandler::OnMouseDown()
    {
        Event* event = CurrentEvent();
        if (!Contains(position, event->get_mousePosition()) || IsEmptySlider())
            return currentValue;
        // The static fields of GUI are accessed directly below, so its class initialisation has to
        // have run first.
        EnsureManagedClassInitialized(&GUI::s_ManagedClass);
        GUI::troughSide = 0;
        GUIUtility::set_hotControl(id);
        event->Use();
        if (Contains(ThumbSelectionRect(), event->get_mousePosition()))
        {
            // Grabbing the thumb changes nothing yet, so the old value is returned and the changed
            // flag stays as it was.
            StartDraggingWithValue(ClampedCurrentValue());
            return currentValue;
        }
        const bool paging = SupportsPageMovements();
        // Without pixels per value there is no value under the mouse.
        if (!paging && PixelsPerValue() == 0.0f)
            return currentValue;
        GUI::set_changed(true);
        if (paging)
        {
            // Clearing the flag makes OnMouseDrag ignore this press, so only page steps move the
            // value. The first repeat waits 250 ms, later ones 30 ms, and the stored side lets
            // repaints notice that the thumb has passed the mouse.
            GetSliderState()->isDragging = false;
            GUI::nextRepeatTime = GUIRepeatTimeAfter(System::DateTime::get_Now(), 250);
            GUI::troughSide = CurrentScrollTroughSide();
            return PageMovementValue();
        }
        const float value = ValueForMousePosition();
        // The drag starts from the unclamped value, so the offset between mouse and value holds
        // even when the press lands beyond the limits.
        StartDraggingWithValue(value);
        return ClampValue(value);
    }

    float SliderHandler::OnMouseDrag()
    {
        if (GUIUtility::get_hotControl() != id)
            return currentValue;
        SliderState* state = GetSliderState();
        if (!state->isDragging)
            return currentValue;
        const float pixelsPerValue = PixelsPerValue();
        if (pixelsPerValue == 0.0f)
            return currentValue;
        GUI::set_changed(true);
        CurrentEvent()->Use();
        // Works from the press position and not from the last event, so clamping never builds up
        // an error: a mouse that overshoots and returns finds the thumb where it left it. A start
        // value of 40 and 20 pixels of movement at 2 per unit give 50.
        return ClampValue(state->dragStartValue + (MousePosition() - state->dragStartPos) / pixelsPerValue);
    }

    float SliderHandler::OnMouseUp()
    {
        if (GUIUtility::get_hotControl() == id)
        {
            CurrentEvent()->Use();
            GUIUtility::set_hotControl(0);
        }
        return currentValue;
    }

    float SliderHandler::OnRepaint()
    {
        slider->Draw(position, GUIContent::get_none(), id);
        if (!IsEmptySlider())
            thumb->Draw(ThumbRect(), GUIContent::get_none(), id);
        Event* event = CurrentEvent();
        if (GUIUtility::get_hotControl() != id || !Contains(position, event->get_mousePosition()) || IsEmptySlider())
            return currentValue;
        EnsureManagedClassInitialized(&GUI::s_ManagedClass);
        if (Contains(ThumbRect(), event->get_mousePosition()))
        {
            // Once paging has brought the thumb under the mouse, giving up the hot control ends
            // the repeats. A grabbed thumb has side 0 and stays hot.
            if (GUI::troughSide != 0)
                GUIUtility::set_hotControl(0);
            return currentValue;
        }
        GUI::InternalRepaintEditorWindow();
        const System::DateTime now = System::DateTime::get_Now();
        if (now.get_Ticks() < GUI::nextRepeatTime.get_Ticks())
            return currentValue;
        // Stops the thumb from paging back and forth around the mouse. It also turns away drags,
        // whose stored side is 0.
        if (CurrentScrollTroughSide() != GUI::troughSide)
            return currentValue;
        GUI::nextRepeatTime = GUIRepeatTimeAfter(now, 30);
        if (SupportsPageMovements())
        {
            GetSliderState()->isDragging = false;
            GUI::set_changed(true);
            return PageMovementValue();
        }
        return ClampedCurrentValue();
    }
}

// ---- registration -----------------------------------------------------------------------------

using namespace ZelkoEngine;

#define PUBLIC kManagedMethodPublic
// Self is the class being registered, so this works only inside a registration block, and only for
// a class with a single Ctor overload.
#define CTOR() ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::SliderState, IMGUI_MODULE, "ZelkoEngine", "SliderState", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(dragStartPos, kManagedFieldPublic) ZELKO_FIELD(dragStartValue, kManagedFieldPublic)
    ZELKO_FIELD(isDragging, kManagedFieldPublic)
    CTOR()
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::ScrollViewState, IMGUI_MODULE, "ZelkoEngine", "ScrollViewState", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(position, kManagedFieldPublic) ZELKO_FIELD(visibleRect, kManagedFieldPublic)
    ZELKO_FIELD(viewRect, kManagedFieldPublic) ZELKO_FIELD(scrollPosition, kManagedFieldPublic)
    ZELKO_FIELD(apply, kManagedFieldPublic)
    CTOR()
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_VALUE_TYPE(ZelkoEngine::SliderHandler, IMGUI_MODULE, "ZelkoEngine", "SliderHandler")
    ZELKO_FIELD(position, kManagedFieldPrivate) ZELKO_FIELD(currentValue, kManagedFieldPrivate)
    ZELKO_FIELD(size, kManagedFieldPrivate) ZELKO_FIELD(start, kManagedFieldPrivate) ZELKO_FIELD(end, kManagedFieldPrivate)
    ZELKO_FIELD(slider, kManagedFieldPrivate) ZELKO_FIELD(thumb, kManagedFieldPrivate)
    ZELKO_FIELD(horiz, kManagedFieldPrivate) ZELKO_FIELD(id, kManagedFieldPrivate)
    CTOR()
    ZELKO_METHOD(Handle, PUBLIC)
ZELKO_END_MANAGED_CLASS()

#undef CTOR
#undef PUBLIC
