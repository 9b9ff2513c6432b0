#pragma once
// FollowCameraHeightSlider is the follow camera's twin: always drawn, starting at the class scale,
// never clamped before the slider, never saved. Main thread.
#include "Game/Services/ScreenClasses.h"
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"
#include "Game/Menus/CameraSliders/CameraSliderBase.h"

// (The engine runs a behaviour's own constructor only, so each slider names the base's.)
struct FollowCameraHeightSlider : CameraSliderBase
{
    void Ctor() { CameraSliderBase::Ctor(); }
    void Start();
    void OnGUI() { Draw(true, false); }
    ZELKO_MANAGED_CLASS();
};
