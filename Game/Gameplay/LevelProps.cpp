#include "Game/Gameplay/LevelProps.h"
#include "Game/Gameplay/Collectible.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/LevelEffects.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"

#define GAME_ASSEMBLY "Assembly-CSharp.dll"

using namespace ZelkoEngine;

void CollectionReward::Grant()
{
    SceneRegistry* registry = Gameplay::RequiredRegistry();
    OnceFlags* flags = Gameplay::RequiredComponentOf<OnceFlags>(registry->GetOnceFlagsObject());
    if (!flags->IsSet(0))
        flags->Set(0);
    grants += 1;
}

void HandOutPickupServices(Transform* parent, EffectSpawner* effects, GoalCounter* points)
{
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
    {
        Transform* child = parent->GetChild(i);
        if (Gameplay::HasTag(child, GameNames::PropATag))
        {
            if (Collectible* pickup = child->GetComponent<Collectible>())
            {
                pickup->effects = effects;
                pickup->points = points;
            }
        }
        else if (Gameplay::HasTag(child, GameNames::PickupGroupTag))
        {
            if (TagGroup* group = child->GetComponent<TagGroup>())
            {
                group->SetEffects(effects);
                group->SetPoints(points);
                group->Scan();
            }
        }
    }
}

void TagGroup::Scan()
{
    HandOutPickupServices(get_transform(), effects, points);
}

void ActorController::Update()
{
    if (state != 3)
        return;
    stateTimeLeft -= Time::get_deltaTime();
    if (stateTimeLeft <= 0.0f)
        state = 0;
}

void ActorController::EnterTimedState3()
{
    if (state != 0 || blocked)
        return;
    state = 3;
    stateTimeLeft = timedStateDuration;
}

ZELKO_BEGIN_MANAGED_CLASS(LightPulse, GAME_ASSEMBLY, "", "LightPulse", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(color, kManagedFieldPublic)
    ZELKO_FIELD(pulses, kManagedFieldPrivate)
    ZELKO_METHOD(Pulse, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(CollectionReward, GAME_ASSEMBLY, "", "CollectionReward", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(grants, kManagedFieldPrivate)
    ZELKO_METHOD(Grant, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(TagGroup, GAME_ASSEMBLY, "", "TagGroup", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(effects, kManagedFieldPrivate)
    ZELKO_FIELD(points, kManagedFieldPrivate)
    ZELKO_METHOD(SetEffects, kManagedMethodPublic)
    ZELKO_METHOD(SetPoints, kManagedMethodPublic)
    ZELKO_METHOD(Scan, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ActorController, GAME_ASSEMBLY, "", "ActorController", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(side, kManagedFieldPublic)
    ZELKO_FIELD(actorType, kManagedFieldPublic)
    ZELKO_FIELD(state, kManagedFieldPrivate)
    ZELKO_FIELD(stateTimeLeft, kManagedFieldPrivate)
    ZELKO_FIELD(timedStateDuration, kManagedFieldPublic)
    ZELKO_FIELD(blocked, kManagedFieldPrivate)
    ZELKO_FIELD(onPath, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(EnterTimedState3, kManagedMethodPublic)
    ZELKO_METHOD(SetOnPath, kManagedMethodPublic)
    ZELKO_METHOD(GetActorType, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
