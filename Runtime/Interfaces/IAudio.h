#pragma once
// The engine's one way into audio: the interface the audio module publishes (GetIAudio; null while
// no audio module is installed). Most operations forward to the audio manager or answer its
// defaults when there is none. The video-player registry behind slots 7 to 11 stays empty: this
// program has no video player. Main thread only.
#include <cstdint>

namespace audiokit
{
class DSP;
struct FMOD_GUID;
enum FMOD_RESULT : int;
}
class AudioClip;
class IWWWStream;
class AudioCustomFilter;
class MonoBehaviour;

class IAudio
{
public:
    virtual void SetPause(bool paused) = 0;
    virtual void SetPlayerPause(bool paused) = 0;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    virtual uint64_t GetDSPClock() = 0;
    virtual int GetOutputSampleRate() = 0;
    virtual unsigned int GetDSPBufferSize() = 0;
    virtual void NotifyVideoPlayersQuit() = 0;
    virtual void UpdateVideoTextures() = 0;
    virtual void VideoPlayersSceneUnload() = 0;
    virtual void VideoPlayersPause() = 0;
    virtual void VideoPlayersResume() = 0;
    // A new runtime clip fed from a download stream, as AudioClip::InitStream takes it (the name
    // or URL tells the type when soundType is 0); null, the clip deleted, when that fails.
    virtual AudioClip* CreateAudioClipFromStream(IWWWStream* stream, const char* url, bool streaming, bool compressed, int soundType) = 0;
    virtual bool IsAudioFileTypeSupported(const char* extension) = 0;
    virtual audiokit::DSP* GetCustomFilterDSP(AudioCustomFilter* filter) = 0;
    virtual AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) = 0;
    virtual void DestroyAudioCustomFilter(AudioCustomFilter* filter) = 0;
    virtual audiokit::DSP* GetCustomFilterDSPIfCreated(AudioCustomFilter* filter) = 0;
    virtual audiokit::FMOD_RESULT SetDSPBypass(audiokit::DSP* dsp, bool bypass) = 0;
    virtual void Reserved19() = 0;
    virtual void Reserved20() = 0;
    virtual void Reserved21() = 0;
    virtual void AwakeAudioManager(int loadMode) = 0;
    virtual bool SetOutputDeviceById(const audiokit::FMOD_GUID* id) = 0;
    virtual void SetPreferredOutputDeviceId(const audiokit::FMOD_GUID* id) = 0;
    virtual int GetNumOutputDrivers() = 0;
    virtual bool IsAudioDisabled() = 0;

protected:
    ~IAudio() = default;
};

