#include "Game/Gameplay/ImpactProps.h"
#include "Game/Gameplay/BallBody.h"
#include "Game/Gameplay/ExplosiveBall.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/LevelEffects.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

namespace
{
constexpr float kHardImpactSpeed = 5.0f;
constexpr float kHardJoltTime = 2.0f;
constexpr float kSoftJoltTime = 1.0f;

template<class T> void StartRebounder(T* self)
{
    self->registry = Gameplay::RequiredRegistry();
    self->sound = Gameplay::ComponentOf<SoundEffects>(self->registry->GetSoundObject());
    self->halfJolt = Vector3::op_Multiply(self->jolt, 0.5f);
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
    if (!Gameplay::HasName(other, GameNames::BallName) && !Gameplay::HasTag(other, GameNames::MovableTag))
        return;
    const float speed = collision->get_relativeVelocity().get_magnitude();
    if (self->sound == nullptr)
        RaiseManagedNullReference();
    self->sound->PlayAnimatedPropHit();
    Rigidbody* body = collision->get_rigidbody();
    const bool hard = speed > kHardImpactSpeed;
    if (Object::op_Implicit(body))
    {
        body->set_velocity(Vector3::op_Multiply(body->get_velocity(), hard ? self->speedFactor : self->speedFactor / 2.0f));
        if (flatten)
        {
            const Vector3 v = body->get_velocity();
            body->set_velocity(Vector3{v.x, v.y * 0.5f, v.z});
        }
    }
    if (self->jolt.get_magnitude() != 0.0f)
        Tween::PunchRotation(self->get_gameObject(), Tween::Hash({{TweenKeys::Amount, hard ? self->jolt : self->halfJolt},
                                                                  {TweenKeys::Time, hard ? kHardJoltTime : kSoftJoltTime}}));
}
}

void Rebounder::Ctor()
{
    baseFactor = 2.0f;
    jolt = Vector3{10.0f, 0.0f, 10.0f};
}

void Rebounder::Start()
{
    StartRebounder(this);
}

void Rebounder::OnCollisionEnter(Collision* collision)
{
    Rebound(this, collision, false);
}

void FlatRebounder::Ctor()
{
    baseFactor = 2.0f;
    jolt = Vector3{10.0f, 0.0f, 10.0f};
}

void FlatRebounder::Start()
{
    StartRebounder(this);
}

void FlatRebounder::OnCollisionEnter(Collision* collision)
{
    Rebound(this, collision, true);
}

// ---- the breakable block

void BreakableBlock::Ctor()
{
    baseHealth = 10.0f;
    damageThreshold = 10;
    health = 10.0f;
}

void BreakableBlock::Start()
{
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
    effects->SpawnEffect3(at.x, at.y, at.z);
    sound->PlayTargetHit();
    health -= amount;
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
    if (Object::op_Implicit(hiddenObject) && Gameplay::HasTag(hiddenObject, GameNames::PropGTag))
    {
        hiddenObject->SetActive(true);
        hiddenObject->get_transform()->set_position(at);
    }
    Object::Destroy(get_gameObject(), 0.0f);
    if (effects == nullptr || goalCounter == nullptr || sound == nullptr)
        RaiseManagedNullReference();
    effects->SpawnEffect3(at.x, at.y, at.z);
    goalCounter->AddBonusPoints();
    sound->PlayTargetBreak();
}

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
ZELKO_REBOUNDER_CLASS(Rebounder)
ZELKO_REBOUNDER_CLASS(FlatRebounder)
#undef ZELKO_REBOUNDER_CLASS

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
