/*
 * Turns the emission settings and one time step into a whole number of particles to spawn.
 * EmitOverTime adds the rate's particles to the bursts that CountBursts finds in the step;
 * EmitOverDistance covers the distance travelled. Both go through TakeWholeParticles, which keeps
 * the unspent fraction in the emission state, so the same state must be handed on from step to
 * step. The counting functions change that state, including its random generator, but only read
 * the module. The other methods keep the burst slots within range.
 */
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include <cmath>
#include <cstdint>
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

EmissionModule::EmissionModule(MemLabelId label)
    : rateOverTime(label), rateOverDistance(label), m_Bursts{ParticleSystemEmissionBurst(label), ParticleSystemEmissionBurst(label),
      ParticleSystemEmissionBurst(label), ParticleSystemEmissionBurst(label), ParticleSystemEmissionBurst(label),
      ParticleSystemEmissionBurst(label), ParticleSystemEmissionBurst(label), ParticleSystemEmissionBurst(label)}
{
    Reset();
}

void EmissionModule::Reset()
{
    enabled = true;
    rateOverTime.Reset(kMinMaxCurveConstant, 10.0f);
    rateOverDistance.Reset(kMinMaxCurveConstant, 0.0f);
    m_BurstCount = 0;
    // Slots past m_BurstCount are reset as well, so raising the count later exposes a valid
    // default burst.
    for (ParticleSystemEmissionBurst& burst : m_Bursts)
    {
        burst.time = 0.0f;
        burst.countCurve.Reset(kMinMaxCurveConstant, 30.0f);
        burst.cycleCount = 1;
        burst.repeatInterval = 0.01f;
    }
}

void ParticleSystemEmissionBurst::Normalize()
{
    // Written so that NaN fails the comparison and becomes 0.
    time = time > 0.0f ? time : 0.0f;
    cycleCount = cycleCount < 0 ? 0 : cycleCount;
    // NaN takes the least interval too.
    repeatInterval = repeatInterval >= 0.0001f ? repeatInterval : 0.0001f;
}

void EmissionModule::ClampBurstCount()
{
    // Transfer calls this before and after the count is transferred, so the slot list built from
    // it never reaches past m_Bursts.
    m_BurstCount = m_BurstCount < 0 ? 0 : (m_BurstCount > kMaxBursts ? kMaxBursts : m_BurstCount);
}

void EmissionModule::ReleaseBurstCurvesFrom(size_t first)
{
    for (size_t i = first; i < size_t(kMaxBursts); ++i)
    {
        MinMaxCurve& curve = m_Bursts[i].countCurve;
        // The old keys go first; the curve states then get back the curves their evaluation needs,
        // two for kMinMaxCurveTwoCurves and one for kMinMaxCurveCurve. The optimised form is
        // rebuilt last because it depends on them.
        curve.FreeCurves();
        if (curve.minMaxState == kMinMaxCurveCurve || curve.minMaxState == kMinMaxCurveTwoCurves)
            curve.EnsureMaxCurve();
        if (curve.minMaxState == kMinMaxCurveTwoCurves)
            curve.EnsureMinCurve();
        curve.RebuildOptimized();
    }
}

void EmissionModule::CheckConsistency(float duration)
{
    for (ParticleSystemEmissionBurst& burst : m_Bursts)
    {
        burst.time = burst.time < 0.0f ? 0.0f : (burst.time > duration ? duration : burst.time);
        // A stricter floor than the 0.0001 of Normalize; NaN ends at 0.01 too.
        burst.repeatInterval = burst.repeatInterval >= 0.01f ? burst.repeatInterval : 0.01f;
    }
}

namespace
{
// Truncation toward zero into the 32-bit range; NaN counts 0.
int32_t TruncateCount(float value)
{
    if (!(value == value))
        return 0;
    // As a float this constant is 2147483648, the first value too large for int32_t. Converting
    // such a value would be undefined, so both ends are caught before the cast.
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(value);
}

// The whole particles of an amount with the carried fraction; the amount is cut to limit first
// (NaN as nothing), the fraction carried on. Spacing spreads the amount over the step.
uint64_t TakeWholeParticles(ParticleSystemEmissionState& state, float amount, uint32_t limit)
{
    float total = amount + state.emitRemainder;
    // With 0.5 carried, an amount of 2.75 gives 3.25: 3 particles now and 0.25 carried on. Over
    // the limit the excess is dropped, not postponed: 250 against a limit of 100 gives 100 and
    // carries 0.
    total = !(total >= 0.0f) ? 0.0f : (total > float(limit) ? float(limit) : total);
    const uint64_t count = uint64_t(total);
    state.emitRemainder = total - float(count);
    // Taken from the amount before the cut and without the carried fraction; an amount of 4 gives
    // 0.25. The floor avoids a division by zero.
    state.emitSpacing = amount >= 0.0001f ? 1.0f / amount : 1.0f;
    return count;
}
}

int32_t EmissionModule::EvaluateBurstCount(ParticleSystemEmissionState& state, const MinMaxCurve& countCurve, float normalizedTime)
{
    if (countCurve.minMaxState == kMinMaxCurveTwoConstants)
    {
        const int32_t a = TruncateCount(countCurve.minScalar);
        const int32_t b = TruncateCount(countCurve.scalar);
        // The two constants may come in either order: 5 and 2 give low 2 and high 5.
        const int32_t low = a < b ? a : b;
        // hi + 1 must stay representable.
        const int32_t high = (a < b ? b : a) == INT32_MAX ? INT32_MAX - 1 : (a < b ? b : a);
        return state.random.RangeInt(low, high + 1);
    }
    if (countCurve.minMaxState == kMinMaxCurveConstant)
        return TruncateCount(countCurve.scalar);
    // Only the curve states draw a float here; a constant returned above without a draw. The
    // number of draws thus depends on the burst's state, and changing it shifts later random
    // values.
    const float r = state.random.GetFloat();
    return TruncateCount(countCurve.Evaluate(normalizedTime, r));
}

int32_t EmissionModule::CountBursts(ParticleSystemEmissionState& state, const EmissionModule& module, bool allowRepeats, float duration, float from, float to)
{
    // Eight counts of up to INT32_MAX fit easily in 64 bits, so the sum is cut only once, at the
    // end.
    int64_t sum = 0;
    const int32_t used = module.m_BurstCount < 0 ? 0 : (module.m_BurstCount > kMaxBursts ? kMaxBursts : module.m_BurstCount);
    for (int32_t i = 0; i < used; ++i)
    {
        const ParticleSystemEmissionBurst& burst = module.m_Bursts[i];
        bool fires = from <= burst.time && burst.time < to;
        if (!fires && allowRepeats && burst.cycleCount != 1 && burst.time < from)
        {
            // Occurrence numbers compared as truncated floats: nothing converts a huge quotient.
            const float k = (from - burst.time) / burst.repeatInterval;
            // The first firing is number 0, so the last is cycleCount - 1. With time 1, interval
            // 0.5 and 3 cycles, a step from 1.4 to 1.6 has k = 0.8 and reaches 1.2: the whole part
            // rises from 0 to 1 and the burst fires. From 2.0 on, k is at least 2 and it is
            // exhausted.
            const bool exhausted = burst.cycleCount != 0 && k >= float(burst.cycleCount - 1);
            fires = !exhausted && std::trunc((to - burst.time) / burst.repeatInterval) > std::trunc(k);
        }
        if (fires)
        {
            const int32_t count = EvaluateBurstCount(state, burst.countCurve, to / duration);
            sum += count > 0 ? count : 0;
        }
    }
    return sum > INT32_MAX ? INT32_MAX : int32_t(sum);
}

uint64_t EmissionModule::EmitOverTime(ParticleSystemEmissionState& state, uint64_t& countOverTime, const EmissionModule& module, float fromT, float toT,
    float duration, uint32_t limit)
{
    // Drawn before the rate is tested, so a rate of 0 uses up the same draw as any other.
    const float r = state.random.GetFloat();
    fromT = fromT > 0.0f ? fromT : 0.0f;
    toT = toT > 0.0f ? toT : 0.0f;
    const bool wrapped = toT < fromT;
    float amount = 0.0f;
    if (module.rateOverTime.scalar > 0.0f)
    {
        const float atEnd = std::fmax(0.0f, module.rateOverTime.Evaluate(toT / duration, r));
        if (!wrapped)
            amount = (toT - fromT) * atEnd;
        else
            amount = toT * atEnd + (duration - fromT) * std::fmax(0.0f, module.rateOverTime.Evaluate(1.0f, r));
    }
    int32_t bursts = 0;
    if (!wrapped)
        bursts = CountBursts(state, module, true, duration, fromT, toT);
    else
    {
        // The window runs a little past the loop's end so that a burst at the duration fires.
        const int64_t both = int64_t(CountBursts(state, module, true, duration, 0.0f, toT)) + CountBursts(state, module, false, duration, fromT, duration + 0.0001f);
        bursts = both > INT32_MAX ? INT32_MAX : int32_t(both);
    }
    countOverTime = TakeWholeParticles(state, amount, limit);
    // The limit has cut only the rate's share; bursts are added in full, so the total may exceed
    // it.
    return countOverTime + uint64_t(bursts);
}

uint64_t EmissionModule::EmitOverDistance(ParticleSystemEmissionState& state, const EmissionModule& module, const Vector3f& velocity, float time, float dt,
    float duration, uint32_t limit)
{
    if (module.rateOverDistance.scalar == 0.0f)
        return 0;
    const float r = state.random.GetFloat();
    const float rate = module.rateOverDistance.Evaluate(time / duration, r);
    // Rate times distance: 2 per unit at speed 5 over 0.1 seconds is 1 particle. A negative rate
    // counts as 0, but the carried fraction is still taken into account.
    return TakeWholeParticles(state, std::fmax(0.0f, rate) * dt * Magnitude(velocity), limit);
}
