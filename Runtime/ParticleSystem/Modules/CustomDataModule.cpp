#include "Runtime/ParticleSystem/Modules/CustomDataModule.h"

CustomDataModule::CustomDataModule(MemLabelId)
{
    enabled = false;
    Reset();
}

void CustomDataModule::Reset()
{
    enabled = false;
}
