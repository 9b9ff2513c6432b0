/*
 * Declares the coroutine that ClipMenuScreen::LoadSceneAfterClick creates.
 */
#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include <initializer_list>
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/NavigationCoroutine.h"

// Form B's two-state coroutine.
struct PlainLoadCoroutine : NavigationCoroutine<ClipMenuScreen>
{
    // True means that current holds something to wait for.
    bool MoveNext();
    ZELKO_MANAGED_CLASS();
};
