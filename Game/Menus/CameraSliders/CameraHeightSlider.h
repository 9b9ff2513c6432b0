#pragma once
// CameraHeightSlider starts from the saved camera height, runs from -8 at the top to the device
// class's scale at the bottom (a saved value above the scale is cut to it on the first pass it is
// drawn), is drawn only while the camera rig has shown it and hidden (an empty group) while the
// match is paused; the camera rig adds its value to its height every frame and the match controller
// saves it at level end. Main thread.
#include "Game/Services/ScreenClasses.h"
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"
#include "Game/Menus/CameraSliders/CameraSliderBase.h"

struct MatchController;
struct ProgressFacade;
struct SceneRegistry;
struct SettingsRecord;

struct CameraHeightSlider : CameraSliderBase
{
    SceneRegistry* registry;
    SettingsRecord* settings;
    ProgressFacade* progress;
    bool shown;
    MatchController* match;

    void Ctor() { CameraSliderBase::Ctor(); }
    void Start();
    void OnGUI();
    void SetShown(bool show) { shown = show; }
    ZELKO_MANAGED_CLASS();
};
