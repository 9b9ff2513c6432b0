/*
 * Steps one level exit from request to scene load, one MoveNext call per step. State 0 claims the
 * exit and may wait its delay, state 1 shows the overlay, state 2 loads, and -1 means finished.
 * The wait for each pause is left in current, to be read through get_Current after MoveNext
 * returns true.
 */
#include "Game/Gameplay/SceneExits/CountedExit.h"
#include "Game/Gameplay/SceneExits/MenuReturn.h"
#include "Game/Gameplay/SceneExits/SceneExitCoroutine.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"

using namespace ScriptSupport;

bool SceneExitCoroutine::MoveNext()
{
    // Bound to the exit's own field, since each request has its own routine and the exit is all
    // they share.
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
            // Without a counted exit there is no delay, so the overlay shows within the first
            // call.
            [[fallthrough]];
        case 1:
            Needed(overlay)->Show(true);
            current = WaitSeconds(kOverlaySeconds);
            state = 2;
            return true;
        case 2:
            // Finished before loading, so calling again returns false without a second load.
            state = -1;
            current = nullptr;
            LoadSceneOrQuit(target);
            return false;
        default:
            return false;
    }
}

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
