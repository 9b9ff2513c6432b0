#include "Runtime/ParticleSystem/Modules/TriggerModule.h"

TriggerModule::TriggerModule(MemLabelId)
{
    Reset();
}

void TriggerModule::Reset()
{
    enabled = false;
    for (int32_t& shape : collisionShapes)
        shape = 0;
    inside = 1;
    outside = 0;
    enter = 0;
    exit = 0;
    radiusScale = 1.0f;
}
