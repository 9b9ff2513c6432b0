/*
 * Runs form B's navigation in two steps: the click and the wait first, then the load shared
 * through NavigationCoroutine. Step picks the part to run from state, so this file writes only the
 * first one.
 */
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include <string>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"
#include "Game/Menus/Navigation/NavigationHelpers.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/AudioModule/AudioModuleClasses.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace ScreenNavigation;

bool PlainLoadCoroutine::MoveNext()
{
    // The lambda runs only while state is 0; at 1 Step goes to LoadStep instead, and at -1 it
    // returns false.
    return Step([this] {
        Needed(screen)->PlayClick();
        // The wait has to be in current before true is returned, since the engine reads it through
        // get_Current.
        current = WaitSeconds(ButtonLoadCoroutine::kWaitSeconds);
        // Without this, the next call would play the click and wait again, and never reach the
        // load.
        state = 1;
        return true;
    });
}

ZELKO_BEGIN_MANAGED_CLASS(PlainLoadCoroutine, GAME_ASSEMBLY, "", "PlainLoadCoroutine", ManagedObject)
    ZELKO_NAVIGATION_COROUTINE_MEMBERS()
ZELKO_END_MANAGED_CLASS()
