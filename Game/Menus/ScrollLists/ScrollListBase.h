#pragma once
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"

// The touch state all four share and the speed rules.
struct ScrollListBase : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GUISkin* skin;
    ZelkoEngine::GUIStyle* selectedStyle;
    float flickSpeed;  // points per second along the scroll axis; 0 when not coasting
    float releaseTime; // Time.time when the flick's finger lifted
    float scrollX;
    float scrollY;

    ZELKO_MANAGED_CLASS();
};
