#include "Runtime/ParticleSystem/Modules/SizeModule.h"

SizeModule::SizeModule(MemLabelId)
{
    enabled = false;
    Reset();
}

void SizeModule::Reset()
{
    enabled = false;
}
