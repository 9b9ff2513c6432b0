// The internal calls of the managed audio components into the engine components.
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioEffect.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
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

ScriptingObjectPtr AudioSource_get_clip(ScriptingObjectPtr self)
{
    return InstanceIDToScriptingWrapper(GetScriptingObjectSelf<AudioSource>(self).GetClip());
}

void AudioSource_set_clip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    AudioSource& source = GetScriptingObjectSelf<AudioSource>(self);
    AudioClip* native = GetScriptingObjectArgument<AudioClip>(clip);
    const int32_t id = native != nullptr ? native->GetInstanceID() : 0;
    if (id != source.GetClip())
        source.SetClip(id);
}

// A null or destroyed clip returns before the source is checked: nothing plays, nothing raises.
void AudioSource_PlayOneShotHelper(ScriptingObjectPtr self, ScriptingObjectPtr clip, float volumeScale)
{
    AudioClip* native = GetScriptingObjectArgument<AudioClip>(clip);
    if (native == nullptr)
        return;
    GetScriptingObjectSelf<AudioSource>(self).PlayOneShot(native->GetInstanceID(), volumeScale);
}

bool AudioClip_get_ambisonic(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<AudioClip>(self).IsAmbisonic();
}

// The plug-in names of the project's settings that resolve to a registered effect; "" without a
// manager or a match.
ScriptingStringPtr AudioSettings_GetSpatializerPluginName()
{
    AudioManager* manager = GetAudioManagerPtr();
    return CreateScriptingString(manager != nullptr ? manager->GetSpatializerPluginName().c_str() : "");
}

ScriptingStringPtr AudioSettings_GetAmbisonicDecoderPluginName()
{
    AudioManager* manager = GetAudioManagerPtr();
    return CreateScriptingString(manager != nullptr ? manager->GetAmbisonicDecoderPluginName(kAudioEffectAmbisonicDecoder).c_str() : "");
}

// The active listener's managed object: none while the manager keeps no listeners.
ScriptingObjectPtr AudioExtensionManager_GetAudioListener()
{
    return nullptr;
}

// The static keeps the volume while no system runs; a running one gets it on its UseVol groups.
void AudioListener_set_volume(float value)
{
    AudioListener::SetMasterVolume(value);
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetVolume(AudioListener::GetMasterVolume());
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
ZELKO_REGISTER_AUDIO_CALL(AudioSource, get_clip)
ZELKO_REGISTER_AUDIO_CALL(AudioSource, set_clip)
ZELKO_REGISTER_AUDIO_CALL(AudioSource, PlayOneShotHelper)
ZELKO_REGISTER_AUDIO_CALL(AudioClip, get_ambisonic)
ZELKO_REGISTER_AUDIO_CALL(AudioSettings, GetSpatializerPluginName)
ZELKO_REGISTER_AUDIO_CALL(AudioExtensionManager, GetAudioListener)
ZELKO_REGISTER_AUDIO_CALL(AudioSettings, GetAmbisonicDecoderPluginName)
#undef ZELKO_REGISTER_AUDIO_CALL
