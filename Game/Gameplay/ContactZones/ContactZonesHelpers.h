#pragma once
// What the classes of this family share in their sources; include it only from them.
#include <cmath>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameNames.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::HasTag;
using Gameplay::RequiredComponentOf;

namespace ContactZonesHelpers
{
inline bool IsBall(Component* other) { return HasTag(other, GameNames::BallTag); }

inline Rigidbody* BodyOf(Component* other) { return RequiredComponentOf<Rigidbody>(other); }

inline float Length(Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

inline Vector3 Scaled(Vector3 v, float s) { return Vector3{v.x * s, v.y * s, v.z * s}; }

inline void DampVertical(Rigidbody* body)
{
    const Vector3 v = body->get_velocity();
    body->set_velocity(Vector3{v.x, v.y * 0.25f, v.z});
}
}

#define ZELKO_ZONE_TRIGGERS()                                   \
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)         \
    ZELKO_METHOD(OnTriggerStay, kManagedMethodPrivate)          \
    ZELKO_METHOD(OnTriggerExit, kManagedMethodPrivate)

#define ZELKO_ZONE_CTOR() ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
