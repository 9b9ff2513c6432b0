#pragma once
#include <cstdint>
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
    }
};
