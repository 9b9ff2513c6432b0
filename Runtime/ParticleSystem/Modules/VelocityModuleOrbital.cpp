// The velocity module's orbital family: five selectors by the orbital triple's kind, 25 by the
// offset triple's, and the 125 kernels, one per (orbital, offset, radial) kind, so that no
// particle loop tests a kind. Instantiated here and nowhere else.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include "Runtime/Math/Float4.h"
#include "Runtime/ParticleSystem/Modules/VelocityCurveLanes.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"

namespace
{
// Each family of curves draws its random blend with its own salt, so one particle seed gives
// unrelated blends for orbit, offset and radial push. The same salt goes to all four lanes and to
// each group, which keeps a particle's blend the same from step to step. Changing a salt changes
// how existing seeds look.
constexpr uint32_t kOrbitalSalt = 0xD1293BACu;
constexpr uint32_t kOffsetSalt = 0x348BBBC3u;
constexpr uint32_t kRadialSalt = 0xCAB3921Du;

// One group's evaluated inputs and the two transforms, lane by lane.
struct OrbitalLanes
{
    // Arrays are indexed [axis][lane], so one row loads straight into a four-wide register.
    float speed[3][4];
    float centre[3][4];
    float radialSpeed[4];
    float position[3][4];
    float modifier[4];
    bool usesModifier;
    // dt and inverseDt point at four-element arrays held by the kernel's caller and by the kernel,
    // so a filled OrbitalLanes must not outlive that call.
    const float* dt;
    const float* inverseDt;
    const ModuleTransform3x4* direction;
    const ModuleTransform3x4* toLocal;
};

// The group body is passed as a pointer so that the same loops and curve reads can run with either
// set of four-wide operations.
typedef void (*OrbitalGroupMath)(const OrbitalLanes& in, float out[3][4]);

template<class Ops, class V>
V RowDot(const Vector3f& row, const V& a, const V& b, const V& c)
{
    return Ops::Add(Ops::Add(Ops::Mul(Ops::Splat(row.x), a), Ops::Mul(Ops::Splat(row.y), b)), Ops::Mul(Ops::Splat(row.z), c));
}

// The turn, the radial push and the way back into simulation space of one group: out is the
// velocity that moves each lane by its displacement over its own step.
template<class Ops>
void OrbitalGroupMathIn(const OrbitalLanes& in, float out[3][4])
{
    typedef typename Ops::Type V;
    const V dt = Ops::Load(in.dt);
    V w[3] = {Ops::Load(in.speed[0]), Ops::Load(in.speed[1]), Ops::Load(in.speed[2])};
    V rho = Ops::Load(in.radialSpeed);
    if (in.usesModifier)
    {
        // Orbit and radial speed are scaled before the turn is worked out, so the modifier acts on
        // the angle and on the push. The division at the end takes out only the second factor that
        // the integration would bring in.
        const V m = Ops::Load(in.modifier);
        for (V& axis : w)
            axis = Ops::Mul(axis, m);
        rho = Ops::Mul(rho, m);
    }
    V c[3], s[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        // The factor is 1 / (2 pi), from radians to whole turns. The sine is the cosine a quarter
        // turn earlier: a speed of pi/2 over one second gives 0.25 turns, a cosine of 0 and a sine
        // of cos(0) = 1.
        const V turns = Ops::Mul(Ops::Mul(w[axis], dt), Ops::Splat(0.15915494f));
        c[axis] = Ops::CosTurns(turns);
        s[axis] = Ops::CosTurns(Ops::Sub(turns, Ops::Splat(0.25f)));
    }
    const V px = Ops::Load(in.position[0]), py = Ops::Load(in.position[1]), pz = Ops::Load(in.position[2]);
    const ModuleTransform3x4& local = *in.toLocal;
    V q[3];
    // q is the particle in the emitter's local axes, measured from the orbit's centre. The centre
    // has to come off before the turn, which otherwise would go round the local origin.
    for (int axis = 0; axis < 3; ++axis)
        q[axis] = Ops::Sub(Ops::Add(RowDot<Ops>(local.rows[axis], px, py, pz), Ops::Splat(local.translation[axis])), Ops::Load(in.centre[axis]));

    const V &cx = c[0], &cy = c[1], &cz = c[2], &sx = s[0], &sy = s[1], &sz = s[2];
    // R = Ry Rx Rz on column vectors: about z first, then x, then y.
    V v[3];
    // With only a z turn, sx and sy are 0 and cx and cy are 1, so the rows reduce to (cz q0 - sz
    // q1, sz q0 + cz q1, q2). A quarter turn then takes (1, 0, 0) to (0, 1, 0).
    v[0] = Ops::Add(Ops::Add(Ops::Mul(Ops::Add(Ops::Mul(cy, cz), Ops::Mul(Ops::Mul(sx, sy), sz)), q[0]),
                        Ops::Mul(Ops::Sub(Ops::Mul(Ops::Mul(sx, sy), cz), Ops::Mul(cy, sz)), q[1])),
        Ops::Mul(Ops::Mul(cx, sy), q[2]));
    v[1] = Ops::Sub(Ops::Add(Ops::Mul(Ops::Mul(cx, sz), q[0]), Ops::Mul(Ops::Mul(cx, cz), q[1])), Ops::Mul(sx, q[2]));
    v[2] = Ops::Add(Ops::Add(Ops::Mul(Ops::Sub(Ops::Mul(Ops::Mul(sx, cy), sz), Ops::Mul(sy, cz)), q[0]),
                        Ops::Mul(Ops::Add(Ops::Mul(Ops::Mul(sx, cy), cz), Ops::Mul(sy, sz)), q[1])),
        Ops::Mul(Ops::Mul(cx, cy), q[2]));

    // A lane at the centre has no direction to be pushed along.
    const V lengthSquared = Ops::Add(Ops::Add(Ops::Mul(v[0], v[0]), Ops::Mul(v[1], v[1])), Ops::Mul(v[2], v[2]));
    const V away = Ops::Greater(lengthSquared, Ops::Splat(1e-30f));
    // push is the growth relative to the arm's length: with length 2, radial speed 3 and a step of
    // 0.1 it is 0.15, and the arm becomes 2.3. A negative speed shortens it. The select discards
    // the reciprocal root of lanes with almost no length.
    const V push = Ops::Select(away, Ops::Mul(Ops::Mul(rho, dt), Ops::RsqrtRefined(lengthSquared)), Ops::Splat(0.0f));
    V d[3];
    for (int axis = 0; axis < 3; ++axis)
        d[axis] = Ops::Sub(Ops::Add(v[axis], Ops::Mul(v[axis], push)), q[axis]);

    // d is a difference of two points about the same centre, so only the rows of the direction
    // transform are applied and its translation is left out.
    const ModuleTransform3x4& toSimulation = *in.direction;
    for (int axis = 0; axis < 3; ++axis)
        Ops::Store(out[axis], RowDot<Ops>(toSimulation.rows[axis], d[0], d[1], d[2]));
    // The integration multiplies by the modifier again: divided here (exactly), so the particle
    // moves by the displacement; a modifier near 0 moves it not at all.
    for (int l = 0; l < 4; ++l)
    {
        // For a displacement of 0.4, a modifier of 2 and a step of 0.1 the stored velocity is 0.4
        // / 2 * 10 = 2. The integration then adds 2 * 2 * 0.1 = 0.4 again.
        const float m = in.usesModifier ? in.modifier[l] : 1.0f;
        const bool moves = !in.usesModifier || std::fabs(m) > 1e-9f;
        for (int axis = 0; axis < 3; ++axis)
            out[axis][l] = moves ? (in.usesModifier ? out[axis][l] / m : out[axis][l]) * in.inverseDt[l] : 0.0f;
    }
}

// The kernel of kinds (O, F, R) over [first, end) with the given group body. Whole groups are
// read in place; the last, partial group of a range reads and writes only its own lanes.
template<int O, int F, int R>
void OrbitalKernelWith(const MinMaxCurve& orbitalX, const MinMaxCurve& orbitalY, const MinMaxCurve& orbitalZ, const MinMaxCurve& offsetX,
    const MinMaxCurve& offsetY, const MinMaxCurve& offsetZ, const MinMaxCurve& radial, ParticleSystemParticles& p, size_t first, size_t end,
    const ModuleTransform3x4& direction, const ModuleTransform3x4& toLocal, const float dt[4], OrbitalGroupMath math)
{
    if (first >= end)
        return;
    // A zero step (a script's emission) adds nothing rather than dividing by it.
    float inverseDt[4];
    for (int l = 0; l < 4; ++l)
        inverseDt[l] = dt[l] == 0.0f ? 0.0f : ReciprocalRefined(dt[l]);

    // The member evaluators and their caches are set up once, before the loop, and serve each
    // group of the range.
    const MinMaxCurve* const speeds[3] = {&orbitalX, &orbitalY, &orbitalZ};
    const MinMaxCurve* const centres[3] = {&offsetX, &offsetY, &offsetZ};
    const MinMaxCurve* const pushes[1] = {&radial};
    const VelocityMembers<O, 3> speedMembers(speeds);
    const VelocityMembers<F, 3> centreMembers(centres);
    const VelocityMembers<R, 1> radialMembers(pushes);
    VelocityCurveCaches speedCaches[3], centreCaches[3], radialCaches[1];

    OrbitalLanes lanes;
    lanes.usesModifier = p.usesSpeedModifier;
    lanes.dt = dt;
    lanes.inverseDt = inverseDt;
    lanes.direction = &direction;
    lanes.toLocal = &toLocal;
    for (size_t g = first; g < end; g += 4)
    {
        // Groups are counted from first, not from a multiple of four, which is what ties lane l to
        // dt[l]. A range of six particles makes one group with 4 live lanes and one with 2.
        const int live = int(std::min<size_t>(4, end - g));
        float t[4];
        uint32_t seeds[4];
        for (int l = 0; l < 4; ++l)
        {
            const bool in = l < live;
            const size_t i = g + size_t(l);
            // Lanes past the end get zeros and a modifier of 1 instead of a read beyond the range.
            // The group maths still runs on them, but their results are not stored.
            t[l] = in ? p.agePercent[i] * 0.01f : 0.0f;
            seeds[l] = in ? p.randomSeed[i] : 0u;
            for (int axis = 0; axis < 3; ++axis)
                lanes.position[axis][l] = in ? p.position[axis][i] : 0.0f;
            lanes.modifier[l] = in && lanes.usesModifier ? p.speedModifier[i] : 1.0f;
        }
        speedMembers.Evaluate(seeds, kOrbitalSalt, t, speedCaches, lanes.speed);
        centreMembers.Evaluate(seeds, kOffsetSalt, t, centreCaches, lanes.centre);
        float radialValue[1][4];
        radialMembers.Evaluate(seeds, kRadialSalt, t, radialCaches, radialValue);
        std::copy(radialValue[0], radialValue[0] + 4, lanes.radialSpeed);

        float velocity[3][4];
        math(lanes, velocity);
        for (int axis = 0; axis < 3; ++axis)
        {
            // The result is added, not assigned, so the linear velocity already put into the
            // animated velocity stays.
            float* animated = p.animatedVelocity[axis].data() + g;
            for (int l = 0; l < live; ++l)
                animated[l] += velocity[axis][l];
        }
    }
}

int OrbitalKindOfRadial(const MinMaxCurve& radial)
{
    return VelocityCurveKindOf(radial);
}

typedef void (*OrbitalKernelEntry)(const MinMaxCurve&, const MinMaxCurve&, const MinMaxCurve&, const MinMaxCurve&, const MinMaxCurve&,
    const MinMaxCurve&, const MinMaxCurve&, ParticleSystemParticles&, size_t, size_t, const ModuleTransform3x4&, const ModuleTransform3x4&,
    const float*, OrbitalGroupMath);

template<size_t... I>
constexpr std::array<OrbitalKernelEntry, sizeof...(I)> MakeOrbitalKernelTable(std::index_sequence<I...>)
{
    // The index is read as three base-5 digits: entry 37 is orbital 37 / 25 = 1, offset 37 / 5 % 5
    // = 2 and radial 37 % 5 = 2. This holds only while the kind constants run from 0 to 4.
    return {{&OrbitalKernelWith<int(I / 25), int(I / 5 % 5), int(I % 5)>...}};
}

// Every kernel by (orbital × 25 + offset × 5 + radial), for the scalar body's dispatch.
constexpr std::array<OrbitalKernelEntry, 125> kOrbitalKernels = MakeOrbitalKernelTable(std::make_index_sequence<125>());
}

#define ZELKO_VELOCITY_ORBITAL_PARAMETERS                                                                                                 \
    const MinMaxCurve &orbitalX, const MinMaxCurve &orbitalY, const MinMaxCurve &orbitalZ, const MinMaxCurve &orbitalOffsetX,          \
        const MinMaxCurve &orbitalOffsetY, const MinMaxCurve &orbitalOffsetZ, const MinMaxCurve &radial, ParticleSystemParticles &particles, \
        size_t first, size_t end, const ModuleTransform3x4 &direction, const ModuleTransform3x4 &position, const float dt[4]
#define ZELKO_VELOCITY_ORBITAL_FORWARD \
    orbitalX, orbitalY, orbitalZ, orbitalOffsetX, orbitalOffsetY, orbitalOffsetZ, radial, particles, first, end, direction, position, dt

template<int OrbitalKind, int OffsetKind, int RadialKind>
void VelocityModule::OrbitalKernel(ZELKO_VELOCITY_ORBITAL_PARAMETERS)
{
    OrbitalKernelWith<OrbitalKind, OffsetKind, RadialKind>(ZELKO_VELOCITY_ORBITAL_FORWARD, &OrbitalGroupMathIn<Float4Ops>);
}

template<int OrbitalKind, int OffsetKind>
void VelocityModule::ApplyOrbitalOffset(ZELKO_VELOCITY_ORBITAL_PARAMETERS)
{
    // The radial curve is the last of the three choices. Each case turns the run-time kind into a
    // template argument, so the kernel it calls is compiled for exactly one combination.
    switch (OrbitalKindOfRadial(radial))
    {
        case kVelocityCurveTwoConstants: OrbitalKernel<OrbitalKind, OffsetKind, kVelocityCurveTwoConstants>(ZELKO_VELOCITY_ORBITAL_FORWARD); break;
        case kVelocityCurveConstant: OrbitalKernel<OrbitalKind, OffsetKind, kVelocityCurveConstant>(ZELKO_VELOCITY_ORBITAL_FORWARD); break;
        case kVelocityCurveTwoOptimizedCurves:
            OrbitalKernel<OrbitalKind, OffsetKind, kVelocityCurveTwoOptimizedCurves>(ZELKO_VELOCITY_ORBITAL_FORWARD);
            break;
        case kVelocityCurveOptimizedCurve: OrbitalKernel<OrbitalKind, OffsetKind, kVelocityCurveOptimizedCurve>(ZELKO_VELOCITY_ORBITAL_FORWARD); break;
        default: OrbitalKernel<OrbitalKind, OffsetKind, kVelocityCurveGeneric>(ZELKO_VELOCITY_ORBITAL_FORWARD); break;
    }
}

namespace
{
template<int OrbitalKind>
void ApplyOrbitalOfKind(ZELKO_VELOCITY_ORBITAL_PARAMETERS)
{
    // Second choice, by the offset triple; the orbital kind is already fixed by the entry point
    // that called.
    switch (VelocityTripleKindOf(orbitalOffsetX, orbitalOffsetY, orbitalOffsetZ))
    {
        case kVelocityCurveTwoConstants:
            VelocityModule::ApplyOrbitalOffset<OrbitalKind, kVelocityCurveTwoConstants>(ZELKO_VELOCITY_ORBITAL_FORWARD);
            break;
        case kVelocityCurveConstant: VelocityModule::ApplyOrbitalOffset<OrbitalKind, kVelocityCurveConstant>(ZELKO_VELOCITY_ORBITAL_FORWARD); break;
        case kVelocityCurveTwoOptimizedCurves:
            VelocityModule::ApplyOrbitalOffset<OrbitalKind, kVelocityCurveTwoOptimizedCurves>(ZELKO_VELOCITY_ORBITAL_FORWARD);
            break;
        case kVelocityCurveOptimizedCurve:
            VelocityModule::ApplyOrbitalOffset<OrbitalKind, kVelocityCurveOptimizedCurve>(ZELKO_VELOCITY_ORBITAL_FORWARD);
            break;
        default: VelocityModule::ApplyOrbitalOffset<OrbitalKind, kVelocityCurveGeneric>(ZELKO_VELOCITY_ORBITAL_FORWARD); break;
    }
}
}

// This entry and the four after it do not look at the kind of orbitalX, orbitalY and orbitalZ. The
// caller must have matched it, because the kernel evaluates the curves by the kind named here.
void VelocityModule::ApplyOrbitalConstant(ZELKO_VELOCITY_ORBITAL_PARAMETERS)
{
    ApplyOrbitalOfKind<kVelocityCurveConstant>(ZELKO_VELOCITY_ORBITAL_FORWARD);
}

void VelocityModule::ApplyOrbitalTwoConstants(ZELKO_VELOCITY_ORBITAL_PARAMETERS)
{
    ApplyOrbitalOfKind<kVelocityCurveTwoConstants>(ZELKO_VELOCITY_ORBITAL_FORWARD);
}

void VelocityModule::ApplyOrbitalTwoOptimizedCurves(ZELKO_VELOCITY_ORBITAL_PARAMETERS)
{
    ApplyOrbitalOfKind<kVelocityCurveTwoOptimizedCurves>(ZELKO_VELOCITY_ORBITAL_FORWARD);
}

void VelocityModule::ApplyOrbitalOptimizedCurve(ZELKO_VELOCITY_ORBITAL_PARAMETERS)
{
    ApplyOrbitalOfKind<kVelocityCurveOptimizedCurve>(ZELKO_VELOCITY_ORBITAL_FORWARD);
}

void VelocityModule::ApplyOrbitalGeneric(ZELKO_VELOCITY_ORBITAL_PARAMETERS)
{
    ApplyOrbitalOfKind<kVelocityCurveGeneric>(ZELKO_VELOCITY_ORBITAL_FORWARD);
}

void VelocityModule::ApplyOrbitalScalarBody(ZELKO_VELOCITY_ORBITAL_PARAMETERS)
{
    // Builds the table index in the same digit order as MakeOrbitalKernelTable: kinds 1, 2 and 2
    // give 25 + 10 + 2 = 37. Changing the order in one place without the other would run a kernel
    // of the wrong kinds.
    const int kind = VelocityTripleKindOf(orbitalX, orbitalY, orbitalZ) * 25 + VelocityTripleKindOf(orbitalOffsetX, orbitalOffsetY, orbitalOffsetZ) * 5 +
        OrbitalKindOfRadial(radial);
    kOrbitalKernels[size_t(kind)](ZELKO_VELOCITY_ORBITAL_FORWARD, &OrbitalGroupMathIn<ScalarFloat4Ops>);
}

#undef ZELKO_VELOCITY_ORBITAL_FORWARD
#undef ZELKO_VELOCITY_ORBITAL_PARAMETERS
