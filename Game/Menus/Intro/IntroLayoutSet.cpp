/*
 * Registers IntroLayoutSet without fields or methods of its own; being a separate class is what
 * lets IntroScreen collect its layout sets by type.
 */
#include "Game/Menus/Intro/IntroLayoutSet.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Intro/IntroScreen.h"
#include "Game/Menus/Intro/IntroWaitCoroutine.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"

using namespace ScriptSupport;
using ZelkoEngine::GUI;

ZELKO_BEGIN_MANAGED_CLASS(IntroLayoutSet, GAME_ASSEMBLY, "", "IntroLayoutSet", ScreenLayoutSet)
ZELKO_END_MANAGED_CLASS()
