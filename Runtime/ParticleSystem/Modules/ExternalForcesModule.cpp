/*
 * Gathers external force sources and adds their push to particle velocities. AllocateSources must
 * run first: it empties the context's list, reserves room and notes the time. FillSources then
 * reads the sources through the hooks and stores each with its pulsed strength, and Update applies
 * that list to a range of particles. The context is the only link between these steps, and Update
 * only reads it.
 */
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

ExternalForceSourceHooks& GetExternalForceSourceHooks()
{
    // One shared instance for the whole process, returned by reference so that hooks set through
    // it are seen by later calls.
    static ExternalForceSourceHooks hooks;
    return hooks;
}

ExternalForcesModule::ExternalForcesModule(MemLabelId)
{
    Reset();
}

void ExternalForcesModule::Reset()
{
    enabled = false;
    multiplier = 1.0f;
}

void ExternalForcesModule::AllocateSources(ParticleSystemUpdateContext& context)
{
    const ExternalForceSourceHooks& hooks = GetExternalForceSourceHooks();
    // Both hooks are needed: a count without a way to read would reserve room that nothing fills.
    const size_t count = hooks.count != nullptr && hooks.read != nullptr ? hooks.count() : 0;
    context.externalForceSources.clear();
    context.externalForceSources.reserve(count);
    const TimeManager* time = GetTimeManagerPtr();
    context.externalForceTime = time != nullptr ? float(time->GetCurTime()) : 0.0f;
}

void ExternalForcesModule::FillSources(ParticleSystemUpdateContext& context)
{
    const ExternalForceSourceHooks& hooks = GetExternalForceSourceHooks();
    dynamic_array<ExternalForceSource>& sources = context.externalForceSources;
    // The reserved capacity is the hard limit for the read, so sources that appear after
    // AllocateSources cannot make the list grow.
    const size_t capacity = sources.capacity();
    if (hooks.read == nullptr || capacity == 0)
        return;
    dynamic_array<ExternalForceSourceInput> inputs(kMemTempAlloc);
    inputs.resize_uninitialized(capacity);
    // The hook's result is capped, since entries past the buffer do not exist and those it did not
    // fill are uninitialised.
    const size_t n = std::min(hooks.read(inputs.data(), capacity), capacity);
    for (size_t i = 0; i < n; ++i)
    {
        const ExternalForceSourceInput& in = inputs[i];
        sources.push_back(ExternalForceSource{in.position, in.direction, in.mode, in.radius,
            PulsedStrength(in.main, in.pulseMagnitude, in.pulseFrequency, context.externalForceTime)});
    }
}

float ExternalForcesModule::PulsedStrength(float main, float pulseMagnitude, float pulseFrequency, float time)
{
    const float a = time * 3.1415927f * pulseFrequency;
    // Three cosines of different speed make an uneven pulse, and 0.333 brings their sum back to
    // about -1..1. At time 0 with main 10 and pulseMagnitude 0.5 the result is 10 * (1 + 0.5 *
    // 0.999) = 14.995; a pulseMagnitude of 0 leaves main unchanged.
    return main * (1.0f + pulseMagnitude * (std::cos(a) + std::cos(0.375f * a) + std::cos(0.05f * a)) * 0.333f);
}

void ExternalForcesModule::Update(const ParticleSystemUpdateContext& context, const ParticleSystemState& state, bool worldSpace,
    ParticleSystemParticles& p, size_t first, size_t end, const float step[4]) const
{
    if (first >= end)
        return;
    const Vector3f centre = (state.minAABB + state.maxAABB) * 0.5f;
    const Vector3f extents = (state.maxAABB - state.minAABB) * 0.5f;
    for (const ExternalForceSource& source : context.externalForceSources)
    {
        Vector3f position = source.position;
        Vector3f direction = source.direction;
        if (!worldSpace)
        {
            // Particles simulated in local space need the source there too: the position as a
            // point, the direction as a vector without translation.
            position = state.worldToLocal.MultiplyPoint3(position);
            direction = state.worldToLocal.MultiplyVector3(direction);
        }
        float k[4];
        for (int lane = 0; lane < 4; ++lane)
            k[lane] = step[lane] * source.strength * multiplier;
        if (source.mode == 0)
        {
            for (size_t i = first; i < end; ++i)
                for (int axis = 0; axis < 3; ++axis)
                    p.velocity[axis][i] += direction[axis] * k[(i - first) & 3];
            continue;
        }
        // A negative radius would pass the reach test by its square and then push everywhere at
        // full strength: a sphere that is not above 0 in radius has no reach.
        if (source.mode != 1 || !(source.radius > 0.0f))
            continue;
        float distanceSquared = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
        {
            // Distance from the source to the particles' bounding box along this axis, 0 inside
            // it. With centre 0, extent 1 and the source at 4 it is 3, so a radius of 2 misses the
            // box and the whole source is skipped.
            const float outside = std::max(std::fabs(position[axis] - centre[axis]) - extents[axis], 0.0f);
            distanceSquared += outside * outside;
        }
        if (!(distanceSquared < source.radius * source.radius))
            continue;
        const float inverseRadius = 1.0f / source.radius;
        for (size_t i = first; i < end; ++i)
        {
            const Vector3f v(position.x - p.position[0][i], position.y - p.position[1][i], position.z - p.position[2][i]);
            const float s = SqrMagnitude(v);
            // A particle practically at the source has no usable direction, and the division by
            // length below would blow up.
            if (s <= 1e-30f)
                continue;
            const float length = std::sqrt(s);
            const float falloff = std::min(std::max(length * inverseRadius, 0.0f), 1.0f);
            // Dividing by length makes v a unit direction, so only the falloff shapes the push: at
            // distance 2 in a radius of 4 it is 1 - 0.25 = 0.75 of full strength, and from the
            // radius outward 0. Positive strength pulls towards the source, negative pushes away.
            const float push = k[(i - first) & 3] * (1.0f - falloff * falloff) / length;
            for (int axis = 0; axis < 3; ++axis)
                p.velocity[axis][i] += v[axis] * push;
        }
    }
}
