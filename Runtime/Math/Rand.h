#pragma once
#include <cstdint>
#include <cstring>
#include "Runtime/Math/Float4.h"
#include "Runtime/Math/Vector4.h"

// Marsaglia xorshift128 generator (shifts 11, 8, 19) with the engine's seeding rule. Not locked:
// one generator is advanced by one thread at a time (its owner, or the main thread for the
// scripting generator).
class Rand
{
public:
    uint32_t x, y, z, w;

    explicit Rand(uint32_t seed = 0) { SetSeed(seed); }

    void SetSeed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }

    uint32_t Get()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // In [0, 1] with both ends reachable.
    float GetFloat() { return static_cast<float>(Get() & 0x7FFFFFu) * 1.19209304e-7f; }
    // t * min + (1 - t) * max for the drawn t: t = 1 gives min and t = 0 gives max.
    float Range(float min, float max)
    {
        const float t = GetFloat();
        const float value = t * min + (1.0f - t) * max;
        // Rounding can step just past an end, up to infinity for ends near the largest float.
        const float low = min < max ? min : max;
        const float high = min < max ? max : min;
        return value < low ? low : (value > high ? high : value);
    }
    // In [min, max) (or (max, min] when max < min); equal bounds return min without drawing.
    int32_t RangeInt(int32_t min, int32_t max);
};

// Four xorshift128 generators stepped side by side on the four-wide type's 32-bit integer lanes;
// element i of each group belongs to generator i, and lane i of a draw is what generator i alone
// would give. Threading as for Rand.
class Random4
{
public:
    uint32_t x[4], y[4], z[4], w[4];

    // Generator i is seeded as Rand::SetSeed(seed + 367·i).
    void Seed(uint32_t seed);
    void Get(uint32_t out[4]);
    Vector4f GetFloat();

    // One step of all four generators in body Ops; the new w words, as integer lanes.
    template<class Ops = Float4Ops>
    typename Ops::Type GetLanes()
    {
        const typename Ops::Type oldX = Ops::LoadBits(x);
        const typename Ops::Type oldW = Ops::LoadBits(w);
        const typename Ops::Type t = Ops::Xor(oldX, Ops::template ShiftLeftBits<11>(oldX));
        const typename Ops::Type next =
            Ops::Xor(Ops::Xor(oldW, Ops::template ShiftRightBits<19>(oldW)), Ops::Xor(t, Ops::template ShiftRightBits<8>(t)));
        std::memcpy(x, y, sizeof(x));
        std::memcpy(y, z, sizeof(y));
        std::memcpy(z, w, sizeof(z));
        Ops::StoreBits(w, next);
        return next;
    }
    // One draw in [0, 1] per lane, as Rand::GetFloat gives it: the low 23 bits over 8388607.
    template<class Ops = Float4Ops>
    typename Ops::Type GetFloatLanes()
    {
        static constexpr uint32_t kMantissa[4] = {0x7FFFFFu, 0x7FFFFFu, 0x7FFFFFu, 0x7FFFFFu};
        const typename Ops::Type bits = Ops::And(GetLanes<Ops>(), Ops::LoadBits(kMantissa));
        return Ops::Mul(Ops::IntBitsToFloat(bits), Ops::Splat(1.19209304e-7f));
    }
};

// The process-wide generator behind the scripting API's random functions, seeded once from the
// calendar time by the start-up initialisers and never reseeded.
Rand& GetScriptingRand();
