/*
 * Holds the whole behaviour of both rebounder kinds as templates, since the two types share field
 * names but no common base of their own. StartRebounder must run before Rebound, because it sets
 * the sound service, the soft jolt and the speed factor that an impact reads. The macro at the end
 * exposes those same fields and methods to managed code.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

namespace ImpactPropsHelpers
{
// Compared strictly, so an impact at exactly 5 counts as soft.
constexpr float kHardImpactSpeed = 5.0f;

constexpr float kHardJoltTime = 2.0f;

constexpr float kSoftJoltTime = 1.0f;

// Derives the working values once, so later changes to baseFactor, jolt or the object's scale have
// no effect on halfJolt and speedFactor until this runs again.
template<class T> void StartRebounder(T* self)
{
    self->registry = Gameplay::RequiredRegistry();
    self->sound = Gameplay::ComponentOf<SoundEffects>(self->registry->GetSoundObject());
    self->halfJolt = Vector3::op_Multiply(self->jolt, 0.5f);
    // With baseFactor 2 and a scale of (1, 1, 1) this is 2 + 0.5 * 1.73, about 2.87: a hard hit
    // multiplies the velocity by 2.87 and a soft one by about 1.43.
    self->speedFactor = self->baseFactor + 0.5f * self->get_transform()->get_localScale().get_magnitude();
}

// The boost of one impact; the flat kind halves the vertical part of the boosted velocity.
template<class T> void Rebound(T* self, Collision* collision, bool flatten)
{
    if (self->disabled)
        return;
    if (collision == nullptr)
        RaiseManagedNullReference();
    GameObject* other = collision->get_gameObject();
    // Anything tagged as movable rebounds too, not just objects with the ball's name.
    if (!Gameplay::HasName(other, GameNames::BallName) && !Gameplay::HasTag(other, GameNames::MovableTag))
        return;
    const float speed = collision->get_relativeVelocity().get_magnitude();
    if (self->sound == nullptr)
        RaiseManagedNullReference();
    self->sound->PlayAnimatedPropHit();
    Rigidbody* body = collision->get_rigidbody();
    const bool hard = speed > kHardImpactSpeed;
    // An object without a rigid body gets no boost, yet the sound and the jolt still happen.
    if (Object::op_Implicit(body))
    {
        // A soft hit speeds the body up only while speedFactor is above 2; a smaller factor,
        // halved, slows it down.
        body->set_velocity(Vector3::op_Multiply(body->get_velocity(), hard ? self->speedFactor : self->speedFactor / 2.0f));
        if (flatten)
        {
            // Read back after the boost, so the halving applies to the boosted speed: with a
            // factor of 3, a vertical speed of 2 becomes 6 and then 3.
            const Vector3 v = body->get_velocity();
            body->set_velocity(Vector3{v.x, v.y * 0.5f, v.z});
        }
    }
    // A zero jolt turns the rotation effect off and leaves the boost and the sound working.
    if (self->jolt.get_magnitude() != 0.0f)
        Tween::PunchRotation(self->get_gameObject(), Tween::Hash({{TweenKeys::Amount, hard ? self->jolt : self->halfJolt},
                                                                  {TweenKeys::Time, hard ? kHardJoltTime : kSoftJoltTime}}));
}
}

// A class passed here must declare all the members named below; its C++ name also becomes its
// managed name.
#define ZELKO_REBOUNDER_CLASS(CLASS)                                                                                 \
    ZELKO_BEGIN_MANAGED_CLASS(CLASS, GAME_ASSEMBLY, "", #CLASS, ZelkoEngine::MonoBehaviour)                         \
        ZELKO_FIELD(baseFactor, kManagedFieldPublic)                                                                \
        ZELKO_FIELD(jolt, kManagedFieldPublic)                                                                      \
        ZELKO_FIELD(halfJolt, kManagedFieldPrivate)                                                                 \
        ZELKO_FIELD(speedFactor, kManagedFieldPrivate)                                                              \
        ZELKO_FIELD(disabled, kManagedFieldPublic)                                                                  \
        ZELKO_FIELD(registry, kManagedFieldPrivate)                                                                 \
        ZELKO_FIELD(sound, kManagedFieldPrivate)                                                                    \
        ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)                  \
        ZELKO_METHOD(Start, kManagedMethodPrivate)                                                                  \
        ZELKO_METHOD(OnCollisionEnter, kManagedMethodPrivate)                                                       \
    ZELKO_END_MANAGED_CLASS()
