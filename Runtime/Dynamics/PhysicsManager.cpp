/*
 * Holds the physics settings and drives the kit's scene from them: it loads and applies the
 * settings, carries transform changes into bodies and colliders, runs a step, and writes the
 * resulting poses back to the transforms. A step first syncs transforms and waits for pending
 * work, then stores the old poses of interpolating bodies, simulates, writes poses back, and
 * finally dispatches callbacks. Between steps, UpdateInterpolation places interpolating transforms
 * for display and ResetInterpolatedTransforms returns them to the actors' poses. The paths that
 * write poses to transforms afterwards clear the change bits this raises, since the next sync
 * would otherwise read the kit's own output as a user's move.
 */
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/CompletionTask.h"
#include "Runtime/Dynamics/ContactMessages.h"
#include "Runtime/Dynamics/FastCooker.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsKitConversions.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SimulationCallbackReceiver.h"
#include "Runtime/JobSystem/JobRanges.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/ScriptFieldRowForms.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformWorldSpace.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

RTTI PhysicsManager::s_TypeRecord;
// Starts above the generation a new manager's empty order claims, so its first write-back reads the lists.
uint64_t PhysicsManager::s_BodyOrderGeneration = 1;

namespace
{
// Equals the number of bits in one row of the collision matrix, because each row is a 32-bit mask
// with one bit per layer.
constexpr int kLayerCount = 32;
constexpr int kMaxSolverIterations = 255;
constexpr int kMinInterpolationJobItems = 256;

// Brings a stored count into 1 to 255: 0 and -3 both become 1, 6 stays 6, and 300 becomes 255.
int ClampSolverIterations(int value)
{
    return value <= 0 ? 1 : (value > kMaxSolverIterations ? kMaxSolverIterations : value);
}

// Switching interest off never builds a hierarchy (the transform may be on its way out).
bool GetInterestAccess(Transform& transform, bool on, TransformAccess& access)
{
    access = on ? transform.GetTransformAccess() : transform.GetTransformAccessNoSync();
    // False tells the caller there is no hierarchy to record interest in, so it returns without
    // touching the dispatch.
    return access.hierarchy != nullptr;
}

// Gives null for an access without a hierarchy, and SyncBodiesOfBatch skips such entries.
Transform* TransformOfAccess(const TransformAccess& access)
{
    return access.hierarchy != nullptr ? access.hierarchy->transforms[access.index] : nullptr;
}

// The change systems a step's own write-back must not feed back into the kit.
const PhysicsChangeSystem kWriteBackSystems[] = {kColliderChangeScale, kColliderChangeTR, kBodyChangeT, kBodyChangeR};

void ClearChanges(const PhysicsChangeSystem* systems, int count)
{
    const uint64_t mask = GetPhysicsChangeSystemMask(systems, count);
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    // An empty mask or a missing dispatch means there are no recorded changes to drop.
    if (mask != 0 && dispatch != nullptr)
        dispatch->ClearChanged(mask);
}

// The interpolation preparation: each job stores the current poses of its range of records.
struct InterpolationPreparation
{
    // One pointer per entry of the interpolation list. The array is a separate allocation that
    // belongs to this struct, and FreeInterpolationPreparation releases both.
    RigidbodyInterpolationInfo** records;
    // Job n works on ranges[n] alone, so the array's length bounds how many jobs one preparation
    // can use.
    JobRange ranges[16];
};

// Runs on job threads while Simulate goes on. The jobs need no lock among themselves because each
// writes only the records of its own range and merely reads the actors' poses.
void PrepareInterpolationRange(void* userData, unsigned job)
{
    InterpolationPreparation& data = *static_cast<InterpolationPreparation*>(userData);
    const JobRange& range = data.ranges[job];
    for (int64_t i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
    {
        RigidbodyInterpolationInfo& record = *data.records[i];
        // Cleared for each record before the mode is looked at, so a record that was disabled
        // takes part again from the next prepared step on.
        record.disabled = 0;
        physkit::PxRigidDynamic* actor = record.body->GetActor();
        // Extrapolation starts from the current pose and the velocities, so only interpolating
        // bodies need the pose from before the step.
        if (record.body->GetInterpolation() != Rigidbody::kInterpolate || actor == nullptr)
            continue;
        const physkit::PxTransform pose = actor->getGlobalPose();
        record.position = FromKit(pose.p);
        record.rotation = FromKit(pose.q);
    }
}

// Passed to ScheduleJobForEach along with the jobs, which makes the job system the owner of the
// data once they are scheduled. The array is released first because its address is stored in the
// struct.
void FreeInterpolationPreparation(void* userData)
{
    InterpolationPreparation* data = static_cast<InterpolationPreparation*>(userData);
    FreeWithLabel(data->records, kMemTempJobAlloc);
    FreeWithLabel(data, kMemTempJobAlloc);
}

// Places one interpolating body between its previous and current pose, or ahead of the current
// one by its velocities.
void InterpolateBody(RigidbodyInterpolationInfo& record, float fraction, float elapsed)
{
    Rigidbody& body = *record.body;
    physkit::PxRigidDynamic* actor = body.GetActor();
    Transform* transform = body.GetGameObjectPtr() != nullptr ? body.GetGameObject().GetTransformPtr() : nullptr;
    // A sleeping body keeps the pose that was last written to its transform, so there is nothing
    // to blend.
    if (record.disabled != 0 || actor == nullptr || transform == nullptr || actor->isSleeping())
        return;
    const physkit::PxTransform pose = actor->getGlobalPose();
    const Vector3f current = FromKit(pose.p);
    const Quaternionf currentRotation = FromKit(pose.q);
    if (body.GetInterpolation() == Rigidbody::kExtrapolate)
    {
        // Moves straight on from the current pose: at x = 4 with a velocity of 3 per second and
        // 0.01 seconds elapsed, the transform is placed at x = 4.03.
        const Vector3f position = current + FromKit(actor->getLinearVelocity()) * elapsed;
        const Vector3f w = FromKit(actor->getAngularVelocity());
        const float speed = Magnitude(w);
        Quaternionf q;
        // The axis is found by dividing by the speed, so a body that hardly turns skips this and
        // keeps the identity rotation that q was constructed with.
        if (speed > 1e-5f)
        {
            // A quaternion holds half the turned angle. With w = (0, 2, 0) and 0.01 seconds
            // elapsed, the turn is 0.02 radians and half is 0.01; scaling w by sin(0.01) / 2 gives
            // the vector part (0, sin 0.01, 0).
            const float half = speed * elapsed * 0.5f;
            const Vector3f axis = w * (std::sin(half) / speed);
            q = Quaternionf(axis.x, axis.y, axis.z, std::cos(half));
            const float length = Magnitude(q);
            q = length < 1e-5f ? Quaternionf() : q * (1.0f / length);
        }
        // The extra turn is multiplied on the left because the angular velocity is given in world
        // space.
        transform->SetPositionAndRotation(position, q * currentRotation);
    }
    else if (body.GetInterpolation() == Rigidbody::kInterpolate)
    {
        // Fraction 0 gives the pose from before the step and 1 the current one. With a previous x
        // of 2, a current x of 4 and a fraction of 0.25, the result is 4 * 0.25 + 2 * 0.75 = 2.5.
        const Vector3f position = current * fraction + record.position * (1.0f - fraction);
        transform->SetPositionAndRotation(position, Slerp(record.rotation, currentRotation, fraction));
    }
}
}

// SetDefaults covers the settings that Reset also restores; the broad phase and the world's bounds
// and subdivisions are set separately here so that Reset leaves them alone. The default material
// and the callback receiver are installed only when the kit is running.
PhysicsManager::PhysicsManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_DefaultMaterialObject(nullptr),
      m_LayerCollisionMatrix(kMemPhysics),
      m_SceneQuery(*this),
      m_FastCooker(nullptr),
      m_PendingWork(kMemPhysics),
      m_EnabledColliderCounts(kMemPhysics),
      m_Contacts(ZELKO_NEW(PhysicsContacts, kMemPhysics)()),
      m_WriteBackOrder(kMemPhysics),
      m_WriteBackOrderGeneration(0)
{
    SetDefaults();
    m_BroadphaseType = 0;
    m_WorldBounds = AABB(Vector3f::zero, Vector3f(250.0f, 250.0f, 250.0f));
    m_WorldSubdivisions = 8;
    m_FastCooker = CreateFastCooker(GetKitFoundation());
    if (IsPhysicsKitStarted())
    {
        ApplyDefaultMaterial();
        ReplaceSimulationCallbackReceiver(*this);
    }
}

// The contacts and the cooker were both created by the constructor and have no other owner.
PhysicsManager::~PhysicsManager()
{
    ZELKO_DELETE(m_Contacts, kMemPhysics);
    ReleaseFastCooker(m_FastCooker);
}

void PhysicsManager::SetDefaults()
{
    m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    m_SleepThreshold = 0.005f;
    m_DefaultContactOffset = 0.01f;
    m_BounceThreshold = 2.0f;
    m_QueriesHitTriggers = true;
    m_EnableAdaptiveForce = false;
    m_DefaultSolverIterations = 6;
    m_DefaultSolverVelocityIterations = 1;
    m_LayerCollisionMatrix.clear();
    // All bits set means that each layer collides with each other layer, itself included. The
    // clear before it makes the resize fill all 32 rows again instead of keeping edited ones.
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
    m_ContactsGeneration = 1;
    m_QueriesHitBackfaces = false;
    m_AutoSimulation = true;
    m_LastSimulationTime = 0.0;
    m_LastSimulationStep = 0.0f;
    m_AutoSyncTransforms = true;
    m_IsSimulating = false;
    m_ClothInterCollisionDistance = 0.0f;
    m_ClothInterCollisionStiffness = 0.0f;
    m_ClothInterCollisionSettingsToggle = false;
    m_ContactPairsMode = 0;
}

void PhysicsManager::Reset()
{
    Super::Reset();
    if (!IsPhysicsKitStarted())
        return;
    // The broad phase and the world bounds keep their values: they only take effect with a new scene.
    SetDefaults();
    // The reference is emptied before ApplyDefaultMaterial runs, as that method resolves it again
    // and would otherwise put the old material's values back.
    m_DefaultMaterial = PPtr<PhysicMaterial>();
    ApplyDefaultMaterial();
    m_Contacts->Clear();
}

void PhysicsManager::CleanupBeforeDestroy()
{
    // The entries belong to their bodies and colliders; they are only unlinked.
    while (!m_InterpolationList.IsEmpty())
        m_InterpolationList.First()->RemoveFromList();
    // Each pass unlinks the first node, so the loop ends when the list is empty and no iterator
    // has to survive a removal.
    for (List& list : m_BodyDepthLists)
        while (!list.IsEmpty())
            list.First()->RemoveFromList();
    // The write-back array caches pointers taken from these lists, so emptying them has to count
    // as a change of order.
    OnBodyOrderChanged();
    while (!m_DeferredMeshWarnings.IsEmpty())
        m_DeferredMeshWarnings.First()->RemoveFromList();
    // When another manager is already the current one, the callback is left in place, because
    // removing it here would take it away from that manager.
    if (GetPhysicsManager() == this || GetPhysicsManager() == nullptr)
        RemoveSimulationCallback();
    Super::CleanupBeforeDestroy();
}

void PhysicsManager::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    // Transfer reads gravity and the bounce threshold straight into the fields, without going
    // through a setter, so the scene only learns the loaded values here.
    if (physkit::PxScene* scene = GetKitScene())
    {
        scene->setGravity(ToKit(m_Gravity));
        scene->setBounceThresholdVelocity(m_BounceThreshold);
    }
    if (GetPhysicsManager() != nullptr)
        ApplyDefaultMaterial();
}

template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    // The order of the transfers is the stored layout, for writing as well as for reading. A field
    // that is moved, added or dropped changes that layout and has to go together with the version
    // number and the fallbacks for older data.
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    constexpr bool kSafeRead = std::is_same_v<TransferFunction, SafeReadTransfer>;
    // Values applied only through their rules when read.
    float sleepThreshold = m_SleepThreshold;
    float contactOffset = m_DefaultContactOffset;
    int32_t solverIterations = m_DefaultSolverIterations;
    int32_t velocityIterations = m_DefaultSolverVelocityIterations;
    float clothDistance = m_ClothInterCollisionDistance;
    float clothStiffness = m_ClothInterCollisionStiffness;

    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");
    transfer.Transfer(sleepThreshold, "m_SleepThreshold");
    transfer.Transfer(contactOffset, "m_DefaultContactOffset");
    transfer.Transfer(solverIterations, "m_DefaultSolverIterations");
    transfer.Transfer(velocityIterations, "m_DefaultSolverVelocityIterations");
    transfer.Transfer(m_QueriesHitBackfaces, "m_QueriesHitBackfaces");
    transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    // Older data stores this setting under another name. The second read runs only if the first
    // name was not found, so a value stored under the current name wins.
    if constexpr (kSafeRead)
        if (!transfer.DidReadLastField())
            transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    transfer.Align();
    transfer.Transfer(clothDistance, "m_ClothInterCollisionDistance");
    transfer.Transfer(clothStiffness, "m_ClothInterCollisionStiffness");
    bool readPcm = false;
    // Version 3 stored a flag where later data has m_ContactsGeneration. A stored true becomes 1;
    // a stored false or a missing flag becomes 0. The newer field is then not read, since looking
    // for it could not add anything to this data.
    if constexpr (kSafeRead)
        if (transfer.IsStoredVersion(3))
        {
            bool pcm = false;
            transfer.Transfer(pcm, "m_EnablePCM");
            m_ContactsGeneration = transfer.DidReadLastField() && pcm ? 1 : 0;
            readPcm = true;
        }
    if (!readPcm)
        transfer.Transfer(m_ContactsGeneration, "m_ContactsGeneration");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kMetaBit0);
    transfer.Align();
    transfer.Transfer(m_AutoSimulation, "m_AutoSimulation");
    transfer.Transfer(m_AutoSyncTransforms, "m_AutoSyncTransforms");
    transfer.Transfer(m_ClothInterCollisionSettingsToggle, "m_ClothInterCollisionSettingsToggle", kMetaBit23);
    transfer.Align();
    transfer.Transfer(m_ContactPairsMode, "m_ContactPairsMode");
    transfer.Transfer(m_BroadphaseType, "m_BroadphaseType");
    transfer.Transfer(m_WorldBounds, "m_WorldBounds");
    transfer.Transfer(m_WorldSubdivisions, "m_WorldSubdivisions");

    // The locals were filled from the members before the transfer, so a field absent from the data
    // comes through here with its current value. Writing and the other passes that do not read
    // skip this block and leave the members untouched.
    if constexpr (TransferFunction::kIsReading)
    {
        const bool kit = IsPhysicsKitStarted();
        // The sleep threshold and the solver counts follow the same rule as the setters below:
        // while the kit is not running, the values read are dropped.
        if (kit)
        {
            m_SleepThreshold = sleepThreshold;
            m_DefaultSolverIterations = ClampSolverIterations(solverIterations);
            m_DefaultSolverVelocityIterations = ClampSolverIterations(velocityIterations);
        }
        SetDefaultContactOffset(contactOffset);
        SetClothInterCollisionDistance(clothDistance);
        SetClothInterCollisionStiffness(clothStiffness);
    }
}

ZELKO_IMPLEMENT_OBJECT_TRANSFER_KINDS(PhysicsManager)

void PhysicsManager::VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer)
{
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
}

// ---- Settings ----

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    m_Gravity = gravity;
    // The field is set whether or not there is a scene; without one, OnAfterLoad can still hand
    // the stored value over later.
    if (physkit::PxScene* scene = GetKitScene())
        scene->setGravity(ToKit(gravity));
}

void PhysicsManager::SetDefaultContactOffset(float offset)
{
    if (!IsPhysicsKitStarted())
        return;
    // Written as a negated comparison so that NaN is refused along with zero and negative numbers.
    // A refused value leaves the previous offset in place, also when it came from loaded data.
    ZELKO_FAIL_IF_VOID(!(offset > 0.0f), "The default contact offset must be greater than zero");
    m_DefaultContactOffset = offset;
}

void PhysicsManager::SetClothInterCollisionDistance(float value)
{
    if (IsPhysicsKitStarted() && value != m_ClothInterCollisionDistance)
        m_ClothInterCollisionDistance = value;
}

void PhysicsManager::SetClothInterCollisionStiffness(float value)
{
    if (IsPhysicsKitStarted() && value != m_ClothInterCollisionStiffness)
        m_ClothInterCollisionStiffness = value;
}

bool PhysicsManager::GetIgnoreLayerCollision(int a, int b) const
{
    ZELKO_FAIL_IF(a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount, false, "layer numbers must be between 0 and %d", kLayerCount - 1);
    // A loaded matrix can have fewer than 32 rows. A layer without a row ignores nothing.
    if (size_t(a) >= m_LayerCollisionMatrix.size())
        return false;
    // A set bit means the pair collides, so the answer is the inverse of the bit. If row 8 is
    // 0xFFFFFFF7, bit 3 is clear and layers 8 and 3 ignore each other. Only row a is read, so the
    // answer for (a, b) matches (b, a) only while the matrix is symmetric.
    return (m_LayerCollisionMatrix[a] & (1u << b)) == 0;
}

// Resolves the material reference again and writes its values into the kit's default material,
// which is changed in place and not replaced. Callers run it after the reference may have changed:
// on construction, on reset and after loading.
void PhysicsManager::ApplyDefaultMaterial()
{
    const InstanceID id = m_DefaultMaterial.GetInstanceID();
    m_DefaultMaterialObject = id != 0 ? dynamic_pptr_cast<PhysicMaterial>(Object::IDToPointer(id)) : nullptr;
    physkit::PxMaterial* kitDefault = GetDefaultKitMaterial();
    if (kitDefault == nullptr)
        return;
    if (m_DefaultMaterialObject != nullptr)
    {
        m_DefaultMaterialObject->ApplyToKitMaterial(kitDefault);
        return;
    }
    // Without a material object the kit's material gets fixed values. They are written each time
    // because the friction and restitution of an earlier material object may still be in it.
    kitDefault->setDynamicFriction(0.6f);
    kitDefault->setStaticFriction(0.6f);
    kitDefault->setRestitution(0.0f);
}

void PhysicsManager::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    // Only a's record is asked, which is enough as long as both sides are changed together as
    // below. Setting one side alone would break this early return for later calls.
    if (a.IsIgnoringCollision(b) == ignore)
        return;
    a.SetIgnoreCollision(b, ignore);
    b.SetIgnoreCollision(a, ignore);
}

void PhysicsManager::RemoveColliderPairs(const Collider& collider)
{
    m_Contacts->RemoveColliderPairs(collider);
}

void PhysicsManager::RemoveBodyPairs(const Rigidbody& body)
{
    m_Contacts->RemoveBodyPairs(body);
}

void PhysicsManager::OnColliderHandlesTriggerStay(const Collider& collider)
{
    m_Contacts->OnColliderHandlesTriggerStay(collider);
}

void PhysicsManager::OnBodyHandlesTriggerStay(const Rigidbody& body)
{
    m_Contacts->OnBodyHandlesTriggerStay(body);
}

// ---- Change interest ----

void PhysicsManager::SetBodyTransformInterest(Rigidbody& body, bool on)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    Transform* transform = body.GetGameObjectPtr() != nullptr ? body.GetGameObject().GetTransformPtr() : nullptr;
    TransformAccess access;
    if (dispatch == nullptr || transform == nullptr || !GetInterestAccess(*transform, on, access))
        return;
    // The interest is kept per transform and system. A system that has no id yet is passed over,
    // and the others are still set.
    for (PhysicsChangeSystem system : {kBodyChangeT, kBodyChangeR, kBodyPhysicsAnimation})
    {
        const int32_t id = GetPhysicsChangeSystem(system);
        if (id >= 0)
            dispatch->SetSystemInterested(*access.hierarchy, access.index, id, on);
    }
}

void PhysicsManager::SetColliderTransformInterest(Collider& collider, int32_t system, bool on)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    Transform* transform = collider.GetGameObjectPtr() != nullptr ? collider.GetGameObject().GetTransformPtr() : nullptr;
    TransformAccess access;
    if (dispatch == nullptr || transform == nullptr || system < 0 || !GetInterestAccess(*transform, on, access))
        return;
    // Changes the dispatch only when the state differs, so repeated calls with the same value cost
    // a lookup and nothing more.
    if (dispatch->IsSystemInterested(*access.hierarchy, access.index, system) != on)
        dispatch->SetSystemInterested(*access.hierarchy, access.index, system, on);
}

void PhysicsManager::SetColliderHierarchyInterest(Collider& collider, bool on)
{
    Transform* transform = collider.GetGameObjectPtr() != nullptr ? collider.GetGameObject().GetTransformPtr() : nullptr;
    const int32_t system = GetColliderHierarchySystem();
    TransformAccess access;
    if (transform == nullptr || system < 0 || !GetInterestAccess(*transform, on, access))
        return;
    if (TransformHierarchyChangeDispatch::IsSystemInterested(*access.hierarchy, access.index, system) != on)
        TransformHierarchyChangeDispatch::SetSystemInterested(*access.hierarchy, access.index, system, on);
}

// Counts the enabled colliders of each game object, because interest belongs to the transform they
// share. Only the first one enabled and the last one disabled reach the dispatch: enabling two
// colliders gives counts of 1 and 2 and registers once, and disabling both goes back through 1 to
// removal and unregisters once.
void PhysicsManager::OnColliderEnabledChanged(Collider& collider, bool enabled)
{
    if (collider.GetGameObjectPtr() == nullptr)
        return;
    const uint32_t key = uint32_t(collider.GetGameObject().GetInstanceID());
    auto found = m_EnabledColliderCounts.Find(key);
    if (enabled)
    {
        if (found != m_EnabledColliderCounts.end())
        {
            ++found->second;
            return;
        }
        m_EnabledColliderCounts.Insert(key, 1);
    }
    else
    {
        // A game object without an entry has nothing to give back.
        if (found == m_EnabledColliderCounts.end())
            return;
        // Compares the count from before the decrement. From 2 it drops to 1 and returns; from 1
        // it drops to 0 and falls through, so a stored count is never left at zero.
        if (found->second-- > 1)
            return;
        m_EnabledColliderCounts.Erase(found);
    }
    SetColliderTransformInterest(collider, GetPhysicsChangeSystem(kColliderChangeScale), enabled);
    SetColliderTransformInterest(collider, GetPhysicsChangeSystem(kColliderChangeTR), enabled);
    SetColliderHierarchyInterest(collider, enabled);
}

int PhysicsManager::GetEnabledColliderCount(const GameObject& gameObject) const
{
    auto found = const_cast<OpenHashMap<uint32_t, int32_t>&>(m_EnabledColliderCounts).Find(uint32_t(gameObject.GetInstanceID()));
    // Entries are erased with their last enabled collider, so a missing entry means zero.
    return found != m_EnabledColliderCounts.end() ? found->second : 0;
}

// ---- Transform sync ----

namespace
{
// A transform whose colliders have something to do, with the body it carried to a finite position
// (teleported or given a target) or null.
struct ColliderWork
{
    Transform* transform;
    uint64_t mask;
    Rigidbody* carried;
};

// What the bodies' pass of a transform sync shares with its collection's batches: the systems'
// bits, the component types it looks for, and the transforms left for the colliders' pass. Most
// moved transforms are a body's own with its own colliders, which a plain move leaves as they are.
struct BodySync
{
    uint64_t positionBit;
    uint64_t rotationBit;
    uint64_t animationBit;
    uint64_t scaleBit;
    uint64_t poseBit;
    uint32_t bodyTypeIndex;
    uint32_t colliderTypeIndex;
    uint32_t colliderTypeCount;
    dynamic_array<ColliderWork> colliderWork{kMemTempAlloc};

    bool IsCollider(const ComponentPair& pair) const
    {
        // One unsigned comparison tests both ends of the range of collider types. If the range
        // starts at 40 and holds 6 types, index 43 gives 3 and passes, while 39 wraps round to a
        // huge number and fails.
        return pair.typeIndex - colliderTypeIndex < colliderTypeCount && pair.GetComponentPtr() != nullptr;
    }
};

// Handles one batch of changed transforms while the collection is still walking. It applies the
// changes to bodies at once and queues in colliderWork only those transforms whose colliders need
// a call. It must not change transforms itself, as that would alter what is being collected.
void SyncBodiesOfBatch(void* userData, int, const TransformAccess* accesses, const uint64_t* masks, int count)
{
    BodySync& sync = *static_cast<BodySync*>(userData);
    const uint64_t positionBit = sync.positionBit;
    const uint64_t rotationBit = sync.rotationBit;
    const uint64_t animationBit = sync.animationBit;
    const uint64_t scaleBit = sync.scaleBit;
    const uint64_t bodyBits = positionBit | rotationBit | animationBit;
    const uint64_t colliderBits = scaleBit | sync.poseBit;
    // The moved transforms' objects are rarely in the cache. Their addresses are read in a loop
    // of its own, whose loads do not wait for one another; the main loop then asks for the
    // transforms' game objects, their component lists, and the fields of their bodies and
    // colliders it reads, a few transforms ahead, each step following only what the step before
    // fetched.
    // Tuned on bench/PhysicsBenchmarks.cpp (SyncTransforms1000).
    Transform* transforms[TransformChangeDispatch::kBatchSize];
    for (int i = 0; i < count; ++i)
    {
        transforms[i] = TransformOfAccess(accesses[i]);
        // A prefetch of a null address has no effect, so empty entries need no test here.
        __builtin_prefetch(transforms[i]);
    }
    constexpr int kGameObjectsAhead = 6;
    constexpr int kComponentsAhead = 4;
    constexpr int kBodiesAhead = 2;
    // The first few colliders are kept for the check below; more take the collider pass.
    constexpr int kKeptColliders = 4;
    for (int i = 0; i < count; ++i)
    {
        // Transform 6 shows how the steps follow each other: its game object is requested at i =
        // 0, its component list at i = 2 and its body's and colliders' fields at i = 4, and it is
        // handled at i = 6.
        if (i + kGameObjectsAhead < count)
            if (const Transform* ahead = transforms[i + kGameObjectsAhead])
                __builtin_prefetch(ahead->GetGameObjectPtr());
        if (i + kComponentsAhead < count)
            if (const Transform* ahead = transforms[i + kComponentsAhead])
                if (const GameObject* object = ahead->GetGameObjectPtr())
                    __builtin_prefetch(object->GetComponentContainer().data());
        if (i + kBodiesAhead < count)
            if (const Transform* ahead = transforms[i + kBodiesAhead])
                if (const GameObject* object = ahead->GetGameObjectPtr())
                    for (const ComponentPair& pair : object->GetComponentContainer())
                    {
                        if (pair.typeIndex == sync.bodyTypeIndex)
                            static_cast<const Rigidbody*>(pair.GetComponentPtr())->FetchSyncFields();
                        else if (sync.IsCollider(pair))
                            static_cast<const Collider*>(pair.GetComponentPtr())->FetchShapeField();
                    }
        const uint64_t mask = masks[i];
        Transform* transform = transforms[i];
        if (transform == nullptr)
            continue;
        // One walk over the components finds the body (the first one, as a component query
        // would) and tells whether there are colliders; each pair holds its component's type
        // index, so the other components are not touched.
        Collider* colliders[kKeptColliders];
        int colliderCount = 0;
        Rigidbody* body = nullptr;
        for (const ComponentPair& pair : transform->GetGameObject().GetComponentContainer())
        {
            if (pair.typeIndex == sync.bodyTypeIndex && body == nullptr)
                body = static_cast<Rigidbody*>(pair.GetComponentPtr());
            else if (sync.IsCollider(pair))
            {
                if (colliderCount < kKeptColliders)
                    colliders[colliderCount] = static_cast<Collider*>(pair.GetComponentPtr());
                // Counts past the end of the kept array on purpose, so that a count above
                // kKeptColliders shows that some colliders were not kept.
                ++colliderCount;
            }
        }
        Rigidbody* carried = nullptr;
        if (body != nullptr && (mask & bodyBits) != 0)
        {
            // Only a kinematic body whose transform carries the animation bit is given a target to
            // move to. A dynamic body is teleported even with that bit set.
            const bool teleport = !((mask & animationBit) != 0 && body->GetIsKinematic());
            const bool moved = (mask & positionBit) != 0;
            const bool turned = (mask & rotationBit) != 0;
            if (moved && turned)
                body->SyncFromTransform(teleport);
            else if (moved)
            {
                // The collection brought the transform's hierarchy up to date.
                const Vector3f position = CalculateGlobalPosition(*accesses[i].hierarchy, int32_t(accesses[i].index));
                body->SetPositionWorkCompleted(position, teleport);
                // The body counts as carrying its colliders only if the position was finite.
                // Otherwise carried stays null and the colliders go through their own pass.
                if (IsFinite(position))
                    carried = body;
            }
            else if (turned)
                body->SetRotation(transform->GetRotation(), teleport);
        }
        if (colliderCount == 0 || (mask & colliderBits) == 0)
            continue;
        // Moved only (no turn, no scale): shapes on the transform's own body keep their offsets,
        // and moving the body already woke it as the collider would. No collider class answers
        // GetRigidbody other than the base does, so the checks call it without the table.
        const bool movedOnly = (mask & positionBit) != 0 && (mask & (rotationBit | scaleBit)) == 0;
        // For a body moved together with its own box collider, the mask has the position and pose
        // bits, carried is the body and the collider reports the same body, so nothing is queued.
        // A moved transform without a body has no carrier, and its colliders are queued.
        bool work = !movedOnly || carried == nullptr || colliderCount > kKeptColliders;
        for (int k = 0; k < colliderCount && !work; ++k)
            work = colliders[k]->Collider::GetRigidbody() != carried;
        if (work)
            sync.colliderWork.push_back(ColliderWork{transform, mask, carried});
    }
}
}

void PhysicsManager::SyncTransforms()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    const int32_t positionSystem = GetPhysicsChangeSystem(kBodyChangeT);
    if (dispatch == nullptr || positionSystem < 0)
        return;
    BodySync sync;
    sync.positionBit = uint64_t(1) << positionSystem;
    sync.rotationBit = uint64_t(1) << GetPhysicsChangeSystem(kBodyChangeR);
    sync.animationBit = uint64_t(1) << GetPhysicsChangeSystem(kBodyPhysicsAnimation);
    sync.scaleBit = uint64_t(1) << GetPhysicsChangeSystem(kColliderChangeScale);
    sync.poseBit = uint64_t(1) << GetPhysicsChangeSystem(kColliderChangeTR);
    sync.bodyTypeIndex = Rigidbody::GetTypeStatic()->typeIndex;
    sync.colliderTypeIndex = Collider::GetTypeStatic()->typeIndex;
    sync.colliderTypeCount = Collider::GetTypeStatic()->subtreeCount;
    const uint64_t bodyBits = sync.positionBit | sync.rotationBit | sync.animationBit;
    const uint64_t colliderBits = sync.scaleBit | sync.poseBit;
    // Leaves before waiting for any jobs when none of the five systems has a change, which keeps
    // repeated calls within a frame cheap.
    if ((dispatch->GetPendingSystems() & (bodyBits | colliderBits)) == 0)
        return;
    // Every body setter completes the pending work first; once here does it for all of them.
    CompletePendingPhysicsWork();
    // One collection for the bodies' and the colliders' systems, walked here: the bodies take
    // their transforms' changes batch by batch as the collection finds them (the body setters
    // change no transform), and the colliders' work waits until the walk is done.
    dispatch->GetChangedOnCallingThread(bodyBits | colliderBits, &SyncBodiesOfBatch, &sync);
    const uint64_t positionBit = sync.positionBit;
    const uint64_t rotationBit = sync.rotationBit;
    const uint64_t scaleBit = sync.scaleBit;
    const uint64_t poseBit = sync.poseBit;
    for (const ColliderWork& entry : sync.colliderWork)
    {
        const uint64_t mask = entry.mask;
        // The same test as in the batch function, repeated because the queue keeps the mask and
        // not the result. The two must stay alike.
        const bool movedOnly = (mask & positionBit) != 0 && (mask & (rotationBit | scaleBit)) == 0;
        for (const ComponentPair& pair : entry.transform->GetGameObject().GetComponentContainer())
            if (sync.IsCollider(pair))
            {
                Collider* collider = static_cast<Collider*>(pair.GetComponentPtr());
                // The scale is handled before the pose, and a transform with both changes gets
                // both calls.
                if ((mask & scaleBit) != 0)
                    collider->OnScaleChanged();
                if ((mask & poseBit) != 0)
                {
                    if (!movedOnly)
                        collider->OnTransformChanged(false);
                    else if (entry.carried == nullptr || collider->Collider::GetRigidbody() != entry.carried)
                        collider->OnTransformMoved();
                }
            }
    }
}

void PhysicsManager::SyncTransformsIfAutoSync()
{
    if (m_AutoSyncTransforms)
        SyncTransforms();
}

void PhysicsManager::CompletePendingPhysicsWork()
{
    // The fences are all waited for before the list is emptied, so no job is forgotten while it
    // still runs.
    for (JobFence& fence : m_PendingWork)
        SyncFence(fence);
    m_PendingWork.clear();
}

// ---- Step ----

void PhysicsManager::SetBodyDepth(int depth, ListElement& node)
{
    // Files a body's node under its depth. WriteBackBodies reads the lists from depth 0 upwards,
    // which places parents before their children. Depths beyond the last list share that list,
    // where bodies follow each other in the order they were filed.
    if (depth >= kBodyDepthCount - 1)
    {
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = kBodyDepthCount - 1;
    }
    if (depth < 0)
        depth = 0;
    // A node can be in one list at a time, so it leaves its old depth before it joins the new one.
    node.RemoveFromList();
    m_BodyDepthLists[depth].PushBack(node);
    OnBodyOrderChanged();
}

void PhysicsManager::PrintDeferredMeshWarnings()
{
    for (ListElement* e = m_DeferredMeshWarnings.First(); e != m_DeferredMeshWarnings.GetHead(); e = e->GetNext())
    {
        const DeferredPhysicsMessage& entry = *static_cast<ListNode<DeferredPhysicsMessage>*>(e)->GetData();
        core::string context = entry.collider != nullptr ? GetSceneHierarchyPathText(entry.collider) : core::string();
        core::string text(entry.message != nullptr ? entry.message : "");
        // The space is added only between two non-empty parts, so a message without a collider
        // gets no trailing blank.
        if (!text.empty() && !context.empty())
            text += " ";
        text += context;
        LogMessageOnce(text, entry.isWarning != 0 ? kScriptingWarning : kError,
                       entry.collider != nullptr ? entry.collider->GetInstanceID() : 0);
    }
    // The entries are unlinked only after all of them have been printed, because the loop above
    // steps through their links.
    while (!m_DeferredMeshWarnings.IsEmpty())
        m_DeferredMeshWarnings.First()->RemoveFromList();
}

void PhysicsManager::Simulate(float step)
{
    // A step that is not a positive number is refused like a negative one.
    if (!(step > 0.0f) || !std::isfinite(step))
    {
        WarningString("Physics.Simulate(...) was called with a negative time. This is not supported therefore the simulation was not run.");
        return;
    }
    // The flag stays set until the end of this method, so it also covers the velocity handlers and
    // the contact callbacks that run after the kit has finished.
    if (m_IsSimulating)
    {
        WarningString("Physics.Simulate(...) was called from a physics callback. This is not supported as it can cause many side effects therefore the simulation was not run.");
        return;
    }
    PrintDeferredMeshWarnings();
    physkit::PxScene* scene = GetKitScene();
    if (scene == nullptr || !IsPhysicsKitStarted())
        return;
    SyncTransforms();
    // SyncTransforms returns early when no transform has changed, and then it has waited for
    // nothing. The pending jobs must still be finished before the scene is read and stepped.
    CompletePendingPhysicsWork();
    physkit::PxSimulationStatistics statistics;
    scene->getSimulationStatistics(statistics);
    // With no dynamic bodies the whole step is skipped, including the callbacks, and the time and
    // length of the last step keep their values.
    if (statistics.nbDynamicBodies == 0)
        return;

    JobFence preparation;
    if (!m_InterpolationList.IsEmpty())
    {
        int64_t count = 0;
        for (ListElement* e = m_InterpolationList.First(); e != m_InterpolationList.GetHead(); e = e->GetNext())
            ++count;
        // The data lives on the heap because jobs use it from other threads, and the job system
        // frees it when they are done. After the schedule call this method must not touch it.
        InterpolationPreparation* data = static_cast<InterpolationPreparation*>(
            MallocWithLabel(sizeof(InterpolationPreparation), 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__));
        data->records = static_cast<RigidbodyInterpolationInfo**>(MallocWithLabel(
            sizeof(RigidbodyInterpolationInfo*) * size_t(count), 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__));
        int64_t i = 0;
        for (ListElement* e = m_InterpolationList.First(); e != m_InterpolationList.GetHead(); e = e->GetNext())
            data->records[i++] = static_cast<ListNode<RigidbodyInterpolationInfo>*>(e)->GetData();
        const int jobs = CalculateAndConfigureRanges(data->ranges, count, kMinInterpolationJobItems);
        ScheduleJobForEach(preparation, &PrepareInterpolationRange, data, jobs, &FreeInterpolationPreparation);
    }

    m_IsSimulating = true;
    if (TimeManager* time = GetTimeManagerPtr())
        m_LastSimulationTime = time->GetFixedTime();
    m_LastSimulationStep = step;
    // The jobs read the actors' poses from before the step, so they have to finish before simulate
    // starts to change them.
    SyncFence(preparation);

    CompletionTask& completion = GetCompletionTask();
    completion.Initialise(*scene);
    // The task is given to the scene before its reference is dropped, so that it cannot complete
    // ahead of the step. The results are fetched only after the wait.
    scene->simulate(step, &completion, nullptr, 0, true);
    completion.removeReference();
    completion.Wait();
    scene->fetchResults(true);

    // The order matters: transforms take their new poses first, the change bits this raised are
    // cleared so that the next sync does not send the poses back to the bodies, and only then do
    // the callbacks run, with transforms that match the step.
    WriteBackBodies();
    ClearChanges(kWriteBackSystems, 4);
    DispatchSimulationCallbacks(*this);
    RemoveStalePairs(*this);
    m_IsSimulating = false;
}

void PhysicsManager::WriteBackBodies()
{
    // The bodies in write-back order. Walking the lists waits for each body in turn, so the order
    // is kept in an array between steps and read from the lists again only after they changed.
    // The array lets the loop ask for the memory of the bodies ahead, whose game objects,
    // transforms and actors are rarely in the cache after a step. Handlers of the velocity message
    // may destroy bodies or file new ones: the loop walks a copy; before the first handler runs
    // the bodies still to come are named by instance ID, and from then on each is looked up again
    // (bodies filed meanwhile wait for the next step).
    if (m_WriteBackOrderGeneration != s_BodyOrderGeneration)
    {
        m_WriteBackOrder.clear();
        for (List& list : m_BodyDepthLists)
            for (ListElement* e = list.First(); e != list.GetHead(); e = e->GetNext())
                m_WriteBackOrder.push_back(static_cast<ListNode<Rigidbody>*>(e)->GetData());
        m_WriteBackOrderGeneration = s_BodyOrderGeneration;
    }
    // A copy, because a handler may start work that rebuilds or changes the member array while
    // this loop is still walking.
    dynamic_array<Rigidbody*> bodies(m_WriteBackOrder, kMemTempAlloc);
    dynamic_array<InstanceID> laterIDs(kMemTempAlloc);
    bool handlersRan = false;
    // The message's bit in the supported-message masks, tested per body without a call.
    const uint32_t velocityMessageBit = MaskHoldsMessage(~0u, kDidVelocityChangeMessage)
                                            ? 1u << (uint32_t(kDidVelocityChangeMessage.id) % 32)
                                            : 0u;
    constexpr size_t kObjectsAhead = 8;
    constexpr size_t kComponentsAhead = 4;
    constexpr size_t kTransformAhead = 2;
    constexpr int kTreeLinesAhead = 5;
    const size_t count = bodies.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (handlersRan)
        {
            bodies[i] = dynamic_pptr_cast<Rigidbody>(Object::FindObjectInMemory(laterIDs[i]));
            if (bodies[i] == nullptr)
                continue;
        }
        else
        {
            // Tuned on bench/PhysicsBenchmarks.cpp (FixedStep1000).
            if (i + kObjectsAhead < count)
            {
                // For body 8 the actor and game object are requested at i = 0, the component list
                // at i = 4, the transform at i = 6 and the transform's tree at i = 7. These reads
                // go through raw pointers, so they stop once a handler has run.
                const Rigidbody& ahead = *bodies[i + kObjectsAhead];
                __builtin_prefetch(ahead.GetActor());
                __builtin_prefetch(ahead.GetGameObjectPtr());
            }
            if (i + kComponentsAhead < count)
                if (const GameObject* ahead = bodies[i + kComponentsAhead]->GetGameObjectPtr())
                    __builtin_prefetch(ahead->GetComponentContainer().data());
            // The transform leads the component list.
            if (i + kTransformAhead < count)
                if (const GameObject* ahead = bodies[i + kTransformAhead]->GetGameObjectPtr())
                    if (!ahead->GetComponentContainer().empty())
                        __builtin_prefetch(ahead->GetComponentContainer()[0].GetComponentPtr());
            // The next transform's tree, which the pose is written into: a body's tree is mostly
            // its own, one allocation of a few cache lines that starts with the tree's header.
            if (i + 1 < count)
                if (const GameObject* ahead = bodies[i + 1]->GetGameObjectPtr())
                    if (const Transform* transform = ahead->GetTransformPtr())
                        if (const char* tree = reinterpret_cast<const char*>(transform->GetHierarchyNoSync()))
                            for (int line = 0; line < kTreeLinesAhead; ++line)
                                __builtin_prefetch(tree + 64 * line);
        }
        Rigidbody& body = *bodies[i];
        // For these bodies the transform leads and the body follows, so the pose goes the opposite
        // way and no velocity message is sent.
        if (body.GetKinematicFollowsTransform() && body.GetIsKinematic())
        {
            body.SyncFromTransform(true);
            continue;
        }
        physkit::PxRigidDynamic* actor = body.GetActor();
        GameObject* object = body.GetGameObjectPtr();
        Transform* transform = object != nullptr ? object->GetTransformPtr() : nullptr;
        if (actor == nullptr || transform == nullptr || actor->getConcreteType() != physkit::PxConcreteType::eRIGID_DYNAMIC ||
            actor->isSleeping())
            continue;
        // Applied before the pose is read, so the transform receives the constrained pose.
        if (body.GetConstraints() != 0)
            body.ApplyConstraints();
        const physkit::PxTransform pose = actor->getGlobalPose();
        transform->SetPositionAndRotation(FromKit(pose.p), FromKit(pose.q));
        // Most of the remaining work is for objects that handle the message, so the others are
        // done once their pose is written.
        if ((object->GetSupportedMessages() & velocityMessageBit) == 0)
            continue;
        if (!handlersRan)
        {
            // Sized to the full count so that an ID has the same index as its body. Only the
            // bodies after this one are filled in, as the earlier ones are finished. IDs are taken
            // now because a pointer to a destroyed body could no longer be asked for one.
            laterIDs.resize_initialized(count, InstanceID(0));
            for (size_t k = i + 1; k < count; ++k)
                laterIDs[k] = bodies[k]->GetInstanceID();
            handlersRan = true;
        }
        Vector3f velocity = FromKit(actor->getLinearVelocity());
        MessageData data;
        data.type = kDidVelocityChangeMessage.parameterType;
        // Points to a local variable, so the value is valid only while the message is being sent.
        data.extra = &velocity;
        object->SendMessage(kDidVelocityChangeMessage, data);
    }
}

float PhysicsManager::GetInterpolationFraction(double frameTime) const
{
    // Until a step has run there is no step length to divide by: the bodies stand where they are.
    if (!(m_LastSimulationStep > 0.0f))
        return 1.0f;
    // With the last step at 10.00, a step length of 0.02 and a frame time of 10.015, the fraction
    // is 0.75. Times outside the step are limited to 0 or 1 below.
    float fraction = float((frameTime - m_LastSimulationTime) / double(m_LastSimulationStep));
    if (std::isnan(fraction))
        fraction = 0.0f;
    return fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
}

void PhysicsManager::UpdateInterpolation()
{
    if (m_InterpolationList.IsEmpty())
        return;
    // Runs before any pose is written, so that a user's pending move reaches its body first. It
    // would otherwise be overwritten, and its change bit would be lost in the clearing at the end.
    SyncTransforms();
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the frame counts as standing at the last step, which gives an elapsed
    // time of zero.
    const double now = time != nullptr ? time->GetFrameTime() : m_LastSimulationTime;
    const double elapsed = now - m_LastSimulationTime;
    const float fraction = GetInterpolationFraction(now);

    struct Entry
    {
        RigidbodyInterpolationInfo* record;
        uint32_t depth;
    };
    dynamic_array<Entry> entries(kMemTempAlloc);
    for (ListElement* e = m_InterpolationList.First(); e != m_InterpolationList.GetHead(); e = e->GetNext())
    {
        RigidbodyInterpolationInfo* record = static_cast<ListNode<RigidbodyInterpolationInfo>*>(e)->GetData();
        Transform* transform = record->body->GetGameObjectPtr() != nullptr ? record->body->GetGameObject().GetTransformPtr() : nullptr;
        // Records without a transform sort to the front and are then skipped by InterpolateBody.
        entries.push_back(Entry{record, transform != nullptr ? transform->GetDepth() : 0});
    }
    // Parents before children, so a child's pose is set under its parent's new one.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.depth < b.depth; });
    for (const Entry& entry : entries)
        InterpolateBody(*entry.record, fraction, float(elapsed));
    ClearChanges(kWriteBackSystems, 4);
}

// Takes back what UpdateInterpolation displayed by writing each awake actor's own pose to its
// transform, for all modes in the list.
void PhysicsManager::ResetInterpolatedTransforms()
{
    if (m_InterpolationList.IsEmpty())
        return;
    // Pending moves go to the bodies first, so the poses read below already include them.
    SyncTransforms();
    for (ListElement* e = m_InterpolationList.First(); e != m_InterpolationList.GetHead(); e = e->GetNext())
    {
        Rigidbody& body = *static_cast<ListNode<RigidbodyInterpolationInfo>*>(e)->GetData()->body;
        physkit::PxRigidDynamic* actor = body.GetActor();
        Transform* transform = body.GetGameObjectPtr() != nullptr ? body.GetGameObject().GetTransformPtr() : nullptr;
        if (actor == nullptr || transform == nullptr || actor->isSleeping())
            continue;
        const physkit::PxTransform pose = actor->getGlobalPose();
        transform->SetPositionAndRotation(FromKit(pose.p), FromKit(pose.q));
    }
    ClearChanges(kWriteBackSystems, 4);
}

PhysicsManager* GetPhysicsManager()
{
    // The cast yields null when the slot's object is not a physics manager, and callers in this
    // code test for null before they rely on it.
    return dynamic_pptr_cast<PhysicsManager>(GetManagerFromTable(kPhysicsManagerSlot));
}

void CompletePendingPhysicsWorkIfAny()
{
    // Lets code without a manager at hand wait for pending jobs; with no manager there is no list
    // of fences to wait for.
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->CompletePendingPhysicsWork();
}

void PhysicsManager::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &InitializePhysics;
    callbacks.cleanup = &CleanupPhysics;
    RegisterObjectClassOf<PhysicsManager>("PhysicsManager", "", "Physics", 55, kClassFlagNone, callbacks);
}
