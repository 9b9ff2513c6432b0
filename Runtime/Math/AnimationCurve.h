#pragma once
#include <cstdint>
#include <utility>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

// Bits of Keyframe::weightedMode.
enum WeightedMode
{
    kWeightedModeNone = 0,
    kWeightedModeIn = 1,
    kWeightedModeOut = 2,
    kWeightedModeBoth = 3
};

// Stored wrap modes of m_PreInfinity / m_PostInfinity.
enum CurveWrapMode
{
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2
};

// One key of a curve of T (float, Vector3f or Quaternionf); every T field is per component and
// weightedMode is shared by the components. Stored as a raw record in this field order.
template<class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;
    int32_t weightedMode;
    T inWeight;
    T outWeight;

    KeyframeTpl() = default;
    // Zero slopes, no weights in use, both weights 1/3.
    KeyframeTpl(float inTime, const T& inValue);
};

typedef KeyframeTpl<float> Keyframe;

// One segment of a curve as a cubic placed on the time axis: the value at t in [time, timeEnd) is
// ((c0·u + c1)·u + c2)·u + c3 with u = t − time. index is the segment's left key, the next
// search's starting point (-1: none). An empty cache (index 0, time +∞) covers no time.
template<class T>
struct CurveSegmentCache
{
    int32_t index;
    float time;
    float timeEnd;
    T coeff[4];

    CurveSegmentCache() { Invalidate(); }
    void Invalidate();
};

// Keyframed curve of T: cubic Hermite segments between keys, Bézier segments where keys carry
// weights, and wrap modes before the first and after the last key. Keys stay in ascending time.
// Evaluation writes the cache it uses (the curve's own when none is given), so a curve evaluated
// from several threads needs a cache per caller; changing the curve is single-threaded.
template<class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> KeyframeType;
    typedef CurveSegmentCache<T> Cache;

    Cache cache;
    Cache clampCache;
    dynamic_array<KeyframeType> m_Curve;
    int32_t m_PreInfinity;
    int32_t m_PostInfinity;
    int32_t m_RotationOrder;

    AnimationCurveTpl();

    // A heap curve (clamp modes, rotation order 4) with the finite keys, sorted; Delete(null) is
    // allowed.
    static AnimationCurveTpl* CreateFromKeys(const KeyframeType* keys, size_t count);
    static void Delete(AnimationCurveTpl* curve);

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const KeyframeType& GetKey(int index) const { return m_Curve[index]; }
    KeyframeType& GetKey(int index) { return m_Curve[index]; }

    // Copies keys given in time order and drops the non-finite ones.
    void Assign(const KeyframeType* begin, const KeyframeType* end);
    void AssignAndSort(const KeyframeType* begin, const KeyframeType* end);
    // The key's index, or -1 (keys unchanged) when a key of that time exists.
    int AddKey(const KeyframeType& key);
    void EraseKeys(int first, int last);
    void ScaleTime(float factor);
    void RemoveNonFiniteKeys();
    // Borrows keys owned by the caller without copying; the caches are left as they are.
    void AssignExternalKeys(KeyframeType* keys, size_t count);

    // (first key's time, last key's time), or (+∞, −∞) without keys.
    std::pair<float, float> GetRange() const;
    // The wrap modes in the scripting API's numbering.
    int GetPreInfinity() const;
    int GetPostInfinity() const;

    T Evaluate(float t, Cache* cache = nullptr);
    // Holds the end values whatever the wrap modes.
    T EvaluateClamp(float t, Cache* cache = nullptr);
    T EvaluateWithoutCache(float t) const;
    float WrapTime(float t) const;
    void FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const;
    void BuildSegmentCache(Cache& cache, int lhs, int rhs, float timeOffset) const;
    static T HermiteInterpolate(const KeyframeType& lhs, const KeyframeType& rhs, float t);
    static T WeightedInterpolate(const KeyframeType& lhs, const KeyframeType& rhs, float t);

    void SmoothTangent(int index, float bias);
    void SmoothAllTangents();
    void MakeSegmentLinear(int index);
    void MakeAllSegmentsLinear();
    bool HasWeightedKeys() const;
    // Replaces weighted segments by keys sampled at sampleRate with linear slopes; false (and
    // destination unchanged) when the curve has no weighted segment.
    bool ResampleWeightedSegments(AnimationCurveTpl& destination, float sampleRate);
    void ResetCache();

private:
    T EvaluateSegmentValue(const KeyframeType& lhs, const KeyframeType& rhs, float t) const;
    // A single key's value, a hit in c, or zero for an empty curve: true when out is set.
    bool EvaluateWithoutSearch(const Cache& c, float t, T& out) const;
    T EvaluateCached(Cache& c, int lhs, int rhs, float t, float timeOffset) const;
    static void SetConstantCache(Cache& c, float time, float timeEnd, const T& value);
};

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

// Cubic Bézier through (0, y1), (w1, y1 + m1·w1), (1 − w2, y2 − m2·w2), (1, y2), at abscissa x.
float BezierInterpolate(float x, float y1, float m1, float w1, float y2, float m2, float w2);
// u in [0, 1] with X(u) = x for the Bézier abscissa with inner control points p1, p2.
float SolveBezierParameter(float x, float p1, float p2);

extern template struct KeyframeTpl<float>;
extern template struct KeyframeTpl<Vector3f>;
extern template struct KeyframeTpl<Quaternionf>;
extern template struct CurveSegmentCache<float>;
extern template struct CurveSegmentCache<Vector3f>;
extern template struct CurveSegmentCache<Quaternionf>;
extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;
