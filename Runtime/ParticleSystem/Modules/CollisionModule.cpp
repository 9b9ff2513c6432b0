#include "Runtime/ParticleSystem/Modules/CollisionModule.h"

CollisionModule::CollisionModule(MemLabelId)
{
    enabled = false;
    SeedFourLanesFromZero(random);
    Reset();
}

void CollisionModule::Reset()
{
    enabled = false;
}
