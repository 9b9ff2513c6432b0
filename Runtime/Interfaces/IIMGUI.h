#pragma once
// The immediate-mode GUI module as the engine core reaches it (published through SetIIMGUI):
// script behaviours register with it, ask it for the displays a script draws on and run their
// OnGUI through it. Main thread only. Managed methods and classes are the scripting bridge's
// opaque handles (ScriptingMethodPtr, ScriptingClassPtr), named here by the types they point to.
#include <cstdint>

class BehaviourListNode;
struct ObjectGUIState;
struct ManagedClass;
struct ManagedMethod;

class IIMGUI
{
public:
    // Runs one behaviour's OnGUI for one display; true when the event ended used.
    virtual bool DoGUI(int displayIndex, ObjectGUIState& state, int layoutMode, int skinMode,
                       const ManagedMethod* onGUI, int32_t instanceID) = 0;
    // Links the behaviour's GUI list node at the end of the GUI behaviours (unlinking it first).
    virtual void AddGUIScript(BehaviourListNode& node) = 0;
    // The managed GUIStyle class (null when the managed IMGUI classes are not there).
    virtual ManagedClass* GetGUIStyleClass() = 0;
    virtual void Reserved0() = 0;
    virtual void Reserved1() = 0;
    virtual bool Reserved2() = 0;
    // The displays a script class's OnGUI runs on, one bit per display (1 when unknown).
    virtual int GetGUITargetDisplayMask(ManagedClass* scriptClass) = 0;

protected:
    ~IIMGUI() = default;
};

// How a script behaviour makes and frees its GUI state, whose type belongs to the GUI module: the
// module installs both before main when it is linked (null until then), and only the GUI module's
// calls ask a behaviour for its state.
struct ObjectGUIStateAllocator
{
    ObjectGUIState* (*make)() = nullptr;
    void (*free)(ObjectGUIState* state) = nullptr;
};
ObjectGUIStateAllocator& GetObjectGUIStateAllocator();
