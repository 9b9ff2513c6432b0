// Internal calls of the managed Random class: one step each of the engine-wide scripting
// generator (none for an empty integer range). All static, main thread only.
#include "Runtime/Math/Rand.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
float Random_get_value()
{
    return GetScriptingRand().GetFloat();
}

float Random_Range(float a, float b)
{
    return GetScriptingRand().Range(a, b);
}

int32_t Random_RandomRangeInt(int32_t min, int32_t max)
{
    return GetScriptingRand().RangeInt(min, max);
}
}

void Register_Random_get_value()
{
    RegisterInternalCall("ZelkoEngine.Random::get_value", &Random_get_value);
}

void Register_Random_Range()
{
    RegisterInternalCall("ZelkoEngine.Random::Range", &Random_Range);
}

void Register_Random_RandomRangeInt()
{
    RegisterInternalCall("ZelkoEngine.Random::RandomRangeInt", &Random_RandomRangeInt);
}
