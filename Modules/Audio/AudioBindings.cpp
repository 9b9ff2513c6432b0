// The internal calls of the managed audio components into the engine components.
#include "Modules/Audio/AudioSource.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectSelf.h"

namespace
{
float AudioSource_get_volume(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<AudioSource>(self).GetVolume();
}

void AudioSource_set_volume(ScriptingObjectPtr self, float value)
{
    GetScriptingObjectSelf<AudioSource>(self).SetVolume(value);
}

bool AudioSource_get_isPlaying(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<AudioSource>(self).IsPlaying();
}

void AudioSource_Play(ScriptingObjectPtr self)
{
    GetScriptingObjectSelf<AudioSource>(self).Play();
}

void AudioSource_Stop(ScriptingObjectPtr self)
{
    GetScriptingObjectSelf<AudioSource>(self).Stop();
}

void AudioListener_set_volume(float value)
{
    AudioListener::SetMasterVolume(value);
}
}

#define ZELKO_REGISTER_AUDIO_CALL(CLASS, METHOD)                                                                        \
    void Register_##CLASS##_##METHOD() { RegisterInternalCall("ZelkoEngine." #CLASS "::" #METHOD, &CLASS##_##METHOD); }
ZELKO_REGISTER_AUDIO_CALL(AudioSource, get_volume)
ZELKO_REGISTER_AUDIO_CALL(AudioSource, set_volume)
ZELKO_REGISTER_AUDIO_CALL(AudioSource, get_isPlaying)
ZELKO_REGISTER_AUDIO_CALL(AudioSource, Play)
ZELKO_REGISTER_AUDIO_CALL(AudioSource, Stop)
ZELKO_REGISTER_AUDIO_CALL(AudioListener, set_volume)
#undef ZELKO_REGISTER_AUDIO_CALL
