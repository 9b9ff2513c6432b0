#pragma once
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"
#include "Game/Menus/SkinnedScreen.h"

// What both sliders hold and draw.
struct CameraSliderBase : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    using Layout = ScreenSlots::Layout;
    enum Slot { kScreen, kUpperLabel, kLowerLabel, kSlider, kSlotCount };
    static constexpr float kTopValue = -8.0f;
    static constexpr float kBottomValue = 16.0f;

    // layout0 to layout3 (SkinnedScreen): four descriptors per device class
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
    // Asks the skin in use for the signs' glyphs: the slider opens mid-level, and a glyph the font
    // first rasterizes then stalls that frame on the device.
    void RequestSignGlyphs();
    ZELKO_MANAGED_CLASS();
};
