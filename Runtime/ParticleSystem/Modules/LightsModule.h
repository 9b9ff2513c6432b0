#pragma once
#include <cstdint>
#include "Runtime/Math/Rand.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

class ParticleSystemSettings;

// Lights that follow a share of the particles, with their ranges and intensities. Reset restores
// the defaults; main thread writes, jobs read.
class LightsModule : public ParticleSystemModule
{
public:
    // Instance ID of the light to copy (0: none).
    int32_t light;
    float ratio;
    bool randomDistribution;
    bool color;
    bool range;
    bool intensity;
    MinMaxCurve rangeCurve;
    MinMaxCurve intensityCurve;
    int32_t maxLights;
    Rand random;

    explicit LightsModule(MemLabelId label);
    void Reset();
    // random starts anew from the settings' seed: on awake and at each new cycle.
    void SeedRandom(const ParticleSystemSettings& settings);

    static const char* GetTypeString() { return "LightsModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
    }
};
