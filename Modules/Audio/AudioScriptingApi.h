#pragma once
// The script side of the audio components ("ZelkoEngine.AudioModule.dll"): the source's volume
// and playing state and the listener's master volume, each an internal call into the engine
// component. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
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
        void Play();
        void Stop();
        ZELKO_MANAGED_CLASS();
    };

    struct AudioListener : AudioBehaviour
    {
        static void set_volume(float value);
        ZELKO_MANAGED_CLASS();
    };
}
