/*
 * Ties a game object's body component to one dynamic actor of the physics kit. The member fields
 * hold the wanted settings; Create builds the actor from them when the component loads, and builds
 * a new one whenever the body enters or leaves the scene, since membership is part of the actor's
 * making here. Setters store the value, let outstanding physics work finish and then write to the
 * actor if there is one, so most settings survive without an actor. Shapes belong to colliders,
 * which the body finds through the actor's shape list, and mass, centre and inertia are derived
 * again when those inputs change.
 */
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsKitConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Dynamics/ContactMessages.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RunBeforeMain.h"

#include <type_traits>

#include <cmath>

RTTI Rigidbody::s_TypeRecord;

MessageDefinition kAnimatorMoveBuiltinMessage("OnAnimatorMoveBuiltin", 0, &GetSimpleTypeRecord(kSimpleTypeRootMotionData));
MessageDefinition kDidVelocityChangeMessage("OnDidVelocityChange", kMessageDontSendToDisabled | kMessageMask,
                                            &GetSimpleTypeRecord(kSimpleTypeVector3f));

namespace
{
// Brings pending transform edits into the kit before a pose is read, provided that the manager has
// automatic syncing on. Without a manager nothing happens.
void SyncIfAutoSync()
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->SyncTransformsIfAutoSync();
}

void OnRigidbodyAnimatorMove(Object* receiver, int32_t, MessageData* data)
{
    // The cast relies on RegisterClass having registered this handler for the Rigidbody type only.
    // A message without a payload is ignored.
    if (data != nullptr && data->extra != nullptr)
        static_cast<Rigidbody*>(receiver)->ApplyRootMotion(*static_cast<RootMotionData*>(data->extra));
}

// Two poses are the same when both their positions and their rotations (q or -q) are within 1e-10.
bool SamePose(const physkit::PxTransform& a, const Vector3f& position, const Quaternionf& rotation)
{
    // The limit is compared with squared lengths, so positions may differ by about 1e-5 units and
    // still count as the same.
    const Vector3f d = FromKit(a.p) - position;
    const Quaternionf q = FromKit(a.q);
    // A quaternion and its negation describe the same rotation, so both the difference and the sum
    // are tested; without the sum, a mere sign flip would look like a move.
    return SqrMagnitude(d) <= 9.9999994e-11f && (SqrMagnitude(q - rotation) <= 9.9999994e-11f || SqrMagnitude(q + rotation) <= 9.9999994e-11f);
}

// The lower bound keeps the mass above zero, so a stored mass of 0 or less never reaches the kit
// through SetMass.
constexpr float kMinMass = 1e-7f;
constexpr float kMaxMass = 1e9f;
// Deactivation code of a component that is about to be destroyed.
constexpr int kWillDestroyComponentDeactivate = 2;

bool IsZero(const Vector3f& v)
{
    // The comparison is exact: a tiny vector still counts as a push, negative zero counts as zero
    // and a NaN component does not.
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// The constraint bits of an axis triple are consecutive: X, then Y, then Z.
Vector3f ZeroFrozenAxes(Vector3f v, int32_t constraints, int32_t xBit)
{
    // The mask for an axis is xBit shifted by 0, 1 or 2. With only the Y bit set, (3, 4, 5)
    // becomes (3, 0, 5).
    for (int axis = 0; axis < 3; ++axis)
        if (constraints & (xBit << axis))
            v[axis] = 0.0f;
    return v;
}
}

// Accepts lengths strictly between about 0.99 and 1.01, so small rounding drift passes and callers
// normalize afterwards. The all-zero quaternion has length 0 and is refused, as is one with an
// infinite or NaN component.
bool IsUnitQuaternion(const Quaternionf& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    return std::fabs(Magnitude(q) - 1.0f) < 0.01f;
}

// Only default settings are stored here. The actor is not made until OnAfterLoad calls Create, so
// every method has to cope with a null m_Actor before that. The applied copies start equal to the
// wanted values, which means that nothing is waiting to be pushed.
Rigidbody::Rigidbody(MemLabelId label, ObjectCreationMode mode)
    : Zelko::Component(label, mode),
      m_Actor(nullptr),
      m_IsKinematic(false),
      m_KinematicFollowsTransform(false),
      m_Interpolate(kNoInterpolation),
      m_Constraints(0),
      m_DepthNode(this),
      m_Mass(1.0f),
      m_Drag(0.0f),
      m_AngularDrag(0.05f),
      m_InScene(false),
      m_ImplicitInertiaTensor(true),
      m_ImplicitCenterOfMass(true),
      m_UseGravity(true),
      m_CollisionDetection(0),
      m_AppliedCollisionDetection(0),
      m_DetectCollisions(true),
      m_AppliedDetectCollisions(true),
      m_MaxAngularVelocity(7.0f)
{
    // The record is linked into the manager's interpolation list by its own node, and this pointer
    // leads from the record back to its body.
    m_InterpolationInfo.body = this;
}

Rigidbody::~Rigidbody()
{
    // After CleanupBeforeDestroy has run there is no actor left, and this call merely clears the
    // scene flag and finds no depth node to unlink. It does the full release for a body destroyed
    // without that step.
    ReleaseActor(false);
    // Each pass unlinks the first collider, so the loop ends with an empty list and no collider
    // stays linked to a list head that is about to vanish.
    while (!m_NonConvexMeshColliders.IsEmpty())
        m_NonConvexMeshColliders.First()->RemoveFromList();
}

// ---- Life cycle ----

void Rigidbody::CleanupBeforeDestroy()
{
    ReleaseActor(false);
    while (!m_NonConvexMeshColliders.IsEmpty())
        m_NonConvexMeshColliders.First()->RemoveFromList();
    Super::CleanupBeforeDestroy();
}

// Brings the actor into line with the loaded or edited fields. The actor must exist before the
// settings are pushed, and the kinematic state must be settled before the teleport, because
// TeleportToTransform treats kinematic bodies differently.
void Rigidbody::OnAfterLoad(AwakeFromLoadMode mode)
{
    CompletePendingPhysicsWorkIfAny();
    Super::OnAfterLoad(mode);
    PhysicsManager* manager = GetPhysicsManager();
    const bool active = IsActive();
    if (manager != nullptr)
        manager->SetBodyTransformInterest(*this, active);
    // An inactive body gets an actor too, but one that stays outside the scene.
    Create(active);
    if ((mode & 1) == 0 && m_Actor != nullptr)
    {
        // Push the stored settings again: they may have been changed without the actor.
        const bool kinematic = m_IsKinematic;
        m_IsKinematic = !kinematic;
        SetIsKinematic(kinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        const int32_t detection = m_CollisionDetection;
        // SetCollisionDetectionMode returns early when the mode equals the applied one, so the
        // applied value is first made to differ. For mode 2 the applied value becomes 3, and the
        // setter then runs in full and leaves both at 2.
        m_AppliedCollisionDetection = detection + 1;
        SetCollisionDetectionMode(detection);
        const bool detect = m_DetectCollisions;
        // The same device for SetDetectCollisions: the applied flag is inverted so that the setter
        // cannot return early.
        m_AppliedDetectCollisions = !detect;
        SetDetectCollisions(detect);
    }
    UpdateInterpolationRecord();
    if (active)
        TeleportToTransform();
    // The flag has a meaning for kinematic bodies only; a stale true from an earlier kinematic
    // state is dropped here.
    if (!m_IsKinematic)
        m_KinematicFollowsTransform = false;
    if ((mode & 8) != 0 && m_GameObject != nullptr)
    {
        // Every collider below re-attaches: parents before children.
        dynamic_array<Transform*> pending(kMemTempAlloc);
        // The array is a breadth-first queue that grows while it is walked. It is read by index
        // because push_back may move the storage, which would break iterators.
        pending.push_back(m_GameObject->GetTransformPtr());
        for (size_t i = 0; i < pending.size(); ++i)
        {
            Transform* transform = pending[i];
            if (transform == nullptr)
                continue;
            MessageData data;
            transform->GetGameObject().SendMessage(kForceRecreateCollider, data);
            for (int c = 0; c < transform->GetChildrenCount(); ++c)
                pending.push_back(&transform->GetChild(c));
        }
    }
    // The depth of the transform may differ from when the body was last filed, so the link is made
    // afresh.
    RelinkInManager();
}

// Takes the body out of the simulation. Create(false) swaps the actor for one outside the scene;
// when the component is about to be destroyed that step is skipped, as building a replacement
// would be wasted work and CleanupBeforeDestroy releases the actor.
void Rigidbody::OnDeactivate(int operation)
{
    CompletePendingPhysicsWorkIfAny();
    if (PhysicsManager* manager = GetPhysicsManager())
    {
        // Done while the actor is still the one that took part in the pairs, before Create(false)
        // can replace it.
        manager->RemoveBodyPairs(*this);
        manager->SetBodyTransformInterest(*this, false);
    }
    // Out of the scene, the actor keeps its velocities and settings for the next activation.
    if (operation != kWillDestroyComponentDeactivate)
        Create(false);
    // On the destruction path Create is skipped, so ReleaseActor has not yet unlinked the node and
    // it must be done here.
    UnlinkDepthNode();
}

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // Only the lower bound is enforced here: a loaded mass of 0 becomes 1e-7. The upper bound is
    // applied by SetMass.
    m_Mass = std::max(m_Mass, kMinMass);
}

void Rigidbody::Reset()
{
    Super::Reset();
    // Without an actor the fields are written directly and the applied copies are kept equal to
    // the wanted values; with one, the setters carry the defaults through to the kit.
    if (m_Actor == nullptr)
    {
        m_Mass = 1.0f;
        m_Drag = 0.0f;
        m_AngularDrag = 0.05f;
        m_Constraints = 0;
        m_CollisionDetection = m_AppliedCollisionDetection = 0;
        m_UseGravity = true;
        m_IsKinematic = false;
        m_DetectCollisions = m_AppliedDetectCollisions = true;
    }
    else
    {
        SetMass(1.0f);
        SetAngularDrag(0.05f);
        SetDrag(0.0f);
        SetConstraints(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    m_Interpolate = kNoInterpolation;
    UpdateInterpolationRecord();
}

// The order and names of the fields are the stored format. Adding, removing or reordering one
// changes the layout and needs a new version with a branch for the older data.
template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    // The three fields before this are one byte each, so padding is needed before the int32 that
    // follows.
    transfer.Align();
    // Only SafeReadTransfer compiles the branch for version 1, which stored a single
    // freeze-rotation flag in place of the constraint mask. The flag keeps the new field from
    // being read as well.
    bool readOld = false;
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        if (transfer.IsStoredVersion(1))
        {
            bool freezeRotation = false;
            transfer.Transfer(freezeRotation, "m_FreezeRotation");
            // A stored true becomes the whole kFreezeRotation mask; a false or absent field gives
            // no constraints.
            m_Constraints = transfer.DidReadLastField() && freezeRotation ? int32_t(kFreezeRotation) : 0;
            readOld = true;
        }
    if (!readOld)
        transfer.Transfer(m_Constraints, "m_Constraints", kMetaBit0 | kMetaBit22 | kMetaBit23);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection", kMetaBit23);
}

ZELKO_IMPLEMENT_OBJECT_TRANSFER(Rigidbody)

// ---- Actor ----

void Rigidbody::Create(bool inScene)
{
    CompletePendingPhysicsWorkIfAny();
    // Asking for the membership the actor already has is a no-op, so callers may call this freely.
    // Without an actor the body is built even when inScene is false.
    if (m_Actor != nullptr && m_InScene == inScene)
        return;
    physkit::PxPhysics* physics = GetKitPhysics();
    physkit::PxScene* scene = GetKitScene();
    PhysicsManager* manager = GetPhysicsManager();
    if (physics == nullptr || scene == nullptr)
        return;
    // The replacement is made before the old actor is touched, so a failure here leaves the body
    // as it was.
    physkit::PxRigidDynamic* actor = physics->createRigidDynamic(physkit::PxTransform());
    if (actor == nullptr)
        return;
    if (manager != nullptr)
    {
        // These are the manager's defaults. For a body that already had an actor they are
        // overwritten further down with the values read from the old one.
        actor->setSolverIterationCounts(uint32_t(manager->GetDefaultSolverIterations()), uint32_t(manager->GetDefaultSolverVelocityIterations()));
        actor->setSleepThreshold(manager->GetSleepThreshold());
    }
    // Leads from the kit's actor back to this component.
    actor->userData = this;
    if (m_CollisionDetection != 0)
        actor->setRigidBodyFlag(physkit::eENABLE_BODY_CCD, true);

    // For the first actor the fields are written straight to the kit. There is no earlier state to
    // carry over, and the unit inertia tensor stands until a mass calculation replaces it.
    if (m_Actor == nullptr)
    {
        m_InScene = inScene;
        m_Actor = actor;
        m_Actor->setMassSpaceInertiaTensor(physkit::PxVec3(1, 1, 1));
        m_Actor->setMass(m_Mass);
        m_Actor->setLinearDamping(m_Drag);
        m_Actor->setAngularDamping(m_AngularDrag);
        m_Actor->setActorFlag(physkit::eDISABLE_GRAVITY, !m_UseGravity);
        m_Actor->setRigidBodyFlag(physkit::eKINEMATIC, m_IsKinematic);
        m_Actor->setMaxAngularVelocity(m_MaxAngularVelocity);
        m_AppliedCollisionDetection = m_CollisionDetection;
    }
    else
    {
        // The scene membership changes: a new actor takes over the old one's state.
        const physkit::PxTransform massPose = m_Actor->getCMassLocalPose();
        // Everything that lives only in the old actor has to be read before ReleaseActor, which
        // frees it.
        const Vector3f tensor = FromKit(m_Actor->getMassSpaceInertiaTensor());
        const Vector3f velocity = FromKit(m_Actor->getLinearVelocity());
        const Vector3f angularVelocity = FromKit(m_Actor->getAngularVelocity());
        physkit::PxU32 positionIterations = 0, velocityIterations = 0;
        m_Actor->getSolverIterationCounts(positionIterations, velocityIterations);
        const float sleepThreshold = m_Actor->getSleepThreshold();
        const float maxAngular = m_Actor->getMaxAngularVelocity();
        const float maxDepenetration = m_Actor->getMaxDepenetrationVelocity();
        const physkit::PxTransform pose = m_Actor->getGlobalPose();
        // The colliders let go of their shapes and are re-made without this body; the new actor is
        // not assigned until afterwards.
        ReleaseActor(true);
        // Must follow ReleaseActor, which sets m_InScene to false and m_Actor to null.
        m_InScene = inScene;
        m_Actor = actor;
        m_Actor->setGlobalPose(pose, false);
        m_Actor->setMassSpaceInertiaTensor(physkit::PxVec3(1, 1, 1));
        // Only an explicitly set tensor is carried over. An implicit one is worked out again when
        // SetMass reaches UpdateMassDistribution.
        if (!m_ImplicitInertiaTensor)
        {
            SetInertiaTensorRotation(FromKit(massPose.q));
            SetInertiaTensor(tensor);
        }
        if (!m_ImplicitCenterOfMass)
            SetCenterOfMass(FromKit(massPose.p));
        // The setter also clears any component along a frozen axis, so the carried velocity obeys
        // the constraints.
        SetVelocity(velocity);
        SetAngularVelocity(angularVelocity);
        SetSolverIterations(int32_t(positionIterations));
        SetSolverVelocityIterations(int32_t(velocityIterations));
        m_Actor->setSleepThreshold(sleepThreshold);
        const bool kinematic = m_IsKinematic;
        m_IsKinematic = !kinematic;
        SetIsKinematic(kinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        m_Actor->setActorFlag(physkit::eDISABLE_GRAVITY, !m_UseGravity);
        // Forces the setter past its early return, as in OnAfterLoad, because the new actor and
        // its shapes have not seen the mode yet.
        m_AppliedCollisionDetection = m_CollisionDetection + 1;
        SetCollisionDetectionMode(m_CollisionDetection);
        m_AppliedDetectCollisions = !m_DetectCollisions;
        SetDetectCollisions(m_DetectCollisions);
        // Written directly to the actor, so the limit that was in effect is kept and
        // m_MaxAngularVelocity is left alone.
        m_Actor->setMaxAngularVelocity(maxAngular);
        m_Actor->setMaxDepenetrationVelocity(maxDepenetration);
    }
    // The actor joins the scene last, when its pose, mass and flags are already in place.
    if (inScene)
    {
        scene->addActor(*m_Actor);
        if (m_GameObject != nullptr)
            OnSupportedMessagesChanged(m_GameObject->GetSupportedMessages());
        // RelinkInManager files only bodies that are in the scene, so it has to come after the
        // scene flag and the actor are set.
        RelinkInManager();
    }
    // ReleaseActor took the interpolation record off its list, and this puts it back if the body
    // is in the scene and interpolates.
    UpdateInterpolationRecord();
}

// Appends one entry per shape that has a collider behind it, without removing duplicates. Callers
// use this copy because what they then do to the colliders may change the actor's own shape list.
void Rigidbody::GetShapeColliders(dynamic_array<Collider*>& colliders) const
{
    if (m_Actor == nullptr)
        return;
    const physkit::PxU32 count = m_Actor->getNbShapes();
    for (physkit::PxU32 i = 0; i < count; ++i)
    {
        physkit::PxShape* shape = nullptr;
        m_Actor->getShapes(&shape, 1, i);
        if (shape != nullptr && shape->userData != nullptr)
            colliders.push_back(static_cast<Collider*>(shape->userData));
    }
}

void Rigidbody::ReleaseActor(bool recreateColliders)
{
    // A kit that was shut down took its actors with it.
    if (m_Actor != nullptr && GetKitPhysics() == nullptr)
        m_Actor = nullptr;
    if (m_Actor != nullptr)
    {
        // Only with an actor to release: a body destroyed on the batch-delete thread has none
        // left and must not reach the manager's list of pending work.
        CompletePendingPhysicsWorkIfAny();
        // Collected before the clean-up, since afterwards the shapes can no longer be relied on to
        // lead to their colliders.
        dynamic_array<Collider*> colliders(kMemTempAlloc);
        GetShapeColliders(colliders);
        for (Collider* collider : colliders)
            collider->Cleanup();
        // An actor must leave its scene before it is released; the second argument wakes the
        // objects it was touching, so that a sleeping stack does not hang in the air.
        if (m_InScene && m_Actor->getScene() != nullptr)
            m_Actor->getScene()->removeActor(*m_Actor, true);
        m_Actor->release();
        // Cleared before the colliders are re-made, so they cannot reach the released actor
        // through this body.
        m_Actor = nullptr;
        if (recreateColliders)
            for (Collider* collider : colliders)
                collider->RecreateIgnoringBody(this);
        m_InterpolationInfo.node.RemoveFromList();
        // With the actor gone nothing differs between wanted and applied, so the pair is made
        // equal. Create upsets it again when it needs a full push.
        m_AppliedCollisionDetection = m_CollisionDetection;
        m_AppliedDetectCollisions = m_DetectCollisions;
    }
    // Outside the block above, so that a body whose actor went away with the kit is also marked as
    // out of the scene.
    m_InScene = false;
    UnlinkDepthNode();
}

void Rigidbody::UnlinkDepthNode()
{
    // The manager is told of a changed order only when the node really was linked, so repeated
    // calls cost nothing.
    if (!m_DepthNode.IsInList())
        return;
    m_DepthNode.RemoveFromList();
    PhysicsManager::OnBodyOrderChanged();
}

// Files the body under its transform's depth. It is unlinked first, so a body that no longer
// qualifies, having no manager, no transform or no place in the scene, ends up in no list.
void Rigidbody::RelinkInManager()
{
    UnlinkDepthNode();
    PhysicsManager* manager = GetPhysicsManager();
    Transform* transform = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
    if (manager == nullptr || transform == nullptr || !IsInScene())
        return;
    manager->SetBodyDepth(int(transform->GetDepth()), m_DepthNode);
}

void Rigidbody::UpdateInterpolationRecord()
{
    PhysicsManager* manager = GetPhysicsManager();
    if (m_Interpolate == kNoInterpolation || !IsInScene() || manager == nullptr)
    {
        m_InterpolationInfo.node.RemoveFromList();
        return;
    }
    // A record that is already listed is left as it is, so calling this again does not disturb its
    // stored pose. A new one starts from the actor's current pose with disabled set, as the
    // teleporting setters leave it.
    if (!m_InterpolationInfo.node.IsInList())
    {
        const physkit::PxTransform pose = m_Actor->getGlobalPose();
        m_InterpolationInfo.position = FromKit(pose.p);
        m_InterpolationInfo.rotation = FromKit(pose.q);
        m_InterpolationInfo.disabled = 1;
        manager->GetInterpolationList().PushBack(m_InterpolationInfo.node);
    }
}

void Rigidbody::SetInterpolation(int32_t mode)
{
    m_Interpolate = uint8_t(mode);
    UpdateInterpolationRecord();
}

// Turns the game object's message mask into contact-report bits on every shape, so that the kit
// reports just the contacts somebody handles. It has to run again when an actor enters the scene,
// which Create does.
void Rigidbody::OnSupportedMessagesChanged(uint32_t mask)
{
    if (m_Actor == nullptr)
        return;
    const uint32_t bits = ContactReportBits(mask);
    if (MaskHoldsMessage(mask, kTriggerStayMessage))
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->OnBodyHandlesTriggerStay(*this);
    const physkit::PxU32 count = m_Actor->getNbShapes();
    // Shapes are fetched eight at a time into a fixed buffer. For 19 shapes the starts are 0, 8
    // and 16, and the last call returns 3.
    for (physkit::PxU32 start = 0; start < count; start += 8)
    {
        physkit::PxShape* shapes[8];
        const physkit::PxU32 got = m_Actor->getShapes(shapes, 8, start);
        for (physkit::PxU32 i = 0; i < got; ++i)
        {
            physkit::PxFilterData data = shapes[i]->getSimulationFilterData();
            // The low byte is kept and the rest is replaced: a word of 0x305 with bits 0x400 gives
            // 0x405. Stale report bits are thereby dropped.
            data.word0 = (data.word0 & 0xFF) | bits;
            shapes[i]->setSimulationFilterData(data);
        }
    }
}

// A body without an actor counts as asleep.
bool Rigidbody::IsSleeping() const
{
    return m_Actor == nullptr || m_Actor->isSleeping();
}

void Rigidbody::WakeUp()
{
    CompletePendingPhysicsWorkIfAny();
    // Sleep applies to dynamic actors in a scene. Both the field and the actor's flag are tested
    // because SetIsKinematic changes the field first and the flag some steps later.
    if (m_Actor == nullptr || m_IsKinematic || m_Actor->getScene() == nullptr ||
        (m_Actor->getRigidBodyFlags() & physkit::eKINEMATIC) != 0)
        return;
    if (m_Actor->isSleeping())
        m_Actor->wakeUp();
}

// ---- Settings ----

void Rigidbody::SetMass(float mass)
{
    // A NaN would pass both clamps: it is refused and the mass stays.
    if (std::isnan(mass))
        return;
    // A mass of 0 becomes 1e-7 and 5e9 becomes 1e9. The field is stored even without an actor, for
    // Create to use.
    m_Mass = mass < kMinMass ? kMinMass : FloatMin(mass, kMaxMass);
    CompletePendingPhysicsWorkIfAny();
    if (m_Actor == nullptr)
        return;
    // An implicit tensor depends on the mass and has to be worked out again; an explicit one stays
    // and only the mass is written.
    if (m_ImplicitInertiaTensor)
        UpdateMassDistribution();
    else
        m_Actor->setMass(m_Mass);
}

float Rigidbody::GetMass() const
{
    return m_Actor != nullptr ? m_Actor->getMass() : m_Mass;
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    CompletePendingPhysicsWorkIfAny();
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    CompletePendingPhysicsWorkIfAny();
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}

// A sleeping body would not notice that gravity is back, so it is woken when gravity goes from off
// to on. The field is written last because that test needs the old value.
void Rigidbody::SetUseGravity(bool use)
{
    CompletePendingPhysicsWorkIfAny();
    if (use && !m_UseGravity)
        WakeUp();
    if (m_Actor != nullptr)
        m_Actor->setActorFlag(physkit::eDISABLE_GRAVITY, !use);
    m_UseGravity = use;
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr)
        return;
    // The new value is compared with the actor's flag and not with m_IsKinematic, which has just
    // been overwritten.
    if (((m_Actor->getRigidBodyFlags() & physkit::eKINEMATIC) != 0) == kinematic)
        return;
    CompletePendingPhysicsWorkIfAny();
    // Non-convex mesh colliders are re-made around the change; a copy, as the list may change.
    dynamic_array<Collider*> meshColliders(kMemTempAlloc);
    for (ListElement* e = m_NonConvexMeshColliders.First(); e != m_NonConvexMeshColliders.GetHead(); e = e->GetNext())
    {
        if (meshColliders.empty())
            meshColliders.reserve(32);
        meshColliders.push_back(static_cast<ListNode<Collider>*>(e)->GetData());
    }
    // When leaving the kinematic state the mesh colliders are re-made before the flag is cleared,
    // and when entering it after the flag is set. Either way the actor is kinematic during the
    // rebuild while m_IsKinematic already tells the coming state. Swapping the order would rebuild
    // them on a dynamic actor.
    if (!kinematic && IsInScene())
        for (Collider* collider : meshColliders)
            collider->OnForceRecreate();
    m_Actor->setRigidBodyFlag(physkit::eKINEMATIC, kinematic);
    if (kinematic && IsInScene())
        for (Collider* collider : meshColliders)
            collider->OnForceRecreate();
    UpdateInterpolationRecord();
    // Kinematic bodies carry only a mass, so on the way back to dynamic the centre and tensor have
    // to be derived here.
    UpdateMassDistribution();
    // The actor has the last word: the field is read back from its flag.
    m_IsKinematic = (m_Actor->getRigidBodyFlags() & physkit::eKINEMATIC) != 0;
    m_KinematicFollowsTransform = kinematic;
    if (!m_IsKinematic)
        WakeUp();
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    // Compared with the applied value, which lets Create and OnAfterLoad force a full pass by
    // making it differ.
    if (detect == m_AppliedDetectCollisions)
        return;
    m_DetectCollisions = m_AppliedDetectCollisions = detect;
    dynamic_array<Collider*> colliders(kMemTempAlloc);
    GetShapeColliders(colliders);
    for (Collider* collider : colliders)
        collider->SetCollisionsDisabled(!detect);
}

void Rigidbody::SetCollisionDetectionMode(int32_t mode)
{
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
    if (m_Actor == nullptr)
        return;
    CompletePendingPhysicsWorkIfAny();
    // Any nonzero mode turns on continuous detection for the actor; the exact mode goes on to the
    // colliders below.
    m_Actor->setRigidBodyFlag(physkit::eENABLE_BODY_CCD, mode != 0);
    dynamic_array<Collider*> colliders(kMemTempAlloc);
    GetShapeColliders(colliders);
    for (Collider* collider : colliders)
        collider->SetCollisionDetectionMode(mode);
}

// The old mask with the new bits removed leaves the axes being released. Going from 6 to 2 leaves
// 4, so the body is woken; going from 2 to 6 leaves 0 and it is not.
void Rigidbody::SetConstraints(int32_t constraints)
{
    if (constraints == m_Constraints)
        return;
    // Releasing an axis lets the body move again.
    if ((m_Constraints & ~constraints) != 0)
        WakeUp();
    m_Constraints = constraints;
    // Freezing a rotation works by zeroing a tensor component, so an implicit tensor is first
    // computed afresh, which brings back released axes, and then cut down again for the axes still
    // frozen.
    UpdateMassDistribution();
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    m_ImplicitInertiaTensor = false;
    CompletePendingPhysicsWorkIfAny();
    const float epsilon = 1.1920929e-7f;
    // The test is a negated "all greater", so a NaN component is refused along with zero and
    // negative ones.
    ZELKO_FAIL_IF_OBJECT_VOID(!(tensor.x > epsilon && tensor.y > epsilon && tensor.z > epsilon), GetInstanceID(),
                              "Inertia tensor must be larger then zero in all coordinates.");
    if (m_Actor != nullptr)
        m_Actor->setMassSpaceInertiaTensor(ToKit(tensor));
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getMassSpaceInertiaTensor()) : Vector3f(1, 1, 1);
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    m_ImplicitInertiaTensor = false;
    CompletePendingPhysicsWorkIfAny();
    if (m_Actor == nullptr || !IsUnitQuaternion(rotation))
        return;
    // The rotation shares one pose with the centre of mass, so the pose is read, its rotation
    // replaced and the whole written back.
    physkit::PxTransform pose = m_Actor->getCMassLocalPose();
    pose.q = ToKit(Normalize(rotation));
    m_Actor->setCMassLocalPose(pose);
}

void Rigidbody::SetCenterOfMass(const Vector3f& position)
{
    CompletePendingPhysicsWorkIfAny();
    if (m_Actor != nullptr)
    {
        physkit::PxTransform pose = m_Actor->getCMassLocalPose();
        pose.p = ToKit(position);
        m_Actor->setCMassLocalPose(pose);
    }
    // Must be cleared before UpdateMassDistribution, which would otherwise compute a centre from
    // the shapes and overwrite the position just written.
    m_ImplicitCenterOfMass = false;
    UpdateMassDistribution();
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getCMassLocalPose().p) : Vector3f::zero;
}

void Rigidbody::SetSolverIterations(int32_t count)
{
    SetSolverCount(count, false);
}

void Rigidbody::SetSolverVelocityIterations(int32_t count)
{
    SetSolverCount(count, true);
}

// Both counts are written back, only the one being set replaced, clamped to [1, 255].
void Rigidbody::SetSolverCount(int32_t count, bool velocity)
{
    CompletePendingPhysicsWorkIfAny();
    if (m_Actor == nullptr)
        return;
    physkit::PxU32 counts[2] = {0, 0};
    // The kit sets both counts in one call, so the other one is read first to be written back
    // unchanged.
    m_Actor->getSolverIterationCounts(counts[0], counts[1]);
    // A count of 0 or less becomes 1, and 300 becomes 255.
    counts[velocity ? 1 : 0] = physkit::PxU32(count <= 0 ? 1 : (count >= 256 ? 255 : count));
    m_Actor->setSolverIterationCounts(counts[0], counts[1]);
}

void Rigidbody::SetMaxAngularVelocity(float value)
{
    CompletePendingPhysicsWorkIfAny();
    // Stored even without an actor; Create hands it to the first one.
    m_MaxAngularVelocity = value;
    if (m_Actor != nullptr)
        m_Actor->setMaxAngularVelocity(value);
}

float Rigidbody::GetMaxAngularVelocity() const
{
    return m_Actor != nullptr ? m_Actor->getMaxAngularVelocity() : m_MaxAngularVelocity;
}

// Derives the centre of mass and inertia tensor from the shapes, for whichever of the two has not
// been set explicitly, and then applies the constraints again. Whatever changes the mass, the
// kinematic state or the constraints leads here.
void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr)
        return;
    CompletePendingPhysicsWorkIfAny();
    if (m_IsKinematic)
    {
        m_Actor->setMass(m_Mass);
        return;
    }
    if (!m_ImplicitInertiaTensor && !m_ImplicitCenterOfMass)
        return;
    const physkit::PxU32 count = m_Actor->getNbShapes();
    // The loop only searches for a shape that is not a trigger. The first one found is enough, as
    // the kit call covers the whole actor, and the function returns from inside the loop.
    for (physkit::PxU32 i = 0; i < count; ++i)
    {
        physkit::PxShape* shape = nullptr;
        m_Actor->getShapes(&shape, 1, i);
        if ((shape->getFlags() & physkit::eTRIGGER_SHAPE) != 0)
            continue;
        // Saved because setMassAndUpdateInertia overwrites the mass-frame rotation and the tensor,
        // both of which are put back below when they were set explicitly.
        const physkit::PxTransform massPose = m_Actor->getCMassLocalPose();
        const physkit::PxVec3 tensor = m_Actor->getMassSpaceInertiaTensor();
        // A null centre asks the kit to compute one; otherwise the inertia is computed about the
        // explicit centre.
        physkit::PxRigidBodyExt::setMassAndUpdateInertia(*m_Actor, m_Mass, m_ImplicitCenterOfMass ? nullptr : &massPose.p, false);
        if (!m_ImplicitInertiaTensor)
        {
            physkit::PxTransform pose = m_Actor->getCMassLocalPose();
            pose.q = massPose.q;
            m_Actor->setCMassLocalPose(pose);
            m_Actor->setMassSpaceInertiaTensor(tensor);
        }
        // The fresh tensor has no zeroed axes, so the rotation freezes have to be applied again.
        if (m_Constraints != 0)
            ApplyConstraints();
        return;
    }
    // Reached when the actor has no shapes or only triggers. With no solid to measure, the
    // implicit centre falls back to the actor's origin and the implicit tensor to ones.
    if (m_ImplicitCenterOfMass)
    {
        physkit::PxTransform pose = m_Actor->getCMassLocalPose();
        pose.p = physkit::PxVec3(0, 0, 0);
        m_Actor->setCMassLocalPose(pose);
    }
    if (m_ImplicitInertiaTensor)
    {
        m_Actor->setMass(m_Mass);
        m_Actor->setMassSpaceInertiaTensor(physkit::PxVec3(1, 1, 1));
        if (m_Constraints != 0)
            ApplyConstraints();
    }
}

// ---- Forces ----

KitForceMode Rigidbody::GetKitForceMode(int32_t mode)
{
    // Modes 1 to 5 index the table, so mode 5 reads entry 4, acceleration. Anything else, 0
    // included, is a plain force.
    static const KitForceMode kModes[] = {kKitImpulse, kKitVelocityChange, kKitForce, kKitForce, kKitAcceleration};
    return mode >= 1 && mode <= 5 ? kModes[mode - 1] : kKitForce;
}

// Reduces the four kit modes to force and impulse by multiplying the mass in. A velocity change of
// 3 on a mass of 2 becomes an impulse of 6, and an acceleration of 3 becomes a force of 6.
Vector3f Rigidbody::ConvertForceMode(const Vector3f& vector, int32_t mode, float mass, KitForceMode& kitMode)
{
    kitMode = GetKitForceMode(mode);
    if (kitMode == kKitVelocityChange)
    {
        kitMode = kKitImpulse;
        return vector * mass;
    }
    if (kitMode == kKitAcceleration)
    {
        kitMode = kKitForce;
        return vector * mass;
    }
    return vector;
}

void Rigidbody::AddForce(const Vector3f& force, int32_t mode)
{
    // A zero force returns before the actor is touched, so it does not wake the body either; the
    // final true in the kit call wakes it for a real one.
    if (!m_InScene || IsZero(force))
        return;
    CompletePendingPhysicsWorkIfAny();
    if (m_Actor == nullptr || m_IsKinematic)
        return;
    KitForceMode kitMode;
    const Vector3f converted = ConvertForceMode(force, mode, m_Mass, kitMode);
    m_Actor->addForce(ToKit(converted), physkit::PxForceMode(kitMode), true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int32_t mode)
{
    if (!m_InScene || IsZero(torque))
        return;
    CompletePendingPhysicsWorkIfAny();
    if (m_Actor == nullptr || m_IsKinematic)
        return;
    // The mode is passed on unconverted: turning an angular acceleration into a torque takes the
    // inertia tensor, so multiplying by the mass would not do.
    m_Actor->addTorque(ToKit(torque), physkit::PxForceMode(GetKitForceMode(mode)), true);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int32_t mode)
{
    if (!m_InScene || IsZero(force))
        return;
    CompletePendingPhysicsWorkIfAny();
    // The torque depends on where the actor is relative to the point, so moved transforms have to
    // reach the kit first.
    SyncIfAutoSync();
    if (m_Actor == nullptr || m_IsKinematic)
        return;
    KitForceMode kitMode;
    const Vector3f converted = ConvertForceMode(force, mode, m_Mass, kitMode);
    physkit::PxRigidBodyExt::addForceAtPos(*m_Actor, ToKit(converted), ToKit(position), physkit::PxForceMode(kitMode), true);
}

// Returns the nearest point on the shapes' world-aligned bounding boxes, not on their surfaces. A
// point inside a box is its own nearest point, at distance 0. Without shapes the centre of mass
// stands in.
Vector3f Rigidbody::ClosestPointOnBody(const Vector3f& point, float& sqrDistance)
{
    const physkit::PxU32 count = m_Actor != nullptr ? m_Actor->getNbShapes() : 0;
    if (count == 0)
    {
        const Vector3f centre = GetWorldCenterOfMass();
        sqrDistance = SqrMagnitude(centre - point);
        return centre;
    }
    sqrDistance = INFINITY;
    Vector3f closest = Vector3f::zero;
    const physkit::PxTransform actorPose = m_Actor->getGlobalPose();
    const Quaternionf actorRotation = FromKit(actorPose.q);
    for (physkit::PxU32 i = 0; i < count; ++i)
    {
        physkit::PxShape* shape = nullptr;
        m_Actor->getShapes(&shape, 1, i);
        const physkit::PxTransform local = shape->getLocalPose();
        // A shape's pose is relative to the actor, so its offset is turned by the actor's rotation
        // and added to the actor's position.
        const Vector3f position = FromKit(actorPose.p) + RotateVector(actorRotation, FromKit(local.p));
        const physkit::PxBounds3 bounds =
            physkit::PxGeometryQuery::getWorldBounds(shape->getGeometry().any(), ToKit(position, actorRotation * FromKit(local.q)), 1.0f);
        // Clamping each coordinate to the box gives its closest point: for a box from -1 to 1 on
        // every axis, (5, 0, 2) becomes (1, 0, 1).
        const Vector3f candidate = Min(Max(point, FromKit(bounds.minimum)), FromKit(bounds.maximum));
        const float distance = SqrMagnitude(candidate - point);
        if (distance < sqrDistance)
        {
            sqrDistance = distance;
            closest = candidate;
        }
    }
    return closest;
}

void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int32_t mode)
{
    CompletePendingPhysicsWorkIfAny();
    if (!IsInScene())
        return;
    SyncIfAutoSync();
    // Lowering the source of the blast tilts the push upwards. Only the direction and the point of
    // attack use this position.
    const Vector3f lifted(position.x, position.y - upwardsModifier, position.z);
    float sqrDistance;
    Vector3f closest = ClosestPointOnBody(position, sqrDistance);
    // The second distance is thrown away: the fall-off is still measured from the true position,
    // so the upward shift does not weaken the blast.
    if (upwardsModifier != 0.0f)
    {
        float unused;
        closest = ClosestPointOnBody(lifted, unused);
    }
    // Linear fall-off: with radius 4 and distance 1, t is 0.25 and a force of 100 acts as 75. A
    // radius of 1e-5 or less means full strength at any distance.
    float falloff = 1.0f;
    if (radius > 1e-5f)
    {
        const float t = std::sqrt(sqrDistance) / radius;
        falloff = t < 0.0f ? 1.0f : 1.0f - FloatMin(t, 1.0f);
    }
    // Straight up is the last resort. The direction to the closest point is preferred, but it
    // vanishes when the source lies inside a bounding box, and then the direction to the centre of
    // mass is tried.
    Vector3f direction(0.0f, 1.0f, 0.0f);
    const Vector3f toClosest = closest - lifted;
    const Vector3f toCenter = GetWorldCenterOfMass() - lifted;
    if (Magnitude(toClosest) > 1e-5f)
        direction = toClosest * (1.0f / Magnitude(toClosest));
    else if (Magnitude(toCenter) > 1e-5f)
        direction = toCenter * (1.0f / Magnitude(toCenter));
    // Beyond the radius the fall-off is 0, and a zero force is ignored.
    AddForceAtPosition(direction * (falloff * force), closest, mode);
}

// ---- Motion ----

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getLinearVelocity()) : Vector3f::zero;
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    CompletePendingPhysicsWorkIfAny();
    if (m_Actor == nullptr)
        return;
    // Frozen position axes are cleared in world space before the write, and the true wakes a
    // sleeping body.
    m_Actor->setLinearVelocity(ToKit(ZeroFrozenAxes(velocity, m_Constraints, kFreezePositionX)), true);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getAngularVelocity()) : Vector3f::zero;
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    CompletePendingPhysicsWorkIfAny();
    if (m_Actor == nullptr)
        return;
    m_Actor->setAngularVelocity(ToKit(ZeroFrozenAxes(velocity, m_Constraints, kFreezeRotationX)), true);
}

Vector3f Rigidbody::GetPosition()
{
    // Without this a transform moved since the last sync would still report the old pose.
    SyncIfAutoSync();
    return m_Actor != nullptr ? FromKit(m_Actor->getGlobalPose().p) : Vector3f::zero;
}

Quaternionf Rigidbody::GetRotation()
{
    SyncIfAutoSync();
    return m_Actor != nullptr ? FromKit(m_Actor->getGlobalPose().q) : Quaternionf();
}

void Rigidbody::SetKinematicTarget(const Vector3f& position, const Quaternionf& rotation)
{
    CompletePendingPhysicsWorkIfAny();
    if (IsInScene())
        m_Actor->setKinematicTarget(ToKit(position, Normalize(rotation)));
}

// The kinematic target a partial target starts from: the current one, or the pose without one.
physkit::PxTransform Rigidbody::CurrentKinematicTarget()
{
    physkit::PxTransform target;
    // Starting from a target that is already pending lets a position and a rotation set one after
    // the other both take effect, instead of the second undoing the first.
    if (!m_Actor->getKinematicTarget(target))
    {
        SyncIfAutoSync();
        target = m_Actor->getGlobalPose();
    }
    return target;
}

void Rigidbody::SetKinematicTargetPosition(const Vector3f& position)
{
    CompletePendingPhysicsWorkIfAny();
    if (!IsInScene())
        return;
    physkit::PxTransform target = CurrentKinematicTarget();
    target.p = ToKit(position);
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::SetKinematicTargetRotation(const Quaternionf& rotation)
{
    CompletePendingPhysicsWorkIfAny();
    if (!IsInScene())
        return;
    physkit::PxTransform target = CurrentKinematicTarget();
    target.q = ToKit(Normalize(rotation));
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::SetPosition(const Vector3f& position, bool teleport)
{
    if (m_Actor == nullptr)
        return;
    CompletePendingPhysicsWorkIfAny();
    SetPositionWorkCompleted(position, teleport);
}

void Rigidbody::SetPositionWorkCompleted(const Vector3f& position, bool teleport)
{
    if (m_Actor == nullptr)
        return;
    // A kinematic body is moved by a target that the next step carries out, whatever the teleport
    // argument says. Clearing the flag records that the target no longer comes from the transform.
    if (m_IsKinematic)
    {
        SetKinematicTargetPosition(position);
        m_KinematicFollowsTransform = false;
        return;
    }
    m_InterpolationInfo.disabled = 1;
    // Without teleport, a dynamic body only has its interpolation record marked and its pose
    // stays.
    if (teleport)
        m_Actor->setGlobalPosition(ToKit(position), true);
}

void Rigidbody::SetRotation(const Quaternionf& rotation, bool teleport)
{
    // A rotation that is not of unit length is reported and dropped before anything changes.
    ZELKO_FAIL_IF_OBJECT_VOID(!IsUnitQuaternion(rotation), GetInstanceID(), "Rotation quaternions must be unit length.");
    if (m_Actor == nullptr)
        return;
    physkit::PxTransform pose = m_Actor->getGlobalPose();
    pose.q = ToKit(Normalize(rotation));
    CompletePendingPhysicsWorkIfAny();
    if (m_IsKinematic)
    {
        SetKinematicTargetRotation(rotation);
        m_KinematicFollowsTransform = false;
        return;
    }
    m_InterpolationInfo.disabled = 1;
    if (teleport)
        m_Actor->setGlobalPose(pose, true);
}

// Unlike SetPosition, this leaves the interpolation record's disabled mark alone. A kinematic body
// gets a target, a dynamic one is placed at once with its rotation kept.
void Rigidbody::MovePosition(const Vector3f& position)
{
    CompletePendingPhysicsWorkIfAny();
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        SetKinematicTargetPosition(position);
        m_KinematicFollowsTransform = false;
        return;
    }
    physkit::PxTransform pose = m_Actor->getGlobalPose();
    pose.p = ToKit(position);
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    ZELKO_FAIL_IF_OBJECT_VOID(!IsUnitQuaternion(rotation), GetInstanceID(), "Rotation quaternions must be unit length.");
    CompletePendingPhysicsWorkIfAny();
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        SetKinematicTargetRotation(rotation);
        m_KinematicFollowsTransform = false;
        return;
    }
    physkit::PxTransform pose = m_Actor->getGlobalPose();
    pose.q = ToKit(Normalize(rotation));
    m_Actor->setGlobalPose(pose, true);
}

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    if (m_Actor == nullptr)
        return Vector3f::zero;
    const physkit::PxTransform pose = m_Actor->getGlobalPose();
    // The local centre is turned by the actor's rotation and added to its position. For an actor
    // at (10, 0, 0) turned half round about X, a local centre of (0, 1, 0) lies at (10, -1, 0).
    return FromKit(pose.p) + RotateVector(FromKit(pose.q), FromKit(m_Actor->getCMassLocalPose().p));
}

// Puts the actor where the transform is, without comparing first. A transform whose rotation is
// not of unit length leaves the actor where it was.
void Rigidbody::TeleportToTransform()
{
    CompletePendingPhysicsWorkIfAny();
    Transform* transform = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
    if (m_Actor == nullptr || transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    if (!IsUnitQuaternion(rotation))
        return;
    if (m_IsKinematic)
    {
        // A kinematic body gets the target as well as the pose, so no older target is left that
        // disagrees with the new place.
        SetKinematicTarget(position, rotation);
        m_KinematicFollowsTransform = true;
    }
    m_Actor->setGlobalPose(ToKit(position, Normalize(rotation)), true);
}

void Rigidbody::SyncFromTransform(bool teleport)
{
    Transform* transform = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
    if (m_Actor == nullptr || transform == nullptr)
        return;
    CompletePendingPhysicsWorkIfAny();
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    if (!IsUnitQuaternion(rotation))
        return;
    rotation = Normalize(rotation);
    if (m_IsKinematic)
    {
        physkit::PxTransform current;
        // The pending target is the place the body is headed for, so it is the one to compare
        // with; the pose serves only when there is no target.
        if (!m_Actor->getKinematicTarget(current))
            current = m_Actor->getGlobalPose();
        if (!SamePose(current, position, rotation))
            SetKinematicTarget(position, rotation);
        m_KinematicFollowsTransform = true;
    }
    else
        m_InterpolationInfo.disabled = 1;
    // Writing an equal pose would wake a sleeping body for nothing, hence the comparison.
    if (teleport && !SamePose(m_Actor->getGlobalPose(), position, rotation))
        m_Actor->setGlobalPose(ToKit(position, rotation), true);
}

// Enforces the frozen axes on the actor. Position is held at the centre of mass, not at the
// actor's origin, and rotation is held by zeroing the tensor about the frozen axes. Callers must
// have the mass pose and tensor in place first.
void Rigidbody::ApplyConstraints()
{
    CompletePendingPhysicsWorkIfAny();
    Transform* transform = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
    if (m_Actor == nullptr || transform == nullptr)
        return;
    Vector3f transformPosition;
    Quaternionf transformRotation;
    transform->GetPositionAndRotation(transformPosition, transformRotation);
    const physkit::PxTransform massPose = m_Actor->getCMassLocalPose();
    const physkit::PxTransform pose = m_Actor->getGlobalPose();
    const Quaternionf g = FromKit(pose.q);
    const Vector3f m = FromKit(massPose.p);
    Vector3f v = GetVelocity();
    const Vector3f fromBody = FromKit(pose.p) + RotateVector(g, m);
    const Vector3f fromTransform = transformPosition + RotateVector(transformRotation, m);
    // Free axes keep the actor's centre and frozen ones take the transform's. With X frozen, an
    // actor centre of (3, 2, 0) and a transform centre of (1, 0, 0), the result is (1, 2, 0).
    Vector3f corrected = fromBody;
    for (int axis = 0; axis < 3; ++axis)
        if (m_Constraints & (kFreezePositionX << axis))
        {
            corrected[axis] = fromTransform[axis];
            v[axis] = 0.0f;
        }
    if (!m_IsKinematic)
        m_Actor->setLinearVelocity(ToKit(v), false);
    if ((m_Constraints & kFreezeRotation) != 0)
    {
        // The tensor's components belong to the mass frame, which is the actor's rotation followed
        // by the mass pose's own. The angular velocity is turned into that frame so the same axis
        // can be cleared in both, and turned back when written.
        const Quaternionf frame = g * FromKit(massPose.q);
        Vector3f w = RotateVector(Conjugate(frame), GetAngularVelocity());
        Vector3f tensor = FromKit(m_Actor->getMassSpaceInertiaTensor());
        bool changed = false;
        for (int axis = 0; axis < 3; ++axis)
            if ((m_Constraints & (kFreezeRotationX << axis)) && tensor[axis] > 0.0f)
            {
                tensor[axis] = 0.0f;
                w[axis] = 0.0f;
                changed = true;
            }
        if (changed)
        {
            m_Actor->setMassSpaceInertiaTensor(ToKit(tensor));
            if (!m_IsKinematic)
                m_Actor->setAngularVelocity(ToKit(RotateVector(frame, w)), true);
        }
    }
    physkit::PxTransform placed = pose;
    // The kit wants the actor's origin, so the rotated centre offset is taken off again. The pose
    // is written without waking the body.
    placed.p = ToKit(corrected - RotateVector(g, m));
    m_Actor->setGlobalPose(placed, false);
}

void Rigidbody::ApplyRootMotion(RootMotionData& motion)
{
    // The handled mark makes sure that one motion is applied once, even if the message reaches
    // several receivers.
    if (m_Actor == nullptr || motion.handled != 0)
        return;
    if (m_IsKinematic)
    {
        SyncIfAutoSync();
        // The animation's step is added to the actor's present pose, and both calls end up as one
        // kinematic target.
        SetPosition(FromKit(m_Actor->getGlobalPose().p) + motion.deltaPosition, true);
        SetRotation(motion.targetRotation, true);
    }
    else
    {
        const Quaternionf q = GetRotation();
        const Vector3f v = GetVelocity();
        TimeManager* time = GetTimeManagerPtr();
        // The step is turned into a velocity by dividing by the frame time: 0.1 units in 0.02
        // seconds is 5 units per second. A frame time of 0 gives no speed instead of a division by
        // zero.
        const float inverseDelta = time != nullptr && time->GetDeltaTime() > 0.0f ? 1.0f / time->GetDeltaTime() : 0.0f;
        const Quaternionf inverse = Conjugate(q);
        // Both velocities are taken into the body's own frame, so the blend below works on the
        // body's up axis and not the world's.
        const Vector3f desired = RotateVector(inverse, motion.deltaPosition * inverseDelta);
        const Vector3f current = RotateVector(inverse, v);
        const float weight = motion.gravityWeight;
        // The weight decides who owns the vertical speed: 1 keeps the physics, 0 takes the
        // animation. With weight 0.25, a current -8 and a desired 2, the result is -2 + 1.5 =
        // -0.5. The sideways axes come from the animation alone.
        const Vector3f local(desired.x, current.y * weight + desired.y * (1.0f - weight), desired.z);
        if ((m_Actor->getActorFlags() & physkit::eDISABLE_GRAVITY) == 0)
            if (PhysicsManager* manager = GetPhysicsManager())
                AddForce(manager->GetGravity() * -(1.0f - weight), 0);
        SetVelocity(RotateVector(q, local));
        MoveRotation(motion.targetRotation);
    }
    motion.handled = 1;
}

void Rigidbody::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    // Registered during class initialization, so the root-motion message finds its handler before
    // any body can receive it.
    callbacks.initialize = [] {
        GetMessageDispatchTable().AddHandler(*GetTypeStatic(), kAnimatorMoveBuiltinMessage, &OnRigidbodyAnimatorMove,
                                             kAnimatorMoveBuiltinMessage.parameterType);
    };
    RegisterObjectClassOf<Rigidbody>("Rigidbody", "", "Physics", 54, kClassFlagSealed, callbacks);
}

namespace
{
// The modules beside physics find bodies on game objects through this hook, installed before main.
const RunBeforeMain s_PhysicsComponentHookInstaller([] {
    GetPhysicsComponentHooks().findRigidbody = [](const GameObject& object) {
        // The cast is sound because the lookup asks for Rigidbody's own type record.
        return static_cast<Rigidbody*>(object.FindComponentOfType(*Rigidbody::GetTypeStatic()));
    };
});
}
