/*
 * Registers ProfileDisplay as a component that carries data and no behaviour.
 */
#include "Game/Menus/ProfileDisplay.h"
#include <string>
#include "Game/Gameplay/ExplosiveBall.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/MatchController.h"
#include "Game/Menus/GuiLayoutHelper.h"
#include "Game/Menus/GuiLayoutHelperSupport.h"
#include "Game/Menus/GuiRectSpec.h"
#include "Game/Menus/LevelHud.h"
#include "Game/Menus/PointsDisplay.h"
#include "Game/Menus/ScreenSizeHelper.h"
#include "Game/Services/StringList.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

// The one registered member is lines, and it is public, so its content can be set from outside the
// class. No method is listed, so the engine has no Start or OnGUI to call here.
ZELKO_BEGIN_MANAGED_CLASS(ProfileDisplay, GAME_ASSEMBLY, "", "ProfileDisplay", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(lines, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
