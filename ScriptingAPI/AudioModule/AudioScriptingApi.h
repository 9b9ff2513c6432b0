#pragma once
// The script side of the audio components ("ZelkoEngine.AudioModule.dll"): the source's volume
// and playing state and the listener's master volume, each an internal call into the engine
// component. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

namespace ZelkoEngine
{
    struct SourceExtension;
    struct ListenerExtension;

    struct AudioBehaviour : Behaviour
    {
        ZELKO_MANAGED_CLASS();
    };

    // A sound asset that sources play.
    struct AudioClip : Object
    {
        ZELKO_MANAGED_CLASS();
    };

    struct AudioSource : AudioBehaviour
    {
        AudioClip* get_clip();
        void set_clip(AudioClip* value);
        // Plays the clip once over what the source plays, scaled by the source's volume; a null
        // or destroyed clip plays nothing.
        void PlayOneShot(AudioClip* clip);
        void PlayOneShot(AudioClip* clip, float volumeScale);
        void PlayOneShotHelper(AudioClip* clip, float volumeScale);
        float get_volume();
        void set_volume(float value);
        bool get_isPlaying();
        // Play() is Play(0); a delay (samples at 44100 Hz) is deprecated and warns.
        void Play();
        void Play(uint64_t delay);
        void Stop();

        // The audio extensions a plug-in attaches (see AudioModuleClasses.h).
        SourceExtension* m_SpatializerExtension;
        SourceExtension* m_AmbisonicExtension;
        float get_pitch();
        void set_pitch(float value);
        void set_playOnAwake(bool value);
        bool get_spatializeInternal();
        bool get_IsSpatialized() { return get_spatializeInternal(); }
        int32_t GetNumExtensionProperties();
        PropertyName ReadExtensionName(int32_t index);
        PropertyName ReadExtensionPropertyName(int32_t index);
        float ReadExtensionPropertyValue(int32_t index);
        void ClearExtensionProperties(PropertyName extensionName);
        SourceExtension* AttachSpatializerExtension(System::Type* extensionType);
        SourceExtension* AttachAmbisonicExtension(System::Type* extensionType);
        ZELKO_MANAGED_CLASS();
    };

    struct AudioListener : AudioBehaviour
    {
        static void set_volume(float value);

        // The audio extension a plug-in attaches (see AudioModuleClasses.h).
        ListenerExtension* m_SpatializerExtension;
        int32_t GetNumExtensionProperties();
        PropertyName ReadExtensionName(int32_t index);
        PropertyName ReadExtensionPropertyName(int32_t index);
        float ReadExtensionPropertyValue(int32_t index);
        void ClearExtensionProperties(PropertyName extensionName);
        ListenerExtension* AttachExtension(System::Type* extensionType);
        ZELKO_MANAGED_CLASS();
    };
}
