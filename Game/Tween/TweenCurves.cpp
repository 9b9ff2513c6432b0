/*
 * Works out how far a tween has come at a fraction of its time, where a path lies at a fraction,
 * and which way round an angle turns. Easing and loop names or numbers are looked up in one
 * constant table before they become enumeration values. Nothing here keeps mutable state, so the
 * calls need no order.
 */
#include "Game/Tween/TweenCurves.h"
#include <algorithm>
#include <cmath>
#include <numbers>

using ZelkoEngine::Vector3;

namespace
{
// Keys carry number 0, so a search by number must also compare the kind.
const TweenNameEntry kNames[] = {
#define ZELKO_TWEEN_KEY(IDENTIFIER, TEXT, MEANING) {kTweenNameKey, TEXT, 0, MEANING},
#define ZELKO_TWEEN_EASING(IDENTIFIER, NUMBER, TEXT) {kTweenNameEasing, TEXT, NUMBER, nullptr},
#define ZELKO_TWEEN_LOOP(IDENTIFIER, NUMBER, TEXT) {kTweenNameLoop, TEXT, NUMBER, nullptr},
#include "Game/Tween/TweenKeys.inc"
#undef ZELKO_TWEEN_LOOP
#undef ZELKO_TWEEN_EASING
#undef ZELKO_TWEEN_KEY
};

// Only a is folded, and only A to Z, so b must be lower-case: a capital in it could never match.
bool EqualsIgnoringCase(std::u16string_view a, const char* b)
{
    size_t i = 0;
    for (; i < a.size(); ++i)
    {
        if (b[i] == '\0')
            return false;
        char16_t c = a[i];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (c != char16_t(b[i]))
            return false;
    }
    return b[i] == '\0';
}

bool FindNumber(TweenNameKind kind, std::u16string_view name, int32_t& number)
{
    for (const TweenNameEntry& entry : kNames)
        if (entry.kind == kind && EqualsIgnoringCase(name, entry.text))
        {
            number = entry.number;
            return true;
        }
    return false;
}

bool HasNumber(TweenNameKind kind, int32_t number)
{
    return std::any_of(std::begin(kNames), std::end(kNames),
                       [&](const TweenNameEntry& e) { return e.kind == kind && e.number == number; });
}

// Four parabolas that meet at 1, since 7.5625 is 2.75 squared. The lows between them are 0.75,
// 0.9375 and 0.984375, and t = 1 gives 0.015625 + 0.984375 = 1.
float OutBounce(float t)
{
    const float k = 7.5625f;
    if (t < 1.0f / 2.75f)
        return k * t * t;
    if (t < 2.0f / 2.75f)
    {
        t -= 1.5f / 2.75f;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f)
    {
        t -= 2.25f / 2.75f;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return k * t * t + 0.984375f;
}

float OutElastic(float t)
{
    if (t <= 0.0f)
        return 0.0f;
    // The formula would end near 1.0005, so the end is set exactly.
    if (t >= 1.0f)
        return 1.0f;
    const float period = 0.3f;
    const float shift = period / 4.0f;
    return std::pow(2.0f, -10.0f * t) * std::sin((t - shift) * (2.0f * std::numbers::pi_v<float>) / period) + 1.0f;
}

// A jolt toward the end that swings back and forth and dies out: 0 at both ends.
float Punch(float t)
{
    if (t <= 0.0f || t >= 1.0f)
        return 0.0f;
    // Two full swings under a falling weight: t = 0.125 gives 0.875 and t = 0.375 gives -0.625.
    return std::sin(t * 4.0f * std::numbers::pi_v<float>) * (1.0f - t);
}
}

std::span<const TweenNameEntry> GetTweenNameTable()
{
    return kNames;
}

TweenEasing TweenEasingFromNumber(int32_t number)
{
    return HasNumber(kTweenNameEasing, number) ? TweenEasing(number) : TweenEasing::Linear;
}

TweenLoop TweenLoopFromNumber(int32_t number)
{
    return HasNumber(kTweenNameLoop, number) ? TweenLoop(number) : TweenLoop::None;
}

// On a miss easing keeps its old value, so a caller can set a default first.
bool TweenEasingFromName(std::u16string_view name, TweenEasing& easing)
{
    int32_t number = 0;
    if (!FindNumber(kTweenNameEasing, name, number))
        return false;
    easing = TweenEasing(number);
    return true;
}

bool TweenLoopFromName(std::u16string_view name, TweenLoop& loop)
{
    int32_t number = 0;
    if (!FindNumber(kTweenNameLoop, name, number))
        return false;
    loop = TweenLoop(number);
    return true;
}

float TweenEasingShare(TweenEasing easing, float t)
{
    switch (easing)
    {
        case TweenEasing::InOutQuadratic:
            return t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t;
        case TweenEasing::OutCubic:
        {
            const float u = t - 1.0f;
            return u * u * u + 1.0f;
        }
        case TweenEasing::InOutCubic:
        {
            if (t < 0.5f)
                return 4.0f * t * t * t;
            const float u = 2.0f * t - 2.0f;
            return 0.5f * u * u * u + 1.0f;
        }
        case TweenEasing::OutBounce:
            return OutBounce(t);
        case TweenEasing::OutElastic:
            return OutElastic(t);
        case TweenEasing::Punch:
            return Punch(t);
        case TweenEasing::Linear:
        default:
            return t;
    }
}

float EvaluateTweenEasing(TweenEasing easing, float start, float end, float t)
{
    // OutCubic from 10 to 20 at t = 0.5 has a share of 0.875 and gives 18.75.
    t = std::clamp(t, 0.0f, 1.0f);
    return TweenEasedValue(easing, start, end, t, TweenEasingShare(easing, t));
}

Vector3 TweenPathPoint(std::span<const Vector3> nodes, float t)
{
    if (nodes.empty())
        return Vector3{0.0f, 0.0f, 0.0f};
    const size_t count = nodes.size();
    if (count == 1)
        return nodes[0];
    // Clamping lets NaN through, and converting NaN to size_t below is undefined, so it counts as
    // the start.
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    const float scaled = t * float(count - 1);
    // With five nodes t = 0.6 scales to 2.4: segment 2, u = 0.4. At t = 1 the cap keeps the last
    // segment, with u = 1, because the last node starts none.
    size_t segment = std::min(size_t(scaled), count - 2);
    const float u = scaled - float(segment);
    const Vector3& p1 = nodes[segment];
    const Vector3& p2 = nodes[segment + 1];
    // Past either end the control point mirrors its neighbour, so straight runs keep an even pace.
    const auto mirror = [](const Vector3& end, const Vector3& inner) {
        return Vector3{2.0f * end.x - inner.x, 2.0f * end.y - inner.y, 2.0f * end.z - inner.z};
    };
    // Two nodes at 0 and 10 get outer points -10 and 20, which reduces the cubic to 10u.
    const Vector3 p0 = segment == 0 ? mirror(p1, p2) : nodes[segment - 1];
    const Vector3 p3 = segment + 2 < count ? nodes[segment + 2] : mirror(p2, p1);
    const auto axis = [u](float a, float b, float c, float d) {
        return 0.5f * ((2.0f * b) + (-a + c) * u + (2.0f * a - 5.0f * b + 4.0f * c - d) * u * u +
                       (-a + 3.0f * b - 3.0f * c + d) * u * u * u);
    };
    return Vector3{axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y), axis(p0.z, p1.z, p2.z, p3.z)};
}

float TweenShortestAngle(float from, float to)
{
    // The remainder lies strictly between -360 and 360, so one correction is enough: 350 to 10
    // gives -340, then 20. A half turn comes out as 180, never -180.
    float d = std::fmod(to - from, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    else if (d <= -180.0f)
        d += 360.0f;
    return d;
}
