/*
 * Adds a share of the emitter's velocity to animatedVelocity in world-space systems, with the
 * curve at each particle's age as the factor. UpdateLanes leaves early where nothing is to be
 * added, takes a short loop when one constant serves the whole range, and otherwise works in
 * blocks: ages, random factors, curve values, then the sums. InitialModule::Update clears
 * animatedVelocity for its range, so this step has to come after it or its sums are lost.
 */
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"
#include <algorithm>
#include "Runtime/ParticleSystem/Modules/ModuleCurveBlocks.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

InheritVelocityModule::InheritVelocityModule(MemLabelId label) : m_Curve(label)
{
    Reset();
}

void InheritVelocityModule::Reset()
{
    enabled = false;
    m_Mode = 0;
    m_Curve.Reset(kMinMaxCurveConstant, 0.0f);
}

template<class Ops>
void InheritVelocityModule::UpdateLanes(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& p,
    size_t first, size_t end) const
{
    typedef typename Ops::Type V;
    if (settings.moveWithTransform != kSimulationSpaceWorld || first >= end)
        return;
    const ModuleCurveForm form = ChooseCurveForm(m_Curve);
    const bool initial = m_Mode == 0;
    // Two constants count as settled at birth just as one does; adding them here would apply the
    // share twice.
    if (initial && (form == kModuleCurveConstant || form == kModuleCurveTwoConstants))
        return;
    // Initial mode reads the birth velocities; without them (not made yet) there is nothing to add.
    if (initial && !p.usesEmitterVelocityAtBirth)
        return;
    float* animated[3] = {p.animatedVelocity[0].data(), p.animatedVelocity[1].data(), p.animatedVelocity[2].data()};
    if (!initial && form == kModuleCurveConstant)
    {
        // The same three sums for every particle.
        for (int a = 0; a < 3; ++a)
        {
            // No time step enters, since this is a velocity and not an acceleration: an emitter
            // velocity of 2 and a scalar of 0.5 add 1 on that axis.
            const V add = Ops::Splat(state.emitterVelocity[a] * m_Curve.scalar);
            for (size_t i = first; i < end; i += 4)
                StoreParticleLanes<Ops>(animated[a], i, end - i, Ops::Add(LoadParticleLanes<Ops>(animated[a], i, end - i), add));
        }
        return;
    }
    ModuleCurveCaches caches;
    alignas(16) float times[kModuleBlockSize];
    alignas(16) float randoms[kModuleBlockSize];
    alignas(16) float values[kModuleBlockSize];
    for (size_t block = first; block < end; block += kModuleBlockSize)
    {
        const size_t count = std::min(kModuleBlockSize, end - block);
        FillNormalisedAges<Ops>(p.agePercent.data() + block, count, times);
        // The factor comes from the particle's stored seed, so the particle keeps its place
        // between two curves at each step. For the other forms randoms stays unwritten.
        if (CurveFormUsesRandom(form))
            FillRandomFactors(p.randomSeed.data() + block, count, 0x33E627u, randoms);
        EvaluateCurveBlock<Ops>(m_Curve, form, times, randoms, count, values, caches);
        for (size_t j = 0; j < count; j += 4)
        {
            const size_t i = block + j, valid = count - j;
            const V v = Ops::Load(values + j);
            for (int a = 0; a < 3; ++a)
            {
                // Mode 0 scales what each particle recorded at birth; the other mode scales the
                // one present velocity for the whole group.
                const V source = initial ? LoadParticleLanes<Ops>(p.emitterVelocityAtBirth[a].data(), i, valid) : Ops::Splat(state.emitterVelocity[a]);
                StoreParticleLanes<Ops>(animated[a], i, valid, Ops::Add(LoadParticleLanes<Ops>(animated[a], i, valid), Ops::Mul(source, v)));
            }
        }
    }
}

void InheritVelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles,
    size_t first, size_t end) const
{
    UpdateLanes<Float4Ops>(settings, state, particles, first, end);
}

template void InheritVelocityModule::UpdateLanes<ScalarFloat4Ops>(const ParticleSystemSettings&, const ParticleSystemState&, ParticleSystemParticles&,
    size_t, size_t) const;
#if defined(__SSE2__) || defined(__ARM_NEON)
template void InheritVelocityModule::UpdateLanes<Float4Ops>(const ParticleSystemSettings&, const ParticleSystemState&, ParticleSystemParticles&,
    size_t, size_t) const;
#endif
