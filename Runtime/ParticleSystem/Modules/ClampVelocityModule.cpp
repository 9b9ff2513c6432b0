/*
 * Pulls the particles' total speed towards sampled limits and then slows it by drag. Update passes
 * the build's lane type to UpdateLanes, which cuts the range into blocks: for a block it fills
 * ages and random factors, evaluates the curves into local arrays, and then loads, changes and
 * stores the particles four at a time. The limit pass stores its result before the drag pass loads
 * it, so drag acts on the limited velocity. Both work on velocity plus animated velocity and store
 * the sum less the animated part.
 */
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include <algorithm>
#include <cmath>
#include "Runtime/ParticleSystem/Modules/ModuleCurveBlocks.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"

ClampVelocityModule::ClampVelocityModule(MemLabelId label)
    : x(label), y(label), z(label), magnitude(label), drag(label)
{
    enabled = false;
    // Reset leaves the four limits alone, so they get their value of 1 here. The drag is set to 1
    // too, and Reset must come afterwards to bring it to 0, or a new module would slow its
    // particles.
    for (MinMaxCurve* curve : {&x, &y, &z, &magnitude, &drag})
        curve->Reset(kMinMaxCurveConstant, 1.0f);
    Reset();
}

void ClampVelocityModule::Reset()
{
    enabled = false;
    inWorldSpace = false;
    separateAxis = false;
    multiplyDragByParticleSize = true;
    multiplyDragByParticleVelocity = true;
    dampen = 0.0f;
    drag.Reset(kMinMaxCurveConstant, 0.0f);
}

namespace
{
// The limits and the drag draw from the same particle seeds; separate salts keep a high limit
// factor from going along with a high drag factor.
constexpr uint32_t kClampLimitSalt = 0x13371337u;
constexpr uint32_t kClampDragSalt = 0xA6790296u;

// One of the three rows of a 3×3 matrix applied to four vectors.
template<class Ops>
typename Ops::Type ApplyClampRow(const Vector3f& row, const typename Ops::Type v[3])
{
    return Ops::Add(Ops::Add(Ops::Mul(Ops::Splat(row.x), v[0]), Ops::Mul(Ops::Splat(row.y), v[1])), Ops::Mul(Ops::Splat(row.z), v[2]));
}

// The limit curves of one block, each in the form its routine reads it in.
struct ClampBlockValues
{
    alignas(16) float limit[3][kModuleBlockSize];
    alignas(16) float times[kModuleBlockSize];
    alignas(16) float randoms[3][kModuleBlockSize];
};
}

template<class Ops>
void ClampVelocityModule::UpdateLanes(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& p,
    size_t from, size_t to, const float dt[4]) const
{
    typedef typename Ops::Type V;
    if (from >= to)
        return;
    // The share of the excess removed in this step, frame-rate independent: dampen per 1/30 s.
    float ease[4];
    // With dampen 0.5 a step of 1/30 s gives 0.5, and a step of 1/60 s about 0.293: two of those
    // leave 0.707 × 0.707 = 0.5 of the excess, as the one long step does. Dampen 1 removes all of
    // it in a step of any length above 0.
    for (int l = 0; l < 4; ++l)
        ease[l] = 1.0f - std::pow(1.0f - dampen, 30.0f * dt[l]);
    const V f = Ops::Load(ease);
    const V step = Ops::Load(dt);
    const V zero = Ops::Splat(0.0f);
    float* velocity[3] = {p.velocity[0].data(), p.velocity[1].data(), p.velocity[2].data()};
    const float* animated[3] = {p.animatedVelocity[0].data(), p.animatedVelocity[1].data(), p.animatedVelocity[2].data()};
    // The animated velocity and the total velocity of a group.
    const auto loadTotal = [&velocity, &animated](size_t i, size_t valid, V anim[3], V v[3]) {
        for (int a = 0; a < 3; ++a)
        {
            anim[a] = LoadParticleLanes<Ops>(animated[a], i, valid);
            v[a] = Ops::Add(LoadParticleLanes<Ops>(velocity[a], i, valid), anim[a]);
        }
    };
    const bool limit = dampen > 0.0f;
    const bool applyDrag = drag.scalar != 0.0f;
    // Each curve's form, once for the call: y and z follow x's form where they can.
    ModuleCurveForm forms[3];
    const MinMaxCurve* limits[3] = {&x, &y, &z};
    if (separateAxis)
    {
        forms[0] = ChooseCurveForm(x);
        forms[1] = ChooseFollowerCurveForm(forms[0], y);
        forms[2] = ChooseFollowerCurveForm(forms[0], z);
    }
    else
    {
        limits[0] = &magnitude;
        forms[0] = ChooseCurveForm(magnitude);
    }
    const ModuleCurveForm dragForm = ChooseCurveForm(drag);
    const int limitCurves = separateAxis ? 3 : 1;
    ModuleMatrix3 toSimulation, toModule;
    // The matrices are filled only for separate axes and read only when convert is true. A limit
    // on the length needs neither, as it scales the whole vector.
    const bool convert = separateAxis && GetModuleToSimulationMatrices(toSimulation, toModule, settings.moveWithTransform == kSimulationSpaceWorld,
                                             inWorldSpace, state.localToWorld, state.worldToLocal);
    ModuleCurveCaches caches[4];
    ClampBlockValues values;
    alignas(16) float dragValues[kModuleBlockSize];
    for (size_t block = from; block < to; block += kModuleBlockSize)
    {
        const size_t count = std::min(kModuleBlockSize, to - block);
        const uint32_t* seeds = p.randomSeed.data() + block;
        FillNormalisedAges<Ops>(p.agePercent.data() + block, count, values.times);
        if (limit)
        {
            if (separateAxis)
            {
                float* triples[3] = {values.randoms[0], values.randoms[1], values.randoms[2]};
                FillRandomFactorTriples(seeds, count, kClampLimitSalt, triples);
            }
            else
                FillRandomFactors(seeds, count, kClampLimitSalt, values.randoms[0]);
            for (int c = 0; c < limitCurves; ++c)
                EvaluateCurveBlock<Ops>(*limits[c], forms[c], values.times, values.randoms[c], count, values.limit[c], caches[c]);
            for (size_t j = 0; j < count; j += 4)
            {
                // valid counts the particles left from this group on, so for 10 particles it is
                // 10, 6 and 2; the last group then has two lanes with no particle behind them.
                const size_t i = block + j, valid = count - j;
                V anim[3], v[3];
                loadTotal(i, valid, anim, v);
                if (separateAxis)
                {
                    V u[3] = {v[0], v[1], v[2]};
                    if (convert)
                        for (int a = 0; a < 3; ++a)
                            u[a] = ApplyClampRow<Ops>(toModule.rows[a], v);
                    for (int a = 0; a < 3; ++a)
                    {
                        const V length = Ops::Load(values.limit[a] + j);
                        const V size = Ops::Abs(u[a]);
                        // The excess is worked on without its sign: a component of -10 with limit
                        // 4 and f 0.5 eases to 7 and goes back as -7. Components within the limit
                        // pass unchanged.
                        const V eased = Ops::Add(size, Ops::Mul(f, Ops::Sub(length, size)));
                        u[a] = Ops::Select(Ops::Greater(size, length), Ops::ChangeSign(eased, u[a]), u[a]);
                    }
                    if (convert)
                        for (int a = 0; a < 3; ++a)
                            v[a] = ApplyClampRow<Ops>(toSimulation.rows[a], u);
                    else
                        for (int a = 0; a < 3; ++a)
                            v[a] = u[a];
                }
                else
                {
                    const V length = Ops::Load(values.limit[0] + j);
                    const V squared = Ops::Add(Ops::Add(Ops::Mul(v[0], v[0]), Ops::Mul(v[1], v[1])), Ops::Mul(v[2], v[2]));
                    const V inverse = Ops::RsqrtRefined(squared);
                    // The length comes from the reciprocal root, which the scale needs anyway: 25
                    // × 0.2 = 5. What this gives for a zero vector does not matter, because the
                    // scale below is then replaced by zero.
                    const V speed = Ops::Mul(squared, inverse);
                    const V eased = Ops::Select(Ops::Greater(speed, length), Ops::Add(speed, Ops::Mul(f, Ops::Sub(length, speed))), speed);
                    // A total velocity too small to give a direction ends at rest.
                    const V scale = Ops::Select(Ops::Greater(squared, Ops::Splat(1e-30f)), Ops::Mul(eased, inverse), zero);
                    for (int a = 0; a < 3; ++a)
                        v[a] = Ops::Mul(v[a], scale);
                }
                // Only the particle's own part is kept: a total eased to 3 with an animated part
                // of 5 is stored as -2, so that adding the animated part again gives 3.
                for (int a = 0; a < 3; ++a)
                    StoreParticleLanes<Ops>(velocity[a], i, valid, Ops::Sub(v[a], anim[a]));
            }
        }
        if (!applyDrag)
            continue;
        FillRandomFactors(seeds, count, kClampDragSalt, values.randoms[0]);
        EvaluateCurveBlock<Ops>(drag, dragForm, values.times, values.randoms[0], count, dragValues, caches[3]);
        const ParticleFloatArray* sizes = p.usesSize ? p.size : p.startSize;
        const int sizeAxes = p.uses3DSize ? 3 : 1;
        const V area = Ops::Splat(3.14159265f * 0.25f);
        for (size_t j = 0; j < count; j += 4)
        {
            const size_t i = block + j, valid = count - j;
            V anim[3], v[3];
            loadTotal(i, valid, anim, v);
            const V squared = Ops::Add(Ops::Add(Ops::Mul(v[0], v[0]), Ops::Mul(v[1], v[1])), Ops::Mul(v[2], v[2]));
            const V speed = Ops::Select(Ops::Greater(squared, zero), Ops::Mul(squared, Ops::RsqrtRefined(squared)), zero);
            V k = Ops::Load(dragValues + j);
            if (multiplyDragByParticleSize)
            {
                V size = LoadParticleLanes<Ops>(sizes[0].data(), i, valid);
                for (int a = 1; a < sizeAxes; ++a)
                    size = Ops::Max(size, LoadParticleLanes<Ops>(sizes[a].data(), i, valid));
                // The area of a circle with the largest size as its diameter: size 2 gives about
                // 3.14.
                k = Ops::Mul(k, Ops::Mul(area, Ops::Mul(size, size)));
            }
            if (multiplyDragByParticleVelocity)
                k = Ops::Mul(k, squared);
            // Drag stops a particle but cannot turn it round: speed 10 with a step of 0.02 and k
            // 100 goes to 8, and with k 1000 to 0 instead of -10.
            const V slowed = Ops::Max(Ops::Sub(speed, Ops::Mul(step, k)), zero);
            const V moving = Ops::Greater(speed, Ops::Splat(1e-15f));
            // Lanes at rest divide by 1 instead of by their speed, and the outer Select then gives
            // them scale 0.
            const V scale = Ops::Select(moving, Ops::Mul(slowed, Ops::RcpRefined(Ops::Select(moving, speed, Ops::Splat(1.0f)))), zero);
            for (int a = 0; a < 3; ++a)
                StoreParticleLanes<Ops>(velocity[a], i, valid, Ops::Sub(Ops::Mul(v[a], scale), anim[a]));
        }
    }
}

void ClampVelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles,
    size_t from, size_t to, const float dt[4]) const
{
    UpdateLanes<Float4Ops>(settings, state, particles, from, to, dt);
}

// The header only declares the template, so a body that other files call has to be instantiated
// here.
template void ClampVelocityModule::UpdateLanes<ScalarFloat4Ops>(const ParticleSystemSettings&, const ParticleSystemState&, ParticleSystemParticles&,
    size_t, size_t, const float[4]) const;
#if defined(__SSE2__) || defined(__ARM_NEON)
template void ClampVelocityModule::UpdateLanes<Float4Ops>(const ParticleSystemSettings&, const ParticleSystemState&, ParticleSystemParticles&,
    size_t, size_t, const float[4]) const;
#endif
