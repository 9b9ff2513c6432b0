// The audio manager's per-frame update with 64 playing 3D sources of one channel each and one
// listener (each source computes its parameter cache once and pushes it to its channel), against
// a plain loop that computes the same values per source from the same inputs (distance, the
// logarithmic rolloff, the pan-level and spread curves, the Doppler factor) and makes the same
// channel calls, with the kit's own update in both.
// ratio-target: AudioSourceUpdate <= 1.5
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/SoundBank.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "bench/EngineScope.h"

using namespace audiokit;

namespace
{
constexpr int kSources = 64;
std::vector<AudioSource*> s_Sources;
AudioListener* s_Listener = nullptr;

double FrozenClock()
{
    return 1.0;
}

void BM_AudioSourceUpdate_Ours(benchmark::State& state)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || s_Sources.size() != size_t(kSources))
    {
        state.SkipWithError("the sources were not set up");
        return;
    }
    for (auto _ : state)
    {
        manager->Update();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AudioSourceUpdate_Ours);

// What the update reads of each source, as plain data.
struct SourceRecord
{
    Vector3f position, previous;
    float minDistance, maxDistance, volume, dopplerLevel;
    AnimationCurve* panLevel;
    AnimationCurve* spread;
    SoundChannelInstance* channel;
    ChannelGroup* dry;
};

void BM_AudioSourceUpdate_Anchor(benchmark::State& state)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || s_Sources.size() != size_t(kSources))
    {
        state.SkipWithError("the sources were not set up");
        return;
    }
    std::vector<SourceRecord> records;
    for (AudioSource* source : s_Sources)
    {
        const Vector3f p = source->GetGameObject().GetTransformPtr()->GetPosition();
        records.push_back({p, p, source->GetMinDistance(), source->GetMaxDistance(), source->GetVolume(), source->GetDopplerLevel(),
                           &source->GetPanLevelCurve(), &source->GetSpreadCurve(), source->GetMainChannel().GetInstance(),
                           source->GetDryGroup()});
    }
    const Vector3f listener = s_Listener->GetGameObject().GetTransformPtr()->GetPosition();
    System* system = manager->GetFMODSystem();
    const float doppler = manager->GetDopplerFactor();
    for (auto _ : state)
    {
        for (SourceRecord& r : records)
        {
            const Vector3f velocity = (r.position - r.previous) * 30.0f;
            r.previous = r.position;
            const Vector3f relative = r.position - listener;
            const float distance = Magnitude(relative);
            const float blend = std::clamp(r.panLevel->Evaluate(distance / r.maxDistance), 0.0f, 1.0f);
            const float spread = std::min(r.spread->Evaluate(distance / r.maxDistance), 1.0f) * 360.0f;
            const float attenuation = std::clamp(r.minDistance / std::max(distance, 0.000001f), 0.0f, 1.0f);
            const float v = distance > 0 ? Dot(relative, velocity) / distance : 0.0f;
            const float pitch = 1.0f - blend + blend * std::max((340.0f - doppler * r.dopplerLevel * v) / 340.0f, 0.000001f);
            r.dry->setAudibilityFactor(1.0f);
            SoundChannelInstance& channel = *r.channel;
            channel.SetSpatialAttenuation(attenuation * blend + 1.0f - blend);
            const FMOD_VECTOR at{r.position.x, r.position.y, r.position.z}, moving{velocity.x, velocity.y, velocity.z};
            channel.set3DAttributes(&at, &moving);
            channel.set3DPanLevel(blend);
            channel.set3DSpread(spread);
            channel.setPan(0.0f);
            channel.set3DMinMaxDistance(r.minDistance, r.maxDistance);
            FMOD_REVERB_CHANNELPROPERTIES props{};
            channel.getReverbProperties(&props);
            props.Room = 0;
            channel.setReverbProperties(&props);
            channel.SetDopplerPitch(pitch);
            channel.SetSourceVolume(r.volume);
            channel.setMute(false);
            channel.setPriority(128);
            bool isVirtual = false;
            channel.isVirtual(&isVirtual);
            benchmark::DoNotOptimize(isVirtual);
        }
        system->update();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AudioSourceUpdate_Anchor);
} // namespace

int main(int argc, char** argv)
{
    EngineScope engine;
    char folder[] = "/tmp/sourcebench.XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    // A clock that stands still: the kit mixes no block during the measured updates.
    TimeManager* time = CreateObject<TimeManager>();
    time->SetTimeSource(&FrozenClock);
    SetManagerInTable(kTimeManagerSlot, time);
    AudioManager* audio = CreateObject<AudioManager>();
    SetManagerInTable(kAudioManagerSlot, audio);
    if (!audio->InitFMOD(0))
        return 1;

    std::vector<int16_t> samples(48000, 4000);
    SoundBankInfo info;
    info.channels = 1;
    info.frequency = 48000;
    info.frameCount = uint32_t(samples.size());
    std::vector<uint8_t> bytes(size_t(SoundBankSize(info)));
    AppendSoundBank(info, samples.data(), bytes.data());
    const std::string path = std::string(folder) + "/clip.resS";
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 1;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    AudioClip* clip = CreateObject<AudioClip>();
    clip->SetFormat(48000, 1, 16, 1.0f);
    StreamedResource resource;
    resource.m_Source = path.c_str();
    resource.m_Size = bytes.size();
    clip->SetResource(resource);
    if (!clip->LoadAudioData())
        return 1;

    GameObject* ears = CreateGameObject("Listener", true, "Transform", "AudioListener", nullptr);
    s_Listener = ears->QueryComponent<AudioListener>();
    std::vector<GameObject*> objects{ears};
    for (int i = 0; i < kSources; ++i)
    {
        GameObject* object = CreateGameObject("Source", false, "Transform", "AudioSource", nullptr);
        object->GetTransformPtr()->SetPosition(Vector3f(float(i % 8) * 3.0f, 0.0f, float(i / 8) * 3.0f + 5.0f));
        AudioSource& source = *object->QueryComponent<AudioSource>();
        source.SetPlayOnAwake(false);
        source.SetLoop(true);
        source.SetMinDistance(2.0f);
        source.SetMaxDistance(60.0f);
        const Keyframe panLevel[] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.5f)};
        source.GetPanLevelCurve().Assign(panLevel, panLevel + 2);
        const Keyframe spread[] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 0.25f)};
        source.GetSpreadCurve().Assign(spread, spread + 2);
        source.SetAudioClip(clip);
        object->Activate();
        source.Play();
        objects.push_back(object);
        s_Sources.push_back(&source);
    }
    audio->Update(); // the scheduled starts
    for (AudioSource* source : s_Sources)
        if (source->GetMainChannel().IsNull())
            return 1;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    s_Sources.clear();
    for (GameObject* object : objects)
        DestroyObjectImmediately(object);
    DeleteObject(clip);
    remove(path.c_str());
    DeleteObject(audio);
    SetManagerInTable(kAudioManagerSlot, nullptr);
    DeleteObject(time);
    SetManagerInTable(kTimeManagerSlot, nullptr);
    rmdir(folder);
    return 0;
}
