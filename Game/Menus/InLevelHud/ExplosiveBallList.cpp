/*
 * Registers the list of ExplosiveBall pointers with the managed runtime as a closed form of the
 * library's generic list. There is no logic of its own here: the element type is fixed by the
 * ManagedList base in the header and by the member macro below.
 */
#include "Game/Menus/InLevelHud/ExplosiveBallList.h"
#include <utility>
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Menus/InLevelHud/ExplosiveBallHud.h"
#include "Game/Menus/InLevelHud/FillBarHud.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/LoadingOverlay/AnimationFrame.h"
#include "Game/Menus/LoadingOverlay/AnimationFrameList.h"
#include "Game/Menus/LoadingOverlay/FrameAnimator.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/InLevelHud/PauseScreen.h"
#include "Game/Menus/InLevelHud/StockCountHud.h"
#include "Game/Menus/InLevelHud/StockCountLayout.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/HintBuilder.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace InLevelScreens;
using ZelkoEngine::GUI;

// The runtime sees the library's name, List`1 in System.Collections.Generic, and not the C++ name.
// The `1 marks one type parameter. The class handed to the member macro must stay the same element
// type as the template argument in the header.
ZELKO_BEGIN_MANAGED_CLASS(ExplosiveBallList, "mscorlib.dll", "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&ExplosiveBall::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()
