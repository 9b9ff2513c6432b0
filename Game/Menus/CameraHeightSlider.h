#pragma once
// CameraHeightSlider starts from the saved camera height, runs from -8 at the top to the device
// class's scale at the bottom (a saved value above the scale is cut to it on the first pass it is
// drawn), is drawn only while the camera rig has shown it and hidden (an empty group) while the
// match is paused; the camera rig adds its value to its height every frame and the match controller
// saves it at level end. Main thread.
#include "Game/Services/ScreenClasses.h"
#include "Game/Menus/ButtonLoadCoroutine.h"
#include "Game/Menus/ClipMenuScreen.h"
#include "Game/Menus/MenuScreen.h"
#include "Game/Menus/PlainLoadCoroutine.h"
#include "Game/Menus/ScreenLayoutSet.h"
#include "Game/Menus/ScreenLayoutSets.h"
#include "Game/Menus/ScreenNavigation.h"
#include "Game/Menus/CameraSliderBase.h"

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
