/*
 * Expands a compact row per room into a full FMOD property record at compile time and hands out
 * pointers into the finished table. MakePreset does the expansion, PresetTable runs it for the
 * numbers 0 to 26, and GetReverbPreset indexes the result after a range check. The records are
 * constants with static storage, so a returned pointer stays valid for the whole run and needs no
 * lock or release.
 */
#include "Platform/AudioKit/ReverbPresets.h"

namespace audiokit
{
namespace
{
// Each preset from a few measures of its room; the rest follows from them.
struct PresetShape
{
    float decayTime;
    int room, roomHF, reflections, reverb;
    // Both in percent. MakePreset copies them as they are and also scales diffusion to 0..1 for
    // EnvDiffusion, so 27 becomes 0.27.
    float diffusion, density;
};

// Presets 1 to 26.
constexpr PresetShape kShapes[kReverbPresetCount - 1] = {
    {1.5f, -1000, -100, -2600, 200, 100.0f, 100.0f},   {0.2f, -1000, -6000, -600, 400, 100.0f, 100.0f},
    {0.4f, -1000, -450, -1100, 100, 100.0f, 100.0f},   {1.5f, -1000, -1200, -400, 500, 100.0f, 100.0f},
    {1.3f, -1000, -6000, -1200, 200, 100.0f, 100.0f},  {1.1f, -1000, -500, -1600, 0, 100.0f, 100.0f},
    {2.3f, -1000, -400, -1400, 300, 100.0f, 100.0f},   {4.3f, -1000, -500, -1800, 200, 100.0f, 100.0f},
    {3.0f, -1000, -500, -1600, 100, 100.0f, 100.0f},   {7.2f, -1000, -700, -1100, 600, 100.0f, 100.0f},
    {10.0f, -1000, -400, -2000, 0, 100.0f, 100.0f},    {0.3f, -1000, -1000, -2500, -200, 100.0f, 100.0f},
    {1.5f, -1000, -4000, -1000, 100, 100.0f, 100.0f},  {1.5f, -1000, -300, -1300, -100, 100.0f, 100.0f},
    {1.8f, -1000, -1000, -1900, -500, 70.0f, 100.0f},  {2.8f, -1000, -2500, -1600, -900, 80.0f, 100.0f},
    {1.5f, -1000, -2000, -2800, -1200, 50.0f, 100.0f}, {1.5f, -1000, -800, -2300, -700, 27.0f, 100.0f},
    {1.5f, -1000, -2500, -2800, -800, 21.0f, 100.0f},  {2.5f, -1000, -1000, -1500, -400, 65.0f, 100.0f},
    {11.0f, -1000, -200, -1300, 100, 82.0f, 100.0f},   {1.5f, -1000, -300, -2200, -100, 80.0f, 100.0f},
    {1.5f, -1000, -1000, -700, -200, 50.0f, 100.0f},   {1.5f, -1000, -4000, -500, 300, 100.0f, 60.0f},
    {8.4f, -1000, 0, -1400, 400, 50.0f, 100.0f},       {7.6f, -1000, -150, -800, 200, 50.0f, 100.0f},
};

// Written out in full because it follows none of the formulas in MakePreset: its Environment is
// -1, where the derived records use 0 to 25.
constexpr FMOD_REVERB_PROPERTIES kOff = {0, -1, 1.0f, -10000, -10000, 0, 1.0f, 1.0f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.0f,
                                         5000.0f, 250.0f, 0.0f, 0.0f, 0x33f};

constexpr FMOD_REVERB_PROPERTIES MakePreset(int number)
{
    // Number 0 has no row in kShapes; without this test the index below would be -1.
    if (number == 0)
        return kOff;
    const PresetShape& shape = kShapes[number - 1];
    FMOD_REVERB_PROPERTIES properties = {};
    properties.Instance = 0;
    properties.Environment = number - 1;
    properties.EnvDiffusion = shape.diffusion / 100.0f;
    properties.Room = shape.room;
    properties.RoomHF = shape.roomHF;
    properties.RoomLF = 0;
    properties.DecayTime = shape.decayTime;
    // Decays above 4 get the lower ratio: 4.3 takes 0.6, 3.0 takes 0.83.
    properties.DecayHFRatio = shape.decayTime > 4.0f ? 0.6f : 0.83f;
    properties.DecayLFRatio = 1.0f;
    properties.Reflections = shape.reflections;
    // Larger rooms answer later.
    properties.ReflectionsDelay = 0.002f + shape.decayTime * 0.004f;
    properties.Reverb = shape.reverb;
    // Grows with the decay like the reflections' delay: a decay of 1.5 gives 0.008 there and
    // 0.0085 here, a decay of 11 gives 0.046 and 0.037.
    properties.ReverbDelay = 0.004f + shape.decayTime * 0.003f;
    properties.ModulationTime = 0.25f;
    properties.ModulationDepth = 0.0f;
    properties.HFReference = 5000.0f;
    properties.LFReference = 250.0f;
    properties.Diffusion = shape.diffusion;
    properties.Density = shape.density;
    properties.Flags = 0x3f;
    return properties;
}

template<int... N>
struct PresetTable
{
    static constexpr FMOD_REVERB_PROPERTIES records[] = {MakePreset(N)...};
};

// The list must run from 0 to kReverbPresetCount - 1 in order and without gaps: a record's
// position is its preset number, and GetReverbPreset checks against the count alone.
constexpr const FMOD_REVERB_PROPERTIES* kPresets =
    PresetTable<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26>::records;
} // namespace

const FMOD_REVERB_PROPERTIES* GetReverbPreset(int number)
{
    return number >= 0 && number < kReverbPresetCount ? &kPresets[number] : nullptr;
}
} // namespace audiokit
