/*
 * Fills one set of cooking parameters and uses it to create the cooking object, which the caller
 * owns and gives back through ReleaseFastCooker.
 */
#include "Runtime/Dynamics/FastCooker.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Logging/LogAssert.h"

physkit::PxCookingParams MakeCookingParams(physkit::PxU32 meshCookingHint)
{
    physkit::PxTolerancesScale scale;
    scale.length = 1.0f;
    scale.mass = 1000.0f;
    scale.speed = 10.0f;
    physkit::PxCookingParams params(scale);
    params.targetPlatform = 3;
    // With length 1 this gives 0.025, and the area epsilon 0.06; a length of 2 would give 0.05 and
    // 0.24, as area grows with the square.
    params.skinWidth = 0.025f * scale.length;
    params.areaTestEpsilon = 0.06f * scale.length * scale.length;
    params.suppressTriangleMeshRemapTable = false;
    params.buildTriangleAdjacencies = false;
    params.meshPreprocessParams = 0;
    params.meshCookingHint = meshCookingHint;
    params.meshWeldTolerance = 0.0f;
    params.meshSizePerformanceTradeOff = 0.55f;
    return params;
}

physkit::PxCooking* CreateFastCooker(physkit::PxFoundation* foundation)
{
    if (foundation == nullptr)
    {
        WarningString("Could not initialize FastCooker because PxFoundation is null.");
        return nullptr;
    }
    return physkit::PxCreateCooking(physkit::PX_PHYSICS_VERSION, *foundation, MakeCookingParams(1));
}

// Clears the caller's own pointer through the reference, so a second call does nothing.
void ReleaseFastCooker(physkit::PxCooking*& cooking)
{
    if (cooking != nullptr)
        cooking->release();
    cooking = nullptr;
}
