// The GUI's scrolling and grid controls: scroll views (begin and end, the wheel), the scrollbars
// with their auto-repeating end buttons, and the selection grid. Registered with the rest of GUI.
#include <algorithm>
#include <cmath>
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/GUIControlSupport.h"
#include "ScriptingAPI/IMGUIModule/GUILayoutUtility.h"
#include "ScriptingAPI/IMGUIModule/GUIUtility.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "ScriptingAPI/IMGUIModule/SliderHandler.h"

namespace ZelkoEngine
{
    namespace
    {
        // Units scrolled per unit of wheel delta, used in EndScrollView: a delta of 3 moves the
        // view by 60.
        constexpr float kScrollWheelStep = 20.0f;
        // Change in the scrollbar's value for one step of an end button. Scroller gives it a sign
        // to suit the direction of the range.
        constexpr float kScrollerButtonStep = 10.0f;

        using namespace GUIControlSupport;

        // The class library's clamp: below the minimum gives the minimum, else above the maximum the
        // maximum (so an empty range yields its minimum).
        float ClampValue(float value, float min, float max)
        {
            // The minimum is tested first. Scroller subtracts the handle size from the larger end
            // before it calls this, so with a range of 0 to 200 and a size of 84 a value of 130
            // comes back as 116.
            if (value < min)
                return min;
            return value > max ? max : value;
        }

        // Nearest whole number, halves to the even neighbour (the default rounding mode).
        float RoundEven(float value) { return std::nearbyint(value); }

        // Takes ids in the order a real scrollbar does: one for the slider, then one for each end
        // button. BeginScrollView calls it when a bar is not run, because a differing number of
        // ids would shift the ids of the controls that follow.
        void TakeScrollbarIDs()
        {
            GUIUtility::GetControlID(GUI::sliderHint, int32_t(FocusType::Passive));
            GUIUtility::GetControlID(GUI::repeatButtonHint, int32_t(FocusType::Passive));
            GUIUtility::GetControlID(GUI::repeatButtonHint, int32_t(FocusType::Passive));
        }

        // Finds a scrollbar part by name: the bar style's own name with the suffix appended,
        // looked up in the current skin. A custom bar style therefore needs matching part styles
        // in that skin, not just a style of its own.
        GUIStyle* PartStyle(GUIStyle* style, const char* suffix)
        {
            ManagedString* name = System::StringOperations::Concat(
                NonNull(style).get_name(), NewManagedString(suffix, int32_t(std::char_traits<char>::length(suffix))));
            return Skin().GetStyle(name);
        }

        // The side is passed as a pointer to a RectOffset getter, so one helper serves the four
        // margins the grid code compares.
        int32_t MarginOf(GUIStyle* style, int32_t (RectOffset::*side)())
        {
            RectOffset* margin = NonNull(style).get_margin();
            return (margin->*side)();
        }
    }

    // ---- scroll views ---------------------------------------------------------------------------

    Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                 bool alwaysShowVertical)
    {
        GUISkin& skin = Skin();
        return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                               skin.get_horizontalScrollbar(), skin.get_verticalScrollbar(), skin.get_scrollView());
    }

    // Decides which bars are needed, runs them, and pushes the clip that shifts the contents. It
    // pushes onto both scrollViewStack and GUIClip, so each call needs a matching EndScrollView.
    // The caller should keep the returned position and pass it in next time, because the stored
    // state is overwritten with the argument on each call.
    Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                 bool alwaysShowVertical, GUIStyle* horizontalScrollbar, GUIStyle* verticalScrollbar,
                                 GUIStyle* background)
    {
        GUIUtility::RequireGuiPass();
        EnsureManagedClassInitialized(&s_ManagedClass);
        const int32_t id = GUIUtility::GetControlID(scrollViewHint, int32_t(FocusType::Passive));
        auto* state = static_cast<ScrollViewState*>(GUIUtility::GetStateObject(
            static_cast<System::Type*>(GetManagedSystemType(&ScrollViewState::s_ManagedClass)), id));
        // EndScrollView has no return value, so it leaves a wheel movement in the state and sets
        // this flag. The stored position replaces the caller's argument once, then the flag is
        // cleared so that later calls follow the caller again.
        if (state->apply)
        {
            scrollPosition = state->scrollPosition;
            state->apply = false;
        }
        // These fields are what EndScrollView works from: position for the hit test, the two
        // rectangles for the scroll limits. The scroll position is stored before the bars run, so
        // it is the incoming value, not the one returned below.
        state->position = position;
        state->scrollPosition = scrollPosition;
        state->viewRect = viewRect;
        // Starts at the full size of the view and shrinks below by the space each bar takes, in
        // step with clip.
        state->visibleRect = Rect{viewRect.m_XMin, viewRect.m_YMin, position.m_Width, position.m_Height};
        scrollViewStack->Push(state);

        Rect clip = position;
        Event& event = CurrentEvent();
        const int32_t type = event.get_type();
        if (type == int32_t(EventType::Layout))
        {
            // Both scrollbars' ids, so the ids after the view match in every event.
            TakeScrollbarIDs();
            TakeScrollbarIDs();
        }
        else if (type != int32_t(EventType::Used))
        {
            // Reached for events other than Layout and Used. In a Used event neither branch runs,
            // so no scrollbar ids are taken and the clip stays the whole position.
            GUIStyle& horizontal = NonNull(horizontalScrollbar);
            GUIStyle& vertical = NonNull(verticalScrollbar);
            bool needHorizontal = false;
            // A lambda because the need for the horizontal bar can show up at two points. The
            // space lost is the bar's fixed height plus its top margin: a height of 15 and a
            // margin of 1 take 16 from both clip and visibleRect.
            const auto takeHorizontal = [&] {
                needHorizontal = true;
                const float reduction = horizontal.get_fixedHeight() + float(horizontal.get_margin()->get_top());
                clip.m_Height -= reduction;
                state->visibleRect.m_Height -= reduction;
            };
            // The horizontal test comes first, against the full width. The height it takes can in
            // turn make the vertical bar necessary: for a 100 by 100 position, a 200 by 95 view
            // and bars taking 16, the height left is 84, so 95 no longer fits.
            if (alwaysShowHorizontal || viewRect.m_Width > clip.m_Width)
                takeHorizontal();
            bool needVertical = false;
            if (alwaysShowVertical || viewRect.m_Height > clip.m_Height)
            {
                needVertical = true;
                // Width taken by the vertical bar. With a 100 by 100 position, a 95 by 200 view
                // and bars taking 16, the 95 fitted at first but not in the remaining 84, so the
                // horizontal bar is added after all and the clip becomes 84 by 84.
                const float reduction = vertical.get_fixedWidth() + float(vertical.get_margin()->get_left());
                clip.m_Width -= reduction;
                state->visibleRect.m_Width -= reduction;
                // The vertical bar's width can make the view wider than what is left of the clip.
                if (!needHorizontal && viewRect.m_Width > clip.m_Width)
                    takeHorizontal();
            }
            // Drawn over the whole position, before the bars and before the clip is pushed, so it
            // lies beneath both. The fourth argument is true only when both bars are needed.
            if (type == int32_t(EventType::Repaint) && background != GUIStyle::get_none())
                NonNull(background).Draw(position, Contains(position, event.get_mousePosition()), false,
                                         needHorizontal && needVertical, false);

            // A style of none hides the bar without stopping the scrolling; the else branch then
            // keeps the position within limits.
            if (needHorizontal && horizontalScrollbar != GUIStyle::get_none())
            {
                const float height = horizontal.get_fixedHeight();
                // The bar sits on the bottom edge of the position but is only as wide as the
                // reduced clip, so it stops short of the vertical bar. The size passed is capped
                // at the view's width, which keeps the upper limit in Scroller from falling below
                // 0. A clip of 84 over a view of 200 scrolls from 0 to 116.
                scrollPosition.x = HorizontalScrollbar(
                    Rect{position.m_XMin, position.m_YMin + position.m_Height - height, clip.m_Width, height},
                    scrollPosition.x, std::min(clip.m_Width, viewRect.m_Width), 0, viewRect.m_Width, horizontalScrollbar);
            }
            else
            {
                // The bar is not run, but its three ids are still taken so that later controls
                // keep theirs. With a real style this branch means the width fits, so the offset
                // returns to 0. With a style of none the offset is kept and clamped: a view of 200
                // in a position of 100 allows 0 to 100.
                TakeScrollbarIDs();
                scrollPosition.x = horizontalScrollbar != GUIStyle::get_none()
                                       ? 0
                                       : ClampValue(scrollPosition.x, 0, std::max(viewRect.m_Width - position.m_Width, 0.0f));
            }
            if (needVertical && verticalScrollbar != GUIStyle::get_none())
            {
                const float width = vertical.get_fixedWidth();
                // Placed to the right of the reduced clip, after the bar's left margin, and only
                // as tall as the clip, so the corner stays free when both bars show.
                scrollPosition.y = VerticalScrollbar(
                    Rect{clip.m_XMin + clip.m_Width + float(vertical.get_margin()->get_left()), clip.m_YMin, width,
                         clip.m_Height},
                    scrollPosition.y, std::min(clip.m_Height, viewRect.m_Height), 0, viewRect.m_Height, verticalScrollbar);
            }
            else
            {
                // Same rule as for the horizontal axis: take the ids, then reset to 0 or clamp
                // depending on whether the style is none.
                TakeScrollbarIDs();
                scrollPosition.y = verticalScrollbar != GUIStyle::get_none()
                                       ? 0
                                       : ClampValue(scrollPosition.y, 0, std::max(viewRect.m_Height - position.m_Height, 0.0f));
            }
        }
        // Uses the position as changed by the bars, so a dragged handle moves the contents in the
        // same event. The offset also cancels the view's origin: a scroll of 30 with the view
        // starting at 10 gives -40. Only the offset is rounded to whole units; the returned
        // position keeps its fraction.
        GUIClip::Push(clip,
                      Vector2{RoundEven(-scrollPosition.x - viewRect.m_XMin), RoundEven(-scrollPosition.y - viewRect.m_YMin)},
                      Vector2{0, 0}, false);
        return scrollPosition;
    }

    void GUI::EndScrollView() { EndScrollView(true); }

    // Undoes the two pushes of BeginScrollView, then handles the wheel. Because it runs after the
    // contents, an inner scroll view gets the wheel first, and once that view has used the event
    // the type test here fails for the outer one.
    void GUI::EndScrollView(bool handleScrollWheel)
    {
        GUIUtility::RequireGuiPass();
        EnsureManagedClassInitialized(&s_ManagedClass);
        // An empty stack raises the stack's invalid-operation exception here.
        ManagedObject* top = scrollViewStack->Peek();
        if (top == nullptr || top->klass != &ScrollViewState::s_ManagedClass)
            RaiseManagedExceptionByName("System", "InvalidCastException", "the top of the scroll-view stack is no scroll view");
        auto* state = static_cast<ScrollViewState*>(top);
        // The view's clip comes off before the hit test, since state->position was given in the
        // coordinates outside that clip.
        GUIClip::Pop();
        scrollViewStack->Pop();
        Event& event = CurrentEvent();
        // Both stacks are already popped here, so this early return leaves them balanced.
        if (!handleScrollWheel || event.get_type() != int32_t(EventType::ScrollWheel) ||
            !Contains(state->position, event.get_mousePosition()))
            return;
        const Vector2 delta = event.get_delta();
        Vector2& scroll = state->scrollPosition;
        // The order of min and max matters when the contents fit. A view of 50 in a visible width
        // of 84 gives a limit of -34, and the outer max turns that into 0. Otherwise the limit
        // holds: from 100, a delta of 3 asks for 160 but stops at 116 for a view of 200 and a
        // visible width of 84.
        scroll.x = std::max(std::min(scroll.x + delta.x * kScrollWheelStep, state->viewRect.m_Width - state->visibleRect.m_Width), 0.0f);
        scroll.y = std::max(std::min(scroll.y + delta.y * kScrollWheelStep, state->viewRect.m_Height - state->visibleRect.m_Height), 0.0f);
        // Hands the new position to the next BeginScrollView that gets the same state. The event
        // is used even if the view was already at its limit, so the wheel does not pass on to an
        // enclosing view.
        state->apply = true;
        event.Use();
    }

    // ---- scrollbars -----------------------------------------------------------------------------

    float GUI::HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle* style)
    {
        return Scroller(position, value, size, leftValue, rightValue, style, PartStyle(style, kGUIStyleThumbSuffix),
                        PartStyle(style, kGUIStyleLeftButtonSuffix), PartStyle(style, kGUIStyleRightButtonSuffix), true);
    }

    float GUI::VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue, GUIStyle* style)
    {
        return Scroller(position, value, size, topValue, bottomValue, style, PartStyle(style, kGUIStyleThumbSuffix),
                        PartStyle(style, kGUIStyleUpButtonSuffix), PartStyle(style, kGUIStyleDownButtonSuffix), false);
    }

    // Splits the rectangle into a slider between two end buttons, runs the three in turn, and
    // clamps the result. leftValue may be larger than rightValue, which reverses the direction.
    float GUI::Scroller(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle* slider,
                        GUIStyle* thumb, GUIStyle* leftButton, GUIStyle* rightButton, bool horizontal)
    {
        GUIUtility::RequireGuiPass();
        EnsureManagedClassInitialized(&s_ManagedClass);
        // This id serves the slider and also names the whole scrollbar in heldScrollerId, so both
        // end buttons share it.
        const int32_t id = GUIUtility::GetControlID(sliderHint, int32_t(FocusType::Passive), position);
        GUIStyle& first = NonNull(leftButton);
        GUIStyle& second = NonNull(rightButton);
        Rect sliderRect, firstRect, secondRect;
        if (horizontal)
        {
            // The buttons' fixed sizes decide the split. In a bar 100 wide starting at 0 with
            // buttons of 15, the slider covers 15 to 85 and the second button starts at 85. A
            // fixed width of 0 leaves that button no room.
            const float firstWidth = first.get_fixedWidth();
            const float secondWidth = second.get_fixedWidth();
            sliderRect = Rect{position.m_XMin + firstWidth, position.m_YMin, position.m_Width - firstWidth - secondWidth,
                              position.m_Height};
            firstRect = Rect{position.m_XMin, position.m_YMin, firstWidth, position.m_Height};
            secondRect = Rect{position.m_XMin + position.m_Width - secondWidth, position.m_YMin, secondWidth, position.m_Height};
        }
        else
        {
            const float firstHeight = first.get_fixedHeight();
            const float secondHeight = second.get_fixedHeight();
            sliderRect = Rect{position.m_XMin, position.m_YMin + firstHeight, position.m_Width,
                              position.m_Height - firstHeight - secondHeight};
            firstRect = Rect{position.m_XMin, position.m_YMin, position.m_Width, firstHeight};
            secondRect = Rect{position.m_XMin, position.m_YMin + position.m_Height - secondHeight, position.m_Width, secondHeight};
        }
        value = Slider(sliderRect, value, size, leftValue, rightValue, slider, thumb, horizontal, id);
        Event& event = CurrentEvent();
        // Read after the slider but before the buttons. If the type has turned to Used by the test
        // further down, one of the buttons took the release; a release taken by the slider does
        // not count.
        const bool wasMouseUp = event.get_type() == int32_t(EventType::MouseUp);
        // In a reversed range, such as 100 down to 0, the step is -10, so the first button's
        // subtraction raises the value towards leftValue.
        const float step = leftValue < rightValue ? kScrollerButtonStep : -kScrollerButtonStep;
        if (ScrollerRepeatButton(id, firstRect, leftButton))
            value -= step;
        if (ScrollerRepeatButton(id, secondRect, rightButton))
            value += step;
        // Ends the hold, so the next press on the same scrollbar steps at once instead of waiting
        // for the repeat time.
        if (wasMouseUp && event.get_type() == int32_t(EventType::Used))
            heldScrollerId = 0;
        // The value marks the near end of the handle, so the size comes off the larger end of the
        // range, whichever side that is.
        return leftValue < rightValue ? ClampValue(value, leftValue, rightValue - size)
                                      : ClampValue(value, rightValue, leftValue - size);
    }

    // Turns a held button into separate steps: true at once for a new press, then only when the
    // repeat time has passed. heldScrollerId and nextRepeatTime are shared by all scrollbars,
    // which works because one is held at a time.
    bool GUI::ScrollerRepeatButton(int32_t scrollerID, Rect rect, GUIStyle* style)
    {
        EnsureManagedClassInitialized(&s_ManagedClass);
        if (!DoRepeatButton(GUIContent::get_none(), style, int32_t(FocusType::Passive), rect))
            return false;
        const System::DateTime now = System::DateTime::get_Now();
        bool step = false;
        // A different id means a new press, whose first wait is longer (250) than the following
        // ones (30), so a short click gives a single step.
        if (heldScrollerId != scrollerID)
        {
            step = true;
            nextRepeatTime = GUIRepeatTimeAfter(now, 250);
        }
        else if (now.get_Ticks() >= nextRepeatTime.get_Ticks())
        {
            step = true;
            nextRepeatTime = GUIRepeatTimeAfter(now, 30);
        }
        heldScrollerId = scrollerID;
        // Asks for another repaint while the button is held, so the time test above runs again
        // even if the mouse is still.
        if (CurrentEvent().get_type() == int32_t(EventType::Repaint))
            InternalRepaintEditorWindow();
        return step;
    }

    // ---- the selection grid ---------------------------------------------------------------------

    int32_t GUI::SelectionGrid(Rect position, int32_t selected, ManagedArray* contents, int32_t xCount, GUIStyle* style)
    {
        // The style is settled here because it is then used for all four button roles. The final 0
        // asks for equal widths instead of widths measured from the contents.
        if (style == nullptr)
            style = Skin().get_button();
        return DoButtonGrid(position, selected, contents, nullptr, xCount, style, style, style, style, 0);
    }

    // Returns the index of the button just released, or selected unchanged. An index outside the
    // contents, such as -1, is allowed and simply highlights nothing.
    int32_t GUI::DoButtonGrid(Rect position, int32_t selected, ManagedArray* contents, ManagedArray* controlNames,
                              int32_t xCount, GUIStyle* style, GUIStyle* firstStyle, GUIStyle* midStyle, GUIStyle* lastStyle,
                              int32_t buttonSize)
    {
        GUIUtility::RequireGuiPass();
        EnsureManagedClassInitialized(&s_ManagedClass);
        const int32_t count = contents != nullptr ? contents->length : 0;
        if (count == 0)
            return selected;
        // Must come before the row count, which divides by xCount.
        if (xCount <= 0)
        {
            static const char kMessage[] = "You are trying to create a SelectionGrid with zero or less elements to be displayed "
                                           "in the horizontal direction. Set xCount to a positive value.";
            Debug::LogWarning(NewManagedString(kMessage, int32_t(sizeof(kMessage) - 1)));
            return selected;
        }
        GUIStyle& single = NonNull(style);
        // Rounds up: 7 buttons in rows of 3 give 2 full rows and 1 partial row, so 3.
        const int32_t rows = count / xCount + (count % xCount != 0 ? 1 : 0);
        const float horizontalSpacing = CalcTotalHorizSpacing(xCount, firstStyle, midStyle, lastStyle);
        // Neighbouring rows share one gap, the larger of the top and bottom margins. Three rows
        // with margins of 4 and 2 lose 8 in total.
        const float verticalSpacing =
            float(std::max(MarginOf(style, &RectOffset::get_top), MarginOf(style, &RectOffset::get_bottom)) * (rows - 1));
        // What remains after the gaps is shared equally: 320 wide with 20 of spacing and 3 columns
        // gives 100 each. A short last row keeps this width and does not stretch.
        float elementWidth = (position.m_Width - horizontalSpacing) / float(xCount);
        float elementHeight = (position.m_Height - verticalSpacing) / float(rows);
        // A fixed size in the style wins over the computed share, so the grid may then fill less
        // or more than position.
        if (single.get_fixedWidth() != 0)
            elementWidth = single.get_fixedWidth();
        if (single.get_fixedHeight() != 0)
            elementHeight = single.get_fixedHeight();
        ManagedArray* rects = CalcGridRects(position, contents, xCount, elementWidth, elementHeight, style, firstStyle,
                                            midStyle, lastStyle, false, buttonSize);

        Event& event = CurrentEvent();
        const bool enabled = get_enabled();
        GUIStyle* selectedStyle = nullptr;
        int32_t selectedID = 0;
        // A button that holds the mouse shows as hovered even when the GUI is disabled. With no
        // hot control the GUI must be enabled, and a hot control elsewhere suppresses the hover.
        const auto hover = [&](int32_t id, bool inside) {
            const int32_t hot = GUIUtility::get_hotControl();
            return inside && (hot == id || (enabled && hot == 0));
        };
        for (int32_t i = 0; i < count; ++i)
        {
            const Rect& rect = rects->At<Rect>(i);
            auto* content = contents->At<GUIContent*>(i);
            // Has to precede GetControlID, since the name goes to the next control. controlNames
            // needs an entry for each content.
            if (controlNames != nullptr)
                SetNextControlName(controlNames->At<ManagedString*>(i));
            const int32_t id = GUIUtility::GetControlID(buttonGridHint, int32_t(FocusType::Passive), rect);
            if (i == selected)
                selectedID = id;
            const bool inside = Contains(rect, event.get_mousePosition());
            switch (event.GetTypeForControl(id))
            {
                case int32_t(EventType::MouseDown):
                    if (inside)
                    {
                        GUIUtility::set_hotControl(id);
                        event.Use();
                    }
                    break;
                case int32_t(EventType::MouseDrag):
                    if (GUIUtility::get_hotControl() == id)
                        event.Use();
                    break;
                case int32_t(EventType::MouseUp):
                    // Only the hot control is checked, not the pointer, so a release outside the
                    // button still selects it. The change flag is set even if i was already
                    // selected, and the return skips the remaining buttons.
                    if (GUIUtility::get_hotControl() == id)
                    {
                        GUIUtility::set_hotControl(0);
                        event.Use();
                        set_changed(true);
                        return i;
                    }
                    break;
                case int32_t(EventType::Repaint):
                {
                    // Styles go by place in the whole list, and a lone button takes the plain
                    // style instead of the first one.
                    GUIStyle* buttonStyle = count == 1 ? style : i == 0 ? firstStyle : i == count - 1 ? lastStyle : midStyle;
                    // The selected button is only remembered here and drawn after the loop, so it
                    // lies on top of neighbours it overlaps.
                    if (i == selected)
                        selectedStyle = buttonStyle;
                    else
                        NonNull(buttonStyle).Draw(rect, content, hover(id, inside),
                                                  enabled && GUIUtility::get_hotControl() == id, false, false);
                    if (inside)
                    {
                        GUIUtility::set_mouseUsed(true);
                        ManagedString* tooltip = content != nullptr ? content->get_tooltip() : nullptr;
                        if (!System::StringOperations::IsNullOrEmpty(tooltip))
                            GUIStyle::SetMouseTooltip(tooltip, rect);
                    }
                    break;
                }
                default:
                    break;
            }
        }
        // Set only during Repaint and only when the loop reached index selected, so the lookups by
        // selected below stay in range.
        if (selectedStyle != nullptr)
        {
            const Rect& rect = rects->At<Rect>(selected);
            selectedStyle->Draw(rect, contents->At<GUIContent*>(selected),
                                hover(selectedID, Contains(rect, event.get_mousePosition())),
                                enabled && GUIUtility::get_hotControl() == selectedID, true, false);
        }
        return selected;
    }

    // Sums the gaps in a full row, each the larger of the two margins that face each other. With 5
    // columns, first right 4, middle left 2 and right 3, and last left 1, the end gaps are 4 and 3
    // and the two inner gaps 3 each, 13 in all.
    float GUI::CalcTotalHorizSpacing(int32_t xCount, GUIStyle* firstStyle, GUIStyle* midStyle, GUIStyle* lastStyle)
    {
        if (xCount < 2)
            return 0;
        if (xCount == 2)
            return float(std::max(MarginOf(firstStyle, &RectOffset::get_right), MarginOf(lastStyle, &RectOffset::get_left)));
        // Gap between two middle buttons. A row has xCount - 3 of these, so with 3 columns the
        // term drops out.
        const int32_t internal = std::max(MarginOf(midStyle, &RectOffset::get_left), MarginOf(midStyle, &RectOffset::get_right));
        return float(std::max(MarginOf(firstStyle, &RectOffset::get_right), MarginOf(midStyle, &RectOffset::get_left)) +
                     std::max(MarginOf(midStyle, &RectOffset::get_right), MarginOf(lastStyle, &RectOffset::get_left)) +
                     internal * (xCount - 3));
    }

    // Lays the buttons out left to right, row by row, with a running x and y, and returns one Rect
    // per content in the same order. Gaps follow the same larger-margin rule as
    // CalcTotalHorizSpacing.
    ManagedArray* GUI::CalcGridRects(Rect position, ManagedArray* contents, int32_t xCount, float elementWidth,
                                     float elementHeight, GUIStyle* style, GUIStyle* firstStyle, GUIStyle* midStyle,
                                     GUIStyle* lastStyle, bool addBorders, int32_t buttonSize)
    {
        const int32_t count = contents->length;
        ManagedArray* rects = NewManagedArray(ManagedClassOf<Rect>::Get(), count);
        float x = position.m_XMin;
        float y = position.m_YMin;
        GUIStyle* current = count == 1 ? style : firstStyle;
        int32_t column = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            // A buttonSize of 0 gives each button the shared width; otherwise each is measured
            // from its own content in its own style.
            const float width = buttonSize == 0 ? elementWidth : NonNull(current).CalcSize(contents->At<GUIContent*>(i)).x;
            Rect rect{x, y, width, elementHeight};
            if (addBorders)
                rect = NonNull(current).get_margin()->Add(rect);
            // Both edges are rounded, not the width, so buttons that touch still touch afterwards.
            // From 33.4 with a width of 33.3 the edges become 33 and 67, a width of 34. The
            // running x stays unrounded, so errors do not add up along the row.
            const float left = RoundEven(rect.m_XMin);
            rect.m_Width = RoundEven(rect.m_XMin + rect.m_Width) - left;
            rect.m_XMin = left;
            rects->At<Rect>(i) = rect;

            // The style of button i + 1 is needed now, because its left margin helps decide the
            // gap before it.
            GUIStyle* next = i == count - 2 || i == xCount - 2 ? lastStyle : midStyle;
            x += width + float(std::max(MarginOf(current, &RectOffset::get_right), MarginOf(next, &RectOffset::get_left)));
            // At the end of a row the advance of x is dropped and the next row starts again with
            // the first style. The row gap is the one DoButtonGrid subtracted, so without a fixed
            // height the rows fill position exactly.
            if (++column >= xCount)
            {
                column = 0;
                y += elementHeight + float(std::max(MarginOf(style, &RectOffset::get_top), MarginOf(style, &RectOffset::get_bottom)));
                x = position.m_XMin;
                next = firstStyle;
            }
            current = next;
        }
        return rects;
    }

    // ---- GUILayout ------------------------------------------------------------------------------

    int32_t GUILayout::SelectionGrid(int32_t selected, ManagedArray* texts, int32_t xCount, GUIStyle* style,
                                     ManagedArray* options)
    {
        // The same contents array goes to the sizer and to the grid, so the rectangle is measured
        // from what is then drawn.
        ManagedArray* contents = GUIContent::Temp(texts);
        const Rect rect = GUILayoutUtility::GetGridRect(contents, xCount, style, options);
        return GUI::SelectionGrid(rect, selected, contents, xCount, style);
    }
}
