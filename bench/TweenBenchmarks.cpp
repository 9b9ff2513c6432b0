// The tweening kit's per-frame advance of 1000 running move tweens against a hand-written loop
// that moves 1000 engine transforms with the same easing.
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenSupport.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Transform/Transform.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
constexpr int kTweens = 1000;
constexpr float kFrame = 1.0f / 60.0f;
// Long enough that no tween ends while the benchmark runs.
constexpr float kTweenTime = 1.0e7f;

// Both sides take their targets from here, so they move over the same distances: i = 9 gives (9,
// 10, -2).
ZelkoEngine::Vector3 Goal(int i)
{
    return ZelkoEngine::Vector3{float(i), 10.0f, -float(i % 7)};
}
}

// ratio-target: TweenAdvance <= 3
void BM_TweenAdvance_Ours(benchmark::State& state)
{
    std::vector<ZelkoEngine::GameObject*> objects;
    // The handle keeps the array reachable, and the array's elements keep the managed objects
    // reachable while the tweens run.
    ManagedArray* keep = NewManagedArray(&ZelkoEngine::GameObject::s_ManagedClass, kTweens);
    NewManagedGCHandle(keep);
    for (int i = 0; i < kTweens; ++i)
    {
        ZelkoEngine::GameObject* object = ZelkoEngine::GameObject::New(NewManagedString("Tweened", 7));
        keep->At<ZelkoEngine::GameObject*>(i) = object;
        objects.push_back(object);
        Tween::MoveTo(object, Tween::Hash({{"position", Goal(i)}, {"time", kTweenTime}, {"easing", 2}}));
    }
    // Advance would have less work with fewer records than tweens, and the ratio would then mean
    // nothing.
    if (Tween::s_RecordCount != kTweens)
        state.SkipWithError("the tweens did not start");
    for (auto _ : state)
        Tween::Advance(kFrame);
    state.SetItemsProcessed(int64_t(state.iterations()) * kTweens);
    // The tweens are stopped while their targets still exist; the objects are destroyed
    // afterwards.
    Tween::Stop();
    for (ZelkoEngine::GameObject* object : objects)
        DestroyObjectImmediately(static_cast<Object*>(object->GetNativePointer()));
}

// The hand-written side keeps its state in one contiguous vector and looks up each transform once,
// before timing starts, so the loop holds just the easing and the position write.
void BM_TweenAdvance_Anchor(benchmark::State& state)
{
    struct Move
    {
        Transform* transform;
        Vector3f from, to;
        float elapsed;
    };
    std::vector<GameObject*> objects;
    std::vector<Move> moves;
    for (int i = 0; i < kTweens; ++i)
    {
        GameObject* object = CreateGameObjectWithComponents("Moved", "Transform", nullptr);
        objects.push_back(object);
        Transform& transform = *object->GetTransformPtr();
        const ZelkoEngine::Vector3 goal = Goal(i);
        moves.push_back({&transform, transform.GetPosition(), Vector3f(goal.x, goal.y, goal.z), 0.0f});
    }
    for (auto _ : state)
    {
        for (Move& move : moves)
        {
            move.elapsed += kFrame;
            const float t = move.elapsed / kTweenTime;
            // Quadratic ease in and out: t = 0.25 gives 0.125 and t = 0.75 gives 0.875. Both
            // branches give 0.5 at the midpoint, so the motion has no jump. t is not clamped,
            // which relies on kTweenTime being far longer than the run.
            const float f = t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t;
            move.transform->SetPosition(move.from + (move.to - move.from) * f);
        }
    }
    // One item is one transform advanced by one frame, the same unit as on the tween side.
    state.SetItemsProcessed(int64_t(state.iterations()) * kTweens);
    for (GameObject* object : objects)
        DestroyObjectImmediately(object);
}

BENCHMARK(BM_TweenAdvance_Ours);
BENCHMARK(BM_TweenAdvance_Anchor);
// Written out instead of using BENCHMARK_MAIN because the engine must be running before the first
// benchmark creates an object. The macros above merely register the functions; they run inside
// RunSpecifiedBenchmarks.
int main(int argc, char** argv)
{
    // The scripting runtime and the script manager, as the player has them, so engine objects
    // get their managed wrappers.
    RuntimeInitialize();
    const char* arguments[] = {""};
    // Without the scripting runtime no benchmark is run, and the exit code reports the failure.
    if (!StartScriptingRuntime("Data/Managed", "Data/Managed", 1, arguments))
        return 1;
    InitializeEngineNoGraphics();
    InitializeEngineGraphics();
    SetManagerInTable(kTimeManagerSlot, CreateObject<TimeManager>());
    SetManagerInTable(kDelayedCallManagerSlot, CreateObject<DelayedCallManager>());
    MonoManager* scripts = CreateObject<MonoManager>();
    const char* names[] = {"ZelkoEngine.dll", "ZelkoEngine.CoreModule.dll", "Assembly-CSharp.dll"};
    // Parallel to names: entry i is the type of assembly i, so the two arrays must keep the same
    // length and order.
    const int32_t types[] = {0, 2, 0};
    for (int i = 0; i < 3; ++i)
    {
        scripts->GetAssemblyNames().push_back(core::string(names[i]));
        scripts->GetAssemblyTypes().push_back(types[i]);
    }
    // Called once both lists are filled, so the manager sees all three assemblies.
    scripts->OnAfterLoad(kDefaultAwakeFromLoad);
    RegisterAllInternalCalls();
    // Removes the benchmark library's own flags from argv and adjusts argc to match.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
