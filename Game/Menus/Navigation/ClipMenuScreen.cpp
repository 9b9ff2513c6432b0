/*
 * Starts a scene load for screens that play their own click clip. StartLoad asks the engine to
 * start a coroutine by method name, which leads to LoadSceneAfterClick and a new
 * PlainLoadCoroutine. That routine calls back into PlayClick on its first step, so callers of
 * StartLoad need not play the click themselves.
 */
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include <string>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"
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

System::Collections::IEnumerator* ClipMenuScreen::LoadSceneAfterClick(ManagedString* target)
{
    // Only the target and the screen are filled in; the routine relies on state being 0 from
    // allocation to begin at its first step.
    auto* routine = static_cast<PlainLoadCoroutine*>(AllocateManagedObject(&PlainLoadCoroutine::s_ManagedClass));
    routine->target = target;
    routine->screen = this;
    // The C++ struct does not derive from IEnumerator; the interface is only registered with the
    // runtime, hence the reinterpret_cast.
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

void ClipMenuScreen::StartLoad(ManagedString* target)
{
    // Starting by name depends on the method's registration at the end of the file.
    StartCoroutine(NameText(GameNames::LoadSceneMethodName), target);
}

void ClipMenuScreen::PlayClick()
{
    // Needs an AudioSource on the same object as the screen; the clip plays at full volume scale.
    Needed(GetComponent<ZelkoEngine::AudioSource>())->PlayOneShot(clickClip, 1.0f);
}

ZELKO_BEGIN_MANAGED_CLASS(ClipMenuScreen, GAME_ASSEMBLY, "", "ClipMenuScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(clickClip, kManagedFieldPublic)
    ZELKO_METHOD(LoadSceneAfterClick, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
