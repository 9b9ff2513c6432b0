#include "Runtime/ParticleSystem/Modules/NoiseModule.h"

NoiseModule::NoiseModule(MemLabelId)
{
    enabled = false;
    Reset();
}

void NoiseModule::Reset()
{
    enabled = false;
}
