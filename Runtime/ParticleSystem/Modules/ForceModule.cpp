#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

ForceModule::ForceModule(MemLabelId label)
    : x(label), y(label), z(label)
{
    SeedFourLanesFromZero(random);
    Reset();
}

void ForceModule::Reset()
{
    enabled = false;
    inWorldSpace = false;
    randomizePerFrame = false;
    for (MinMaxCurve* axis : {&x, &y, &z})
        axis->Reset(kMinMaxCurveConstant, 0.0f);
}

void ForceModule::SeedRandom(const ParticleSystemSettings& settings)
{
    random.Seed(settings.randomSeed);
}
