/*
 * Starts the form A load for the screens that derive from it. StartLoad goes through the engine by
 * method name, and LoadSceneAfterClick then hands back a ButtonLoadCoroutine bound to this screen.
 * The busy flag, overlay and sound references live on the screen, so every routine it creates sees
 * the same ones.
 */
#include "Game/Menus/Navigation/MenuScreen.h"
#include <string>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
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

System::Collections::IEnumerator* MenuScreen::LoadSceneAfterClick(ManagedString* target)
{
    // Nothing is shown, played or marked busy at this point; creating the routine only records
    // where to go and for which screen.
    auto* routine = static_cast<ButtonLoadCoroutine*>(AllocateManagedObject(&ButtonLoadCoroutine::s_ManagedClass));
    routine->target = target;
    routine->screen = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

void MenuScreen::StartLoad(ManagedString* target)
{
    // The target travels as the coroutine's single argument and arrives unchanged in
    // LoadSceneAfterClick.
    StartCoroutine(NameText(GameNames::LoadSceneMethodName), target);
}

// Derived screens name this class as their base and list only their own fields. HubButtonScreen,
// for example, fills soundEffects and loadingOverlay in its Start but does not register them
// again.
ZELKO_BEGIN_MANAGED_CLASS(MenuScreen, GAME_ASSEMBLY, "", "MenuScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(soundEffects, kManagedFieldPrivate)
    ZELKO_FIELD(loadingOverlay, kManagedFieldPrivate)
    ZELKO_FIELD(busy, kManagedFieldPrivate)
    ZELKO_METHOD(LoadSceneAfterClick, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
