#include "Runtime/BaseClasses/NativeClassTable.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioSource.h"

namespace
{
// The native classes of this folder, which the scripting bridge registers at engine start.
const NativeClassEntry kAudioClasses[] = {
    ZELKO_NATIVE_CLASS(11, AudioManager),
    ZELKO_NATIVE_CLASS(83, AudioClip),
    ZELKO_NATIVE_CLASS(271, SampleClip),
    ZELKO_NATIVE_CLASS(81, AudioListener),
    ZELKO_NATIVE_CLASS(180, AudioBehaviour),
    ZELKO_NATIVE_CLASS(82, AudioSource),
};
const NativeClassTable s_AudioClassTable(kAudioClasses);
}
