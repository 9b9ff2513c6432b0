// One Layout and one Repaint pass of a GUI owner with 100 automatic-layout controls in nested
// horizontal and vertical groups, against one tenth of a 60 Hz frame (1.6 ms); and a control id
// taken through the managed GUIUtility.GetControlID against the GUI state's allocator called
// directly, both inside an open GUI call.
#include <chrono>
#include <cstring>
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/IMGUI/ObjectGUIState.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/GUILayoutUtility.h"
#include "ScriptingAPI/IMGUIModule/GUIUtility.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/TextRenderingModule.h"
#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "bench/ScriptedEngineScope.h"

#include <benchmark/benchmark.h>

namespace
{
ManagedString* s_Texts[2] = {};
ManagedObject* s_Skin = nullptr;

// The bench data has no built-in resources: the built-in skin is a skin made here.
ScriptingObjectPtr BenchDefaultSkin(int32_t)
{
    return s_Skin;
}
}

namespace Bench
{
    // Ten rows; each holds two columns of five controls (labels and buttons).
    struct LayoutScreen : ZelkoEngine::MonoBehaviour
    {
        void OnGUI()
        {
            using namespace ZelkoEngine;
            System::Type* column = static_cast<System::Type*>(GetManagedSystemType(&GUILayoutGroup::s_ManagedClass));
            for (int row = 0; row < 10; ++row)
            {
                GUILayout::BeginHorizontal(nullptr);
                for (int c = 0; c < 2; ++c)
                {
                    GUILayoutUtility::BeginLayoutGroup(ZelkoEngine::GUIStyle::get_none(), nullptr, column);
                    for (int i = 0; i < 5; ++i)
                    {
                        if (i % 2 == 0)
                            GUILayout::Label(s_Texts[0], nullptr);
                        else
                            GUILayout::Button(s_Texts[1], nullptr);
                    }
                    GUILayoutUtility::EndLayoutGroup();
                }
                GUILayout::EndHorizontal();
            }
        }
        ZELKO_MANAGED_CLASS();
    };
}

ZELKO_BEGIN_MANAGED_CLASS(Bench::LayoutScreen, "Assembly-CSharp.dll", "Bench", "LayoutScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

namespace
{
// ratio-target: GUILayoutPass <= 1.0
void BM_GUILayoutPass_Ours(benchmark::State& state)
{
    GUIManager& manager = *GetGUIManager();
    manager.RepaintDisplay(0);
    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();
        manager.RepaintDisplay(0);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
}
BENCHMARK(BM_GUILayoutPass_Ours)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One tenth of a 60 Hz frame.
void BM_GUILayoutPass_Anchor(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(0.0016);
}
BENCHMARK(BM_GUILayoutPass_Anchor)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A GUI call of one owner on a Repaint, as a control inside OnGUI sees it.
struct OpenGUICall
{
    GUIState& state = *GetGUIStateForDisplay(0);
    ObjectGUIState owner;
    OpenGUICall()
    {
        state.GetCurrentEvent().type = InputEvent::kRepaint;
        state.BeginOnGUI(owner);
    }
    ~OpenGUICall() { state.EndOnGUI(); }
};

void BM_GUIGetControlID_Ours(benchmark::State& state)
{
    OpenGUICall call;
    const ZelkoEngine::Rect rect{10, 10, 100, 20};
    for (auto _ : state)
    {
        call.owner.ResetForGUICall();
        benchmark::DoNotOptimize(ZelkoEngine::GUIUtility::GetControlID(77, 2, rect));
    }
}
BENCHMARK(BM_GUIGetControlID_Ours);

// ratio-target: GUIGetControlID <= 1.5
void BM_GUIGetControlID_Anchor(benchmark::State& state)
{
    OpenGUICall call;
    const Rectf rect(10, 10, 100, 20);
    for (auto _ : state)
    {
        call.owner.ResetForGUICall();
        benchmark::DoNotOptimize(call.state.GetControlID(77, 2, rect));
    }
}
BENCHMARK(BM_GUIGetControlID_Anchor);
}

int main(int argc, char** argv)
{
    ScriptedEngineScope engine;
    if (!engine.started)
        return 1;
    RegisterInternalCall("ZelkoEngine.GUIUtility::Internal_GetDefaultSkin", &BenchDefaultSkin);
    ZelkoEngine::GUISkin* skin = ZelkoEngine::ScriptableObject::CreateInstance<ZelkoEngine::GUISkin>();
    s_Skin = skin;
    // Text is laid out by the text-rendering module in a font with a glyph table (no built-in
    // font in the bench data).
    if (GetTextRenderingInterface() == nullptr)
        TextRendering::StartTextRenderingModule();
    TextRendering::Font* font = TextRenderingTests::MakeStaticFont();
    skin->m_Font = reinterpret_cast<ZelkoEngine::Font*>(GetOrCreateScriptingWrapper(font));
    s_Texts[0] = NewManagedString("Score", 5);
    s_Texts[1] = NewManagedString("Play again", 10);

    GameObject* host = CreateObject<GameObject>();
    host->Reset();
    AddTransformFirst(*host, Transform::GetTypeStatic());
    host->Activate();
    MonoScript* script = CreateRuntimeMonoScript(&Bench::LayoutScreen::s_ManagedClass);
    MonoBehaviour* behaviour = CreateObject<MonoBehaviour>();
    behaviour->SetScript(PPtr<MonoScript>(script->GetInstanceID()));
    host->AddComponent(*behaviour);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    DestroyObjectImmediately(host);
    return 0;
}
