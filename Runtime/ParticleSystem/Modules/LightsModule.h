#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Light.h"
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
    // Every field is kept in range right after it is visited, the write included.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(ratio, "ratio");
        ratio = !(ratio >= 0.0f) ? 0.0f : (ratio > 1.0f ? 1.0f : ratio);
        PPtr<Light> templateLight(light);
        transfer.Transfer(templateLight, "light");
        light = templateLight.GetInstanceID();
        transfer.Transfer(randomDistribution, "randomDistribution");
        transfer.Transfer(color, "color");
        transfer.Transfer(range, "range");
        transfer.Transfer(intensity, "intensity");
        transfer.Transfer(rangeCurve, "rangeCurve");
        rangeCurve.ClampScalarsNonNegative();
        transfer.Transfer(intensityCurve, "intensityCurve");
        intensityCurve.ClampScalarsNonNegative();
        transfer.Transfer(maxLights, "maxLights");
        maxLights = maxLights < 0 ? 0 : maxLights;
    }
};
