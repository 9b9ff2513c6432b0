/*
 * Plays a clip when a ball hits the prop, and destroys the prop once it has sunk to kFallenHeight
 * or below; both tests come from the shared helpers.
 */
#include "Game/Gameplay/Collectibles/ImpactSoundProp.h"
#include "Game/Gameplay/Collectibles/CollectiblesHelpers.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;
using namespace CollectiblesHelpers;

void ImpactSoundProp::Update()
{
    DestroyWhenFallen(this);
}

void ImpactSoundProp::OnCollisionEnter(Collision* collision)
{
    if (BallOf(collision) == nullptr)
        return;
    // Needs an AudioSource on the prop itself. The impact strength is not looked at, so a light
    // touch plays the same clip as a hard hit.
    RequiredComponentOf<AudioSource>(this)->PlayOneShot(hitClip);
}

ZELKO_BEGIN_MANAGED_CLASS(ImpactSoundProp, GAME_ASSEMBLY, "", "ImpactSoundProp", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(hitClip, kManagedFieldPublic)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnCollisionEnter, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
