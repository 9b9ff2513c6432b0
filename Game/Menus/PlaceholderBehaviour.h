/*
 * Declares a component type with no fields or methods of its own beyond what the managed class
 * macro adds.
 */
#pragma once
// PlaceholderBehaviour has no content. Main thread.
#include "Game/Menus/ButtonLoadCoroutine.h"
#include "Game/Menus/ClipMenuScreen.h"
#include "Game/Menus/MenuScreen.h"
#include "Game/Menus/PlainLoadCoroutine.h"
#include "Game/Menus/ScreenLayoutSet.h"
#include "Game/Menus/ScreenLayoutSets.h"
#include "Game/Menus/ScreenNavigation.h"

struct PlaceholderBehaviour : ZelkoEngine::MonoBehaviour
{
    ZELKO_MANAGED_CLASS();
};
