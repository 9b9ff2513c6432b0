/*
 * Turns three force curves, one per axis, into velocity changes for particles, by one of two
 * routes. Update steps a range of particles: it evaluates the curves block by block at the
 * particles' ages, takes the result into the simulation space and adds force times step to the
 * velocities. UpdateProcedural instead adds the velocity and displacement gathered since birth,
 * using the integrals that ForceClosedForm prepares. Both routes pick the curve forms from x first
 * and share one matrix helper and one salt for the particle seeds. The per-frame random draws
 * follow the settings' seed once SeedRandom has run.
 */
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include <algorithm>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/ParticleSystem/Modules/ModuleCurveBlocks.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"

ForceModule::ForceModule(MemLabelId label)
    : x(label), y(label), z(label)
{
    // Reset leaves random alone, so the generator gets its first state here, before any
    // SeedRandom.
    SeedFourLanesFromZero(random);
    Reset();
}

void ForceModule::Reset()
{
    enabled = false;
    inWorldSpace = false;
    randomizePerFrame = false;
    // A constant 0 on each axis means that a freshly enabled module changes no velocity.
    for (MinMaxCurve* axis : {&x, &y, &z})
        axis->Reset(kMinMaxCurveConstant, 0.0f);
}

void ForceModule::SeedRandom(const ParticleSystemSettings& settings)
{
    random.Seed(settings.randomSeed);
}

namespace
{
// Mixed with the particle seeds in both the stepped and the closed form; separate values would
// give one particle unrelated factors in the two.
constexpr uint32_t kForceSalt = 306581307u;

// Both routes go through here, so a stepped and a closed-form system take the force into the same
// space.
ModuleMatrix3 ForceToSimulation(const ForceModule& module, const ParticleSystemSettings& settings, const ParticleSystemState& state)
{
    return GetModuleToSimulationMatrix(settings.moveWithTransform == kSimulationSpaceWorld, module.inWorldSpace, state.localToWorld,
        state.worldToLocal, state.matrixScale);
}

// Row a of the matrix applied to the force (fx, fy, fz) of four lanes.
template<class Ops>
typename Ops::Type ForceRowTimes(const Vector3f& row, const typename Ops::Type f[3])
{
    return Ops::Add(Ops::Add(Ops::Mul(Ops::Splat(row.x), f[0]), Ops::Mul(Ops::Splat(row.y), f[1])), Ops::Mul(Ops::Splat(row.z), f[2]));
}

// The closed forms of one component: its integral I(u) and double integral D(u) over normalised
// age, in the form its state allows.
struct ForceClosedForm
{
    // Decides which members below hold data: the optimized forms fill the first two pairs, the
    // generic form the two general pairs, the constant forms none of them.
    ModuleCurveForm form;
    PolynomialCurvePair integral;
    PolynomialCurvePair doubleIntegral;
    PolynomialCurvePairGeneral generalIntegral;
    PolynomialCurvePairGeneral generalDoubleIntegral;
    // False when a generic curve could not be converted to polynomials; Evaluate then leaves both
    // results at 0.
    bool fits;

    void Build(const MinMaxCurve& curve, ModuleCurveForm chosen)
    {
        form = chosen;
        fits = true;
        if (form == kModuleCurveTwoOptimized || form == kModuleCurveOptimized)
        {
            // Integrate and DoubleIntegrate work on the object itself, so each starts from its own
            // conversion of the curve.
            integral.FromMinMaxCurve(curve);
            integral.Integrate();
            doubleIntegral.FromMinMaxCurve(curve);
            doubleIntegral.DoubleIntegrate();
        }
        else if (form == kModuleCurveGeneric)
        {
            fits = generalIntegral.FromMinMaxCurve(curve) && generalDoubleIntegral.FromMinMaxCurve(curve);
            if (fits)
            {
                generalIntegral.Integrate();
                generalDoubleIntegral.DoubleIntegrate();
            }
        }
    }
    // I and D at u for a particle with random factor r; both 0 for a curve without closed form.
    void Evaluate(const MinMaxCurve& curve, float u, float r, float& outI, float& outD) const
    {
        outI = outD = 0.0f;
        switch (form)
        {
            case kModuleCurveTwoConstants:
            case kModuleCurveConstant:
            {
                const float value = form == kModuleCurveConstant ? curve.scalar : curve.minScalar + r * (curve.scalar - curve.minScalar);
                // The integrals of a constant v are v × u and v × u² / 2. For v = 4 at u = 0.5
                // they are 2 and 0.5; with a lifetime of 2 s UpdateProcedural turns these into a
                // velocity of 4 and a displacement of 2.
                outI = value * u;
                outD = value * u * u * 0.5f;
                return;
            }
            case kModuleCurveTwoOptimized:
            case kModuleCurveOptimized:
            {
                const float highI = integral.max.curve.EvaluateIntegral(u);
                const float highD = doubleIntegral.max.curve.EvaluateDoubleIntegral(u, doubleIntegral.max.integralAtSplit);
                // A single curve is read from max and ignores r; min matters when there are two
                // curves to blend.
                if (form == kModuleCurveOptimized)
                {
                    outI = highI;
                    outD = highD;
                    return;
                }
                const float lowI = integral.min.curve.EvaluateIntegral(u);
                const float lowD = doubleIntegral.min.curve.EvaluateDoubleIntegral(u, doubleIntegral.min.integralAtSplit);
                outI = lowI + r * (highI - lowI);
                outD = lowD + r * (highD - lowD);
                return;
            }
            default:
            {
                if (!fits)
                    return;
                const float highI = generalIntegral.max.EvaluateIntegral(u);
                const float highD = generalDoubleIntegral.max.EvaluateDoubleIntegral(u);
                const float lowI = generalIntegral.min.EvaluateIntegral(u);
                const float lowD = generalDoubleIntegral.min.EvaluateDoubleIntegral(u);
                outI = lowI + r * (highI - lowI);
                outD = lowD + r * (highD - lowD);
                return;
            }
        }
    }
};

// Scratch arrays for one block, indexed by axis and then by particle within the block. The
// alignment is the width of one group of four floats, the unit in which they are loaded and
// stored.
struct ForceBlockValues
{
    alignas(16) float force[3][kModuleBlockSize];
    alignas(16) float times[kModuleBlockSize];
    alignas(16) float randoms[3][kModuleBlockSize];
};
}

template<class Ops>
void ForceModule::UpdateLanes(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& p, size_t first,
    size_t end, const float step[4])
{
    typedef typename Ops::Type V;
    if (first >= end)
        return;
    const ModuleMatrix3 m = ForceToSimulation(*this, settings, state);
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    ModuleCurveForm forms[3];
    forms[0] = ChooseCurveForm(x);
    // y and z must be read in x's state, so their forms are chosen from x's form and not on their
    // own.
    forms[1] = ChooseFollowerCurveForm(forms[0], y);
    forms[2] = ChooseFollowerCurveForm(forms[0], z);
    const bool anyRandom = CurveFormUsesRandom(forms[0]) || CurveFormUsesRandom(forms[1]) || CurveFormUsesRandom(forms[2]);
    const V dt = Ops::Load(step);
    float* velocity[3] = {p.velocity[0].data(), p.velocity[1].data(), p.velocity[2].data()};
    // One cache per axis, kept outside the loop so that it carries over from block to block.
    ModuleCurveCaches caches[3];
    ForceBlockValues values;
    for (size_t block = first; block < end; block += kModuleBlockSize)
    {
        const size_t count = std::min(kModuleBlockSize, end - block);
        FillNormalisedAges<Ops>(p.agePercent.data() + block, count, values.times);
        if (randomizePerFrame)
        {
            // Three draws per group whatever the form, so that the sequence counts groups only.
            for (size_t j = 0; j < count; j += 4)
                for (int a = 0; a < 3; ++a)
                    Ops::Store(values.randoms[a] + j, random.GetFloatLanes<Ops>());
        }
        else if (anyRandom)
        {
            // Factors made from the stored seed stay the same from step to step, so a particle
            // keeps its place between two curves; the branch above gives it a new one at each
            // update.
            float* triples[3] = {values.randoms[0], values.randoms[1], values.randoms[2]};
            FillRandomFactorTriples(p.randomSeed.data() + block, count, kForceSalt, triples);
        }
        for (int a = 0; a < 3; ++a)
            EvaluateCurveBlock<Ops>(*curves[a], forms[a], values.times, values.randoms[a], count, values.force[a], caches[a]);
        for (size_t j = 0; j < count; j += 4)
        {
            // valid is what is left of the block, so it falls below four in a last, partial group:
            // with count 10 the groups see 10, 6 and 2.
            const size_t i = block + j, valid = count - j;
            const V f[3] = {Ops::Load(values.force[0] + j), Ops::Load(values.force[1] + j), Ops::Load(values.force[2] + j)};
            for (int a = 0; a < 3; ++a)
            {
                const V change = Ops::Mul(ForceRowTimes<Ops>(m.rows[a], f), dt);
                StoreParticleLanes<Ops>(velocity[a], i, valid, Ops::Add(LoadParticleLanes<Ops>(velocity[a], i, valid), change));
            }
        }
    }
}

void ForceModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t first,
    size_t end, const float step[4])
{
    UpdateLanes<Float4Ops>(settings, state, particles, first, end, step);
}

template void ForceModule::UpdateLanes<ScalarFloat4Ops>(const ParticleSystemSettings&, const ParticleSystemState&, ParticleSystemParticles&, size_t,
    size_t, const float[4]);
#if defined(__SSE2__) || defined(__ARM_NEON)
template void ForceModule::UpdateLanes<Float4Ops>(const ParticleSystemSettings&, const ParticleSystemState&, ParticleSystemParticles&, size_t,
    size_t, const float[4]);
#endif

void ForceModule::UpdateProcedural(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& p) const
{
    const ModuleMatrix3 m = ForceToSimulation(*this, settings, state);
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    const ModuleCurveForm lead = ChooseCurveForm(x);
    ForceClosedForm forms[3];
    forms[0].Build(x, lead);
    forms[1].Build(y, ChooseFollowerCurveForm(lead, y));
    forms[2].Build(z, ChooseFollowerCurveForm(lead, z));
    const size_t count = p.array_size();
    for (size_t i = 0; i < count; ++i)
    {
        const float u = p.agePercent[i] * 0.01f;
        const float lifetime = 1.0f / p.invStartLifetime[i];
        // A generator per particle, from its seed, leaves the member random untouched. One draw is
        // taken per axis even for a constant curve, so z's factor is the third draw whatever the
        // forms of x and y.
        Rand rand(p.randomSeed[i] + kForceSalt);
        Vector3f integral, doubleIntegral;
        for (int a = 0; a < 3; ++a)
            forms[a].Evaluate(*curves[a], u, rand.GetFloat(), integral[a], doubleIntegral[a]);
        for (int a = 0; a < 3; ++a)
        {
            // The integrals run over normalised age, so going back to seconds costs one factor of
            // lifetime for velocity and two for displacement.
            p.position[a][i] += Dot(m.rows[a], doubleIntegral) * lifetime * lifetime;
            p.velocity[a][i] += Dot(m.rows[a], integral) * lifetime;
        }
    }
}

void ForceModule::GetDisplacementBounds(MinMaxAABB& box, const Matrix4x4f& matrix, float lifetime) const
{
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    const float squared = lifetime * lifetime;
    MinMaxAABB local;
    for (int a = 0; a < 3; ++a)
    {
        // A constant force of 2 has a double integral of 1 at the end of life; over 3 seconds that
        // is 1 × 9 = 9 units of displacement.
        float low = 0.0f, high = 0.0f;
        curves[a]->FindDoubleIntegralMinMax(low, high);
        local.min[a] = low * squared;
        local.max[a] = high * squared;
    }
    if (inWorldSpace)
        TransformMinMaxAABB(local, matrix, box);
    else
        box = local;
}
