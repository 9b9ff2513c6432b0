#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"

ClampVelocityModule::ClampVelocityModule(MemLabelId)
{
    enabled = false;
    Reset();
}

void ClampVelocityModule::Reset()
{
    enabled = false;
}
