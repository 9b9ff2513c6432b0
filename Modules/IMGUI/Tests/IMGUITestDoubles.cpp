#include "Modules/IMGUI/Tests/IMGUITestDoubles.h"
#include "Modules/IMGUI/GUIState.h"
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/MonoBehaviour.h"

#define IMGUI_ASSEMBLY "ZelkoEngine.IMGUIModule.dll"
#define TEST_ASSEMBLY "Assembly-CSharp.dll"

namespace
{
std::map<int32_t, GUIScript>& Scripts()
{
    static std::map<int32_t, GUIScript> scripts;
    return scripts;
}

void RunScriptOf(void* cachedPtr)
{
    ::Object* behaviour = static_cast<::Object*>(cachedPtr);
    if (behaviour == nullptr)
        return;
    auto it = Scripts().find(behaviour->GetInstanceID());
    GUIState* state = GetGUIState();
    if (it == Scripts().end() || !it->second || state == nullptr)
        return;
    // A copy: the script may replace itself.
    GUIScript script = it->second;
    script(*state, state->GetCurrentEvent());
}
}

std::vector<std::string>& GUITestCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

GUITestDoubleSettings& GUITestDoubles()
{
    static GUITestDoubleSettings settings;
    return settings;
}

void ResetGUITestDoubles()
{
    GUITestCalls().clear();
    GUITestDoubles() = GUITestDoubleSettings();
    ClearGUIScripts();
}

void SetGUIScript(const MonoBehaviour& behaviour, GUIScript script)
{
    Scripts()[behaviour.GetInstanceID()] = std::move(script);
}

void ClearGUIScripts()
{
    Scripts().clear();
}

namespace GUITests
{
    void Scripted::OnGUI() { RunScriptOf(m_CachedPtr); }
    void OtherDisplay::OnGUI() { RunScriptOf(m_CachedPtr); }
}

// ---- the managed IMGUI methods -----------------------------------------------------------------

namespace GUITestDoublesManaged
{
    struct GUIUtility : ManagedObject
    {
        static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t layoutMode)
        {
            GUITestCalls().push_back("BeginGUI(" + std::to_string(skinMode) + "," + std::to_string(instanceID) + "," +
                                     std::to_string(layoutMode) + ")");
        }
        static void EndGUI(int32_t layoutMode) { GUITestCalls().push_back("EndGUI(" + std::to_string(layoutMode) + ")"); }
        static bool EndGUIFromException(System::Exception*)
        {
            GUITestCalls().push_back("EndGUIFromException");
            return GUITestDoubles().exceptionHandled;
        }
        static void TakeCapture() { GUITestCalls().push_back("TakeCapture"); }
        static void RemoveCapture() { GUITestCalls().push_back("RemoveCapture"); }
        ZELKO_MANAGED_CLASS();
    };

    struct GUITargetAttribute : ManagedObject
    {
        static int32_t GetGUITargetAttrValue(System::Type* type, ManagedString*)
        {
            if (type == nullptr)
                return -1;
            auto it = GUITestDoubles().displayMasks.find(type->m_Class);
            return it != GUITestDoubles().displayMasks.end() ? it->second : -1;
        }
        ZELKO_MANAGED_CLASS();
    };
}

using namespace GUITestDoublesManaged;

ZELKO_BEGIN_MANAGED_CLASS(GUIUtility, IMGUI_ASSEMBLY, "ZelkoEngine", "GUIUtility", ManagedObject)
    ZELKO_METHOD(BeginGUI, kManagedMethodPrivate)
    ZELKO_METHOD(EndGUI, kManagedMethodPrivate)
    ZELKO_METHOD(EndGUIFromException, kManagedMethodPrivate)
    ZELKO_METHOD(TakeCapture, kManagedMethodPrivate)
    ZELKO_METHOD(RemoveCapture, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(GUITargetAttribute, IMGUI_ASSEMBLY, "ZelkoEngine", "GUITargetAttribute", ManagedObject)
    ZELKO_METHOD(GetGUITargetAttrValue, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

using namespace GUITests;

ZELKO_BEGIN_MANAGED_CLASS(Scripted, TEST_ASSEMBLY, "GUITests", "Scripted", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(OtherDisplay, TEST_ASSEMBLY, "GUITests", "OtherDisplay", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

