#pragma once
// The kit's numbered reverb presets: 27 property records, 0 (FMOD_PRESET_OFF, a room of -10000,
// nothing heard) and 1 (FMOD_PRESET_GENERIC) to 26 (FMOD_PRESET_PSYCHOTIC), rooms from the
// smallest and driest to the largest and most diffuse. The values are the facade's own: its
// reverbs store properties and render nothing, so they only have to stay the same from run to run.
#include "Platform/AudioKit/AudioKit.h"

namespace audiokit
{
constexpr int kReverbPresetCount = 27;
// The preset of that number; null outside 0 to 26.
const FMOD_REVERB_PROPERTIES* GetReverbPreset(int number);
} // namespace audiokit
