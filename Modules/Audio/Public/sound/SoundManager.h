#pragma once
// Turns streamed audio resources into kit sounds and shares them: clips with the same resource,
// sub-sound and mode that need no instance per play share one. It opens sounds (blocking or in the
// background), promotes them as they finish opening, starts the plays asked for meanwhile, retries
// plays the kit deferred, and frees instances nobody references. Owned by the audio manager, which
// creates it once the kit has started and drives its update right after the kit's. Main thread
// only (asserted), except CreateSound, which a clip's threaded after-load step also runs.
// Waiting for sounds that are still opening is bounded: one whose open never ends is released
// through the kit (which cancels the open) with one error naming its resource.
#include <cstdint>
#include "Platform/AudioKit/AudioKit.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundHandle.h"
#include "Runtime/Utilities/LinkedList.h"

class SampleClip;
struct StreamedResource;

class SoundManager
{
public:
    explicit SoundManager(audiokit::System* system);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    SoundHandle GetHandle(const StreamedResource& resource, int subSoundIndex, audiokit::FMOD_MODE mode, uint32_t flags, SampleClip* clip,
                          bool forceNew);
    audiokit::FMOD_RESULT CreateSoundInternal(const char* nameOrData, audiokit::FMOD_MODE mode, audiokit::FMOD_CREATESOUNDEXINFO* info,
                                              SoundHandle& handle, uint32_t flags, SampleClip* clip);
    SoundHandle GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip);
    SoundHandle IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags, int subSoundIndex,
                                   int state);

    // Creating a kit sound: a new instance whose m_FSB holds the sound, or null with the error
    // logged and the kit's code in result. Any thread (the loading thread opens preloaded clips);
    // the instance is in no list until it is integrated.
    static SoundHandle::Instance* CreateSound(audiokit::System* system, const char* nameOrData, audiokit::FMOD_MODE mode,
                                              SampleClip* clip, uint64_t size, uint64_t offset, audiokit::FMOD_CREATESOUNDEXINFO* info,
                                              audiokit::FMOD_RESULT* result, bool logFailure = true);
    // Destroys and frees an instance (stops its channels, releases its kit sound).
    static void DestroyInstance(SoundHandle::Instance* instance);

    void Update();
    void UpdateChannels();
    void FlushDisposedSounds();
    void DisposeSound(SoundHandle::Instance* instance);
    void UnloadClip(SampleClip* clip);
    void RegisterModifiedClip(SampleClip* clip);

    static void OnExitPlayModeStatic();
    static void OnBeforeDomainUnloadStatic();

    audiokit::System* GetSystem() const { return m_System; }
    List& GetChannels() { return m_Channels; }
    List& GetLoadingList() { return m_Loading; }
    List& GetLoadedList() { return m_Loaded; }
    List& GetDisposedList() { return m_Disposed; }
    List& GetModifiedClips() { return m_ModifiedClips; }
    // The bound on waiting for sounds still opening (10 s; tests shorten it).
    void SetOpenWaitLimitForTests(double seconds) { m_OpenWaitLimit = seconds; }

private:
    // The plays asked for before the sound could play: started now, each failure reported.
    void StartPendingChannels(SoundHandle::Instance* instance);
    // Update and the kit's update until the list is empty or the bound has passed.
    bool WaitUntilEmpty(List& list, double deadline);
    // The instances still opening after the bound: released through the kit and freed.
    void AbandonOpening(List& list);

    audiokit::System* m_System;
    List m_Channels;
    List m_Loading;
    List m_Loaded;
    List m_Disposed;
    List m_ModifiedClips;
    double m_OpenWaitLimit = 10.0;
};

// The manager the audio manager owns; null while the kit is not running.
SoundManager* GetSoundManager();
