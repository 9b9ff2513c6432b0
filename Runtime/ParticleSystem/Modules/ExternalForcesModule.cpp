#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"

ExternalForcesModule::ExternalForcesModule(MemLabelId)
{
    Reset();
}

void ExternalForcesModule::Reset()
{
    enabled = false;
    multiplier = 1.0f;
}
