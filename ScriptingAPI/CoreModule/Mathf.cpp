/*
 * Holds the parts of the math library that depend on runtime state, plus the half-to-even
 * rounding. Epsilon is filled by the class initializer and read through GetEpsilon, which the
 * inline Approximately relies on. The short smoothing overloads add the frame time and an
 * unlimited speed, then hand over to the inline full versions. Random keeps no state here and
 * forwards each draw to an internal call.
 */
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

#include <atomic>

#define CORE_MODULE "ZelkoEngine.CoreModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        // The text spells out the managed parameter types, so the C++ signature beside it has to
        // agree: System.Single with float, System.Int32 with int32_t.
        ManagedInternalCall<float(float, float)> s_RandomRange("ZelkoEngine.Random::Range(System.Single,System.Single)");
        ManagedInternalCall<int32_t(int32_t, int32_t)> s_RandomRangeInt(
            "ZelkoEngine.Random::RandomRangeInt(System.Int32,System.Int32)");
        ManagedInternalCall<float()> s_RandomValue("ZelkoEngine.Random::get_value()");
    }

    // Stays 0 until StaticInitialize runs. Read too early, it would make Approximately(0, 0)
    // false, because the test becomes 0 < 0.
    float Mathf::Epsilon = 0.0f;

    void Mathf::StaticInitialize()
    {
        using ZelkoEngineInternal::FloatLimits;
        // FloatLimits is a managed class too, so it is initialized before its statics are read.
        EnsureManagedClassInitialized(&FloatLimits::s_ManagedClass);
        // Where denormals are flushed to zero, the smallest denormal would act as 0, so the
        // smallest normal value is used.
        Epsilon = FloatLimits::FlushToZeroEnabled ? FloatLimits::MinNormal : FloatLimits::MinDenormal;
    }

    // Managed code reaches a static field only after the class's initializer ran; compiled code
    // makes that check at the read.
    float Mathf::GetEpsilon()
    {
        // State 2 skips the initializer call. The acquire load keeps the read of Epsilon from
        // moving ahead of this test.
        if (s_ManagedClass.staticInitState.load(std::memory_order_acquire) != 2)
            EnsureManagedClassInitialized(&s_ManagedClass);
        return Epsilon;
    }

    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2 and -3.5 gives -4.
    // NaN fails the sign test, falls to the last line and stays NaN; infinities come back
    // unchanged.
    double Mathf::RoundHalfToEven(float f)
    {
        // The width matters for the added 0.5: the float just below 0.5 plus 0.5 would round up to
        // 1 in single precision, but stays below 1 in double.
        const double d = static_cast<double>(f);
        const double integer = std::trunc(d);
        const double fraction = d - integer;
        const bool even = std::fmod(integer, 2.0) == 0.0;
        if (f >= 0.0f)
        {
            if (fraction == 0.5)
                return even ? integer : integer + 1.0;
            return std::floor(d + 0.5);
        }
        if (fraction == -0.5)
            return even ? integer : integer - 1.0;
        return std::ceil(d - 0.5);
    }

    float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime)
    {
        // An infinite speed makes the change limit infinite, so the clamp has no effect. The
        // velocity is both read and written, so the caller keeps it from one call to the next.
        return SmoothDamp(current, target, velocity, smoothTime, std::numeric_limits<float>::infinity(), Time::get_deltaTime());
    }

    // The full version aims at current plus the shortest turn: from 350 to 10 the turn is 20 and
    // the target becomes 370, so the result can pass 360.
    float Mathf::SmoothDampAngle(float current, float target, float& velocity, float smoothTime)
    {
        return SmoothDampAngle(current, target, velocity, smoothTime, std::numeric_limits<float>::infinity(),
                               Time::get_deltaTime());
    }

    float Random::Range(float min, float max) { return s_RandomRange(min, max); }
    int32_t Random::RandomRangeInt(int32_t min, int32_t max) { return s_RandomRangeInt(min, max); }
    float Random::get_value() { return s_RandomValue(); }
}

using namespace ZelkoEngine;

#define PUBLIC kManagedMethodPublic
// The cast selects one overload, as the address of an overloaded name is ambiguous without a
// target type.
#define OVERLOAD(NAME, SIGNATURE) ZELKO_METHOD_NAMED(static_cast<SIGNATURE>(&Self::NAME), #NAME, PUBLIC)

// MinInt, MaxInt and ClampInt are registered as Min, Max and Clamp, so managed callers see them as
// overloads of the float versions.
ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::Mathf, CORE_MODULE, "ZelkoEngine", "Mathf", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract | kManagedTypeAttrSealed)
    ZELKO_STATIC_FIELD(Self::Epsilon, "Epsilon", kManagedFieldPublic)
    ZELKO_STATIC_INITIALIZER(&Self::StaticInitialize)
    ZELKO_METHOD(Sin, PUBLIC) ZELKO_METHOD(Cos, PUBLIC) ZELKO_METHOD(Asin, PUBLIC) ZELKO_METHOD(Acos, PUBLIC)
    ZELKO_METHOD(Atan2, PUBLIC) ZELKO_METHOD(Pow, PUBLIC) ZELKO_METHOD(Sqrt, PUBLIC) ZELKO_METHOD(Abs, PUBLIC)
    ZELKO_METHOD(Min, PUBLIC) ZELKO_METHOD(Max, PUBLIC)
    ZELKO_METHOD_NAMED(&Self::MinInt, "Min", PUBLIC) ZELKO_METHOD_NAMED(&Self::MaxInt, "Max", PUBLIC)
    ZELKO_METHOD(Ceil, PUBLIC) ZELKO_METHOD(Floor, PUBLIC) ZELKO_METHOD(FloorToInt, PUBLIC)
    ZELKO_METHOD(Round, PUBLIC) ZELKO_METHOD(RoundToInt, PUBLIC) ZELKO_METHOD(Sign, PUBLIC)
    ZELKO_METHOD(Clamp, PUBLIC) ZELKO_METHOD_NAMED(&Self::ClampInt, "Clamp", PUBLIC) ZELKO_METHOD(Clamp01, PUBLIC)
    ZELKO_METHOD(Lerp, PUBLIC) ZELKO_METHOD(Approximately, PUBLIC) ZELKO_METHOD(Repeat, PUBLIC)
    ZELKO_METHOD(PingPong, PUBLIC) ZELKO_METHOD(DeltaAngle, PUBLIC)
    OVERLOAD(SmoothDamp, float (*)(float, float, float&, float, float, float))
    OVERLOAD(SmoothDamp, float (*)(float, float, float&, float))
    OVERLOAD(SmoothDampAngle, float (*)(float, float, float&, float, float, float))
    OVERLOAD(SmoothDampAngle, float (*)(float, float, float&, float))
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::Random, CORE_MODULE, "ZelkoEngine", "Random", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract | kManagedTypeAttrSealed)
    OVERLOAD(Range, float (*)(float, float))
    OVERLOAD(Range, int32_t (*)(int32_t, int32_t))
    ZELKO_METHOD(RandomRangeInt, kManagedMethodPrivate)
    ZELKO_METHOD(get_value, PUBLIC | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()
#undef OVERLOAD
#undef PUBLIC
