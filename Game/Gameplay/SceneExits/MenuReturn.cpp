/*
 * Takes the player from a level to the main menu, with a camera fade offered as a separate step.
 * Start prepares the fade and finds the loading overlay; GoToMenu starts the coroutine that shows
 * the overlay and loads the scene.
 */
#include "Game/Gameplay/SceneExits/MenuReturn.h"
#include "Game/Gameplay/SceneExits/SceneExitsHelpers.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Services/ScreenClasses.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"

using namespace ScriptSupport;
using namespace SceneExitsHelpers;

void MenuReturn::Start()
{
    Tween::CameraFadeAdd();
    registry = FindRegistry();
    overlay = ComponentOf<LoadingOverlay>(Needed(registry)->GetLoadingOverlayObject());
}

// An amount of 1 is the full fade. The tween runs apart from the load coroutine, which does not
// check whether the fade has finished.
void MenuReturn::FadeOut()
{
    Tween::CameraFadeTo(Tween::Hash({{TweenKeys::Amount, 1.0f}, {TweenKeys::Time, kFadeSeconds}}));
}

// The coroutine is started by name, so that name must match LoadSceneAfterClick as registered
// below.
void MenuReturn::GoToMenu()
{
    StartCoroutine(NameText(GameNames::LoadSceneMethodName), SceneNameTable::Get(SceneNameTable::kMainMenu));
}

System::Collections::IEnumerator* MenuReturn::LoadSceneAfterClick(ManagedString* target)
{
    return NewExitCoroutine(target, this, nullptr);
}

ZELKO_BEGIN_MANAGED_CLASS(MenuReturn, GAME_ASSEMBLY, "", "MenuReturn", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(overlay, kManagedFieldPrivate)
    ZELKO_FIELD(busy, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(FadeOut, kManagedMethodPublic)
    ZELKO_METHOD(GoToMenu, kManagedMethodPublic)
    ZELKO_METHOD(LoadSceneAfterClick, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
