/*
 * Keeps the windows of a display as records that outlive an event and runs their managed functions
 * at fixed points of it. DoWindow only records a declaration; CallWindow does the drawing and the
 * call in a window pass, under the colours, matrix and enabled flag recorded there. BeginWindows
 * gives an input event to at most one window, EndWindows lays out or draws the array, and
 * RepaintModalWindow draws the modal window. They share the GUIWindowState in the GUIState, whose
 * array order serves hit testing from the front and drawing from the back.
 */
#include "Modules/IMGUI/GUIWindows.h"
#include "Modules/IMGUI/GUIDrawTags.h"
#include <algorithm>
#include <cstring>
#include "Modules/IMGUI/GUIContent.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/IMGUI/IMGUIControls.h"
#include "Modules/IMGUI/IMGUIScriptingClasses.h"
#include "Modules/IMGUI/ObjectGUIState.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/UTF16String.h"

// One window: what its owner's last DoWindow gave, its place in the order and its own control-id
// list, so that ids inside a window do not depend on the behaviours around it.
struct GUIWindow
{
    GUIWindow() : title("", kMemUTF16String), tooltip("", kMemUTF16String) {}
    ~GUIWindow() { ReleaseHandles(); }

    // Lets go of the managed objects only: the rect, strings and order stay for the next
    // declaration. The destructor calls it too, so a destroyed window keeps no managed object
    // alive.
    void ReleaseHandles()
    {
        function.Release();
        style.Release();
        skin.Release();
    }

    int32_t id = 0;
    int32_t ownerInstanceID = 0;
    // CallWindow makes this the current id list while the window's function runs.
    // GetFocusedWindowGUIState hands out its address, which is good only until the window is
    // destroyed.
    ObjectGUIState objectState;
    Rectf rect;
    // -1 when new or clicked; the index in the order after sorting.
    int32_t order = -1;
    UTF16String title;
    UTF16String tooltip;
    int32_t image = 0;
    // Declared since the last Layout.
    bool used = false;
    // Moved by MoveWindow: the next DoWindow keeps the rect.
    bool moved = false;
    bool forceRect = false;
    // DoWindow takes these as strong handles. They survive a Layout event and are dropped at the
    // end of the other events.
    ScriptingGCHandle function;
    ScriptingGCHandle style;
    ScriptingGCHandle skin;
    // The GUI state at the moment of declaration, kept because the window runs in a separate pass,
    // when the state may hold other values.
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    ColorRGBAf backgroundColor = ColorRGBAf(1, 1, 1, 1);
    ColorRGBAf contentColor = ColorRGBAf(1, 1, 1, 1);
    Matrix4x4f matrix = Matrix4x4f::identity;
    int32_t enabled = 1;
};

// The windows of one display: the array front-most first; a modal window is kept apart.
struct GUIWindowState
{
    GUIWindowState() : windows(kMemEditorGui) {}
    // The list owns its windows, the modal one included, and deleting a window releases its
    // handles.
    ~GUIWindowState()
    {
        for (GUIWindow* window : windows)
            ZELKO_DELETE(window, kMemEditorGui);
        ZELKO_DELETE(modal, kMemEditorGui);
    }
    // Pointers, so that sorting or growing the array moves no record and a GUIWindow* stays valid
    // across both.
    dynamic_array<GUIWindow*> windows;
    // An id rather than a pointer, so it cannot dangle when the window goes; FindWindow turns it
    // back into a window or null.
    int32_t focusedWindow = -1;
    // Set when a window enters or leaves the array, which puts the sort off to the next
    // BeginWindows or Layout pass.
    bool orderChanged = false;
    // Set only while CallWindow is running a window; DoWindow refuses declarations during that
    // time.
    GUIWindow* current = nullptr;
    GUIWindow* modal = nullptr;
};

namespace
{
bool Contains(const Rectf& rect, float x, float y)
{
    // The left and top edges are inside, the right and bottom ones are not: with x 10 and width
    // 100, 10 is a hit and 110 is a miss. Touching windows therefore never share a point, and an
    // empty rect holds none.
    return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
}

// The modal slot is searched last. DoWindow looks here before it creates a window, so an id
// belongs to one window at most.
GUIWindow* FindWindow(const GUIWindowState& windows, int32_t id)
{
    for (GUIWindow* window : windows.windows)
        if (window->id == id)
            return window;
    return windows.modal != nullptr && windows.modal->id == id ? windows.modal : nullptr;
}

// Makes the order dense again from 0. With A, B, C at 0, 1, 2, a click on C sets it to -1 and the
// sort gives C 0, A 1, B 2. Windows that share -1 come out in no defined order among themselves.
void SortWindows(GUIWindowState& windows)
{
    std::sort(windows.windows.begin(), windows.windows.end(),
              [](const GUIWindow* a, const GUIWindow* b) { return a->order < b->order; });
    for (size_t i = 0; i < windows.windows.size(); ++i)
        windows.windows[i]->order = int32_t(i);
    windows.orderChanged = false;
}

// The native style behind a managed GUIStyle, or null.
const GUIStyle* NativeStyle(ScriptingObjectPtr managedStyle)
{
    if (managedStyle == nullptr)
        return nullptr;
    // The native pointer is read directly from 16 bytes into the managed object, so this offset
    // must follow any change in that object's layout.
    return *reinterpret_cast<GUIStyle* const*>(reinterpret_cast<const char*>(managedStyle) + 16);
}

bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Compares bits, not values: 0 and -0 count as different. That costs WindowUnderMouse only a
    // needless change of matrix.
    return std::memcmp(&a, &b, sizeof(Matrix4x4f)) == 0;
}

// A window's title is declared again at every event and nearly never changes: the copy keeps its
// buffer while the units are the same.
void AssignIfChanged(UTF16String& to, const UTF16String& from)
{
    if (to.length == from.length && (from.length == 0 || std::memcmp(to.data, from.data, size_t(from.length) * sizeof(uint16_t)) == 0))
        return;
    to = from;
}

// A strong reference to object: one already held to the same object is kept rather than
// released and taken again.
void HoldStrong(ScriptingGCHandle& handle, ScriptingObjectPtr object)
{
    // A weak handle to the same object is replaced, as it would not keep the object alive until
    // the window runs.
    if (handle.HasTarget() && handle.GetWeakness() == kGCHandleStrong && handle.Resolve() == object)
        return;
    handle.Release();
    handle.AcquireStrong(object);
}

// Points an empty string that owns nothing at the units of text, for a content that lives no
// longer than text.
void Borrow(UTF16String& view, const UTF16String& text)
{
    // A string with its own buffer would lose track of it when data is overwritten below.
    Assert(!view.owns);
    view.data = text.data;
    view.length = text.length;
}

// The window the mouse is over: the modal one when it is inside it, else the front-most whose
// rect holds the mouse as re-expressed under that window's GUI matrix.
GUIWindow* WindowUnderMouse(GUIState& state)
{
    GUIWindowState& windows = *state.m_Windows;
    InputEvent& event = state.GetCurrentEvent();
    if (windows.modal != nullptr && Contains(windows.modal->rect, event.mousePosition[0], event.mousePosition[1]))
        return windows.modal;
    // Testing a window under another matrix changes the clip state itself, so the matrix is kept
    // here and put back after the loop.
    const Matrix4x4f saved = state.m_ClipState.m_Matrix;
    GUIWindow* found = nullptr;
    bool changed = false;
    for (GUIWindow* window : windows.windows)
    {
        if (SameMatrix(window->matrix, saved))
        {
            if (Contains(window->rect, event.mousePosition[0], event.mousePosition[1]))
                found = window;
        }
        else
        {
            // SetMatrix rewrites the mouse position of the event it is given. A copy keeps the
            // real event unchanged for the next window and for the caller.
            InputEvent copy(event);
            GUIClip::SetMatrix(state.m_ClipState, copy, window->matrix);
            changed = true;
            if (Contains(window->rect, copy.mousePosition[0], copy.mousePosition[1]))
                found = window;
        }
        // The array runs front to back, so the first hit is the visible one.
        if (found != nullptr)
            break;
    }
    if (changed)
    {
        InputEvent copy(event);
        GUIClip::SetMatrix(state.m_ClipState, copy, saved);
    }
    return found;
}

// Chooses the window that gets the event before the behaviours do, and updates focus, order, hover
// and the used flags on the way. Null means that no window is called in this pass.
GUIWindow* FindWindowForEvent(GUIState& state, bool ignoreModal)
{
    GUIWindowState& windows = *state.m_Windows;
    GUIWindow* modal = !ignoreModal ? windows.modal : nullptr;
    switch (state.GetCurrentEvent().type)
    {
        case InputEvent::kMouseDown:
        {
            // Focus is dropped before the search, so a press outside all windows leaves none
            // focused.
            windows.focusedWindow = -1;
            GUIWindow* window = modal != nullptr ? modal : WindowUnderMouse(state);
            if (window == nullptr)
                return nullptr;
            // Below every sorted index, so the sort brings the pressed window to the front. The
            // pointer stays valid because only the array's pointers move.
            window->order = -1;
            windows.focusedWindow = window->id;
            SortWindows(windows);
            return window;
        }
        case InputEvent::kMouseUp:
        case InputEvent::kMouseMove:
        case InputEvent::kMouseDrag:
            if (modal != nullptr)
                return modal;
            // While a control is hot the focused window keeps receiving the mouse, even outside
            // its rect; a drag that leaves the window is not lost to the one beneath it.
            return state.GetHotControl() != 0 ? FindWindow(windows, windows.focusedWindow) : WindowUnderMouse(state);
        case InputEvent::kScrollWheel:
        case InputEvent::kDragUpdated:
        case InputEvent::kDragPerform:
        case 15:
            return modal != nullptr ? modal : WindowUnderMouse(state);
        case InputEvent::kRepaint:
            // Behaviours may show hover only where no window covers the mouse, and not at all
            // under a modal window. Drawing is left to EndWindows, hence the null.
            state.m_GlobalState->m_HoverAllowed = modal != nullptr ? 0 : (WindowUnderMouse(state) == nullptr ? 1 : 0);
            return nullptr;
        case InputEvent::kLayout:
            // Starts the check for abandoned windows: DoWindow sets the flag again during this
            // Layout, and EndWindows destroys those still without it.
            for (GUIWindow* window : windows.windows)
                window->used = false;
            if (!ignoreModal && windows.modal != nullptr)
                windows.modal->used = false;
            return nullptr;
        default:
            return modal != nullptr ? modal : FindWindow(windows, windows.focusedWindow);
    }
}

// What the windows' passes change in the state and put back afterwards.
struct SavedWindowPassState
{
    explicit SavedWindowPassState(GUIState& s)
        : state(s), matrix(s.m_ClipState.m_Matrix), color(s.m_Color), backgroundColor(s.m_BackgroundColor),
          contentColor(s.m_ContentColor), enabled(s.m_Enabled)
    {
    }
    // Nothing calls this automatically. A return added between construction and Restore would
    // leave the last window's matrix and colours in place for the code that follows.
    void Restore()
    {
        GUIClip::SetMatrix(state.m_ClipState, state.GetCurrentEvent(), matrix);
        state.m_Color = color;
        state.m_BackgroundColor = backgroundColor;
        state.m_ContentColor = contentColor;
        state.m_Enabled = enabled;
    }
    GUIState& state;
    Matrix4x4f matrix;
    ColorRGBAf color, backgroundColor, contentColor;
    int32_t enabled;
};

// Runs one window: its recorded state goes in, the frame is drawn at Repaint, then the managed
// function is called inside the window's clip and id list. Colours, matrix and enabled flag are
// left changed, so the calling pass must restore them.
void CallWindow(GUIState& state, GUIWindow& window)
{
    // The window's frame and function are its owner's drawing.
    const GUIDrawerScope drawer(window.ownerInstanceID);
    GUIWindowState& windows = *state.m_Windows;
    InputEvent& event = state.GetCurrentEvent();
    state.m_Color = window.color;
    state.m_BackgroundColor = window.backgroundColor;
    state.m_ContentColor = window.contentColor;
    state.m_Enabled = window.enabled;
    // Has to come before the mouse test, since it re-expresses the event's mouse position in the
    // space of window.rect.
    GUIClip::SetMatrix(state.m_ClipState, event, window.matrix);
    windows.current = &window;
    const bool mouseInside = Contains(window.rect, event.mousePosition[0], event.mousePosition[1]);
    if (event.type == InputEvent::kRepaint && mouseInside)
        state.m_CanvasGUIState.m_IsMouseUsed = 1;
    const int32_t savedFocus = state.m_HasKeyboardFocus;
    const bool focused = windows.focusedWindow == window.id;
    // A window has keyboard focus only if the GUI around it had it and the window is the focused
    // one.
    state.m_HasKeyboardFocus = savedFocus != 0 && focused ? 1 : 0;
    if (event.type == InputEvent::kRepaint)
        if (const GUIStyle* style = NativeStyle(window.style.Resolve()))
        {
            // The window's own strings outlive the draw: the content borrows them.
            GUIContent title;
            Borrow(title.m_Text, window.title);
            Borrow(title.m_Tooltip, window.tooltip);
            title.m_Image = window.image;
            style->Draw(state, window.rect, title, mouseInside, false, focused, false);
        }
    GUIClip::Push(state.m_ClipState, event, window.rect, Vector2f(0, 0), Vector2f(0, 0), false);
    // BeginOnGUI switches to the window's id list; the surrounding list is put back after EndOnGUI
    // so that its ids go on undisturbed.
    ObjectGUIState* savedObjectState = state.m_ObjectGUIState;
    state.BeginOnGUI(window.objectState);
    ScriptingExceptionPtr exception = nullptr;
    GUIProxy::CallWindowDelegate(window.function.Resolve(), window.id, window.ownerInstanceID, window.skin.Resolve(),
                                 window.forceRect ? 1 : 0, window.rect.width, window.rect.height, window.style.Resolve(),
                                 &exception);
    state.m_HasKeyboardFocus = windows.focusedWindow == window.id ? 1 : 0;
    // Only an exception that the managed side does not claim is logged. Either way the code runs
    // on, so the clip, id list and focus are unwound after a failed function too.
    if (exception != nullptr && !IMGUIScriptingProxy::EndGUIFromException(exception))
        LogScriptingException(exception, window.ownerInstanceID, "");
    state.EndOnGUI();
    state.m_ObjectGUIState = savedObjectState;
    // The event is fetched again because managed code may have replaced it during the call.
    GUIClip::Pop(state.m_ClipState, state.GetCurrentEvent());
    windows.current = nullptr;
    state.m_HasKeyboardFocus = savedFocus;
}

// A window is called only while its owner's GUI code keeps its function.
void CallIfDeclared(GUIState& state, GUIWindow* window)
{
    // Accepting null lets callers pass on a search result or the modal slot without a test.
    if (window != nullptr && window->function.HasTarget())
        CallWindow(state, *window);
}

void ReleaseAllHandles(GUIWindowState& windows)
{
    for (GUIWindow* window : windows.windows)
        window->ReleaseHandles();
    if (windows.modal != nullptr)
        windows.modal->ReleaseHandles();
}
}

void DestroyGUIWindowState(GUIWindowState* windows)
{
    ZELKO_DELETE(windows, kMemEditorGui);
}

void BeginWindows(GUIState& state, bool resetClip, bool ignoreModal)
{
    if (state.m_Windows == nullptr)
        return;
    GUIWindowState& windows = *state.m_Windows;
    SavedWindowPassState saved(state);
    InputEvent& event = state.GetCurrentEvent();
    if (resetClip)
        GUIClip::Begin(state.m_ClipState, event);
    // Hit testing relies on front-to-back order, and windows declared in the last event were
    // appended at the end.
    if (windows.orderChanged)
        SortWindows(windows);
    CallIfDeclared(state, FindWindowForEvent(state, ignoreModal));
    if (!ignoreModal && windows.modal != nullptr)
    {
        // Read after the window ran: an event it used has another type by now and stays used.
        const int32_t type = event.type;
        const bool mouse = type == InputEvent::kMouseUp || type == InputEvent::kMouseMove || type == InputEvent::kMouseDrag;
        // Hides the mouse from the behaviours behind a modal window. Release, move and drag still
        // pass while a control is hot, so one pressed before the modal window appeared can finish.
        if (type == InputEvent::kMouseDown || type == InputEvent::kScrollWheel || (mouse && state.GetHotControl() == 0))
            event.type = InputEvent::kIgnore;
    }
    // The caller's matrix must be back before the clip is closed.
    saved.Restore();
    if (resetClip)
        GUIClip::End(state.m_ClipState, state.GetCurrentEvent());
}

void EndWindows(GUIState& state, bool ignoreModal)
{
    if (state.m_Windows == nullptr)
        return;
    GUIWindowState& windows = *state.m_Windows;
    SavedWindowPassState saved(state);
    // Taken before any window runs, because a window function can change the event's type and the
    // branches below must agree on one.
    const int32_t type = state.GetCurrentEvent().type;
    if (type == InputEvent::kRepaint)
    {
        GUIWindow* under = windows.modal != nullptr ? windows.modal : WindowUnderMouse(state);
        // Back to front: the front-most window is drawn last.
        for (size_t i = windows.windows.size(); i-- > 0;)
        {
            // The size is read again at each step since window functions run in between; an index
            // beyond a shrunken list is skipped.
            if (i >= windows.windows.size())
                continue;
            GUIWindow* window = windows.windows[i];
            // Only the window under the mouse may show hover, so one that is covered there does
            // not light up.
            state.m_GlobalState->m_HoverAllowed = window == under && windows.modal == nullptr ? 1 : 0;
            CallIfDeclared(state, window);
        }
        // With a modal window still to be drawn, hover stays off until RepaintModalWindow allows
        // it.
        state.m_GlobalState->m_HoverAllowed = ignoreModal || windows.modal == nullptr ? 1 : 0;
    }
    else if (type == InputEvent::kLayout)
    {
        // Goes backwards because erase shifts later elements down: if 1 of 0, 1, 2 is unused, only
        // 2 moves, and it has already been checked.
        for (size_t i = windows.windows.size(); i-- > 0;)
            if (!windows.windows[i]->used)
            {
                ZELKO_DELETE(windows.windows[i], kMemEditorGui);
                windows.windows.erase(windows.windows.begin() + i);
                windows.orderChanged = true;
            }
        if (FindWindow(windows, windows.focusedWindow) == nullptr)
            windows.focusedWindow = -1;
        if (!ignoreModal && windows.modal != nullptr && !windows.modal->used)
            ZELKO_DELETE(windows.modal, kMemEditorGui);
        // Closes the gaps left by destroyed windows and places new ones before any function is
        // called.
        if (windows.orderChanged)
            SortWindows(windows);
        if (!ignoreModal)
            CallIfDeclared(state, windows.modal);
        for (size_t i = 0; i < windows.windows.size(); ++i)
            CallIfDeclared(state, windows.windows[i]);
    }
    saved.Restore();
    // Handles survive Layout because the next BeginWindows runs before the owners declare again
    // and can call only a window whose function is held. With a modal window present the release
    // is left to RepaintModalWindow, which still needs that window's function.
    if (type != InputEvent::kLayout && (ignoreModal || windows.modal == nullptr))
        ReleaseAllHandles(windows);
}

void RepaintModalWindow(GUIState& state)
{
    if (state.m_Windows == nullptr)
        return;
    GUIWindowState& windows = *state.m_Windows;
    const int32_t type = state.GetCurrentEvent().type;
    if (type == InputEvent::kRepaint)
    {
        state.m_GlobalState->m_HoverAllowed = 1;
        SavedWindowPassState saved(state);
        CallIfDeclared(state, windows.modal);
        saved.Restore();
    }
    // Does the release that EndWindows puts off while a modal window exists, and does so for
    // events other than Repaint too.
    if (type != InputEvent::kLayout)
        ReleaseAllHandles(windows);
}

bool HasModalWindow(const GUIState& state)
{
    return state.m_Windows != nullptr && state.m_Windows->modal != nullptr;
}

ObjectGUIState* GetFocusedWindowGUIState(GUIState& state)
{
    if (state.m_Windows == nullptr)
        return nullptr;
    GUIWindow* window = FindWindow(*state.m_Windows, state.m_Windows->focusedWindow);
    return window != nullptr ? &window->objectState : nullptr;
}

int32_t GetCurrentGUIWindowID(const GUIState& state)
{
    return state.m_Windows != nullptr && state.m_Windows->current != nullptr ? state.m_Windows->current->id : -1;
}

int32_t GetFocusedGUIWindowID(const GUIWindowState* windows)
{
    return windows != nullptr ? windows->focusedWindow : -1;
}

size_t GetGUIWindowCount(const GUIWindowState* windows)
{
    return windows != nullptr ? windows->windows.size() + (windows->modal != nullptr ? 1 : 0) : 0;
}

void ReleaseWindowHandles(GUIState& state)
{
    if (state.m_Windows != nullptr)
        ReleaseAllHandles(*state.m_Windows);
}

namespace IMGUI
{
    Rectf DoWindow(GUIState& state, int32_t id, int32_t ownerInstanceID, const Rectf& clientRect,
                   ScriptingObjectPtr function, const GUIContent& title, ScriptingObjectPtr style,
                   ScriptingObjectPtr skin, bool forceRect, bool isModal)
    {
        if (state.m_Windows == nullptr)
            state.m_Windows = ZELKO_NEW(GUIWindowState, kMemEditorGui)();
        GUIWindowState& windows = *state.m_Windows;
        // The list must not change while one of its windows is running, so a nested declaration is
        // turned away before anything is touched.
        ZELKO_FAIL_IF(windows.current != nullptr, Rectf(0, 0, 0, 0),
                      "GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in a OnGUI code path.");
        GUIWindow* window = FindWindow(windows, id);
        if (window == nullptr)
        {
            // Checked before the allocation, so a refused window leaves no record behind.
            ZELKO_FAIL_IF(isModal && windows.modal != nullptr, clientRect, "You cannot show two modal windows at once");
            window = ZELKO_NEW(GUIWindow, kMemEditorGui)();
            window->id = id;
            window->ownerInstanceID = ownerInstanceID;
            window->order = -1;
            if (isModal)
                windows.modal = window;
            else
            {
                windows.windows.push_back(window);
                windows.orderChanged = true;
            }
        }
        else if (isModal && window != windows.modal)
        {
            if (windows.modal == nullptr)
            {
                // The window is not in the empty modal slot, so FindWindow got it from the array
                // and the find succeeds. Taking it out keeps it from being drawn twice.
                windows.windows.erase(std::find(windows.windows.begin(), windows.windows.end(), window));
                windows.modal = window;
                windows.orderChanged = true;
            }
            else
                ErrorString("Attempting to show modal windows at once; the newer windows will not be modal");
        }
        // A moved rect outlasts one declaration. If the owner still passes x 10 after a move to x
        // 50, this call returns 50; from the next one on the owner's value counts again.
        if (window->moved)
            window->moved = false;
        else
            window->rect = clientRect;
        window->ownerInstanceID = ownerInstanceID;
        AssignIfChanged(window->title, title.m_Text);
        AssignIfChanged(window->tooltip, title.m_Tooltip);
        window->image = title.m_Image;
        HoldStrong(window->function, function);
        HoldStrong(window->style, style);
        HoldStrong(window->skin, skin);
        window->used = true;
        window->enabled = state.m_Enabled;
        window->color = state.m_Color;
        window->backgroundColor = state.m_BackgroundColor;
        window->contentColor = state.m_ContentColor;
        window->matrix = state.m_ClipState.m_Matrix;
        window->forceRect = forceRect;
        return window->rect;
    }

    Rectf GetWindowRect(GUIState& state, int32_t id)
    {
        const GUIWindow* window = state.m_Windows != nullptr ? FindWindow(*state.m_Windows, id) : nullptr;
        return window != nullptr ? window->rect : Rectf(0, 0, 0, 0);
    }

    void MoveWindow(GUIState& state, int32_t id, const Rectf& rect)
    {
        GUIWindow* window = state.m_Windows != nullptr ? FindWindow(*state.m_Windows, id) : nullptr;
        if (window == nullptr)
            return;
        // An unchanged rect must not set the flag, or the next DoWindow would ignore a new client
        // rect from the owner.
        if (window->rect.x != rect.x || window->rect.y != rect.y || window->rect.width != rect.width ||
            window->rect.height != rect.height)
        {
            window->rect = rect;
            window->moved = true;
        }
    }
}
