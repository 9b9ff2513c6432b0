/*
 * Performs the first step of leaving a level for LeaveLevelCoroutine, whose MoveNext calls Begin
 * in state 0. The result says whether to leave at all, and prizeObject says which way: set, the
 * coroutine waits 16 s before the overlay and the click; null, it goes to them at once. The load
 * follows 0.35 s later, so about 16.35 s or 0.35 s after the first step. The busy flag belongs to
 * the screen and is shared by all the routines it starts.
 */
#include "Game/Menus/LevelEnd/LeaveLevelCoroutine.h"
#include "Game/Gameplay/LevelProps/BonusPrize.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Gameplay/Match/ScoreKeeper.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/LevelEnd/LevelEndHelpers.h"
#include "Game/Menus/LevelEnd/LevelLostScreen.h"
#include "Game/Menus/LevelEnd/LevelResultScreen.h"
#include "Game/Menus/LoadingOverlay/AnimationFrame.h"
#include "Game/Menus/LoadingOverlay/AnimationFrameList.h"
#include "Game/Menus/LoadingOverlay/FrameAnimator.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/CountersRecord.h"
#include "Game/Services/EntryListRecord.h"
#include "Game/Services/EntryRecord.h"
#include "Game/Services/HintNotice.h"
#include "Game/Services/LevelItemsRecord.h"
#include "Game/Services/LevelRecord.h"
#include "Game/Services/NamedFlagsRecord.h"
#include "Game/Services/OptionFlagsRecord.h"
#include "Game/Services/ProfileListRecord.h"
#include "Game/Services/ProfileRecord.h"
#include "Game/Services/ProgressFlagsRecord.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/TextSlotsRecord.h"
#include "Game/Services/UnlockFlagsRecord.h"
#include "Game/Services/WorldRecord.h"
#include "Game/Services/PendingItemRecord.h"
#include "Game/Services/ProgressGate.h"
#include "Game/Services/SessionState.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace InLevelScreens;
using ZelkoEngine::GUI;
using namespace LevelEndHelpers;

bool LeaveLevel::Begin(bool& busy, SceneRegistry* registry, MatchController* match, int32_t outcome, ZelkoEngine::GameObject*& prizeObject,
                       BonusPrize*& prize)
{
    if (busy)
        return false; // an earlier click of this screen is already on its way out
    // Set before anything else can raise or wait, so a second routine on the same screen ends at
    // the check above. Nothing here clears it again.
    busy = true;
    prizeObject = Needed(registry)->GetBonusPrizeObject();
    // The engine's own test is used because an object can be destroyed while its reference is
    // still not null.
    if (!ZelkoEngine::Object::op_Implicit(prizeObject))
    {
        // The coroutine compares this pointer with null directly; a leftover reference to a
        // destroyed object would send it into the 16 s wait.
        prizeObject = nullptr;
        return true;
    }
    // The match is needed only on this path, so a screen without one can still leave when there is
    // no prize.
    Needed(match)->state = MatchController::kStateLeaving;
    prize = prizeObject->GetComponent<BonusPrize>();
    // The outcome is the coroutine's template argument, fixed per screen type. A prize object
    // without a BonusPrize component raises here, with the screen already busy and the match
    // already in its leaving state.
    Needed(prize)->Reveal(outcome);
    // True on both paths; the caller tells them apart by prizeObject.
    return true;
}
