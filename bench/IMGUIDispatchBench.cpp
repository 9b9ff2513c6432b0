// One MouseDown and one Repaint, each with its Layout pass, over 16 behaviours whose OnGUI is
// empty (64 OnGUI calls), against the same 64 calls made directly through ScriptingInvocation.
// Counters report the C-heap calls and the engine allocations kept per iteration: after the
// first event the dispatch allocates nothing.
#include "Modules/IMGUI/GUIManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/InputEvent.h"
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
#include "Runtime/Transform/Transform.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "bench/AllocationReport.h"
#include "bench/ScriptedEngineScope.h"

#include <benchmark/benchmark.h>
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
    struct EmptyGUI : ZelkoEngine::MonoBehaviour
    {
        void OnGUI() { benchmark::ClobberMemory(); }
        ZELKO_MANAGED_CLASS();
    };
}

ZELKO_BEGIN_MANAGED_CLASS(Bench::EmptyGUI, "Assembly-CSharp.dll", "Bench", "EmptyGUI", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

namespace
{
constexpr int kBehaviours = 16;
std::vector<MonoBehaviour*> s_Behaviours;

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
    {
        InputEvent event(down);
        manager.DoGUIEvent(event, true);
        manager.RepaintDisplay(0);
    }
    counters.Report(state);
}
BENCHMARK(BM_GUIDispatch_Ours);

// ratio-target: GUIDispatch <= 1.3
void BM_GUIDispatch_Anchor(benchmark::State& state)
{
    std::vector<ScriptingObjectPtr> targets;
    for (MonoBehaviour* behaviour : s_Behaviours)
        targets.push_back(behaviour->GetInstance());
    ScriptingMethodPtr onGUI = s_Behaviours[0]->GetMethod(kSlotGUI);
    AllocationReport counters;
    for (auto _ : state)
        for (int pass = 0; pass < 4; ++pass)
            for (ScriptingObjectPtr target : targets)
            {
                ScriptingInvocation invocation(target, onGUI);
                invocation.logExceptions = false;
                ScriptingExceptionPtr exception = nullptr;
                invocation.Invoke(&exception);
            }
    counters.Report(state);
}
BENCHMARK(BM_GUIDispatch_Anchor);
}

int main(int argc, char** argv)
{
    ScriptedEngineScope engine;
    if (!engine.started)
        return 1;
    RegisterInternalCall("ZelkoEngine.GUIUtility::Internal_GetDefaultSkin", &BenchDefaultSkin);
    s_Skin = ZelkoEngine::ScriptableObject::CreateInstance<ZelkoEngine::GUISkin>();
    GameObject* host = CreateObject<GameObject>();
    host->Reset();
    AddTransformFirst(*host, Transform::GetTypeStatic());
    host->Activate();
    MonoScript* script = CreateRuntimeMonoScript(&Bench::EmptyGUI::s_ManagedClass);
    for (int i = 0; i < kBehaviours; ++i)
    {
        MonoBehaviour* behaviour = CreateObject<MonoBehaviour>();
        behaviour->SetScript(PPtr<MonoScript>(script->GetInstanceID()));
        host->AddComponent(*behaviour);
        s_Behaviours.push_back(behaviour);
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    DestroyObjectImmediately(host);
    return 0;
}
