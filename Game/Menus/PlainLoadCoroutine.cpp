/*
 * Carries out the opening step of a delayed scene change: the screen's click sounds, then the
 * coroutine yields a wait as long as ButtonLoadCoroutine's. MoveNext passes this step to Step as a
 * lambda.
 */
#include "Game/Menus/PlainLoadCoroutine.h"
#include <string>
#include "Game/Gameplay/GameTables.h"
#include "Game/Gameplay/SceneNameTable.h"
#include "Game/Menus/ButtonLoadCoroutine.h"
#include "Game/Menus/ClipMenuScreen.h"
#include "Game/Menus/GuiLayoutHelper.h"
#include "Game/Menus/GuiLayoutHelperSupport.h"
#include "Game/Menus/GuiRectSpec.h"
#include "Game/Menus/LoadingOverlay.h"
#include "Game/Menus/MenuScreen.h"
#include "Game/Menus/ScreenLayoutSet.h"
#include "Game/Menus/ScreenLayoutSets.h"
#include "Game/Menus/ScreenNavigation.h"
#include "Game/Menus/ScreenNavigationHelpers.h"
#include "Game/Menus/ScreenSizeHelper.h"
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
    return Step([this] {
        Needed(screen)->PlayClick();
        // The yielded wait is left in current for the engine to read after this call. State 1
        // records that the opening step is done, and returning true says that more follows; false
        // would end the coroutine before the wait.
        current = WaitSeconds(ButtonLoadCoroutine::kWaitSeconds);
        state = 1;
        return true;
    });
}

ZELKO_BEGIN_MANAGED_CLASS(PlainLoadCoroutine, GAME_ASSEMBLY, "", "PlainLoadCoroutine", ManagedObject)
    ZELKO_NAVIGATION_COROUTINE_MEMBERS()
ZELKO_END_MANAGED_CLASS()
