#include "Game/Gameplay/ContactZones/Bumper.h"
#include <cmath>
#include "Game/Gameplay/Actors/ActorController.h"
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

void Bumper::OnTriggerEnter(Collider* other)
{
    if (IsBall(other))
    {
        if (Object::op_Implicit(hitClip))
            RequiredComponentOf<AudioSource>(this)->PlayOneShot(hitClip);
        BodyOf(other)->AddForce(Scaled(get_transform()->get_forward(), force));
        return;
    }
    if (HasTag(other, GameNames::ActorTag))
        RequiredComponentOf<ActorController>(other)->OnBallState3();
}

void Bumper::OnTriggerStay(Collider* other)
{
    if (!IsBall(other))
        return;
    if (Object::op_Implicit(hitClip))
        RequiredComponentOf<AudioSource>(this)->PlayOneShot(hitClip);
    BodyOf(other)->AddForce(Scaled(get_transform()->get_forward(), force / 5.0f));
}

ZELKO_BEGIN_MANAGED_CLASS(Bumper, GAME_ASSEMBLY, "", "Bumper", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(hitClip, kManagedFieldPublic)
    ZELKO_FIELD(force, kManagedFieldPublic)
    ZELKO_ZONE_CTOR()
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerStay, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
