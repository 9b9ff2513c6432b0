/*
 * Declares an empty behaviour that can sit on an object without doing anything there.
 */
#pragma once
// PlaceholderBehaviour has no content. Main thread.
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"

struct PlaceholderBehaviour : ZelkoEngine::MonoBehaviour
{
    // Declares the class record that the source file's registration block defines.
    ZELKO_MANAGED_CLASS();
};
