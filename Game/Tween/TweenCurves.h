#pragma once
// The tweening kit's arithmetic: its easing table in the kit's own numbering, its loop kinds, the
// key table (TweenKeys.inc) as constants and lookups, and the Catmull-Rom paths whose node n lies
// at fraction n / (N - 1). Pure functions on values; any thread.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include "ScriptingAPI/CoreModuleValueTypes.h"

namespace TweenKeys
{
#define ZELKO_TWEEN_KEY(IDENTIFIER, TEXT, MEANING) inline constexpr char IDENTIFIER[] = TEXT;
#define ZELKO_TWEEN_EASING(IDENTIFIER, NUMBER, TEXT)
#define ZELKO_TWEEN_LOOP(IDENTIFIER, NUMBER, TEXT)
#include "Game/Tween/TweenKeys.inc"
#undef ZELKO_TWEEN_LOOP
#undef ZELKO_TWEEN_EASING
#undef ZELKO_TWEEN_KEY
}

enum class TweenEasing : int32_t
{
#define ZELKO_TWEEN_KEY(IDENTIFIER, TEXT, MEANING)
#define ZELKO_TWEEN_EASING(IDENTIFIER, NUMBER, TEXT) IDENTIFIER = NUMBER,
#define ZELKO_TWEEN_LOOP(IDENTIFIER, NUMBER, TEXT)
#include "Game/Tween/TweenKeys.inc"
#undef ZELKO_TWEEN_LOOP
#undef ZELKO_TWEEN_EASING
#undef ZELKO_TWEEN_KEY
};

enum class TweenLoop : int32_t
{
#define ZELKO_TWEEN_KEY(IDENTIFIER, TEXT, MEANING)
#define ZELKO_TWEEN_EASING(IDENTIFIER, NUMBER, TEXT)
#define ZELKO_TWEEN_LOOP(IDENTIFIER, NUMBER, TEXT) IDENTIFIER = NUMBER,
#include "Game/Tween/TweenKeys.inc"
#undef ZELKO_TWEEN_LOOP
#undef ZELKO_TWEEN_EASING
#undef ZELKO_TWEEN_KEY
};

enum TweenNameKind
{
    kTweenNameKey,
    kTweenNameEasing,
    kTweenNameLoop
};

struct TweenNameEntry
{
    TweenNameKind kind;
    const char* text;
    int32_t number; // easings and loops
    const char* meaning; // keys
};

// Every text of the key table, in its order, for the data builder and the documentation.
std::span<const TweenNameEntry> GetTweenNameTable();

// A number outside the table is linear (easings) or no loop (loop kinds).
TweenEasing TweenEasingFromNumber(int32_t number);
TweenLoop TweenLoopFromNumber(int32_t number);
// Names compare without regard to case; false when the table has no such name.
bool TweenEasingFromName(std::u16string_view name, TweenEasing& easing);
bool TweenLoopFromName(std::u16string_view name, TweenLoop& loop);

// The eased value between start and end at fraction t of [0, 1]; exact at t = 0 and t = 1 for
// every easing but punch, which leaves start at both ends and swings toward end in between.
float EvaluateTweenEasing(TweenEasing easing, float start, float end, float t);
// The two halves of EvaluateTweenEasing, for values of several components eased along one
// fraction: the share of the way at t (already clamped to [0, 1]) depends on t alone, so it is
// computed once and applied to each component.
float TweenEasingShare(TweenEasing easing, float t);
inline float TweenEasedValue(TweenEasing easing, float start, float end, float t, float share)
{
    if (t >= 1.0f && easing != TweenEasing::Punch)
        return end;
    return start + (end - start) * share;
}

// The point of the Catmull-Rom spline through the nodes at fraction t, clamped to [0, 1]: node n
// at n / (N - 1), the first and last nodes doubled as their own outer control points. One node
// gives that node at every fraction; no nodes give the zero vector (callers check first).
ZelkoEngine::Vector3 TweenPathPoint(std::span<const ZelkoEngine::Vector3> nodes, float t);

// The shortest signed turn, in degrees within (-180, 180], that takes from to to.
float TweenShortestAngle(float from, float to);
