#include "Game/Gameplay/ObjectToggler.h"
#include "Game/Gameplay/BallSpawner.h"
#include "Game/Gameplay/ChildCounter.h"
#include "Game/Gameplay/ChildCounterA.h"
#include "Game/Gameplay/Collectible.h"
#include "Game/Gameplay/EffectSpawner.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/GoalCounter.h"
#include "Game/Gameplay/BallResetZone.h"
#include "Game/Gameplay/BonusPrize.h"
#include "Game/Gameplay/ChildRevealer.h"
#include "Game/Gameplay/CollectibleGroup.h"
#include "Game/Gameplay/CollectibleSpawner.h"
#include "Game/Gameplay/CollectionReward.h"
#include "Game/Gameplay/CollisionIgnorer.h"
#include "Game/Gameplay/ImpactSound.h"
#include "Game/Gameplay/KillZone.h"
#include "Game/Gameplay/LevelProps.h"
#include "Game/Gameplay/MarkerBehaviour.h"
#include "Game/Gameplay/ProfileBadge.h"
#include "Game/Gameplay/SpawnEntry.h"
#include "Game/Gameplay/SceneDecorations.h"
#include "Game/Gameplay/TagScanner.h"
#include "Game/Menus/LeaveLevelCoroutine.h"
#include "Game/Menus/LevelLostScreen.h"
#include "Game/Menus/LevelResultScreen.h"
#include "Game/Menus/LevelHud.h"
#include "Game/Menus/PointsDisplay.h"
#include "Game/Menus/ProfileDisplay.h"
#include "Game/Menus/BonusHudScreen.h"
#include "Game/Menus/CollectCounterScreen.h"
#include "Game/Menus/ItemConfirmScreen.h"
#include "Game/Menus/NoticePanelScreen.h"
#include "Game/Menus/NoticeWidgets.h"
#include "Game/Menus/TextCounter.h"
#include "Game/Menus/TimedNoticeScreen.h"
#include "Game/Menus/TipLinkCoroutine.h"
#include "Game/Menus/TipNoticeDelay.h"
#include "Game/Menus/TipNoticeScreen.h"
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

void ObjectToggler::ActivateAll()
{
    for (int32_t i = 0; objectsToActivate != nullptr && i < objectsToActivate->length; ++i)
    {
        if (!Object::op_Implicit(Item(objectsToActivate, i)))
            RaiseManagedNullReference();
        Item(objectsToActivate, i)->SetActive(true);
    }
}

void ObjectToggler::DeactivateAll()
{
    for (int32_t i = 0; objectsToDeactivate != nullptr && i < objectsToDeactivate->length; ++i)
    {
        if (!Object::op_Implicit(Item(objectsToDeactivate, i)))
            RaiseManagedNullReference();
        Item(objectsToDeactivate, i)->SetActive(false);
    }
}

ZELKO_BEGIN_MANAGED_CLASS(ObjectToggler, GAME_ASSEMBLY, "", "ObjectToggler", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(objectsToActivate, kManagedFieldPublic)
    ZELKO_FIELD(objectsToDeactivate, kManagedFieldPublic)
    ZELKO_METHOD(ActivateAll, kManagedMethodPublic)
    ZELKO_METHOD(DeactivateAll, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
