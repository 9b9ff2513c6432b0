/*
 * Registers the achievement viewer's layout set as a managed class of its own, with everything it
 * holds inherited from ScreenLayoutSet.
 */
#include "Game/Menus/AchievementLayoutSet.h"
#include "Game/Menus/AchievementViewer.h"
#include "Game/Menus/GuiAlignment.h"
#include "Game/Menus/GuiLayoutHelper.h"
#include "Game/Menus/GuiLayoutHelperSupport.h"
#include "Game/Menus/GuiMargins.h"
#include "Game/Menus/GuiRectSpec.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace ScreenSlots;
using ZelkoEngine::GUI;

// No fields are listed because the struct adds none; the separate class serves to tell these sets
// from those of other screens.
ZELKO_BEGIN_MANAGED_CLASS(AchievementLayoutSet, GAME_ASSEMBLY, "", "AchievementLayoutSet", ScreenLayoutSet)
ZELKO_END_MANAGED_CLASS()
