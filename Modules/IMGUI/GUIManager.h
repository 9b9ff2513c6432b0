#pragma once
// Knows every behaviour with an OnGUI method and drives the GUI each frame: every queued input
// event and one Repaint per display go through a Layout pass over the behaviours that use
// automatic layout, an ordering by GUI.depth and then the input walk (front to back, until one
// uses the event) or the repaint (back to front). Depth entries come from a fixed-size pool and
// the per-event arrays keep their storage, so an event allocates nothing once the first has run.
// One object, made at module start. Main thread only.
#include <cstdint>
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/LinkedList.h"

class Behaviour;
class BehaviourListNode;

struct GUIDepthEntry
{
    typedef bool (*CallFunction)(Behaviour* behaviour, int layoutMode, int skinMode, int displayIndex);
    typedef ObjectGUIState& (*ObjectStateFunction)(Behaviour* behaviour);

    GUIDepthEntry* prev;
    GUIDepthEntry* next;
    int32_t depth;
    Behaviour* behaviour;
    int32_t instanceID;
    CallFunction call;
    ObjectStateFunction objectState;
};

class GUIManager
{
public:
    GUIManager();
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    void AddGUIScript(BehaviourListNode& node);
    // The step "PreUpdate/IMGUISendQueuedEvents".
    void SendQueuedEvents();
    // The per-display repaint hook.
    void RepaintDisplay(int displayIndex);
    // One event through the GUI; its type afterwards says whether it was used. An event whose
    // display index is outside 0-7 is not dispatched.
    void DoGUIEvent(InputEvent& event, bool isInput);
    float GetCursorFlashValue(int displayIndex) const;

    bool IsGUIBehaviourListEmpty() const { return m_GUIBehaviours.IsEmpty(); }
    int GetDepthEntryCount() const { return m_DepthCount; }
    const InputEvent& GetLastEvent(int displayIndex) const { return m_LastEvents[displayIndex]; }
    float GetLastInputTime(int displayIndex) const { return m_LastInputTime[displayIndex]; }
    GUIKeyboardState& GetKeyboardState(int displayIndex) { return m_KeyboardStates[displayIndex]; }

    bool m_MouseUsedLastEvent;

private:
    struct LayoutRecord
    {
        Behaviour* behaviour;
        int32_t instanceID;
        GUIDepthEntry::CallFunction call;
        GUIDepthEntry::ObjectStateFunction objectState;
    };

    void ClearDepthList();
    // Appends after the last entry of the same or lower depth, so equal depths keep list order.
    void InsertDepthEntry(GUIDepthEntry* entry);
    static bool CallGUIEntry(const GUIDepthEntry& entry, int layoutMode, int skinMode, int displayIndex);

    List m_GUIBehaviours;
    float m_LastInputTime[kGUIDisplayCount];
    InputEvent m_LastEvents[kGUIDisplayCount];
    GUIKeyboardState m_KeyboardStates[kGUIDisplayCount];
    GUIDepthEntry* m_DepthFirst;
    GUIDepthEntry* m_DepthLast;
    int m_DepthCount;
    dynamic_array<LayoutRecord> m_LayoutRecords;
    dynamic_array<ObjectGUIState*> m_NavigationCandidates;
    dynamic_array<int> m_UsedEventIndices;
};

// Null before module start and after cleanup.
GUIManager* GetGUIManager();
void CreateGUIManager();
void DestroyGUIManager();
