/*
 * Counts collected pickups against the number of children under the level's counted parent and
 * grants a reward when the count reaches that number. Init finds the parent and the display and
 * must run before Collect, which raises the count, shows it and then tests for completion.
 */
#include "Game/Gameplay/LevelEffects/ChildCounter.h"
#include "Game/Gameplay/LevelProps/CollectionReward.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Menus/NoticeWidgets/CollectCounterScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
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
    // Takes the direct children present now. A repeated Init reads them afresh but leaves count as
    // it is.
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
    // With a total of 3, counts 1 and 2 stop here and 3 reaches the grant, so the reward need not
    // be set before then.
    if (count < total)
        return;
    if (reward == nullptr || !Object::op_Implicit(reward))
        RaiseManagedNullReference();
    reward->Grant();
}

// Start is listed as private and the other methods as public, so other scripts may repeat Init or
// test completion themselves.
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
