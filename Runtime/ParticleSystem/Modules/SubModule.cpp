#include "Runtime/ParticleSystem/Modules/SubModule.h"

SubModule::SubModule(MemLabelId label) : subEmitters(label)
{
    Reset();
}

void SubModule::Reset()
{
    enabled = false;
    subEmitters.clear();
}
