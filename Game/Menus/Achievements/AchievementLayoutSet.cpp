/*
 * Registers the layout set type that AchievementViewer collects its layouts by; the data and
 * behaviour are those of ScreenLayoutSet.
 */
#include "Game/Menus/Achievements/AchievementLayoutSet.h"
#include "Game/Menus/Achievements/AchievementViewer.h"
#include "Game/Menus/Layout/GuiAlignment.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiMargins.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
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

// AchievementViewer::Start passes this class's descriptor to ScreenLayoutSets::Collect, so the
// type has to stay distinct even though it adds no members.
ZELKO_BEGIN_MANAGED_CLASS(AchievementLayoutSet, GAME_ASSEMBLY, "", "AchievementLayoutSet", ScreenLayoutSet)
ZELKO_END_MANAGED_CLASS()
