/*
 * Flips a tip notice's shown flag once a delay has run out. TipNoticeScreen allocates two of these
 * when it has picked a tip, one that shows and one that hides, fills in screen, seconds and show,
 * and hands each to StartCoroutine. The scheduler then drives MoveNext, which keeps its place in
 * the object itself. Nothing is drawn here: the notice's OnGUI reads the flag on its next pass, so
 * the two objects meet only in that one bool.
 */
#include "Game/Menus/NoticeWidgets/TipNoticeDelay.h"
#include <algorithm>
#include <cmath>
#include "Game/Gameplay/LevelProps/BonusPrize.h"
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/EntryList/NamedEntryList.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/NoticeWidgets/BonusHudScreen.h"
#include "Game/Menus/NoticeWidgets/CollectCounterScreen.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Menus/HintPopup/HintPopupScreen.h"
#include "Game/Menus/NoticeWidgets/ItemConfirmScreen.h"
#include "Game/Menus/NoticeWidgets/NoticePanelScreen.h"
#include "Game/Menus/NoticeWidgets/NoticeWidgets.h"
#include "Game/Menus/NoticeWidgets/NoticeWidgetsHelpers.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Services/StringList.h"
#include "Game/Menus/NoticeWidgets/TextCounter.h"
#include "Game/Menus/NoticeWidgets/TimedNoticeScreen.h"
#include "Game/Menus/NoticeWidgets/TipLinkCoroutine.h"
#include "Game/Menus/NoticeWidgets/TipNoticeScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/HintBuilder.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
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
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/PendingItemRecord.h"
#include "Game/Services/ProgressGate.h"
#include "Game/Services/SessionState.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "ScriptingAPI/TextRenderingModule/TextRenderingModuleClasses.h"

using namespace ScriptSupport;
using namespace InLevelScreens;
using System::StringOperations;
using ZelkoEngine::GUI;
using namespace NoticeWidgetsHelpers;

// The place in the routine and the yielded object live in state and current, so each instance runs
// on its own and two can wait at once. screen, seconds and show have to be filled in before the
// first call, since this method supplies no defaults for them.
bool TipNoticeDelay::MoveNext()
{
    // Both lambdas capture this and read the fields when they run, not when the routine was made.
    // For the hiding routine, with seconds 7 and show false, the second lambda writes false into
    // the notice. The screen pointer goes through Needed only there, at the moment it is used.
    return WaitThenFinish(state, current, [this] { return seconds; },
                          [this] { Needed(screen)->shown = show; });
}

// The two fields special to this routine are listed by hand, and the macro is left to add the
// rest. A new field in the struct needs its own entry here before the managed runtime can know it
// by name.
ZELKO_BEGIN_MANAGED_CLASS(TipNoticeDelay, GAME_ASSEMBLY, "", "TipNoticeDelay", ManagedObject)
    ZELKO_FIELD(seconds, kManagedFieldPrivate)
    ZELKO_FIELD(show, kManagedFieldPrivate)
    ZELKO_TIP_COROUTINE_MEMBERS()
ZELKO_END_MANAGED_CLASS()
