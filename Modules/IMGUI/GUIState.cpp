/*
 * Keeps a GUI state for each display, a record shared by them and the stack of displays being
 * dispatched, whose top decides which state GUI code reads. BeginOnGUI attaches an object's ID
 * list and EndOnGUI detaches it; between them GetControlID matches requests against that list in
 * order. During key events the same lookup notes the focusable neighbours of the focused control,
 * and GetNextKeyboardControlID turns those notes into a Tab target. Each state holds a plain
 * pointer to the shared record, so the record must be made before the states and outlive their
 * use.
 */
#include "Modules/IMGUI/GUIState.h"
#include <map>
#include "Modules/IMGUI/IMGUIScriptingClasses.h"
#include "Modules/IMGUI/GUIWindows.h"
#include "Modules/IMGUI/ObjectGUIState.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/StlAllocator.h"
#include "Runtime/Utilities/UTF16String.h"

// Keyed by name, with at most one entry for any control ID, because SetGUINamedControl removes an
// ID's old name before adding the new one.
struct GUINamedControls
{
    struct Entry
    {
        int32_t id;
        int32_t windowID;
    };
    std::map<core::string, Entry, std::less<core::string>, StlAllocator<std::pair<const core::string, Entry>, kMemEditorGuiId>> map;
};

// Slots 0-7: the displays' states. Set by module start, cleared by module cleanup.
GUIState* g_GUIStates[kGUIDisplayCount] = {};

namespace
{
// The shared record beside the states; its lifetime is theirs.
GUIGlobalState* s_GlobalState = nullptr;

// The displays of the events being dispatched. Reset with the states.
int32_t s_DisplayStack[kGUIDisplayStackSize];
// Index of the innermost display on the stack; -1 means the stack is empty.
int s_DisplayStackTop = -1;
}

// ---- named controls ----------------------------------------------------------------------------

GUINamedControls* CreateGUINamedControls()
{
    return ZELKO_NEW(GUINamedControls, kMemEditorGui)();
}

void DestroyGUINamedControls(GUINamedControls* controls)
{
    ZELKO_DELETE(controls, kMemEditorGui);
}

void SetGUINamedControl(GUINamedControls& controls, const core::string& name, int32_t id, int32_t windowID)
{
    // The map is ordered by name, so finding an ID takes a full scan. If ID 7 was named "a" and is
    // now named "b", "a" is erased and looking it up gives -1. The loop must stop after the erase,
    // which invalidates the iterator.
    for (auto it = controls.map.begin(); it != controls.map.end(); ++it)
        if (it->second.id == id)
        {
            controls.map.erase(it);
            break;
        }
    // A name already held by another control moves to this one.
    controls.map[name] = GUINamedControls::Entry{id, windowID};
}

int32_t GetGUINamedControl(const GUINamedControls& controls, const core::string& name)
{
    auto it = controls.map.find(name);
    return it != controls.map.end() ? it->second.id : -1;
}

// ---- keyboard state ----------------------------------------------------------------------------

GUIKeyboardState::GUIKeyboardState()
    : m_KeyboardControl(0), m_HasKeyboardFocus(1), m_Windows(nullptr), m_NamedControls(CreateGUINamedControls())
{
}

// This record owns both pointers; a GUIState only borrows them while an event is dispatched.
GUIKeyboardState::~GUIKeyboardState()
{
    DestroyGUIWindowState(m_Windows);
    DestroyGUINamedControls(m_NamedControls);
}

// ---- the state ---------------------------------------------------------------------------------

GUIState::GUIState(int displayIndex, GUIGlobalState* globalState)
    : m_KeyboardControl(0), m_NamedControls(CreateGUINamedControls()), m_Windows(nullptr), m_Color(1, 1, 1, 1),
      m_BackgroundColor(1, 1, 1, 1), m_ContentColor(1, 1, 1, 1), m_Enabled(1), m_Changed(0), m_Depth(0),
      m_HasKeyboardFocus(1), m_NameOfNextControl(nullptr), m_MouseTooltip(nullptr), m_KeyboardTooltip(nullptr),
      m_ObjectGUIState(nullptr), m_CanvasGUIState{0}, m_GlobalState(globalState),
      m_CurrentEvent(ZELKO_NEW(InputEvent, kMemEditorGui)(displayIndex)), m_OwnsEvent(true), m_OnGUIDepth(0),
      m_PixelsPerPoint(1.0f), m_DisplayIndex(displayIndex)
{
    // Until the first SetEvent, GUI code reading the current event sees one to ignore.
    m_CurrentEvent->type = InputEvent::kIgnore;
}

GUIState::~GUIState()
{
    // A borrowed event is left to its owner. The window pointer is not freed here either, since it
    // belongs to the display's keyboard record.
    if (m_OwnsEvent)
        ZELKO_DELETE(m_CurrentEvent, kMemEditorGui);
    DestroyGUINamedControls(m_NamedControls);
    ZELKO_DELETE(m_NameOfNextControl, kMemEditorGui);
    ZELKO_DELETE(m_MouseTooltip, kMemEditorGui);
    ZELKO_DELETE(m_KeyboardTooltip, kMemEditorGui);
}

void GUIState::BeginOnGUI(ObjectGUIState& objectState)
{
    m_ObjectGUIState = &objectState;
    // Colours, enabled flag and depth start afresh, so one behaviour's settings do not carry over
    // into the next.
    m_Color = m_BackgroundColor = m_ContentColor = ColorRGBAf(1, 1, 1, 1);
    m_Enabled = 1;
    m_Changed = 0;
    // Code that sets no depth therefore stays at 1, which the manager's walks place on the far
    // side of the windows.
    m_Depth = 1;
    objectState.ResetForGUICall();
    ++m_OnGUIDepth;
}

void GUIState::EndOnGUI()
{
    // A name that no control claimed is dropped here, or it would attach to the first control of
    // the next behaviour.
    ZELKO_DELETE(m_NameOfNextControl, kMemEditorGui);
    ZELKO_DELETE(m_MouseTooltip, kMemEditorGui);
    ZELKO_DELETE(m_KeyboardTooltip, kMemEditorGui);
    m_ObjectGUIState = nullptr;
    --m_OnGUIDepth;
}

void GUIState::SetEvent(const InputEvent& event)
{
    // Comes first because it can replace m_CurrentEvent, and the copy has to land in the event
    // that scripts will read.
    IMGUIScriptingProxy::MakeMasterEventCurrent(m_DisplayIndex);
    *m_CurrentEvent = event;
}

void GUIState::SetCurrentEvent(InputEvent* event)
{
    // The same-pointer test matters for an owned event: without it the event would be freed and
    // then kept as current.
    if (event == nullptr || event == m_CurrentEvent)
        return;
    if (m_OwnsEvent)
        ZELKO_DELETE(m_CurrentEvent, kMemEditorGui);
    m_CurrentEvent = event;
    m_OwnsEvent = false;
}

void GUIState::ForgetEvent(const InputEvent* event)
{
    // Acts only when the borrowed event being given up is the current one. The replacement is
    // owned, so GetCurrentEvent keeps returning a valid object.
    if (event == nullptr || event != m_CurrentEvent || m_OwnsEvent)
        return;
    m_CurrentEvent = ZELKO_NEW(InputEvent, kMemEditorGui)(m_DisplayIndex);
    m_CurrentEvent->type = InputEvent::kIgnore;
    m_OwnsEvent = true;
}

// ---- control IDs -------------------------------------------------------------------------------

int32_t GUIState::GetControlID(int32_t hint, int32_t focusType, Rectf rect)
{
    // Outside a GUI call there is no list to remember the ID in, so each request gets a new one.
    if (m_ObjectGUIState == nullptr)
        return m_GlobalState->m_NextControlID++;
    const int32_t id = LookupControlID(*m_ObjectGUIState, hint, focusType, rect);
    // The first control to ask after SetNameOfNextControl takes the name, together with the window
    // it is in. Deleting the string makes the name apply once.
    if (m_NameOfNextControl != nullptr)
    {
        const int32_t windowID = GetCurrentGUIWindowID(*this);
        SetGUINamedControl(*m_NamedControls, *m_NameOfNextControl, id, windowID);
        ZELKO_DELETE(m_NameOfNextControl, kMemEditorGui);
    }
    return id;
}

// Finds or creates the ID for one request by searching the list from the cursor, then records
// focus data on key-down. IDs stay stable only while requests come in the same order.
int32_t GUIState::LookupControlID(ObjectGUIState& s, int32_t hint, int32_t focusType, Rectf rect)
{
    const int32_t type = m_CurrentEvent->type;
    // After the event is used, later controls get -1 and neither the list nor the cursor changes.
    if (type == InputEvent::kUsed)
        return -1;
    const bool focusable = IsKeyboardFocusable(focusType);
    int32_t id = 0;
    const int64_t count = int64_t(s.ids.size());
    int64_t found = -1;
    // With hints 10, 20, 10 and IDs 1, 2, 3, asking for 10, 20, 10 gives 1, 2, 3. If 20 is left
    // out, the second 10 skips its entry and still gets 3.
    for (int64_t i = s.cursor < 0 ? 0 : s.cursor; i < count; ++i)
        if (s.ids[size_t(i)].hint == hint)
        {
            found = i;
            break;
        }
    // An entry whose ID is 0 counts as missing.
    if (found >= 0 && s.ids[size_t(found)].id != 0)
    {
        s.cursor = found + 1;
        id = s.ids[size_t(found)].id;
    }
    else
    {
        // The counter starts at 1, which leaves 0 free to mean no control.
        id = m_GlobalState->m_NextControlID++;
        s.ids.push_back(ObjectGUIState::IDEntry{hint, id, focusable ? 1 : 0, Rectf{-1.0f, -1.0f, -1.0f, -1.0f}});
        // The cursor moves past the new entry at the end, so older entries are out of reach for
        // the rest of this pass and later requests also get new IDs.
        s.cursor = int64_t(s.ids.size());
    }
    // Both branches leave the cursor just after the entry handed out, so cursor - 1 is this
    // control. Layout is excluded because rectangles are not final in that pass.
    if (type != InputEvent::kLayout && focusable && s.cursor > 0)
        s.ids[size_t(s.cursor - 1)].rect = rect;

    // Tab search over the enabled controls. With focusable IDs 4, 5, 6 and focus on 5, ID 4
    // becomes first and previous, 5 marks the focus as passed, and 6 becomes next and last.
    // Forward then leads to 6 and backward to 4.
    if (type == InputEvent::kKeyDown && m_Enabled == 1)
    {
        if (focusable)
        {
            if (s.searchState == ObjectGUIState::kPassedKeyboardControl)
            {
                s.nextFocusable = id;
                s.searchState = ObjectGUIState::kFoundNextFocusable;
            }
            else if (s.searchState == ObjectGUIState::kLookingForKeyboardControl)
            {
                if (s.firstFocusable == -1)
                    s.firstFocusable = id;
                if (id == m_KeyboardControl)
                {
                    s.searchState = ObjectGUIState::kPassedKeyboardControl;
                    s.found = 1;
                }
                else
                    s.previousFocusable = id;
            }
            s.lastFocusable = id;
        }
        else if (id == m_KeyboardControl)
        {
            s.searchState = ObjectGUIState::kPassedKeyboardControl;
            s.found = 1;
        }
    }
    return id;
}

void GUIState::SetHotControl(int32_t id)
{
    // Capture follows the hot control: a non-zero ID takes it and 0 releases it.
    if (id != 0)
        IMGUIScriptingProxy::TakeCapture();
    else
        IMGUIScriptingProxy::RemoveCapture();
    m_GlobalState->m_HotControl = id;
}

void GUIState::SetNameOfNextControl(const core::string& name)
{
    ZELKO_DELETE(m_NameOfNextControl, kMemEditorGui);
    m_NameOfNextControl = ZELKO_NEW(core::string, kMemEditorGui)(name);
}

void GUIState::SetMouseTooltip(const UTF16String& tooltip, const Rectf&)
{
    ZELKO_DELETE(m_MouseTooltip, kMemEditorGui);
    m_MouseTooltip = ZELKO_NEW(UTF16String, kMemEditorGui)(tooltip, kMemUTF16String);
}

int32_t GUIState::GetEventType(const InputEvent& event) const
{
    return FilterEventType(event.type);
}

int32_t GUIState::GetEventTypeForControl(const InputEvent& event, int32_t id) const
{
    const int32_t hot = GetHotControl();
    // Without a hot control every control sees the event through the same general filter.
    if (hot == 0)
        return GetEventType(event);
    const int32_t t = event.type;
    const bool mouseOutside = m_ClipState.m_MouseInVisibleArea == 0;
    if ((t >= InputEvent::kMouseDown && t <= InputEvent::kMouseDrag) || t == 20 || t == 21)
    {
        if (m_Enabled == 0)
            return InputEvent::kIgnore;
        // The hot control keeps receiving mouse events outside the visible area, so a drag can
        // finish there. With control 7 hot, a release outside reaches 7, while control 8 reads
        // Ignore.
        if (mouseOutside)
            return id == hot ? t : InputEvent::kIgnore;
        return t;
    }
    if (t >= InputEvent::kKeyDown && t <= InputEvent::kScrollWheel)
    {
        if (m_Enabled == 0)
            return InputEvent::kIgnore;
        // For this range the control with keyboard focus is let through as well as the hot one.
        if (mouseOutside && id != hot && id != m_KeyboardControl)
            return InputEvent::kIgnore;
        return t;
    }
    // Types outside both ranges pass unchanged, even when the GUI is disabled.
    return t;
}

// ---- the state table and the display stack -----------------------------------------------------

void CreateGUIGlobalState()
{
    // An existing record is kept, because the states hold its address and its counter must go on
    // rising.
    if (s_GlobalState == nullptr)
        s_GlobalState = ZELKO_NEW(GUIGlobalState, kMemEditorGui)();
}

void DestroyGUIGlobalState()
{
    ZELKO_DELETE(s_GlobalState, kMemEditorGui);
}

GUIGlobalState* GetGUIGlobalState()
{
    return s_GlobalState;
}

void CreateGUIStateForDisplay(int displayIndex)
{
    if (displayIndex < 0 || displayIndex >= kGUIDisplayCount || g_GUIStates[displayIndex] != nullptr)
        return;
    CreateGUIGlobalState();
    g_GUIStates[displayIndex] = ZELKO_NEW(GUIState, kMemEditorGui)(displayIndex, s_GlobalState);
}

void DestroyGUIStateForDisplay(int displayIndex)
{
    if (displayIndex < 0 || displayIndex >= kGUIDisplayCount)
        return;
    ZELKO_DELETE(g_GUIStates[displayIndex], kMemEditorGui);
}

int g_CurrentGUIDisplay = 0;

bool PushGUIDisplay(int displayIndex)
{
    // Checked before anything is written. The last valid slot is 127, so a push with the top at
    // 127 is refused, and the caller must then not pop.
    ZELKO_FAIL_IF(s_DisplayStackTop + 1 >= kGUIDisplayStackSize, false, "The GUI display stack is full: events are nested too deeply");
    s_DisplayStack[++s_DisplayStackTop] = displayIndex;
    g_CurrentGUIDisplay = displayIndex;
    return true;
}

int PopGUIDisplay()
{
    if (s_DisplayStackTop < 0)
        return 0;
    const int popped = s_DisplayStack[s_DisplayStackTop--];
    // The enclosing event's display becomes current again: popping from 0, 3 returns 3 and makes 0
    // current. An emptied stack falls back to display 0.
    g_CurrentGUIDisplay = s_DisplayStackTop < 0 ? 0 : s_DisplayStack[s_DisplayStackTop];
    return popped;
}

void ResetGUIDisplayStack()
{
    s_DisplayStackTop = -1;
    g_CurrentGUIDisplay = 0;
}

// ---- keyboard navigation -----------------------------------------------------------------------

int32_t GetNextKeyboardControlID(ObjectGUIState* const* candidates, int count, bool forward)
{
    if (count <= 0)
        return 0;
    int r = -1;
    // Finds the first list in which the focused control was met during the key event; r stays -1
    // if none met it.
    for (int i = 0; i < count; ++i)
        if (candidates[i]->found != 0)
        {
            r = i;
            break;
        }
    int32_t result = 0;
    if (forward)
    {
        if (r >= 0 && candidates[r]->nextFocusable != -1)
            result = candidates[r]->nextFocusable;
        else
        {
            // Starts with the list after the focused one and wraps round. With three lists and r =
            // 2 the order is 0, 1, 2, so the focused list comes last and a single list wraps to
            // its own first control.
            const int start = r >= 0 ? (r + 1) % count : 0;
            for (int step = 0; step < count; ++step)
            {
                const ObjectGUIState* c = candidates[(start + step) % count];
                if (c->firstFocusable != -1)
                {
                    result = c->firstFocusable;
                    break;
                }
            }
        }
    }
    else
    {
        if (r >= 0 && candidates[r]->previousFocusable != -1)
            result = candidates[r]->previousFocusable;
        else
        {
            // Adding count before the remainder keeps the index from going negative: with three
            // lists and r = 0 it starts at 2, then tries 1 and 0.
            const int start = r >= 0 ? (r - 1 + count) % count : count - 1;
            for (int step = 0; step < count; ++step)
            {
                const ObjectGUIState* c = candidates[(start - step + count) % count];
                if (c->lastFocusable != -1)
                {
                    result = c->lastFocusable;
                    break;
                }
            }
        }
    }
    return result == -1 ? 0 : result;
}

// ---- the built-in skin -------------------------------------------------------------------------

ScriptingObjectPtr GetDefaultGUISkin()
{
    // The resource manager keeps the objects once loaded; the skin's script is loaded first, as
    // scripts are before the objects that use them. The skin's wrapper is what scripts see.
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    if (resources.GetResourceInstanceID(MonoScript::GetTypeStatic(), "GUISkin") != 0)
        Object::IDToPointer(resources.GetResourceInstanceID(MonoScript::GetTypeStatic(), "GUISkin"));
    Object* skin = resources.GetResource(MonoBehaviour::GetTypeStatic(), "GameSkin/GameSkin.guiskin");
    ZELKO_FAIL_IF(skin == nullptr, nullptr, "Failed to find default skin in editor resources!");
    return GetOrCreateScriptingWrapper(skin);
}
