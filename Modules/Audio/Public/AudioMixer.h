#pragma once
// The audio manager's side of mixers: a mixer's runtime made on first need from the constant its
// builder gives, updated once per frame, its master routed into the group it names as its output
// (another mixer's group, or the listener path through "FX_UseVol"), mute and solo applied, the
// kit channel group a mixer group plays into answered for sources, and the capture sinks that tap
// its groups. Mixers and mixer groups here are small engine classes made in code (they have no
// stored form); a group is known by an instance ID of its own, which a source's output-group
// reference names. Main thread, except each sink's process callback on the kit's mixer thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Modules/Audio/Public/mixer/audiomixerruntime/AudioMixerRuntime.h"
#include "Runtime/Utilities/CoreString.h"

class AudioMixer;
class AudioManager;

// A group of a mixer: its owner and the GUID the runtime knows it by. A source's output-group
// reference names it by its instance ID; a mixer that goes before its groups leaves them ownerless
// (m_Mixer null), and whatever named them routes to the manager's groups.
class AudioMixerGroup
{
public:
    AudioMixerGroup(AudioMixer* mixer, const AudioMixerGroupGUID& guid);
    ~AudioMixerGroup();
    AudioMixerGroup(const AudioMixerGroup&) = delete;
    AudioMixerGroup& operator=(const AudioMixerGroup&) = delete;

    // The class name a stored reference to a group carries.
    static const char* GetTypeString() { return "AudioMixerGroup"; }
    int32_t GetInstanceID() const { return m_InstanceID; }
    // The live group of that instance ID, or null.
    static AudioMixerGroup* Find(int32_t instanceID);

    AudioMixer* m_Mixer;
    AudioMixerGroupGUID m_GUID;

private:
    int32_t m_InstanceID;
};

// A tap on a mixer group's channel group: up to capacity floats of what passes are copied into the
// buffer, and the group hears silence when muteOutput is set. A sink whose buffer is null is dead
// and goes at the next InitSinks.
struct MixerSink
{
    AudioMixerGroup* group = nullptr;
    std::atomic<float*> buffer{nullptr};
    uint32_t capacity = 0;
    std::atomic<uint32_t> written{0};
    audiokit::DSP* m_DSP = nullptr;
    std::atomic<uint8_t> muteOutput{0};
};

// Registered with the manager's mixers while it exists.
class AudioMixer
{
public:
    explicit AudioMixer(const char* name);
    virtual ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    const char* GetName() const { return m_Name.c_str(); }
    // The mixer's constant-building operation: sets m_Constant and m_ConstantSize, or leaves them null.
    virtual void BuildConstant() {}
    virtual int GetStartSnapshotIndex() const { return 0; }
    // Told once its runtime exists.
    virtual void OnRuntimeCreated() {}

    // A sink on one of this mixer's groups; the mixer owns the record.
    MixerSink* AddSink(AudioMixerGroup* group, float* buffer, uint32_t capacity, bool muteOutput);

    AudioMixerAllocator* m_Allocator;
    const AudioMixerConstant* m_Constant = nullptr;
    size_t m_ConstantSize = 0;
    AudioMixerMemory* m_Runtime = nullptr;
    int32_t m_OutputGroup = 0; // instance ID of an AudioMixerGroup, 0 for none
    float m_ThresholdDecibels = -80.0f;
    bool m_SuspendEnabled = false;
    bool m_UseUnscaledTime = false;
    // Records of their own: the kit's mixer thread holds each one while its DSP lives.
    std::vector<MixerSink*> m_Sinks;

private:
    core::string m_Name;
};

// The suspend threshold of a mixer as a power ratio: 10^(dB/10) by the fast base-2 exponential
// (b = max(3.3229959 x dB/10, -127), exponent field from floor(b)).
float MixerThresholdPowerRatio(float decibels);
// The mixer that owns the group of that instance ID, or null.
AudioMixer* GetOutputGroupMixer(const AudioMixer& mixer);

// ---- The routing (all of it nothing, null or false while audio is off) ----

bool EnsureMixerInitialized(AudioMixer& mixer);
void UpdateMixer(AudioMixer& mixer, float deltaTime);
void RouteMixer(AudioMixer& mixer);
void SetMixerOutput(AudioMixer& mixer);
void ApplyMuteSolo(AudioMixer& mixer);
audiokit::ChannelGroup* GetMixerGroupChannelGroup(AudioMixer& mixer, const AudioMixerGroupGUID& guid);
// Wakes the mixer and every mixer down its output chain (once each).
void PropagateMixerChain(AudioMixer& mixer);
// With a mixer: every active source and every mixer whose output group belongs to it is routed
// again; with null: all of them.
void RerouteMixerDependents(AudioMixer* mixer);
// The source routing's side: the channel group a source whose output names the group of that
// instance ID plays into (the "MuteGroup" while that group is silenced), or null when the group
// does not resolve or its mixer cannot start, and the manager's groups take the output.
audiokit::ChannelGroup* GetSourceOutputChannelGroup(int32_t outputGroupInstanceID);
// A source starts into that group: its mixer and every mixer down its output chain wake.
void WakeSourceOutputMixer(int32_t outputGroupInstanceID);
void InitSinks(AudioMixer& mixer);
void ReleaseSinks(AudioMixer& mixer);
void ReleaseMixerRuntime(AudioMixer& mixer);
// Which groups ApplyMuteSolo silences: with any group soloed, those neither soloed nor below a
// soloed one; otherwise those muted or below a muted one.
std::vector<bool> ComputeSilencedGroups(const AudioMixerConstant& constant);

// The mixers the audio manager updates and releases (made and dropped on the main thread).
void RegisterAudioMixer(AudioMixer* mixer);
void UnregisterAudioMixer(AudioMixer* mixer);
const std::vector<AudioMixer*>& GetAudioMixers();
// The manager's per-frame step: each mixer with the frame's delta or the real-time one.
void UpdateAudioMixers(float deltaTime, float unscaledDeltaTime);
// At the kit's close: every runtime released (rebuilt on next use).
void ReleaseAudioMixerRuntimes();
