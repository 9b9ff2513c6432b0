/*
 * Passes two shared services down a hierarchy of pickups. The free function scans one level of
 * children and Distribute applies it to the group's own transform, so the two call each other
 * until no nested group is left. A group forwards what its fields hold at that moment, so both
 * setters must run before Distribute.
 */
#include "Game/Gameplay/LevelProps/CollectibleGroup.h"
#include <string>
#include "Game/Gameplay/Collectibles/Collectible.h"
#include "Game/Gameplay/LevelEffects/EffectSpawner.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/LevelEffects/GoalCounter.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

void HandOutPickupServices(Transform* parent, EffectSpawner* effects, GoalCounter* points)
{
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
    {
        Transform* child = parent->GetChild(i);
        // The tag decides the branch and the component is then looked up, so a tagged child
        // without the component is skipped silently. A child with neither tag is not searched, and
        // pickups below it receive nothing.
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
            if (CollectibleGroup* group = child->GetComponent<CollectibleGroup>())
            {
                // Both services are stored before Distribute, which reads them back from the
                // group's fields.
                group->SetEffects(effects);
                group->SetCounter(points);
                group->Distribute();
            }
        }
    }
}

void CollectibleGroup::Distribute()
{
    HandOutPickupServices(get_transform(), effects, counter);
}

ZELKO_BEGIN_MANAGED_CLASS(CollectibleGroup, GAME_ASSEMBLY, "", "CollectibleGroup", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(effects, kManagedFieldPrivate)
    ZELKO_FIELD(counter, kManagedFieldPrivate)
    ZELKO_METHOD(SetEffects, kManagedMethodPublic)
    ZELKO_METHOD(SetCounter, kManagedMethodPublic)
    ZELKO_METHOD(Distribute, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
