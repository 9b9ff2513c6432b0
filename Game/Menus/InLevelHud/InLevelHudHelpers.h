/*
 * Gives the in-level HUD sources one shared way from the scene registry to the match controller,
 * plus the includes they have in common. The using lines stand at global scope, so a source that
 * includes this header takes in those names as well.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include <utility>
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/LoadingOverlay/AnimationFrame.h"
#include "Game/Menus/LoadingOverlay/AnimationFrameList.h"
#include "Game/Menus/LoadingOverlay/FrameAnimator.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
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

using Rect = ZelkoEngine::Rect;

namespace InLevelHudHelpers
{
// Passes ServiceOf the registry's getter for the match object and the type wanted from it.
// FillBarHud and PauseScreen call this once in Start and keep the result.
inline MatchController* MatchOf(SceneRegistry* registry)
{
    return ServiceOf<MatchController>(registry, &SceneRegistry::GetMatchObject);
}
}
