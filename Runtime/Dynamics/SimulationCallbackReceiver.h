#pragma once
// The receiver of the kit scene's simulation events and the pair filter of the scene. Contact and
// trigger reports are not delivered yet: the receiver is bound to its manager and the dispatch
// after a step has nothing to send, every pair of shapes collides. Main thread only.
#include "Platform/PhysicsKit/PhysicsKit.h"

class PhysicsManager;

class SimulationCallbackReceiver : public physkit::PxSimulationEventCallback
{
public:
    explicit SimulationCallbackReceiver(PhysicsManager& manager) : m_Manager(manager) {}
    PhysicsManager& GetManager() const { return m_Manager; }

private:
    PhysicsManager& m_Manager;
};

physkit::PxFilterFlags PhysicsFilterShader(physkit::PxFilterObjectAttributes attributes0, physkit::PxFilterData filterData0,
                                           physkit::PxFilterObjectAttributes attributes1, physkit::PxFilterData filterData1,
                                           physkit::PxPairFlags& pairFlags, const void* constantBlock, physkit::PxU32 constantBlockSize);

// Deletes the current receiver, makes one bound to the manager and registers it with the scene.
void ReplaceSimulationCallbackReceiver(PhysicsManager& manager);
// The messages of the last step; the trigger pairs that ended.
void DispatchSimulationCallbacks(PhysicsManager& manager);
void RemoveStalePairs(PhysicsManager& manager);
