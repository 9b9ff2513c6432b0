#include "Runtime/ParticleSystem/Modules/SizeBySpeedModule.h"

SizeBySpeedModule::SizeBySpeedModule(MemLabelId)
{
    enabled = false;
    Reset();
}

void SizeBySpeedModule::Reset()
{
    enabled = false;
}
