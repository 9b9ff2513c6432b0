/*
 * Drives a kit capsule controller for a game object and reports what it touches to scripts. Create
 * describes the capsule from the component's fields and asks the shared controller manager for it.
 * Move runs the kit's move through the filters, sends the collected hits as messages and then
 * writes the new position to the transform, while OnTransformChanged carries changes the other
 * way. ApplyRootMotion adds gravity and ends in Move. Components that hold a kit controller are in
 * a shared list, which ReleaseControllerManager empties before the manager goes.
 */
#include "Runtime/Dynamics/CharacterController.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Dynamics/ContactMessages.h"
#include "Runtime/Dynamics/ManagedRecordFields.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

RTTI CharacterController::s_TypeRecord;

MessageDefinition kControllerColliderHitMessage("OnControllerColliderHit", kMessageSendToScripts, &GetSimpleTypeRecord(kSimpleTypeMonoObject));

namespace
{
physkit::PxControllerManager* s_ControllerManager = nullptr;
// The controllers that hold a kit controller: they give it up before the manager goes.
dynamic_array<CharacterController*>* s_LiveControllers = nullptr;

void ForgetLiveControllers(void*)
{
    if (s_LiveControllers != nullptr)
        ZELKO_DELETE(s_LiveControllers, kMemPhysics);
    s_LiveControllers = nullptr;
}

// A manager left behind by a runtime torn down without the physics clean-up is released while the kit is
// still up, not only forgotten: the kit does not free it on its own. The physics clean-up releases it first.
void ReleaseLeftControllerManager(void*)
{
    // Without the foundation the kit is already gone, so the pointers are only dropped. The list
    // is freed last because Cleanup still searches it while the manager is being released.
    if (s_ControllerManager != nullptr && GetKitFoundation() != nullptr)
        ReleaseControllerManager();
    s_ControllerManager = nullptr;
    ForgetLiveControllers(nullptr);
}
InitCleanupRegistry::Node s_ControllerManagerNode;
RegisterInitCleanup s_ControllerManagerRegistration(s_ControllerManagerNode, nullptr, &ReleaseLeftControllerManager, 0);

// The list is made on first use. Create calls this after its Cleanup, so a component is in the
// list at most once.
void AddLiveController(CharacterController& controller)
{
    if (s_LiveControllers == nullptr)
        s_LiveControllers = ZELKO_NEW(dynamic_array<CharacterController*>, kMemPhysics)(kMemPhysics);
    s_LiveControllers->push_back(&controller);
}

void RemoveLiveController(CharacterController& controller)
{
    if (s_LiveControllers == nullptr)
        return;
    CharacterController** end = s_LiveControllers->end();
    CharacterController** found = std::find(s_LiveControllers->begin(), end, &controller);
    if (found != end)
        s_LiveControllers->erase(found);
}

Vector3f ToVector(const physkit::PxExtendedVec3& v)
{
    return Vector3f(float(v.x), float(v.y), float(v.z));
}

Vector3f ToVector(const physkit::PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// Whether the scene's layers and the ignore lists let the two query records' colliders meet.
bool QueryPairCollides(const physkit::PxFilterData& a, const physkit::PxFilterData& b)
{
    // The low byte of word0 gives the layer, brought into 0 to 31: 40 acts as layer 8. An ignored
    // layer pair is settled before any collider is looked up.
    PhysicsManager* manager = GetPhysicsManager();
    if (manager != nullptr && manager->GetIgnoreLayerCollision(int(a.word0 & 0xFF) % 32, int(b.word0 & 0xFF) % 32))
        return false;
    Collider* first = Collider::FindLiveCollider(InstanceID(int32_t(a.word1)));
    Collider* second = Collider::FindLiveCollider(InstanceID(int32_t(b.word1)));
    // word3 is a second id, tried when word1 finds no live collider. A pair in which either side
    // stays unknown collides.
    if (first == nullptr && a.word3 != 0)
        first = Collider::FindLiveCollider(InstanceID(int32_t(a.word3)));
    if (second == nullptr && b.word3 != 0)
        second = Collider::FindLiveCollider(InstanceID(int32_t(b.word3)));
    return first == nullptr || second == nullptr || !first->IsIgnoringCollision(*second);
}

// Gathers what a move touched; emptied by each move before its messages go out.
class ControllerHitReport final : public physkit::PxUserControllerHitReport
{
public:
    void onShapeHit(const physkit::PxControllerShapeHit& hit) override
    {
        Append(hit, hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr);
    }
    void onControllerHit(const physkit::PxControllersHit& hit) override
    {
        Append(hit, hit.other != nullptr ? static_cast<CharacterController*>(hit.other->getUserData()) : nullptr);
    }
    void onObstacleHit(const physkit::PxControllerObstacleHit&) override {}

    dynamic_array<ControllerHitRecord> records{kMemPhysics};

private:
    void Append(const physkit::PxControllerHit& hit, Collider* touched)
    {
        // A hit is kept only if its controller's game object can receive the message, which spares
        // creating managed hits that nobody would get.
        CharacterController* self = hit.controller != nullptr ? static_cast<CharacterController*>(hit.controller->getUserData()) : nullptr;
        if (self == nullptr || self->GetGameObjectPtr() == nullptr || !self->GetGameObject().CanReceiveMessage(kControllerColliderHitMessage))
            return;
        ControllerHitRecord record;
        record.collider = touched;
        record.point = ToVector(hit.worldPos);
        record.normal = ToVector(hit.worldNormal);
        record.direction = ToVector(hit.dir);
        record.length = hit.length;
        records.push_back(record);
    }
};

// Two controllers meet when the layer matrix lets their layers collide and the query records agree.
class ControllerFilterCallback final : public physkit::PxControllerFilterCallback
{
public:
    // True lets the kit collide the two. Missing data counts in favour of it: no user data, no
    // game object or no shape gives true, unless the layer matrix has already said no.
    bool filter(const physkit::PxController& a, const physkit::PxController& b) override
    {
        const CharacterController* first = static_cast<const CharacterController*>(a.getUserData());
        const CharacterController* second = static_cast<const CharacterController*>(b.getUserData());
        if (first == nullptr || second == nullptr || first->GetGameObjectPtr() == nullptr || second->GetGameObjectPtr() == nullptr)
            return true;
        if (PhysicsManager* manager = GetPhysicsManager())
        {
            const dynamic_array<uint32_t>& matrix = manager->GetLayerCollisionMatrix();
            const uint32_t layerA = uint32_t(first->GetGameObject().GetLayer()) % 32;
            const uint32_t layerB = uint32_t(second->GetGameObject().GetLayer()) % 32;
            // A row has one bit per other layer: for layers 3 and 5, bit 5 of row 3 must be set. A
            // layer past the end of the matrix is not blocked here.
            if (layerA < matrix.size() && (matrix[layerA] & (1u << layerB)) == 0)
                return false;
        }
        if (first->GetShape() == nullptr || second->GetShape() == nullptr)
            return true;
        return QueryPairCollides(first->GetShape()->getQueryFilterData(), second->GetShape()->getQueryFilterData());
    }
};

// The obstacles of one move: not the controller's own shape, nor colliders on its own game object
// or below it, nor what the layers or the ignore lists keep apart.
class ControllerContactFilter final : public physkit::PxQueryFilterCallback
{
public:
    ControllerContactFilter(const physkit::PxShape* shape, Transform* own) : m_Shape(shape), m_Own(own) {}
    physkit::PxQueryHitType::Enum preFilter(const physkit::PxFilterData& data, const physkit::PxShape* shape, const physkit::PxRigidActor*,
                                            physkit::PxU32&) override
    {
        if (shape == m_Shape)
            return physkit::PxQueryHitType::eNONE;
        if (shape == nullptr)
            return physkit::PxQueryHitType::eBLOCK;
        if (!QueryPairCollides(data, shape->getQueryFilterData()))
            return physkit::PxQueryHitType::eNONE;
        const Collider* touched = static_cast<const Collider*>(shape->userData);
        // Climbs from the touched object to its root. Meeting m_Own on the way means the collider
        // sits on this object or below it, and the controller would otherwise be stopped by its
        // own parts. Without a transform this test is left out.
        if (touched != nullptr && touched->GetGameObjectPtr() != nullptr && m_Own != nullptr)
            for (Transform* t = touched->GetGameObject().GetTransformPtr(); t != nullptr; t = t->GetParent())
                if (t == m_Own)
                    return physkit::PxQueryHitType::eNONE;
        return physkit::PxQueryHitType::eBLOCK;
    }
    physkit::PxQueryHitType::Enum postFilter(const physkit::PxFilterData&, const physkit::PxQueryHit&) override
    {
        // Move asks for ePREFILTER and not for a post filter, so preFilter alone decides.
        return physkit::PxQueryHitType::eBLOCK;
    }

private:
    const physkit::PxShape* m_Shape;
    Transform* m_Own;
};

ControllerHitReport* s_HitReport = nullptr;
ControllerFilterCallback* s_ControllerFilter = nullptr;

void CreateCallbacks(void*)
{
    s_HitReport = ZELKO_NEW(ControllerHitReport, kMemPhysics)();
    s_ControllerFilter = ZELKO_NEW(ControllerFilterCallback, kMemPhysics)();
}
void DestroyCallbacks(void*)
{
    if (s_HitReport != nullptr)
        ZELKO_DELETE(s_HitReport, kMemPhysics);
    if (s_ControllerFilter != nullptr)
        ZELKO_DELETE(s_ControllerFilter, kMemPhysics);
    s_HitReport = nullptr;
    s_ControllerFilter = nullptr;
}
InitCleanupRegistry::Node s_CallbacksNode;
RegisterInitCleanup s_CallbacksRegistration(s_CallbacksNode, &CreateCallbacks, &DestroyCallbacks, 0);

ControllerHitReport& HitReport()
{
    // The two callbacks are made and deleted together, so testing one is enough.
    if (s_HitReport == nullptr)
        CreateCallbacks(nullptr);
    return *s_HitReport;
}

using ManagedRecordFields::FieldOffset;
using ManagedRecordFields::WriteField;

// The managed hit handed to "OnControllerColliderHit"; null without the physics module's classes.
ScriptingObjectPtr CreateScriptingControllerHit(CharacterController& controller, const ControllerHitRecord& record)
{
    // The class and its fields are found by name, so the names and the value types written here
    // must match the managed class.
    ScriptingClassPtr klass = FindScriptingClass("ZelkoEngine.PhysicsModule.dll", "ZelkoEngine", "ControllerColliderHit");
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr hit = NewScriptingObject(klass);
    if (hit == nullptr)
        return nullptr;
    WriteField(hit, FieldOffset(klass, "m_Controller"), GetOrCreateScriptingWrapper(&controller));
    WriteField(hit, FieldOffset(klass, "m_Collider"),
               record.collider != nullptr ? GetOrCreateScriptingWrapper(record.collider) : ScriptingObjectPtr(nullptr));
    WriteField(hit, FieldOffset(klass, "m_Point"), record.point);
    WriteField(hit, FieldOffset(klass, "m_Normal"), record.normal);
    WriteField(hit, FieldOffset(klass, "m_MoveDirection"), record.direction);
    WriteField(hit, FieldOffset(klass, "m_MoveLength"), record.length);
    WriteField(hit, FieldOffset(klass, "m_Push"), int32_t(0));
    return hit;
}

void OnAnimatorMoveHandler(Object* receiver, int32_t, MessageData* data)
{
    if (data != nullptr && data->extra != nullptr)
        static_cast<CharacterController*>(receiver)->ApplyRootMotion(*static_cast<RootMotionData*>(data->extra));
}
}

void CreateControllerManager()
{
    if (physkit::PxScene* scene = GetKitScene())
        s_ControllerManager = physkit::PxCreateControllerManager(*scene);
}

// The loop ends because each Cleanup takes its component out of the list. That relies on listed
// components holding a controller, since Cleanup returns early without one.
void ReleaseControllerManager()
{
    // Releasing the manager takes its controllers with it: their owners let go first.
    while (s_LiveControllers != nullptr && !s_LiveControllers->empty())
        s_LiveControllers->back()->Cleanup();
    if (s_ControllerManager != nullptr)
        s_ControllerManager->release();
    s_ControllerManager = nullptr;
}

// Does nothing if there was no manager. The live components lose their controllers here and get
// new ones from their next Create.
void RecreateControllerManager()
{
    if (s_ControllerManager == nullptr)
        return;
    ReleaseControllerManager();
    CreateControllerManager();
}

physkit::PxControllerManager* GetControllerManager()
{
    return s_ControllerManager;
}

// These zeros are only a start: usable sizes come from Reset or from loading. A zero
// m_LastMoveTime makes the first Move pass an elapsed time of 0.
CharacterController::CharacterController(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode),
      m_Controller(nullptr),
      m_MinMoveDistance(0.0f),
      m_SkinWidth(0.0f),
      m_SlopeLimit(0.0f),
      m_StepOffset(0.0f),
      m_Height(0.0f),
      m_Radius(0.0f),
      m_Center(0.0f, 0.0f, 0.0f),
      m_DetectCollisions(1),
      m_VerticalSpeed(0.0f),
      m_Velocity(0.0f, 0.0f, 0.0f),
      m_CollisionFlags(0),
      m_LastMoveTime(0.0)
{
}

// From a destructor the call reaches this class's own Cleanup, which does nothing if
// CleanupBeforeDestroy has already run.
CharacterController::~CharacterController()
{
    Cleanup();
}

void CharacterController::CleanupBeforeDestroy()
{
    Cleanup();
    Super::CleanupBeforeDestroy();
}

void CharacterController::OnAfterLoad(AwakeFromLoadMode mode)
{
    // Create drops an existing controller first, so loading over a live component rebuilds it with
    // the new values.
    if (m_GameObject != nullptr && IsActive())
        Create(nullptr);
    Super::OnAfterLoad(mode);
}

void CharacterController::Reset()
{
    Super::Reset();
    m_MinMoveDistance = 0.001f;
    m_SkinWidth = 0.08f;
    m_SlopeLimit = 45.0f;
    m_StepOffset = 0.3f;
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_Center = Vector3f::zero;
}

void CharacterController::ResetFromContext()
{
    // Without renderer bounds the controller takes its defaults.
    CompletePendingPhysicsWorkIfAny();
    SetRadius(0.5f);
    SetHeight(2.0f);
}

void CharacterController::SetIsTrigger(bool trigger)
{
    // The request is refused with an error, and the flag ends up false either way.
    if (trigger)
        ErrorStringObject("A Character Controller cannot be a trigger.", GetInstanceID());
    m_IsTrigger = false;
}

Vector3f CharacterController::GetWorldCenter() const
{
    return WorldPointOf(m_Center);
}

// Height follows the Y scale, the radius the larger of X and Z. Height 2 and radius 0.5 under
// scale (1, 2, 3) become 4 and 1.5, which leaves a cylinder of 4 - 3 = 1. The floors of 1e-5 keep
// both results positive for a zero scale or a height below twice the radius.
void CharacterController::ComputeScaledSize(float& radius, float& cylinderLength) const
{
    Transform* transform = GetTransformOrNull();
    const Vector3f scale = transform != nullptr ? transform->GetApproximateWorldScale() : Vector3f::one;
    const float height = FloatMax(Abs(m_Height * scale.y), 1e-5f);
    const float r = m_Radius * FloatMax(Abs(scale.x), Abs(scale.z));
    cylinderLength = height - 2.0f * r;
    if (cylinderLength < 1e-5f)
        cylinderLength = 1e-5f;
    radius = FloatMax(r, 1e-5f);
}

AABB CharacterController::GetWorldBounds()
{
    if (m_Shape == nullptr)
        return Super::GetWorldBounds();
    float radius, cylinderLength;
    ComputeScaledSize(radius, cylinderLength);
    // The capsule reaches its radius plus half the cylinder up and down: 0.5 + 1 * 0.5 = 1 for
    // height 2 and radius 0.5. Rotation plays no part, as Create fixes the up direction to Y.
    return AABB(GetWorldCenter(), Vector3f(radius, radius + cylinderLength * 0.5f, radius));
}

// Runs after the kit has refused a description, to name the settings behind it. The tests do not
// stop at the first problem, so one call can log several messages. True means that none of them
// found a cause, and Create then logs a general error.
bool CharacterController::CheckSettings()
{
    bool clean = true;
    if (m_SlopeLimit > 90.0f)
    {
        ErrorStringObject("Slope Limit must be smaller than 90 degrees.", GetInstanceID());
        clean = false;
    }
    if (m_SlopeLimit < 0.0f)
    {
        WarningStringObject("Slope Limit should be positive or zero, clamping to zero.", GetInstanceID());
        m_SlopeLimit = 0.0f;
        clean = false;
    }
    if (m_SkinWidth <= 0.0f)
    {
        ErrorStringObject("Skin Width must be positive.", GetInstanceID());
        clean = false;
    }
    if (m_StepOffset <= 0.0f)
    {
        ErrorStringObject("Step Offset must be positive.", GetInstanceID());
        clean = false;
    }
    float radius, cylinderLength;
    ComputeScaledSize(radius, cylinderLength);
    // The bound is the full scaled height, cylinder plus both caps: 1 + 2 * 0.5 = 2 for height 2
    // and radius 0.5.
    if (m_StepOffset > cylinderLength + 2.0f * radius)
    {
        ErrorStringObject(Format("Step Offset must be less or equal to %g + %g * 2", cylinderLength, radius).c_str(), GetInstanceID());
        clean = false;
    }
    return clean;
}

// Replaces the present controller with one built from the current fields. On each way out after
// Cleanup, m_Controller and m_Shape are either both set or both null; Move relies on this when it
// tests the controller and then uses the shape.
void CharacterController::Create(Rigidbody*)
{
    using namespace physkit;
    CompletePendingPhysicsWorkIfAny();
    PxCapsuleControllerDesc desc;
    const Vector3f centre = GetWorldCenter();
    desc.position = PxExtendedVec3(centre.x, centre.y, centre.z);
    desc.upDirection = PxVec3(0.0f, 1.0f, 0.0f);
    // The kit wants the cosine of the steepest angle: 45 degrees is 0.785 radians and gives about
    // 0.707. Past 90 degrees the cosine turns negative (-0.5 at 120), so it is held at 0.
    desc.slopeLimit = FloatMax(std::cos(m_SlopeLimit / 360.0f * 2.0f * 3.1415927f), 0.0f);
    desc.invisibleWallHeight = 0.0f;
    desc.maxJumpHeight = 0.0f;
    desc.contactOffset = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.density = 10.0f;
    desc.scaleCoeff = 0.8f;
    desc.volumeGrowth = 1.5f;
    desc.reportCallback = &HitReport();
    desc.callback = nullptr;
    desc.behaviorCallback = nullptr;
    desc.nonWalkableMode = PxControllerNonWalkableMode::ePREVENT_CLIMBING;
    desc.material = GetDefaultKitMaterial();
    desc.registerDeletionListener = true;
    desc.userData = this;
    ComputeScaledSize(desc.radius, desc.height);
    desc.climbingMode = PxCapsuleClimbingMode::eCONSTRAINED;

    // Comes before the validity test, so refused settings leave the component without a controller
    // instead of with an outdated one.
    Cleanup();
    if (!desc.isValid())
    {
        if (CheckSettings())
            ErrorStringObject("Uncaught error", GetInstanceID());
        return;
    }
    if (s_ControllerManager == nullptr)
        return;
    m_Controller = s_ControllerManager->createController(desc);
    if (m_Controller == nullptr)
        return;
    PxShape* shape = nullptr;
    // The kit makes the actor and its shape itself. The shape is only borrowed and goes with the
    // controller, so Cleanup just forgets the pointer.
    m_Controller->getActor()->getShapes(&shape, 1);
    m_Shape = shape;
    if (m_Shape == nullptr)
    {
        m_Controller->release();
        m_Controller = nullptr;
        return;
    }
    m_Shape->userData = this;
    AddToLiveColliders();
    AddLiveController(*this);
    // A fresh shape has neither the layers nor a collision setting made while there was no
    // controller, so both are applied to it here.
    OnLayersChanged();
    SetCollisionsDisabled(m_DetectCollisions == 0);
}

// Can be called repeatedly: without a controller it returns at once. The component leaves both
// lists before the release, so they do not name a component whose controller is gone.
void CharacterController::Cleanup()
{
    if (m_Controller == nullptr)
        return;
    CompletePendingPhysicsWorkIfAny();
    RemoveLiveController(*this);
    RemoveFromLiveColliders();
    // A kit that was shut down took its controllers with it.
    if (GetKitPhysics() != nullptr)
        m_Controller->release();
    m_Controller = nullptr;
    m_Shape = nullptr;
}

void CharacterController::SetRadius(float radius)
{
    CompletePendingPhysicsWorkIfAny();
    m_Radius = radius;
    OnScaleChanged();
}

void CharacterController::SetHeight(float height)
{
    CompletePendingPhysicsWorkIfAny();
    m_Height = height;
    OnScaleChanged();
}

void CharacterController::OnScaleChanged()
{
    if (m_Controller == nullptr)
        return;
    float radius, cylinderLength;
    ComputeScaledSize(radius, cylinderLength);
    // The cast holds because Create makes capsule controllers only; their height is the cylinder
    // length without the caps.
    physkit::PxCapsuleController* capsule = static_cast<physkit::PxCapsuleController*>(m_Controller);
    capsule->setRadius(radius);
    capsule->setHeight(cylinderLength);
}

// Moves the kit controller only if the transform differs from it by more than 1e-5 on some axis.
// After Move has written the transform the two agree, so the falling speed survives; a change from
// outside places the controller without a sweep and resets that speed.
void CharacterController::OnTransformChanged(bool)
{
    if (m_Controller == nullptr)
        return;
    CompletePendingPhysicsWorkIfAny();
    const Vector3f centre = GetWorldCenter();
    const Vector3f position = ToVector(m_Controller->getPosition());
    if (Abs(centre.x - position.x) > 1e-5f || Abs(centre.y - position.y) > 1e-5f || Abs(centre.z - position.z) > 1e-5f)
    {
        m_Controller->setPosition(physkit::PxExtendedVec3(centre.x, centre.y, centre.z));
        m_VerticalSpeed = 0.0f;
    }
}

// Returns the kit's collision flags, or 0 without a controller. If a hit handler takes the
// controller away, the stored flags, velocity and transform stay as they were. Otherwise the
// transform shifts by the centre's error: with the centre at (0, 1, 0) and the controller now at
// (0, 1, 2), it moves by (0, 0, 2).
uint8_t CharacterController::Move(const Vector3f& displacement)
{
    if (m_Controller == nullptr)
        return 0;
    CompletePendingPhysicsWorkIfAny();
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->SyncTransformsIfAutoSync();
    // The sync runs code outside this method, which could have taken the controller away, so the
    // test is repeated.
    if (m_Controller == nullptr)
        return 0;
    const Vector3f oldPosition = ToVector(m_Controller->getPosition());
    // The kit caches nearby geometry between moves; dropping it makes this move see colliders that
    // changed since the last one.
    m_Controller->invalidateCache();

    const physkit::PxFilterData filterData = m_Shape->getQueryFilterData();
    ControllerContactFilter contactFilter(m_Shape, GetTransformOrNull());
    // The kit's struct holds only pointers to the record and the filters, so these locals must
    // live until move returns.
    physkit::PxControllerFilters filters(&filterData, &contactFilter, s_ControllerFilter);
    filters.mFilterFlags = physkit::PxQueryFlag::eSTATIC | physkit::PxQueryFlag::eDYNAMIC | physkit::PxQueryFlag::ePREFILTER;

    TimeManager* time = GetTimeManagerPtr();
    const double now = time != nullptr ? time->GetCurTime() : 0.0;
    // Time since this controller's last move, not the frame's delta: a second move at the same
    // time value passes 0.
    const float elapsed = m_LastMoveTime > 0.0 ? float(now - m_LastMoveTime) : 0.0f;
    m_LastMoveTime = now;

    ControllerHitReport& report = HitReport();
    report.records.clear();
    const uint8_t flags = uint8_t(m_Controller->move(physkit::PxVec3(displacement.x, displacement.y, displacement.z), m_MinMoveDistance,
                                                     elapsed, filters, nullptr));

    // The records are taken out first: moves made inside a handler deliver their own.
    dynamic_array<ControllerHitRecord> hits(kMemPhysics);
    hits.swap(report.records);
    if (!hits.empty())
    {
        // Handlers run script code while the loop still reads this component, so immediate
        // destruction is disallowed until it ends.
        const uint32_t previous = SetDisallowedCallFlags(GetDisallowedCallFlags() | kDisallowImmediateDestruction);
        bool stopped = false;
        for (const ControllerHitRecord& record : hits)
        {
            MessageData data;
            data.type = &GetSimpleTypeRecord(kSimpleTypeMonoObject);
            data.extra = CreateScriptingControllerHit(*this, record);
            if (m_GameObject != nullptr)
                m_GameObject->SendMessage(kControllerColliderHitMessage, data);
            // A handler that disabled or destroyed the controller ends the move here.
            if (m_Controller == nullptr)
            {
                stopped = true;
                break;
            }
        }
        // Restored before the early return, so both ways out leave the flags as they were found.
        SetDisallowedCallFlags(previous);
        if (stopped)
            return flags;
    }

    m_CollisionFlags = flags;
    // Landing ends the fall; otherwise ApplyRootMotion would keep adding gravity to a standing
    // character. An upward speed is kept.
    if ((flags & kCollidedBelow) != 0 && m_VerticalSpeed < 0.0f)
        m_VerticalSpeed = 0.0f;
    const Vector3f newPosition = ToVector(m_Controller->getPosition());
    const float inverseDeltaTime = time != nullptr ? time->GetActiveChannel().invDeltaTime : 0.0f;
    // The distance really covered, per second: 0.1 units at a delta time of 0.02 gives 0.1 * 50 =
    // 5. Without a time manager the velocity is zero.
    m_Velocity = (newPosition - oldPosition) * inverseDeltaTime;
    // The capsule's centre, not the transform's origin, lands on the new position.
    if (Transform* transform = GetTransformOrNull())
        transform->SetPosition(transform->GetPosition() + (newPosition - GetWorldCenter()));
    return flags;
}

void CharacterController::ApplyRootMotion(RootMotionData& motion)
{
    if (!GetEnabled())
        return;
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    PhysicsManager* manager = GetPhysicsManager();
    // The speed builds up over the calls whatever the weight is, until Move finds ground below or
    // OnTransformChanged resets it.
    m_VerticalSpeed += dt * (manager != nullptr ? manager->GetGravity().y : 0.0f);
    const float w = std::min(std::max(motion.gravityWeight, 0.0f), 1.0f);
    Vector3f displacement = motion.deltaPosition;
    // Mixes the fall with the animation's own height change. With dt 0.02, speed -1, weight 0.25
    // and a height change of 0.1 this is -0.005 + 0.075 = 0.07; weight 1 leaves only the fall,
    // weight 0 only the animation.
    displacement.y = dt * m_VerticalSpeed * w + motion.deltaPosition.y * (1.0f - w);
    Move(displacement);
    if (Transform* transform = GetTransformOrNull())
        transform->SetRotation(motion.targetRotation);
    motion.handled = 1;
}

template<class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit");
    transfer.Transfer(m_StepOffset, "m_StepOffset");
    transfer.Transfer(m_SkinWidth, "m_SkinWidth");
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
    // Data of version 1 or below gets its slope limit cut to 45 degrees: 60 becomes 45, while 30
    // stays.
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        if (transfer.IsStoredVersionAtMost(1))
            m_SlopeLimit = std::min(m_SlopeLimit, 45.0f);
}

ZELKO_IMPLEMENT_OBJECT_TRANSFER(CharacterController)

void CharacterController::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    // Binds the animator's move message to this type, which is why OnAnimatorMoveHandler can cast
    // its receiver without a test.
    callbacks.initialize = [] {
        GetMessageDispatchTable().AddHandler(*GetTypeStatic(), kAnimatorMoveBuiltinMessage, &OnAnimatorMoveHandler, nullptr);
    };
    RegisterObjectClassOf<CharacterController>("CharacterController", "", "Physics", 143, kClassFlagSealed, callbacks);
}
