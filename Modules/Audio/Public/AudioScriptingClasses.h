#pragma once
// Managed classes and methods of the audio module ("ZelkoEngine.AudioModule.dll"): audio playables and the managed callbacks of
// clips, the audio settings and sample providers.
// Looked up by name once per scripting start (see ScriptingClassRecord.h); entries in this order,
// a null entry is a failed lookup.
#include "Runtime/Scripting/ScriptingClassRecord.h"

#define AUDIO_SCRIPTING_CLASSES(ENTRY) \
    ENTRY(audioClipPlayable, ClassLogged, "ZelkoEngine.Audio", "AudioClipPlayable", nullptr) \
    ENTRY(audioMixerPlayable, ClassLogged, "ZelkoEngine.Audio", "AudioMixerPlayable", nullptr) \
    ENTRY(audioPlayableOutput, ClassLogged, "ZelkoEngine.Audio", "AudioPlayableOutput", nullptr) \
    ENTRY(audioClip_InvokePCMReaderCallback_Internal, MethodLogged, "ZelkoEngine", "AudioClip", "InvokePCMReaderCallback_Internal") \
    ENTRY(audioClip_InvokePCMSetPositionCallback_Internal, MethodLogged, "ZelkoEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal") \
    ENTRY(audioSettings_InvokeOnAudioConfigurationChanged, MethodLogged, "ZelkoEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged") \
    ENTRY(audioSettings_InvokeOnAudioManagerUpdate, MethodLogged, "ZelkoEngine", "AudioSettings", "InvokeOnAudioManagerUpdate") \
    ENTRY(audioSettings_InvokeOnAudioSourcePlay, MethodLogged, "ZelkoEngine", "AudioSettings", "InvokeOnAudioSourcePlay") \
    ENTRY(audioSampleProvider_InvokeSampleFramesAvailable, MethodLogged, "ZelkoEngine.Experimental.Audio", "AudioSampleProvider", "InvokeSampleFramesAvailable") \
    ENTRY(audioSampleProvider_InvokeSampleFramesOverflow, MethodLogged, "ZelkoEngine.Experimental.Audio", "AudioSampleProvider", "InvokeSampleFramesOverflow") \
    ENTRY(webCamDevice, ClassQuiet, "ZelkoEngine", "WebCamDevice", nullptr)

ZELKO_DECLARE_SCRIPTING_CLASS_RECORD(AudioScriptingClasses, AUDIO_SCRIPTING_CLASSES)

// Calls of the record's managed methods. With an exception slot a thrown exception is returned
// there only; without one it is logged.
namespace AudioSettingsProxy
{
// Nothing (null) while the module's classes are not loaded.
ScriptingObjectPtr InvokeOnAudioManagerUpdate(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InvokeOnAudioConfigurationChanged(bool deviceWasChanged, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InvokeOnAudioSourcePlay(ScriptingObjectPtr audioSource, ScriptingExceptionPtr* exception = nullptr);
}
