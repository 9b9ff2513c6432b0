// The managed core API's hottest members against the engine calls behind them: transform.position
// read and write through the managed wrapper against Transform::GetPosition and SetPosition, and
// the typed GetComponent<T> on a game object with eight components against the engine's typed
// component query (the query and the component's script object). Neither of ours may allocate:
// counters report the C-heap calls and collected-heap bytes per iteration.
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"
#include "bench/AllocationCounter.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/BaseClasses/GameManager.h"

#include <benchmark/benchmark.h>
#include <gc/gc.h>

namespace
{
struct HeapCounters
{
    size_t gcBytes = GC_get_total_bytes();
    HeapCounters() { StartCountingAllocations(); }
    void Report(benchmark::State& state)
    {
        const double iterations = double(state.iterations());
        state.counters["heap_calls_per_iteration"] = double(StopCountingAllocations()) / iterations;
        state.counters["gc_bytes_per_iteration"] = double(GC_get_total_bytes() - gcBytes) / iterations;
    }
};

// A game object with its transform, six behaviours and a rigidbody last, and the wrappers of the
// game object and the transform, held by GC handles.
struct Scene
{
    GameObject* gameObject = nullptr;
    ZelkoEngine::GameObject* managedGameObject = nullptr;
    ZelkoEngine::Transform* managedTransform = nullptr;
};
Scene s_Scene;

void MakeScene()
{
    GameObject* gameObject = CreateObject<GameObject>();
    gameObject->Reset();
    AddComponentUnchecked(*gameObject, Transform::GetTypeStatic(), nullptr, nullptr, nullptr);
    for (int i = 0; i < 6; ++i)
        AddComponentUnchecked(*gameObject, MonoBehaviour::GetTypeStatic(), nullptr, nullptr, nullptr);
    AddComponentUnchecked(*gameObject, Rigidbody::GetTypeStatic(), nullptr, nullptr, nullptr);
    s_Scene.gameObject = gameObject;
    s_Scene.managedGameObject = static_cast<ZelkoEngine::GameObject*>(GetOrCreateScriptingWrapper(gameObject));
    s_Scene.managedTransform = static_cast<ZelkoEngine::Transform*>(GetOrCreateScriptingWrapper(gameObject->GetTransformPtr()));
    NewManagedGCHandle(s_Scene.managedGameObject);
    NewManagedGCHandle(s_Scene.managedTransform);
}
}

// ratio-target: TransformPosition <= 1.5
static void BM_TransformPosition_Ours(benchmark::State& state)
{
    ZelkoEngine::Transform* transform = s_Scene.managedTransform;
    transform->set_position(ZelkoEngine::Vector3{1.0f, 2.0f, 3.0f}); // binds both calls
    HeapCounters counters;
    for (auto _ : state)
    {
        ZelkoEngine::Vector3 position = transform->get_position();
        position.x += 0.5f;
        transform->set_position(position);
        benchmark::DoNotOptimize(position);
    }
    counters.Report(state);
}
BENCHMARK(BM_TransformPosition_Ours);

static void BM_TransformPosition_Anchor(benchmark::State& state)
{
    Transform& transform = *s_Scene.gameObject->GetTransformPtr();
    for (auto _ : state)
    {
        Vector3f position = transform.GetPosition();
        position.x += 0.5f;
        transform.SetPosition(position);
        benchmark::DoNotOptimize(position);
    }
}
BENCHMARK(BM_TransformPosition_Anchor);

// ratio-target: TypedGetComponent <= 1.5
static void BM_TypedGetComponent_Ours(benchmark::State& state)
{
    ZelkoEngine::GameObject* gameObject = s_Scene.managedGameObject;
    benchmark::DoNotOptimize(gameObject->GetComponent<ZelkoEngine::Rigidbody>()); // binds, makes the wrapper
    HeapCounters counters;
    for (auto _ : state)
        benchmark::DoNotOptimize(gameObject->GetComponent<ZelkoEngine::Rigidbody>());
    counters.Report(state);
}
BENCHMARK(BM_TypedGetComponent_Ours);

static void BM_TypedGetComponent_Anchor(benchmark::State& state)
{
    GameObject& gameObject = *s_Scene.gameObject;
    for (auto _ : state)
        benchmark::DoNotOptimize(GetOrCreateScriptingWrapper(gameObject.QueryComponent<Rigidbody>()));
}
BENCHMARK(BM_TypedGetComponent_Anchor);

int main(int argc, char** argv)
{
    // The order of the player's start: the scripting runtime before the engine.
    RuntimeInitialize();
    const char* arguments[] = {""};
    if (!StartScriptingRuntime("Data/Managed", "Data/Managed", 1, arguments))
        return 1;
    InitializeEngineNoGraphics();
    InitializeEngineGraphics();
    // The script manager maps the engine's types to the core module's classes.
    MonoManager* scripts = CreateObject<MonoManager>();
    for (const char* assembly : {"ZelkoEngine.dll", "ZelkoEngine.CoreModule.dll", "ZelkoEngine.PhysicsModule.dll"})
    {
        scripts->GetAssemblyNames().push_back(core::string(assembly));
        scripts->GetAssemblyTypes().push_back(int32_t(2));
    }
    scripts->OnAfterLoad(kDefaultAwakeFromLoad);
    RegisterAllInternalCalls();
    MakeScene();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
