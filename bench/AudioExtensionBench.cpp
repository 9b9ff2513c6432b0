// The audio extension manager's per-update walk over 64 started source extensions (each updated
// through the class record's vtable, a ninth of them stop-checked against live, enabled, playing
// sources) against the same steps written plainly: the listener asked for through a function
// pointer, 64 empty C++ virtual methods called, and count / 8 + 1 extensions, going on from where
// the last update's checks ended, checked for a live source that two calls through function
// pointers say is enabled and playing. The engine's source and listener calls are stand-ins
// registered under their names; the anchor calls stand-ins of the same shape.
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "ScriptingAPI/AudioModule/AudioModuleClasses.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace Bench
{
    // A plug-in's extension that overrides nothing: every call lands in the base's empty methods.
    struct PlainExtension : ZelkoEngine::SourceExtension
    {
        ZELKO_MANAGED_CLASS();
    };
}

ZELKO_BEGIN_MANAGED_CLASS(Bench::PlainExtension, "Assembly-CSharp.dll", "Bench", "PlainExtension", ZelkoEngine::SourceExtension)
ZELKO_END_MANAGED_CLASS()

namespace
{
    constexpr int kExtensions = 64;
    int s_EngineObject = 0;

    bool AlwaysTrue(ManagedObject*) { return true; }
    ManagedObject* NoListener() { return nullptr; }
    ManagedString* NoPluginName() { return nullptr; }

    void TrackExtensions()
    {
        using namespace ZelkoEngine;
        for (int i = 0; i < kExtensions; ++i)
        {
            auto* source = static_cast<AudioSource*>(AllocateManagedObject(&AudioSource::s_ManagedClass));
            source->m_CachedPtr = &s_EngineObject;
            auto* extension = static_cast<SourceExtension*>(AllocateManagedObject(&Bench::PlainExtension::s_ManagedClass));
            extension->m_UpdateIndex = -1; // as the constructor leaves it, without an engine object
            extension->m_AudioSource = source;
            AudioExtensionManager::TrackSourceExtension(extension); // the manager's list keeps them alive
        }
    }

    // The anchor's records: an extension knows its source, a live source its engine object.
    struct PlainSource
    {
        void* engineObject;
    };
    __attribute__((noinline)) bool PlainAlwaysTrue(const PlainSource*)
    {
        asm volatile("");
        return true;
    }
    __attribute__((noinline)) PlainSource* PlainNoListener()
    {
        asm volatile("");
        return nullptr;
    }

    // Empty overrides; the compiler may neither inline them nor drop the call as having no effect.
    struct Extension
    {
        virtual ~Extension() = default;
        virtual void Update() = 0;
        PlainSource* source = nullptr;
    };
    struct SpatializerExtension : Extension
    {
        __attribute__((noinline)) void Update() override { asm volatile(""); }
    };
    struct DecoderExtension : Extension
    {
        __attribute__((noinline)) void Update() override { asm volatile(""); }
    };
}

// ratio-target: AudioExtensionUpdate <= 2.0
static void BM_AudioExtensionUpdate_Ours(benchmark::State& state)
{
    for (auto _ : state)
        ZelkoEngine::AudioExtensionManager::Update();
    if (ZelkoEngine::AudioExtensionManager::s_SourcesToUpdate->m_Size != kExtensions)
        state.SkipWithError("a live, playing source's extension was stopped");
}
BENCHMARK(BM_AudioExtensionUpdate_Ours);

static void BM_AudioExtensionUpdate_Anchor(benchmark::State& state)
{
    std::vector<PlainSource> sources(kExtensions, PlainSource{&s_EngineObject});
    std::vector<std::unique_ptr<Extension>> extensions;
    for (int i = 0; i < kExtensions; ++i)
    {
        extensions.push_back(i >= 0 ? std::unique_ptr<Extension>(std::make_unique<SpatializerExtension>()) // one class, as ours
                                    : std::unique_ptr<Extension>(std::make_unique<DecoderExtension>()));
        extensions.back()->source = &sources[size_t(i)];
    }
    PlainSource* (*listener)() = &PlainNoListener;
    bool (*enabled)(const PlainSource*) = &PlainAlwaysTrue;
    bool (*playing)(const PlainSource*) = &PlainAlwaysTrue;
    benchmark::DoNotOptimize(extensions.data());
    benchmark::DoNotOptimize(listener);
    benchmark::DoNotOptimize(enabled);
    benchmark::DoNotOptimize(playing);
    size_t next = 0;
    bool stopped = false;
    for (auto _ : state)
    {
        // No listener, so no listener spatializer to update.
        PlainSource* heard = listener();
        benchmark::DoNotOptimize(heard);
        for (const std::unique_ptr<Extension>& extension : extensions)
        {
            Extension* target = extension.get();
            benchmark::DoNotOptimize(target);
            target->Update();
        }
        const size_t count = extensions.size();
        if (next >= count)
            next = 0;
        for (size_t n = 0; n < count / 8 + 1; ++n)
        {
            const PlainSource* source = extensions[next]->source;
            if (source != nullptr && source->engineObject != nullptr && enabled(source) && playing(source))
            {
                if (++next >= count)
                    next = 0;
                continue;
            }
            stopped = true;
        }
        benchmark::ClobberMemory();
    }
    if (stopped)
        state.SkipWithError("a live, playing source's extension was stopped");
}
BENCHMARK(BM_AudioExtensionUpdate_Anchor);

int main(int argc, char** argv)
{
    RuntimeInitialize();
    InitializeManagedRuntime("KELTO Root Domain", "unused_application_configuration");
    AddManagedInternalCall("ZelkoEngine.Behaviour::get_enabled", reinterpret_cast<const void*>(&AlwaysTrue), 0);
    AddManagedInternalCall("ZelkoEngine.AudioSource::get_isPlaying", reinterpret_cast<const void*>(&AlwaysTrue), 0);
    AddManagedInternalCall("ZelkoEngine.AudioExtensionManager::GetAudioListener", reinterpret_cast<const void*>(&NoListener), 0);
    AddManagedInternalCall("ZelkoEngine.AudioSettings::GetSpatializerPluginName", reinterpret_cast<const void*>(&NoPluginName), 0);
    AddManagedInternalCall("ZelkoEngine.AudioSettings::GetAmbisonicDecoderPluginName", reinterpret_cast<const void*>(&NoPluginName), 0);
    TrackExtensions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
