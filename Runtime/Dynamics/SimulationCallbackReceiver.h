#pragma once
// Contacts and triggers: the scene's pair filter, the receiver that turns the kit's reports into
// records inside fetchResults, and the dispatch of the trigger, collision and joint messages after
// the step's write-back. Records name colliders and bodies by instance ID, so an object destroyed
// between the fetch and the dispatch is skipped, never reached. The touching trigger pairs live in
// two ordered maps keyed by the pair's kit shapes: the stay map (pairs one of whose game objects
// handles "OnTriggerStay") and the other map; an entry ends marked removed and is erased at the end
// of the step. Main thread only, except the pair filter, which runs inside the step.
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/StlAllocator.h"
#include "Runtime/Utilities/DynamicArray.h"

#include <map>

typedef int32_t InstanceID;
class Collider;
class PhysicsManager;
class Rigidbody;

struct ContactPointRecord
{
    InstanceID colliders[2];
    Vector3f position;
    Vector3f normal;
    float separation;
};

// One reported contact pair; side 0 and side 1 as the kit reported them.
struct CollisionRecord
{
    uint32_t events = 0;
    // False while the record is delivered to side 0, true while delivered to side 1.
    bool flipped = false;
    InstanceID bodies[2] = {0, 0};
    InstanceID colliders[2] = {0, 0};
    Vector3f impulse;
    Vector3f relativeVelocity;
    dynamic_array<ContactPointRecord> points{kMemPhysics};
};

struct TriggerReport
{
    uint32_t status;
    InstanceID trigger;
    InstanceID other;
};

struct TriggerPairEntry
{
    bool removed = false;
    InstanceID trigger = 0;
    InstanceID other = 0;
};

typedef std::pair<const physkit::PxShape*, const physkit::PxShape*> TriggerPairKey;
typedef std::map<TriggerPairKey, TriggerPairEntry, std::less<TriggerPairKey>,
                 StlAllocator<std::pair<const TriggerPairKey, TriggerPairEntry>, kMemPhysicsId> >
    TriggerPairMap;

// What the receiver collects during a step and what outlives it: the trigger pair maps.
struct PhysicsContacts
{
    dynamic_array<TriggerReport> triggerReports{kMemPhysics};
    dynamic_array<CollisionRecord> collisionRecords{kMemPhysics};
    // Emptied point arrays of delivered records, handed to the next step's records so a step
    // with the same contacts allocates nothing.
    dynamic_array<dynamic_array<ContactPointRecord>> spareContactPoints{kMemPhysics};
    dynamic_array<InstanceID> brokenJoints{kMemPhysics};
    TriggerPairMap stayPairs;
    TriggerPairMap otherPairs;
    dynamic_array<TriggerPairKey> stayPairsRemoved{kMemPhysics};
    dynamic_array<TriggerPairKey> otherPairsRemoved{kMemPhysics};

    void Clear();
    void RemoveColliderPairs(const Collider& collider);
    void RemoveBodyPairs(const Rigidbody& body);
    void OnColliderHandlesTriggerStay(const Collider& collider);
    void OnBodyHandlesTriggerStay(const Rigidbody& body);
};

class SimulationCallbackReceiver : public physkit::PxSimulationEventCallback
{
public:
    explicit SimulationCallbackReceiver(PhysicsManager& manager) : m_Manager(manager) {}
    PhysicsManager& GetManager() const { return m_Manager; }

    void onConstraintBreak(physkit::PxConstraintInfo* constraints, physkit::PxU32 count) override;
    void onWake(physkit::PxActor**, physkit::PxU32) override {}
    void onSleep(physkit::PxActor**, physkit::PxU32) override {}
    void onContact(const physkit::PxContactPairHeader& header, const physkit::PxContactPair* pairs, physkit::PxU32 count) override;
    void onTrigger(physkit::PxTriggerPair* pairs, physkit::PxU32 count) override;

private:
    PhysicsManager& m_Manager;
};

physkit::PxFilterFlags PhysicsFilterShader(physkit::PxFilterObjectAttributes attributes0, physkit::PxFilterData filterData0,
                                           physkit::PxFilterObjectAttributes attributes1, physkit::PxFilterData filterData1,
                                           physkit::PxPairFlags& pairFlags, const void* constantBlock, physkit::PxU32 constantBlockSize);
// Both colliders (resolved by instance ID) exist and the first ignores the second.
bool IsPairIgnoredByFilterData(const physkit::PxFilterData& a, const physkit::PxFilterData& b);

// Deletes the current receiver, makes one bound to the manager and registers it with the scene.
void ReplaceSimulationCallbackReceiver(PhysicsManager& manager);
// The messages of the last step; the trigger pairs that ended.
void DispatchSimulationCallbacks(PhysicsManager& manager);
void RemoveStalePairs(PhysicsManager& manager);
// The managed "Collision" of a record as the side the record is being delivered to sees it (the
// flipped flag); null when the physics module's managed classes are absent.
struct ManagedObject;
ManagedObject* CreateScriptingCollision(const CollisionRecord& record);
// Sends a trigger message to both sides and to their bodies' game objects.
void SendTriggerMessage(Collider& a, Collider& b, const struct MessageDefinition& message);
