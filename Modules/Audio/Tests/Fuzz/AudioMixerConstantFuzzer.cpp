// A mixer constant block as it comes: the check must refuse every block whose counts, indices,
// offsets or name lists leave it, and a block it accepts must build, update and release a mixer
// over the silent kit, with mute and solo worked out over its tree, without reading outside it.
#include <cstring>
#include <vector>
#include "Modules/Audio/Public/AudioMixer.h"
#include "Modules/Audio/Public/mixer/audiomixerruntime/AudioMixerRuntime.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

using namespace audiokit;

namespace
{
System* s_System = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    System_Create(&s_System);
    s_System->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
    s_System->init(32, 0, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A block of its own, exactly the input's size, aligned as blocks are.
    std::vector<uint64_t> storage((size + 7) / 8 + 1);
    memcpy(storage.data(), data, size);
    const auto* constant = reinterpret_cast<const AudioMixerConstant*>(storage.data());
    if (!CheckAudioMixerConstant(constant, size))
        return 0;
    const std::vector<bool> silenced = ComputeSilencedGroups(*constant);
    for (uint32_t g = 0; g < constant->groupCount; ++g)
        (void)GetAudioMixerName(constant->groupNames.Get(), g);
    AudioMixerMemory* memory = CreateAudioMixerMemory(constant, size, s_System, GetDefaultAudioMixerAllocator(), 0, kAudioMixerSuspendEnabled);
    if (memory == nullptr)
        __builtin_trap(); // a checked block always makes a mixer
    for (uint32_t g = 0; g < silenced.size(); ++g)
        SetGroupSilenced(*constant, *memory, g, silenced[g]);
    UpdateAudioMixer(*constant, *memory, s_System, 0.1f, 0.5f);
    UpdateEffectBypass(*constant, *memory);
    DestroyAudioMixerMemory(memory, *constant, s_System, GetDefaultAudioMixerAllocator());
    return 0;
}
