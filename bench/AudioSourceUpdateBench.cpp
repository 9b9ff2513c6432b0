// The audio manager's per-frame update with 64 playing 3D sources of one channel each and one
// listener (each source computes its parameter cache once and pushes it to its channel), against
// a plain loop that computes the same values per source from the same inputs (the transform's
// position and local-to-world matrix, the rigid-body check, distance, the logarithmic rolloff with
// its scale, the pan-level, spread and reverb-mix curves, the reverb send, the Doppler factor, the
// listener's matrix) and makes the same channel calls, after the listener's own update from its
// transform, with the kit's own update in both.
// ratio-target: AudioSourceUpdate <= 1.5
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "bench/EngineScope.h"

using namespace audiokit;

namespace
{
// Sets up one playing scene in main and times two ways of updating it, so both benchmarks see the
// same sources, listener and system. main fills s_Sources and s_Listener before the benchmarks
// run. The first benchmark calls the manager's Update. The second copies each source's settings
// into a SourceRecord, then computes the values and makes the channel calls in a loop of its own.
// The sources must keep playing throughout, because the records hold raw pointers into them, and
// main clears the shared list before it destroys the objects.
constexpr int kSources = 64;
std::vector<AudioSource*> s_Sources;
AudioListener* s_Listener = nullptr;

// Returns the same time on each call, so a manager that reads it sees no time pass however long
// the benchmark runs.
double FrozenClock()
{
    return 1.0;
}

// One iteration is one Update covering all 64 sources, so the reported time is per frame and not
// per source. The guard reports an error instead of timing an empty or partial scene.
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

// What the update reads of each source, as plain data, and the matrices it keeps per source.
struct SourceRecord
{
    // The pointers are borrowed from the source, its object and its channel. Nothing here frees
    // them, and they hold only while the source exists and keeps its channel.
    GameObject* object;
    Transform* transform;
    // The position at the previous iteration, from which the velocity is taken. It starts as the
    // current position, so the first iteration sees no jump.
    Vector3f previous;
    float minDistance, maxDistance, volume, dopplerLevel, pan2D;
    bool mute;
    int priority;
    AnimationCurve* panLevel;
    AnimationCurve* spread;
    AnimationCurve* reverbZoneMix;
    SoundChannelInstance* channel;
    ChannelGroup* dry;
    float sourceMatrix[16];
    float listenerMatrix[16];
    int outputChannels;
};

// A distance curve's value: its one key's, else evaluated at the distance over the maximum.
float CurveAt(AnimationCurve& curve, float distance, float maxDistance)
{
    // A lone key holds at every distance, so it needs no evaluation. The negated test also catches
    // a NaN maximum, and a maximum of zero never reaches the division below. With no usable
    // maximum the first key's value stands in, or 0 if the curve has no keys.
    if (curve.GetKeyCount() == 1 || !(maxDistance > 0.0f))
        return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
    return curve.Evaluate(distance / maxDistance);
}

// Scales a vector to length 1. One of length 0.00001 or less becomes zero, so an axis flattened by
// a zero scale gives no division by almost nothing.
Vector3f UnitOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.00001f ? v / length : Vector3f(0, 0, 0);
}

void BM_AudioSourceUpdate_Anchor(benchmark::State& state)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || s_Sources.size() != size_t(kSources))
    {
        state.SkipWithError("the sources were not set up");
        return;
    }
    // The settings are read once, before timing starts. The loop then pays for the per-frame work
    // and not for the getters, but a setting changed on a source after this point would not be
    // seen.
    std::vector<SourceRecord> records;
    for (AudioSource* source : s_Sources)
    {
        Transform* transform = source->GetGameObject().GetTransformPtr();
        SourceRecord r{};
        r.object = &source->GetGameObject();
        r.transform = transform;
        r.previous = transform->GetPosition();
        r.minDistance = source->GetMinDistance();
        r.maxDistance = source->GetMaxDistance();
        r.volume = source->GetVolume();
        r.dopplerLevel = source->GetDopplerLevel();
        r.pan2D = source->GetPan2D();
        r.mute = source->GetMute();
        r.priority = source->GetPriority();
        r.panLevel = &source->GetPanLevelCurve();
        r.spread = &source->GetSpreadCurve();
        r.reverbZoneMix = &source->GetReverbZoneMixCurve();
        // The loop dereferences this instance without a null test. main has already checked that
        // each source has a channel.
        r.channel = source->GetMainChannel().GetInstance();
        r.dry = source->GetDryGroup();
        records.push_back(r);
    }
    Transform* ears = s_Listener->GetGameObject().GetTransformPtr();
    Vector3f listenerPrevious = ears->GetPosition();
    System* system = manager->GetFMODSystem();
    const TimeManager& time = GetTimeManager();
    for (auto _ : state)
    {
        const float delta = time.GetDeltaTime();
        // A zero, negative, infinite or NaN delta gives 0, which makes every velocity below zero.
        // Dividing by a zero delta would instead give infinity, and infinity times an unmoved
        // position's zero difference is NaN.
        const float inverseDelta = delta > 0.0f && std::isfinite(delta) ? 1.0f / delta : 0.0f;
        const float doppler = manager->GetDopplerFactor();
        const float rolloffScale = manager->GetRolloffScale();
        const int outputChannels = manager->GetSpeakerModeChannelCount();
        // The listener: position, velocity, matrices and axes from its transform, handed to the kit.
        const Vector3f listener = ears->GetPosition();
        const Vector3f listenerVelocity = (listener - listenerPrevious) * inverseDelta;
        // Must follow the velocity line, which still needs the old position.
        listenerPrevious = listener;
        const Matrix4x4f worldToListener = ears->GetWorldToLocalMatrix();
        const Matrix4x4f listenerToWorld = ears->GetLocalToWorldMatrix();
        // The local axes are turned into world space and brought back to unit length, since a
        // scaled transform would stretch them and FMOD expects unit forward and up vectors.
        const Vector3f up = UnitOrZero(listenerToWorld.MultiplyVector3(Vector3f(0, 1, 0)));
        const Vector3f forward = UnitOrZero(listenerToWorld.MultiplyVector3(Vector3f(0, 0, 1)));
        const FMOD_VECTOR ear{listener.x, listener.y, listener.z}, earMoving{listenerVelocity.x, listenerVelocity.y, listenerVelocity.z};
        const FMOD_VECTOR earForward{forward.x, forward.y, forward.z}, earUp{up.x, up.y, up.z};
        system->set3DListenerAttributes(0, &ear, &earMoving, &earForward, &earUp);
        // Taken by reference because each pass writes the previous position and both matrices back
        // into the record.
        for (SourceRecord& r : records)
        {
            const Vector3f position = r.transform->GetPosition();
            // A source under a rigid body would take the body's velocity; these have none.
            const bool underBody = r.object->FindComponentOfType(*Rigidbody::GetTypeStatic()) != nullptr;
            // The lookup's result changes nothing below. This keeps the compiler from dropping it,
            // so its cost stays in the measurement.
            benchmark::DoNotOptimize(underBody);
            const Vector3f velocity = (position - r.previous) * inverseDelta;
            r.previous = position;
            const Vector3f relative = position - listener;
            const Vector3f relativeVelocity = velocity - listenerVelocity;
            const float distance = Magnitude(relative);
            // The blend between 2D (0) and 3D (1). It weighs both the attenuation and the Doppler
            // pitch further down.
            const float blend = std::clamp(CurveAt(*r.panLevel, distance, r.maxDistance), 0.0f, 1.0f);
            const float spreadValue = CurveAt(*r.spread, distance, r.maxDistance);
            // The curve gives a fraction of a full circle: 0.25 becomes 90 degrees, anything above
            // 1 stays at 360, and a negative value becomes 0.
            const float spread = spreadValue < 0.0f ? 0.0f : std::min(spreadValue, 1.0f) * 360.0f;
            const float stereoPan = std::clamp(r.pan2D, -1.0f, 1.0f);
            const float mix = std::clamp(CurveAt(*r.reverbZoneMix, distance, r.maxDistance), 0.0f, 1.1f);
            // Converts the linear mix to hundredths of a decibel. A mix of 0.5 gives -602, 1 gives
            // 0, and the part above 1 is a linear boost, so 1.1 gives 1000. Zero is handled apart
            // because its logarithm is minus infinity, which has no int value.
            const int room = mix > 1.0f ? int((mix - 1.0f) * 10000.0f) : mix > 0.0f ? int(std::log10(mix) * 2000.0f) : -10000;
            float scaled = distance;
            // Only the stretch beyond the minimum distance is scaled. With a minimum of 2, a scale
            // of 2 and a distance of 5, the result is 2 + 2 * 3 = 8, and the attenuation below
            // becomes 2 / 8 = 0.25 instead of 0.4.
            if (rolloffScale != 1.0f && r.minDistance < distance)
                scaled = r.minDistance + rolloffScale * (distance - r.minDistance);
            // The floor on the divisor avoids dividing by zero when the source sits on the
            // listener. Inside the minimum distance the ratio exceeds 1 and is clamped to full
            // volume.
            const float attenuation = std::clamp(r.minDistance / std::max(scaled, 0.000001f), 0.0f, 1.0f);
            // The speed along the line between the two, positive when they move apart. At distance
            // 0 there is no such line, so the speed is taken as 0.
            const float v = distance > 0 ? Dot(relative, relativeVelocity) / distance : 0.0f;
            // 340 is the speed of sound in units per second. Moving apart at 34 with both Doppler
            // factors at 1 gives 306 / 340 = 0.9, and a blend of 0.5 brings that halfway back to
            // 0.95. The small floor keeps the Doppler term above zero when the source recedes
            // faster than sound.
            const float pitch = 1.0f - blend + blend * std::max((340.0f - doppler * r.dopplerLevel * v) / 340.0f, 0.000001f);
            const Matrix4x4f sourceToWorld = r.transform->GetLocalToWorldMatrix();
            memcpy(r.sourceMatrix, sourceToWorld.GetPtr(), sizeof(r.sourceMatrix));
            memcpy(r.listenerMatrix, worldToListener.GetPtr(), sizeof(r.listenerMatrix));
            r.outputChannels = outputChannels;
            // Nothing reads the stored matrices or the channel count, so without this the compiler
            // could drop those writes.
            benchmark::DoNotOptimize(r);
            r.dry->setAudibilityFactor(1.0f);
            SoundChannelInstance& channel = *r.channel;
            // Fades the attenuation out as the blend nears 2D: 0.4 at a blend of 0.5 gives 0.7,
            // and a blend of 0 gives full volume whatever the distance.
            channel.SetSpatialAttenuation(attenuation * blend + 1.0f - blend);
            const FMOD_VECTOR at{position.x, position.y, position.z}, moving{velocity.x, velocity.y, velocity.z};
            channel.set3DAttributes(&at, &moving);
            channel.set3DPanLevel(blend);
            channel.set3DSpread(spread);
            channel.setPan(stereoPan);
            channel.set3DMinMaxDistance(r.minDistance, r.maxDistance);
            FMOD_REVERB_CHANNELPROPERTIES props{};
            // Reads the properties first so that only Room changes and the other fields go back as
            // they were.
            channel.getReverbProperties(&props);
            props.Room = room;
            channel.setReverbProperties(&props);
            channel.SetDopplerPitch(pitch);
            channel.SetSourceVolume(r.volume);
            channel.setMute(r.mute);
            channel.setPriority(r.priority);
            bool isVirtual = false;
            channel.isVirtual(&isVirtual);
            benchmark::DoNotOptimize(isVirtual);
        }
        // Runs once per iteration, after all the channels have their new values.
        system->update();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AudioSourceUpdate_Anchor);
} // namespace

int main(int argc, char** argv)
{
    // Declared first, so it is destroyed last, after everything made below has been deleted.
    EngineScope engine;
    // A writable array and not a pointer to a literal, because mkdtemp replaces the X's in place.
    // The file path and the final rmdir use the resulting name.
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

    // One second of mono 16-bit sound at 48000 Hz, every sample at the same level.
    std::vector<int16_t> samples(48000, 4000);
    SoundBankInfo info;
    info.channels = 1;
    info.frequency = 48000;
    info.frameCount = uint32_t(samples.size());
    // The buffer gets its full size before the bank is written, since AppendSoundBank receives
    // only a bare pointer.
    std::vector<uint8_t> bytes(size_t(SoundBankSize(info)));
    AppendSoundBank(info, samples.data(), bytes.data());
    const std::string path = std::string(folder) + "/clip.resS";
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 1;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    AudioClip* clip = CreateObject<AudioClip>();
    // Must agree with the bank written above: 48000 Hz, one channel, 16-bit samples, 1.0 second.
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
        // Made inactive, unlike the listener, so that position, curves and clip are all in place
        // before Activate.
        GameObject* object = CreateGameObject("Source", false, "Transform", "AudioSource", nullptr);
        // An 8 by 8 grid 3 units apart: source 0 is at (0, 0, 5) and source 63 at (21, 0, 26).
        object->GetTransformPtr()->SetPosition(Vector3f(float(i % 8) * 3.0f, 0.0f, float(i / 8) * 3.0f + 5.0f));
        AudioSource& source = *object->QueryComponent<AudioSource>();
        source.SetPlayOnAwake(false);
        // The clip lasts only a second, so without looping a source could end and lose its channel
        // while the benchmarks still use it.
        source.SetLoop(true);
        source.SetMinDistance(2.0f);
        source.SetMaxDistance(60.0f);
        // Key times are fractions of the maximum distance. Two keys make CurveAt evaluate the
        // curve instead of taking its one-key shortcut.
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
    // A source without a channel would be cheaper to update and would leave the plain loop with
    // nothing to call, so the run ends here.
    for (AudioSource* source : s_Sources)
        if (source->GetMainChannel().IsNull())
            return 1;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Emptied before the objects go, so the list never holds pointers to destroyed sources.
    s_Sources.clear();
    for (GameObject* object : objects)
        DestroyObjectImmediately(object);
    // Teardown runs from user to used: the sources, then their clip, then the clip's file, then
    // the audio manager, then the clock. The folder goes last because rmdir removes only an empty
    // one.
    DeleteObject(clip);
    remove(path.c_str());
    DeleteObject(audio);
    SetManagerInTable(kAudioManagerSlot, nullptr);
    DeleteObject(time);
    SetManagerInTable(kTimeManagerSlot, nullptr);
    rmdir(folder);
    return 0;
}
