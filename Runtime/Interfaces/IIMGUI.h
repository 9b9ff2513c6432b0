#pragma once
// The immediate-mode GUI module as the engine core reaches it (published through SetIIMGUI):
// script behaviours register with it, ask it for the displays a script draws on and run their
// OnGUI through it. Main thread only.
#include "Runtime/Scripting/ScriptingTypes.h"

class BehaviourListNode;
struct ObjectGUIState;

class IIMGUI
{
public:
    // Runs one behaviour's OnGUI for one display; true when the event ended used.
    virtual bool DoGUI(int displayIndex, ObjectGUIState& state, int layoutMode, int skinMode,
                       ScriptingMethodPtr onGUI, int32_t instanceID) = 0;
    // Links the behaviour's GUI list node at the end of the GUI behaviours (unlinking it first).
    virtual void AddGUIScript(BehaviourListNode& node) = 0;
    // The managed GUIStyle class (null when the managed IMGUI classes are not there).
    virtual ScriptingClassPtr GetGUIStyleClass() = 0;
    virtual void Reserved0() = 0;
    virtual void Reserved1() = 0;
    virtual bool Reserved2() = 0;
    // The displays a script class's OnGUI runs on, one bit per display (1 when unknown).
    virtual int GetGUITargetDisplayMask(ScriptingClassPtr scriptClass) = 0;

protected:
    ~IIMGUI() = default;
};
