/*
 * Ties a component to one physics kit shape and keeps its actor, pose, flags and filter words in
 * step with the game object. Life cycle calls reach Create, which is empty in this base;
 * CreateWithGeometry then hangs a shape on the nearest active Rigidbody's actor or on a static
 * actor of its own, and CreateShape fills in its settings. The actor's userData tells the two
 * cases apart: null means static, otherwise it is the Rigidbody. Trigger and material setters
 * store their value even without a shape, and creation applies it later. Cleanup undoes creation
 * and clears m_Shape, which nearly every other method tests first.
 */
#include "Runtime/Dynamics/Collider.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/Dynamics/ContactMessages.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsKitConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/OpenHashMap.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <algorithm>
#include <cmath>

RTTI Collider::s_TypeRecord;

MessageDefinition kForceRecreateCollider("ForceRecreateCollider", 0);

namespace
{
// 0x3FFFF is 262143, the number written out in the error text of CreateWithGeometry; the two must
// change together.
constexpr uint32_t kShapeLimit = 0x3FFFF;
// These bits share word2 of the simulation filter data and must not overlap. A mesh on a body with
// detection mode 1 holds 0x2 | 0x20 | 0x4 = 0x26.
constexpr uint32_t kStaticActorWord = 1;
constexpr uint32_t kDynamicActorWord = 2;
constexpr uint32_t kMeshGeometryWord = 0x20;
constexpr uint32_t kCollisionsDisabledWord = 0x10;
constexpr uint32_t kContinuousWords = 0xC;

// The colliders that have a kit shape, by instance ID. Changed only between steps.
typedef OpenHashMap<int32_t, Collider*> LiveColliderTable;
LiveColliderTable* s_LiveColliders = nullptr;

// Does nothing when the table exists, so AddLiveCollider can call it too, whether or not the
// registry has run it yet.
void CreateLiveColliders(void*)
{
    if (s_LiveColliders == nullptr)
        s_LiveColliders = ZELKO_NEW(LiveColliderTable, kMemPhysics)(kMemPhysics);
}
void DestroyLiveColliders(void*)
{
    if (s_LiveColliders != nullptr)
        ZELKO_DELETE(s_LiveColliders, kMemPhysics);
    // Null makes later lookups and removals answer "not found" instead of reaching into the
    // deleted table.
    s_LiveColliders = nullptr;
}
InitCleanupRegistry::Node s_LiveCollidersNode;
RegisterInitCleanup s_LiveCollidersRegistration(s_LiveCollidersNode, &CreateLiveColliders, &DestroyLiveColliders, 0);

void AddLiveCollider(Collider& collider)
{
    CreateLiveColliders(nullptr);
    const int32_t id = int32_t(collider.GetInstanceID());
    auto found = s_LiveColliders->Find(id);
    // An ID has one entry: a collider added again, or another one under the same ID, takes over
    // the existing entry.
    if (found != s_LiveColliders->end())
        found->second = &collider;
    else
        s_LiveColliders->Insert(id, &collider);
}

void RemoveLiveCollider(Collider& collider)
{
    if (s_LiveColliders == nullptr)
        return;
    auto found = s_LiveColliders->Find(int32_t(collider.GetInstanceID()));
    // The pointer is compared as well as the ID, so a collider whose entry was taken over by
    // another object does not remove that object's entry.
    if (found != s_LiveColliders->end() && found->second == &collider)
        s_LiveColliders->Erase(found);
}

// Null for ID 0, for an ID without an object and for an object of another type; callers then fall
// back to the default kit material.
PhysicMaterial* ResolveMaterial(PPtr<PhysicMaterial> material)
{
    const InstanceID id = material.GetInstanceID();
    return id != 0 ? dynamic_pptr_cast<PhysicMaterial>(Object::IDToPointer(id)) : nullptr;
}

bool IsMeshGeometry(physkit::PxGeometryType type)
{
    return type == physkit::PxGeometryType::eTRIANGLEMESH || type == physkit::PxGeometryType::eHEIGHTFIELD;
}

bool IsFinitePose(const physkit::PxTransform& pose)
{
    return std::isfinite(pose.p.x) && std::isfinite(pose.p.y) && std::isfinite(pose.p.z) && std::isfinite(pose.q.x) &&
           std::isfinite(pose.q.y) && std::isfinite(pose.q.z) && std::isfinite(pose.q.w);
}

// The cast is unchecked: it relies on RegisterClass adding this handler for the Collider type. The
// same holds for the handler below.
void OnLayersChangedHandler(Object* receiver, int32_t, MessageData*)
{
    static_cast<Collider*>(receiver)->OnLayersChanged();
}

void OnForceRecreateHandler(Object* receiver, int32_t, MessageData*)
{
    static_cast<Collider*>(receiver)->OnForceRecreate();
}

}

// The mask has 32 bits, so the message ID is taken modulo 32: ID 35 tests bit 3, as ID 3 does. A
// negative ID is refused before the cast to unsigned, and a message without the kMessageMask
// option never matches.
bool MaskHoldsMessage(uint32_t mask, const MessageDefinition& message)
{
    return (message.options & kMessageMask) != 0 && message.id >= 0 && (mask & (1u << (uint32_t(message.id) % 32))) != 0;
}

// Stay is tested first because its value holds every bit of the enter and exit value plus 0x800.
// The low byte of each result is zero, which leaves room for the layer in word0: layer 8 with a
// stay handler gives 0x21C08.
uint32_t ContactReportBits(uint32_t handledMessages)
{
    if (MaskHoldsMessage(handledMessages, kCollisionStayMessage))
        return 0x21C00;
    if (MaskHoldsMessage(handledMessages, kCollisionEnterMessage) || MaskHoldsMessage(handledMessages, kCollisionExitMessage))
        return 0x21400;
    return 0;
}

Collider::Collider(MemLabelId label, ObjectCreationMode mode)
    : Zelko::Component(label, mode),
      m_Shape(nullptr),
      m_IsTrigger(false),
      m_Enabled(true),
      m_IgnoredColliders(kMemPhysics),
      m_ContactOffset(0.0f),
      m_RegisteredWithManager(false)
{
    // Without a physics manager the contact offset stays 0.
    if (PhysicsManager* manager = GetPhysicsManager())
        m_ContactOffset = manager->GetDefaultContactOffset();
}

Collider::~Collider()
{
    // An unregistered collider (instance ID 0) left the table in CleanupBeforeDestroy, on the main
    // thread that owns the table; the batch deleter runs this destructor on its own thread.
    if (GetInstanceID() != 0)
        RemoveLiveCollider(*this);
}

void Collider::AddToLiveColliders()
{
    AddLiveCollider(*this);
}

void Collider::RemoveFromLiveColliders()
{
    RemoveLiveCollider(*this);
}

// Finds only colliders that are in the live table, so one that is disabled or has no shape yet
// answers null, even though the object exists.
Collider* Collider::FindLiveCollider(InstanceID id)
{
    if (s_LiveColliders == nullptr || id == 0)
        return nullptr;
    auto found = s_LiveColliders->Find(int32_t(id));
    return found != s_LiveColliders->end() ? found->second : nullptr;
}

Transform* Collider::GetTransformOrNull() const
{
    return m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
}

// Without a transform the local centre is answered unchanged.
Vector3f Collider::WorldPointOf(const Vector3f& center) const
{
    Transform* transform = GetTransformOrNull();
    return transform != nullptr ? transform->TransformPoint(center) : center;
}

// The rotation is the transform's own, but the position is the transformed centre; the transform's
// own position is dropped.
void Collider::GetCenteredShapeWorldPose(Transform& transform, const Vector3f& center, Vector3f& position, Quaternionf& rotation) const
{
    Vector3f unused;
    transform.GetPositionAndRotation(unused, rotation);
    position = transform.TransformPoint(center);
}

// ---- Life cycle ----

void Collider::RegisterWithManager()
{
    // The flag lets OnAfterLoad and SetEnabled both call this: the manager is told once until
    // UnregisterFromManager clears it.
    if (m_RegisteredWithManager || m_GameObject == nullptr)
        return;
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->OnColliderEnabledChanged(*this, true);
    m_RegisteredWithManager = true;
}

void Collider::UnregisterFromManager()
{
    if (!m_RegisteredWithManager)
        return;
    if (PhysicsManager* manager = GetPhysicsManager(); manager != nullptr && m_GameObject != nullptr)
        manager->OnColliderEnabledChanged(*this, false);
    m_RegisteredWithManager = false;
}

void Collider::CleanupBeforeDestroy()
{
    // The others must not keep a pointer to this collider once it is gone.
    dynamic_array<Collider*> ignored(m_IgnoredColliders);
    // SetIgnoreCollision edits only the list of the collider it is called on, so this loop clears
    // the others' entries and this collider's own list is emptied after it. It reaches only
    // colliders listed here, so an ignored pair has to be recorded on both sides.
    for (Collider* other : ignored)
        other->SetIgnoreCollision(*this, false);
    m_IgnoredColliders.clear();
    // The base class gets its turn last, because unregistering still reads m_GameObject and
    // Cleanup still looks up the instance ID.
    UnregisterFromManager();
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->RemoveColliderPairs(*this);
    Cleanup();
    Super::CleanupBeforeDestroy();
}

// Also runs for a collider that already has a shape. Such a shape is kept, and the loaded material
// and trigger state are pushed into it by calling the setters with the stored values; a new shape
// gets both in CreateShape.
void Collider::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    if (m_GameObject == nullptr || !IsActive() || !GetEnabled())
    {
        Cleanup();
        return;
    }
    RegisterWithManager();
    if (m_Shape != nullptr)
    {
        if (SupportsMaterial())
            SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    CreateIfNeeded();
    UpdateBodyMass();
}

// The manager drops the collider and its pairs while the shape still exists; only then is the
// shape removed.
void Collider::OnDeactivate(int)
{
    UnregisterFromManager();
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->RemoveColliderPairs(*this);
    Cleanup();
}

void Collider::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    // Comes before any change, since the calls below remove from and add to the live table, which
    // may change only between steps.
    CompletePendingPhysicsWorkIfAny();
    m_Enabled = enabled;
    if (enabled && m_GameObject != nullptr && IsActive())
        RegisterWithManager();
    else if (!enabled)
    {
        UnregisterFromManager();
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->RemoveColliderPairs(*this);
    }
    // Runs in both directions. After enabling, CreateIfNeeded builds a fresh shape; after
    // disabling it finds GetEnabled() false and leaves the collider without one.
    Cleanup();
    CreateIfNeeded();
}

// ---- Shape creation ----

void Collider::Create(Rigidbody*)
{
}

// Only replaces a shape that exists, so calling it on a disabled or inactive collider does not
// bring that collider to life.
void Collider::Recreate()
{
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

void Collider::CreateIfNeeded()
{
    if (m_Shape == nullptr && m_GameObject != nullptr && IsActive() && GetEnabled())
        Create(nullptr);
}

// The given body is passed over in the search for a body, so the collider goes to the next active
// body above it or becomes static. Unlike CreateIfNeeded, this does not ask whether a shape
// already exists.
void Collider::RecreateIgnoringBody(Rigidbody* body)
{
    if (m_GameObject != nullptr && IsActive() && GetEnabled())
        Create(body);
}

void Collider::OnForceRecreate()
{
    if (m_GameObject != nullptr && IsActive() && GetEnabled())
        Create(nullptr);
}

// Null has two meanings: no shape, or a shape on a static actor. GetStaticActor tells them apart.
Rigidbody* Collider::GetRigidbody() const
{
    return m_Shape != nullptr ? static_cast<Rigidbody*>(m_Shape->getActor().userData) : nullptr;
}

physkit::PxRigidStatic* Collider::GetStaticActor() const
{
    if (m_Shape == nullptr || m_Shape->getActor().userData != nullptr)
        return nullptr;
    return static_cast<physkit::PxRigidStatic*>(&m_Shape->getActor());
}

// The body on the same game object wins, then the nearest one up the parents. Bodies on inactive
// game objects and the ignored body are passed over, not treated as the end of the search: a
// collider whose own body is ignored still finds its grandparent's.
Rigidbody* Collider::FindAttachedRigidbody(Rigidbody* ignoredBody) const
{
    auto qualifies = [ignoredBody](Rigidbody* body) {
        return body != nullptr && body != ignoredBody && body->GetGameObjectPtr() != nullptr && body->GetGameObject().IsActive();
    };
    if (m_GameObject == nullptr)
        return nullptr;
    Rigidbody* own = m_GameObject->QueryComponent<Rigidbody>();
    if (qualifies(own))
        return own;
    Transform* transform = GetTransformOrNull();
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr; parent = parent->GetParent())
    {
        if (parent->GetGameObjectPtr() == nullptr)
            continue;
        Rigidbody* body = parent->GetGameObject().QueryComponent<Rigidbody>();
        if (qualifies(body))
            return body;
    }
    return nullptr;
}

// Expects that there is no shape: CreateShape overwrites m_Shape without releasing an old one, so
// Cleanup has to come first. Without the kit, a scene or a transform it returns silently and the
// collider stays without a shape.
void Collider::CreateWithGeometry(const physkit::PxGeometry& geometry, Rigidbody* ignoredBody)
{
    physkit::PxPhysics* physics = GetKitPhysics();
    physkit::PxScene* scene = GetKitScene();
    Transform* transform = GetTransformOrNull();
    if (physics == nullptr || scene == nullptr || transform == nullptr)
        return;
    Rigidbody* body = FindAttachedRigidbody(ignoredBody);
    ZELKO_FAIL_IF_OBJECT_VOID(physics->getNbShapes() == kShapeLimit, GetInstanceID(),
                              "Could not create Collider. You cannot have more than 262143 Colliders enabled in total, including Tree Colliders. Try to disable some Colliders or merge adjacent Colliders together.");
    if (body != nullptr)
    {
        // The body may not have made its actor yet, so it is asked to before the actor is read.
        body->Create(true);
        physkit::PxRigidDynamic* actor = body->GetActor();
        ZELKO_FAIL_IF_OBJECT_VOID(actor == nullptr, GetInstanceID(),
                                  "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?");
        CreateShape(geometry, *actor, body->GetCollisionDetectionMode(), !body->GetDetectCollisions());
        if (m_Shape == nullptr)
            return;
        physkit::PxTransform pose;
        // A pose that is not finite has been reported by then; the shape stays attached with the
        // pose it was created with.
        if (CalculateRelativeShapePose(*body->GetGameObject().GetTransformPtr(), pose))
            m_Shape->setLocalPose(pose);
        // The new shape changes what the body is made of, so its mass distribution is worked out
        // again.
        body->UpdateMassDistribution();
        return;
    }
    physkit::PxRigidStatic* actor = physics->createRigidStatic(physkit::PxTransform());
    ZELKO_FAIL_IF_OBJECT_VOID(actor == nullptr, GetInstanceID(),
                              "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?");
    // Null marks the actor as static for GetRigidbody, GetStaticActor and Cleanup.
    actor->userData = nullptr;
    CreateShape(geometry, *actor, 0, false);
    if (m_Shape == nullptr)
    {
        // Nothing else holds this actor yet, so it has to be released here.
        actor->release();
        return;
    }
    // The pose is set before the actor joins the scene, so the shape never stands there at its
    // creation pose.
    UpdateStaticActorPose();
    scene->addActor(*actor);
    // CreateShape has already set the report bits; this call is needed to tell the manager of a
    // trigger stay handler. It would do nothing for a shape on a body, which is why the branch
    // above has no such call.
    OnSupportedMessagesChanged(m_GameObject->GetSupportedMessages());
}

// Works from the flags passed in and leaves unrelated ones, such as eVISUALIZATION, alone. A
// trigger ends with query and trigger but no simulation, as the kit does not take simulation and
// trigger together. Otherwise the shape is simulated and queried, except a mesh or height field on
// a non-kinematic body, which is only queried.
uint32_t Collider::ComputeShapeFlags(uint32_t flags) const
{
    using namespace physkit;
    if (m_IsTrigger)
        return (flags & ~uint32_t(eSIMULATION_SHAPE | eSCENE_QUERY_SHAPE | eTRIGGER_SHAPE)) | eSCENE_QUERY_SHAPE | eTRIGGER_SHAPE;
    flags |= eSIMULATION_SHAPE;
    if (m_Shape != nullptr)
    {
        PxRigidActor& actor = m_Shape->getActor();
        const bool dynamic = actor.getConcreteType() == PxConcreteType::eRIGID_DYNAMIC;
        const bool kinematic = dynamic && (static_cast<PxRigidDynamic&>(actor).getRigidBodyFlags() & eKINEMATIC) != 0;
        // A mesh on a simulated body is only queried: the kit cannot simulate it.
        if (dynamic && !kinematic && IsMeshGeometry(m_Shape->getGeometryType()))
            flags &= ~uint32_t(eSIMULATION_SHAPE);
    }
    return (flags | eSCENE_QUERY_SHAPE) & ~uint32_t(eTRIGGER_SHAPE);
}

void Collider::CreateShape(const physkit::PxGeometry& geometry, physkit::PxRigidActor& actor, int collisionDetectionMode, bool collisionsDisabled)
{
    using namespace physkit;
    PxMaterial* material = nullptr;
    if (PhysicMaterial* physicMaterial = ResolveMaterial(m_Material))
        material = physicMaterial->GetKitMaterial();
    if (material == nullptr)
        material = GetDefaultKitMaterial();
    if (material == nullptr)
        return;
    m_Shape = actor.createShape(geometry, *material, PxTransform(), eSIMULATION_SHAPE | eSCENE_QUERY_SHAPE | eVISUALIZATION);
    if (m_Shape == nullptr)
        return;
    // The way back from a kit shape to its collider.
    m_Shape->userData = this;
    AddLiveCollider(*this);
    const uint32_t flags = ComputeShapeFlags(m_Shape->getFlags());

    uint32_t handled = m_GameObject != nullptr ? m_GameObject->GetSupportedMessages() : 0;
    Rigidbody* body = static_cast<Rigidbody*>(actor.userData);
    // Messages handled by the body's game object count as well: if either object handles a
    // collision message, the shape asks for its reports.
    if (body != nullptr && body->GetGameObjectPtr() != nullptr)
        handled |= body->GetGameObject().GetSupportedMessages();
    const uint32_t layer = m_GameObject != nullptr ? (m_GameObject->GetLayer() & 0xFF) : 0;
    const bool dynamic = actor.getConcreteType() == PxConcreteType::eRIGID_DYNAMIC;
    PxFilterData simulation;
    // Word0 holds the layer in its low 8 bits and the report bits above, word1 the instance ID,
    // word2 the actor, mesh, detection mode and disabled bits. Queries get the same words except
    // word2, which is 0.
    simulation.word0 = layer | ContactReportBits(handled);
    simulation.word1 = uint32_t(GetInstanceID());
    simulation.word2 = (dynamic ? kDynamicActorWord : kStaticActorWord) | (IsMeshGeometry(geometry.getType()) ? kMeshGeometryWord : 0);
    simulation.word3 = 0;
    PxFilterData query = simulation;
    query.word2 = 0;
    // Query-only shapes while the flags are being settled: set them before a trigger flag exists.
    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
    m_Shape->setFlags(flags);
    m_Shape->setRestOffset(0.0f);
    m_Shape->setContactOffset(m_ContactOffset);
    // These two change bits of the word2 already stored in the shape, so they must follow
    // setSimulationFilterData, which would wipe them.
    SetCollisionsDisabled(collisionsDisabled);
    SetCollisionDetectionMode(collisionDetectionMode);
}

void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    // Comes before the kit test, so the table loses the entry even when the kit is already gone.
    RemoveLiveCollider(*this);
    // A kit that was shut down took its shapes with it.
    if (GetKitPhysics() == nullptr)
    {
        m_Shape = nullptr;
        return;
    }
    physkit::PxRigidActor& actor = m_Shape->getActor();
    // A body's actor may carry other colliders' shapes, so only this shape is detached. A static
    // actor was made for this collider alone and is released together with its shape.
    if (actor.userData != nullptr)
        actor.detachShape(*m_Shape, true);
    else
        actor.release();
    m_Shape = nullptr;
}

// Compares the body the hierarchy gives now with the one the shape hangs on. Two nulls are equal,
// so a static collider that still has no body above it is left alone. True means the shape was
// made anew.
bool Collider::RecreateIfBodyChanged()
{
    if (m_Shape == nullptr)
        return false;
    if (FindAttachedRigidbody(nullptr) == GetRigidbody())
        return false;
    Recreate();
    return true;
}

// ---- Poses ----

void Collider::GetShapeWorldPose(Transform& transform, Vector3f& position, Quaternionf& rotation)
{
    transform.GetPositionAndRotation(position, rotation);
}

// For static colliders only: it moves the whole actor, which on a body would carry along the body
// and its other shapes. The shape's local pose is left as it is.
void Collider::UpdateStaticActorPose()
{
    Transform* transform = GetTransformOrNull();
    if (m_Shape == nullptr || transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    GetShapeWorldPose(*transform, position, rotation);
    m_Shape->getActor().setGlobalPose(ToKit(position, Normalize(rotation)), true);
}

// Expresses the shape's world pose in the body's frame: the offset between them is turned back by
// the body's rotation. With the body at (10, 0, 0) turned 180 degrees about Y and the shape at
// (12, 0, 0), the offset (2, 0, 0) becomes (-2, 0, 0). On false the pose must not be used.
bool Collider::CalculateRelativeShapePose(Transform& bodyTransform, physkit::PxTransform& pose)
{
    Transform* transform = GetTransformOrNull();
    if (transform == nullptr)
        return false;
    Vector3f shapePosition, bodyPosition;
    Quaternionf shapeRotation, bodyRotation;
    GetShapeWorldPose(*transform, shapePosition, shapeRotation);
    bodyTransform.GetPositionAndRotation(bodyPosition, bodyRotation);
    // The conjugate is the inverse only of a unit quaternion, hence the normalizing first.
    const Quaternionf inverse = Conjugate(Normalize(bodyRotation));
    const Vector3f offset = RotateVector(inverse, shapePosition - bodyPosition);
    pose = ToKit(offset, Normalize(inverse * Normalize(shapeRotation)));
    if (!IsFinitePose(pose))
    {
        core::string text("Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. ");
        text += GetSceneHierarchyPathText(this);
        ErrorStringObject(text.c_str(), GetInstanceID());
        return false;
    }
    return true;
}

void Collider::SetShapeLocalPose(const physkit::PxTransform& pose)
{
    if (m_Shape == nullptr)
        return;
    m_Shape->setLocalPose(pose);
    WakeBodyForPoseChange();
}

// A sleeping body would not react to its changed shape. Static and kinematic actors, and actors
// outside a scene, are left alone.
void Collider::WakeBodyForPoseChange()
{
    if (m_Shape == nullptr)
        return;
    physkit::PxRigidActor& actor = m_Shape->getActor();
    if (actor.getConcreteType() == physkit::PxConcreteType::eRIGID_DYNAMIC && actor.getScene() != nullptr)
    {
        physkit::PxRigidDynamic& body = static_cast<physkit::PxRigidDynamic&>(actor);
        if ((body.getRigidBodyFlags() & physkit::eKINEMATIC) == 0)
            body.wakeUp();
    }
}

void Collider::OnTransformChanged(bool updateBodyMass)
{
    if (m_Shape == nullptr)
        return;
    CompletePendingPhysicsWorkIfAny();
    Rigidbody* body = GetRigidbody();
    if (body == nullptr)
    {
        UpdateStaticActorPose();
        return;
    }
    physkit::PxTransform pose;
    if (CalculateRelativeShapePose(*body->GetGameObject().GetTransformPtr(), pose))
        SetShapeLocalPose(pose);
    // A collider on another game object than its body has moved relative to it, which shifts the
    // mass. On the body's own object the two move together, so the mass is updated only on
    // request.
    if (&body->GetGameObject() != m_GameObject || updateBodyMass)
        UpdateBodyMass();
}

void Collider::OnTransformMoved()
{
    // The short path is for a collider on the body's own game object; static colliders and those
    // on children need a new pose and take the full update.
    Rigidbody* body = GetRigidbody();
    Transform* transform = GetTransformOrNull();
    // A position that is not finite takes the full update, which reports it.
    if (body == nullptr || &body->GetGameObject() != m_GameObject || transform == nullptr || !IsFinite(transform->GetPosition()))
    {
        OnTransformChanged(false);
        return;
    }
    // The shape's pose in the body is the body frame's own offset of the shape: a translation of
    // the shared transform leaves it as it is.
    CompletePendingPhysicsWorkIfAny();
    WakeBodyForPoseChange();
}

void Collider::UpdateBodyMass()
{
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassDistribution();
}

// ---- Properties and filter data ----

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    CompletePendingPhysicsWorkIfAny();
    // The flags are computed from the shape's present ones, so the rule for meshes on simulated
    // bodies applies again when the trigger state is switched off.
    m_Shape->setFlags(ComputeShapeFlags(m_Shape->getFlags()));
    UpdateBodyMass();
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    if (!SupportsMaterial())
        ErrorStringObject(Format("Setting the Material property is not supported for Colliders of type %s.", GetClassName()).c_str(),
                          GetInstanceID());
    // Stored even after the error above and even without a shape; CreateShape resolves it when a
    // shape is made.
    m_Material = material;
    if (m_Shape == nullptr)
        return;
    CompletePendingPhysicsWorkIfAny();
    physkit::PxMaterial* kitMaterial = nullptr;
    if (PhysicMaterial* object = ResolveMaterial(m_Material))
        kitMaterial = object->GetKitMaterial();
    if (kitMaterial == nullptr)
        kitMaterial = GetDefaultKitMaterial();
    // If even the default material is missing, the shape keeps the one it has.
    if (kitMaterial != nullptr)
        m_Shape->setMaterials(&kitMaterial, 1);
}

// Only for static colliders. On a body the report bits combine the messages of two game objects,
// and this mask covers just one.
void Collider::OnSupportedMessagesChanged(uint32_t mask)
{
    if (m_Shape == nullptr || m_Shape->getActor().userData != nullptr)
        return;
    if (MaskHoldsMessage(mask, kTriggerStayMessage))
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->OnColliderHandlesTriggerStay(*this);
    physkit::PxFilterData data = m_Shape->getSimulationFilterData();
    // Keeps the layer and replaces the rest of the word: layer 5 with only an enter handler gives
    // 0x21405.
    data.word0 = (data.word0 & 0xFF) | ContactReportBits(mask);
    m_Shape->setSimulationFilterData(data);
}

void Collider::OnLayersChanged()
{
    if (m_Shape == nullptr || m_GameObject == nullptr)
        return;
    CompletePendingPhysicsWorkIfAny();
    physkit::PxFilterData simulation = m_Shape->getSimulationFilterData();
    physkit::PxFilterData query = m_Shape->getQueryFilterData();
    // The reverse of the change in OnSupportedMessagesChanged: the report bits stay and the layer
    // is replaced, so 0x21405 moved to layer 9 becomes 0x21409. Word2 is not touched, because it
    // differs between the simulation and query data.
    const uint32_t word0 = (simulation.word0 & ~0xFFu) | (m_GameObject->GetLayer() & 0xFF);
    simulation.word0 = query.word0 = word0;
    simulation.word1 = query.word1 = uint32_t(GetInstanceID());
    simulation.word3 = query.word3 = 0;
    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
}

void Collider::SetCollisionsDisabled(bool disabled)
{
    if (m_Shape == nullptr)
        return;
    physkit::PxFilterData data = m_Shape->getSimulationFilterData();
    data.word2 = disabled ? (data.word2 | kCollisionsDisabledWord) : (data.word2 & ~kCollisionsDisabledWord);
    m_Shape->setSimulationFilterData(data);
}

void Collider::SetCollisionDetectionMode(int mode)
{
    if (m_Shape == nullptr)
        return;
    physkit::PxFilterData data = m_Shape->getSimulationFilterData();
    // Both bits are cleared first so that a lower mode can follow a higher one: 0x2 becomes 0xE in
    // mode 2 and then 0x6 in mode 1. Modes other than 1 and 2 leave both clear.
    data.word2 &= ~kContinuousWords;
    data.word2 |= mode == 2 ? 0xCu : (mode == 1 ? 0x4u : 0u);
    m_Shape->setSimulationFilterData(data);
}

// Records the pair on this side only. The filter words do not hold it: the same words are written
// back to the shape, and the pair lives in m_IgnoredColliders. Ignoring itself, adding twice and
// removing an absent collider change nothing.
void Collider::SetIgnoreCollision(Collider& other, bool ignore)
{
    if (&other == this)
        return;
    if (m_Shape != nullptr)
    {
        CompletePendingPhysicsWorkIfAny();
        m_Shape->setSimulationFilterData(m_Shape->getSimulationFilterData());
    }
    Collider** end = m_IgnoredColliders.end();
    // The list is sorted by address and free of duplicates. lower_bound gives the place that keeps
    // it so: adding B to {A, C} finds C and inserts before it. The result can be the end, so that
    // is tested before it is read.
    Collider** found = std::lower_bound(m_IgnoredColliders.begin(), end, &other);
    const bool present = found != end && *found == &other;
    if (ignore && !present)
        m_IgnoredColliders.insert(found, &other);
    else if (!ignore && present)
        m_IgnoredColliders.erase(found);
}

// Relies on the sorted order kept by SetIgnoreCollision. The const_cast only matches the element
// type; nothing is changed through it.
bool Collider::IsIgnoringCollision(const Collider& other) const
{
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), const_cast<Collider*>(&other));
}

// ---- Bounds ----

AABB Collider::GetTransformPointBounds() const
{
    Transform* transform = GetTransformOrNull();
    return AABB(transform != nullptr ? transform->GetPosition() : Vector3f::zero, Vector3f::zero);
}

AABB Collider::GetWorldBounds()
{
    if (m_Shape == nullptr)
        return GetTransformPointBounds();
    // The bounds come from the kit actor's pose, so pending transform changes have to reach the
    // actor first.
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->SyncTransformsIfAutoSync();
    const physkit::PxTransform actorPose = m_Shape->getActor().getGlobalPose();
    const physkit::PxTransform local = m_Shape->getLocalPose();
    const Quaternionf actorRotation = FromKit(actorPose.q);
    // The shape's world pose is the actor's pose combined with the local one; on a static actor
    // the whole placement sits in the actor.
    const Vector3f position = FromKit(actorPose.p) + RotateVector(actorRotation, FromKit(local.p));
    const Quaternionf rotation = actorRotation * FromKit(local.q);
    const physkit::PxBounds3 bounds =
        physkit::PxGeometryQuery::getWorldBounds(m_Shape->getGeometry().any(), ToKit(position, rotation), 1.0f);
    const Vector3f low = FromKit(bounds.minimum);
    const Vector3f high = FromKit(bounds.maximum);
    // AABB takes a centre and half sizes: corners (1, 0, 0) and (3, 4, 2) give centre (2, 2, 1)
    // and extent (1, 2, 1).
    return AABB((low + high) * 0.5f, (high - low) * 0.5f);
}

// ---- Serialization ----

template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    // The same function reads and writes, so the order, names and conditions here define the
    // stored layout, and a change affects data already saved.
    Super::Transfer(transfer);
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material", kMetaBit0 | kMetaBit23);
    if (SupportsIsTrigger())
        transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_Enabled, "m_Enabled", kMetaBit0 | kMetaBit8);
    // Pads after the single-byte flags so that the fields of derived classes start aligned.
    transfer.Align();
}

ZELKO_IMPLEMENT_OBJECT_TRANSFER(Collider)

void Collider::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = [] {
        GetMessageDispatchTable().AddHandler(*GetTypeStatic(), kLayersChanged, &OnLayersChangedHandler, nullptr);
        GetMessageDispatchTable().AddHandler(*GetTypeStatic(), kForceRecreateCollider, &OnForceRecreateHandler, nullptr);
    };
    RegisterObjectClassOf<Collider>("Collider", "", "Physics", 56, kClassFlagAbstract, callbacks);
}
