#pragma once
// The in-level camera height sliders. CameraHeightSlider starts from the saved camera height,
// runs from -8 at the top to the device class's scale at the bottom (a saved value above the
// scale is cut to it on the first pass it is drawn), is drawn only while the camera rig has
// shown it and hidden (an empty group) while the match is paused; the camera rig adds its value
// to its height every frame and the match controller saves it at level end.
// FollowCameraHeightSlider is the follow camera's twin: always drawn, starting at the class
// scale, never clamped before the slider, never saved. Main thread.
#include "Game/Menus/ScreenNavigation.h"

struct MatchController;
struct ProgressFacade;
struct SceneRegistry;
struct SettingsRecord;

// What both sliders hold and draw.
struct CameraSliderBase : ZelkoEngine::MonoBehaviour
{
    using Layout = ScreenLayout::Layout;
    enum Slot { kScreen, kUpperLabel, kLowerLabel, kSlider, kSlotCount };
    static constexpr float kTopValue = -8.0f;
    static constexpr float kBottomValue = 16.0f;

    ZelkoEngine::GUISkin* skin0;
    ZelkoEngine::GUISkin* skin1;
    ZelkoEngine::GUISkin* skin2;
    ZelkoEngine::GUISkin* skin3;
    Layout* layout0; // four descriptors per device class
    Layout* layout1;
    Layout* layout2;
    Layout* layout3;
    Layout* inUse;
    float value;
    float topValue;
    float bottomValue;

    void Ctor();
    void Update() {}
    float GetValue() { return value; }
    void ApplyLayout();
    void CopyLayoutToClasses();
    // The screen group with the box, both labels and the slider (the value clamped first when
    // asked), or the group alone when the contents are hidden.
    void Draw(bool contents, bool clampFirst);
    ZELKO_MANAGED_CLASS();
};

// (The engine runs a behaviour's own constructor only, so each slider names the base's.)
struct FollowCameraHeightSlider : CameraSliderBase
{
    void Ctor() { CameraSliderBase::Ctor(); }
    void Start();
    void OnGUI() { Draw(true, false); }
    ZELKO_MANAGED_CLASS();
};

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
