// The two calls every GUI control makes in every event: measuring a one-line text through the
// managed style against the native measure called directly, and reading the event type through
// the managed event against the GUI state's filter called directly. Counters report the C-heap
// calls and the engine allocations kept per iteration: both paths allocate nothing. And a
// labelled button drawn through GUIStyle::Draw (state choice, nine-slice background, cached text)
// against the same two draws made directly: the bordered GUI texture and the mesh draw of the
// cached text layout, into the null device.
#include "Modules/IMGUI/GUIClip.h"
#include "Modules/IMGUI/GUIContent.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Modules/TextRendering/Public/TextRenderingModule.h"
#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshDrawing.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/UTF16String.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "bench/AllocationReport.h"
#include "bench/ScriptedEngineScope.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

#include <benchmark/benchmark.h>

namespace
{
const char kLabel[] = "Start game";

// Reachable from the stack of main while the benchmarks run.
ZelkoEngine::GUIStyle* s_Style = nullptr;
ZelkoEngine::GUIContent* s_Content = nullptr;
ZelkoEngine::Event* s_Event = nullptr;

void BM_GUIStyleCalcSize_Ours(benchmark::State& state)
{
    AllocationReport counters;
    for (auto _ : state)
        benchmark::DoNotOptimize(s_Style->CalcSize(s_Content));
    counters.Report(state);
}
BENCHMARK(BM_GUIStyleCalcSize_Ours);

// ratio-target: GUIStyleCalcSize <= 1.5
void BM_GUIStyleCalcSize_Anchor(benchmark::State& state)
{
    const ::GUIStyle& style = *static_cast<const ::GUIStyle*>(s_Style->m_NativeStyle);
    ::GUIContent content;
    content.m_Text = UTF16String(kLabel, kMemTempAlloc);
    AllocationReport counters;
    for (auto _ : state)
        benchmark::DoNotOptimize(style.CalcSize(content));
    counters.Report(state);
}
BENCHMARK(BM_GUIStyleCalcSize_Anchor);

void BM_GUIEventType_Ours(benchmark::State& state)
{
    AllocationReport counters;
    for (auto _ : state)
        benchmark::DoNotOptimize(s_Event->get_type());
    counters.Report(state);
}
BENCHMARK(BM_GUIEventType_Ours);

// The anchor takes the steps the binding must take, written plainly and called directly: from the
// managed event to its native record (both checked for null, as a script may hold a released
// event), the state of the record's own display (the event is filtered by the display it came
// from, not the one being dispatched), then the state's filter. Ours makes the same steps behind
// the internal call's slot: what the pair measures is the call through the slot.
// ratio-target: GUIEventType <= 1.5
void BM_GUIEventType_Anchor(benchmark::State& state)
{
    AllocationReport counters;
    for (auto _ : state)
    {
        const ZelkoEngine::Event* event = s_Event;
        const InputEvent* record = event != nullptr ? static_cast<const InputEvent*>(event->m_Handle) : nullptr;
        if (record == nullptr)
        {
            state.SkipWithError("the event has no record");
            break;
        }
        const GUIState* gui = GetGUIStateForDisplay(record->displayIndex);
        benchmark::DoNotOptimize(gui != nullptr ? gui->GetEventType(*record) : record->type);
    }
    counters.Report(state);
}
BENCHMARK(BM_GUIEventType_Anchor);

// The state's filter alone, called directly with the state and the record found once (the anchor
// this pair had before it took the binding's own steps): reported, no target.
void BM_GUIEventTypeFilterAlone_Ours(benchmark::State& state) { BM_GUIEventType_Ours(state); }
BENCHMARK(BM_GUIEventTypeFilterAlone_Ours);

void BM_GUIEventTypeFilterAlone_Anchor(benchmark::State& state)
{
    const GUIState& gui = *GetGUIStateForDisplay(0);
    const InputEvent& record = *static_cast<const InputEvent*>(s_Event->m_Handle);
    AllocationReport counters;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&record);
        benchmark::DoNotOptimize(gui.GetEventType(record));
    }
    counters.Report(state);
}
BENCHMARK(BM_GUIEventTypeFilterAlone_Anchor);

// A button in the normal state with a bordered background and a centred label.
const Rectf kButton{100, 50, 160, 40};
::GUIStyle* s_ButtonStyle = nullptr;
Texture2D* s_Background = nullptr;

void BM_GUIStyleDraw_Ours(benchmark::State& state)
{
    GUIState& gui = *GetGUIStateForDisplay(0);
    ::GUIContent content;
    content.m_Text = UTF16String(kLabel, kMemTempAlloc);
    AllocationReport counters;
    for (auto _ : state)
        s_ButtonStyle->Draw(gui, kButton, content, false, false, false, false);
    counters.Report(state);
}
BENCHMARK(BM_GUIStyleDraw_Ours);

// ratio-target: GUIStyleDraw <= 1.5
void BM_GUIStyleDraw_Anchor(benchmark::State& state)
{
    const ::GUIStyle& style = *s_ButtonStyle;
    ::GUIContent content;
    content.m_Text = UTF16String(kLabel, kMemTempAlloc);
    TextRendering::TextMeshGenerator* text = style.GetTextGenerator(kButton, content, style.m_Normal.m_TextColor);
    Material* textMaterial = GetGUIClipTextMaterial();
    Material* textureMaterial = GetGUIClipMaterial();
    Texture* fontTexture = static_cast<Texture*>(Object::IDToPointer(style.GetFont()->ResolveTextureID()));
    FastPropertyName mainTex;
    FastPropertyName::InitByName(mainTex, "_MainTex");
    const Rectf textRect{kButton.x + 50, kButton.y + 15, text->GetBounds().width, text->GetBounds().height};
    GfxDevice& device = GetGfxDevice();
    AllocationReport counters;
    for (auto _ : state)
    {
        DrawGUITexture(kButton, s_Background, 8, 8, 6, 6, ColorRGBA32(255, 255, 255, 255), textureMaterial);
        textMaterial->EnsurePropertySheet().SetTexture(mainTex, fontTexture);
        const Matrix4x4f view = device.GetViewMatrix();
        Matrix4x4f translation = Matrix4x4f::identity;
        translation.Get(0, 3) = textRect.x;
        translation.Get(1, 3) = textRect.y;
        device.SetViewMatrix(translation);
        if (textMaterial->SetPass(0) >= 0)
            DrawMeshWithPass(*text->GetMesh());
        device.SetViewMatrix(view);
    }
    counters.Report(state);
}
BENCHMARK(BM_GUIStyleDraw_Anchor);
}

int main(int argc, char** argv)
{
    ScriptedEngineScope engine;
    if (!engine.started)
        return 1;
    auto* style = static_cast<ZelkoEngine::GUIStyle*>(AllocateManagedObject(&ZelkoEngine::GUIStyle::s_ManagedClass));
    style->Ctor();
    auto* content = static_cast<ZelkoEngine::GUIContent*>(AllocateManagedObject(&ZelkoEngine::GUIContent::s_ManagedClass));
    content->Ctor(NewManagedString(kLabel, sizeof(kLabel) - 1));
    ZelkoEngine::Event::Internal_MakeMasterEventCurrent(0);
    ZelkoEngine::Event* event = ZelkoEngine::Event::s_MasterEvent;
    event->set_type(int32_t(ZelkoEngine::EventType::MouseDown));
    s_Style = style;
    s_Content = content;
    s_Event = event;

    // Drawing: the null device, the GUI's clip shaders, a font with a glyph table as the styles'
    // default font and a bordered button style, in a Repaint of display 0.
    NullGfxDevice device;
    SetGfxDevice(&device);
    for (const char* name : {"Hidden/Internal-GUITextureClip", "Hidden/Internal-GUITextureClipText"})
        CreateShaderWithPasses(name, 1, {"_MainTex"});
    if (GetTextRenderingInterface() == nullptr)
        TextRendering::StartTextRenderingModule();
    TextRendering::Font* font = TextRenderingTests::MakeStaticFont();
    Texture2D* fontTexture = CreateObject<Texture2D>();
    fontTexture->ValidateAndAllocate(128, 64, kTexFormatAlpha8, 0, 1, 1);
    font->m_Texture = PPtr<Texture>(fontTexture->GetInstanceID());
    ::GUIStyle::SetDefaultFont(font);
    s_Background = CreateObject<Texture2D>();
    s_Background->ValidateAndAllocate(32, 32, kTexFormatRGBA32, 0, 1, 1);
    ::GUIStyle buttonStyle;
    buttonStyle.m_Normal.m_Background = s_Background->GetInstanceID();
    buttonStyle.m_Border = ::RectOffset{8, 8, 6, 6};
    buttonStyle.m_Alignment = 4;
    s_ButtonStyle = &buttonStyle;
    GUIState& gui = *GetGUIStateForDisplay(0);
    gui.GetCurrentEvent().type = InputEvent::kRepaint;
    gui.m_ClipState.m_VisibleRect = Rectf{0, 0, 1334, 750};

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    SetGfxDevice(nullptr);
    s_ButtonStyle = nullptr;
    s_Style = nullptr;
    s_Content = nullptr;
    s_Event = nullptr;
    benchmark::DoNotOptimize(style);
    benchmark::DoNotOptimize(content);
    return 0;
}
