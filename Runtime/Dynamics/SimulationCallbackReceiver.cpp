#include "Runtime/Dynamics/SimulationCallbackReceiver.h"

physkit::PxFilterFlags PhysicsFilterShader(physkit::PxFilterObjectAttributes, physkit::PxFilterData, physkit::PxFilterObjectAttributes,
                                           physkit::PxFilterData, physkit::PxPairFlags& pairFlags, const void*, physkit::PxU32)
{
    pairFlags = 0;
    return 0;
}

void DispatchSimulationCallbacks(PhysicsManager&)
{
}

void RemoveStalePairs(PhysicsManager&)
{
}
