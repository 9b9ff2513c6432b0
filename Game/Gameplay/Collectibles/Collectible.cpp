/*
 * Turns a ball's hit on a pickup into points, a sound and an effect, then removes the pickup.
 * Start fetches the shared services through the scene registry, and the collision path relies on
 * them. OnCollisionEnter decides whether the hit counts and lets out an explosive piece or a drop,
 * then hands the impact to Collect, which scores and destroys the object. A pickup that falls too
 * low is destroyed from Update without scoring.
 */
#include "Game/Gameplay/Collectibles/Collectible.h"
#include "Game/Gameplay/Balls/BallBody.h"
#include "Game/Gameplay/Collectibles/CollectiblesHelpers.h"
#include "Game/Gameplay/LevelEffects/EffectSpawner.h"
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/Explosives/ExplosiveBreaker.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/LevelEffects/GoalCounter.h"
#include "Game/Gameplay/LevelEffects/SceneDecorations.h"
#include "Game/Gameplay/LevelEffects/TagScanner.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;
using namespace CollectiblesHelpers;

void Collectible::Ctor()
{
    impactThreshold = 10;
    bigEffectThreshold = 15;
}

// Assigns effects and points from the registry, so values given earlier through SetEffectSpawner
// or SetGoalCounter are replaced here.
void Collectible::Start()
{
    registry = Gameplay::RequiredRegistry();
    scanner = RequiredComponentOf<TagScanner>(registry->GetTagScannerObject());
    sounds = RequiredComponentOf<SoundEffects>(registry->GetSoundObject());
    effects = RequiredComponentOf<EffectSpawner>(registry->GetEffectsObject());
    points = RequiredComponentOf<GoalCounter>(registry->GetGoalCounterObject());
    breaker = RequiredComponentOf<PieceBreaker>(registry->GetBreakerObject());
    GameObject* decorationsObject = registry->GetDecorationsObject();
    // The decorations are optional: without an object in the registry the field becomes null and
    // OnCollisionEnter skips the drop.
    decorations = Object::op_Implicit(decorationsObject) ? decorationsObject->GetComponent<SceneDecorations>() : nullptr;
    // A linked object that is already active gets the message now; an inactive one is left for
    // Collect. DontRequireReceiver allows a linked object that has no handler for it.
    if (Object::op_Implicit(linked) && linked->get_activeInHierarchy())
        linked->SendMessage(Text(GameNames::LinkedPickupMessage), nullptr, SendMessageOptions::DontRequireReceiver);
}

void Collectible::Update()
{
    DestroyWhenFallen(this);
}

void Collectible::OnCollisionEnter(Collision* collision)
{
    BallBody* ball = BallOf(collision);
    if (ball == nullptr)
        return;
    const float impact = ImpactStrength(collision);
    // A ball in state 1 collects at any strength; in other states it needs at least
    // impactThreshold. With the default of 10, an impact of 9.5 is ignored and 10 counts.
    if (impact < float(impactThreshold) && ball->GetState() != 1)
        return;
    const Vector3 at = get_transform()->get_position();
    if (spawnsExplosive)
    {
        if (breaker == nullptr)
            RaiseManagedNullReference();
        breaker->SpawnAt(at.x, at.y, at.z);
    }
    if (decorations != nullptr && Object::op_Implicit(decorations))
        decorations->TryDrop(at.x, at.y, at.z);
    Collect(impact);
}

// Tests no threshold for collecting, so a direct call always goes ahead; impact only chooses the
// effect.
void Collectible::Collect(float impact)
{
    const Vector3 at = get_transform()->get_position();
    // Only a linked object with this tag is switched on and moved to where the pickup stood.
    if (Object::op_Implicit(linked) && Gameplay::HasTag(linked, GameNames::PropGTag))
    {
        linked->SetActive(true);
        linked->get_transform()->set_position(at);
    }
    if (scanner == nullptr || effects == nullptr || points == nullptr || sounds == nullptr)
        RaiseManagedNullReference();
    scanner->Increment();
    Object::Destroy(get_gameObject(), 0.0f);
    // The comparison is strict: with the default of 15, an impact of 15 gets SpawnEffect2 and 15.5
    // gets SpawnEffect1.
    if (impact > float(bigEffectThreshold))
        effects->SpawnEffect1(at.x, at.y, at.z);
    else
        effects->SpawnEffect2(at.x, at.y, at.z);
    points->AddItemPoints();
    sounds->PlayCollect();
}

ZELKO_BEGIN_MANAGED_CLASS(Collectible, GAME_ASSEMBLY, "", "Collectible", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(spawnsExplosive, kManagedFieldPublic)
    ZELKO_FIELD(impactThreshold, kManagedFieldPublic)
    ZELKO_FIELD(bigEffectThreshold, kManagedFieldPublic)
    ZELKO_FIELD(effects, kManagedFieldPrivate)
    ZELKO_FIELD(points, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(breaker, kManagedFieldPrivate)
    ZELKO_FIELD(scanner, kManagedFieldPrivate)
    ZELKO_FIELD(decorations, kManagedFieldPrivate)
    ZELKO_FIELD(linked, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnCollisionEnter, kManagedMethodPrivate)
    ZELKO_METHOD(Collect, kManagedMethodPublic)
    ZELKO_METHOD(SetEffectSpawner, kManagedMethodPublic)
    ZELKO_METHOD(SetGoalCounter, kManagedMethodPublic)
    ZELKO_METHOD(SetLinked, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
