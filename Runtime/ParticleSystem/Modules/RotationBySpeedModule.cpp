#include "Runtime/ParticleSystem/Modules/RotationBySpeedModule.h"

RotationBySpeedModule::RotationBySpeedModule(MemLabelId)
{
    enabled = false;
    Reset();
}

void RotationBySpeedModule::Reset()
{
    enabled = false;
}
