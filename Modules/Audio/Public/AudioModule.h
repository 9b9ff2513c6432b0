#pragma once

// The engine's way into the audio subsystem: one interface object that the audio module installs
// when it initializes and removes at its cleanup; null while no audio module is installed. Main
// thread only.
class AudioModule
{
public:
    virtual ~AudioModule() = default;
    // The player paused (true) or resumed (false).
    virtual void SetPlayerPause(bool paused) = 0;
    // The player is quitting: video players stop feeding audio.
    virtual void VideoPlayersQuit() = 0;
};

AudioModule* GetAudioModule();
void SetAudioModule(AudioModule* module);
