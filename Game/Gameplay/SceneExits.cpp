/*
 * Runs both ways out of a level, from the request to the scene load. GoToMenu and Finish start a
 * coroutine by method name, LoadSceneAfterClick builds it for its own exit, and
 * SceneExitCoroutine::MoveNext then steps through the waits, the overlay and the load. The exits
 * share that one routine, which tells them apart by which of its two exit pointers is set. Each
 * exit's Start must have run first, since it looks up the overlay the routine shows.
 */
#include "Game/Gameplay/SceneExits.h"
#include "Game/Gameplay/GameTables.h"
#include "Game/Menus/HintPopup.h"
#include "Game/Menus/LoadingOverlay.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Tween/Tween.h"

using namespace ScriptSupport;

namespace
{
// Callers pass exactly one exit and null for the other. State is not set here: MoveNext begins at
// case 0, so this relies on newly allocated objects being zeroed.
System::Collections::IEnumerator* NewExitCoroutine(ManagedString* target, MenuReturn* menuReturn, CountedExit* countedExit)
{
    auto* routine = static_cast<SceneExitCoroutine*>(AllocateManagedObject(&SceneExitCoroutine::s_ManagedClass));
    routine->target = target;
    routine->menuReturn = menuReturn;
    routine->countedExit = countedExit;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}
}

// Adds the camera fade that FadeOut later animates, so it has to come before any FadeOut.
void MenuReturn::Start()
{
    Tween::CameraFadeAdd();
    registry = FindRegistry();
    overlay = ComponentOf<LoadingOverlay>(Needed(registry)->GetLoadingOverlayObject());
}

// Only fades, over 5 s; it neither starts the load nor waits for it, so GoToMenu needs its own
// call.
void MenuReturn::FadeOut()
{
    Tween::CameraFadeTo(Tween::Hash({{TweenKeys::Amount, 1.0f}, {TweenKeys::Time, kFadeSeconds}}));
}

void MenuReturn::GoToMenu()
{
    StartCoroutine(NameText(GameNames::LoadSceneMethodName), SceneNameTable::Get(0));
}

System::Collections::IEnumerator* MenuReturn::LoadSceneAfterClick(ManagedString* target)
{
    return NewExitCoroutine(target, this, nullptr);
}

void CountedExit::Start()
{
    registry = FindRegistry();
    onceFlags = ComponentOf<OnceFlags>(Needed(registry)->GetOnceFlagsObject());
    overlay = ComponentOf<LoadingOverlay>(registry->GetLoadingOverlayObject());
}

// The busy check sits in the coroutine, not here, so a repeated call shows the hint again although
// its load request ends at once. The once-flag is written only while unset.
void CountedExit::Finish()
{
    Needed(hintPopup)->Show(true);
    if (!Needed(onceFlags)->IsSet(0))
        onceFlags->Set(0);
    StartCoroutine(NameText(GameNames::LoadSceneMethodName), SceneNameTable::Get(1));
}

System::Collections::IEnumerator* CountedExit::LoadSceneAfterClick(ManagedString* target)
{
    return NewExitCoroutine(target, nullptr, this);
}

bool SceneExitCoroutine::MoveNext()
{
    // A reference, so that setting it below marks the exit itself; with a copy, a second routine
    // would still find the exit free. Nothing here clears the flag again, so an exit serves one
    // load.
    bool& busy = menuReturn != nullptr ? menuReturn->busy : Needed(countedExit)->busy;
    LoadingOverlay* overlay = menuReturn != nullptr ? menuReturn->overlay : countedExit->overlay;
    switch (state)
    {
        case 0:
            if (busy)
            {
                state = -1;
                return false;
            }
            // Taken before any wait, so a second request during the counted exit's delay ends here.
            busy = true;
            if (countedExit != nullptr)
            {
                current = WaitSeconds(countedExit->delay);
                state = 1;
                return true;
            }
            [[fallthrough]];
        // MenuReturn falls into this step at once, so its overlay shows at 0 s and the load
        // follows at 1 s. With the default delay of 8 s, CountedExit shows it at 8 s and loads at
        // 9 s.
        case 1:
            Needed(overlay)->Show(true);
            current = WaitSeconds(kOverlaySeconds);
            state = 2;
            return true;
        case 2:
            // Set before the load, so a further MoveNext lands in the default case and cannot load
            // twice.
            state = -1;
            current = nullptr;
            LoadSceneOrQuit(target);
            return false;
        default:
            return false;
    }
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

ZELKO_BEGIN_MANAGED_CLASS(CountedExit, GAME_ASSEMBLY, "", "CountedExit", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(hintPopup, kManagedFieldPublic)
    ZELKO_FIELD(delay, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(onceFlags, kManagedFieldPrivate)
    ZELKO_FIELD(overlay, kManagedFieldPrivate)
    ZELKO_FIELD(busy, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Finish, kManagedMethodPublic)
    ZELKO_METHOD(LoadSceneAfterClick, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SceneExitCoroutine, GAME_ASSEMBLY, "", "SceneExitCoroutine", ManagedObject)
    ZELKO_INTERFACE(System::Collections::IEnumerator)
    ZELKO_FIELD(target, kManagedFieldPrivate)
    ZELKO_FIELD(menuReturn, kManagedFieldPrivate)
    ZELKO_FIELD(countedExit, kManagedFieldPrivate)
    ZELKO_FIELD(current, kManagedFieldPrivate)
    ZELKO_FIELD(state, kManagedFieldPrivate)
    ZELKO_VIRTUAL_METHOD(MoveNext, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(get_Current, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(Reset, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
