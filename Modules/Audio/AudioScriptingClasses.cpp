/*
 * Invokes audio callbacks in the scripting layer through methods kept in a shared class record,
 * handing the caller's exception pointer on to the invocation.
 */
#include "Modules/Audio/Public/AudioScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

ZELKO_DEFINE_SCRIPTING_CLASS_RECORD(AudioScriptingClasses, "ZelkoEngine.AudioModule.dll", AUDIO_SCRIPTING_CLASSES)

ScriptingObjectPtr AudioSettingsProxy::InvokeOnAudioManagerUpdate(ScriptingExceptionPtr* exception)
{
    // The record's entry may be null; the result is then null and nothing is written to the
    // exception pointer.
    ScriptingMethodPtr method = GetAudioScriptingClasses().audioSettings_InvokeOnAudioManagerUpdate;
    if (method == nullptr)
        return nullptr;
    ScriptingInvocation invocation(method);
    return InvokeScriptingRecordMethod(invocation, exception);
}

ScriptingObjectPtr AudioSettingsProxy::InvokeOnAudioConfigurationChanged(bool deviceWasChanged, ScriptingExceptionPtr* exception)
{
    ScriptingMethodPtr method = GetAudioScriptingClasses().audioSettings_InvokeOnAudioConfigurationChanged;
    if (method == nullptr)
        return nullptr;
    ScriptingInvocation invocation(method);
    invocation.AddBoolean(deviceWasChanged);
    return InvokeScriptingRecordMethod(invocation, exception);
}

ScriptingObjectPtr AudioSettingsProxy::InvokeOnAudioSourcePlay(ScriptingObjectPtr audioSource, ScriptingExceptionPtr* exception)
{
    // Unlike the two calls above, this one does not test the method for null: the caller must
    // check the record first, as AudioSource::RunPlayHook does.
    ScriptingInvocation invocation(GetAudioScriptingClasses().audioSettings_InvokeOnAudioSourcePlay);
    invocation.AddObject(audioSource);
    return InvokeScriptingRecordMethod(invocation, exception);
}
