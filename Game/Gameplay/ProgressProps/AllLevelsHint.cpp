/*
 * Start reads the goal records of one world from the level select screen and, if they fit, starts
 * a delayed routine that shows the popup. The records are read once, at start, so a result that
 * changes later has no effect on this object. The routine is started by its name, which ties it to
 * the method table at the end.
 */
#include "Game/Gameplay/ProgressProps/AllLevelsHint.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Menus/EntryCards/LevelSelectScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/LevelRecord.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

void AllLevelsHint::Start()
{
    registry = Gameplay::RequiredRegistry();
    levelScreen = Gameplay::RequiredComponentOf<LevelSelectScreen>(GameObject::Find(Gameplay::Text(GameNames::LevelSelectObjectName)));
    // A level counts as won only with more goals than the opponent: 2 to 1 passes, while 2 to 2 or
    // a missing record ends the check with no hint.
    for (int32_t level = 1; level < SaveManager::LevelsPerWorld; ++level)
    {
        LevelRecord* record = levelScreen->GetLevelRecord(level);
        if (record == nullptr || record->PlayerGoals <= record->OpponentGoals)
            return;
    }
    // The last level is tested the other way round: a missing record or a draw such as 1 to 1
    // still lets the hint through.
    LevelRecord* last = levelScreen->GetLevelRecord(SaveManager::LevelsPerWorld);
    if (last != nullptr && last->PlayerGoals > last->OpponentGoals)
        return;
    StartCoroutine(Gameplay::Text(GameNames::HintLaterMethod));
}

System::Collections::IEnumerator* AllLevelsHint::ShowHintLater()
{
    return MakeDelayedRoutine(this, kHintWait, [](GameRoutine& r) {
        AllLevelsHint* self = r.Owner<AllLevelsHint>();
        // The popup is looked at only after the wait, so one that is missing raises here and not
        // in Start.
        if (!ObjectExists(self->hintPopup))
            RaiseManagedNullReference();
        self->hintPopup->Show(true);
        return false;
    });
}

ZELKO_BEGIN_MANAGED_CLASS(AllLevelsHint, GAME_ASSEMBLY, "", "AllLevelsHint", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(hintPopup, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(levelScreen, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(ShowHintLater, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
