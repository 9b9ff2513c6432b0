/*
 * Adds the velocity curves' effect to particles in groups of four, either stepped over a range or
 * in closed form over all particles. Update writes the speed modifier, adds the linear velocity
 * and then hands over to the orbital kernels, choosing a kernel for each part by curve kind so
 * that the particle loops do not branch on it. UpdateProcedural instead integrates the linear
 * curves up to a particle's age and adds the whole displacement at once; SupportsProcedural tells
 * whether that is possible, and CalculateProceduralBounds gives the matching extent. Both paths
 * draw random numbers from the particle's seed with the same salt, so a particle gets the same
 * random blend in either.
 */
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include <algorithm>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/Modules/VelocityCurveLanes.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"

namespace
{
// Added to the particle's seed, wrapping modulo 2^32, so that the speed modifier draws from
// another stream than the linear curves and the two do not vary together.
constexpr uint32_t kSpeedModifierSalt = 0xBA821F34u;
// Used by the stepped kernels and by UpdateProcedural alike. If the two differed, a particle would
// get another random velocity in the closed form than when stepped.
constexpr uint32_t kLinearSalt = 0xE0FBD834u;

// Four particles of a range: whole groups are read and written in place; the last, partial group
// of a range goes through a copy so that nothing past the range's end is read or written.
struct VelocityGroup
{
    size_t first;
    // Number of real particles in the group, 1 to 4; results for lanes from here up are computed
    // but must not be stored.
    int lanes;
    // Normalised ages: agePercent runs in percent, so 25 becomes 0.25.
    float t[4];
    uint32_t seeds[4];
};

// Calls body once per group in ascending order. The range 0 to 10 gives groups at 0, 4 and 8 with
// 4, 4 and 2 lanes; an empty range gives none.
template<class Body>
void ForEachVelocityGroup(const ParticleSystemParticles& p, size_t first, size_t end, Body body)
{
    for (size_t g = first; g < end; g += 4)
    {
        VelocityGroup group;
        group.first = g;
        group.lanes = int(std::min<size_t>(4, end - g));
        for (int l = 0; l < 4; ++l)
        {
            // Idle lanes get age 0 and seed 0, so the kernels can evaluate four lanes without a
            // special case and without reading beyond the range.
            const bool live = l < group.lanes;
            group.t[l] = live ? p.agePercent[g + size_t(l)] * 0.01f : 0.0f;
            group.seeds[l] = live ? p.randomSeed[g + size_t(l)] : 0u;
        }
        body(group);
    }
}

// Adds the value (vx, vy, vz) of each lane, taken through the rows of the module-to-simulation
// matrix, to the group's animated velocity.
void AddLinearVelocity(ParticleSystemParticles& p, const VelocityGroup& group, const ModuleMatrix3& m, const float v[3][4])
{
    for (int axis = 0; axis < 3; ++axis)
    {
        const Vector3f& row = m.rows[axis];
        float* animated = p.animatedVelocity[axis].data() + group.first;
        // Adds to what is already there, so a second call in the same step would count the
        // velocity twice. The loop stops at the live lanes, which keeps the neighbouring range
        // untouched.
        for (int l = 0; l < group.lanes; ++l)
            animated[l] += (v[0][l] * row.x + v[1][l] * row.y) + v[2][l] * row.z;
    }
}

// Reads the triple in kind K. The decision which axes lack the data for K, and so fall back to
// their own kind, is taken once here and holds for all the groups.
template<int K>
void ApplyLinearOfKind(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, ParticleSystemParticles& p, size_t first, size_t end,
    const ModuleMatrix3& m)
{
    const MinMaxCurve* const triple[3] = {&x, &y, &z};
    const VelocityMembers<K, 3> members(triple);
    // One cache pair per axis, kept across the groups of this call. Being local, they are not
    // shared with a call running on another range.
    VelocityCurveCaches caches[3];
    ForEachVelocityGroup(p, first, end, [&](const VelocityGroup& group) {
        float v[3][4];
        members.Evaluate(group.seeds, kLinearSalt, group.t, caches, v);
        AddLinearVelocity(p, group, m, v);
    });
}

// Same scheme as the linear kernels for a single curve, but the result replaces the stored
// modifier instead of being added to it.
template<int K>
void EvaluateSpeedModifierOfKind(const MinMaxCurve& curve, ParticleSystemParticles& p, size_t first, size_t end)
{
    const MinMaxCurve* const single[1] = {&curve};
    const VelocityMembers<K, 1> members(single);
    VelocityCurveCaches caches[1];
    ForEachVelocityGroup(p, first, end, [&](const VelocityGroup& group) {
        // Evaluated into four local lanes first, since the last group may have fewer particles
        // than the kernel writes.
        float value[1][4];
        members.Evaluate(group.seeds, kSpeedModifierSalt, group.t, caches, value);
        std::copy(value[0], value[0] + group.lanes, p.speedModifier.data() + group.first);
    });
}

// Nothing remembers that the error was posted, so it is posted again on each Update call that
// finds mixed modes.
void PostVelocityModeMismatch()
{
    LogEntry entry;
    entry.message = "Particle Velocity curves must all be in the same mode";
    entry.mode = kError;
    entry.line = 210;
    PostLogEntry(entry);
}

// In the keyframe kinds the scalar multiplies the curve, so zero there means no velocity at all.
// With two constants it is only the upper end: a range from -3 to 0 has scalar 0 and still moves
// particles, which is why Update also asks IsRandomBlend.
bool HasVelocityValue(const MinMaxCurve& curve)
{
    return curve.scalar != 0.0f;
}

bool IsRandomBlend(const MinMaxCurve& curve)
{
    return curve.minMaxState == kMinMaxCurveTwoCurves || curve.minMaxState == kMinMaxCurveTwoConstants;
}

// Whether the closed form can integrate the curve: constants always, curves when every curve
// object their state uses fits the general form.
bool IsVelocityCurveIntegrable(const MinMaxCurve& curve)
{
    if (curve.minMaxState == kMinMaxCurveConstant || curve.minMaxState == kMinMaxCurveTwoConstants)
        return true;
    if (curve.maxCurve != nullptr && PolynomialCurve::IsCurveFittable(curve.maxCurve->curve) != PolynomialCurve::kFits)
        return false;
    // The lower curve matters only in the two-curves state; one still held in another state is
    // ignored.
    return curve.minMaxState != kMinMaxCurveTwoCurves || curve.minCurve == nullptr ||
        PolynomialCurve::IsCurveFittable(curve.minCurve->curve) == PolynomialCurve::kFits;
}

// The closed-form integrals of the three linear curves over normalised age, by variant.
struct LinearIntegrals
{
    // A LinearIntegralVariant. It decides which of the two arrays below is filled; the constant
    // variants use neither and read the curves directly.
    int variant;
    PolynomialCurvePair optimized[3];
    PolynomialCurvePairGeneral general[3];
};

// Fewer cases than VelocityCurveKind: one and two fitted curves share a variant, because both are
// evaluated as a pair of lower and upper curve.
enum LinearIntegralVariant
{
    kIntegralConstant,
    kIntegralTwoConstants,
    kIntegralOptimized,
    kIntegralGeneral
};

// The integral of each axis up to the group's ages with each lane's draw.
void EvaluateLinearIntegrals(const LinearIntegrals& forms, const MinMaxCurve* const axes[3], const float t[4], const float r[3][4], float out[3][4])
{
    for (int a = 0; a < 3; ++a)
    {
        const MinMaxCurve& c = *axes[a];
        switch (forms.variant)
        {
            case kIntegralConstant:
                // The integral of a constant c from 0 to t is c * t.
                for (int l = 0; l < 4; ++l)
                    out[a][l] = c.scalar * t[l];
                break;
            case kIntegralTwoConstants:
                // The draw fixes one velocity for the particle's whole life. With constants 1 and
                // 3, draw 0.25 and age 0.5 the velocity is 1.5 and the integral 0.75.
                for (int l = 0; l < 4; ++l)
                    out[a][l] = (c.minScalar + r[a][l] * (c.scalar - c.minScalar)) * t[l];
                break;
            case kIntegralOptimized:
                for (int l = 0; l < 4; ++l)
                {
                    // Blending the two integrals equals integrating the blended curve, because the
                    // draw stays the same throughout the particle's life.
                    const float high = forms.optimized[a].max.curve.EvaluateIntegral(t[l]);
                    const float low = forms.optimized[a].min.curve.EvaluateIntegral(t[l]);
                    out[a][l] = low + r[a][l] * (high - low);
                }
                break;
            default:
            {
                float high[4], low[4];
                forms.general[a].max.EvaluateIntegral4(t, high);
                forms.general[a].min.EvaluateIntegral4(t, low);
                for (int l = 0; l < 4; ++l)
                    out[a][l] = low[l] + r[a][l] * (high[l] - low[l]);
                break;
            }
        }
    }
}
}

// One counter per thread, so counting needs no lock. It runs on from call to call: take the
// difference of two readings, on the thread that did the evaluating.
uint64_t& VelocityCurveEvaluationCounter()
{
    thread_local uint64_t count = 0;
    return count;
}

uint64_t VelocityModule::GetCurveEvaluationCount()
{
    return VelocityCurveEvaluationCounter();
}

VelocityModule::VelocityModule(MemLabelId label)
    : x(label), y(label), z(label), orbitalX(kMemParticles), orbitalY(kMemParticles), orbitalZ(kMemParticles), orbitalOffsetX(kMemParticles),
      orbitalOffsetY(kMemParticles), orbitalOffsetZ(kMemParticles), radial(kMemParticles), speedModifier(label)
{
    Reset();
}

// With these values the linear and orbital conditions in Update both fail, so a freshly reset
// module adds no velocity.
void VelocityModule::Reset()
{
    enabled = false;
    for (MinMaxCurve* curve : {&x, &y, &z, &orbitalX, &orbitalY, &orbitalZ, &orbitalOffsetX, &orbitalOffsetY, &orbitalOffsetZ, &radial})
        curve->Reset(kMinMaxCurveConstant, 0.0f);
    speedModifier.Reset(kMinMaxCurveConstant, 1.0f);
    inWorldSpace = false;
}

// Covers only the linear triple; the orbital curves, the radial curve and the speed modifier may
// be in other states.
bool VelocityModule::LinearModesAgree() const
{
    return x.minMaxState == y.minMaxState && x.minMaxState == z.minMaxState;
}

// The speed modifier kernels differ only in the kind they fix at compile time. There is none for a
// constant, which Update fills in directly.
void VelocityModule::EvaluateSpeedModifierTwoConstants(const MinMaxCurve& curve, ParticleSystemParticles& p, size_t first, size_t end)
{
    EvaluateSpeedModifierOfKind<kVelocityCurveTwoConstants>(curve, p, first, end);
}

void VelocityModule::EvaluateSpeedModifierTwoOptimizedCurves(const MinMaxCurve& curve, ParticleSystemParticles& p, size_t first, size_t end)
{
    EvaluateSpeedModifierOfKind<kVelocityCurveTwoOptimizedCurves>(curve, p, first, end);
}

void VelocityModule::EvaluateSpeedModifierGeneric(const MinMaxCurve& curve, ParticleSystemParticles& p, size_t first, size_t end)
{
    EvaluateSpeedModifierOfKind<kVelocityCurveGeneric>(curve, p, first, end);
}

// Reads nothing but the three scalars, so neither ages nor random draws affect the result.
void VelocityModule::ApplyLinearConstant(const MinMaxCurve& cx, const MinMaxCurve& cy, const MinMaxCurve& cz, ParticleSystemParticles& p, size_t first,
    size_t end, const ModuleMatrix3& m)
{
    ApplyLinearOfKind<kVelocityCurveConstant>(cx, cy, cz, p, first, end, m);
}

// Takes three draws per particle, given to x, y and z in that order, so the axes vary
// independently.
void VelocityModule::ApplyLinearTwoConstants(const MinMaxCurve& cx, const MinMaxCurve& cy, const MinMaxCurve& cz, ParticleSystemParticles& p,
    size_t first, size_t end, const ModuleMatrix3& m)
{
    ApplyLinearOfKind<kVelocityCurveTwoConstants>(cx, cy, cz, p, first, end, m);
}

void VelocityModule::ApplyLinearTwoOptimizedCurves(const MinMaxCurve& cx, const MinMaxCurve& cy, const MinMaxCurve& cz, ParticleSystemParticles& p,
    size_t first, size_t end, const ModuleMatrix3& m)
{
    ApplyLinearOfKind<kVelocityCurveTwoOptimizedCurves>(cx, cy, cz, p, first, end, m);
}

// Reads the ages but takes no draws, unless an axis falls back to a kind that needs them.
void VelocityModule::ApplyLinearOptimizedCurve(const MinMaxCurve& cx, const MinMaxCurve& cy, const MinMaxCurve& cz, ParticleSystemParticles& p,
    size_t first, size_t end, const ModuleMatrix3& m)
{
    ApplyLinearOfKind<kVelocityCurveOptimizedCurve>(cx, cy, cz, p, first, end, m);
}

// The slowest linear kernel: keyframes are evaluated lane by lane. With two curves on all three
// axes that makes 24 evaluations per group, idle lanes included.
void VelocityModule::ApplyLinearGeneric(const MinMaxCurve& cx, const MinMaxCurve& cy, const MinMaxCurve& cz, ParticleSystemParticles& p, size_t first,
    size_t end, const ModuleMatrix3& m)
{
    ApplyLinearOfKind<kVelocityCurveGeneric>(cx, cy, cz, p, first, end, m);
}

// Works on particles first up to but not including end. It does not look at enabled, so that is
// for the caller to check.
void VelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& p, size_t first,
    size_t end, const float dt[4]) const
{
    // Mixed modes stop the whole update, speed modifier and orbit included, and are reported even
    // when the range is empty.
    if (!LinearModesAgree())
    {
        PostVelocityModeMismatch();
        return;
    }
    if (first >= end)
        return;
    const bool world = settings.moveWithTransform == kSimulationSpaceWorld;

    if (p.usesSpeedModifier)
    {
        switch (VelocityCurveKindOf(speedModifier))
        {
            case kVelocityCurveTwoConstants: EvaluateSpeedModifierTwoConstants(speedModifier, p, first, end); break;
            case kVelocityCurveConstant: std::fill(p.speedModifier.data() + first, p.speedModifier.data() + end, speedModifier.scalar); break;
            case kVelocityCurveTwoOptimizedCurves: EvaluateSpeedModifierTwoOptimizedCurves(speedModifier, p, first, end); break;
            case kVelocityCurveOptimizedCurve: EvaluateSpeedModifierOfKind<kVelocityCurveOptimizedCurve>(speedModifier, p, first, end); break;
            default: EvaluateSpeedModifierGeneric(speedModifier, p, first, end); break;
        }
    }

    // A NaN scalar counts as a value: it reaches the particles as it is.
    if (HasVelocityValue(x) || HasVelocityValue(y) || HasVelocityValue(z) || IsRandomBlend(x))
    {
        // Built once per call and only when there is a linear velocity to add; it is the same for
        // all particles of the range.
        const ModuleMatrix3 m = GetModuleToSimulationMatrix(world, inWorldSpace, state.localToWorld, state.worldToLocal, state.emitterScale);
        switch (VelocityTripleKindOf(x, y, z))
        {
            case kVelocityCurveTwoConstants: ApplyLinearTwoConstants(x, y, z, p, first, end, m); break;
            case kVelocityCurveConstant: ApplyLinearConstant(x, y, z, p, first, end, m); break;
            case kVelocityCurveTwoOptimizedCurves: ApplyLinearTwoOptimizedCurves(x, y, z, p, first, end, m); break;
            case kVelocityCurveOptimizedCurve: ApplyLinearOptimizedCurve(x, y, z, p, first, end, m); break;
            default: ApplyLinearGeneric(x, y, z, p, first, end, m); break;
        }
    }

    // The offsets alone never start the orbit: without a speed nothing turns or pushes.
    if (HasVelocityValue(orbitalX) || HasVelocityValue(orbitalY) || HasVelocityValue(orbitalZ) || HasVelocityValue(radial) || IsRandomBlend(orbitalX))
    {
        ModuleTransform3x4 direction, position;
        // The orbital part passes false where the linear part passes inWorldSpace, so that setting
        // has no influence on the orbit.
        GetModuleToSimulationTransforms(direction, position, world, false, state.localToWorld, state.worldToLocal);
        void (*apply)(const MinMaxCurve&, const MinMaxCurve&, const MinMaxCurve&, const MinMaxCurve&, const MinMaxCurve&, const MinMaxCurve&,
            const MinMaxCurve&, ParticleSystemParticles&, size_t, size_t, const ModuleTransform3x4&, const ModuleTransform3x4&, const float*) = nullptr;
        // The orbital speeds alone choose the kernel; the offsets and the radial curve are handed
        // over in whatever state they are.
        switch (VelocityTripleKindOf(orbitalX, orbitalY, orbitalZ))
        {
            case kVelocityCurveTwoConstants: apply = &ApplyOrbitalTwoConstants; break;
            case kVelocityCurveConstant: apply = &ApplyOrbitalConstant; break;
            case kVelocityCurveTwoOptimizedCurves: apply = &ApplyOrbitalTwoOptimizedCurves; break;
            case kVelocityCurveOptimizedCurve: apply = &ApplyOrbitalOptimizedCurve; break;
            default: apply = &ApplyOrbitalGeneric; break;
        }
        // Only the orbital kernels take the time steps. The linear part adds a velocity, which
        // does not depend on the step's length.
        apply(orbitalX, orbitalY, orbitalZ, orbitalOffsetX, orbitalOffsetY, orbitalOffsetZ, radial, p, first, end, direction, position, dt);
    }
}

bool VelocityModule::SupportsProcedural() const
{
    // A disabled module has nothing to integrate and so does not stand in the way of the closed
    // form.
    if (!enabled)
        return true;
    return LinearModesAgree() && IsVelocityCurveIntegrable(x) && IsVelocityCurveIntegrable(y) && IsVelocityCurveIntegrable(z) &&
        orbitalX.scalar == 0.0f && orbitalY.scalar == 0.0f && orbitalZ.scalar == 0.0f && radial.scalar == 0.0f;
}

// Adds the displacement since birth, not that of one step, to the positions. They must therefore
// hold the starting point on entry; running it twice on the same positions would move the
// particles twice as far.
void VelocityModule::UpdateProcedural(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& p) const
{
    // The stepped path refuses mixed linear modes; the closed form agrees with it.
    if (!LinearModesAgree())
        return;
    const bool world = settings.moveWithTransform == kSimulationSpaceWorld;
    const ModuleMatrix3 m = GetModuleToSimulationMatrix(world, inWorldSpace, state.localToWorld, state.worldToLocal, state.emitterScale);
    const MinMaxCurve* const axes[3] = {&x, &y, &z};

    LinearIntegrals forms;
    if (x.minMaxState == kMinMaxCurveTwoConstants)
        forms.variant = kIntegralTwoConstants;
    else if (x.minMaxState == kMinMaxCurveConstant)
        forms.variant = kIntegralConstant;
    else if (x.IsOptimized() && y.IsOptimized() && z.IsOptimized())
        forms.variant = kIntegralOptimized;
    else
        forms.variant = kIntegralGeneral;
    // All axes are prepared before the first particle is touched, so the early return below cannot
    // leave particles moved along some axes only.
    for (int a = 0; a < 3; ++a)
    {
        if (forms.variant == kIntegralOptimized)
        {
            forms.optimized[a].FromMinMaxCurve(*axes[a]);
            // Must follow the conversion and come before the particle loop, which evaluates the
            // forms as integrals.
            forms.optimized[a].Integrate();
        }
        else if (forms.variant == kIntegralGeneral)
        {
            // A curve beyond the general form has no closed form: nothing is added.
            if (!forms.general[a].FromMinMaxCurve(*axes[a]))
                return;
            forms.general[a].Integrate();
        }
    }

    const size_t count = p.array_size();
    ForEachVelocityGroup(p, 0, count, [&](const VelocityGroup& group) {
        float r[3][4];
        // Drawn for the constant variant too, which ignores them. Salt and axis order match the
        // stepped kernels.
        DrawVelocityLanes(group.seeds, kLinearSalt, 3, r);
        float integral[3][4];
        EvaluateLinearIntegrals(forms, axes, group.t, r, integral);
        float distance[3][4] = {};
        float value[3][4] = {};
        for (int l = 0; l < group.lanes; ++l)
        {
            const float inverseLifetime = p.invStartLifetime[group.first + size_t(l)];
            for (int a = 0; a < 3; ++a)
            {
                // The integral runs over normalised age, so dividing by the inverse lifetime turns
                // it into a distance. Velocity 2 at age 0.5 with lifetime 4 gives integral 1,
                // divided by 0.25 is 4: two units per second for two seconds.
                distance[a][l] = integral[a][l] / inverseLifetime;
                // The velocity at the current age, with the same draw as the integral, so that
                // position and animated velocity belong to the same blend.
                value[a][l] = axes[a]->Evaluate(group.t[l], r[a][l]);
            }
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            const Vector3f& row = m.rows[axis];
            float* position = p.position[axis].data() + group.first;
            float* animated = p.animatedVelocity[axis].data() + group.first;
            for (int l = 0; l < group.lanes; ++l)
            {
                position[l] += (distance[0][l] * row.x + distance[1][l] * row.y) + distance[2][l] * row.z;
                animated[l] += (value[0][l] * row.x + value[1][l] * row.y) + value[2][l] * row.z;
            }
        }
    });
}

// Fills box with the lowest x, y, z displacement in 0 to 2 and the highest in 3 to 5.
void VelocityModule::CalculateProceduralBounds(float box[6], const Matrix4x4f& matrix, float span) const
{
    // The closed form adds nothing for mixed modes, so neither do its bounds.
    if (!LinearModesAgree())
    {
        // The box is written on this path too, so the caller never reads leftover values.
        std::fill(box, box + 6, 0.0f);
        return;
    }
    const MinMaxCurve* const axes[3] = {&x, &y, &z};
    for (int a = 0; a < 3; ++a)
    {
        float low = 0.0f, high = 0.0f;
        axes[a]->FindIntegralMinMax(low, high);
        // span scales the integral as the lifetime does in UpdateProcedural: an integral range of
        // -1 to 2 with span 4 gives -4 to 8.
        box[a] = span * low;
        box[a + 3] = span * high;
    }
    if (!inWorldSpace)
        return;
    // The box holds displacements, not places, so the translation is cleared in a copy; keeping it
    // would shift the bounds by the matrix's position.
    Matrix4x4f turn = matrix;
    turn.Get(0, 3) = 0.0f;
    turn.Get(1, 3) = 0.0f;
    turn.Get(2, 3) = 0.0f;
    MinMaxAABB turned;
    TransformMinMaxAABB(MinMaxAABB(Vector3f(box[0], box[1], box[2]), Vector3f(box[3], box[4], box[5])), turn, turned);
    for (int a = 0; a < 3; ++a)
    {
        box[a] = turned.min[a];
        box[a + 3] = turned.max[a];
    }
}
