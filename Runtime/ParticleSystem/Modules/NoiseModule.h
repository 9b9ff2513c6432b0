#pragma once
#include <cstdint>
#include <utility>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

// Turbulence from a scrolling noise field: strength, frequency, layers and the remap curves that
// shape it, and how much of it moves, turns and scales the particles. scrollOffset is run-time
// state, never stored. Reset restores the defaults; main thread writes, jobs read.
class NoiseModule : public ParticleSystemModule
{
public:
    MinMaxCurve strength;
    MinMaxCurve strengthY;
    MinMaxCurve strengthZ;
    bool separateAxes;
    float frequency;
    bool damping;
    int32_t octaves;
    float octaveMultiplier;
    float octaveScale;
    int32_t quality;
    MinMaxCurve scrollSpeed;
    MinMaxCurve remap;
    MinMaxCurve remapY;
    MinMaxCurve remapZ;
    bool remapEnabled;
    MinMaxCurve positionAmount;
    MinMaxCurve rotationAmount;
    MinMaxCurve sizeAmount;
    float scrollOffset;

    explicit NoiseModule(MemLabelId label);
    void Reset();
    // The field scrolls from its start again: on awake and at each new cycle.
    void ResetScrollOffset() { scrollOffset = 0.0f; }

    static const char* GetTypeString() { return "NoiseModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        // Each value is kept in range right after it is visited, the write included.
        const auto clamp = [](auto value, auto low, auto high) { return !(value >= low) ? low : (value > high ? high : value); };
        for (auto [curve, name] : {std::pair<MinMaxCurve*, const char*>{&strength, "strength"}, {&strengthY, "strengthY"}, {&strengthZ, "strengthZ"}})
        {
            transfer.Transfer(*curve, name);
            curve->ClampScalarsSigned();
        }
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
        transfer.Transfer(frequency, "frequency");
        frequency = clamp(frequency, 0.0001f, 100000.0f);
        transfer.Transfer(damping, "damping");
        transfer.Align();
        transfer.Transfer(octaves, "octaves");
        octaves = clamp(octaves, int32_t(1), int32_t(4));
        transfer.Transfer(octaveMultiplier, "octaveMultiplier");
        octaveMultiplier = clamp(octaveMultiplier, 0.0f, 1.0f);
        transfer.Transfer(octaveScale, "octaveScale");
        octaveScale = clamp(octaveScale, 1.0f, 4.0f);
        transfer.Transfer(quality, "quality");
        quality = clamp(quality, int32_t(0), int32_t(2));
        for (auto [curve, name] : {std::pair<MinMaxCurve*, const char*>{&scrollSpeed, "scrollSpeed"}, {&remap, "remap"}, {&remapY, "remapY"},
                 {&remapZ, "remapZ"}})
        {
            transfer.Transfer(*curve, name);
            curve->ClampScalarsSigned();
        }
        transfer.Transfer(remapEnabled, "remapEnabled");
        transfer.Align();
        transfer.Transfer(positionAmount, "positionAmount");
        transfer.Transfer(rotationAmount, "rotationAmount");
        transfer.Transfer(sizeAmount, "sizeAmount");
    }
};
