/*
 * Pulls bodies horizontally toward the field's own position by adding a force from the trigger
 * callbacks. Entry and stay share one helper for the direction and differ in strength and in which
 * bodies they accept. The active flag and its countdown are handled apart from this, in the
 * per-frame update.
 */
#include "Game/Gameplay/ContactZones/ForceField.h"
#include <cmath>
#include "Game/Gameplay/ContactZones/ContactZonesHelpers.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::HasTag;
using Gameplay::RequiredComponentOf;
using namespace ContactZonesHelpers;

void ForceField::Ctor()
{
    force = 100.0f;
    active = true;
    rearmDelay = 2.0f;
}

namespace
{
Vector3 TowardCentre(Component* field, Component* other)
{
    const Vector3 own = field->get_transform()->get_position();
    const Vector3 at = other->get_transform()->get_position();
    // Height is left out, so the pull neither lifts nor presses down. With the field at the origin
    // and a body at (3, 5, 4), d is (-3, 0, -4), its length 5 and the result (-0.6, 0, -0.8).
    const Vector3 d{own.x - at.x, 0.0f, own.z - at.z};
    const float length = Length(d);
    // A body straight above, below or at the centre has no horizontal direction; it gets a zero
    // vector instead of a division by almost zero.
    return length > 1e-5f ? Scaled(d, 1.0f / length) : Vector3{0.0f, 0.0f, 0.0f};
}
}

void ForceField::OnTriggerEnter(Collider* other)
{
    if (IsBall(other))
        BodyOf(other)->AddForce(Scaled(TowardCentre(this, other), force));
}

void ForceField::OnTriggerStay(Collider* other)
{
    // Balls get the full force once on entry and half of it on each stay call, 50 with the default
    // 100. The named and tagged props are pulled here but get no push on entry.
    if (IsBall(other) || Gameplay::HasName(other->get_gameObject(), GameNames::FieldPulledName) || HasTag(other, GameNames::PropCTag))
        BodyOf(other)->AddForce(Scaled(TowardCentre(this, other), force / 2.0f));
}

void ForceField::Update()
{
    if (active)
        return;
    if (countdown > 0.0f)
        countdown -= Time::get_deltaTime();
    else
    {
        active = true;
        countdown = rearmDelay;
    }
}

void ForceField::PauseFor(float seconds)
{
    rearmDelay = seconds;
    active = false;
}

ZELKO_BEGIN_MANAGED_CLASS(ForceField, GAME_ASSEMBLY, "", "ForceField", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(force, kManagedFieldPublic)
    ZELKO_FIELD(active, kManagedFieldPublic)
    ZELKO_FIELD(rearmDelay, kManagedFieldPublic)
    ZELKO_FIELD(countdown, kManagedFieldPublic)
    ZELKO_ZONE_CTOR()
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerStay, kManagedMethodPrivate)
    ZELKO_METHOD(PauseFor, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
