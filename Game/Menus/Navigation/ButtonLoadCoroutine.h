/*
 * Declares the coroutine that MenuScreen::LoadSceneAfterClick creates, along with its wait time.
 */
#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include <initializer_list>
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/NavigationCoroutine.h"

// Form A's two-state coroutine.
struct ButtonLoadCoroutine : NavigationCoroutine<MenuScreen>
{
    // PlainLoadCoroutine uses this value too, so changing it alters both forms.
    static constexpr float kWaitSeconds = 0.35f;

    bool MoveNext();
    ZELKO_MANAGED_CLASS();
};
