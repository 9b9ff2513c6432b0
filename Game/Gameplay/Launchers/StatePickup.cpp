/*
 * Gives the ball that touches it one of two states and then destroys its parent object. The choice
 * is fixed per pickup by givesState5, which managed code can set.
 */
#include "Game/Gameplay/Launchers/StatePickup.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Launchers/LaunchersHelpers.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace LaunchersHelpers;

void StatePickup::Start()
{
    // A repeated Start keeps the services already found. The flag is set last, so a lookup that
    // raises leaves the next call free to try again.
    if (initialized)
        return;
    registry = Gameplay::RequiredRegistry();
    sounds = SoundsOf(registry);
    initialized = true;
}

void StatePickup::OnTriggerEnter(Collider* other)
{
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    if (givesState5)
        BallOf(other)->SetState5();
    else
        BallOf(other)->SetState4();
    // The trigger sits on a child of the pickup, so destroying only its own object would leave the
    // rest behind. A pickup without a parent raises here, after the ball already has its new
    // state.
    Transform* parent = get_transform()->get_parent();
    if (parent == nullptr)
        RaiseManagedNullReference();
    Object::Destroy(parent->get_gameObject(), 0.0f);
}

ZELKO_BEGIN_MANAGED_CLASS(StatePickup, GAME_ASSEMBLY, "", "StatePickup", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(givesState5, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(initialized, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
