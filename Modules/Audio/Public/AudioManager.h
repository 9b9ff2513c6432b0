#pragma once
// The project's audio settings (manager-table slot 3, class "AudioManager"): the listener volume,
// the 3D rolloff and Doppler scales, the speaker mode, the mixer's rate and buffer length, the
// virtual and real voice counts, the spatializer and ambisonic-decoder plug-in names, and whether
// audio is off and effects are virtualised. Stored in this order in every transfer kind; Reset
// gives the defaults and CheckConsistency clamps what a file holds into the ranges the kit runs
// with. The manager owns the kit's system: its start-up with every fallback, the fixed group tree
// (master -> FX_IgnoreVol -> FX_UseVol, master -> NoFX_IgnoreVol -> NoFX_UseVol), the master DSP
// that counts mixed frames into the host record, pause, device changes, resets and shutdown. Main
// thread only, except the kit's system callback (from inside kit calls) and the master DSP (mixer).
#include "Runtime/BaseClasses/GameManager.h"
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/LinkedList.h"

#include "Platform/AudioKit/AudioKit.h"
#include "Modules/Audio/Public/sound/SoundHandle.h"

class AudioClip;
class AudioCustomFilter;
class AudioListener;
class AudioSource;
class SoundManager;
class Transform;
class AudioOutputRecorder;
class ScriptSampleBuffers;
struct AudioEffectHandle;
struct SpatializerData;

class AudioManager : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    // The settings a running system was built with.
    struct Configuration
    {
        int speakerMode, sampleRate, dspBufferSize, virtualVoiceCount, realVoiceCount;
        bool operator==(const Configuration&) const = default;
    };

    AudioManager(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void CleanupBeforeDestroy() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float GetVolume() const { return m_Volume; }
    float GetRolloffScale() const { return m_RolloffScale; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    int GetSpeakerMode() const { return m_SpeakerMode; }
    int GetSampleRate() const { return m_SampleRate; }
    int GetConfiguredDSPBufferSize() const { return m_DSPBufferSize; }
    int GetVirtualVoiceCount() const { return m_VirtualVoiceCount; }
    int GetRealVoiceCount() const { return m_RealVoiceCount; }
    const core::string& GetSpatializerPlugin() const { return m_SpatializerPlugin; }
    const core::string& GetAmbisonicDecoderPlugin() const { return m_AmbisonicDecoderPlugin; }
    bool IsAudioDisabled() const { return m_DisableAudio; }
    bool GetVirtualizeEffects() const { return m_VirtualizeEffects; }
    void SetDisableAudio(bool disabled) { m_DisableAudio = disabled; }

    // ---- Start-up and shutdown ----

    // The start-up proper over the requested output (0: auto-detect); false with audio left off.
    bool InitFMOD(int requestedOutput);
    // Output, driver, format and the kit's init; tried up to three times by InitFMOD.
    bool SetupFMODOutput(bool forceDriverRate, int outputType);
    // Everything built on the system released and the system closed (the caller releases it).
    void CloseFMOD();
    // The manager of the clips' kit sounds: made by InitFMOD, destroyed by CloseFMOD.
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    // Kit sounds for legacy clips: over the clip's download stream (its four file hooks), or fed
    // by its movie's queued samples. Null on failure: the stream's kept in the last error, the
    // movie's posted.
    SoundHandle::Instance* CreateFMODSound(AudioClip* clip, int soundType, int format, int frequency, int channels, bool stream,
                                           bool compressed);
    SoundHandle::Instance* CreateFMODSoundFromMovie(AudioClip* clip);
    // The kit's global reverb moved below the master group's head.
    void RerouteReverbUnit();

    audiokit::System* GetFMODSystem() const { return m_FMODSystem; }
    audiokit::ChannelGroup* GetChannelGroup_FMODMaster() const { return m_ChannelGroup_FMODMaster; }
    audiokit::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    audiokit::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    audiokit::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    audiokit::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    audiokit::DSP* GetMasterDSP() const { return m_MasterDSP; }
    const Configuration& GetActiveConfiguration() const { return m_ActiveConfiguration; }
    bool IsRunningOnEmulatedOutput() const { return m_RunningOnEmulatedOutput; }
    // 1, 2, 4, 5, 6 or 8 for the active speaker modes 1 to 6; 2 otherwise or without a system.
    int GetSpeakerModeChannelCount() const;
    // The registered effect wrappers' handles (capacity reserved to 1024 on first use).
    AudioEffectHandle* const* GetEffectDefinitions(size_t* count);
    SpatializerData* GetDefaultSpatializerData() { return m_DefaultSpatializerData; }
    const AudioOutputRecorder* GetOutputRecorder() const { return m_OutputRecorder; }
    // The managed sample arrays of script readers and filters, made for the running format on
    // first use and again after every start of the system; null while audio is off.
    ScriptSampleBuffers* GetScriptSampleBuffers();
    // The arrays as made so far, without making them (the kit's threads).
    ScriptSampleBuffers* GetScriptSampleBuffersIfMade() const { return m_ScriptSampleBuffers; }
    // The script filters whose DSP exists: a reset saves their bypass, releases their DSPs and
    // makes them again with the bypass they had.
    void AddCustomFilter(AudioCustomFilter* filter);
    void RemoveCustomFilter(AudioCustomFilter* filter);

    // ---- Run time ----

    void Update();
    // Every mixer's frame, with the frame's delta or the real-time one.
    void UpdateMixers();
    void FixedUpdate();
    void SetPause(bool paused);
    void SetPlayerPause(bool paused);
    bool IsPaused(bool ignoreListenerPause) const;
    uint64_t GetPausedDSPTicks() const { return m_PausedDSPTicks; }
    uint64_t GetDSPClock() const;
    int GetOutputSampleRate() const;
    unsigned int GetDSPBufferSize() const;
    int GetNumOutputDrivers() const;
    // Null or all zero: the default device.
    bool SetOutputDeviceById(const audiokit::FMOD_GUID* id);
    void SetPreferredOutputDeviceId(const audiokit::FMOD_GUID* id);
    const audiokit::FMOD_GUID& GetCurrentOutputDeviceId() const { return m_CurrentOutputDeviceId; }
    const audiokit::FMOD_GUID& GetPreferredOutputDeviceId() const { return m_PreferredOutputDeviceId; }
    // The listener volume on the two UseVol groups (the setting stays).
    void SetVolume(float volume);
    float GetAppliedVolume() const { return m_AppliedVolume; }
    void ResetSoundSystem();
    void ProcessConfigurationChanged();
    bool IsResetRequested() const { return m_ResetRequested; }
    // The kit's system callback: device-list changes (type 0) and type 7.
    static audiokit::FMOD_RESULT SystemCallback(audiokit::FMOD_SYSTEM* system, audiokit::FMOD_SYSTEM_CALLBACKTYPE type, void* data1,
                                                void* data2);

    // ---- Sources and listeners ----

    // Active sources (each at most once, appended at the tail); Remove unlinks both of its links.
    void AddSource(AudioSource& source);
    void RemoveSource(AudioSource& source);
    // The source waits for the next update to start its main channel at time (seconds: 0 at once,
    // negative a delay from then, positive an absolute time on the DSP clock without the paused
    // ticks); Unschedule drops it from the wait.
    void ScheduleSource(AudioSource& source, double time);
    void UnscheduleSource(AudioSource& source);
    // Every waiting source with a live main channel gets its start delay, joins the active list and
    // updates its pause state; the wait list is emptied.
    void ProcessScheduledSources();
    void AddListener(AudioListener& listener);
    // The last listener activated that is still active; null without one.
    AudioListener* GetActiveListener();
    size_t GetSourceCount() const;
    // The active sources in list order, copied: a walk over them may reroute them.
    std::vector<AudioSource*> GetActiveSources() const;
    size_t GetListenerCount() const;

    // ---- Reverb zones ----

    // What a reverb-zone component gives the manager: where the zone is, the distances of its full
    // and its faded reverb, its preset (0 to 26 the kit's presets; above, the kit's "off" preset
    // with the zone's own values from Room to Density) and the kit reverb the manager makes for it.
    struct ReverbZone
    {
        Transform* transform = nullptr;
        float minDistance = 10.0f;
        float maxDistance = 15.0f;
        int reverbPreset = 1;
        int room = -1000, roomHF = -100, roomLF = 0;
        float decayTime = 1.49f, decayHFRatio = 0.83f;
        int reflections = -2602;
        float reflectionsDelay = 0.007f;
        int reverb = 200;
        float reverbDelay = 0.011f, hfReference = 5000.0f, lfReference = 250.0f, diffusion = 100.0f, density = 100.0f;
        audiokit::Reverb* kitReverb = nullptr;
        // The kit refused its reverb since the last reset: skipped until the next.
        bool creationFailed = false;
    };
    // Zones are kept in the order they were added (each at most once); the caller keeps a zone
    // alive while it is added. Removing releases its kit reverb.
    void AddReverbZone(ReverbZone& zone);
    void RemoveReverbZone(ReverbZone& zone);
    size_t GetReverbZoneCount() const { return m_ReverbZones.size(); }
    // The kit's properties a zone's reverb gets: its preset's, or for a number above the presets
    // the "off" preset's with the zone's values.
    static audiokit::FMOD_REVERB_PROPERTIES GetReverbZoneProperties(const ReverbZone& zone);

    // ---- Effect plug-ins ----

    // The wrappers of every native plug-in's definitions, one per name; nothing while audio is off.
    AudioEffectHandle* const* RefreshRegisteredEffects(size_t* count);
    AudioEffectHandle* FindSpatializerDefinition();
    AudioEffectHandle* FindAmbisonicDecoderDefinition(uint64_t kindBits);
    core::string GetSpatializerPluginName();
    core::string GetAmbisonicDecoderPluginName(uint64_t kindBits);

    // The result check of the kit calls that stop their caller: FMOD_OK passes; any other result
    // is kept (text and code) and posted as the error "message: "text" (code)", with the caller's
    // line and file in the second form; false then.
    bool ValidateFMODResult(audiokit::FMOD_RESULT result, const char* message);
    bool ValidateFMODResult(audiokit::FMOD_RESULT result, int line, const char* file, const char* message);
    const core::string& GetLastErrorString() const { return m_LastErrorString; }
    int GetLastErrorCode() const { return m_LastErrorCode; }

    // The shell's default for the output when the boot option "audio-output" is not given: the
    // machine's audio device (windowed runs) or the silent output (headless, the default).
    static void SetDeviceOutputByDefault(bool device);
    // A system made by a test (with its call recorder or scripted output) that InitFMOD then sets
    // up instead of creating its own; the manager owns it from here on.
    void AdoptFMODSystemForTests(audiokit::System* system) { m_FMODSystem = system; }
    void SetPluginNamesForTests(const char* spatializer, const char* ambisonicDecoder)
    {
        m_SpatializerPlugin = spatializer;
        m_AmbisonicDecoderPlugin = ambisonicDecoder;
    }
    void Set3DSettingsForTests(float rolloffScale, float dopplerFactor)
    {
        m_RolloffScale = rolloffScale;
        m_DopplerFactor = dopplerFactor;
    }
    // The five numeric settings a configuration holds, as a project file would give them.
    void SetSettingsForTests(const Configuration& settings)
    {
        m_SpeakerMode = settings.speakerMode;
        m_SampleRate = settings.sampleRate;
        m_DSPBufferSize = settings.dspBufferSize;
        m_VirtualVoiceCount = settings.virtualVoiceCount;
        m_RealVoiceCount = settings.realVoiceCount;
    }

    // The clock the silent output mixes by: the time manager's, continuous across a change of its
    // time source (a new source is counted from its zero).
    struct EngineClock
    {
        void* source = nullptr;
        double base = 0, last = 0;
        static double Read(void* clock);
    };

private:
    bool ReadOutputOption(bool* device);
    AudioEffectHandle* FindDefinition(const core::string& name, uint64_t kindBits);
    void UpdatePauseState();
    void ReleaseEffectDefinitions();
    void UpdateReverbZone(ReverbZone& zone);
    void RecreateReverbZone(ReverbZone& zone);
    void ReleaseReverbZones();

    std::vector<ReverbZone*> m_ReverbZones;

    float m_AppliedVolume = 1.0f;
    bool m_IsPaused = false;
    bool m_IsPlayerPaused = false;
    audiokit::System* m_FMODSystem = nullptr;
    audiokit::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
    audiokit::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
    audiokit::ChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
    audiokit::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
    audiokit::ChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
    audiokit::FMOD_CAPS m_DriverCaps = 0;
    int m_DriverSpeakerMode = 2;

    float m_Volume;
    float m_RolloffScale;
    float m_DopplerFactor;
    int m_SpeakerMode; // the kit's speaker-mode numbers, 1 to 7
    int m_SampleRate;    // 0: the kit's rate
    int m_DSPBufferSize; // 0: the kit's block length
    int m_VirtualVoiceCount;
    int m_RealVoiceCount;
    core::string m_SpatializerPlugin;
    core::string m_CachedSpatializerName;
    core::string m_AmbisonicDecoderPlugin;
    core::string m_CachedAmbisonicDecoderName;
    SpatializerData* m_DefaultSpatializerData = nullptr;
    Configuration m_ActiveConfiguration{2, 0, 0, 512, 32};
    core::string m_LastErrorString;
    int m_LastErrorCode = 0;
    uint64_t m_PausedDSPTicks = 0;
    uint64_t m_PauseStartDSPClock = 0;
    int m_DefaultDSPBufferLength = 0;
    bool m_DisableAudio;
    bool m_VirtualizeEffects;
    bool m_ConfigurationChangedPending = false;
    bool m_DeviceWasChanged = false;
    bool m_ResetRequested = false;
    int m_ConfigurationChangedDepth = 0;
    audiokit::DSP* m_MasterDSP = nullptr;
    AudioEffectHandle* m_MasterDSPHandle = nullptr;
    AudioEffectHandle** m_EffectDefinitions = nullptr;
    size_t m_EffectDefinitionCount = 0;
    audiokit::FMOD_GUID m_PreferredOutputDeviceId{};
    audiokit::FMOD_GUID m_CurrentOutputDeviceId{};
    bool m_RunningOnEmulatedOutput = false;
    AudioOutputRecorder* m_OutputRecorder = nullptr;
    int m_OutputRecorderId = 1;
    ScriptSampleBuffers* m_ScriptSampleBuffers = nullptr;
    SoundManager* m_SoundManager = nullptr;
    std::vector<AudioCustomFilter*> m_CustomFilters; // with a DSP
    std::vector<AudioCustomFilter*> m_ResetFilters;  // their DSP released by CloseFMOD
    void RestoreCustomFilters();
    void ReleaseSourcesAndListeners();
    void UpdateSourcesAndListeners(bool fixedStep);
    void UnlinkSourcesAndListeners();
    void RestoreSourcesAndListeners();
    EngineClock m_Clock;
    List m_Sources;
    List m_ScheduledSources;
    List m_Listeners;
};

// The call-text report of a kit call whose failure does not stop its caller: the error
// "unit(line) : Error executing call (text)", with the unit's source path, the line of the call,
// the call as written and the kit's text of the result. Nothing for FMOD_OK.
void ReportKitCallFailure(audiokit::FMOD_RESULT result, const char* unit, int line, const char* call);
// Runs a kit call and reports its failure in the call-text format; the result, for callers that
// branch on it.
#define AUDIO_KIT_CALL(unit, call) ReportedKitCall((call), (unit), __LINE__, #call)
inline audiokit::FMOD_RESULT ReportedKitCall(audiokit::FMOD_RESULT result, const char* unit, int line, const char* call)
{
    // Tested here, so that a call that succeeds (nearly every one, many a frame) costs no call.
    if (result != audiokit::FMOD_OK)
        ReportKitCallFailure(result, unit, line, call);
    return result;
}

// The manager of slot 3; null before the global managers are loaded.
AudioManager* GetAudioManagerPtr();
// The master DSP's effect definition: a pass-through copy that adds each block's frame count to
// the host record's DSP tick (named "MasterDSP", no parameters, only a process callback).
struct AudioEffectDefinition;
AudioEffectDefinition MasterDSPDefinition();
// The manager's default spatializer data; null without a manager.
SpatializerData* GetDefaultSpatializerData();
// The start tick of a scheduled source at time t (seconds; positive: absolute on the DSP clock
// without the paused ticks, negative: a delay from now): saturated at the 64-bit range; 0 (no
// delay) for a time of 0 or one that is not finite.
uint64_t ScheduledStartTick(double t, int rate, uint64_t pausedTicks, uint64_t now);
