/*
 * Turns target wind values into a block of shader vectors, one time step at a time.
 * SetDirectionAndStrength only stores targets and blend times counted from the last time; Advance
 * does the movement. It updates the gust, then direction and strength, and the clamped sum of
 * strength and gust picks the point at which every curve is read. Sway and phases accumulate from
 * step to step, so results depend on the sequence of calls and not just on the current time. The
 * random generator is shared by all objects, so the order in which they advance affects their
 * gusts.
 */
#include "Runtime/Graphics/TreeWind.h"
#include <cmath>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Math/Rand.h"

namespace
{
// One generator for every wind object's gusts, so that the trees of a scene do not gust in step.
Rand s_GustRandom(0);

void ResetGustRandom(void*)
{
    s_GustRandom.SetSeed(0);
}

// Declared before the registration that takes it, because statics of one file are constructed in
// order.
InitCleanupRegistry::Node s_TreeWindGustNode;
RegisterInitCleanup s_GustRandomRegistration(s_TreeWindGustNode, &ResetGustRandom, nullptr, 0);

// a·r + b·(1 − r): r = 1 gives a.
double Blend(double a, double b, double r)
{
    return a * r + b * (1.0 - r);
}

// Clamped fraction of a blend. Start and end must differ, or the division can give NaN, so callers
// test for equal times first.
double Progress(double now, double start, double end)
{
    const double t = (now - start) / (end - start);
    return t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
}

// Zero stays zero.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f();
}

// S-curve over 0 to 1 that never quite reaches its ends: 0 gives about 0.0025, 0.5 gives 0.5 and 1
// gives about 0.9975.
float Logistic(double g)
{
    return float(1.0 / (1.0 + std::exp(-(12.0 * g - 6.0))));
}

constexpr float kSmallestSpeed = 1.0f / 8388608.0f;  // 2^-23
}

void TreeWind::SeedGustGenerator(uint32_t seed)
{
    s_GustRandom.SetSeed(seed);
}

TreeWind::TreeWind() : m_Parameters()
{
    m_CurrentStrength = 0.0f;
    // Marks that no step has been taken, so the first Advance uses a step of 0 seconds.
    m_LastTime = -1.0;
    m_GustingEnabled = false;
    m_GustValue = 0.0f;
    m_GustTarget = m_GustRiseEnd = m_GustFallEnd = m_GustStartTime = m_GustStartValue = m_GustHoldEnd = 0.0;
    m_TargetStrength = 0.0f;
    m_StrengthChangeStart = m_StrengthChangeEnd = 0.0;
    m_StrengthAtChangeStart = 0.0f;
    m_DirectionChangeStart = m_DirectionChangeEnd = 0.0;
    m_SwayX = m_SwayY = 0.0f;
    for (int k = 0; k < kOscillatorCount; ++k)
        m_OscillatorDeltas[k] = m_Phases[k] = 0.0f;
}

void TreeWind::SetDirectionAndStrength(const Vector3f& direction, float strength)
{
    const Parameters& p = m_Parameters;
    // Compared with the target, not the current direction, so passing the same wind each frame
    // does not restart a running blend.
    if (direction.x != m_TargetDirection.x || direction.y != m_TargetDirection.y || direction.z != m_TargetDirection.z)
    {
        m_TargetDirection = direction;
        m_DirectionAtChangeStart = m_CurrentDirection;
        // How far the turn goes: 0 for the same direction, 1 for the opposite one.
        const float e = 1.0f - (Dot(m_CurrentDirection, direction) + 1.0f) / 2.0f;
        m_DirectionChangeStart = m_LastTime;
        // Lasts from half the response time for a tiny turn to all of it for a reversal; a 90
        // degree turn has e = 0.5 and takes 0.75 of it.
        m_DirectionChangeEnd = m_LastTime + double(p.directionResponse * e) + double(0.5f * p.directionResponse * (1.0f - e));
        m_MiddleDirection = NormalizeOrZero((m_CurrentDirection + direction) / 2.0f);
    }
    if (strength != m_TargetStrength)
    {
        m_StrengthChangeStart = m_LastTime;
        const float r = std::fabs(strength - m_CurrentStrength);
        // Same timing rule by distance: going from 0.2 to 0.6 gives r = 0.4 and takes 0.7 of
        // strengthResponse.
        m_StrengthChangeEnd = m_LastTime + double(p.strengthResponse * r) + double(0.5f * p.strengthResponse * (1.0f - r));
        m_StrengthAtChangeStart = m_CurrentStrength;
        m_TargetStrength = strength;
    }
}

TreeWind::StrengthSample TreeWind::SampleAt(float strength)
{
    // Ten samples span nine intervals: strength 0.5 gives b = 4.5, halfway between samples 4 and
    // 5. Strength 1 gives c = 9 and takes the early return, which keeps the upper index inside the
    // curve.
    const float b = 9.0f * strength;
    const int c = int(b);
    if (c > 8)
        return {9, 9, 0.0f};
    if (c < 0)
        return {0, 0, 0.0f};
    return {c, c + 1, b - float(c)};
}

Vector3f TreeWind::ComputeBranchAnchor() const
{
    const Parameters& p = m_Parameters;
    // The offset tilts the direction before it is normalized again, so it changes the angle but
    // not the distance: (1, 0, 0) with offset 1 becomes about (0.71, 0.71, 0).
    const Vector3f v = NormalizeOrZero(Vector3f(m_CurrentDirection.x, m_CurrentDirection.y + p.anchorVerticalOffset, m_CurrentDirection.z));
    return p.anchorPosition + v * (p.sizeScale * p.anchorDistanceScale);
}

void TreeWind::WriteNeutralOutput()
{
    Vector4f* o = m_Output;
    // Components the neutral block leaves as they were.
    const float keep[10] = {o[4].z, o[4].w, o[5].w, o[6].w, o[7].z, o[7].w, o[8].w, o[10].w, o[11].w, o[13].w};
    for (int i = 0; i < kOutputVectorCount; ++i)
        o[i] = Vector4f();
    o[0].x = o[1].z = o[1].w = o[8].z = o[11].z = o[14].w = 1.0f;
    o[4].z = keep[0], o[4].w = keep[1], o[5].w = keep[2], o[6].w = keep[3], o[7].z = keep[4];
    o[7].w = keep[5], o[8].w = keep[6], o[10].w = keep[7], o[11].w = keep[8], o[13].w = keep[9];
}

void TreeWind::Advance(bool enabled, double now)
{
    const Parameters& p = m_Parameters;
    const double dt = m_LastTime == -1.0 ? 0.0 : now - m_LastTime;
    // Stored even when disabled, so that enabling the wind again does not produce one huge step.
    m_LastTime = now;
    if (!enabled)
    {
        WriteNeutralOutput();
        return;
    }
    // Runs before the strength blend, so the gust is limited against the strength of the previous
    // step.
    if (m_GustingEnabled)
        UpdateGust(now, dt);

    // Direction: an ease through the middle direction, so a turn never passes through zero length
    // unless it is a full reversal.
    const float e = m_DirectionChangeStart == m_DirectionChangeEnd ? 1.0f : float(Progress(now, m_DirectionChangeStart, m_DirectionChangeEnd));
    // Average of a linear and a smoothstep ease: e = 0.25 gives f of about 0.203, which is about
    // 41% of the way to the middle direction.
    const float f = 0.5f * e + 0.5f * e * e * (3.0f - 2.0f * e);
    Vector3f direction;
    if (f < 0.5f)
    {
        const float g = 2.0f * f;
        direction = m_DirectionAtChangeStart * (1.0f - g) + m_MiddleDirection * g;
    }
    else
    {
        const float g = 2.0f * (f - 0.5f);
        direction = m_MiddleDirection * (1.0f - g) + m_TargetDirection * g;
    }
    m_CurrentDirection = NormalizeOrZero(direction);

    const float u = m_StrengthChangeStart == m_StrengthChangeEnd ? 0.0f : float(Progress(now, m_StrengthChangeStart, m_StrengthChangeEnd));
    const float v = u * u * (3.0f - 2.0f * u);
    m_CurrentStrength = m_TargetStrength * v + m_StrengthAtChangeStart * (1.0f - v);

    // A NaN from the owner counts as no wind: its integer part would index past the curves.
    float a = m_GustValue + m_CurrentStrength;
    a = std::isnan(a) ? 0.0f : (a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a));

    const float step = float(dt);
    m_SwayX += step * (p.swayScale * m_CurrentDirection.x * a);
    m_SwayY += step * (p.swayScale * m_CurrentDirection.y * a);

    const StrengthSample at = SampleAt(a);
    for (int k = 0; k < kOscillatorCount; ++k)
    {
        // Phases are summed from speed times step, so a change of strength alters their rate
        // without making them jump.
        m_OscillatorDeltas[k] = step * at.Of(p.oscillatorSpeeds[k]);
        m_Phases[k] += m_OscillatorDeltas[k];
    }

    const Vector3f anchor = ComputeBranchAnchor();
    const Vector3f anchorDirection = NormalizeOrZero(anchor);
    const float* phase = m_Phases;
    // These two speeds are divisors below; under the smallest speed the quotient is written as 0
    // instead of growing without bound.
    const float speed5 = at.Of(p.oscillatorSpeeds[5]), speed8 = at.Of(p.oscillatorSpeeds[8]);
    Vector4f* o = m_Output;
    o[0] = Vector4f(m_CurrentDirection, a);
    o[1] = Vector4f(phase[0], at.Of(p.c1), p.s1 == 0.0f ? 1.0f : 1.0f / p.s1, p.s2);
    o[2] = Vector4f(phase[1], at.Of(p.c3), phase[2], at.Of(p.c6));
    o[3] = Vector4f(p.s4, p.s5, p.s7, p.s8);
    o[4].x = at.Of(p.c5), o[4].y = at.Of(p.c8);
    o[5] = Vector4f(anchorDirection, Magnitude(anchor));
    o[6].x = at.Of(p.c2);
    o[6].y = at.Of(p.c4) * (p.options[3] != 0 ? p.sizeScale : 1.0f);
    o[6].z = at.Of(p.c7) * (p.options[9] != 0 ? p.sizeScale : 1.0f);
    o[7].x = p.s3, o[7].y = p.s6;
    o[8].x = phase[3], o[8].y = at.Of(p.c9), o[8].z = p.s10;
    o[9] = Vector4f(phase[4], at.Of(p.c10), at.Of(p.c11), at.Of(p.c12));
    o[10].x = at.Of(p.c13), o[10].y = speed5 < kSmallestSpeed ? 0.0f : 10.0f * p.s9 / speed5, o[10].z = phase[5];
    o[11].x = phase[6], o[11].y = at.Of(p.c14), o[11].z = p.s12;
    o[12] = Vector4f(phase[7], at.Of(p.c15), at.Of(p.c16), at.Of(p.c17));
    o[13].x = at.Of(p.c18), o[13].y = speed8 < kSmallestSpeed ? 0.0f : 10.0f * p.s11 / speed8, o[13].z = phase[8];
    o[14] = Vector4f(phase[9], at.Of(p.c19), p.s13, p.s14);
}

void TreeWind::UpdateGust(double now, double dt)
{
    const Parameters& p = m_Parameters;
    // A gust may start once the last one has fully fallen, or replace one that is holding, but not
    // during a rise or fall.
    const bool mayStart = now > m_GustFallEnd || (now < m_GustHoldEnd && now > m_GustRiseEnd);
    if (mayStart)
    {
        const double r = s_GustRandom.GetFloat();
        // With a positive step this passes when 1 - r is below gustFrequency / 100, so 20 needs r
        // above 0.8. A step of 0 never starts a gust.
        if (dt * (1.0 - r) < double(p.gustFrequency) * dt * 0.01)
        {
            m_GustStartTime = now;
            m_GustStartValue = m_GustValue;
            double target = Blend(p.gustStrengthA, p.gustStrengthB, s_GustRandom.GetFloat());
            // Leaves room for the current strength: at strength 0.7 a drawn 0.5 is cut to about
            // 0.3.
            if (target > 1.0 - double(m_CurrentStrength))
                target = 1.0 - double(m_CurrentStrength);
            m_GustTarget = target;
            const double m = std::fabs(target - double(m_CurrentStrength));
            const double t = double(p.strengthResponse) * m + 0.5 * double(p.strengthResponse) * (1.0 - m);
            // A gust that replaces a holding one can have a lower target, and then moves to it at
            // the fall scale.
            const double scale = target > double(m_GustValue) ? p.gustRiseScale : p.gustFallScale;
            m_GustRiseEnd = now + scale * Blend(t, 2.0 * t, s_GustRandom.GetFloat());
            m_GustHoldEnd = m_GustRiseEnd + Blend(p.gustDurationA, p.gustDurationB, s_GustRandom.GetFloat());
            m_GustFallEnd = m_GustHoldEnd + double(p.gustFallScale) * Blend(2.0 * t, 3.0 * t, s_GustRandom.GetFloat());
        }
    }
    // Between rise end and hold end neither branch applies, so the gust keeps its value.
    double value = m_GustValue;
    if (now < m_GustRiseEnd)
    {
        const float sigma = Logistic((now - m_GustStartTime) / (m_GustRiseEnd - m_GustStartTime));
        value = m_GustTarget * sigma + m_GustStartValue * (1.0 - sigma);
    }
    else if (now > m_GustHoldEnd && m_GustFallEnd > 0.0 && m_GustFallEnd > m_GustHoldEnd)
    {
        const double g = (now - m_GustHoldEnd) / (m_GustFallEnd - m_GustHoldEnd);
        const double s = 0.5 * g + 0.5 * Logistic(g);
        // After the fall's end g keeps growing past 1 and this turns negative; the clamp below
        // then holds the gust at 0.
        value = m_GustTarget * (1.0 - s);
    }
    m_GustValue = float(value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value));
}
