#pragma once
// Stand-ins for the managed IMGUI methods the native GUI calls back (GUIUtility.BeginGUI, EndGUI,
// EndGUIFromException, TakeCapture, RemoveCapture; GUITargetAttribute.GetGUITargetAttrValue) and GUI test behaviours whose OnGUI runs a native
// script per behaviour. Every stand-in appends its call to GUITestCalls(). Reset with ResetGUITestDoubles.
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

class GUIState;
struct InputEvent;
class MonoBehaviour;

std::vector<std::string>& GUITestCalls();

struct GUITestDoubleSettings
{
    // What EndGUIFromException answers.
    bool exceptionHandled = false;
    // The display mask GetGUITargetAttrValue answers per script class (absent: -1).
    std::map<ManagedClass*, int> displayMasks;
};
GUITestDoubleSettings& GUITestDoubles();
void ResetGUITestDoubles();

// The native body of a test behaviour's OnGUI, by the behaviour's instance ID.
typedef std::function<void(GUIState& state, InputEvent& event)> GUIScript;
void SetGUIScript(const MonoBehaviour& behaviour, GUIScript script);
void ClearGUIScripts();

namespace GUITests
{
    // Runs the script set for it.
    struct Scripted : ZelkoEngine::MonoBehaviour
    {
        void OnGUI();
        ZELKO_MANAGED_CLASS();
    };

    // The same, as a second class (the display-mask tests give it its own mask).
    struct OtherDisplay : ZelkoEngine::MonoBehaviour
    {
        void OnGUI();
        ZELKO_MANAGED_CLASS();
    };
}
