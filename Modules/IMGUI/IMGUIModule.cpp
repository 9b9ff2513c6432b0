/*
 * Connects the GUI to the engine: it registers the module, creates and frees the GUI's global
 * objects, and runs one script's OnGUI for one event. The player's step and hook only forward to
 * the GUIManager. DoGUI brackets the script call with paired begin and end calls on the clip, the
 * GUIState and the managed side. The global record's disabled flag, switched around a domain
 * reload, stops DoGUI before it reaches managed code.
 */
#include "Modules/IMGUI/IMGUIModule.h"
#include "Modules/IMGUI/GUIClip.h"
#include "Modules/IMGUI/GUIDrawTags.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/IMGUIScriptingClasses.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/StaticModuleRegistration.h"

namespace
{
// The frame hook the player calls once per display with sRGB writes off.
constexpr int kGUIRepaintFrameHook = 6;

// Marks the module as started: it guards against a second start and against a cleanup without one.
IMGUIModule* s_Module = nullptr;

// Fills a registration slot for which this module has no work.
void NoModuleCallback() {}

void SendQueuedEventsStep()
{
    if (GUIManager* manager = GetGUIManager())
        manager->SendQueuedEvents();
}

void RepaintDisplayHook(int displayIndex)
{
    if (GUIManager* manager = GetGUIManager())
        manager->RepaintDisplay(displayIndex);
}

CallbackArray<>& BeforeDomainUnloadCallbacks()
{
    return GetGlobalCallbacks().sharedArray2;
}
}

bool IMGUIModule::DoGUI(int displayIndex, ObjectGUIState& objectState, int layoutMode, int skinMode,
                        ScriptingMethodPtr onGUI, int32_t instanceID)
{
    GUIGlobalState* global = GetGUIGlobalState();
    // Tested before managed code is touched, since the flag is set ahead of a domain unload.
    if (global == nullptr || global->m_GUIDisabled != 0)
        return false;
    GUIState* state = GetGUIStateForDisplay(displayIndex);
    if (state == nullptr)
        return false;
    Object* behaviour = Object::FindObjectInMemory(instanceID);
    // A collected or never-made instance has nothing to run.
    ScriptingObjectPtr target = behaviour != nullptr ? behaviour->GetScriptingHolder().Resolve() : nullptr;

    const GUIDrawerScope drawer(instanceID);
    InputEvent& event = state->GetCurrentEvent();
    GUIClip::Begin(state->m_ClipState, event);
    state->BeginOnGUI(objectState);
    // Comes after the native clip and id list are set up, so that the managed side starts on a
    // ready state.
    IMGUIScriptingProxy::BeginGUI(skinMode, instanceID, layoutMode);

    ScriptingExceptionPtr exception = nullptr;
    // Without a target or a method the script call is left out, but the pass still opens and
    // closes, so the begin and end calls stay paired.
    if (target != nullptr && onGUI != nullptr)
    {
        ScriptingInvocation invocation(target, onGUI);
        // Logging is held back because EndGUIFromException must first say whether the exception is
        // one it handles; otherwise those would be logged too.
        invocation.logExceptions = false;
        invocation.contextInstanceID = instanceID;
        invocation.Invoke(&exception);
    }
    // The managed side may have replaced the state's event: read it again.
    InputEvent& after = state->GetCurrentEvent();
    if (exception != nullptr)
    {
        const bool handled = IMGUIScriptingProxy::EndGUIFromException(exception);
        // An exception can leave the script's clips pushed, so the stack is cleared here, while
        // the normal path closes it with End.
        GUIClip::Clear(state->m_ClipState);
        state->EndOnGUI();
        if (!handled)
            LogScriptingException(exception, instanceID, "");
        return false;
    }
    // Closes in the reverse order of opening: managed side, id list, clip.
    IMGUIScriptingProxy::EndGUI(layoutMode);
    state->EndOnGUI();
    GUIClip::End(state->m_ClipState, after);
    // True tells the caller that the event has been used up. The failure paths above return false
    // even if the script had used it.
    return state->GetCurrentEvent().type == InputEvent::kUsed;
}

void IMGUIModule::AddGUIScript(BehaviourListNode& node)
{
    if (GUIManager* manager = GetGUIManager())
        manager->AddGUIScript(node);
}

ScriptingClassPtr IMGUIModule::GetGUIStyleClass()
{
    return GetIMGUIScriptingClasses().gUIStyle;
}

int IMGUIModule::GetGUITargetDisplayMask(ScriptingClassPtr scriptClass)
{
    // Falls back to 1 when there is no class to ask or the managed helper was not found, so the
    // helper is never called through a null method.
    if (scriptClass == nullptr || GetIMGUIScriptingClasses().gUITargetAttribute_GetGUITargetAttrValue == nullptr)
        return 1;
    const int32_t value = IMGUIScriptingProxy::GetGUITargetAttrValue(scriptClass, "OnGUI");
    // A result of -1 gets the same fallback; other values, such as 4, pass unchanged.
    return value == -1 ? 1 : value;
}

// ---- module life cycle -------------------------------------------------------------------------

void SetGUIDisabled()
{
    // The callback can fire when the global record does not exist, as it is registered before the
    // record is created and removed before it is freed.
    if (GUIGlobalState* global = GetGUIGlobalState())
        global->m_GUIDisabled = 1;
}

void SetGUIEnabled()
{
    if (GUIGlobalState* global = GetGUIGlobalState())
        global->m_GUIDisabled = 0;
}

void InitializeGUI()
{
    // The cast stores a function that takes a display index under the general type, so it must be
    // called with that int signature.
    InstallPlayerLoopFrameHook(kGUIRepaintFrameHook, reinterpret_cast<PlayerLoopFunction>(&RepaintDisplayHook));
    InstallPlayerLoopStep(kPlayerLoopPreUpdateIMGUISendQueuedEvents, &SendQueuedEventsStep);
    CreateGUIManager();
    BeforeDomainUnloadCallbacks().Register(&SetGUIDisabled);
    GetGlobalCallbacks().domainLoaded.Register(&SetGUIEnabled);
    CreateGUIGlobalState();
    ResetGUIDisplayStack();
    // Comes last, when the manager and the shared record already exist.
    for (int d = 0; d < kGUIDisplayCount; ++d)
        CreateGUIStateForDisplay(d);
}

void CleanupGUI()
{
    // The per-display states go first, before the manager and the shared record. Hooks and
    // callbacks are removed by the same slots and functions that InitializeGUI used, so a change
    // there needs its counterpart here.
    for (int d = 0; d < kGUIDisplayCount; ++d)
        DestroyGUIStateForDisplay(d);
    DestroyGUIManager();
    InstallPlayerLoopFrameHook(kGUIRepaintFrameHook, nullptr);
    InstallPlayerLoopStep(kPlayerLoopPreUpdateIMGUISendQueuedEvents, nullptr);
    BeforeDomainUnloadCallbacks().Unregister(&SetGUIDisabled);
    GetGlobalCallbacks().domainLoaded.Unregister(&SetGUIEnabled);
    DestroyGUIGlobalState();
    ResetGUIDisplayStack();
}

void InitializeIMGUIModule()
{
    // A repeated start would install the hooks and register the callbacks twice.
    if (s_Module != nullptr)
        return;
    s_Module = ZELKO_NEW(IMGUIModule, kMemEditorGui)();
    // Published before InitializeGUI, so the interface is already available while the GUI's
    // objects are created.
    SetIIMGUI(s_Module);
    InitializeGUI();
}

void CleanupIMGUIModule()
{
    if (s_Module == nullptr)
        return;
    CleanupGUI();
    ZELKO_DELETE(s_Module, kMemEditorGui);
    SetIIMGUI(nullptr);
}

void RegisterIMGUIModule()
{
    // Only hands over the callbacks; nothing of the GUI is created until the registry calls
    // InitializeIMGUIModule.
    GetModuleRegistry().RegisterModule(&GetIMGUIModuleRuntimeTypes(), &NoModuleCallback, &InitializeIMGUIModule,
                                       &CleanupIMGUIModule);
}
