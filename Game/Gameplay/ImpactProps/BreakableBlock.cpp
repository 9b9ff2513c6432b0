/*
 * Carries a block from a hit to its destruction. Start scales the health and looks up the services
 * that the later methods rely on; OnCollisionEnter filters the hits and passes a strong enough one
 * to TakeDamage, which lowers health and calls Shatter once it is negative. TakeDamage and Shatter
 * are also public to managed code, where a direct call bypasses the collision filters.
 */
#include "Game/Gameplay/ImpactProps/BreakableBlock.h"
#include "Game/Gameplay/Balls/BallBody.h"
#include "Game/Gameplay/LevelEffects/EffectSpawner.h"
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/Explosives/ExplosiveBreaker.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/LevelEffects/GoalCounter.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"

using namespace ZelkoEngine;

void BreakableBlock::Ctor()
{
    baseHealth = 10.0f;
    damageThreshold = 10;
    health = 10.0f;
}

void BreakableBlock::Start()
{
    // Replaces the value from Ctor, so bigger blocks last longer: a scale of (1, 1, 1) has a
    // magnitude of about 1.73, which turns a baseHealth of 10 into about 17.3.
    health = baseHealth * get_transform()->get_localScale().get_magnitude();
    registry = Gameplay::RequiredRegistry();
    sound = Gameplay::ComponentOf<SoundEffects>(registry->GetSoundObject());
    effects = Gameplay::ComponentOf<EffectSpawner>(registry->GetEffectsObject());
    goalCounter = Gameplay::ComponentOf<GoalCounter>(registry->GetGoalCounterObject());
    breaker = Gameplay::ComponentOf<PieceBreaker>(registry->GetBreakerObject());
    if (Object::op_Implicit(hiddenObject))
        hiddenObject->SendMessage(Gameplay::Text(GameNames::HiddenInBlockMessage));
}

void BreakableBlock::OnCollisionEnter(Collision* collision)
{
    if (collision == nullptr)
        RaiseManagedNullReference();
    GameObject* other = collision->get_gameObject();
    if (!Gameplay::HasName(other, GameNames::BallName))
        return;
    BallBody* ball = other->GetComponent<BallBody>();
    if (ball == nullptr || !ball->boosted)
        return;
    float impact = ImpactStrength(collision);
    // The bonus comes before the threshold test: with a threshold of 10, an impact of 7 becomes
    // 10.5 and does damage in state 1, but does none in other states.
    if (ball->state == 1)
        impact *= 1.5f;
    if (impact >= float(damageThreshold))
        TakeDamage(impact);
}

void BreakableBlock::TakeDamage(float amount)
{
    const Vector3 at = get_transform()->get_position();
    if (effects == nullptr || sound == nullptr)
        RaiseManagedNullReference();
    // The hit that breaks the block spawns this effect here and once more in Shatter.
    effects->SpawnEffect3(at.x, at.y, at.z);
    sound->PlayTargetHit();
    health -= amount;
    // The test is strict, so a block brought down to exactly 0 still stands.
    if (health < 0.0f)
    {
        if (breakIntoPieces)
        {
            if (breaker == nullptr)
                RaiseManagedNullReference();
            breaker->SpawnAt(at.x, at.y, at.z);
        }
        Shatter();
    }
}

void BreakableBlock::Shatter()
{
    const Vector3 at = get_transform()->get_position();
    // A hidden object without this tag is neither shown nor moved here.
    if (Object::op_Implicit(hiddenObject) && Gameplay::HasTag(hiddenObject, GameNames::PropGTag))
    {
        hiddenObject->SetActive(true);
        hiddenObject->get_transform()->set_position(at);
    }
    Object::Destroy(get_gameObject(), 0.0f);
    // By now the destruction is requested and the hidden object shown, so a missing service raises
    // with both already done.
    if (effects == nullptr || goalCounter == nullptr || sound == nullptr)
        RaiseManagedNullReference();
    effects->SpawnEffect3(at.x, at.y, at.z);
    goalCounter->AddBonusPoints();
    sound->PlayTargetBreak();
}

ZELKO_BEGIN_MANAGED_CLASS(BreakableBlock, GAME_ASSEMBLY, "", "BreakableBlock", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(baseHealth, kManagedFieldPublic)
    ZELKO_FIELD(hiddenObject, kManagedFieldPublic)
    ZELKO_FIELD(breakIntoPieces, kManagedFieldPublic)
    ZELKO_FIELD(damageThreshold, kManagedFieldPublic)
    ZELKO_FIELD(health, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(effects, kManagedFieldPrivate)
    ZELKO_FIELD(goalCounter, kManagedFieldPrivate)
    ZELKO_FIELD(sound, kManagedFieldPrivate)
    ZELKO_FIELD(breaker, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnCollisionEnter, kManagedMethodPrivate)
    ZELKO_METHOD(TakeDamage, kManagedMethodPublic)
    ZELKO_METHOD(Shatter, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
