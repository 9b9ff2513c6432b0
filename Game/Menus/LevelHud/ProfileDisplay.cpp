#include "Game/Menus/LevelHud/ProfileDisplay.h"
#include <string>
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/LevelHud/LevelHud.h"
#include "Game/Menus/LevelHud/PointsDisplay.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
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

ZELKO_BEGIN_MANAGED_CLASS(ProfileDisplay, GAME_ASSEMBLY, "", "ProfileDisplay", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(lines, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
