#include "Runtime/Dynamics/CharacterController.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"

RTTI CharacterController::s_TypeRecord;

namespace
{
physkit::PxControllerManager* s_ControllerManager = nullptr;

// A manager left behind by a runtime torn down without the physics clean-up is released, not only forgotten:
// the kit does not free it on its own. The physics clean-up releases it first when it runs.
void ReleaseLeftControllerManager(void*)
{
    ReleaseControllerManager();
}
InitCleanupRegistry::Node s_ControllerManagerNode;
RegisterInitCleanup s_ControllerManagerRegistration(s_ControllerManagerNode, nullptr, &ReleaseLeftControllerManager, 0);
}

void CreateControllerManager()
{
    if (physkit::PxScene* scene = GetKitScene())
        s_ControllerManager = physkit::PxCreateControllerManager(*scene);
}

void ReleaseControllerManager()
{
    if (s_ControllerManager != nullptr)
        s_ControllerManager->release();
    s_ControllerManager = nullptr;
}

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

CharacterController::CharacterController(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode),
      m_Controller(nullptr),
      m_Height(2.0f),
      m_Radius(0.3f),
      m_Center(0.0f, 0.0f, 0.0f),
      m_Velocity(0.0f, 0.0f, 0.0f),
      m_CollisionFlags(0),
      m_LastMoveTime(0.0)
{
}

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
    Super::OnAfterLoad(mode);
    if (HasShape())
        Create();
    else
        Cleanup();
}

void CharacterController::OnDeactivate(int operation)
{
    (void)operation;
    Cleanup();
}

void CharacterController::Reset()
{
    Super::Reset();
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_Center = Vector3f::zero;
}

void CharacterController::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    Super::SetEnabled(enabled);
    Cleanup();
    if (HasShape())
        Create();
}

void CharacterController::SetIsTrigger(bool trigger)
{
    if (trigger)
        ErrorStringObject("A Character Controller cannot be a trigger.", GetInstanceID());
    m_IsTrigger = false;
}

Vector3f CharacterController::GetWorldCenter() const
{
    Transform* transform = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

void CharacterController::ComputeScaledSize(float& radius, float& cylinderLength) const
{
    Transform* transform = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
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
    if (m_Controller == nullptr)
        return GetTransformPointBounds();
    float radius, cylinderLength;
    ComputeScaledSize(radius, cylinderLength);
    return AABB(GetWorldCenter(), Vector3f(radius, radius + cylinderLength * 0.5f, radius));
}

void CharacterController::Create()
{
    Cleanup();
    m_Controller = ZELKO_NEW(ControllerRecord, kMemPhysics)();
    m_Controller->position = GetWorldCenter();
}

void CharacterController::Cleanup()
{
    if (m_Controller != nullptr)
        ZELKO_DELETE(m_Controller, kMemPhysics);
}

uint8_t CharacterController::Move(const Vector3f& displacement)
{
    if (m_Controller == nullptr)
        return 0;
    TimeManager* time = GetTimeManagerPtr();
    const Vector3f oldPosition = m_Controller->position;
    const double now = time != nullptr ? time->GetCurTime() : 0.0;
    m_Controller->lastElapsedTime = m_LastMoveTime > 0.0 ? float(now - m_LastMoveTime) : 0.0f;
    m_LastMoveTime = now;
    m_Controller->lastDisplacement = displacement;
    m_Controller->position = oldPosition + displacement;
    const uint8_t flags = uint8_t(m_Controller->collisionFlags);

    m_CollisionFlags = flags;
    const float inverseDeltaTime = time != nullptr ? time->GetActiveChannel().invDeltaTime : 0.0f;
    m_Velocity = (m_Controller->position - oldPosition) * inverseDeltaTime;
    // The capsule's centre, not the transform's origin, lands on the new position.
    if (Transform* transform = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr)
        transform->SetPosition(transform->GetPosition() + (m_Controller->position - GetWorldCenter()));
    return flags;
}

void CharacterController::RegisterClass()
{
    RegisterObjectClassOf<CharacterController>("CharacterController", "", "Physics", 143, kClassFlagSealed);
}
