/*
 * Takes queued input events and per-display repaints through the behaviours that have GUI code.
 * SendQueuedEvents and RepaintDisplay both end in DoGUIEvent, which swaps the display's saved
 * keyboard focus into its GUIState, fills the depth list in a Layout pass, walks that list with
 * the real event and swaps the focus back. The type field carries the outcome: GUI code marks the
 * state's current event, and DoGUIEvent copies that type into the caller's event. The depth list
 * and scratch arrays are members shared by successive events, so they are reset before they are
 * filled again.
 */
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIWindows.h"
#include "Modules/IMGUI/ObjectGUIState.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Interfaces/IIMGUI.h"
#include "Runtime/Memory/MemPoolAlloc.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/MemoryPool.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/RunBeforeMain.h"

namespace
{
GUIManager* s_GUIManager = nullptr;

// The depth entries' blocks come from the engine's shared small-block pool.
static_assert(sizeof(GUIDepthEntry) <= MemPoolAlloc::kBlockSize, "a depth entry fits a block of the shared pool");
// The pool is looked up through MemPoolAlloc::Get at each use, and each use here allows for a null
// result.
RunBeforeMain s_RegisterDepthEntryPool(&MemPoolAlloc::Register);

// The unchecked cast holds because layout records are filled only from m_GUIBehaviours, whose
// elements DoGUIEvent already treats as MonoBehaviour.
bool CallBehaviourGUI(Behaviour* behaviour, int layoutMode, int skinMode, int displayIndex)
{
    return static_cast<MonoBehaviour*>(behaviour)->DoGUI(layoutMode, skinMode, displayIndex);
}

ObjectGUIState& GetBehaviourObjectGUIState(Behaviour* behaviour)
{
    return static_cast<MonoBehaviour*>(behaviour)->GetObjectGUIState();
}

// Script behaviours keep their GUI state in blocks of the script manager's label, made and freed
// here, where the state's type is known.
const RunBeforeMain s_ObjectGUIStateAllocatorInstaller([] {
    ObjectGUIStateAllocator& allocator = GetObjectGUIStateAllocator();
    allocator.make = [] { return ZELKO_NEW(ObjectGUIState, kMemScriptManager)(); };
    allocator.free = [](ObjectGUIState* state) { ZELKO_DELETE(state, kMemScriptManager); };
});

// Looks the object up by ID and never touches its pointer, because script code run earlier in the
// same event may have destroyed it. ID 0 stands for an entry without an object to look up and
// counts as alive.
bool IsAlive(int32_t instanceID)
{
    return instanceID == 0 || Object::FindObjectInMemory(instanceID) != nullptr;
}

// Every field zero, as the repaint of a display without any event so far sees it.
void ClearEvent(InputEvent& event)
{
    event = InputEvent(0);
    event.type = 0;
}

// Gives 1 for forward, -1 for backward and 0 for no navigation. Only bit 0 of the modifiers
// decides the direction: character 9 with modifiers 0 gives 1, with modifiers 1 or 3 it gives -1.
int TabDirection(const InputEvent& event)
{
    if (event.type != InputEvent::kKeyDown || (event.character != 9 && event.character != 25))
        return 0;
    return (event.modifiers & 1) != 0 ? -1 : 1;
}
}

GUIManager::GUIManager()
    : m_MouseUsedLastEvent(false), m_DepthFirst(nullptr), m_DepthLast(nullptr), m_DepthCount(0),
      m_LayoutRecords(kMemEditorGui), m_NavigationCandidates(kMemEditorGui), m_UsedEventIndices(kMemEditorGui)
{
    for (int d = 0; d < kGUIDisplayCount; ++d)
    {
        m_LastInputTime[d] = 0.0f;
        ClearEvent(m_LastEvents[d]);
    }
}

GUIManager::~GUIManager()
{
    // The entries' blocks belong to the shared pool, so they go back before the list pointers are
    // lost.
    ClearDepthList();
    // The nodes belong to the behaviours; they leave the list, which goes with this object.
    while (!m_GUIBehaviours.IsEmpty())
        m_GUIBehaviours.First()->RemoveFromList();
}

void GUIManager::AddGUIScript(BehaviourListNode& node)
{
    m_GUIBehaviours.PushBack(node);
}

float GUIManager::GetCursorFlashValue(int displayIndex) const
{
    if (displayIndex < 0 || displayIndex >= kGUIDisplayCount)
        displayIndex = 0;
    // This is the realtime of the display's last mouse press, mouse release or key press, not a
    // blink phase; it is 0 until one has been stamped.
    return m_LastInputTime[displayIndex];
}

void GUIManager::ClearDepthList()
{
    MemoryPool* pool = MemPoolAlloc::Get();
    for (GUIDepthEntry* entry = m_DepthFirst; entry != nullptr;)
    {
        // The link is read before the block is given back, as the entry must not be touched
        // afterwards.
        GUIDepthEntry* next = entry->next;
        if (pool != nullptr)
            pool->Deallocate(entry);
        entry = next;
    }
    m_DepthFirst = m_DepthLast = nullptr;
    m_DepthCount = 0;
}

void GUIManager::InsertDepthEntry(GUIDepthEntry* entry)
{
    // Searches from the back, so an entry no lower than the current last one is placed without a
    // walk. With depths 0, 1, 5 and a new 1, the scan passes 5 and stops at the old 1, giving 0,
    // 1, new 1, 5. A null result means the new entry becomes the head.
    GUIDepthEntry* after = m_DepthLast;
    while (after != nullptr && after->depth > entry->depth)
        after = after->prev;
    entry->prev = after;
    entry->next = after != nullptr ? after->next : m_DepthFirst;
    if (entry->next != nullptr)
        entry->next->prev = entry;
    else
        m_DepthLast = entry;
    if (after != nullptr)
        after->next = entry;
    else
        m_DepthFirst = entry;
    ++m_DepthCount;
}

bool GUIManager::CallGUIEntry(const GUIDepthEntry& entry, int layoutMode, int skinMode, int displayIndex)
{
    // A behaviour destroyed since the Layout pass counts as not having used the event, so the walk
    // goes on to the next entry.
    if (!IsAlive(entry.instanceID))
        return false;
    return entry.call(entry.behaviour, layoutMode, skinMode, displayIndex);
}

void GUIManager::SendQueuedEvents()
{
    GUIEventManager& queue = GetGUIEventManager();
    // Taken before the dispatch, because used events leave the queue below. A display with no new
    // event keeps its previous one for the repaint.
    for (int d = 0; d < kGUIDisplayCount; ++d)
        if (const InputEvent* newest = queue.FindNewestEventForDisplay(d))
            m_LastEvents[d] = *newest;

    m_UsedEventIndices.resize_uninitialized(0);
    for (int j = 0; j < queue.GetEventCount(); ++j)
    {
        // Works on a copy, so the type change that reports use does not reach the queued record.
        InputEvent event(*queue.GetEvent(j));
        if (event.type == InputEvent::kMouseMove)
            continue;
        // The display index comes from input: one outside the tables is not dispatched.
        const int d = event.displayIndex;
        if (d < 0 || d >= kGUIDisplayCount)
            continue;
        // Stamped before the dispatch, so GUI code running in this event already reads the new
        // time.
        if (event.type == InputEvent::kMouseDown || event.type == InputEvent::kMouseUp || event.type == InputEvent::kKeyDown)
            if (TimeManager* time = GetTimeManagerPtr())
                m_LastInputTime[d] = float(time->GetRealtimeSinceStart());
        DoGUIEvent(event, true);
        if (event.type == InputEvent::kUsed)
            m_UsedEventIndices.push_back(j);
    }
    // Removal goes from the highest index down, so the remaining indices stay right. With 1 and 3
    // used, removing 3 leaves 1 valid, while removing 1 first would move 3 to 2. The bound check
    // covers a queue that became shorter during the dispatch.
    for (size_t i = m_UsedEventIndices.size(); i-- > 0;)
        if (m_UsedEventIndices[i] < queue.GetEventCount())
            queue.RemoveEvent(m_UsedEventIndices[i]);
}

void GUIManager::RepaintDisplay(int displayIndex)
{
    if (displayIndex < 0 || displayIndex >= kGUIDisplayCount)
        return;
    if (InputManager* input = GetInputManagerPtr())
        input->m_TextFieldInput = false;
    // The repaint borrows the last event for its mouse position and modifiers. The display index
    // is written as well, since the initial zero events all name display 0.
    InputEvent event(m_LastEvents[displayIndex]);
    event.type = InputEvent::kRepaint;
    event.displayIndex = displayIndex;
    DoGUIEvent(event, false);
}

void GUIManager::DoGUIEvent(InputEvent& event, bool isInput)
{
    const int d = event.displayIndex;
    GUIState* statePointer = GetGUIStateForDisplay(d);
    if (statePointer == nullptr)
        return;
    GUIState& state = *statePointer;
    state.m_PixelsPerPoint = 1.0f;
    state.SetEvent(event);
    // A refused push has to leave before the focus swap, because the end of this method pops
    // exactly one display.
    if (!PushGUIDisplay(d))
        return;

    // The display's keyboard focus is swapped into the state for the length of the event.
    GUIKeyboardState& saved = m_KeyboardStates[d];
    // The state's own table is set aside and put back at the end. Both the state and the keyboard
    // record free the table they hold, so the two must not end up sharing one.
    GUINamedControls* ownNamedControls = state.m_NamedControls;
    state.m_KeyboardControl = saved.m_KeyboardControl == -1 ? 0 : saved.m_KeyboardControl;
    state.m_NamedControls = saved.m_NamedControls;
    state.m_Windows = saved.m_Windows;
    state.m_HasKeyboardFocus = saved.m_HasKeyboardFocus;
    state.m_PixelsPerPoint = 1.0f;
    InputEvent& current = state.GetCurrentEvent();

    // Without behaviours the event keeps its type, but the swap back and the pop below still run.
    if (m_GUIBehaviours.IsEmpty())
        m_MouseUsedLastEvent = false;
    else
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            if (screen->GetCursorLockMode() == kCursorLockLocked)
            {
                // Only the state's copy is moved far off screen, so a locked cursor hits no
                // control while the caller's event keeps its position.
                current.mousePosition[0] = -10000.0f;
                current.mousePosition[1] = -10000.0f;
            }
        const int tabDirection = TabDirection(event);

        // Behaviours without automatic layout run at once; the others are collected.
        bool used = false;
        m_LayoutRecords.resize_uninitialized(0);
        {
            // DoGUI runs script code that can change the behaviour list during this walk.
            SafeListIterator it(m_GUIBehaviours);
            while (ListElement* element = it.Next())
            {
                MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(static_cast<BehaviourListNode*>(element)->GetData());
                // Bit d of the mask selects display d: for display 2 the test value is 4, so a
                // mask of 5 passes and a mask of 3 does not.
                if ((behaviour->GetGUITargetDisplayMask() & (1 << d)) == 0)
                    continue;
                if (behaviour->GetUseGUILayout())
                    m_LayoutRecords.push_back(LayoutRecord{behaviour, behaviour->GetInstanceID(), &CallBehaviourGUI,
                                                           &GetBehaviourObjectGUIState});
                else if (!used)
                    used = behaviour->DoGUI(0, 0, d);
            }
        }

        const bool modal = HasModalWindow(state);
        // Done even when no behaviour uses layout, as the walks below would otherwise visit the
        // previous event's entries.
        ClearDepthList();
        if (!m_LayoutRecords.empty())
        {
            // The saved type may already be Used if a behaviour in the loop above took the event;
            // restoring it after the Layout pass keeps that result.
            const int32_t type = current.type;
            current.type = InputEvent::kLayout;
            BeginWindows(state, true, !modal);
            MemoryPool* pool = MemPoolAlloc::Get();
            for (const LayoutRecord& record : m_LayoutRecords)
            {
                GUIDepthEntry* entry = pool != nullptr ? static_cast<GUIDepthEntry*>(pool->Allocate()) : nullptr;
                // When no block is available the remaining behaviours get no entry and so miss
                // this event, but the pass is still closed properly below.
                if (entry == nullptr)
                    break;
                *entry = GUIDepthEntry{nullptr, nullptr, 0, record.behaviour, record.instanceID, record.call, record.objectState};
                CallGUIEntry(*entry, 1, 0, d);
                // Read after the call, because the GUI code sets its depth while it runs.
                entry->depth = state.m_Depth;
                InsertDepthEntry(entry);
            }
            GUIClip::Begin(state.m_ClipState, current);
            EndWindows(state, !modal);
            GUIClip::End(state.m_ClipState, current);
            current.type = type;
        }

        if (!isInput)
        {
            m_MouseUsedLastEvent = false;
            state.m_CanvasGUIState.m_IsMouseUsed = 0;
            BeginWindows(state, true, !modal);
            bool windowsDrawn = false;
            // Highest depth is painted first, so the lowest depth ends up on top.
            for (GUIDepthEntry* entry = m_DepthLast; entry != nullptr; entry = entry->prev)
            {
                CallGUIEntry(*entry, 1, 0, d);
                // Windows are painted once, after the last entry of depth 1 or more. Depths 0, 1,
                // 3 paint as 3, 1, windows, 0. If all depths are below 1, they follow the first
                // entry painted.
                if (!windowsDrawn && (entry->prev == nullptr || entry->prev->depth < 1))
                {
                    GUIClip::Begin(state.m_ClipState, current);
                    EndWindows(state, !modal);
                    GUIClip::End(state.m_ClipState, current);
                    windowsDrawn = true;
                }
            }
            // The modal window is painted last, above every behaviour.
            if (modal)
            {
                GUIClip::Begin(state.m_ClipState, current);
                RepaintModalWindow(state);
                GUIClip::End(state.m_ClipState, current);
            }
        }
        else
        {
            state.m_CanvasGUIState.m_IsMouseUsed = m_MouseUsedLastEvent ? 1 : 0;
            if (!used && m_DepthFirst != nullptr)
            {
                bool windowsDone = false;
                for (GUIDepthEntry* entry = m_DepthFirst; entry != nullptr && !used; entry = entry->next)
                {
                    // Windows take part in one step of the walk: the first entry of depth 1 or
                    // more, else the last entry, or the very first when a window is modal. With
                    // depths 0, 1, 3 that is the entry of depth 1, or the entry of depth 0 under a
                    // modal window.
                    const bool windowsHere =
                        !windowsDone && (entry->depth >= 1 || entry->next == nullptr || (modal && entry == m_DepthFirst));
                    if (windowsHere)
                        BeginWindows(state, true, !modal);
                    used = CallGUIEntry(*entry, 1, 0, d);
                    if (windowsHere)
                    {
                        EndWindows(state, !modal);
                        windowsDone = true;
                    }
                }
            }
            // The parameter still holds the type as delivered, while the state's copy may read
            // Used by now. A press that nobody used drops the keyboard focus.
            if (event.type == InputEvent::kMouseDown && !used)
                state.m_KeyboardControl = 0;
            // A press or release can only turn the flag on here; other event types leave it alone.
            if (event.type == InputEvent::kMouseDown || event.type == InputEvent::kMouseUp)
                state.m_CanvasGUIState.m_IsMouseUsed = (state.m_CanvasGUIState.m_IsMouseUsed != 0 || used) ? 1 : 0;
        }

        if (tabDirection != 0 && !used && m_DepthFirst != nullptr)
        {
            m_NavigationCandidates.resize_uninitialized(0);
            // A focused window keeps Tab among its own controls. Otherwise the behaviours are
            // offered in depth order, using the search results their ID lists gathered during this
            // key event.
            if (ObjectGUIState* focusedWindow = GetFocusedWindowGUIState(state))
                m_NavigationCandidates.push_back(focusedWindow);
            else
                for (GUIDepthEntry* entry = m_DepthFirst; entry != nullptr; entry = entry->next)
                    // A behaviour destroyed during the event has no ID list left to offer.
                    if (entry->instanceID != 0 && IsAlive(entry->instanceID))
                        m_NavigationCandidates.push_back(&entry->objectState(entry->behaviour));
            state.m_KeyboardControl = GetNextKeyboardControlID(m_NavigationCandidates.data(),
                                                               int(m_NavigationCandidates.size()), tabDirection > 0);
        }

        m_MouseUsedLastEvent = state.m_CanvasGUIState.m_IsMouseUsed != 0;
        if (m_MouseUsedLastEvent)
            if (const CoreScriptingClasses* core = GetCoreScriptingClassesIfBuilt())
                if (core->sendMouseEvents_SetMouseMoved != nullptr)
                {
                    ScriptingInvocation invocation(core->sendMouseEvents_SetMouseMoved);
                    ScriptingExceptionPtr exception = nullptr;
                    invocation.Invoke(&exception);
                }
        // Callers learn only here whether the event was used.
        event.type = current.type;
    }

    saved.m_KeyboardControl = state.m_KeyboardControl;
    saved.m_NamedControls = state.m_NamedControls;
    saved.m_Windows = state.m_Windows;
    saved.m_HasKeyboardFocus = state.m_HasKeyboardFocus;
    // The window state belongs to the keyboard record, so the display's state must not keep the
    // pointer between events.
    state.m_Windows = nullptr;
    ReleaseWindowHandles(state);
    state.m_NamedControls = ownNamedControls;
    PopGUIDisplay();
}

GUIManager* GetGUIManager()
{
    return s_GUIManager;
}

void CreateGUIManager()
{
    // A second call keeps the existing manager and its registered behaviours.
    if (s_GUIManager == nullptr)
        s_GUIManager = ZELKO_NEW(GUIManager, kMemNewDelete)();
}

void DestroyGUIManager()
{
    ZELKO_DELETE(s_GUIManager, kMemNewDelete);
}
