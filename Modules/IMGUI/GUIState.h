#pragma once
// The per-display state of the immediate-mode GUI and the record all displays share. One
// GUIState per display (eight) lives from module start to module cleanup; the GUI code of a
// behaviour or window reads and writes the state of the display being dispatched (GetGUIState).
// Control IDs stay stable from event to event as long as GUI code asks in the same order; the
// hot control is shared by all displays, the keyboard control is per display. Main thread only.
#include <cstdint>
#include "Modules/IMGUI/GUIClip.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

struct ObjectGUIState;
struct GUIWindowState;
class UTF16String;

constexpr int kGUIDisplayCount = 8;
// The context-click event's type, which the input queue's record has no name for.
constexpr int32_t kContextClickType = 16;

// The focus type of a control id request: focusable for keyboard navigation when odd or above 2.
inline bool IsKeyboardFocusable(int32_t focusType)
{
    return (focusType & 1) != 0 || focusType > 2;
}

// Control names given with SetNameOfNextControl: name -> {control id, window id}, ordered by name.
struct GUINamedControls;
GUINamedControls* CreateGUINamedControls();
void DestroyGUINamedControls(GUINamedControls* controls);
// Removes the first entry holding id, then sets name's entry.
void SetGUINamedControl(GUINamedControls& controls, const core::string& name, int32_t id, int32_t windowID);
// -1 when the name is not set.
int32_t GetGUINamedControl(const GUINamedControls& controls, const core::string& name);

struct GUIGlobalState
{
    int32_t m_NextControlID = 1;
    int32_t m_HotControl = 0;
    uint8_t m_HoverAllowed = 1;
    uint8_t m_GUIDisabled = 0;
};

// One display's keyboard focus, kept between events and swapped into the display's state while
// an event of that display is dispatched.
struct GUIKeyboardState
{
    GUIKeyboardState();
    ~GUIKeyboardState();
    GUIKeyboardState(const GUIKeyboardState&) = delete;
    GUIKeyboardState& operator=(const GUIKeyboardState&) = delete;

    int32_t m_KeyboardControl;
    int32_t m_HasKeyboardFocus;
    GUIWindowState* m_Windows;
    GUINamedControls* m_NamedControls;
};

class GUIState
{
public:
    GUIState(int displayIndex, GUIGlobalState* globalState);
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    int32_t m_KeyboardControl;
    GUINamedControls* m_NamedControls;
    GUIWindowState* m_Windows;
    ColorRGBAf m_Color;
    ColorRGBAf m_BackgroundColor;
    ColorRGBAf m_ContentColor;
    int32_t m_Enabled;
    int32_t m_Changed;
    int32_t m_Depth;
    int32_t m_HasKeyboardFocus;
    core::string* m_NameOfNextControl;
    UTF16String* m_MouseTooltip;
    UTF16String* m_KeyboardTooltip;
    ObjectGUIState* m_ObjectGUIState;
    GUIClipState m_ClipState;
    struct { int32_t m_IsMouseUsed; } m_CanvasGUIState;
    GUIGlobalState* m_GlobalState;
    InputEvent* m_CurrentEvent;
    bool m_OwnsEvent;
    int32_t m_OnGUIDepth;
    float m_PixelsPerPoint;
    int32_t m_DisplayIndex;

    void BeginOnGUI(ObjectGUIState& objectState);
    void EndOnGUI();
    // Makes the managed master event current for the display, then copies event into the
    // state's current event.
    void SetEvent(const InputEvent& event);
    // Replaces the current event by one the caller owns; an owned old event is freed.
    void SetCurrentEvent(InputEvent* event);
    InputEvent& GetCurrentEvent() { return *m_CurrentEvent; }
    // A record about to be freed stops being the current event: the state takes a fresh Ignore
    // event of its own instead.
    void ForgetEvent(const InputEvent* event);

    // ---- control IDs and focus ----
    // The rectangle goes by value: a plain record of four floats travels in two registers, so a
    // binding that converts its argument forwards to here in a jump instead of a call and copy.
    int32_t GetControlID(int32_t hint, int32_t focusType, Rectf rect);
    int32_t GetHotControl() const { return m_GlobalState->m_HotControl; }
    void SetHotControl(int32_t id);
    int32_t GetKeyboardControl() const { return m_KeyboardControl; }
    void SetKeyboardControl(int32_t id) { m_KeyboardControl = id == -1 ? 0 : id; }
    void SetNameOfNextControl(const core::string& name);
    void SetMouseTooltip(const UTF16String& tooltip, const Rectf& rect);
    // The type the GUI code sees for an event, and for one control's view of it.
    int32_t GetEventType(const InputEvent& event) const;
    // GetEventType's filter of a raw type; inline for the event binding, which every control
    // calls in every event. A disabled GUI passes only Repaint, Layout and Used; with the mouse
    // outside the visible area the mouse-button, drag and context-click events read Ignore.
    int32_t FilterEventType(int32_t type) const
    {
        if (m_Enabled != 0)
        {
            if (m_ClipState.m_MouseInVisibleArea != 0)
                return type;
            if (type == InputEvent::kMouseDown || type == InputEvent::kMouseUp || type == InputEvent::kDragUpdated ||
                type == InputEvent::kDragPerform || type == kContextClickType)
                return InputEvent::kIgnore;
            return type;
        }
        if (type == InputEvent::kRepaint || type == InputEvent::kLayout || type == InputEvent::kUsed)
            return type;
        return InputEvent::kIgnore;
    }
    int32_t GetEventTypeForControl(const InputEvent& event, int32_t id) const;

private:
    int32_t LookupControlID(ObjectGUIState& state, int32_t hint, int32_t focusType, Rectf rect);
};

// The state table: displays 0-7 and the shared record. Created and destroyed by the module.
void CreateGUIStateForDisplay(int displayIndex);
void DestroyGUIStateForDisplay(int displayIndex);
GUIGlobalState* GetGUIGlobalState();
void CreateGUIGlobalState();
void DestroyGUIGlobalState();
// The table itself, read inline by the lookup below (every GUI event read asks it); written only
// by the create and destroy calls above.
extern GUIState* g_GUIStates[kGUIDisplayCount];
// Null for an index outside 0-7 or before the module made the state.
inline GUIState* GetGUIStateForDisplay(int displayIndex)
{
    return uint32_t(displayIndex) < uint32_t(kGUIDisplayCount) ? g_GUIStates[displayIndex] : nullptr;
}
// The display being dispatched (display 0 between events): the top of the display stack below,
// kept by its push, pop and reset and read inline by every binding that asks for the state.
extern int g_CurrentGUIDisplay;
// The state of the display being dispatched; null before module start.
inline GUIState* GetGUIState() { return GetGUIStateForDisplay(g_CurrentGUIDisplay); }
// The same state under the name the bindings use.
inline GUIState* GetCurrentGUIState() { return GetGUIState(); }
// The managed built-in skin, "GameSkin/GameSkin.guiskin" from the built-in extra resources,
// loaded once; null (logged each time) when it is missing.
ScriptingObjectPtr GetDefaultGUISkin();

// The displays of the events being dispatched, innermost last. A push on a full stack is refused
// (logged) and changes nothing; a pop of the empty stack answers 0.
constexpr int kGUIDisplayStackSize = 128;
bool PushGUIDisplay(int displayIndex);
int PopGUIDisplay();
inline int GetCurrentGUIDisplay() { return g_CurrentGUIDisplay; }
void ResetGUIDisplayStack();

// Keyboard navigation after an unused Tab: the next (forward) or previous keyboard control
// among the candidate ID lists in depth order; 0 when none is focusable.
int32_t GetNextKeyboardControlID(ObjectGUIState* const* candidates, int count, bool forward);
