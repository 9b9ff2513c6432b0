/*
 * Runs the intro's wait and then the scene load as a hand-written state machine. State 0 yields
 * the wait, state 1 passes on to the shared load step, and other states end the routine.
 */
#include "Game/Menus/Intro/IntroWaitCoroutine.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Intro/IntroLayoutSet.h"
#include "Game/Menus/Intro/IntroScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"

using namespace ScriptSupport;
using ZelkoEngine::GUI;

bool IntroWaitCoroutine::MoveNext()
{
    switch (state)
    {
        case 0:
            // The extra time is added to the screen's own field, so the longer wait stays stored
            // there: 2 + 6 = 8 with the starting values.
            if (ZelkoEngine::Application::get_platform() == kPhonePlayer)
                Needed(screen)->waitSeconds += screen->iPhoneExtraSeconds;
            current = WaitSeconds(Needed(screen)->waitSeconds);
            // Set before returning, so the call after the wait goes on to the load step instead of
            // waiting again.
            state = 1;
            return true;
        case 1:
            return ScreenNavigation::LoadStep(state, current, target);
        default:
            return false;
    }
}

// State -1 falls to the default case, so a MoveNext after this returns false.
void IntroWaitCoroutine::Dispose()
{
    disposing = true;
    state = -1;
}

void IntroWaitCoroutine::Reset()
{
    ScreenNavigation::RefuseReset();
}

ZELKO_BEGIN_MANAGED_CLASS(IntroWaitCoroutine, GAME_ASSEMBLY, "", "IntroWaitCoroutine", ManagedObject)
    ZELKO_INTERFACE(System::Collections::IEnumerator)
    ZELKO_FIELD(target, kManagedFieldPrivate)
    ZELKO_FIELD(screen, kManagedFieldPrivate)
    ZELKO_FIELD(current, kManagedFieldPrivate)
    ZELKO_FIELD(disposing, kManagedFieldPrivate)
    ZELKO_FIELD(state, kManagedFieldPrivate)
    ZELKO_VIRTUAL_METHOD(MoveNext, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(get_Current, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(Dispose, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Reset, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
