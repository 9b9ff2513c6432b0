#pragma once
// The scene component every game sound is heard through. It stores one clip reference, the
// playback settings (volume, pitch, loop, priority, mute), the 3D settings (distances, rolloff
// mode, four distance curves, Doppler level, stereo pan) and the routing settings (output mixer
// group, bypass and spatializer flags), in class version 4. At run time it owns a dry and a wet
// kit channel group (created together, lazily), a main channel, a list of one-shot channels and a
// list of external channels, and recomputes its 3D parameter cache once per frame for all of
// them. A source whose channels have all ended keeps no filter DSPs in the kit graph; its
// spatializer DSP exists only while it spatializes. Main thread only.
#include <cstdint>
#include "Modules/Audio/Public/AudioBehaviour.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/ListNode.h"

class AudioClip;
class AudioCustomFilter;
class AudioMixerGroup;
class AudioSampleProviderChannel;
struct SpatializerData;

// One extension property of a source or a listener: two interned name ids and a value.
struct AudioExtensionProperty
{
    uint32_t extensionName;
    uint32_t propertyName;
    float value;
};

// The extension properties' readers and the clear: out-of-range indices read 0; the clear scans
// from the last record, filling each hole with the current last record.
uint32_t ReadExtensionName(const dynamic_array<AudioExtensionProperty>& properties, int index);
uint32_t ReadExtensionPropertyName(const dynamic_array<AudioExtensionProperty>& properties, int index);
float ReadExtensionPropertyValue(const dynamic_array<AudioExtensionProperty>& properties, int index);
void ClearExtensionProperties(dynamic_array<AudioExtensionProperty>& properties, uint32_t extensionName);

// The values a source computes once per update and pushes to each of its channels.
struct AudioParameterCache
{
    Vector3f position, velocity;
    float distance;
    Vector3f relativeVelocity, relativePosition;
    float spatialBlendLevel, spread, stereoPan;
    float minDistance, maxDistance;
    float reverbZoneMix;
    int32_t reverbRoom;
    float dopplerPitch, dopplerLevel;
    float sourceMatrix[16];
    float listenerMatrix[16];
    int32_t outputChannels;
    float attenuation;
    float volume;
    bool mute;
    int32_t priority;
};

// What an ambisonic decoder reads (192 bytes; its first 152 as the spatializer data's).
struct AmbisonicData
{
    float listenerMatrix[16];
    float sourceMatrix[16];
    float spatialBlend, reverbZoneMix, spread, stereoPan;
    void* attenuationCallback;
    int32_t outputChannels;
    float volume;
    dynamic_array<float>* parameters;
    uint8_t padding[24];
};

class AudioSource : public AudioBehaviour
{
    ZELKO_DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    enum RolloffMode { kRolloffLogarithmic = 0, kRolloffLinear = 1, kRolloffCustom = 2 };
    enum UpdateMode { kUpdateUndecided = 0, kUpdateFixed = 1, kUpdateFrame = 2 };

    struct OneShot
    {
        ListNode<OneShot> node{this};
        SoundChannel channel;
        int32_t clip = 0; // instance ID of the clip it plays
    };
    struct LiveOneShot
    {
        int32_t clip;
        SoundChannelInstance* channel;
    };

    AudioSource(MemLabelId label, ObjectCreationMode mode);
    ~AudioSource() override;

    void Reset() override;
    void CheckConsistency() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void CleanupBeforeDestroy() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- Script-facing properties ----
    float GetVolume() const { return m_Volume; }
    // Clamped to 0..1; NaN is stored as 0.
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    AudioClip* GetAudioClip() const;
    PPtr<AudioClip> GetAudioClipReference() const { return m_AudioClip; }
    // Another clip stops the main channel (one-shots go on); the same clip does nothing.
    void SetAudioClip(AudioClip* clip);
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop);
    bool GetMute() const { return m_Mute; }
    void SetMute(bool mute) { m_Mute = mute; }
    bool GetSpatialize() const { return m_Spatialize; }
    void SetSpatialize(bool spatialize);
    bool GetSpatializePostEffects() const { return m_SpatializePostEffects; }
    void SetSpatializePostEffects(bool post) { m_SpatializePostEffects = post; }
    int GetPriority() const { return m_Priority; }
    void SetPriority(int priority) { m_Priority = priority; }
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetDopplerLevel(float level) { m_DopplerLevel = level; }
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance) { m_MinDistance = distance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance) { m_MaxDistance = distance; }
    float GetPan2D() const { return m_Pan2D; }
    void SetPan2D(float pan) { m_Pan2D = pan; }
    int GetRolloffMode() const { return m_RolloffMode; }
    void SetRolloffMode(int mode) { m_RolloffMode = mode; }
    bool GetBypassEffects() const { return m_BypassEffects; }
    void SetBypassEffects(bool bypass) { m_BypassEffects = bypass; }
    bool GetBypassListenerEffects() const { return m_BypassListenerEffects; }
    void SetBypassListenerEffects(bool bypass) { m_BypassListenerEffects = bypass; }
    bool GetBypassReverbZones() const { return m_BypassReverbZones; }
    void SetBypassReverbZones(bool bypass) { m_BypassReverbZones = bypass; }
    bool GetIgnoreListenerVolume() const { return m_IgnoreListenerVolume; }
    void SetIgnoreListenerVolume(bool ignore) { m_IgnoreListenerVolume = ignore; }
    bool GetIgnoreListenerPause() const { return m_IgnoreListenerPause; }
    void SetIgnoreListenerPause(bool ignore) { m_IgnoreListenerPause = ignore; }
    AnimationCurve& GetRolloffCurve() { return m_RolloffCustomCurve; }
    AnimationCurve& GetPanLevelCurve() { return m_PanLevelCustomCurve; }
    AnimationCurve& GetSpreadCurve() { return m_SpreadCustomCurve; }
    AnimationCurve& GetReverbZoneMixCurve() { return m_ReverbZoneMixCustomCurve; }
    // The output mixer group: where it resolves to a live group whose mixer answers a channel
    // group, the source plays into that; otherwise into one of the manager's four groups.
    PPtr<AudioMixerGroup> GetOutputAudioMixerGroup() const { return m_OutputAudioMixerGroup; }
    void SetOutputAudioMixerGroup(PPtr<AudioMixerGroup> group);
    int GetChangeCount() const { return m_ChangeCount; }

    dynamic_array<AudioExtensionProperty>& GetExtensionProperties() { return m_ExtensionProperties; }

    // ---- Playback ----
    // scheduledTime: 0 at once, negative a delay in seconds, positive an absolute DSP time.
    void Play(double scheduledTime = 0.0);
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Stop(bool stopOneShots);
    bool IsPlaying() const;
    bool IsPaused() const { return m_Paused; }
    // Plays another component's channel through the source without stopping the source's own sound.
    void AddExternalChannel(const SoundChannel& channel);
    static void PlaySampleProviderChannel(Object& source, AudioSampleProviderChannel* channel);

    const SoundChannel& GetMainChannel() const { return m_Channel; }
    // The one-shots whose channel lives, in play order.
    dynamic_array<LiveOneShot> GetLiveOneShots() const;
    const dynamic_array<SoundChannel>& GetExternalChannels() const { return m_ExternalChannels; }
    audiokit::ChannelGroup* GetDryGroup() const { return m_DryGroup; }
    audiokit::ChannelGroup* GetWetGroup() const { return m_WetGroup; }
    audiokit::DSP* GetSpatializerDSP() const { return m_SpatializerDSP; }
    SpatializerData* GetSpatializerData() const { return m_SpatializerData; }
    AmbisonicData* GetAmbisonicData() const { return m_AmbisonicData; }
    bool HasScheduledStart() const { return m_HasScheduledStart; }
    bool GetAllChannelsVirtual() const { return m_AllChannelsVirtual; }
    AudioCustomFilter* GetCustomFilterSound() const { return m_CustomFilterSound; }
    int GetUpdateMode() const { return m_UpdateMode; }
    uint32_t GetStartPositionPCM() const { return m_StartPositionPCM; }
    void SetStartPositionPCM(uint32_t position) { m_StartPositionPCM = position; }

    // ---- Steps the manager and the per-frame update run ----
    void CreateChannelGroups();
    void ApplyOutputRouting();
    void ApplyFilterChain();
    void SetEffectsActive(bool active);
    void ReleaseFilterDSPsWhenSilent(bool always);
    void UpdatePauseState();
    void ShiftScheduledDelays(uint64_t ticks);
    void SetupAmbisonicDecoder(const SoundChannel& channel);
    void ApplyAllParameters();
    void UpdateParameterCache();
    // True when the channel is virtual (also without a live instance).
    bool ApplyCachedParameters(const SoundChannel& channel);
    void UpdateSource();
    float ComputeRolloffAttenuation(float distance) const;
    // The same with the manager's rolloff scale given (the per-frame update reads it once).
    float ComputeRolloffAttenuation(float distance, float rolloffScale) const;
    const AudioParameterCache& GetCache() const { return m_Cache; }
    // Stops everything the source plays and releases its DSPs and groups (disable, kit shutdown).
    void Deactivate();
    // The manager's start-delay mark from its scheduled walk.
    void MarkScheduledStart() { m_HasScheduledStart = true; }

    // The manager's list links (owned by the source) and the scheduled time it keeps.
    ListNode<AudioSource> m_SourceNode{this};
    ListNode<AudioSource> m_ScheduledNode{this};
    double m_ScheduledTime = 0.0;

    static void InitializeClass();

private:
    void CollectFilterDSPs(dynamic_array<audiokit::DSP*>& dsps, bool create);
    void DecideUpdateMode();
    void CopySpatializerAndAmbisonicData();
    void RunPlayHook();
    void FreeOneShot(OneShot* shot);
    float EvaluateDistanceCurve(AnimationCurve& curve, float distance) const;
    void ConvertOldRolloff(float minVolume, float maxVolume, float rolloffFactor);

    // stored
    PPtr<AudioMixerGroup> m_OutputAudioMixerGroup;
    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake = true;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    bool m_Loop = false;
    bool m_Mute = false;
    bool m_Spatialize = false;
    bool m_SpatializePostEffects = false;
    int32_t m_Priority = 128;
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    float m_Pan2D = 0.0f;
    int32_t m_RolloffMode = kRolloffLogarithmic;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    bool m_BypassReverbZones = false;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;
    AnimationCurve m_ReverbZoneMixCustomCurve;

    // run time
    bool m_IgnoreListenerPause = false;
    AudioParameterCache m_Cache{};
    int32_t m_ChangeCount = 0;
    dynamic_array<SoundChannel> m_LiveChannelScratch;
    List m_OneShots;
    SoundChannel m_Channel;
    audiokit::ChannelGroup* m_DryGroup = nullptr;
    audiokit::ChannelGroup* m_WetGroup = nullptr;
    dynamic_array<AudioExtensionProperty> m_ExtensionProperties;
    bool m_IgnoreListenerVolume = false;
    bool m_PlayOnAwakePending = false;
    bool m_HasScheduledStart = false;
    bool m_HasScheduledEnd = false;
    uint32_t m_UpdateMode = kUpdateUndecided;
    uint64_t m_PauseStartDSPClock = 0;
    uint32_t m_StartPositionPCM = 0;
    bool m_Paused = true;
    bool m_AllChannelsVirtual = false;
    AudioCustomFilter* m_CustomFilterSound = nullptr;
    audiokit::DSP* m_SpatializerDSP = nullptr;
    SpatializerData* m_SpatializerData = nullptr;
    AmbisonicData* m_AmbisonicData = nullptr;
    dynamic_array<SoundChannel> m_ExternalChannels;
    bool m_LoadedFromOldVersion = false;
};

// The unit path kit failures of the source are reported under.
#define AUDIO_SOURCE_UNIT "Modules/Audio/Public/AudioSource"
