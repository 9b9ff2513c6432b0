// One script-filter block: 1024 stereo frames through a behaviour's managed OnAudioFilterRead that
// returns at once, called as the kit's mixer calls the filter's DSP (the callback state's lock,
// the thread attachment, the scripts' filter array and its lock, the copies in and back, the
// managed invocation), against a direct C++ callback doing the same copy into a float array and
// back. The target is absolute, at most 20 microseconds a block: the pair's ratio shows what the
// managed call and the attachment add.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "bench/ScriptedEngineScope.h"

using namespace audiokit;

namespace Bench
{
// Takes the block and gives it back as it came.
struct QuickFilter : ZelkoEngine::MonoBehaviour
{
    static int64_t s_Calls;
    void OnAudioFilterRead(ManagedArrayOf<float>*, int32_t) { ++s_Calls; }
    ZELKO_MANAGED_CLASS();
};
} // namespace Bench

int64_t Bench::QuickFilter::s_Calls = 0;

ZELKO_BEGIN_MANAGED_CLASS(Bench::QuickFilter, "Assembly-CSharp.dll", "Bench", "QuickFilter", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnAudioFilterRead, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

namespace
{
constexpr unsigned int kFrames = 1024;
constexpr int kChannels = 2;
DSP* s_Filter = nullptr;

void BM_ScriptFilterBlock_Ours(benchmark::State& state)
{
    if (s_Filter == nullptr)
    {
        state.SkipWithError("the filter's DSP was not made");
        return;
    }
    FMOD_DSP_STATE kitState{reinterpret_cast<FMOD_DSP*>(s_Filter), nullptr};
    const FMOD_DSP_READCALLBACK read = AudioCustomFilter::ReadCallback();
    std::vector<float> in(kFrames * kChannels, 0.25f), out(kFrames * kChannels);
    for (auto _ : state)
    {
        read(&kitState, in.data(), out.data(), kFrames, kChannels, kChannels);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Every block reached the script: a filter that skipped it would measure nothing.
    if (Bench::QuickFilter::s_Calls < int64_t(state.iterations()))
        state.SkipWithError("the script was not called for every block");
    Bench::QuickFilter::s_Calls = 0;
}
BENCHMARK(BM_ScriptFilterBlock_Ours);

__attribute__((noinline)) void DirectFilter(float* samples, int channels)
{
    benchmark::DoNotOptimize(samples);
    benchmark::DoNotOptimize(channels);
}

void BM_ScriptFilterBlock_Anchor(benchmark::State& state)
{
    std::vector<float> in(kFrames * kChannels, 0.25f), out(kFrames * kChannels), array(kFrames * kChannels);
    void (*volatile callback)(float*, int) = &DirectFilter;
    for (auto _ : state)
    {
        memcpy(out.data(), in.data(), out.size() * sizeof(float));
        memcpy(array.data(), in.data(), array.size() * sizeof(float));
        callback(array.data(), kChannels);
        memcpy(out.data(), array.data(), out.size() * sizeof(float));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScriptFilterBlock_Anchor);
} // namespace

int main(int argc, char** argv)
{
    ScriptedEngineScope engine;
    if (!engine.started)
        return 1;
    AudioManager* audio = CreateObject<AudioManager>();
    SetManagerInTable(kAudioManagerSlot, audio);
    audio->InitFMOD(0);
    const bool createdModule = GetIAudio() == nullptr;
    if (createdModule)
        CreateAudioModule();
    GameObject* host = CreateObject<GameObject>();
    host->Reset();
    AddTransformFirst(*host, Transform::GetTypeStatic());
    host->Activate();
    MonoScript* script = CreateRuntimeMonoScript(&Bench::QuickFilter::s_ManagedClass);
    MonoBehaviour* behaviour = CreateObject<MonoBehaviour>();
    behaviour->SetScript(PPtr<MonoScript>(script->GetInstanceID()));
    host->AddComponent(*behaviour);
    s_Filter = static_cast<DSP*>(behaviour->GetOrCreateAudioCustomFilterDSP());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    DestroyObjectImmediately(host);
    if (createdModule)
        DestroyAudioModule();
    SetManagerInTable(kAudioManagerSlot, nullptr);
    DeleteObject(audio);
    return 0;
}
