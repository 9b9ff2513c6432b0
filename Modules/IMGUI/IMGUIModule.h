#pragma once
// The immediate-mode GUI module: registered with the module registry, it creates at engine
// start the GUI manager, the eight per-display GUI states and their shared record, installs the
// PreUpdate step that sends the queued events and the per-display repaint hook, and publishes
// itself through SetIIMGUI; its cleanup undoes all of it. Main thread only.
#include "Runtime/Interfaces/IIMGUI.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class IMGUIModule : public IIMGUI
{
public:
    bool DoGUI(int displayIndex, ObjectGUIState& state, int layoutMode, int skinMode, ScriptingMethodPtr onGUI,
               int32_t instanceID) override;
    void AddGUIScript(BehaviourListNode& node) override;
    ScriptingClassPtr GetGUIStyleClass() override;
    void Reserved0() override {}
    void Reserved1() override {}
    bool Reserved2() override { return false; }
    int GetGUITargetDisplayMask(ScriptingClassPtr scriptClass) override;

    virtual ~IMGUIModule() = default;
};

void RegisterIMGUIModule();
void InitializeIMGUIModule();
void CleanupIMGUIModule();
// Creates and frees the GUI's objects and hooks (the module's own start and cleanup).
void InitializeGUI();
void CleanupGUI();
// The domain-unload hooks: while disabled every DoGUI does nothing.
void SetGUIDisabled();
void SetGUIEnabled();
