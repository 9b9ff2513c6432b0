#include "Runtime/Dynamics/FastCooker.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Logging/LogAssert.h"

physkit::PxCooking* CreateFastCooker(physkit::PxFoundation* foundation)
{
    if (foundation == nullptr)
    {
        WarningString("Could not initialize FastCooker because PxFoundation is null.");
        return nullptr;
    }
    physkit::PxTolerancesScale scale;
    scale.length = 1.0f;
    scale.mass = 1000.0f;
    scale.speed = 10.0f;
    physkit::PxCookingParams params(scale);
    params.targetPlatform = 3;
    params.skinWidth = 0.025f;
    params.areaTestEpsilon = 0.06f;
    params.suppressTriangleMeshRemapTable = false;
    params.buildTriangleAdjacencies = false;
    params.meshPreprocessParams = 0;
    params.meshCookingHint = 1;
    params.meshWeldTolerance = 0.0f;
    params.meshSizePerformanceTradeOff = 0.55f;
    return physkit::PxCreateCooking(physkit::PX_PHYSICS_VERSION, *foundation, params);
}

void ReleaseFastCooker(physkit::PxCooking*& cooking)
{
    if (cooking != nullptr)
        cooking->release();
    cooking = nullptr;
}
