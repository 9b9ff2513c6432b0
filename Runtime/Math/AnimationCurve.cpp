/*
 * Evaluates, edits and resamples keyframed curves of floats, vectors and quaternions; one set of
 * templates works component by component through CurveValue. Evaluate and EvaluateClamp first try
 * the segment held in a cache. On a miss they deal with times outside the keys, find the two keys
 * around the time and store that segment as cubic coefficients for the next calls. Segments that
 * use weights bypass the cache and solve a Bézier per component. The searches rely on ascending
 * key times, and a cached segment does not notice changed keys: it stays in use until ResetCache
 * clears it or another segment replaces it.
 */
#include "Runtime/Math/AnimationCurve.h"
#include <algorithm>

namespace
{
// Default handle length as a fraction of the segment. With both handles at one third the Bézier
// abscissa is linear in its parameter, so a weighted segment then gives the same curve as the
// Hermite form.
const float kOneThird = BitsAsFloat(0x3EAAAAABu);
const float kInfinity = __builtin_huge_valf();

// Component access for the three value types; steps (+∞ slopes) hold per component, except for
// quaternions, whose four components hold together.
template<class T>
struct CurveValue;

// The primary template is declared but not defined, so using a curve of a type without a
// specialization here fails to compile.
template<>
struct CurveValue<float>
{
    static constexpr int kCount = 1;
    static constexpr bool kStepAllComponents = false;
    static float& Get(float& v, int) { return v; }
    static float Get(const float& v, int) { return v; }
    static float Zero() { return 0.0f; }
};

template<>
struct CurveValue<Vector3f>
{
    static constexpr int kCount = 3;
    static constexpr bool kStepAllComponents = false;
    static float& Get(Vector3f& v, int i) { return v[i]; }
    static float Get(const Vector3f& v, int i) { return v[i]; }
    static Vector3f Zero() { return Vector3f(0.0f, 0.0f, 0.0f); }
};

template<>
struct CurveValue<Quaternionf>
{
    static constexpr int kCount = 4;
    // Holding some components of a rotation while interpolating the others would give a rotation
    // that belongs to neither key, so one stepped component holds all four.
    static constexpr bool kStepAllComponents = true;
    static float& Get(Quaternionf& v, int i) { return v[i]; }
    static float Get(const Quaternionf& v, int i) { return v[i]; }
    static Quaternionf Zero() { return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f); }
};

template<class T>
T Filled(float f)
{
    T v = CurveValue<T>::Zero();
    for (int i = 0; i < CurveValue<T>::kCount; ++i)
        CurveValue<T>::Get(v, i) = f;
    return v;
}

template<class T>
bool IsNonFiniteValue(const T& v)
{
    for (int i = 0; i < CurveValue<T>::kCount; ++i)
        if (IsNonFinite(CurveValue<T>::Get(v, i)))
            return true;
    return false;
}

// Per component: does the segment from lhs to rhs hold the lhs value in component i?
template<class T>
void StepMask(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, bool step[4])
{
    // Only +∞ marks a step; −∞ does not match. Either side of the segment is enough: the left
    // key's outSlope or the right key's inSlope.
    typedef CurveValue<T> V;
    bool any = false;
    for (int i = 0; i < V::kCount; ++i)
    {
        step[i] = V::Get(lhs.outSlope, i) == kInfinity || V::Get(rhs.inSlope, i) == kInfinity;
        any = any || step[i];
    }
    if (V::kStepAllComponents)
        for (int i = 0; i < V::kCount; ++i)
            step[i] = any;
}

template<class T>
bool IsWeightedSegment(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    // Only the two sides that face the segment count. A left key with just the In bit and a right
    // key with just the Out bit leave the segment unweighted.
    return (lhs.weightedMode & kWeightedModeOut) != 0 || (rhs.weightedMode & kWeightedModeIn) != 0;
}

// Takes the root of the magnitude, since the logarithm has no negative arguments, and puts the
// sign back: −8 gives −exp(ln 8 / 3) = −2. Zero returns early because it has no finite logarithm.
float CubeRoot(float v)
{
    if (v == 0.0f)
        return 0.0f;
    const float r = std::exp(std::log(Abs(v)) / 3.0f);
    return v < 0.0f ? -r : r;
}

bool InUnitRange(float u)
{
    // NaN fails both comparisons, so an unusable root is rejected here and the solver goes on to
    // its next candidate or its fallback.
    return u >= 0.0f && u <= 1.0f;
}

// Slope between two keys' values over their time difference; 0 where the keys are too close in
// time to give a finite slope.
float SafeSlope(float dv, float dt)
{
    if (Abs(dt) <= 0.00001f)
        return 0.0f;
    const float s = dv / dt;
    return IsFinite(s) ? s : 0.0f;
}
}

template<class T>
KeyframeTpl<T>::KeyframeTpl(float inTime, const T& inValue)
    : time(inTime), value(inValue), inSlope(CurveValue<T>::Zero()), outSlope(CurveValue<T>::Zero()),
      weightedMode(kWeightedModeNone), inWeight(Filled<T>(kOneThird)), outWeight(Filled<T>(kOneThird))
{
}

template<class T>
void CurveSegmentCache<T>::Invalidate()
{
    // With the start at +∞ and the end at −∞, no time can satisfy time <= t < timeEnd. Index 0
    // remains usable as a search hint.
    index = 0;
    time = kInfinity;
    timeEnd = -kInfinity;
    for (T& c : coeff)
        c = CurveValue<T>::Zero();
}

float SolveBezierParameter(float x, float p1, float p2)
{
    // The end of the parameter range nearer to x, returned when rounding leaves no root inside [0,
    // 1].
    const float fallback = x < 0.5f ? 0.0f : 1.0f;
    // Expands the abscissa to a·u³ + b·u² + c·u = x. The branches below drop to a lower degree
    // when the leading coefficient is nearly zero, because each solution divides by it. Both
    // handles at one third give p1 = 1/3, p2 = 2/3, hence a = 0, b = 0, c = 1 and simply u = x.
    const float a = 3.0f * p1 - 3.0f * p2 + 1.0f;
    const float b = 3.0f * p2 - 6.0f * p1;
    const float c = 3.0f * p1;
    if (Abs(a) > 0.001f)
    {
        // Substituting u = p + w removes the square term and leaves w³ + 3r·w − 2q = 0. The sign
        // of d = q² + r³ then tells how many real roots there are.
        const float p = -b / (3.0f * a);
        const float q = p * p * p + (c * b + 3.0f * a * x) / (6.0f * a * a);
        const float r = c / (3.0f * a) - p * p;
        const float d = q * q + r * r * r;
        // One real root, or coinciding ones: the closed form with two cube roots gives it
        // directly.
        if (d >= 0.0f)
        {
            const float sd = Sqrt(d);
            const float u = p + CubeRoot(q + sd) + CubeRoot(q - sd);
            return InUnitRange(u) ? u : fallback;
        }
        // Three distinct real roots. Here q² − d equals −r³, which is positive because d is
        // negative. The roots lie a third of a turn apart (2.0943952 is 2π/3), and the first one
        // inside [0, 1] is taken.
        const float rho = Sqrt(q * q - d);
        const float theta = std::atan2(Sqrt(-d), q);
        const float k = 2.0f * CubeRoot(rho);
        const float candidates[3] = {
            p + k * std::cos(theta / 3.0f), p + k * std::cos(theta / 3.0f + 2.0943952f), p + k * std::cos(theta / 3.0f - 2.0943952f)};
        for (float u : candidates)
            if (InUnitRange(u))
                return u;
        return fallback;
    }
    if (Abs(b) > 0.001f)
    {
        // Quadratic b·u² + c·u − x = 0, trying the root with −s first. For p1 = 0, p2 = 1/3, x =
        // 0.25: b = 1, c = 0, s = 1, so u0 = −0.5 is rejected and u1 = 0.5 is returned.
        const float s = Sqrt(c * c + 4.0f * b * x);
        const float u0 = (-c - s) / (2.0f * b);
        if (InUnitRange(u0))
            return u0;
        const float u1 = (s - c) / (2.0f * b);
        return InUnitRange(u1) ? u1 : fallback;
    }
    if (Abs(c) > 0.001f)
        return x / c;
    return 0.0f;
}

float BezierInterpolate(float x, float y1, float m1, float w1, float y2, float m2, float w2)
{
    // Finds the parameter at which the curve reaches abscissa x, then evaluates the ordinate
    // there. Slopes are per unit of x, so m1·w1 is the rise of the left handle over its length w1;
    // the right handle is measured back from 1.
    const float u = SolveBezierParameter(x, w1, 1.0f - w2);
    const float v = 1.0f - u;
    return v * v * v * y1 + 3.0f * u * v * v * (y1 + m1 * w1) + 3.0f * u * u * v * (y2 - m2 * w2) + u * u * u * y2;
}

template<class T>
AnimationCurveTpl<T>::AnimationCurveTpl()
    : m_Curve(kMemDynamicArray), m_PreInfinity(kCurveWrapClamp), m_PostInfinity(kCurveWrapClamp), m_RotationOrder(kOrderZXY)
{
}

template<class T>
AnimationCurveTpl<T>* AnimationCurveTpl<T>::CreateFromKeys(const KeyframeType* keys, size_t count)
{
    AnimationCurveTpl* curve = new AnimationCurveTpl();
    curve->AssignAndSort(keys, keys + count);
    return curve;
}

template<class T>
void AnimationCurveTpl<T>::Delete(AnimationCurveTpl* curve)
{
    if (curve == nullptr)
        return;
    curve->m_Curve.clear_dealloc();
    delete curve;
}

template<class T>
void AnimationCurveTpl<T>::Assign(const KeyframeType* begin, const KeyframeType* end)
{
    m_Curve.assign(begin, end);
    // Dropping bad keys must come before the sort in AssignAndSort: a NaN time would break the
    // strict ordering that std::sort requires.
    RemoveNonFiniteKeys();
    ResetCache();
}

template<class T>
void AnimationCurveTpl<T>::AssignAndSort(const KeyframeType* begin, const KeyframeType* end)
{
    Assign(begin, end);
    // std::sort is not stable, so keys that share a time may end up in either order.
    std::sort(m_Curve.begin(), m_Curve.end(), [](const KeyframeType& a, const KeyframeType& b) { return a.time < b.time; });
    ResetCache();
}

template<class T>
int AnimationCurveTpl<T>::AddKey(const KeyframeType& newKey)
{
    // A copy: the key may be one of this curve's own, which the insertion moves.
    const KeyframeType key = newKey;
    // The caches are cleared even when the key is then refused with −1.
    ResetCache();
    KeyframeType* position = std::lower_bound(m_Curve.begin(), m_Curve.end(), key.time,
        [](const KeyframeType& k, float time) { return k.time < time; });
    if (position != m_Curve.end() && !(position->time > key.time))
        return -1;
    // Kept as an index because reserve may move the storage and leave position dangling.
    const size_t index = static_cast<size_t>(position - m_Curve.begin());
    // Doubling keeps repeated additions cheap; size + 1 covers the empty array, where twice a
    // capacity of 0 would still be 0.
    if (m_Curve.size() == m_Curve.capacity())
        m_Curve.reserve(std::max(m_Curve.capacity() * 2, m_Curve.size() + 1));
    m_Curve.insert(m_Curve.begin() + index, key);
    return static_cast<int>(index);
}

// Removes the half-open range [first, last). The indices are not checked, so callers keep 0 <=
// first <= last <= key count.
template<class T>
void AnimationCurveTpl<T>::EraseKeys(int first, int last)
{
    ResetCache();
    m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
}

template<class T>
void AnimationCurveTpl<T>::ScaleTime(float factor)
{
    // Slopes are value per time, so they shrink as time stretches: with factor 2, a key at time 2
    // with slope 3 moves to time 4 with slope 1.5, and the values reached are the same. Infinite
    // step slopes stay infinite, and weights need no change because they are fractions of the
    // segment. The factor must be positive: zero would divide by zero and a negative one would
    // reverse the key order.
    for (KeyframeType& k : m_Curve)
    {
        k.time *= factor;
        for (int i = 0; i < CurveValue<T>::kCount; ++i)
        {
            CurveValue<T>::Get(k.inSlope, i) /= factor;
            CurveValue<T>::Get(k.outSlope, i) /= factor;
        }
    }
    ResetCache();
}

template<class T>
void AnimationCurveTpl<T>::RemoveNonFiniteKeys()
{
    // Compacts in place: out never gets ahead of the key being read, so no unread key is
    // overwritten. Slopes are not tested, since an infinite slope is a valid step marker.
    KeyframeType* out = m_Curve.begin();
    for (const KeyframeType& k : m_Curve)
        if (!IsNonFinite(k.time) && !IsNonFiniteValue(k.value))
            *out++ = k;
    m_Curve.resize_uninitialized(static_cast<size_t>(out - m_Curve.begin()));
}

template<class T>
void AnimationCurveTpl<T>::AssignExternalKeys(KeyframeType* keys, size_t count)
{
    m_Curve.AssignExternal(keys, count, count);
}

template<class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    if (m_Curve.empty())
        return std::pair<float, float>(kInfinity, -kInfinity);
    return std::pair<float, float>(m_Curve.front().time, m_Curve.back().time);
}

namespace
{
int ToScriptingWrapMode(int stored)
{
    // Cases 0 to 2 are the CurveWrapMode values. 3 is not in that enum but still has its own
    // result, and unknown values are reported like clamp.
    switch (stored)
    {
        case 0: return 4;
        case 1: return 2;
        case 2: return 8;
        case 3: return 0;
        default: return 8;
    }
}
}

template<class T>
int AnimationCurveTpl<T>::GetPreInfinity() const
{
    return ToScriptingWrapMode(m_PreInfinity);
}

template<class T>
int AnimationCurveTpl<T>::GetPostInfinity() const
{
    return ToScriptingWrapMode(m_PostInfinity);
}

template<class T>
void AnimationCurveTpl<T>::SetConstantCache(Cache& c, float time, float timeEnd, const T& value)
{
    // With three zero coefficients the cubic yields value at every time in the range, so held ends
    // are served by the ordinary cache hit. The index is left alone and still serves as a hint for
    // the next search.
    c.time = time;
    c.timeEnd = timeEnd;
    c.coeff[0] = c.coeff[1] = c.coeff[2] = CurveValue<T>::Zero();
    c.coeff[3] = value;
}

namespace
{
template<class T>
T EvaluateCubic(const CurveSegmentCache<T>& c, float t)
{
    // Horner evaluation from the segment's start. c.time already includes any wrap offset, so t is
    // passed in unwrapped.
    const float u = t - c.time;
    T result;
    for (int i = 0; i < CurveValue<T>::kCount; ++i)
    {
        CurveValue<T>::Get(result, i) = ((CurveValue<T>::Get(c.coeff[0], i) * u + CurveValue<T>::Get(c.coeff[1], i)) * u +
            CurveValue<T>::Get(c.coeff[2], i)) * u + CurveValue<T>::Get(c.coeff[3], i);
    }
    return result;
}

// time folded into [first, first + span); a zero span has only the one time.
float RepeatTime(float t, float first, float span)
{
    if (span <= 0.0f)
        return first;
    // floor rounds towards −∞, so times before first also land inside: first 0, span 2 and t =
    // −0.5 give −0.5 + 2 = 1.5. Rounding can still put the result on first + span.
    return first + ((t - first) - span * std::floor((t - first) / span));
}
}

template<class T>
bool AnimationCurveTpl<T>::EvaluateWithoutSearch(const Cache& c, float t, T& out) const
{
    // The number of keys is checked first, so a single key answers for any time without reading
    // the cache. A false result means at least two keys, which is why callers may then read
    // front() and back() directly.
    const size_t n = m_Curve.size();
    if (n == 1)
        out = m_Curve[0].value;
    else if (c.time <= t && t < c.timeEnd)
        out = EvaluateCubic(c, t);
    else if (n == 0)
        out = CurveValue<T>::Zero();
    else
        return false;
    return true;
}

template<class T>
T AnimationCurveTpl<T>::EvaluateCached(Cache& c, int lhs, int rhs, float t, float timeOffset) const
{
    // A weighted segment is not a cubic in time, so it cannot be stored as coefficients. c keeps
    // its previous contents, and the unwrapped t is passed on because EvaluateWithoutCache wraps
    // it itself.
    if (IsWeightedSegment(m_Curve[lhs], m_Curve[rhs]))
        return EvaluateWithoutCache(t);
    BuildSegmentCache(c, lhs, rhs, timeOffset);
    return EvaluateCubic(c, t);
}

template<class T>
T AnimationCurveTpl<T>::Evaluate(float t, Cache* givenCache)
{
    Cache& c = givenCache != nullptr ? *givenCache : cache;
    T trivial;
    if (EvaluateWithoutSearch(c, t, trivial))
        return trivial;
    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    // Keys borrowed through AssignExternalKeys are not filtered, so the end times may be
    // non-finite and the wrap arithmetic would have no meaning.
    if (IsNonFinite(first) || IsNonFinite(last))
        return CurveValue<T>::Zero();

    float w = t;
    if (t >= last)
    {
        // Repeat folds t into the key range. With keys from 0 to 2, t = 5 gives w = 1; the clamp
        // catches rounding just past either end.
        if (m_PostInfinity == kCurveWrapRepeat)
            w = Clamp(RepeatTime(t, first, last - first), first, last);
        else if (m_PostInfinity == kCurveWrapClamp)
        {
            SetConstantCache(c, last, kInfinity, m_Curve.back().value);
            return m_Curve.back().value;
        }
        else
            return EvaluateWithoutCache(t);
    }
    else if (t < first)
    {
        if (m_PreInfinity == kCurveWrapRepeat)
            w = RepeatTime(t, first, last - first);
        else if (m_PreInfinity == kCurveWrapClamp)
        {
            // The held range starts 1000 before t, so later calls at somewhat earlier times still
            // hit. With first = 2 and t = −1 it covers [−1001, 2); an earlier time simply rebuilds
            // it.
            SetConstantCache(c, t - 1000.0f, first, m_Curve.front().value);
            return m_Curve.front().value;
        }
        else
            return EvaluateWithoutCache(t);
    }

    int lhs, rhs;
    FindIndexForSampling(c, w, lhs, rhs);
    // The offset t − w places the cached segment in the current lap. For keys 0 to 2 and t = 5 it
    // is 4, so following times in that segment hit the cache without being wrapped again.
    return EvaluateCached(c, lhs, rhs, t, t - w);
}

template<class T>
T AnimationCurveTpl<T>::EvaluateClamp(float t, Cache* givenCache)
{
    // Uses a cache separate from Evaluate's, because held end values stored there would be wrong
    // for a curve that repeats.
    Cache& c = givenCache != nullptr ? *givenCache : clampCache;
    T trivial;
    if (EvaluateWithoutSearch(c, t, trivial))
        return trivial;
    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    // The last key's own time goes on to the search, which returns that key as both ends; the
    // cubic is then read at u = 0 and gives its value.
    if (t > last)
    {
        SetConstantCache(c, last, kInfinity, m_Curve.back().value);
        return m_Curve.back().value;
    }
    if (t < first)
    {
        SetConstantCache(c, t - 1000.0f, first, m_Curve.front().value);
        return m_Curve.front().value;
    }
    int lhs, rhs;
    FindIndexForSampling(c, t, lhs, rhs);
    return EvaluateCached(c, lhs, rhs, t, 0.0f);
}

template<class T>
T AnimationCurveTpl<T>::EvaluateSegmentValue(const KeyframeType& lhs, const KeyframeType& rhs, float t) const
{
    // Infinite slopes make the interpolated components meaningless, so stepped ones are
    // overwritten with the left key's value afterwards.
    T v = IsWeightedSegment(lhs, rhs) ? WeightedInterpolate(lhs, rhs, t) : HermiteInterpolate(lhs, rhs, t);
    bool step[4];
    StepMask(lhs, rhs, step);
    for (int i = 0; i < CurveValue<T>::kCount; ++i)
        if (step[i])
            CurveValue<T>::Get(v, i) = CurveValue<T>::Get(lhs.value, i);
    return v;
}

template<class T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float t) const
{
    const size_t n = m_Curve.size();
    if (n == 0)
        return CurveValue<T>::Zero();
    if (n == 1)
        return m_Curve[0].value;
    int lhs, rhs;
    // The curve's own cache is only read here, for its index as a search hint; nothing is stored.
    FindIndexForSampling(cache, WrapTime(t), lhs, rhs);
    return EvaluateSegmentValue(m_Curve[lhs], m_Curve[rhs], WrapTime(t));
}

template<class T>
float AnimationCurveTpl<T>::WrapTime(float t) const
{
    if (m_Curve.empty())
        return t;
    const float begin = m_Curve.front().time;
    const float end = m_Curve.back().time;
    int mode;
    // Both end times count as inside the range and come back unchanged.
    if (t < begin)
        mode = m_PreInfinity;
    else if (t > end)
        mode = m_PostInfinity;
    else
        return t;

    const float span = end - begin;
    if (mode == kCurveWrapClamp || span <= 0.0f)
        return t < begin ? begin : end;
    if (mode == kCurveWrapPingPong)
    {
        // d is the distance from the turning point within a double-length lap, so equal distances
        // on both sides give the same time. With keys 0 to 2, t = 3 gives d = 1 and t = 5 gives d
        // = −1, and both return 1.
        const float d = (t - begin) - 2.0f * span * std::floor((t - begin) / (2.0f * span)) - span;
        return begin + (span - Abs(d));
    }
    return RepeatTime(t, begin, span);
}

template<class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& c, float t, int& lhs, int& rhs) const
{
    const int n = static_cast<int>(m_Curve.size());
    // Playback usually moves a little at a time, so up to three segments on from the hint, or back
    // from it, are tried before the binary search. With keys at 0, 1, 2, 3, 4, hint 1 and t = 2.5,
    // the second forward step finds 2.5 < 3 and returns keys 2 and 3.
    const int h = c.index;
    // A hint left over from other keys may lie outside the array: it is then no hint.
    if (h != -1 && h >= 0 && h < n)
    {
        if (m_Curve[h].time < t)
        {
            for (int i = 0; i < 3; ++i)
                if (h + i + 1 < n && t < m_Curve[h + i + 1].time)
                {
                    lhs = h + i;
                    rhs = std::min(lhs + 1, n - 1);
                    return;
                }
        }
        else
        {
            for (int i = 0; i < 3; ++i)
                if (h - i >= 0 && m_Curve[h - i].time <= t)
                {
                    lhs = h - i;
                    rhs = std::min(lhs + 1, n - 1);
                    return;
                }
        }
    }

    // Binary search for the first key later than t; the key before it starts the segment. At or
    // after the last key, both indices become n − 1.
    int start = 0;
    int count = n;
    while (count > 0)
    {
        const int half = count / 2;
        const int middle = start + half;
        if (t < m_Curve[middle].time)
            count = half;
        else
        {
            start = middle + 1;
            count -= half + 1;
        }
    }
    // A time before the first key (possible through rounding in the wrap) samples the first
    // segment instead of reading before the array.
    lhs = std::max(start - 1, 0);
    rhs = std::min(lhs + 1, n - 1);
}

template<class T>
void AnimationCurveTpl<T>::BuildSegmentCache(Cache& c, int lhsIndex, int rhsIndex, float timeOffset) const
{
    typedef CurveValue<T> V;
    const KeyframeType& lhs = m_Curve[lhsIndex];
    const KeyframeType& rhs = m_Curve[rhsIndex];
    // Both bounds are shifted into the caller's unwrapped time, while the coefficients below
    // depend only on the distance from the left key.
    c.time = lhs.time + timeOffset;
    c.timeEnd = rhs.time + timeOffset;
    c.index = lhsIndex;

    // The lower bound keeps the divisions finite when both indices name the same key or two keys
    // share a time.
    const float dx = FloatMax(rhs.time - lhs.time, 0.0001f);
    const float inverseDx2 = 1.0f / (dx * dx);
    bool step[4];
    StepMask(lhs, rhs, step);
    for (int i = 0; i < V::kCount; ++i)
    {
        // Coefficients of the Hermite cubic in seconds from the left key. For values 0 and 4, flat
        // slopes and dx = 2 they are −1, 3, 0, 0: the midpoint u = 1 gives 2 and the end u = 2
        // gives 4.
        const float dy = V::Get(rhs.value, i) - V::Get(lhs.value, i);
        const float m1 = V::Get(lhs.outSlope, i);
        const float m2 = V::Get(rhs.inSlope, i);
        if (step[i])
        {
            V::Get(c.coeff[0], i) = V::Get(c.coeff[1], i) = V::Get(c.coeff[2], i) = 0.0f;
        }
        else
        {
            V::Get(c.coeff[0], i) = ((m1 * dx + m2 * dx - dy - dy) * inverseDx2) / dx;
            V::Get(c.coeff[1], i) = inverseDx2 * (3.0f * dy - 2.0f * m1 * dx - m2 * dx);
            V::Get(c.coeff[2], i) = m1;
        }
        V::Get(c.coeff[3], i) = V::Get(lhs.value, i);
    }
}

template<class T>
T AnimationCurveTpl<T>::HermiteInterpolate(const KeyframeType& lhs, const KeyframeType& rhs, float t)
{
    typedef CurveValue<T> V;
    // Slopes are scaled by dx because the basis works on s from 0 to 1. Keys at one time give s =
    // 0 and so the left value. Step slopes are not handled here; EvaluateSegmentValue does that.
    const float dx = rhs.time - lhs.time;
    const float s = dx != 0.0f ? (t - lhs.time) / dx : 0.0f;
    const float s2 = s * s, s3 = s2 * s;
    T result;
    for (int i = 0; i < V::kCount; ++i)
    {
        const float m1 = dx != 0.0f ? dx * V::Get(lhs.outSlope, i) : 0.0f;
        const float m2 = dx != 0.0f ? dx * V::Get(rhs.inSlope, i) : 0.0f;
        V::Get(result, i) = (2.0f * s3 - 3.0f * s2 + 1.0f) * V::Get(lhs.value, i) + (s3 - 2.0f * s2 + s) * m1 +
            (s3 - s2) * m2 + (3.0f * s2 - 2.0f * s3) * V::Get(rhs.value, i);
    }
    return result;
}

template<class T>
T AnimationCurveTpl<T>::WeightedInterpolate(const KeyframeType& lhs, const KeyframeType& rhs, float t)
{
    typedef CurveValue<T> V;
    const float dx = rhs.time - lhs.time;
    if (dx == 0.0f)
        return lhs.value;
    const float x = (t - lhs.time) / dx;
    T result;
    for (int i = 0; i < V::kCount; ++i)
    {
        // A side whose bit is not set ignores its stored weight and uses one third. Weights are
        // per component, so each component solves for its own Bézier parameter.
        const float w1 = (lhs.weightedMode & kWeightedModeOut) ? V::Get(lhs.outWeight, i) : kOneThird;
        const float w2 = (rhs.weightedMode & kWeightedModeIn) ? V::Get(rhs.inWeight, i) : kOneThird;
        V::Get(result, i) = BezierInterpolate(x, V::Get(lhs.value, i), dx * V::Get(lhs.outSlope, i), w1,
            V::Get(rhs.value, i), dx * V::Get(rhs.inSlope, i), w2);
    }
    return result;
}

template<class T>
void AnimationCurveTpl<T>::SmoothTangent(int index, float bias)
{
    typedef CurveValue<T> V;
    const int n = static_cast<int>(m_Curve.size());
    if (n < 2 || index < 0 || index >= n)
        return;
    KeyframeType& key = m_Curve[index];
    if (index == 0 || index == n - 1)
    {
        // The end keys take the slope towards their one neighbour; neighbours at the same time give
        // no finite slope and leave a flat tangent.
        const KeyframeType& a = m_Curve[index == 0 ? 0 : n - 2];
        const KeyframeType& b = m_Curve[index == 0 ? 1 : n - 1];
        for (int i = 0; i < V::kCount; ++i)
        {
            const float s = SafeSlope(V::Get(b.value, i) - V::Get(a.value, i), b.time - a.time);
            V::Get(key.inSlope, i) = s;
            V::Get(key.outSlope, i) = s;
        }
        // Only the weight facing the neighbour is reset. weightedMode is left as it is, so a side
        // marked weighted then behaves like an unweighted one.
        if (index == 0)
            key.outWeight = Filled<T>(kOneThird);
        else
            key.inWeight = Filled<T>(kOneThird);
    }
    else
    {
        const KeyframeType& previous = m_Curve[index - 1];
        const KeyframeType& next = m_Curve[index + 1];
        for (int i = 0; i < V::kCount; ++i)
        {
            // Blends the slopes to both neighbours: bias 0 averages them, 1 takes only the
            // previous and −1 only the next. With sp = 2, sn = 4 and bias 0.5 the result is 1.5 +
            // 1 = 2.5.
            const float sp = SafeSlope(V::Get(key.value, i) - V::Get(previous.value, i), key.time - previous.time);
            const float sn = SafeSlope(V::Get(next.value, i) - V::Get(key.value, i), next.time - key.time);
            float s = (1.0f + bias) * 0.5f * sp + (1.0f - bias) * 0.5f * sn;
            if (!IsFinite(s))
                s = 0.0f;
            V::Get(key.inSlope, i) = s;
            V::Get(key.outSlope, i) = s;
        }
        key.inWeight = Filled<T>(kOneThird);
        key.outWeight = Filled<T>(kOneThird);
    }
    ResetCache();
}

template<class T>
void AnimationCurveTpl<T>::SmoothAllTangents()
{
    // The order does not matter, since each call reads only times and values and writes slopes and
    // weights.
    for (int i = 0; i < GetKeyCount(); ++i)
        SmoothTangent(i, 0.0f);
}

template<class T>
void AnimationCurveTpl<T>::MakeSegmentLinear(int index)
{
    typedef CurveValue<T> V;
    if (index < 0 || index + 1 >= GetKeyCount())
        return;
    // Only the two slopes facing each other change. When both equal the slope of the chord, the
    // square and cubic terms vanish and the Hermite segment is a straight line. The caches are not
    // touched here.
    KeyframeType& a = m_Curve[index];
    KeyframeType& b = m_Curve[index + 1];
    const float dt = a.time - b.time;
    for (int i = 0; i < V::kCount; ++i)
    {
        // Keys at one time (a resampled key appended twice) have no slope between them.
        const float s = dt != 0.0f ? (V::Get(a.value, i) - V::Get(b.value, i)) / dt : 0.0f;
        V::Get(a.outSlope, i) = s;
        V::Get(b.inSlope, i) = s;
    }
}

template<class T>
void AnimationCurveTpl<T>::MakeAllSegmentsLinear()
{
    for (int i = 0; i + 1 < GetKeyCount(); ++i)
        MakeSegmentLinear(i);
}

template<class T>
bool AnimationCurveTpl<T>::HasWeightedKeys() const
{
    // Fewer than two keys form no segment, so their weights have no effect. With more keys this
    // can be true although no segment is weighted, for example when only the first key's In bit is
    // set.
    if (m_Curve.size() <= 1)
        return false;
    for (const KeyframeType& k : m_Curve)
        if (k.weightedMode != kWeightedModeNone)
            return true;
    return false;
}

template<class T>
bool AnimationCurveTpl<T>::ResampleWeightedSegments(AnimationCurveTpl& destination, float sampleRate)
{
    const int n = GetKeyCount();
    if (n < 2)
        return false;
    bool converting = false;
    // destination must be a different curve: its keys are cleared below while this curve's keys
    // are still being read.
    dynamic_array<KeyframeType>& out = destination.m_Curve;
    for (int i = 0; i + 1 < n; ++i)
    {
        const KeyframeType p = m_Curve[i];
        const KeyframeType q = m_Curve[i + 1];
        if (IsWeightedSegment(p, q))
        {
            if (!converting)
            {
                // The first weighted segment starts the conversion. Until then destination is
                // untouched, which lets a false result leave it unchanged; now the keys before
                // this segment are copied as they are.
                out.clear();
                for (int k = 0; k < i; ++k)
                    out.push_back(m_Curve[k]);
            }
            // Two weighted segments in a row add their shared key twice, once as the end of one
            // and once as the start of the next.
            out.push_back(KeyframeType(p.time, p.value));
            // Rounds the key times to the nearest sample and keeps only the samples strictly
            // between them. For times 0 and 1 at rate 4, j runs from 1 to 3, giving 0.25, 0.5 and
            // 0.75. A segment shorter than two samples gets none and becomes one straight line.
            const int firstSample = static_cast<int>(std::floor(p.time * sampleRate + 0.5f)) + 1;
            const int lastSample = static_cast<int>(std::floor(q.time * sampleRate + 0.5f)) - 1;
            for (int j = firstSample; j <= lastSample; ++j)
            {
                const float time = static_cast<float>(j) / sampleRate;
                out.push_back(KeyframeType(time, Evaluate(time)));
                // Links the key just added to the one before it, so this must follow each
                // push_back.
                destination.MakeSegmentLinear(destination.GetKeyCount() - 2);
            }
            out.push_back(KeyframeType(q.time, q.value));
            destination.MakeSegmentLinear(destination.GetKeyCount() - 2);
            converting = true;
        }
        else if (converting)
            out.push_back(q);
    }
    // MakeSegmentLinear and the direct writes to out leave the destination's caches alone, so they
    // are cleared once at the end.
    if (converting)
        destination.ResetCache();
    return converting;
}

template<class T>
void AnimationCurveTpl<T>::ResetCache()
{
    cache.Invalidate();
    clampCache.Invalidate();
}

// The member definitions live in this source file, so these instantiations are what other sources
// link against. Another value type needs a CurveValue specialization, a line here and a matching
// extern declaration in the header.
template struct KeyframeTpl<float>;
template struct KeyframeTpl<Vector3f>;
template struct KeyframeTpl<Quaternionf>;
template struct CurveSegmentCache<float>;
template struct CurveSegmentCache<Vector3f>;
template struct CurveSegmentCache<Quaternionf>;
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
