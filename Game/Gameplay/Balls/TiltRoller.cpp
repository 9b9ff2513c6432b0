#include "Game/Gameplay/Balls/TiltRoller.h"
#include <cmath>
#include "Game/Names/GameAssembly.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

void TiltRoller::Start()
{
    Collider* collider = GetComponent<Collider>();
    if (collider == nullptr)
        RaiseManagedNullReference();
    circumference = collider->get_bounds().m_Extents.x * 6.2831855f;
    lastPosition = get_transform()->get_position();
    factor = baseFactor;
}

void TiltRoller::Update()
{
    const Vector3 acceleration = Input::get_acceleration();
    tilt.x = acceleration.x;
    tilt.z = acceleration.y;
    const float dt = Time::get_deltaTime();
    const Vector3 force{tilt.x * factor * dt, tilt.y * factor * dt, tilt.z * factor * dt};
    Rigidbody* body = GetComponent<Rigidbody>();
    if (body == nullptr)
        RaiseManagedNullReference();
    body->AddForce(force, ForceMode::Force);
}

void TiltRoller::RollVisual()
{
    Transform* transform = get_transform();
    const Vector3 at = transform->get_position();
    const Vector3 d{at.x - lastPosition.x, at.y - lastPosition.y, at.z - lastPosition.z};
    if (circumference > 0.0f && std::isfinite(circumference))
        transform->Rotate(Vector3{d.z / circumference * 360.0f, 0.0f, -d.x / circumference * 360.0f}, Space::World);
    lastPosition = at;
}

ZELKO_BEGIN_MANAGED_CLASS(TiltRoller, GAME_ASSEMBLY, "", "TiltRoller", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(tilt, kManagedFieldPrivate)
    ZELKO_FIELD(baseFactor, kManagedFieldPublic)
    ZELKO_FIELD(circumference, kManagedFieldPrivate)
    ZELKO_FIELD(lastPosition, kManagedFieldPrivate)
    ZELKO_FIELD(factor, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(LateUpdate, kManagedMethodPrivate)
    ZELKO_METHOD(RollVisual, kManagedMethodPublic)
    ZELKO_METHOD(SetFactor, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
