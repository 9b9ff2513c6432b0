#pragma once
// GUI test behaviours whose OnGUI runs a native script per behaviour, in classes whose OnGUI draws
// on given displays, and recorders of the managed GUI's capture notifications: each appends
// "TakeCapture" or "RemoveCapture" to GUITestCalls(). Reset with ResetGUITestDoubles, which also
// installs the recorders.
#include <functional>
#include <string>
#include <vector>
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"

class GUIState;
struct InputEvent;
class MonoBehaviour;

std::vector<std::string>& GUITestCalls();

void ResetGUITestDoubles();

namespace ZelkoEngine { struct GUISkin; }
// The skin GUI passes in tests start from: the engine's built-in skin call is answered by one test
// skin (the test data has no built-in resources). Installed by ResetGUITestDoubles before the
// first pass; its styles may be changed by a test and are reset by ResetGUITestDoubles.
ZelkoEngine::GUISkin* GetGUITestSkin();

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

    // The same on display 1 only (target mask 2).
    struct OtherDisplay : ZelkoEngine::MonoBehaviour
    {
        void OnGUI();
        ZELKO_MANAGED_CLASS();
    };

    // The same on all eight displays (mask 0xFF).
    struct AllDisplays : ZelkoEngine::MonoBehaviour
    {
        void OnGUI();
        ZELKO_MANAGED_CLASS();
    };

    // The same on every display but the first (mask -2).
    struct NotFirstDisplay : ZelkoEngine::MonoBehaviour
    {
        void OnGUI();
        ZELKO_MANAGED_CLASS();
    };

    // A window's contents: runs s_Run with the window id.
    struct WindowContents : ManagedObject
    {
        static std::function<void(int32_t)> s_Run;
        static void Run(int32_t id);
        // A window function over Run.
        static ZelkoEngine::GUI::WindowFunction* NewFunction();
        ZELKO_MANAGED_CLASS();
    };

    // The capture notifications' recorders.
    struct CaptureRecorder : ManagedObject
    {
        static void OnTake();
        static void OnRelease();
        ZELKO_MANAGED_CLASS();
    };
}
