// The internal calls of the managed audio classes into the engine's audio components and manager.
// Instance calls resolve self through the shared check (a null or destroyed object raises the
// empty NullReferenceException); the pitch setter's and the delayed play's warnings come before
// that check, and a one-shot of a null clip returns before it.
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioEffect.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectSelf.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

namespace
{
// The instance ID a warning names before self is checked: 0 without a native object.
int32_t InstanceIDOf(ScriptingObjectPtr self)
{
    // Reads the native pointer straight from the wrapper instead of going through the shared
    // check, which would raise before the warning had been written.
    Object* object = static_cast<Object*>(GetCachedPtrFromScriptingWrapper(self));
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Only logs; the caller decides what follows. AudioSource_Play carries on after its warning, while
// AudioSource_set_pitch returns and drops the value.
void PostScriptWarning(const char* message, int32_t instanceID)
{
    DebugStringToFile(message, "", 0, kScriptingWarning, instanceID);
}

// ---- AudioClip ----

bool AudioClip_get_ambisonic(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<AudioClip>(self).IsAmbisonic();
}

float AudioClip_get_length(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<AudioClip>(self).GetLength();
}

// ---- AudioExtensionManager, AudioSettings ----

// The manager's active listener (the last of its list); null without one.
ScriptingObjectPtr AudioExtensionManager_GetAudioListener()
{
    // There may be no manager, or a manager without an active listener; both give null and neither
    // raises. GetOrCreateScriptingWrapper is reached only with a real listener.
    AudioManager* manager = GetAudioManagerPtr();
    AudioListener* listener = manager != nullptr ? manager->GetActiveListener() : nullptr;
    return listener != nullptr ? GetOrCreateScriptingWrapper(listener) : nullptr;
}

ScriptingStringPtr AudioSettings_GetSpatializerPluginName()
{
    // A missing manager is no error here: an empty text is returned in place of the name. The C
    // string is used within the same expression that obtains it, so it stays valid until
    // CreateScriptingString has read it.
    AudioManager* manager = GetAudioManagerPtr();
    return CreateScriptingString(manager != nullptr ? manager->GetSpatializerPluginName().c_str() : "");
}

ScriptingStringPtr AudioSettings_GetAmbisonicDecoderPluginName()
{
    AudioManager* manager = GetAudioManagerPtr();
    return CreateScriptingString(manager != nullptr ? manager->GetAmbisonicDecoderPluginName(kAudioEffectAmbisonicDecoder).c_str() : "");
}

// ---- AudioListener ----

int32_t AudioListener_GetNumExtensionProperties(ScriptingObjectPtr self)
{
    // Gives the number of entries that the Read calls below can address, with indexes from 0 to
    // one less than this. The size is narrowed to int32_t to fit the managed int.
    return int32_t(GetScriptingObjectSelf<AudioListener>(self).GetExtensionProperties().size());
}

float AudioListener_ReadExtensionPropertyValue(ScriptingObjectPtr self, int32_t index)
{
    // The index goes on as it came; the shared helper, which also serves the source, deals with
    // its range.
    return ReadExtensionPropertyValue(GetScriptingObjectSelf<AudioListener>(self).GetExtensionProperties(), index);
}

void AudioListener_INTERNAL_CALL_ClearExtensionProperties(ScriptingObjectPtr self, ZelkoEngine::PropertyName* extensionName)
{
    // The managed side keeps the name's ID as a signed integer and the engine as an unsigned one.
    // The cast keeps the bits, so -1 and 4294967295 are the same ID, and the two Read calls below
    // convert back the same way.
    ClearExtensionProperties(GetScriptingObjectSelf<AudioListener>(self).GetExtensionProperties(), uint32_t(extensionName->id));
}

void AudioListener_INTERNAL_CALL_ReadExtensionName(ScriptingObjectPtr self, int32_t index, ZelkoEngine::PropertyName* result)
{
    // The name is returned through the pointer, not as a return value. The ID is written only
    // after self has passed its check, so a call that raises leaves result as it was.
    result->id = int32_t(ReadExtensionName(GetScriptingObjectSelf<AudioListener>(self).GetExtensionProperties(), index));
}

void AudioListener_INTERNAL_CALL_ReadExtensionPropertyName(ScriptingObjectPtr self, int32_t index, ZelkoEngine::PropertyName* result)
{
    result->id = int32_t(ReadExtensionPropertyName(GetScriptingObjectSelf<AudioListener>(self).GetExtensionProperties(), index));
}

// The listener volume goes to a running manager's UseVol groups; the stored setting stays.
void AudioListener_set_volume(float value)
{
    // Without a manager the value is dropped, not kept for later.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetVolume(value);
}

// ---- AudioSource ----

bool AudioSource_get_isPlaying(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<AudioSource>(self).IsPlaying();
}

bool AudioSource_get_spatializeInternal(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<AudioSource>(self).GetSpatialize();
}

int32_t AudioSource_GetNumExtensionProperties(ScriptingObjectPtr self)
{
    return int32_t(GetScriptingObjectSelf<AudioSource>(self).GetExtensionProperties().size());
}

float AudioSource_ReadExtensionPropertyValue(ScriptingObjectPtr self, int32_t index)
{
    // The source and the listener share these helpers; only the object that owns the property list
    // differs.
    return ReadExtensionPropertyValue(GetScriptingObjectSelf<AudioSource>(self).GetExtensionProperties(), index);
}

float AudioSource_get_pitch(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<AudioSource>(self).GetPitch();
}

float AudioSource_get_volume(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<AudioSource>(self).GetVolume();
}

void AudioSource_INTERNAL_CALL_ClearExtensionProperties(ScriptingObjectPtr self, ZelkoEngine::PropertyName* extensionName)
{
    // This changes the source's own list, so counts and indexes read before the call no longer
    // hold after it.
    ClearExtensionProperties(GetScriptingObjectSelf<AudioSource>(self).GetExtensionProperties(), uint32_t(extensionName->id));
}

void AudioSource_INTERNAL_CALL_ReadExtensionName(ScriptingObjectPtr self, int32_t index, ZelkoEngine::PropertyName* result)
{
    result->id = int32_t(ReadExtensionName(GetScriptingObjectSelf<AudioSource>(self).GetExtensionProperties(), index));
}

void AudioSource_INTERNAL_CALL_ReadExtensionPropertyName(ScriptingObjectPtr self, int32_t index, ZelkoEngine::PropertyName* result)
{
    result->id = int32_t(ReadExtensionPropertyName(GetScriptingObjectSelf<AudioSource>(self).GetExtensionProperties(), index));
}

// The delay is in samples at 44100 Hz; the source takes it as a negative number of seconds.
void AudioSource_Play(ScriptingObjectPtr self, uint64_t delay)
{
    // Only a non-zero delay logs the warning, and playback still goes ahead. The ID is found
    // without the shared check, so the warning appears even if the next line raises.
    if (delay != 0)
        PostScriptWarning("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!", InstanceIDOf(self));
    AudioSource& source = GetScriptingObjectSelf<AudioSource>(self);
    // The factor is 1/44100 with its sign turned: 44100 samples give -1.0 and 22050 give -0.5. A
    // delay of 0 gives negative zero, which compares equal to 0.
    source.Play(double(delay) * -2.2675736961451248e-05);
}

// A null or destroyed clip returns before the source is checked: nothing plays, nothing raises.
void AudioSource_PlayOneShotHelper(ScriptingObjectPtr self, ScriptingObjectPtr clip, float volumeScale)
{
    AudioClip* native = GetScriptingObjectArgument<AudioClip>(clip);
    if (native == nullptr)
        return;
    // With a living clip the source is checked after all, so a null source raises here.
    GetScriptingObjectSelf<AudioSource>(self).PlayOneShot(*native, volumeScale);
}

void AudioSource_Stop(ScriptingObjectPtr self)
{
    GetScriptingObjectSelf<AudioSource>(self).Stop(true);
}

void AudioSource_set_clip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    // The source is resolved first, so a null source raises whatever the clip is. A null clip is
    // not refused, unlike in the one-shot: it is passed on to SetAudioClip.
    AudioSource& source = GetScriptingObjectSelf<AudioSource>(self);
    source.SetAudioClip(GetScriptingObjectArgument<AudioClip>(clip));
}

// Both refusals are posted before self is checked, so a null source with a bad pitch only logs.
void AudioSource_set_pitch(ScriptingObjectPtr self, float pitch)
{
    uint32_t bits;
    // Copying the bytes is the well-defined way to see a float's bits; reading it through an
    // integer pointer would break the aliasing rules.
    std::memcpy(&bits, &pitch, sizeof(bits));
    // A float whose exponent bits are all ones is infinite or NaN. 1.0f is 0x3F800000 and passes,
    // while 0x7F800000 and 0xFF800000 are the two infinities; the mask leaves out the sign, so
    // both are caught.
    const bool allExponent = (bits & 0x7F800000u) == 0x7F800000u;
    if (allExponent && (bits & 0x007FFFFFu) == 0)
    {
        PostScriptWarning("Attempt to set pitch to infinite value from script ignored!", InstanceIDOf(self));
        return;
    }
    // Infinity has already returned, so the fraction bits are not zero here and the value is NaN.
    // As with infinity, the source keeps the pitch it had.
    if (allExponent)
    {
        PostScriptWarning("Attempt to set pitch to NaN value from script ignored!", InstanceIDOf(self));
        return;
    }
    // Only finite values arrive here, zero and negative ones included; any limit on the range is
    // left to SetPitch.
    GetScriptingObjectSelf<AudioSource>(self).SetPitch(pitch);
}

void AudioSource_set_playOnAwake(ScriptingObjectPtr self, bool value)
{
    GetScriptingObjectSelf<AudioSource>(self).SetPlayOnAwake(value);
}

void AudioSource_set_volume(ScriptingObjectPtr self, float value)
{
    GetScriptingObjectSelf<AudioSource>(self).SetVolume(value);
}

ScriptingObjectPtr AudioSource_get_clip(ScriptingObjectPtr self)
{
    // A source without a clip gives null, which is not an error; only a null or destroyed source
    // raises.
    AudioClip* clip = GetScriptingObjectSelf<AudioSource>(self).GetAudioClip();
    return clip != nullptr ? GetOrCreateScriptingWrapper(clip) : nullptr;
}
}

// The functions above sit in an unnamed namespace, so other files cannot call them by name; these
// entries are what connects them to managed code. The class and method given here, joined by an
// underscore, form the function's name, so renaming one means changing the other. A new binding
// needs its own entry.
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioClip, get_ambisonic)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioClip, get_length)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioExtensionManager, GetAudioListener)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioListener, GetNumExtensionProperties)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioListener, ReadExtensionPropertyValue)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioListener, INTERNAL_CALL_ClearExtensionProperties)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioListener, INTERNAL_CALL_ReadExtensionName)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioListener, INTERNAL_CALL_ReadExtensionPropertyName)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioListener, set_volume)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioSettings, GetAmbisonicDecoderPluginName)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioSettings, GetSpatializerPluginName)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioSource, get_isPlaying)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioSource, get_spatializeInternal)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioSource, GetNumExtensionProperties)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioSource, ReadExtensionPropertyValue)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioSource, get_pitch)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioSource, get_volume)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioSource, INTERNAL_CALL_ClearExtensionProperties)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioSource, INTERNAL_CALL_ReadExtensionName)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioSource, INTERNAL_CALL_ReadExtensionPropertyName)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioSource, Play)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioSource, PlayOneShotHelper)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioSource, Stop)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioSource, set_clip)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioSource, set_pitch)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioSource, set_playOnAwake)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioSource, set_volume)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AudioSource, get_clip)
