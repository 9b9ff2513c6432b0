// The scripting API's hottest paths against their plain C++ equivalents: a bound internal-call
// wrapper against a direct call of the same native function, the engine-object null test against
// the raw test of the same wrappers' native pointers, and an event with four runtime listeners against a loop over four
// std::function. Counters report the C-heap calls and collected-heap bytes per iteration.
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/Events.h"
#include "bench/AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <gc/gc.h>
#include <functional>
#include <vector>

namespace Bench
{
    struct Tally : ManagedObject
    {
        int32_t m_Total;
        void Add(int32_t value) { m_Total += value; }
        ZELKO_MANAGED_CLASS();
    };
}

ZELKO_BEGIN_MANAGED_CLASS(Bench::Tally, "Assembly-CSharp.dll", "Bench", "Tally", ManagedObject)
    ZELKO_FIELD(m_Total, kManagedFieldPublic)
    ZELKO_METHOD(Add, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
    __attribute__((noinline)) int32_t NativeScale(int32_t value)
    {
        benchmark::ClobberMemory();
        return value * 3;
    }

    ManagedInternalCall<int32_t(int32_t)> s_Scale("Bench.Native::Scale(System.Int32)");

    __attribute__((noinline)) int32_t CallWrapper(int32_t value) { return s_Scale(value); }
    __attribute__((noinline)) int32_t CallDirect(int32_t value) { return NativeScale(value); }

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

    constexpr int kWrappers = 256;
    char s_Natives[kWrappers];
    // Every fourth wrapper is dead (its native pointer zero), a few slots hold null. The array is
    // held by a GC handle.
    ManagedArray* s_Wrappers = nullptr;

    void MakeWrappers()
    {
        s_Wrappers = NewManagedArray(&ZelkoEngine::GameObject::s_ManagedClass, kWrappers);
        NewManagedGCHandle(s_Wrappers);
        for (int i = 0; i < kWrappers; ++i)
        {
            ZelkoEngine::Object* wrapper = nullptr;
            if (i % 17 != 0)
            {
                wrapper = static_cast<ZelkoEngine::Object*>(AllocateManagedObject(&ZelkoEngine::GameObject::s_ManagedClass));
                wrapper->m_CachedPtr = i % 4 == 0 ? nullptr : &s_Natives[i];
            }
            s_Wrappers->At<ZelkoEngine::Object*>(i) = wrapper;
        }
    }
}

// ratio-target: BoundWrapper <= 1.3
static void BM_BoundWrapper_Ours(benchmark::State& state)
{
    CallWrapper(0); // binds
    HeapCounters counters;
    int32_t value = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(value = CallWrapper(value) & 0xFF);
    counters.Report(state);
}
BENCHMARK(BM_BoundWrapper_Ours);

static void BM_BoundWrapper_Anchor(benchmark::State& state)
{
    int32_t value = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(value = CallDirect(value) & 0xFF);
}
BENCHMARK(BM_BoundWrapper_Anchor);

// ratio-target: NullTest <= 1.5
static void BM_NullTest_Ours(benchmark::State& state)
{
    ZelkoEngine::Object** wrappers = &s_Wrappers->At<ZelkoEngine::Object*>(0);
    HeapCounters counters;
    for (auto _ : state)
    {
        int32_t alive = 0;
        for (int i = 0; i < kWrappers; ++i)
        {
            ZelkoEngine::Object* wrapper = wrappers[i];
            benchmark::DoNotOptimize(wrapper);
            alive += ZelkoEngine::Object::op_Implicit(wrapper) ? 1 : 0;
            alive += ZelkoEngine::Object::op_Equality(wrapper, nullptr) ? 0 : 1;
        }
        benchmark::DoNotOptimize(alive);
    }
    counters.Report(state);
}
BENCHMARK(BM_NullTest_Ours);

// The same wrappers tested by hand: a null check and one load of the native pointer.
static void BM_NullTest_Anchor(benchmark::State& state)
{
    ZelkoEngine::Object** wrappers = &s_Wrappers->At<ZelkoEngine::Object*>(0);
    for (auto _ : state)
    {
        int32_t alive = 0;
        for (int i = 0; i < kWrappers; ++i)
        {
            ZelkoEngine::Object* wrapper = wrappers[i];
            benchmark::DoNotOptimize(wrapper);
            void* native = wrapper != nullptr ? wrapper->m_CachedPtr : nullptr;
            alive += native != nullptr ? 1 : 0;
            benchmark::DoNotOptimize(wrapper);
            native = wrapper != nullptr ? wrapper->m_CachedPtr : nullptr;
            alive += native == nullptr ? 0 : 1;
        }
        benchmark::DoNotOptimize(alive);
    }
}
BENCHMARK(BM_NullTest_Anchor);

// ratio-target: EventInvoke <= 2.0
static void BM_EventInvoke_Ours(benchmark::State& state)
{
    using namespace ZelkoEngine::Events;
    auto* event = static_cast<ZelkoEvent1<int32_t>*>(AllocateManagedObject(&ZelkoEvent1<int32_t>::s_ManagedClass));
    event->Ctor();
    std::vector<Bench::Tally*> tallies;
    for (int i = 0; i < 4; ++i)
    {
        tallies.push_back(static_cast<Bench::Tally*>(AllocateManagedObject(&Bench::Tally::s_ManagedClass)));
        auto* callback = System::CreateManagedDelegateByName(&EventCallback1<int32_t>::s_ManagedClass, tallies.back(),
                                                             &Bench::Tally::s_ManagedClass, "Add");
        event->AddRuntimeCallback(static_cast<EventCallback1<int32_t>*>(static_cast<System::Delegate*>(callback)));
    }
    event->Invoke(0); // the first invocation builds the call order
    HeapCounters counters;
    for (auto _ : state)
        event->Invoke(1);
    counters.Report(state);
    benchmark::DoNotOptimize(tallies[0]->m_Total);
}
BENCHMARK(BM_EventInvoke_Ours);

static void BM_EventInvoke_Anchor(benchmark::State& state)
{
    int32_t totals[4] = {};
    std::vector<std::function<void(int32_t)>> listeners;
    for (int i = 0; i < 4; ++i)
        listeners.emplace_back([&totals, i](int32_t value) { totals[i] += value; });
    benchmark::DoNotOptimize(listeners.data());
    for (auto _ : state)
    {
        for (const std::function<void(int32_t)>& listener : listeners)
            listener(1);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(totals[0]);
}
BENCHMARK(BM_EventInvoke_Anchor);

int main(int argc, char** argv)
{
    RuntimeInitialize();
    InitializeManagedRuntime("KELTO Root Domain", "unused_application_configuration");
    // The finalizer thread attaches (allocating) at a moment of its own; the heap counters count
    // every thread, so the benchmarks start once it has run.
    WaitForPendingManagedFinalizers();
    RegisterInternalCall("Bench.Native::Scale", &NativeScale);
    MakeWrappers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
