/*
 * Registers IntroLayoutSet with the managed runtime under ScreenLayoutSet, with no fields or
 * methods of its own.
 */
#include "Game/Menus/IntroLayoutSet.h"
#include "Game/Gameplay/GameTables.h"
#include "Game/Gameplay/SceneNameTable.h"
#include "Game/Menus/GuiLayoutHelper.h"
#include "Game/Menus/IntroScreen.h"
#include "Game/Menus/IntroWaitCoroutine.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"

using namespace ScriptSupport;
using ZelkoEngine::GUI;

// IntroScreen::CollectLayoutSets hands this class to ScreenLayoutSets::Collect, so its identity is
// what names the intro's sets there.
ZELKO_BEGIN_MANAGED_CLASS(IntroLayoutSet, GAME_ASSEMBLY, "", "IntroLayoutSet", ScreenLayoutSet)
ZELKO_END_MANAGED_CLASS()
