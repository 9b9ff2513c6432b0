#pragma once
// A short localized hint in a themed frame. HintPopup (one per hint, in a scene) decides when its
// hint shows (by itself after an optional delay, on a ball entering its trigger, or on Show), fills
// the text's placeholder tokens, picks the frame texture and hides the hint after its display time
// of scaled game time; a once-only popup destroys its object after it hid. HintPopupScreen (one per
// scene, found by name) draws the hint that is shown and keeps the shared menu mode at 1 meanwhile,
// so no second hint and no back button shows. Every public operation of HintPopup initialises it
// first. Main thread.
#include "Game/Gameplay/GameObjectList.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct StringList : ManagedList<ManagedString*>
{
    ZELKO_MANAGED_CLASS();
};
