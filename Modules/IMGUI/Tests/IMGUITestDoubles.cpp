/*
 * Lets GUI tests run C++ lambdas as the bodies of managed behaviours and window functions.
 * SetGUIScript files a script under a behaviour's instance ID; when the GUI pass calls that
 * behaviour's OnGUI, the script is looked up and run with the current GUI state and event. The
 * default skin is replaced by one the tests can change, and mouse capture calls are written to a
 * list. ResetGUITestDoubles sets all this up and has to run before the skin is used. The class
 * tables at the end describe the types to the managed runtime, which finds their methods by name.
 */
#include "Modules/IMGUI/Tests/IMGUITestDoubles.h"
#include <map>
#include "Modules/IMGUI/GUIState.h"
#include "ScriptingAPI/IMGUIModule/GUIUtility.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/MonoBehaviour.h"

#define TEST_ASSEMBLY "Assembly-CSharp.dll"

namespace
{
// A static inside a function is built on first use, so it does not depend on the order in which
// files are initialised.
std::map<int32_t, GUIScript>& Scripts()
{
    static std::map<int32_t, GUIScript> scripts;
    return scripts;
}

void RunScriptOf(void* cachedPtr)
{
    ::Object* behaviour = static_cast<::Object*>(cachedPtr);
    // A behaviour without a native object has no instance ID to look up, so nothing runs.
    if (behaviour == nullptr)
        return;
    auto it = Scripts().find(behaviour->GetInstanceID());
    GUIState* state = GetGUIState();
    // A behaviour with no script is allowed and does nothing. Calling an empty std::function would
    // throw.
    if (it == Scripts().end() || !it->second || state == nullptr)
        return;
    // A copy: the script may replace itself.
    GUIScript script = it->second;
    script(*state, state->GetCurrentEvent());
}
}

// One list for the whole process, handed out by reference so that tests can clear it.
std::vector<std::string>& GUITestCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

namespace
{
ScriptingGCHandle& TestSkinHandle()
{
    static ScriptingGCHandle handle;
    return handle;
}

// The argument is ignored: whatever skin is asked for, the test skin is returned.
ScriptingObjectPtr TestDefaultSkin(int32_t)
{
    return TestSkinHandle().Resolve();
}
}

ZelkoEngine::GUISkin* GetGUITestSkin()
{
    // The cast is unchecked; it holds because ResetGUITestDoubles puts nothing but a GUISkin in
    // the handle.
    return static_cast<ZelkoEngine::GUISkin*>(TestSkinHandle().Resolve());
}

void ResetGUITestDoubles()
{
    using ZelkoEngine::GUIUtility;
    // A fresh skin each time, so style changes of one test stay in it.
    TestSkinHandle().Release();
    // A strong handle keeps the skin from being collected while native code is its only user.
    TestSkinHandle().AcquireStrong(ZelkoEngine::ScriptableObject::CreateInstance<ZelkoEngine::GUISkin>());
    RegisterInternalCall("ZelkoEngine.GUIUtility::Internal_GetDefaultSkin", &TestDefaultSkin);
    GUITestCalls().clear();
    ClearGUIScripts();
    // The method name must match an entry in the CaptureRecorder table below. The null argument
    // means the delegate has no target object.
    GUIUtility::s_TakeCaptureCallback = static_cast<GUIUtility::CaptureCallback*>(System::CreateManagedDelegateByName(
        &GUIUtility::CaptureCallback::s_ManagedClass, nullptr, &GUITests::CaptureRecorder::s_ManagedClass, "OnTake"));
    GUIUtility::s_ReleaseCaptureCallback = static_cast<GUIUtility::CaptureCallback*>(System::CreateManagedDelegateByName(
        &GUIUtility::CaptureCallback::s_ManagedClass, nullptr, &GUITests::CaptureRecorder::s_ManagedClass, "OnRelease"));
}

void SetGUIScript(const MonoBehaviour& behaviour, GUIScript script)
{
    // Replaces a script the behaviour already had.
    Scripts()[behaviour.GetInstanceID()] = std::move(script);
}

void ClearGUIScripts()
{
    Scripts().clear();
}

namespace GUITests
{
    // The four behaviours run alike and differ in the display attribute of their tables; Scripted
    // has none.
    void Scripted::OnGUI() { RunScriptOf(m_CachedPtr); }
    void OtherDisplay::OnGUI() { RunScriptOf(m_CachedPtr); }
    void AllDisplays::OnGUI() { RunScriptOf(m_CachedPtr); }
    void NotFirstDisplay::OnGUI() { RunScriptOf(m_CachedPtr); }
    // Shared by all window functions, so the id alone tells the windows apart.
    std::function<void(int32_t)> WindowContents::s_Run;
    void WindowContents::Run(int32_t id)
    {
        // With no callback set, a window can still be declared and drawn; its contents are empty.
        if (s_Run)
            s_Run(id);
    }
    ZelkoEngine::GUI::WindowFunction* WindowContents::NewFunction()
    {
        return static_cast<ZelkoEngine::GUI::WindowFunction*>(System::CreateManagedDelegateByName(
            &ZelkoEngine::GUI::WindowFunction::s_ManagedClass, nullptr, &WindowContents::s_ManagedClass, "Run"));
    }
    void CaptureRecorder::OnTake() { GUITestCalls().push_back("TakeCapture"); }
    void CaptureRecorder::OnRelease() { GUITestCalls().push_back("RemoveCapture"); }
}

namespace
{
// The tables below take the addresses of these values, so they are constants with static lifetime
// rather than literals.
const int32_t kDisplayOne = 2;
const int32_t kAllDisplays = 0xFF;
const int32_t kNotFirstDisplay = -2;
}

using namespace GUITests;

ZELKO_BEGIN_MANAGED_CLASS(Scripted, TEST_ASSEMBLY, "GUITests", "Scripted", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(OtherDisplay, TEST_ASSEMBLY, "GUITests", "OtherDisplay", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD_ATTRIBUTE_DATA(ZelkoEngine::GUITargetAttribute, &kDisplayOne)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AllDisplays, TEST_ASSEMBLY, "GUITests", "AllDisplays", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD_ATTRIBUTE_DATA(ZelkoEngine::GUITargetAttribute, &kAllDisplays)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(NotFirstDisplay, TEST_ASSEMBLY, "GUITests", "NotFirstDisplay", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD_ATTRIBUTE_DATA(ZelkoEngine::GUITargetAttribute, &kNotFirstDisplay)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(WindowContents, TEST_ASSEMBLY, "GUITests", "WindowContents", ManagedObject)
    ZELKO_METHOD(Run, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(CaptureRecorder, TEST_ASSEMBLY, "GUITests", "CaptureRecorder", ManagedObject)
    ZELKO_METHOD(OnTake, kManagedMethodPrivate)
    ZELKO_METHOD(OnRelease, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

