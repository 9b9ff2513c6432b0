/*
 * Turns sub-emitter entries into usable child systems and emits from the birth ones for living
 * parent particles. CollectSubEmitters filters and sorts the entries, so that its flat output and
 * the counts can be cut into one run per kind. Update takes its children from the update context,
 * not from the module's list, and leaves the emission itself to the parent system. The fraction of
 * a particle still owed is kept per parent particle for at most the first two birth sub-emitters.
 */
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include "Runtime/ParticleSystem/ParticleSystem.h"

SubModule::SubModule(MemLabelId label) : subEmitters(label)
{
    Reset();
}

void SubModule::Reset()
{
    enabled = false;
    subEmitters.clear();
}

size_t SubModule::CountSubEmitters() const
{
    // Two unresolved entries still count as 2: the result is an upper bound on what
    // CollectSubEmitters finds.
    if (subEmitters.size() == 1 && ParticleSystem::ResolveSubEmitter(subEmitters[0].emitterInstanceID) == nullptr)
        return 0;
    return subEmitters.size();
}

size_t SubModule::CollectSubEmitters(const ParticleSystem* owner, dynamic_array<ParticleSystem*>& systems, dynamic_array<int32_t>* properties,
    uint32_t counts[kKinds]) const
{
    struct Kept
    {
        const SubEmitterData* data;
        ParticleSystem* system;
    };
    dynamic_array<Kept> kept(kMemTempAlloc);
    kept.reserve(subEmitters.size());
    for (const SubEmitterData& data : subEmitters)
    {
        // A kind outside the five lists has no list to go to; a system listed as its own
        // sub-emitter would emit into the arrays its step is walking.
        if (data.type < 0 || data.type >= kKinds)
            continue;
        ParticleSystem* system = ParticleSystem::ResolveSubEmitter(data.emitterInstanceID);
        if (system == nullptr || system == owner)
            continue;
        const GameObject* object = system->GetGameObjectPtr();
        if (object == nullptr || !object->IsSelfActive())
            continue;
        kept.push_back(Kept{&data, system});
    }
    // Sorting puts equal pairs side by side for the duplicate test below, and stability lets the
    // entry listed first win with its properties. Kinds 2, 0, 2 with IDs 7, 9, 7 become 0/9, 2/7,
    // 2/7: two systems, counts 1, 0, 1, 0, 0.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        if (a.data->type != b.data->type)
            return a.data->type < b.data->type;
        return a.data->emitterInstanceID < b.data->emitterInstanceID;
    });
    for (int kind = 0; kind < kKinds; ++kind)
        counts[kind] = 0;
    size_t n = 0;
    for (size_t i = 0; i < kept.size(); ++i)
    {
        const SubEmitterData& data = *kept[i].data;
        if (i > 0 && kept[i - 1].data->type == data.type && kept[i - 1].data->emitterInstanceID == data.emitterInstanceID)
            continue;
        // Appends without clearing, so the return value is the number added, not the size of the
        // list.
        systems.push_back(kept[i].system);
        if (properties != nullptr)
            properties->push_back(data.properties);
        ++counts[data.type];
        ++n;
    }
    return n;
}

void SubModule::Update(const ParticleSystemUpdateContext& context, ParticleSystemParticles& p, size_t first, size_t end, const float dt[4])
{
    const uint32_t births = context.subEmitterCountByKind[kParticleSystemSubEmitterBirth];
    if (first >= end || births == 0 || context.system == nullptr)
        return;
    ParticleSystem& parent = *context.system;
    const uint32_t seedWord = parent.GetState().emissionState.random.x;
    for (uint32_t s = 0; s < births; ++s)
    {
        const ParticleSystem* child = context.subEmittersByKind[kParticleSystemSubEmitterBirth][s].system;
        if (child == nullptr)
            continue;
        const ParticleSystemSettings& settings = child->GetSettings();
        const float duration = settings.looping ? FLT_MAX : settings.lengthInSec;
        const EmissionModule& emission = child->GetModules().emission;
        const bool stored = s < 2 && p.numEmitAccumulators > int32_t(s);
        for (size_t i = first; i < end; ++i)
        {
            const float a = p.agePercent[i];
            const float l = p.invStartLifetime[i];
            const float delay = settings.startDelay.Evaluate(0.0f, Random01FromSeed(p.randomSeed[i], 0x34BFA39Au));
            // The share of the parent's life since the child's start, and the same in seconds.
            const float u = a * 0.01f - delay * l;
            // At age 50 with a 4 s lifetime (l = 0.25) and a 0.5 s delay, u is 0.5 - 0.125 = 0.375
            // and t1 is 1.5 s.
            const float t1 = u / l;
            // Skips parents whose child has not started yet or has run its length; the negated
            // form also drops NaN.
            if (!(u >= 0.0f && u < 1.0f && t1 < duration))
                continue;
            // The same time one step earlier, 1.4 s in that example for a step of 0.1 s. It is
            // negative in the step in which the delay ends.
            const float t0 = ((a - l * dt[(i - first) & 3] * 100.0f) * 0.01f - delay * l) / l;
            ParticleSystemEmissionState state;
            if (stored)
                state.emitRemainder = p.emitAccumulator[s][i];
            else
            {
                // Later birth sub-emitters keep no per-particle state: the fraction follows from time and rate.
                const Vector3f v(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
                    p.velocity[2][i] + p.animatedVelocity[2][i]);
                // At 1.5 s and 5 particles per second 7.5 are due, so the remainder is 0.5.
                const float due = t1 * (emission.rateOverTime.scalar + Magnitude(v) * emission.rateOverDistance.scalar);
                state.emitRemainder = due - std::floor(due);
            }
            state.random.SetSeed(seedWord + p.randomSeed[i]);
            const ParticleSubEmitterTimes times = {t0, t1, u, duration};
            parent.EmitSubEmitterFromParticle(context, kParticleSystemSubEmitterBirth, s, i, times, state);
            // The next step reads this remainder back; without it, rates below one particle per
            // step would lose their fraction.
            if (stored)
                p.emitAccumulator[s][i] = state.emitRemainder;
        }
    }
}
