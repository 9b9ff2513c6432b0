#pragma once
// One play of a sound. The instance exists before the kit has a channel for it (while the sound
// opens, or while the start is deferred) and lives until the kit reports that its channel ended.
// Every parameter goes into the buffer first; without a kit channel it is marked pending and
// applied, in a fixed order, when the channel arrives; with one it reaches the kit at once (with
// distances and levels clamped, the buffer keeping the value as given). Holders keep a
// SoundChannel, a weak reference that turns empty when the instance dies. Main thread only
// (asserted), the kit's end callback included (it runs inside update and stop).
#include <cstdint>
#include "Platform/AudioKit/AudioKit.h"
#include "Modules/Audio/Public/sound/SoundHandle.h"
#include "Modules/Audio/Public/sound/SoundUserData.h"
#include "Runtime/Utilities/ListNode.h"
#include "Runtime/Utilities/WeakPtr.h"

class SoundChannelInstance;
class SoundManager;

class SoundChannel
{
public:
    SoundChannel() = default;
    explicit SoundChannel(WeakPtr<SoundChannelInstance>::SharedData* data) : m_Instance(data) {}

    static SoundChannel Create(const SoundHandle& handle, bool paused);

    SoundChannelInstance* operator->() const { return GetInstance(); }
    SoundChannelInstance* GetInstance() const { return m_Instance.Get(); }
    bool IsNull() const { return GetInstance() == nullptr; }

private:
    WeakPtr<SoundChannelInstance> m_Instance;
};

template<>
constexpr const char* SoundUserDataGeneric::GetUserDataString<SoundChannelInstance>()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";
}

class SoundChannelInstance
{
public:
    // Pending bits of the buffer.
    enum : uint32_t
    {
        kPosition = 1u << 0,
        kVelocity = 1u << 1,
        kConeOrientation = 1u << 2,
        kConeInside = 1u << 3,
        kConeOutside = 1u << 4,
        kConeOutsideVolume = 1u << 5,
        kMinDistance = 1u << 6,
        kMaxDistance = 1u << 7,
        kPanLevel = 1u << 8,
        kSpread = 1u << 9,
        kCallback = 1u << 10,
        kChannelGroup = 1u << 11,
        kDelayHigh = 1u << 12, // + delay type
        kDelayLow = 1u << 16,  // + delay type
        kPan = 1u << 20,
        kPositionPCM = 1u << 21,
        kPriority = 1u << 22,
        kReverb = 1u << 23,
        kMute = 1u << 24,
        kLoop = 1u << 25,
        kAnyPending = 1u << 26
    };

    struct ParameterBuffer
    {
        audiokit::FMOD_VECTOR position, velocity;
        audiokit::FMOD_VECTOR coneOrientation;
        float coneInsideAngle, coneOutsideAngle, coneOutsideVolume;
        float minDistance, maxDistance;
        float panLevel3D, spread3D;
        audiokit::FMOD_CHANNEL_CALLBACK callback;
        audiokit::ChannelGroup* channelGroup;
        uint32_t delayHigh[4];
        uint32_t delayLow[4];
        float pan;
        uint32_t positionPCM;
        int priority;
        audiokit::FMOD_REVERB_CHANNELPROPERTIES reverb;
        bool mute;
        bool loop;
        uint32_t pending : 27;

        // Every pending parameter to the channel, in the fixed order; nothing unless bit 26 is set.
        void Apply(audiokit::Channel* channel);
    };

    SoundChannelInstance(const SoundHandle& handle, bool paused);
    ~SoundChannelInstance();
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    void SetFMODChannel(audiokit::Channel* channel);
    audiokit::Channel* GetFMODChannel() const { return m_FMODChannel; }
    void ApplyBufferedParameters();
    const ParameterBuffer& GetBuffer() const { return m_Buffer; }
    const SoundHandle& GetSoundHandle() const { return m_Sound; }

    audiokit::FMOD_RESULT set3DAttributes(const audiokit::FMOD_VECTOR* position, const audiokit::FMOD_VECTOR* velocity);
    audiokit::FMOD_RESULT set3DMinMaxDistance(float minDistance, float maxDistance);
    audiokit::FMOD_RESULT set3DPanLevel(float level);
    audiokit::FMOD_RESULT set3DSpread(float angle);
    audiokit::FMOD_RESULT set3DConeOrientation(const audiokit::FMOD_VECTOR* orientation);
    audiokit::FMOD_RESULT set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    audiokit::FMOD_RESULT setCallback(audiokit::FMOD_CHANNEL_CALLBACK callback);
    audiokit::FMOD_RESULT setChannelGroup(audiokit::ChannelGroup* group);
    audiokit::FMOD_RESULT setDelay(audiokit::FMOD_DELAYTYPE type, unsigned int high, unsigned int low);
    audiokit::FMOD_RESULT setMute(bool mute);
    audiokit::FMOD_RESULT setPan(float pan);
    audiokit::FMOD_RESULT setPriority(int priority);
    audiokit::FMOD_RESULT setReverbProperties(const audiokit::FMOD_REVERB_CHANNELPROPERTIES* properties);
    audiokit::FMOD_RESULT SetPositionPCM(unsigned int position);
    audiokit::FMOD_RESULT SetLoop(bool loop);

    // The stored words (the kit is not asked).
    audiokit::FMOD_RESULT getDelay(audiokit::FMOD_DELAYTYPE type, unsigned int* high, unsigned int* low) const;
    audiokit::FMOD_RESULT getReverbProperties(audiokit::FMOD_REVERB_CHANNELPROPERTIES* properties) const;
    audiokit::FMOD_RESULT isPlaying(bool* playing) const;
    audiokit::FMOD_RESULT isVirtual(bool* isVirtual) const;

    void SetSourceVolume(float volume) { m_SourceVolume = volume; UpdateVolume(); }
    void SetOneShotVolume(float scale, bool oneShot) { m_OneShotVolumeScale = scale; m_OneShot = oneShot; UpdateVolume(); }
    void SetSpatialAttenuation(float attenuation) { m_SpatialAttenuation = attenuation; UpdateVolume(); }
    void SetPitch(float pitch) { m_Pitch = pitch; UpdatePitch(); }
    void SetDopplerPitch(float pitch) { m_DopplerPitch = pitch; UpdatePitch(); }
    void SetPaused(bool paused) { m_Paused = paused; UpdatePauseState(); }
    bool GetPaused() const { return m_Paused; }
    float GetBaseFrequency() const { return m_BaseFrequency; }
    float GetAmbisonicAttenuation() const { return m_AmbisonicAttenuation; }
    void SetAmbisonicAttenuation(float attenuation) { m_AmbisonicAttenuation = attenuation; }

    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    // Without a kit channel the instance is destroyed and freed at once: the caller's pointer dies.
    void Stop();
    // The PCM position retried while the kit refused it as not ready.
    void Update();

    static audiokit::FMOD_RESULT FMODChannelCallback(audiokit::FMOD_CHANNEL* channel, audiokit::FMOD_CHANNEL_CALLBACKTYPE type, void* data1,
                                                     void* data2);
    // Destroys and frees a channel instance allocated by Create.
    static void Destroy(SoundChannelInstance* instance);

private:
    friend class SoundManager;
    friend class SoundHandle::Instance;
    friend class SoundChannel;

    ParameterBuffer m_Buffer;
    SoundUserDataGeneric m_UserData;
    audiokit::Channel* m_FMODChannel = nullptr;
    SoundHandle m_Sound;
    ListNode<SoundChannelInstance> m_InstanceNode{this};
    ListNode<SoundChannelInstance> m_PendingNode{this};
    ListNode<SoundChannelInstance> m_ManagerNode{this};
    float m_SourceVolume = 1.0f;
    float m_OneShotVolumeScale = 1.0f;
    float m_Pitch = 1.0f;
    float m_DopplerPitch = 1.0f;
    float m_BaseFrequency = 0.0f;
    float m_SpatialAttenuation = 1.0f;
    bool m_Paused;
    audiokit::DSP* m_EffectDSP = nullptr;
    float m_AmbisonicAttenuation = 1.0f;
    bool m_OneShot = false;
    WeakPtr<SoundChannelInstance>::SharedData* m_WeakPtr = nullptr;
};
