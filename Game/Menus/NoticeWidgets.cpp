/*
 * Registers the four layout component classes of the notice widgets with the managed runtime. Each
 * is a ScreenLayout with no members of its own, so its type alone says which screen a layout
 * component belongs to.
 */
#include "Game/Menus/NoticeWidgets.h"
#include <algorithm>
#include <cmath>
#include "Game/Gameplay/BonusPrize.h"
#include "Game/Gameplay/ExplosiveBall.h"
#include "Game/Gameplay/GameTables.h"
#include "Game/Gameplay/MatchController.h"
#include "Game/Gameplay/NamedEntryList.h"
#include "Game/Gameplay/SceneNameTable.h"
#include "Game/Menus/BonusHudScreen.h"
#include "Game/Menus/CollectCounterScreen.h"
#include "Game/Menus/GuiLayoutHelper.h"
#include "Game/Menus/GuiLayoutHelperSupport.h"
#include "Game/Menus/HintPopup.h"
#include "Game/Menus/HintPopupScreen.h"
#include "Game/Menus/ItemConfirmScreen.h"
#include "Game/Menus/NoticePanelScreen.h"
#include "Game/Menus/NoticeWidgetsHelpers.h"
#include "Game/Menus/ScreenSizeHelper.h"
#include "Game/Services/StringList.h"
#include "Game/Menus/TextCounter.h"
#include "Game/Menus/TimedNoticeScreen.h"
#include "Game/Menus/TipLinkCoroutine.h"
#include "Game/Menus/TipNoticeDelay.h"
#include "Game/Menus/TipNoticeScreen.h"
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

// A screen gathers its layouts by this type: BonusHudScreen::Start, for one, asks CollectOf for
// BonusHudLayout, so layouts meant for another screen stay apart even though they share the same
// base and fields. The header's ZELKO_NOTICE_LAYOUT_CLASS list and these registrations have to
// stay in step; a new layout class needs an entry in both. CollectCounterScreen and
// TimedNoticeScreen have no entry because they hold their skins and sets inline, in fields of the
// screen itself, rather than in separate layout components.
ZELKO_NOTICE_LAYOUT_REGISTRATION(NoticePanelLayout)

ZELKO_NOTICE_LAYOUT_REGISTRATION(ItemConfirmLayout)

ZELKO_NOTICE_LAYOUT_REGISTRATION(BonusHudLayout)

ZELKO_NOTICE_LAYOUT_REGISTRATION(TipNoticeLayout)
