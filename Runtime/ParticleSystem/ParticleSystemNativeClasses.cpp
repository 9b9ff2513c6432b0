#include "Runtime/BaseClasses/NativeClassTable.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"

namespace
{
// The native classes of this folder, which the scripting bridge registers at engine start.
const NativeClassEntry kParticleSystemClasses[] = {
    ZELKO_NATIVE_CLASS(198, ParticleSystem),
    ZELKO_NATIVE_CLASS(199, ParticleSystemRenderer),
};
const NativeClassTable s_ParticleSystemClassTable(kParticleSystemClasses);
}
