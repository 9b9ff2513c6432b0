#include "Runtime/ParticleSystem/Modules/ShapeModule.h"

ShapeModule::ShapeModule(MemLabelId)
{
    enabled = false;
    Reset();
}

void ShapeModule::Reset()
{
    enabled = true;
}
