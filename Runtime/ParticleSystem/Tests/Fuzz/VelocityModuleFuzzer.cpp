// The velocity module's readers over any stored bytes, and a step of its update with what they
// read. Input: a mode byte (bit 0: the version-tolerant reader over the module's own type tree
// instead of the binary reader; bit 1, with bit 0: the other byte order; bit 2: world simulation;
// bit 3: the particles carry a speed modifier), then the module's data. After the read every
// curve's fitted-form flag is current, writing the module and reading that again gives the same
// bytes, and the stepped update, the closed form and the bounds run over any curve states (mixed
// members included) without reading a curve object that does not exist.
#include <cstdlib>
#include <vector>
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

namespace
{
void ReadVelocityModule(VelocityModule& module, const std::vector<uint8_t>& bytes, bool tolerant, bool swap)
{
    if (!tolerant)
    {
        BinaryReadBytes(module, bytes);
        return;
    }
    TypeTree tree;
    GenerateTestTypeTree(module, tree);
    SafeReadBytes(module, bytes, tree, swap ? uint32_t(kTransferSwapBytes) : 0u);
}

void CheckFittedFlags(const VelocityModule& module)
{
    for (const MinMaxCurve* curve : {&module.x, &module.y, &module.z, &module.orbitalX, &module.orbitalY, &module.orbitalZ, &module.orbitalOffsetX,
             &module.orbitalOffsetY, &module.orbitalOffsetZ, &module.radial, &module.speedModifier})
    {
        MinMaxCurve copy(*curve);
        if (copy.BuildOptimizedCurves() != curve->IsOptimized())
            abort();
    }
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x7fffffff)
        return 0;
    const uint8_t mode = data[0];
    std::vector<uint8_t> bytes(data + 1, data + size);
    VelocityModule module(kMemParticles);
    ReadVelocityModule(module, bytes, (mode & 1) != 0, (mode & 3) == 3);
    CheckFittedFlags(module);

    const std::vector<uint8_t> written = WriteBinary(module);
    VelocityModule again(kMemParticles);
    BinaryReadBytes(again, written);
    if (WriteBinary(again) != written)
        abort();

    ParticleSystemSettings settings(kMemParticles);
    settings.moveWithTransform = (mode & 4) != 0 ? kSimulationSpaceWorld : kSimulationSpaceLocal;
    ParticleSystemState state;
    ParticleSystemParticles particles(kMemParticles);
    if ((mode & 8) != 0)
        particles.SetUsesSpeedModifier();
    particles.Resize(7);
    for (size_t i = 0; i < 7; ++i)
    {
        particles.randomSeed[i] = uint32_t(i * 2654435761u);
        particles.agePercent[i] = float(i) * 16.7f;
        particles.invStartLifetime[i] = 0.5f;
        particles.position[0][i] = float(i) - 3.0f;
    }
    const float steps[4] = {0.02f, 0.0f, 0.01f, 0.02f};
    module.Update(settings, state, particles, 0, 7, steps);
    module.Update(settings, state, particles, 5, 6, steps);
    if (module.SupportsProcedural())
        module.UpdateProcedural(settings, state, particles);
    float box[6];
    module.CalculateProceduralBounds(box, state.worldToLocal, 3.0f);
    return 0;
}
