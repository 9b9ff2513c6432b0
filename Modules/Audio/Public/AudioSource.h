#pragma once
// The audio components: sources that play clips, and the listener whose volume scales all of
// them. Until the mixer exists nothing sounds: a source keeps its clip, volume and playing state,
// and records the one-shots it was asked to play (clip and effective volume) for their readers.
// Main thread only.
#include <cstdint>
#include <vector>
#include "Runtime/GameCode/Behaviour.h"

class AudioSampleProviderChannel;

// The common base of the audio components; they take part in no update manager.
class AudioBehaviour : public Behaviour
{
    ZELKO_DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour)
public:
    AudioBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

class AudioSource : public AudioBehaviour
{
    ZELKO_DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour)
public:
    struct OneShot
    {
        int32_t clip;  // instance ID of the clip
        float volume;  // the scale times the source's volume
    };

    AudioSource(MemLabelId label, ObjectCreationMode mode) : AudioBehaviour(label, mode) {}

    float GetVolume() const { return m_Volume; }
    // Kept within [0, 1]; NaN leaves the volume as it was.
    void SetVolume(float volume);
    int32_t GetClip() const { return m_Clip; }
    void SetClip(int32_t clipInstanceID);
    // Playing starts the source's own clip (nothing without one); stopping ends it.
    void Play();
    void Stop();
    bool IsPlaying() const { return m_Playing; }
    // A clip played over whatever the source plays, its volume scaled by the source's volume.
    void PlayOneShot(int32_t clipInstanceID, float volumeScale);
    const std::vector<OneShot>& GetOneShots() const { return m_OneShots; }

    // Plays the channel through the source: nothing while the audio system is disabled or when
    // there is no channel.
    static void PlaySampleProviderChannel(Object& source, AudioSampleProviderChannel* channel);

private:
    float m_Volume = 1.0f;
    int32_t m_Clip = 0;
    bool m_Playing = false;
    std::vector<OneShot> m_OneShots;
};

// The listener of the scene; its volume is the master volume of every source.
class AudioListener : public AudioBehaviour
{
    ZELKO_DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour)
public:
    AudioListener(MemLabelId label, ObjectCreationMode mode) : AudioBehaviour(label, mode) {}
    static float GetMasterVolume();
    // Kept within [0, 1]; NaN leaves it as it was.
    static void SetMasterVolume(float volume);
};
