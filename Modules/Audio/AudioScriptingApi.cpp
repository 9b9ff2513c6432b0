/*
 * Bridges C++ calls on the script-side audio classes to engine internal calls, and describes those
 * classes to the managed runtime. Each accessor forwards to a static ManagedInternalCall object
 * bound to a full managed signature, with the object itself as first argument where the call has
 * one. The shorter overloads fill in a default and end in the same internal call as the full form.
 * The tables at the end list the members of each class with their managed visibility flags.
 */
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "ScriptingAPI/AudioModule/AudioModuleClasses.h"

// Shared by the class tables below, so the classes are all declared for the same module.
#define AUDIO_MODULE "ZelkoEngine.AudioModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        // Instance calls take the object as their first parameter, which the managed signature
        // text leaves out.
        typedef ManagedObject* Ptr;
        // The text and the template argument describe the same function, and the compiler cannot
        // check one against the other, so change them together.
        ManagedInternalCall<float(Ptr)> s_GetVolume("ZelkoEngine.AudioSource::get_volume()");
        ManagedInternalCall<void(Ptr, float)> s_SetVolume("ZelkoEngine.AudioSource::set_volume(System.Single)");
        ManagedInternalCall<bool(Ptr)> s_IsPlaying("ZelkoEngine.AudioSource::get_isPlaying()");
        // System.UInt64 pairs with uint64_t; a narrower C++ type would not match the signature.
        ManagedInternalCall<void(Ptr, uint64_t)> s_Play("ZelkoEngine.AudioSource::Play(System.UInt64)");
        ManagedInternalCall<void(Ptr)> s_Stop("ZelkoEngine.AudioSource::Stop()");
        ManagedInternalCall<Ptr(Ptr)> s_GetClip("ZelkoEngine.AudioSource::get_clip()");
        ManagedInternalCall<void(Ptr, Ptr)> s_SetClip("ZelkoEngine.AudioSource::set_clip(ZelkoEngine.AudioClip)");
        ManagedInternalCall<void(Ptr, Ptr, float)> s_PlayOneShotHelper(
            "ZelkoEngine.AudioSource::PlayOneShotHelper(ZelkoEngine.AudioClip,System.Single)");
        // Static in the managed class, so unlike the calls above it takes no object.
        ManagedInternalCall<void(float)> s_SetListenerVolume("ZelkoEngine.AudioListener::set_volume(System.Single)");
    }

    // The cast is unchecked: it relies on the engine call returning a clip or null, and null stays
    // null.
    AudioClip* AudioSource::get_clip() { return static_cast<AudioClip*>(s_GetClip(this)); }
    void AudioSource::set_clip(AudioClip* value) { s_SetClip(this, value); }
    // A scale of 1.0 multiplies by one, so both overloads can meet in PlayOneShotHelper.
    void AudioSource::PlayOneShot(AudioClip* clip) { PlayOneShot(clip, 1.0f); }
    void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale) { PlayOneShotHelper(clip, volumeScale); }
    // The one point where one-shots reach the engine. The clip is not tested here, so a null clip
    // is passed on to the internal call.
    void AudioSource::PlayOneShotHelper(AudioClip* clip, float volumeScale) { s_PlayOneShotHelper(this, clip, volumeScale); }
    float AudioSource::get_volume() { return s_GetVolume(this); }
    void AudioSource::set_volume(float value) { s_SetVolume(this, value); }
    bool AudioSource::get_isPlaying() { return s_IsPlaying(this); }
    // Passes a delay of 0 to the overload below, so both forms share one internal call.
    void AudioSource::Play() { Play(0); }
    void AudioSource::Play(uint64_t delay) { s_Play(this, delay); }
    void AudioSource::Stop() { s_Stop(this); }
    // The value goes to the engine without an instance, so it is not tied to a particular listener
    // object.
    void AudioListener::set_volume(float value) { s_SetListenerVolume(value); }
}

using namespace ZelkoEngine;

// Each table names the class, its module, its namespace and managed name, and last its base, so
// AudioBehaviour comes before the two classes derived from it. Overloaded methods need a
// static_cast to pick one member pointer and an explicit name, because &AudioSource::Play alone is
// ambiguous.
ZELKO_BEGIN_MANAGED_CLASS(AudioBehaviour, AUDIO_MODULE, "ZelkoEngine", "AudioBehaviour", Behaviour)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AudioClip, AUDIO_MODULE, "ZelkoEngine", "AudioClip", Object)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AudioSource, AUDIO_MODULE, "ZelkoEngine", "AudioSource", AudioBehaviour)
    ZELKO_METHOD(get_clip, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_clip, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (AudioSource::*)(AudioClip*)>(&AudioSource::PlayOneShot), "PlayOneShot", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (AudioSource::*)(AudioClip*, float)>(&AudioSource::PlayOneShot), "PlayOneShot", kManagedMethodPublic)
    ZELKO_METHOD(PlayOneShotHelper, kManagedMethodPrivate)
    ZELKO_METHOD(get_volume, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_volume, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_isPlaying, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (AudioSource::*)()>(&AudioSource::Play), "Play", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (AudioSource::*)(uint64_t)>(&AudioSource::Play), "Play", kManagedMethodPublic)
    ZELKO_METHOD(Stop, kManagedMethodPublic)
    // the extension members, defined with the extension framework
    ZELKO_FIELD(m_SpatializerExtension, kManagedFieldPrivate | kManagedFieldNotSerialized)
    ZELKO_FIELD(m_AmbisonicExtension, kManagedFieldPrivate | kManagedFieldNotSerialized)
    ZELKO_METHOD(get_pitch, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_pitch, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_playOnAwake, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_spatializeInternal, kManagedMethodPrivate | kManagedMethodSpecialName)
    ZELKO_METHOD(get_IsSpatialized, kManagedMethodPrivate | kManagedMethodSpecialName)
    ZELKO_METHOD(GetNumExtensionProperties, kManagedMethodPrivate)
    ZELKO_METHOD(ReadExtensionName, kManagedMethodPrivate)
    ZELKO_METHOD(ReadExtensionPropertyName, kManagedMethodPrivate)
    ZELKO_METHOD(ReadExtensionPropertyValue, kManagedMethodPrivate)
    ZELKO_METHOD(ClearExtensionProperties, kManagedMethodPrivate)
    ZELKO_METHOD(AttachSpatializerExtension, kManagedMethodPrivate)
    ZELKO_METHOD(AttachAmbisonicExtension, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AudioListener, AUDIO_MODULE, "ZelkoEngine", "AudioListener", AudioBehaviour)
    ZELKO_METHOD(set_volume, kManagedMethodPublic | kManagedMethodSpecialName)
    // the extension members, defined with the extension framework
    ZELKO_FIELD(m_SpatializerExtension, kManagedFieldPrivate | kManagedFieldNotSerialized)
    ZELKO_METHOD(GetNumExtensionProperties, kManagedMethodPrivate)
    ZELKO_METHOD(ReadExtensionName, kManagedMethodPrivate)
    ZELKO_METHOD(ReadExtensionPropertyName, kManagedMethodPrivate)
    ZELKO_METHOD(ReadExtensionPropertyValue, kManagedMethodPrivate)
    ZELKO_METHOD(ClearExtensionProperties, kManagedMethodPrivate)
    ZELKO_METHOD(AttachExtension, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
