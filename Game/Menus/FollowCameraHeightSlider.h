#pragma once
// FollowCameraHeightSlider is the follow camera's twin: always drawn, starting at the class scale,
// never clamped before the slider, never saved. Main thread.
#include "Game/Services/ScreenClasses.h"
#include "Game/Menus/ButtonLoadCoroutine.h"
#include "Game/Menus/ClipMenuScreen.h"
#include "Game/Menus/MenuScreen.h"
#include "Game/Menus/PlainLoadCoroutine.h"
#include "Game/Menus/ScreenLayoutSet.h"
#include "Game/Menus/ScreenLayoutSets.h"
#include "Game/Menus/ScreenNavigation.h"
#include "Game/Menus/CameraSliderBase.h"

// (The engine runs a behaviour's own constructor only, so each slider names the base's.)
struct FollowCameraHeightSlider : CameraSliderBase
{
    void Ctor() { CameraSliderBase::Ctor(); }
    void Start();
    void OnGUI() { Draw(true, false); }
    ZELKO_MANAGED_CLASS();
};
