#include "Runtime/ParticleSystem/Modules/LightsModule.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

LightsModule::LightsModule(MemLabelId label) : rangeCurve(label), intensityCurve(label)
{
    random.SetSeed(0);
    Reset();
}

void LightsModule::Reset()
{
    enabled = false;
    light = 0;
    ratio = 0.0f;
    randomDistribution = true;
    color = true;
    range = true;
    intensity = true;
    rangeCurve.Reset(kMinMaxCurveConstant, 1.0f);
    intensityCurve.Reset(kMinMaxCurveConstant, 1.0f);
    maxLights = 20;
}

void LightsModule::SeedRandom(const ParticleSystemSettings& settings)
{
    random.SetSeed(settings.randomSeed);
}
