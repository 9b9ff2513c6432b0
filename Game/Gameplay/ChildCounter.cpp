/*
 * Counts collected objects against the number of children under one parent object and grants a
 * reward when the count reaches that number. Init must come before Collect, since it takes the
 * total and finds the counter display. Each Collect then updates the display and runs the
 * completion check.
 */
#include "Game/Gameplay/ChildCounter.h"
#include "Game/Gameplay/BallSpawner.h"
#include "Game/Gameplay/ChildCounterA.h"
#include "Game/Gameplay/Collectible.h"
#include "Game/Gameplay/EffectSpawner.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/GoalCounter.h"
#include "Game/Gameplay/CollectionReward.h"
#include "Game/Gameplay/ObjectToggler.h"
#include "Game/Gameplay/SceneDecorations.h"
#include "Game/Gameplay/TagScanner.h"
#include "Game/Menus/LeaveLevelCoroutine.h"
#include "Game/Menus/LevelLostScreen.h"
#include "Game/Menus/LevelResultScreen.h"
#include "Game/Menus/LevelHud.h"
#include "Game/Menus/PointsDisplay.h"
#include "Game/Menus/ProfileDisplay.h"
#include "Game/Menus/CollectCounterScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/LevelResults.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

void ChildCounter::Init()
{
    registry = Gameplay::RequiredRegistry();
    parent = registry->GetCountedParentObject();
    if (!Object::op_Implicit(parent))
        RaiseManagedNullReference();
    // The total is taken once, so children added or removed later do not change the goal. Only
    // direct children are counted, not their own children.
    total = parent->get_transform()->get_childCount();
    display = RequiredComponentOf<CollectCounterScreen>(SceneRegistry::FindCountDisplayObject());
    display->SetTotal(total);
}

void ChildCounter::Collect()
{
    count += 1;
    if (display == nullptr)
        RaiseManagedNullReference();
    display->SetFound(count);
    CheckComplete();
}

void ChildCounter::CheckComplete()
{
    // With a total of 5, the first four calls return here and the fifth goes on to the reward. The
    // test is not for equality, so a call with a higher count passes too. With no children the
    // total is 0 and any call passes.
    if (count < total)
        return;
    // The reward is checked only at completion, so an unassigned one raises nothing until the last
    // object is collected.
    if (reward == nullptr || !Object::op_Implicit(reward))
        RaiseManagedNullReference();
    reward->Grant();
}

ZELKO_BEGIN_MANAGED_CLASS(ChildCounter, GAME_ASSEMBLY, "", "ChildCounter", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(reward, kManagedFieldPublic)
    ZELKO_FIELD(total, kManagedFieldPrivate)
    ZELKO_FIELD(count, kManagedFieldPrivate)
    ZELKO_FIELD(display, kManagedFieldPrivate)
    ZELKO_FIELD(parent, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Init, kManagedMethodPublic)
    ZELKO_METHOD(Collect, kManagedMethodPublic)
    ZELKO_METHOD(CheckComplete, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
