/*
 * Implements the engine's IAudio interface by passing calls on to the audio manager, and ties the
 * module into the player loop. The manager is fetched anew on each forwarded call; when there is
 * none, the call does nothing or returns a neutral value. The registry runs CreateAudioModule,
 * which publishes the object through SetIAudio and installs three loop steps. Those steps reach
 * the module through GetIAudio, not through s_Module.
 */
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/GfxDevice/GfxFrameInterface.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/StaticModuleRegistration.h"

namespace
{
// The interface over the audio manager; no state of its own.
class AudioModule final : public IAudio
{
public:
    void SetPause(bool paused) override
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->SetPause(paused);
    }
    void SetPlayerPause(bool paused) override
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->SetPlayerPause(paused);
    }
    void FixedUpdate() override
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->FixedUpdate();
    }
    // The audio manager's update ends with the kit's; the sound manager's follows it.
    void Update() override
    {
        AudioManager* manager = GetAudioManagerPtr();
        if (manager == nullptr)
            return;
        manager->Update();
        // Fetched after the manager's update, and allowed to be missing.
        if (SoundManager* sounds = manager->GetSoundManager())
            sounds->Update();
    }
    uint64_t GetDSPClock() override
    {
        AudioManager* manager = GetAudioManagerPtr();
        return manager != nullptr ? manager->GetDSPClock() : 0;
    }
    int GetOutputSampleRate() override
    {
        AudioManager* manager = GetAudioManagerPtr();
        // 0 means that there is no manager, so a caller must test it before dividing by it.
        return manager != nullptr ? manager->GetOutputSampleRate() : 0;
    }
    unsigned int GetDSPBufferSize() override
    {
        AudioManager* manager = GetAudioManagerPtr();
        return manager != nullptr ? manager->GetDSPBufferSize() : 0;
    }
    // The video-player registry is empty in this program.
    void NotifyVideoPlayersQuit() override {}
    // Still called by UpdateVideoTexturesStep, where it simply does nothing.
    void UpdateVideoTextures() override {}
    void VideoPlayersSceneUnload() override {}
    void VideoPlayersPause() override {}
    void VideoPlayersResume() override {}
    // On success the caller receives the new clip; on any failure it gets null and has nothing to
    // clean up.
    AudioClip* CreateAudioClipFromStream(IWWWStream* stream, const char* url, bool streaming, bool compressed, int soundType) override
    {
        // A runtime object of its own (a new instance ID), reset; InitStream makes its legacy
        // (extended-clip) data before it looks at the stream.
        AudioClip* clip = CreateObject<AudioClip>(kMemBaseObject);
        if (clip == nullptr)
            return nullptr;
        clip->Reset();
        // A clip whose stream cannot be set up is deleted at once, so no half-initialised object
        // stays behind.
        if (!clip->InitStream(stream, url, nullptr, streaming, compressed, soundType))
        {
            DeleteObject(clip);
            return nullptr;
        }
        return clip;
    }
    bool IsAudioFileTypeSupported(const char* extension) override
    {
        const int format = AudioClip::GetFormatFromExtension(core::string(extension != nullptr ? extension : ""));
        // Two format codes, 0 and 13, count as unsupported; any other result is accepted.
        return format != 0 && format != 13;
    }
    audiokit::DSP* GetCustomFilterDSP(AudioCustomFilter* filter) override { return filter != nullptr ? filter->GetDSP() : nullptr; }
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) override
    {
        // Allocated under kMemAudio, so it has to go back through DestroyAudioCustomFilter, which
        // deletes with the same label.
        return ZELKO_NEW(AudioCustomFilter, kMemAudio)(behaviour);
    }
    void DestroyAudioCustomFilter(AudioCustomFilter* filter) override
    {
        if (filter != nullptr)
            ZELKO_DELETE(filter, kMemAudio);
    }
    audiokit::DSP* GetCustomFilterDSPIfCreated(AudioCustomFilter* filter) override
    {
        return filter != nullptr ? filter->GetDSPIfCreated() : nullptr;
    }
    audiokit::FMOD_RESULT SetDSPBypass(audiokit::DSP* dsp, bool bypass) override
    {
        // A null unit gives an error code instead of a call through a null pointer.
        return dsp != nullptr ? dsp->setBypass(bypass) : audiokit::FMOD_ERR_INVALID_PARAM;
    }
    void Reserved19() override {}
    void Reserved20() override {}
    void Reserved21() override {}
    void AwakeAudioManager(int loadMode) override
    {
        // The integer is cast to the load mode without a check, so the caller must pass a valid
        // AwakeFromLoadMode value.
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->OnAfterLoad(AwakeFromLoadMode(loadMode));
    }
    bool SetOutputDeviceById(const audiokit::FMOD_GUID* id) override
    {
        AudioManager* manager = GetAudioManagerPtr();
        return manager != nullptr && manager->SetOutputDeviceById(id);
    }
    void SetPreferredOutputDeviceId(const audiokit::FMOD_GUID* id) override
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->SetPreferredOutputDeviceId(id);
    }
    int GetNumOutputDrivers() override
    {
        AudioManager* manager = GetAudioManagerPtr();
        return manager != nullptr ? manager->GetNumOutputDrivers() : 0;
    }
    bool IsAudioDisabled() override
    {
        AudioManager* manager = GetAudioManagerPtr();
        // With no manager, audio counts as disabled.
        return manager == nullptr || manager->IsAudioDisabled();
    }
};

// Owns the module and also records whether it exists: create and destroy test it, so calling
// either twice does no harm.
AudioModule* s_Module = nullptr;

// Fills the callback place in the registration, where this module has no work to do.
void NoModuleCallback() {}
} // namespace

void AudioFixedUpdateStep()
{
    // Fixed updates of audio are left out in frames in which the game is not playing;
    // UpdateAudioStep has no such condition and runs regardless.
    if (!IsGamePlayingThisFrame())
        return;
    if (IAudio* audio = GetIAudio())
        audio->FixedUpdate();
}

void UpdateAudioStep()
{
    if (IAudio* audio = GetIAudio())
        audio->Update();
}

void UpdateVideoTexturesStep()
{
    // The device test comes before the frame interface is asked for its state, as the conditions
    // are evaluated from left to right.
    if (!IsPlayerLoopRenderingEnabled() || !IsGfxDevice() || !GetGfxFrameInterface().IsValidState())
        return;
    if (IAudio* audio = GetIAudio())
        audio->UpdateVideoTextures();
}

void CreateAudioModule()
{
    if (s_Module != nullptr)
        return;
    s_Module = ZELKO_NEW_ALIGNED(AudioModule, kMemAudio, 16)();
    // Published before the steps are installed, so a step finds the interface from its first run.
    SetIAudio(s_Module);
    InstallPlayerLoopStep(kPlayerLoopFixedUpdateAudioFixedUpdate, &AudioFixedUpdateStep);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateUpdateAudio, &UpdateAudioStep);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateUpdateVideoTextures, &UpdateVideoTexturesStep);
}

void DestroyAudioModule()
{
    if (s_Module == nullptr)
        return;
    // Putting null in place of the steps comes before the delete, so that the player loop no
    // longer calls into the module when it goes.
    InstallPlayerLoopStep(kPlayerLoopFixedUpdateAudioFixedUpdate, nullptr);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateUpdateAudio, nullptr);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateUpdateVideoTextures, nullptr);
    ZELKO_DELETE(s_Module, kMemAudio);
    s_Module = nullptr;
    SetIAudio(nullptr);
}

void RegisterAudioModule()
{
    // Nothing is created here; the registry gets the functions and calls them when the module is
    // to start or end.
    GetModuleRegistry().RegisterModule(&GetAudioModuleRuntimeTypes(), &NoModuleCallback, &CreateAudioModule, &DestroyAudioModule);
}
