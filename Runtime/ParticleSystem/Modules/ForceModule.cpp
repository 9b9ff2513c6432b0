#include "Runtime/ParticleSystem/Modules/ForceModule.h"

ForceModule::ForceModule(MemLabelId)
{
    enabled = false;
    SeedFourLanesFromZero(random);
    Reset();
}

void ForceModule::Reset()
{
    enabled = false;
}
