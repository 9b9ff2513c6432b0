/*
 * Registers the drop-item panel's layout type as a managed class derived from ScreenLayout.
 * DropItemPanel::Start collects the objects of this type, and its ApplyLayout selects the one to
 * draw with.
 */
#include "Game/Menus/DropItemPanel/DropItemLayout.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/LevelEffects/SceneDecorations.h"
#include "Game/Menus/DropItemPanel/DropItemPanel.h"
#include "Game/Menus/DropItemPanel/DropMessageCoroutine.h"
#include "Game/Menus/DropItemPanel/DropPanelReadyCoroutine.h"
#include "Game/Menus/Layout/GuiAlignment.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiMargins.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/HintBuilder.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ScriptSupport;
using namespace InLevelScreens;
using ZelkoEngine::GUI;

// The body is empty because the type adds no fields or methods to its base. It serves as the type
// argument of CollectOf, which is how the panel asks for its own layouts.
ZELKO_BEGIN_MANAGED_CLASS(DropItemLayout, GAME_ASSEMBLY, "", "DropItemLayout", ScreenLayout)
ZELKO_END_MANAGED_CLASS()
