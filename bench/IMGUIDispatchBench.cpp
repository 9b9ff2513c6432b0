// A GUI frame of 16 windows with a button and a label each: one MouseDown and one Repaint, each
// with its Layout pass, over 16 behaviours that each open one window, against the same screen
// in a peer immediate-mode GUI library (linked into this benchmark only) that takes the input
// and builds its draw lists in one frame. Counters report the C-heap calls and the engine
// allocations kept per iteration: after the first event the dispatch allocates nothing.
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/TextRenderingModule.h"
#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "bench/AllocationReport.h"
#include "bench/ScriptedEngineScope.h"

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <cstring>
#include <string>
#include <vector>

namespace
{
ManagedObject* s_Skin = nullptr;

// The bench data has no built-in resources: the built-in skin is a skin made here (a missing
// one is logged at every pass).
ScriptingObjectPtr BenchDefaultSkin(int32_t)
{
    return s_Skin;
}
}

namespace Bench
{
    // One window with a button and a label; its delegate and texts are made on the first pass
    // and kept, so later events allocate nothing.
    struct WindowGUI : ZelkoEngine::MonoBehaviour
    {
        int32_t index;
        ZelkoEngine::GUI::WindowFunction* drawWindow;
        ManagedString* title;
        ManagedString* buttonText;
        ManagedString* labelText;

        void OnGUI()
        {
            if (drawWindow == nullptr)
            {
                drawWindow = static_cast<ZelkoEngine::GUI::WindowFunction*>(System::CreateManagedDelegateByName(
                    &ZelkoEngine::GUI::WindowFunction::s_ManagedClass, this, &s_ManagedClass, "DrawWindow"));
                title = NewManagedString("Window", 6);
                buttonText = NewManagedString("Press", 5);
                labelText = NewManagedString("Label", 5);
            }
            const float x = float(index % 4) * 200.0f;
            const float y = float(index / 4) * 150.0f;
            ZelkoEngine::GUI::Window(index, ZelkoEngine::Rect{x, y, 180.0f, 130.0f}, drawWindow, title);
        }
        void DrawWindow(int32_t)
        {
            ZelkoEngine::GUI::Button(ZelkoEngine::Rect{10.0f, 25.0f, 100.0f, 24.0f}, buttonText);
            ZelkoEngine::GUI::Label(ZelkoEngine::Rect{10.0f, 55.0f, 100.0f, 24.0f}, labelText);
        }
        ZELKO_MANAGED_CLASS();
    };
}

ZELKO_BEGIN_MANAGED_CLASS(Bench::WindowGUI, "Assembly-CSharp.dll", "Bench", "WindowGUI", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(index, kManagedFieldPublic)
    ZELKO_FIELD(drawWindow, kManagedFieldPrivate)
    ZELKO_FIELD(title, kManagedFieldPrivate)
    ZELKO_FIELD(buttonText, kManagedFieldPrivate)
    ZELKO_FIELD(labelText, kManagedFieldPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(DrawWindow, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

namespace
{
constexpr int kBehaviours = 16;
std::vector<MonoBehaviour*> s_Behaviours;

// One frame of each side, out of line so an instruction count can be taken of it alone
// (valgrind --tool=callgrind --toggle-collect=GUIDispatchOursFrame*).
__attribute__((noinline)) void GUIDispatchOursFrame(GUIManager& manager, const InputEvent& down)
{
    InputEvent event(down);
    manager.DoGUIEvent(event, true);
    manager.RepaintDisplay(0);
}

void BM_GUIDispatch_Ours(benchmark::State& state)
{
    GUIManager& manager = *GetGUIManager();
    InputEvent down(0);
    down.type = InputEvent::kMouseDown;
    down.mousePosition[0] = 10;
    down.mousePosition[1] = 10;
    // The first event sizes the pools and arrays.
    InputEvent warm(down);
    manager.DoGUIEvent(warm, true);
    manager.RepaintDisplay(0);
    AllocationReport counters;
    for (auto _ : state)
        GUIDispatchOursFrame(manager, down);
    counters.Report(state);
}
BENCHMARK(BM_GUIDispatch_Ours);

// ratio-target: GUIDispatch <= 4
void BM_GUIDispatch_Anchor(benchmark::State& state)
{
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // No settings file: the benchmark writes nothing.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(1024.0f, 768.0f);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(intptr_t(1)));
    std::vector<std::string> titles;
    for (int i = 0; i < kBehaviours; ++i)
        titles.push_back("Window " + std::to_string(i));
    bool down = false;
    auto frame = [&]() __attribute__((noinline)) {
        // The input event: the mouse goes down over the first window (and up on the next frame).
        io.MousePos = ImVec2(10.0f, 10.0f);
        down = !down;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        for (int i = 0; i < kBehaviours; ++i)
        {
            ImGui::SetNextWindowPos(ImVec2(float(i % 4) * 200.0f, float(i / 4) * 150.0f));
            ImGui::SetNextWindowSize(ImVec2(180.0f, 130.0f));
            ImGui::Begin(titles[size_t(i)].c_str());
            benchmark::DoNotOptimize(ImGui::Button("Press"));
            ImGui::TextUnformatted("Label");
            ImGui::End();
        }
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    };
    frame();
    frame();
    AllocationReport counters;
    for (auto _ : state)
        frame();
    counters.Report(state);
    ImGui::DestroyContext(context);
}
BENCHMARK(BM_GUIDispatch_Anchor);
}

int main(int argc, char** argv)
{
    ScriptedEngineScope engine;
    if (!engine.started)
        return 1;
    RegisterInternalCall("ZelkoEngine.GUIUtility::Internal_GetDefaultSkin", &BenchDefaultSkin);
    ZelkoEngine::GUISkin* skin = ZelkoEngine::ScriptableObject::CreateInstance<ZelkoEngine::GUISkin>();
    s_Skin = skin;
    // The titles, buttons and labels are laid out in a font with a glyph table (no built-in font
    // in the bench data), as the peer library lays them out in its own baked font.
    if (GetTextRenderingInterface() == nullptr)
        TextRendering::StartTextRenderingModule();
    skin->m_Font = reinterpret_cast<ZelkoEngine::Font*>(GetOrCreateScriptingWrapper(TextRenderingTests::MakeStaticFont()));
    GameObject* host = CreateObject<GameObject>();
    host->Reset();
    AddTransformFirst(*host, Transform::GetTypeStatic());
    host->Activate();
    MonoScript* script = CreateRuntimeMonoScript(&Bench::WindowGUI::s_ManagedClass);
    for (int i = 0; i < kBehaviours; ++i)
    {
        MonoBehaviour* behaviour = CreateObject<MonoBehaviour>();
        behaviour->SetScript(PPtr<MonoScript>(script->GetInstanceID()));
        host->AddComponent(*behaviour);
        static_cast<Bench::WindowGUI*>(behaviour->GetInstance())->index = i;
        s_Behaviours.push_back(behaviour);
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    DestroyObjectImmediately(host);
    return 0;
}
