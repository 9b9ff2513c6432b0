#include "Runtime/ParticleSystem/Modules/RotationModule.h"

RotationModule::RotationModule(MemLabelId)
{
    enabled = false;
    Reset();
}

void RotationModule::Reset()
{
    enabled = false;
}
