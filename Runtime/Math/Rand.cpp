/*
 * Draws integers from a range, seeds and reads a four-lane generator, and holds one shared
 * generator seeded from the clock by a registered init callback.
 */
#include "Runtime/Math/Rand.h"
#include <ctime>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

int32_t Rand::RangeInt(int32_t min, int32_t max)
{
    // Unsigned arithmetic keeps the span from overflowing, even from INT32_MIN to INT32_MAX. max
    // is excluded either way: (5, 2) yields 5, 4 or 3. Equal bounds draw nothing.
    const uint32_t umin = static_cast<uint32_t>(min);
    const uint32_t umax = static_cast<uint32_t>(max);
    if (min < max)
        return static_cast<int32_t>(umin + Get() % (umax - umin));
    if (max < min)
        return static_cast<int32_t>(umin - Get() % (umin - umax));
    return min;
}

void Random4::Seed(uint32_t seed)
{
    for (int i = 0; i < 4; ++i)
    {
        // Each lane copies the state of a scalar Rand with its own seed.
        const Rand r(seed + 367u * static_cast<uint32_t>(i));
        x[i] = r.x;
        y[i] = r.y;
        z[i] = r.z;
        w[i] = r.w;
    }
}

void Random4::Get(uint32_t out[4])
{
    Float4Ops::StoreBits(out, GetLanes());
}

Vector4f Random4::GetFloat()
{
    float lanes[4];
    Float4Ops::Store(lanes, GetFloatLanes());
    return Vector4f(lanes[0], lanes[1], lanes[2], lanes[3]);
}

namespace
{
Rand s_ScriptingRand;

void SeedScriptingRand(void*)
{
    s_ScriptingRand.SetSeed(static_cast<uint32_t>(time(nullptr)));
}

InitCleanupRegistry::Node s_ScriptingRandNode;
RegisterInitCleanup s_ScriptingRandRegistration(s_ScriptingRandNode, &SeedScriptingRand, nullptr, 0);
}

Rand& GetScriptingRand()
{
    return s_ScriptingRand;
}
