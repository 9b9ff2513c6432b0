#include "Game/Gameplay/ContactZones/ContactZones.h"
#include <cmath>
#include "Game/Gameplay/ContactZones/BoosterStep.h"
#include "Game/Gameplay/ContactZones/ContactZonesHelpers.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::HasTag;
using Gameplay::RequiredComponentOf;
using namespace ContactZonesHelpers;

BoosterStep ComputeBoosterStep(Vector3 d, float maxSpeedAlong, float maxSpeedAgainst, Vector3 v, float mass)
{
    BoosterStep step{};
    const Vector3 a{std::fabs(d.x) * v.x, std::fabs(d.y) * v.y, std::fabs(d.z) * v.z};
    const float m = Length(a);
    const float sumD = d.x + d.y + d.z;
    const float sumA = a.x + a.y + a.z;
    // Each sign is +1, -1 or not a number (a zero sum), which equals nothing.
    const float sd = sumD / std::fabs(sumD);
    const float sa = sumA / std::fabs(sumA);
    const bool along = sd == sa;
    if (along && m < 10.0f)
    {
        step.force = Scaled(d, 10.0f - mass);
        step.push = true;
    }
    else if (!along && m > 0.0f)
    {
        step.force = Scaled(d, m - mass);
        step.push = true;
    }
    float limit = -1.0f;
    if (along && m > maxSpeedAlong)
        limit = maxSpeedAlong;
    else if (!along && m > maxSpeedAgainst)
        limit = maxSpeedAgainst;
    step.velocity = v;
    if (limit >= 0.0f)
    {
        if (a.x != 0.0f)
            step.velocity.x = v.x / std::fabs(a.x) * limit;
        if (a.y != 0.0f)
            step.velocity.y = v.y / std::fabs(a.y) * limit;
        if (a.z != 0.0f)
            step.velocity.z = v.z / std::fabs(a.z) * limit;
        step.changed = true;
    }
    return step;
}
