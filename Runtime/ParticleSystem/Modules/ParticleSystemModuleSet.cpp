/*
 * Hands one memory label to every module's constructor and resets the modules through the header's
 * walk, so a module left out of that walk would be skipped by ResetModules.
 */
#include "Runtime/ParticleSystem/Modules/ParticleSystemModuleSet.h"

ParticleSystemModuleSet::ParticleSystemModuleSet(MemLabelId label)
    : initial(label), shape(label), emission(label), size(label), rotation(label), color(label), uv(label), velocity(label), inheritVelocity(label),
      force(label), externalForces(label), clampVelocity(label), noise(label), sizeBySpeed(label), rotationBySpeed(label), colorBySpeed(label),
      collision(label), trail(label), trigger(label), sub(label), lights(label), customData(label)
{
}

void ParticleSystemModuleSet::ResetModules()
{
    ForEachInModuleSetOrder([](auto& module) { module.Reset(); });
}
