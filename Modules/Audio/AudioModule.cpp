#include "Modules/Audio/Public/AudioModule.h"

namespace
{
AudioModule* s_AudioModule = nullptr;
}

AudioModule* GetAudioModule()
{
    return s_AudioModule;
}

void SetAudioModule(AudioModule* module)
{
    s_AudioModule = module;
}
